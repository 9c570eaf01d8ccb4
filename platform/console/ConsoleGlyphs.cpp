#include "ConsoleGlyphs.h"

namespace glintra {
namespace {

// Bytes drawn from the terminal's line-drawing set, by the VT100 letter of
// the shape (q: horizontal line, x: vertical, l k m j: corners, t u w v n:
// tees and cross, h a 0: shades and block, ...). Double and mixed lines
// fall back to the single line of the same shape.
struct AcsGlyph {
  uint8_t cp437;
  char acs;
};
constexpr AcsGlyph kAcs[] = {
    {0xC4, 'q'}, {0xCD, 'q'}, {0xB3, 'x'}, {0xBA, 'x'}, {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'},
    {0xD6, 'l'}, {0xBF, 'k'}, {0xBB, 'k'}, {0xB8, 'k'}, {0xB7, 'k'}, {0xC0, 'm'}, {0xC8, 'm'},
    {0xD4, 'm'}, {0xD3, 'm'}, {0xD9, 'j'}, {0xBC, 'j'}, {0xBE, 'j'}, {0xBD, 'j'}, {0xC3, 't'},
    {0xCC, 't'}, {0xC6, 't'}, {0xC7, 't'}, {0xB4, 'u'}, {0xB9, 'u'}, {0xB5, 'u'}, {0xB6, 'u'},
    {0xC2, 'w'}, {0xCB, 'w'}, {0xD1, 'w'}, {0xD2, 'w'}, {0xC1, 'v'}, {0xCA, 'v'}, {0xCF, 'v'},
    {0xD0, 'v'}, {0xC5, 'n'}, {0xCE, 'n'}, {0xD8, 'n'}, {0xD7, 'n'}, {0xB0, 'h'}, {0xB1, 'a'},
    {0xB2, 'a'}, {0xDB, '0'}, {0xDC, '0'}, {0xDD, '0'}, {0xDE, '0'}, {0xDF, '0'}, {0xF8, 'f'},
    {0xF1, 'g'}, {0xF9, '~'}, {0xFA, '~'}, {0x07, '~'}, {0xF2, 'z'}, {0xF3, 'y'}, {0xE3, '{'},
    {0x9C, '}'}, {0x18, '-'}, {0x1E, '-'}, {0x19, '.'}, {0x1F, '.'}, {0x1A, '+'}, {0x10, '+'},
    {0x1B, ','}, {0x11, ','}, {0x04, '`'}, {0xFE, '0'},
};

// ASCII look-alikes of the control-code glyphs 00h-1Fh and of 80h-FFh.
constexpr char kLowAscii[] = " oo*+**.o0o%%!!*><|!PS_|^v><L-^v";
constexpr char kHighAscii[] =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"  // 80h-9Fh
    "aiounNao?++%%!<>"                  // A0h-AFh
    "###|++++++|+++++"                  // B0h-BFh
    "++++-+++++++=+++"                  // C0h-CFh
    "+++++++++++#####"                  // D0h-DFh
    "aBGpSsutPTOdifeN"                  // E0h-EFh
    "=+><()/=o..vn2# ";                 // F0h-FFh
static_assert(sizeof kLowAscii == 33 && sizeof kHighAscii == 129);

}  // namespace

chtype FallbackGlyph(uint8_t b, const chtype* acsMap) {
  for (const auto& g : kAcs)
    if (g.cp437 == b) return acsMap[static_cast<unsigned char>(g.acs)];
  if (b < 0x20) return static_cast<chtype>(static_cast<unsigned char>(kLowAscii[b]));
  if (b < 0x7F) return b;
  if (b == 0x7F) return '^';
  return static_cast<chtype>(static_cast<unsigned char>(kHighAscii[b - 0x80]));
}

}  // namespace glintra
