// The list maker's screen as the sysop's terminal shows it: key bar, list
// window, labels, fields, help page, and the way out.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "MakerRun.h"

namespace glintra::test {
namespace {

// User plus system CPU time of a process, in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The second field of the stat line is the command name in parentheses, which may itself hold
  // spaces or parentheses. Reading starts two characters after the last closing one, so the first
  // word read is field 3.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long utime = 0, stime = 0;
  // Counting goes on from 3 to match the numbering of the proc manual page, where fields 14 and 15
  // are user and system time. Both stay 0 if the line ends early.
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(GlintMakScreen, KeyBarOnRow25) {
  MakerRun run;
  ASSERT_TRUE(run.WaitForm()) << run.Screen().Dump();
  const VtScreen& s = run.Screen();
  const char* labels[10] = {" Help ", "      ", " Save ", "      ", "      ",
                            "      ", "      ", "      ", "      ", " Exit "};
  // Each item takes eight columns: two for the number and six for the label. Item 3 (k = 2) has
  // its number at columns 17 and 18 and its label at 19 to 24; the label of item 10 ends exactly
  // at column 80.
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE("item " + std::to_string(k + 1));
    std::string number = k == 9 ? "10" : " " + std::to_string(k + 1);
    ExpectCells(s, 25, 1 + 8 * k, number, 0x0E);
    ExpectCells(s, 25, 3 + 8 * k, labels[k], 0x4F);
  }
  EXPECT_EQ(run.Leave(), 0);
}

TEST(GlintMakScreen, ListWindowFrameTitleAndLabels) {
  MakerRun run;
  ASSERT_TRUE(run.WaitForm()) << run.Screen().Dump();
  const VtScreen& s = run.Screen();
  // Frame: rows 1 and 24, columns 3 and 79, the title centred in the top line.
  ExpectCells(s, 1, 3, "┌" + Repeat("─", 32) + "┤ Glintra ├" + Repeat("─", 32) + "┐", 0x1D);
  // Columns 3 to 79 are 77 cells: two corners and 75 between them, which the top line fills with
  // 32 + 11 + 32.
  ExpectCells(s, 24, 3, "└" + Repeat("─", 75) + "┘", 0x1D);
  for (int row = 2; row <= 23; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    ExpectCells(s, row, 3, "│", 0x1D);
    ExpectCells(s, row, 79, "│", 0x1D);
  }
  // Nothing outside the window but the key bar.
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(s.Text(row, 1, 2), "  ");
    EXPECT_EQ(s.Text(row, 80, 1), " ");
  }
  // The fields take rows 3 to 22, so the first and last rows inside the frame are blank.
  ExpectCells(s, 2, 4, Blanks(75), 0x1F);
  ExpectCells(s, 23, 4, Blanks(75), 0x1F);

  struct Line {
    int Label;
    int Column;
    std::string Text;
  };
  const Line lines[] = {
      {1, 6, "1.            21.            41.            61.            81."},
      {10, 5, "10.            30.            50.            70.            90."},
      {20, 5, "20.            40.            60.            80.           100."},
  };
  for (const Line& line : lines) {
    SCOPED_TRACE("label line " + std::to_string(line.Label));
    int row = line.Label + 2;
    // The label text, the field cells blanked out of it, in the window colour.
    for (int c = 0; c < static_cast<int>(line.Text.size()); ++c) {
      int col = line.Column + c;
      // Fields are 8 wide and start every 15 columns from column 9. The test col >= 9 is needed
      // because the remainder of a negative number is not positive: for column 6 it is -3, which
      // is below 8, and the label digit there would be skipped as a field cell.
      bool inField = (col - 9) % 15 < 8 && col >= 9;
      if (inField) continue;
      ExpectCells(s, row, col, line.Text.substr(c, 1), 0x1F);
    }
    // The cells between the frame and the label: two for the one-digit label that starts at column
    // 6, one for those that start at column 5.
    ExpectCells(s, row, 4, Blanks(static_cast<size_t>(line.Column - 4)), 0x1F);
  }
  EXPECT_EQ(run.Leave(), 0);
}

TEST(GlintMakScreen, HundredFieldsAtTheirColumns) {
  MakerRun run;
  ASSERT_TRUE(run.WaitForm()) << run.Screen().Dump();
  const VtScreen& s = run.Screen();
  for (int n = 1; n <= 100; ++n) {
    SCOPED_TRACE("field " + std::to_string(n));
    int row = FieldRow(n), col = FieldCol(n);
    ExpectCells(s, row, col, "________", 0x70);
    // One blank column between the label's full stop and the field, and
    // the next label starts after the field's blank column.
    ExpectCells(s, row, col - 2, ". ", 0x1F);
    ExpectCells(s, row, col + 8, " ", 0x1F);
  }
  EXPECT_EQ(run.Leave(), 0);
}

