// What the caller receives from the output operations, byte for byte, and
// what the local screen shows of it.
#include <gtest/gtest.h>

#include "SysopTest.h"

namespace glintra::test {
namespace {

// Drives the output operations directly and compares the bytes gathered in sent_ with literal
// escape sequences. The session's mode fields, set before a call, decide whether positioning and
// colour go out at all, and the tracked cursor is checked beside the bytes. Output accumulates in
// sent_, so a test that makes several calls clears it before checking the next one. Local screen
// cells are read back separately, because they hold attributes rather than sequences.
class DoorOutputTest : public SysopSessionTest {};

// Rows are filled by position, so the field order must match the initialisers. Ansi and Colour use
// -1 for on and 0 for off.
struct PrintCase {
  const char* Name;
  std::string Text;
  int Fg, Bg, Blink, Beep, Row, Col, NewLine, Center, Codes;
  int Ansi, Colour;
  std::string Expected;
  int RowAfter, ColAfter;
};

TEST_F(DoorOutputTest, DoorPrintBytes) {
  // Centring counts visible characters only: the worked example shows 27, so it starts at (80 -
  // 27) / 2 = 26 and ends at column 53. With 79 characters the division gives 0 and column 1 is
  // used. Colours 9 to 15 become the bright form of the colour 8 lower, so 14 is sent as 1;33.
  const std::vector<PrintCase> cases = {
      {"plain colour", "Hi", 4, 7, 0, 0, 3, 5, 0, 0, 0, -1, -1, "\x1b[3;5f\x1b[0;31;47mHi\x1b[0m",
       3, 7},
      {"bright blinks twice", "Hi", 14, 1, 1, 0, 1, 1, 0, 0, 0, -1, -1,
       "\x1b[1;1f\x1b[1;33;44m\x1b[5;33;44mHi\x1b[0m", 1, 3},
      {"normal blinks once", "Hi", 2, 0, 1, 0, 1, 1, 0, 0, 0, -1, -1,
       "\x1b[1;1f\x1b[5;32;40mHi\x1b[0m", 1, 3},
      {"fg 16 is bright white, bg 8 black", "X", 16, 8, 0, 0, 1, 1, 0, 0, 0, -1, -1,
       "\x1b[1;1f\x1b[1;37;40mX\x1b[0m", 1, 2},
      {"row 24 and col 81 clamp", "X", 7, 0, 0, 0, 24, 81, 0, 0, 0, -1, -1,
       "\x1b[23;80f\x1b[0;37;40mX\x1b[0m", 23, 80},
      {"centred 20 characters", std::string(20, 'a'), 7, 0, 0, 0, 2, 0, 0, 1, 0, -1, -1,
       "\x1b[2;30f\x1b[0;37;40m" + std::string(20, 'a') + "\x1b[0m", 2, 50},
      {"centred 79 characters", std::string(79, 'a'), 7, 0, 0, 0, 2, 0, 0, 1, 0, -1, -1,
       "\x1b[2;1f\x1b[0;37;40m" + std::string(79, 'a') + "\x1b[0m", 2, 80},
      {"81 characters are not centred", std::string(81, 'a'), 7, 0, 0, 0, 2, 9, 0, 1, 0, -1, -1,
       "\x1b[2;9f\x1b[0;37;40m" + std::string(81, 'a') + "\x1b[0m", 2, 80},
      {"bell after the text", "X", 7, 0, 0, 1, 1, 1, 0, 0, 0, -1, -1,
       "\x1b[1;1f\x1b[0;37;40mX\x1b[0m\a", 1, 2},
      {"colour off: position and plain text", "^A^", 12, 0, 0, 0, 4, 4, 0, 0, 1, -1, 0,
       "\x1b[4;4fA\x1b[0m", 4, 5},
      {"no ANSI: plain text only", "*^A^b", 12, 0, 0, 0, 4, 4, 0, 0, 1, 0, -1, "Ab", 4, 6},
      {"new line after", "X", 7, 0, 0, 0, 5, 1, 1, 0, 0, -1, -1,
       "\x1b[5;1f\x1b[0;37;40mX\x1b[0m\r\n", 6, 1},
      {"worked example", " Press (%}ENTER}) to Continue ", 12, 0, 0, 0, 23, 0, 0, 1, 1, -1,
       -1,
       "\x1b[23;26f\x1b[1;31;40m Press (\x1b[0m\x1b[1;37;40m\x1b[5;37;40mENTER\x1b[0m"
       "\x1b[1;31;40m) to Continue \x1b[0m",
       23, 53},
      {"two spans", "^A^ and ^B^", 7, 0, 0, 0, 1, 1, 0, 0, 1, -1, -1,
       "\x1b[1;1f\x1b[0;37;40m\x1b[0m\x1b[1;31;40mA\x1b[0m\x1b[0;37;40m and "
       "\x1b[0m\x1b[1;31;40mB\x1b[0m\x1b[0;37;40m\x1b[0m",
       1, 8},
      {"normal-intensity prefix", "*^A^", 7, 0, 0, 0, 1, 1, 0, 0, 1, -1, -1,
       "\x1b[1;1f\x1b[0;37;40m\x1b[0m\x1b[0;31;40mA\x1b[0m\x1b[0;37;40m\x1b[0m", 1, 2},
      {"blinking normal prefix", "%*^A^", 7, 0, 0, 0, 1, 1, 0, 0, 1, -1, -1,
       "\x1b[1;1f\x1b[0;37;40m\x1b[0m\x1b[5;31;40mA\x1b[0m\x1b[0;37;40m\x1b[0m", 1, 2},
      {"lone marker stays", "50% @home", 7, 0, 0, 0, 1, 1, 0, 0, 1, -1, -1,
       "\x1b[1;1f\x1b[0;37;40m50% @home\x1b[0m", 1, 10},
      {"blinking call: tail blinks again", "^A^b", 14, 0, 1, 0, 1, 1, 0, 0, 1, -1, -1,
       "\x1b[1;1f\x1b[1;33;40m\x1b[5;33;40m\x1b[0m\x1b[1;31;40mA\x1b[0m"
       "\x1b[1;33;40m\x1b[5;33;40mb\x1b[0m",
       1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Session().AnsiMode = c.Ansi;
    Session().ColorMode = c.Colour;
    // A start that differs from the requested positions shows that the tracked cursor follows the
    // arguments even without ANSI, where no positioning is sent.
    Session().CurRow = 5;
    Session().CurCol = 1;
    sent_.clear();
    DoorPrint(c.Text, c.Fg, c.Bg, c.Blink, c.Beep, c.Row, c.Col, c.NewLine, c.Center, 0,
              c.Codes);
    EXPECT_EQ(sent_, c.Expected);
    EXPECT_EQ(Session().CurRow, c.RowAfter);
    EXPECT_EQ(Session().CurCol, c.ColAfter);
    // Left set, this would make the next case with Codes print its markers literally.
    EXPECT_EQ(Session().NoCodesOnce, 0);
  }
}

TEST_F(DoorOutputTest, CaseArgumentChangesTheCallersText) {
  // A named variable is needed because the conversion is written back into it: 1 gives upper case,
  // -1 lower.
  std::string text = "MiXed";
  DoorPrint(text, 7, 0, 0, 0, 1, 1, 0, 0, 1, 0);
  EXPECT_EQ(text, "MIXED");
  DoorPrint(text, 7, 0, 0, 0, 1, 1, 0, 0, -1, 0);
  EXPECT_EQ(text, "mixed");
}

TEST_F(DoorOutputTest, NoCodesOnceTakesTheTextLiterally) {
  Session().NoCodesOnce = 1;
  DoorPrint("^A^", 7, 0, 0, 0, 1, 1, 0, 0, 0, 1);
  EXPECT_EQ(sent_, "\x1b[1;1f\x1b[0;37;40m^A^\x1b[0m");
  // The markers count as text here, so three characters from column 1 end at 4.
  EXPECT_EQ(Session().CurCol, 4);
}

TEST_F(DoorOutputTest, LocalScreenShowsWhatTheCallerSees) {
  DoorPrint("Hello", 14, 1, 0, 0, 3, 10, 0, 0, 0, 0);
  EXPECT_EQ(LocalText(3, 10, 5), "Hello");
  // Background in the high four bits, foreground in the low: 1 * 16 + 14 = 0x1E.
  EXPECT_EQ(Runtime().Local.At(3, 10).Attr, 0x1E);
}

TEST_F(DoorOutputTest, ClearNewLineAndEraseToEndOfLine) {
  int bg = 9;
  DoorCls(bg);
  // The background is reduced to 0-7 in the caller's variable, so 9 comes back as 1.
  EXPECT_EQ(bg, 1);
  EXPECT_EQ(sent_, "\x1b[1;37;44m\x1b[2J\x1b[H");
  EXPECT_EQ(Runtime().Local.At(5, 5).Attr & 0x70, 0x10);

  Session().AnsiMode = 0;
  sent_.clear();
  DoorCls(0);
  EXPECT_EQ(sent_, "\f");

  Session().AnsiMode = -1;
  // On row 23 one requested line goes out as two line ends, and the tracked row stays there.
  Session().CurRow = 23;
  sent_.clear();
  DoorNewLine(1);
  EXPECT_EQ(sent_, "\r\n\r\n");
  EXPECT_EQ(Session().CurRow, 23);

  sent_.clear();
  ClrEol(23, 1, 0);
  // The position is sent again after the erase, which leaves the cursor where the erased part
  // begins.
  EXPECT_EQ(sent_, "\x1b[23;1f\x1b[0;30;40m\x1b[0m\x1b[1;37;40m\x1b[0K"
                   "\x1b[23;1f\x1b[0;30;40m\x1b[0m");
  sent_.clear();
  // Row 24 is ignored here, whereas DoorPrint clamps it to 23.
  ClrEol(24, 1, 0);
  EXPECT_EQ(sent_, "");
}

TEST_F(DoorOutputTest, LocalOnlySendsNothing) {
  Session().LocalOnly = 1;
  // Beep and new line are on as well, so neither may leak to the caller.
  DoorPrint("X", 7, 0, 0, 1, 1, 1, 1, 0, 0, 0);
  DoorCls(0);
  DoorNewLine(3);
  ClrEol(3, 1, 0);
  EXPECT_EQ(sent_, "");
}

TEST_F(DoorOutputTest, ScrSaveHoldsCharacterLowAttributeHigh) {
  DoorPrint("Z", 12, 1, 0, 0, 2, 3, 0, 0, 0, 0);
  const auto saved = ScrSave();
  // Cells run row by row from zero: row 2, column 3 is index 82.
  EXPECT_EQ(saved[1 * 80 + 2], ('Z' | (0x1C << 8)));
}

}  // namespace
}  // namespace glintra::test
