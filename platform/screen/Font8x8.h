// An 8 x 8 font of our own drawing, standing in for the PC's ROM font, and
// the large letters of the error report drawn with it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "ScreenModel.h"

namespace glintra {

// The shape of ch: rows top to bottom, bit 7 the leftmost dot. Every
// printable ASCII character (20h-7Eh) has one; every other byte is blank.
const std::array<uint8_t, 8>& Font8x8(uint8_t ch);

// Draws word in 8 x 8 letters with the top-left corner of its first letter
// at (row, col), letters side by side. Each set dot becomes a cell holding
// the first character of fill (219, a full block, when fill is empty) in
// attr; unset dots leave their cells alone, and cells off the screen are
// skipped. Cells are written directly, whatever the interpreter's state.
void BigBanner(ScreenModel& screen, std::string_view word, std::string_view fill, int row, int col,
               uint8_t attr);

}  // namespace glintra