TEST(GlintMakScreen, NoListFileAtStartLeavesAnEmptyOne) {
  MakerRun run;
  ASSERT_TRUE(run.WaitForm());
  // The file appears as soon as the program starts. The name typed below never reaches it, because
  // leaving does not save.
  ASSERT_TRUE(run.Dir().Exists("ANSIINFO.DAT"));
  EXPECT_EQ(run.ListFile(), "");
  run.Send("ansione");
  ASSERT_TRUE(run.WaitField(1, "ANSIONE_"));
  EXPECT_EQ(run.Leave(), 0);
  EXPECT_EQ(run.ListFile(), "");
}

TEST(GlintMakScreen, F10LeavesTheFileAsItWasAndPrintsTheClosingLine) {
  std::string before = ListRecord({"SUNSET", "CITY"}) + "tail";
  MakerRun run({.ListFile = before, .HasListFile = true});
  ASSERT_TRUE(run.WaitForm());
  EXPECT_EQ(run.Field(1), "SUNSET__");
  EXPECT_EQ(run.Field(2), "CITY____");
  run.Send("xyz");
  run.Send(keys::kTab);
  // A field entered with Tab has its text marked, so a single space replaces the whole of CITY and
  // the field turns blank.
  run.Send(" ");
  ASSERT_TRUE(run.WaitField(2, "________"));
  EXPECT_EQ(run.Leave(), 0);
  // Both edits were visible in the form, yet the file keeps the old names and the bytes after
  // them.
  EXPECT_EQ(run.ListFile(), before);
  const VtScreen& s = run.Screen();
  EXPECT_EQ(s.RowText(1), "Glintra V2.0 - ANSI Screen Data File Maker.");
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(s.RowText(row), "") << s.Dump();
  // Colours 7 on 0 show that the closing line is in plain grey on black and not in a colour left
  // over from the form.
  EXPECT_EQ(s.Fg(1, 1), 7);
  EXPECT_EQ(s.Bg(1, 1), 0);
}

TEST(GlintMakScreen, HelpPageOnF1AndAnyKeyRestoresTheForm) {
  MakerRun run({.ListFile = ListRecord({"ONE", "TWO"}), .HasListFile = true});
  ASSERT_TRUE(run.WaitForm());
  std::string form = run.Snapshot();
  run.Send(keys::kF1);
  // Waits for the text in row 19 as well as the lower right corner, since either could arrive
  // while the rest of the page is still being drawn.
  ASSERT_TRUE(run.Program().WaitFor([](const VtScreen& s) {
    return s.RowText(19).find("Page 1 of 1.") != std::string::npos && s.CharAt(21, 77) == U'┘';
  })) << run.Screen().Dump();
  run.Program().Settle(60);
  const VtScreen& s = run.Screen();
  // The title takes 8 of the 73 cells between the corners. The remaining 65 cannot be halved, so
  // the right side gets the extra dash: 32 + 8 + 33.
  ExpectCells(s, 3, 3, "┌" + Repeat("─", 32) + "┤ HELP ├" + Repeat("─", 33) + "┐", 0x5B);
  ExpectCells(s, 21, 3, "└" + Repeat("─", 73) + "┘", 0x5B);
  ExpectCells(s, 12, 3, "│", 0x5B);
  ExpectCells(s, 12, 77, "│", 0x5B);
  struct Line {
    int Row, Col;
    const char* Text;
  };
  const Line lines[] = {
      {5, 10, "Enter the name of the ANSI files, in the order you want them to be"},
      {6, 5, "displayed in the door.  NOTE:  You do not have to enter the file"},
      {7, 5, "extentions, BUT the files on disk must be saved with the extention"},
      {8, 5, ".ANS  this is very important.  For example:  In this program you"},
      {9, 5, "would enter in ANSIONE as the first ANSI and save it to disk.  But,"},
      {10, 5, "on disk the actual ANSI file must be saved as ANSIONE.ANS."},
      {12, 10, "If you have to delete a file, simply blank it out and save it to"},
      {13, 5, "disk.  If you delete a file that falls between two other files, the"},
      {14, 5, "program will automatically reorder the files into the correct places."},
  };
  for (const Line& line : lines) {
    SCOPED_TRACE(line.Text);
    ExpectCells(s, line.Row, line.Col, line.Text, 0x5E);
    ExpectCells(s, line.Row, 4, Blanks(static_cast<size_t>(line.Col - 4)), 0x5E);
  }
  for (int row : {4, 11, 15, 16, 17, 18, 20}) ExpectCells(s, row, 4, Blanks(73), 0x5E);
  ExpectCells(s, 19, 4, Blanks(30), 0x5E);
  ExpectCells(s, 19, 34, "Page 1 of 1.", 0x5F);
  // The shadow keeps what is under it, in dark grey: the fields of row 22
  // and the frame of the list window on the right.
  ExpectCells(s, 22, 4, " 20. ________   40. ________   60. ________   80. ________  100. ___",
              0x08);
  // The shadow on the right is one column wide. Column 78 is blank inside the list window, and the
  // frame at column 79 keeps its own colour.
  for (int row = 4; row <= 22; ++row) ExpectCells(s, row, 78, " ", 0x08);
  ExpectCells(s, 22, 79, "│", 0x1D);

  run.Send("x");  // any key closes the page and is not typed into the form
  // The lower right corner of the page lies over a blank cell of the form, so a space there tells
  // that the page is gone.
  ASSERT_TRUE(run.Program().WaitFor([](const VtScreen& vt) { return vt.CharAt(21, 77) == U' '; }));
  run.Program().Settle(60);
  // Comparing the whole snapshot covers the cells under the page and its shadow, and shows that
  // the x was not typed into field 1.
  EXPECT_EQ(run.Snapshot(), form);
  // F1 opens it again; Esc closes it too.
  run.Send(keys::kF1);
  ASSERT_TRUE(run.Program().WaitForText("Page 1 of 1."));
  run.Send("\x1b");
  ASSERT_TRUE(run.Program().WaitFor([](const VtScreen& vt) { return vt.CharAt(21, 77) == U' '; }));
  run.Program().Settle(100);
  EXPECT_EQ(run.Snapshot(), form);
  EXPECT_EQ(run.Leave(), 0);
}

