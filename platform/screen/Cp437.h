// Code page 437: the byte set callers, drop files and screen files speak.
// Only the local renderer and the test harness ever see Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace glintra {

// The glyph a PC text screen shows for byte b (control codes included:
// 01h is a smiley, 1Ah an arrow, and so on).
char32_t Cp437ToUnicode(uint8_t b);

// The UTF-8 of a glyph, ready-made: every glyph of code page 437 takes one
// to three bytes. Four bytes in all, so that one store can copy a sequence.
struct Utf8Glyph {
  char Bytes[3];
  uint8_t Size;
};
static_assert(sizeof(Utf8Glyph) == 4);

// The UTF-8 of the glyph of byte b.
const Utf8Glyph& Cp437Utf8Glyph(uint8_t b);

// UTF-8 text of the glyphs of every byte in cp437.
std::string Cp437ToUtf8(std::string_view cp437);

// Appends the UTF-8 encoding of one code point.
void AppendUtf8(std::string& out, char32_t cp);

// The byte whose glyph is cp, or -1 when code page 437 has none.
int UnicodeToCp437(char32_t cp);

}  // namespace glintra
