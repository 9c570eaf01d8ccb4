// The BIOS side of the local screen: cells written directly, the teletype,
// the window, the ScrSave words and the damage the renderer reads.
#include <gtest/gtest.h>

#include "ScreenModel.h"

namespace glintra {
namespace {

TEST(ScreenModel, StartsBlankWhiteOnBlackWithTheCursorHome) {
  ScreenModel m;
  EXPECT_EQ(m.At(1, 1), (Cell{' ', 0x07}));
  EXPECT_EQ(m.At(25, 80), (Cell{' ', 0x07}));
  EXPECT_EQ(m.CursorRow(), 1);
  EXPECT_EQ(m.CursorCol(), 1);
  EXPECT_TRUE(m.CursorShown());
  EXPECT_EQ(m.Attr(), 0x07);
  EXPECT_EQ(m.WindowTop(), 1);
  EXPECT_EQ(m.WindowBottom(), 25);
  EXPECT_FALSE(m.Damaged());
}

TEST(ScreenModel, PutCellWritesAnywhereWithoutMovingTheCursor) {
  ScreenModel m;
  m.SetWindow(1, 23);
  m.PutCell(25, 80, 'Z', 0x4F);
  m.PutCell(0, 5, 'X', 0x07);   // off the screen: skipped
  m.PutCell(5, 81, 'X', 0x07);  // likewise
  EXPECT_EQ(m.At(25, 80), (Cell{'Z', 0x4F}));
  EXPECT_EQ(m.CursorRow(), 1);
  EXPECT_EQ(m.CursorCol(), 1);
  const auto damage = m.TakeDamage();
  EXPECT_EQ(damage.count(), 1u);
  EXPECT_TRUE(damage.test(24 * 80 + 79));
}

TEST(ScreenModel, DamageCoversWhatChangedAndIsTakenOnce) {
  ScreenModel m;
  m.PutCell(3, 3, ' ', 0x07);  // the same as before: nothing to redraw
  EXPECT_FALSE(m.Damaged());
  m.Write("\x1b[2;79HABC");  // 2,79  2,80  3,1
  EXPECT_TRUE(m.Damaged());
  auto damage = m.TakeDamage();
  EXPECT_EQ(damage.count(), 3u);
  EXPECT_TRUE(damage.test(80 + 78));
  EXPECT_TRUE(damage.test(80 + 79));
  EXPECT_TRUE(damage.test(160));
  EXPECT_FALSE(m.Damaged());
  EXPECT_EQ(m.TakeDamage().count(), 0u);

  m.Write("\x1b[s\x1b[10;10H\x1b[u\x1b[1m");  // cursor and colour only
  EXPECT_FALSE(m.Damaged());

  // Runs that follow on from each other, as art is written, and one apart.
  m.Write("\x1b[5;5Hxy\x1b[31mz");
  EXPECT_TRUE(m.Damaged());
  m.Write("\x1b[5;20Hw");
  damage = m.TakeDamage();
  EXPECT_EQ(damage.count(), 4u);
  for (const int i : {4 * 80 + 4, 4 * 80 + 5, 4 * 80 + 6, 4 * 80 + 19}) EXPECT_TRUE(damage.test(i));
  EXPECT_FALSE(m.Damaged());

  m.SetWindow(1, 23);
  m.Write("\x1b[23;1H\n");  // a scroll redraws the window, never the status rows
  damage = m.TakeDamage();
  EXPECT_EQ(damage.count(), 23u * 80u);
  EXPECT_FALSE(damage.test(23 * 80));
}

TEST(ScreenModel, TeletypeIsTheBiosTeletype) {
  ScreenModel m;
  int bells = 0;
  m.OnBell = [&bells] { ++bells; };
  m.SetAttr(0x1E);
  m.Write("\x1b[?7l");  // the interpreter's wrap mode is not the teletype's
  m.SetCursor(1, 79);
  for (int ch : {'A', 'B', 'C', '\a', '\t', '\x1b'}) m.Teletype(static_cast<uint8_t>(ch));
  EXPECT_EQ(m.At(1, 79), (Cell{'A', 0x1E}));
  EXPECT_EQ(m.At(1, 80).Ch, 'B');
  EXPECT_EQ(m.At(2, 1).Ch, 'C');
  EXPECT_EQ(m.At(2, 2).Ch, '\t');  // drawn: the teletype knows no tabs
  EXPECT_EQ(m.At(2, 3).Ch, 0x1B);  // nor escape sequences
  EXPECT_EQ(bells, 1);
  m.Teletype('\b');
  m.Teletype('x');
  EXPECT_EQ(m.At(2, 3).Ch, 'x');
  m.Teletype('\r');
  EXPECT_EQ(m.CursorCol(), 1);
  m.Teletype('\b');  // stays at column 1
  EXPECT_EQ(m.CursorCol(), 1);
  m.Teletype('\n');
  EXPECT_EQ(m.CursorRow(), 3);
  EXPECT_EQ(m.CursorCol(), 1);
}

TEST(ScreenModel, TeletypeScrollsInsideTheWindow) {
  ScreenModel m;
  m.SetWindow(1, 23);
  m.PutCell(24, 1, 'S', 0x70);
  m.SetCursor(23, 80);
  m.Teletype('Z');
  EXPECT_EQ(m.At(22, 80).Ch, 'Z');
  EXPECT_EQ(m.CursorRow(), 23);
  EXPECT_EQ(m.CursorCol(), 1);
  EXPECT_EQ(m.At(24, 1).Ch, 'S');
}

TEST(ScreenModel, SetCursorClampsToTheScreen) {
  ScreenModel m;
  m.SetCursor(0, 0);
  EXPECT_EQ(m.CursorRow(), 1);
  EXPECT_EQ(m.CursorCol(), 1);
  m.SetCursor(30, 100);
  EXPECT_EQ(m.CursorRow(), 25);
  EXPECT_EQ(m.CursorCol(), 80);
  m.ShowCursor(false);
  EXPECT_FALSE(m.CursorShown());
}

TEST(ScreenModel, SetWindowClampsAndRefusesAnUpsideDownWindow) {
  ScreenModel m;
  m.SetWindow(0, 23);
  EXPECT_EQ(m.WindowTop(), 1);
  EXPECT_EQ(m.WindowBottom(), 23);
  m.SetWindow(20, 10);
  EXPECT_EQ(m.WindowTop(), 1);
  EXPECT_EQ(m.WindowBottom(), 23);
  m.SetWindow(5, 99);
  EXPECT_EQ(m.WindowTop(), 5);
  EXPECT_EQ(m.WindowBottom(), 25);
}

TEST(ScreenModel, ClearTakesTheWholeScreenClearWindowOnlyTheWindow) {
  ScreenModel m;
  m.PutCell(1, 1, 'A', 0x07);
  m.PutCell(25, 1, 'S', 0x70);
  m.SetWindow(1, 23);
  m.SetCursor(10, 10);
  m.ClearWindow(0x1F);
  EXPECT_EQ(m.At(1, 1), (Cell{' ', 0x1F}));
  EXPECT_EQ(m.At(23, 80), (Cell{' ', 0x1F}));
  EXPECT_EQ(m.At(25, 1), (Cell{'S', 0x70}));
  EXPECT_EQ(m.CursorRow(), 1);
  EXPECT_EQ(m.CursorCol(), 1);
  m.SetWindow(3, 23);
  m.Clear(0x20);
  EXPECT_EQ(m.At(25, 1), (Cell{' ', 0x20}));
  EXPECT_EQ(m.CursorRow(), 3);  // home of the window
}

TEST(ScreenModel, SaveGivesCharacterLowAttributeHigh) {
  ScreenModel m;
  m.PutCell(1, 1, 0xDB, 0xCF);
  m.PutCell(25, 80, 'z', 0x1E);
  const auto words = m.Save();
  EXPECT_EQ(words[0], 0xCFDB);
  EXPECT_EQ(words[1], 0x0720);
  EXPECT_EQ(words[1999], 0x1E7A);
}

}  // namespace
}  // namespace glintra