TEST(GlintMakScreen, HelpItemWorksByMouse) {
  MakerRun run;
  ASSERT_TRUE(run.WaitForm());
  std::string form = run.Snapshot();
  // Column 5 is within the Help label, columns 3 to 8, in the key bar on row 25.
  run.Send(MousePress(5, 25) + MouseRelease(5, 25));
  ASSERT_TRUE(run.Program().WaitForText("Page 1 of 1.")) << run.Screen().Dump();
  run.Program().Settle(60);
  EXPECT_NE(run.Program().Screen().RowText(3).find("┤ HELP ├"), std::string::npos);
  run.Send(keys::kEnter);
  ASSERT_TRUE(run.Program().WaitFor([](const VtScreen& vt) { return vt.CharAt(21, 77) == U' '; }));
  run.Program().Settle(60);
  EXPECT_EQ(run.Snapshot(), form);
  // The Exit item ends the program like F10.
  run.Send(MousePress(78, 25));
  // Only a press was sent, so the Exit item must act on it without waiting for the release.
  EXPECT_EQ(run.Program().WaitExit(5000), 0);
  EXPECT_EQ(run.Screen().RowText(1), "Glintra V2.0 - ANSI Screen Data File Maker.");
}

TEST(GlintMakScreen, PressesThatAreNoItemDoNothing) {
  MakerRun run;
  ASSERT_TRUE(run.WaitForm());
  std::string form = run.Snapshot();
  struct Press {
    const char* What;
    std::string Bytes;
  };
  // Only the label of an item reacts, not its number: column 18 belongs to the number of item 3,
  // two columns left of the press on Save that works elsewhere. With the right button held, a left
  // press on Save must do nothing either.
  const Press presses[] = {
      {"item 2", MousePress(12, 25) + MouseRelease(12, 25)},
      {"number of item 3", MousePress(18, 25) + MouseRelease(18, 25)},
      {"number of item 1", MousePress(1, 25) + MouseRelease(1, 25)},
      {"blank item 9", MousePress(70, 25) + MouseRelease(70, 25)},
      {"right button on Save", MousePress(20, 25, 2) + MouseRelease(20, 25, 2)},
      {"both buttons on Save",
       MousePress(20, 25, 2) + MousePress(20, 25) + MouseRelease(20, 25) + MouseRelease(20, 25, 2)},
      {"another field", MousePress(26, 5) + MouseRelease(26, 5)},
      {"the window frame", MousePress(3, 10) + MouseRelease(3, 10)},
  };
  for (const Press& p : presses) {
    SCOPED_TRACE(p.What);
    run.Program().ClearRaw();
    run.Send(p.Bytes);
    run.Program().Settle(150);
    EXPECT_EQ(run.Snapshot(), form);
    // The snapshot alone would miss a save, since the form looks the same once the box has closed.
    // The raw output since the last ClearRaw still holds the title of a box that came and went.
    EXPECT_EQ(run.Program().Raw().find("PLEASE WAIT"), std::string::npos);
  }
  // A save of the blank form would have left 800 spaces here.
  EXPECT_EQ(run.ListFile(), "");
  EXPECT_EQ(run.Leave(), 0);
}

