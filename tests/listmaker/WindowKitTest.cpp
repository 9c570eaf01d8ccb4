#include <gtest/gtest.h>

#include "FakeKitTerminal.h"
#include "WindowKit.h"

namespace glintra::test {
namespace {

// A screen where every cell differs from its neighbours.
void FillPattern() {
  for (int row = 1; row <= kKitRows; ++row) {
    std::string text;
    for (int col = 1; col <= kKitCols; ++col)
      text += static_cast<char>(0x21 + (row * 7 + col) % 90);
    KitWriteAt(row, 1, text, static_cast<uint8_t>((row * 16 + row) & 0x7F));
  }
}

std::string RowChars(int row, int col, int length) {
  std::string out;
  for (int c = col; c < col + length; ++c) out += static_cast<char>(KitScreen()[row - 1][c - 1].Ch);
  return out;
}

uint8_t AttrAt(int row, int col) { return KitScreen()[row - 1][col - 1].Attr; }

TEST(WindowKit, CloseRestoresExactlyWhatWasUnder) {
  StartFakeKit();
  FillPattern();
  KitGrid before = KitScreen();
  struct Case {
    const char* What;
    int Style;
  };
  const Case cases[] = {
      {"plain", kWinSingle},
      {"expanding, kept shadow", kWinSingle | kWinShadow | kWinShadowKeep | kWinExpand},
      {"solid shadow", kWinSingle | kWinShadow},
      {"no frame", kWinNoFrame | kWinShadow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    ASSERT_EQ(WinOpen(10, 5, 60, 15, c.Style, 0x1D, "TITLE", 3), 0);
    WinSetColor(3, 0x2F);
    WinClear(3);
    WinPrint(3, 1, 1, 0, "some text");
    EXPECT_NE(KitScreen(), before);
    WinClose(3);
    EXPECT_EQ(KitScreen(), before);
  }
  // Overlapping windows closed in turn, each putting back its own area; a
  // shadow at the screen's edge is cut, not wrapped.
  WinOpen(5, 3, 40, 12, kWinSingle | kWinShadow | kWinShadowKeep, 0x5B, "A", 1);
  KitGrid withOne = KitScreen();
  WinOpen(30, 10, 80, 25, kWinSingle | kWinShadow, 0x3E, "B", 2);
  WinClose(2);
  EXPECT_EQ(KitScreen(), withOne);
  WinClose(1);
  EXPECT_EQ(KitScreen(), before);
}

TEST(WindowKit, FrameTitleAndShadows) {
  StartFakeKit();
  FillPattern();
  KitGrid before = KitScreen();
  ASSERT_EQ(WinOpen(11, 4, 30, 9, kWinSingle | kWinShadow | kWinShadowKeep, 0x5B, "HELP", 2), 0);
  // ┌───────┤ HELP ├───────┐: the title centred between ┤ and ├, a blank each side.
  EXPECT_EQ(RowChars(4, 11, 20), "\xDA\xC4\xC4\xC4\xC4\xC4\xB4 HELP \xC3\xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(RowChars(9, 11, 20), "\xC0" + std::string(18, '\xC4') + "\xD9");
  EXPECT_EQ(RowChars(6, 11, 20), "\xB3" + std::string(18, ' ') + "\xB3");
  for (int col = 11; col <= 30; ++col) EXPECT_EQ(AttrAt(4, col), 0x5B);
  // The kept shadow: the characters under it, in 0x08; it starts one row
  // down and one column right.
  for (int row = 5; row <= 10; ++row) {
    EXPECT_EQ(KitScreen()[row - 1][30], (KitCell{before[row - 1][30].Ch, 0x08})) << row;
  }
  for (int col = 12; col <= 31; ++col) {
    EXPECT_EQ(KitScreen()[9][col - 1], (KitCell{before[9][col - 1].Ch, 0x08})) << col;
  }
  EXPECT_EQ(KitScreen()[3][30], before[3][30]);  // beside the top line
  EXPECT_EQ(KitScreen()[9][10], before[9][10]);  // below the left column
  WinClose(2);
  ASSERT_EQ(WinOpen(11, 4, 30, 9, kWinSingle | kWinShadow, 0x3E, "DOS ERROR", 12), 0);
  for (int row = 5; row <= 10; ++row) EXPECT_EQ(KitScreen()[row - 1][30], (KitCell{' ', 0x08}));
  for (int col = 12; col <= 31; ++col) EXPECT_EQ(KitScreen()[9][col - 1], (KitCell{' ', 0x08}));
}

TEST(WindowKit, OpenRefusesAnOpenNumberAndBadCorners) {
  StartFakeKit();
  ASSERT_EQ(WinOpen(3, 1, 79, 24, kWinSingle, 0x1D, "Glintra", 1), 0);
  KitGrid shown = KitScreen();
  EXPECT_EQ(WinOpen(10, 10, 20, 20, kWinSingle, 0x3E, "", 1), -1);
  EXPECT_EQ(WinOpen(0, 10, 20, 20, kWinSingle, 0x3E, "", 2), -1);
  EXPECT_EQ(WinOpen(10, 10, 81, 20, kWinSingle, 0x3E, "", 2), -1);
  EXPECT_EQ(WinOpen(10, 10, 10, 20, kWinSingle, 0x3E, "", 2), -1);
  EXPECT_EQ(KitScreen(), shown);
  EXPECT_TRUE(WinIsOpen(1));
  EXPECT_FALSE(WinIsOpen(2));
}

TEST(WindowKit, PrintStaysInsideTheInterior) {
  StartFakeKit();
  WinOpen(3, 3, 12, 6, kWinSingle, 0x1D, "", 4);
  WinSetColor(4, 0x1F);
  WinClear(4);
  WinPrint(4, 5, 0, 0, "abcdefgh");          // cut at the right edge
  WinPrint(4, 0, 1, 0x4E, "xy");             // own colour
  WinPrint(4, 0, 2, 0, "below the window");  // row offset 2 is the bottom frame
  EXPECT_EQ(RowChars(4, 3, 10), "\xB3     abc\xB3");
  EXPECT_EQ(AttrAt(4, 9), 0x1F);
  EXPECT_EQ(RowChars(5, 4, 2), "xy");
  EXPECT_EQ(AttrAt(5, 4), 0x4E);
  EXPECT_EQ(RowChars(6, 3, 10), "\xC0" + std::string(8, '\xC4') + "\xD9");
}

TEST(WindowKit, ExpandingOpenGrowsFromTheCentre) {
  FakeKitTerminal& fake = StartFakeKit();
  int draws = fake.Draws;
  WinOpen(3, 1, 79, 24, kWinSingle | kWinExpand, 0x1D, "Glintra", 1);
  EXPECT_GT(fake.Draws, draws + 2);
  EXPECT_GT(fake.Now, 0);  // paused between the steps, on the terminal's clock
  // The last step shown before the full window is a smaller box round the centre.
  EXPECT_EQ(fake.Shown[0][2].Ch, ' ');
  EXPECT_EQ(fake.Shown[12][40].Attr, 0x1D);
}

TEST(WindowKit, MouseReportsEachPressOnce) {
  FakeKitTerminal& fake = StartFakeKit();
  WinOpen(3, 1, 79, 24, kWinSingle, 0x1D, "", 1);
  std::string text(8, ' ');
  FormDefine(1, 1, 1);
  FormField(1, 5, 1, 1, "}}}}}}}}", &text, 0x70, 0x1F, 0x70, '_');
  fake.Mouse(MouseAction::Press, 1, 4, 24);  // on row 25, outside the window
  fake.Mouse(MouseAction::Release, 1, 4, 24);
  fake.Mouse(MouseAction::Press, 2, 30, 10);  // inside: offsets from the interior
  fake.Mouse(MouseAction::Press, 1, 30, 10);  // with the right button still down
  FormEdit();
  MouseState m = WinMouse(1);
  EXPECT_EQ(m.Buttons, 1);
  EXPECT_EQ(m.X, 4);
  EXPECT_EQ(m.Y, 24);
  EXPECT_EQ(WinMouse(1).Buttons, 0);
  FormEdit();  // the release
  EXPECT_EQ(WinMouse(1).Buttons, 0);
  FormEdit();
  m = WinMouse(1);
  EXPECT_EQ(m.Buttons, 2);
  EXPECT_EQ(m.X, 30 - 3);
  EXPECT_EQ(m.Y, 10 - 1);
  FormEdit();
  EXPECT_EQ(WinMouse(1).Buttons, 3);
}

TEST(WindowKit, FormEditReportsHowTheFieldWasLeft) {
  FakeKitTerminal& fake = StartFakeKit();
  WinOpen(3, 1, 79, 24, kWinSingle, 0x1D, "", 1);
  std::string texts[3] = {"        ", "        ", "        "};
  FormDefine(1, 3, 1);
  for (int n = 1; n <= 3; ++n) {
    FormField(n, 5, n, 1, "}}}}}}}}", &texts[n - 1], 0x70, 0x1F, 0x70, '_');
  }
  WinSetNavKey(3, dos_key::kDown);
  struct Step {
    const char* What;
    int Key;  // -1: no input
    int Current, LeaveKind, ResultKey;
  };
  const Step steps[] = {
      {"no input returns at once", -1, 1, 0, 0},
      {"Enter", dos_key::kEnter, 1, 1, 13},
      {"Shift-Tab wraps to the last field", dos_key::kShiftTab, 3, 0, 0},
      {"Tab wraps to the first", dos_key::kTab, 1, 0, 0},
      {"Down as set by WinSetNavKey", dos_key::kDown, 2, 0, 0},
      {"Up is no navigation key unless set", dos_key::kUp, 2, 0, dos_key::kUp},
      {"a function key goes to the caller", dos_key::kF1, 2, 0, dos_key::kF1},
      {"Esc goes to the caller", dos_key::kEscape, 2, 0, dos_key::kEscape},
      {"a typed character stays in the form", 'q', 2, 0, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.What);
    if (s.Key >= 0) fake.Key(s.Key);
    int64_t before = fake.Now;
    FormResult r = FormEdit();
    EXPECT_EQ(r.Current, s.Current);
    EXPECT_EQ(r.LeaveKind, s.LeaveKind);
    EXPECT_EQ(r.Key, s.ResultKey);
    if (s.Key < 0) {
      EXPECT_GT(fake.Now, before);  // it waited for input, not spun
    }
  }
  EXPECT_EQ(texts[1], "Q       ");
  FormGoto(4);
  EXPECT_EQ(FormEdit().Current, 1);
  // The current field's cursor, block in overtype and underline in insert.
  EXPECT_EQ(fake.Cursor, (KitCursor{2, 8, CursorShape::Block}));
  fake.Key(dos_key::kIns);
  FormEdit();
  FormEdit();
  EXPECT_EQ(fake.Cursor.Shape, CursorShape::Underline);
}

TEST(WindowKit, KeyWaitingLeavesTheKeyForLater) {
  FakeKitTerminal& fake = StartFakeKit();
  EXPECT_FALSE(KitKeyWaiting(1000));
  EXPECT_GE(fake.Now, 1000);
  fake.Mouse(MouseAction::Press, 1, 1, 1);  // mouse reports do not end the wait
  fake.Key('k');
  EXPECT_TRUE(KitKeyWaiting(1000));
  EXPECT_EQ(KitWaitKey(), 'k');
  fake.Mouse(MouseAction::Press, 1, 1, 1);
  fake.Key(dos_key::kF1);
  EXPECT_EQ(KitWaitKey(), dos_key::kF1);  // passes the mouse over
  EXPECT_THROW(KitWaitKey(), KitHangUp);  // the terminal went away
}

}  // namespace
}  // namespace glintra::test
