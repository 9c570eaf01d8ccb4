// The 8 x 8 font and the large letters of the error report.
#include <gtest/gtest.h>

#include "Font8x8.h"
#include "ScreenModel.h"

namespace glintra {
namespace {

int Dots(const std::array<uint8_t, 8>& glyph) {
  int n = 0;
  for (uint8_t row : glyph) n += __builtin_popcount(row);
  return n;
}

TEST(Font8x8, EveryPrintableCharacterHasAShapeAndNoOtherHasOne) {
  for (int ch = 0; ch < 256; ++ch) {
    SCOPED_TRACE(ch);
    const bool printable = ch > 0x20 && ch < 0x7F;
    EXPECT_EQ(Dots(Font8x8(static_cast<uint8_t>(ch))) > 0, printable);
  }
}

TEST(Font8x8, LettersAreTellApart) {
  // Every pair of printable characters differs somewhere (0/O and 1/l/I
  // included), or a banner could not be read.
  for (int a = 0x21; a < 0x7F; ++a) {
    for (int b = a + 1; b < 0x7F; ++b) {
      EXPECT_NE(Font8x8(static_cast<uint8_t>(a)), Font8x8(static_cast<uint8_t>(b)))
          << static_cast<char>(a) << " and " << static_cast<char>(b);
    }
  }
}

// The dots of each letter land in its own 8 x 8 block as the font has them.
void ExpectLetters(const ScreenModel& m, std::string_view word, int row, int col, uint8_t dot,
                   uint8_t attr) {
  for (size_t i = 0; i < word.size(); ++i) {
    const auto& glyph = Font8x8(static_cast<uint8_t>(word[i]));
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool set = glyph[y] & (0x80 >> x);
        const Cell want = set ? Cell{dot, attr} : Cell{};
        ASSERT_EQ(m.At(row + y, col + static_cast<int>(i) * 8 + x), want)
            << word[i] << " dot " << y << "," << x;
      }
    }
  }
}

TEST(BigBanner, ErrorCoversRows8To15AndColumns20To67) {
  ScreenModel m;
  m.Write("\x1b[5;1H\x1b[1;32m");  // the interpreter's state does not matter
  BigBanner(m, "ERROR!", "#", 8, 20, 0xCF);
  ExpectLetters(m, "ERROR!", 8, 20, '#', 0xCF);
  int minRow = 99, maxRow = 0, minCol = 99, maxCol = 0;
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      if (m.At(r, c).Ch != '#') continue;
      minRow = std::min(minRow, r), maxRow = std::max(maxRow, r);
      minCol = std::min(minCol, c), maxCol = std::max(maxCol, c);
    }
  }
  EXPECT_GE(minRow, 8);
  EXPECT_LE(maxRow, 15);
  EXPECT_EQ(minCol, 20);  // E starts with its stem
  EXPECT_LE(maxCol, 67);
  EXPECT_GE(maxCol, 60);  // the ! is in the last block
  EXPECT_EQ(m.CursorRow(), 5);
  EXPECT_EQ(m.Attr(), 0x0A);
}

TEST(BigBanner, UnsetDotsKeepTheCellsAndAnEmptyFillIsAFullBlock) {
  ScreenModel m;
  m.Clear(0x1F);
  BigBanner(m, "I", "", 1, 1, 0x4E);
  const auto& glyph = Font8x8('I');
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool set = glyph[y] & (0x80 >> x);
      EXPECT_EQ(m.At(1 + y, 1 + x), set ? (Cell{219, 0x4E}) : (Cell{' ', 0x1F}));
    }
  }
}

TEST(BigBanner, OnlyTheFirstFillCharacterCountsAndOffScreenCellsAreSkipped) {
  ScreenModel m;
  BigBanner(m, "HI", "*+", 20, 73, 0x07);  // H reaches row 27, I column 88
  const auto& h = Font8x8('H');
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool set = h[y] & (0x80 >> x);
      EXPECT_EQ(m.At(20 + y, 73 + x).Ch, set ? '*' : ' ');
    }
  }
  BigBanner(m, "X", "#", -3, -3, 0x07);  // partly above and left of the screen
  EXPECT_EQ(m.At(1, 1).Ch, (Font8x8('X')[4] & (0x80 >> 4)) ? '#' : ' ');
  EXPECT_EQ(m.At(4, 1).Ch, (Font8x8('X')[7] & (0x80 >> 4)) ? '#' : ' ');
}

}  // namespace
}  // namespace glintra