TEST(GlintMakScreen, UnusedFunctionKeysBeepAndOtherKeysDoNothing) {
  MakerRun run;
  ASSERT_TRUE(run.WaitForm());
  std::string form = run.Snapshot();
  // Drops earlier output, so that the beep found below can only come from F2 or later.
  run.Program().ClearRaw();
  run.Send(keys::kF2);
  ASSERT_TRUE(run.Program().WaitForRaw("\x07"));
  for (const char* key : {"\x1b", keys::kPgUp, "\x1b[6~", "\x1b[1;5D", "\x1b[1;5C"}) {
    run.Send(key);
  }
  run.Program().Settle(150);
  EXPECT_EQ(run.Snapshot(), form);
  EXPECT_EQ(run.Leave(), 0);
}

TEST(GlintMakScreen, TooSmallTerminalSaysSoUntilResized) {
  MakerRun run({.Rows = 20, .Cols = 70});
  ASSERT_TRUE(run.Program().WaitForText("at least 80 columns and 25 lines")) << run.Screen().Dump();
  ASSERT_TRUE(run.Program().WaitForText("or press F10 to leave.")) << run.Screen().Dump();
  // Broken between words, to the 70 columns there are.
  EXPECT_EQ(run.Screen().RowText(1),
            "The list maker needs a terminal of at least 80 columns and 25 lines.");
  // The first sentence is 68 characters long. A space and the next word would make 75, more than
  // the 70 columns, so the break comes there.
  EXPECT_EQ(run.Screen().RowText(2), "Please make this one larger, or press F10 to leave.");
  run.Send("abc");  // keys mean nothing meanwhile
  run.Program().Settle(100);
  // 25 lines by 80 columns is the smallest size that is accepted.
  run.Program().Resize(25, 80);
  ASSERT_TRUE(run.WaitForm()) << run.Screen().Dump();
  // The letters typed while the notice was up were dropped, not kept for the form.
  EXPECT_EQ(run.Field(1), "________");
  EXPECT_EQ(run.Screen().RowText(25).substr(0, 8), " 1 Help ");
  EXPECT_EQ(run.Leave(), 0);
}

TEST(GlintMakScreen, OutsideAUtf8LocaleFramesUseTheLineDrawingSet) {
  MakerRun run({.Lang = "C"});
  ASSERT_TRUE(run.WaitForm()) << run.Screen().Dump();
  const VtScreen& s = run.Screen();
  // The expected characters and colours are the same as in a UTF-8 locale: only the way they are
  // sent to the terminal may differ.
  ExpectCells(s, 1, 3, "┌" + Repeat("─", 32) + "┤ Glintra ├" + Repeat("─", 32) + "┐", 0x1D);
  ExpectCells(s, 12, 79, "│", 0x1D);
  ExpectCells(s, 3, 4, "  1. ", 0x1F);
  ExpectCells(s, 3, 9, "________", 0x70);
  EXPECT_EQ(run.Leave(), 0);
}

TEST(GlintMakScreen, WaitingForAKeyUsesNoCpu) {
  MakerRun run;
  ASSERT_TRUE(run.WaitForm());
  // Measured once the form is up, so the cost of starting and drawing is not counted.
  long before = CpuTicks(run.Program().Pid());
  run.Program().Settle(600, 600);
  // At the usual 100 ticks per second, 5 ticks are 50 ms. A program that polled without sleeping
  // for 600 ms would use about 60.
  EXPECT_LE(CpuTicks(run.Program().Pid()) - before, 5);
  EXPECT_EQ(run.Leave(), 0);
}

TEST(GlintMakScreen, EndsWhenTheTerminalGoesAway) {
  std::string before = ListRecord({"KEEP"});
  MakerRun run({.ListFile = before, .HasListFile = true});
  ASSERT_TRUE(run.WaitForm());
  run.Send("new");
  ASSERT_TRUE(run.WaitField(1, "NEW_____"));
  run.Program().HangUp();
  // The exit code itself is left open: it matters only that the program ends by itself and that
  // the unsaved name is not written to the list.
  EXPECT_NE(run.Program().WaitExit(5000), -1);
  EXPECT_EQ(run.ListFile(), before);
}

TEST(GlintMakScreen, F10LeavesEvenFromATooSmallTerminal) {
  // Wide enough but one line short: a single dimension below the minimum is enough to bring up the
  // notice.
  MakerRun run({.Rows = 24, .Cols = 80});
  ASSERT_TRUE(run.Program().WaitForText("press F10 to leave")) << run.Screen().Dump();
  EXPECT_EQ(run.Leave(), 0);
  EXPECT_EQ(run.Screen().RowText(1), "Glintra V2.0 - ANSI Screen Data File Maker.");
  EXPECT_EQ(run.ListFile(), "");
}

}  // namespace
}  // namespace glintra::test
