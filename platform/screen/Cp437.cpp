/*
 * Converts between code page 437 bytes and Unicode: bytes index ready-made tables, and the way
 * back searches the glyph table.
 */
#include "Cp437.h"

#include <array>

namespace glintra {

// Every glyph is in the Basic Multilingual Plane, so three bytes hold it.
static_assert([] {
  for (char32_t cp : kCp437Glyphs) {
    if (cp >= 0x10000) return false;
  }
  return true;
}());

char32_t Cp437ToUnicode(uint8_t b) { return kCp437Glyphs[b]; }

const Utf8Glyph& Cp437Utf8Glyph(uint8_t b) { return kCp437Utf8Glyphs[b]; }

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // Six bits go in each trailing byte, the rest in the lead: U+2588 becomes E2 96 88.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() * 2);
  // Unsigned, because bytes from 80h up would be negative indexes where char is signed.
  for (unsigned char b : cp437) {
    const Utf8Glyph& g = kCp437Utf8Glyphs[b];
    out.append(g.Bytes, g.Size);
  }
  return out;
}

int UnicodeToCp437(char32_t cp) {
  if (cp == U' ') return ' ';
  // The lowest matching byte wins. Byte 0 is left out, so a glyph found only there gives -1.
  for (int b = 1; b < 256; ++b)
    if (kCp437Glyphs[b] == cp) return b;
  return -1;
}

}  // namespace glintra
