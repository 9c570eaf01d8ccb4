/*
 * Builds the escape sequences and text of a drawn line in one growing string. An ArtLine remembers
 * the last colour pair it wrote, and Raw forgets it, so the next Color writes its sequence in
 * full.
 */
#include "Art.h"

namespace glintra {

namespace {

// ANSI colour digit of each IBM colour 0-7.
constexpr int kAnsiDigit[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

// Sgr(14, 1) gives "\x1b[1;33;44m": 14 is over 7, hence bold, and 14 & 7 = 6 maps to 3. A
// background's bright bit is dropped.
std::string Sgr(int fg, int bg) {
  return "\x1b[" + std::string(fg > 7 ? "1" : "0") + ";3" + std::to_string(kAnsiDigit[fg & 7]) +
         ";4" + std::to_string(kAnsiDigit[bg & 7]) + "m";
}

ArtLine::ArtLine(int skip) {
  if (skip > 0) text_ = "\x1b[" + std::to_string(skip) + "C";
}

ArtLine& ArtLine::Color(int fg, int bg) {
  if (fg != fg_ || bg != bg_) text_ += Sgr(fg, bg);
  fg_ = fg;
  bg_ = bg;
  return *this;
}

ArtLine& ArtLine::Raw(std::string_view sequence) {
  text_ += sequence;
  fg_ = bg_ = -1;  // unknown from here on
  return *this;
}

ArtLine& ArtLine::Put(unsigned char ch, int count) {
  text_.append(static_cast<size_t>(count > 0 ? count : 0), static_cast<char>(ch));
  return *this;
}

ArtLine& ArtLine::Text(std::string_view text) {
  text_ += text;
  return *this;
}

}  // namespace glintra
