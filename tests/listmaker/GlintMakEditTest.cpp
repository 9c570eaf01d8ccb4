// Typing and moving in the form of the real glintmak, and what F3 writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "MakerRun.h"

namespace glintra::test {
namespace {

// Saves with F3 and returns the bytes of the list file. Clearing the raw output first keeps the
// message of an earlier save from satisfying the wait, and the file is read only once the form is
// back.
std::string Save(MakerRun& run) {
  run.Program().ClearRaw();
  run.Send(keys::kF3);
  EXPECT_TRUE(run.Program().WaitForRaw("Saving information to disk...")) << run.Screen().Dump();
  EXPECT_TRUE(run.WaitForm());
  return run.ListFile();
}

TEST(GlintMakEdit, TypedLettersAreStoredInUpperCase) {
  MakerRun run;
  ASSERT_TRUE(run.WaitForm());
  run.Send("ansione");
  ASSERT_TRUE(run.WaitField(1, "ANSIONE_"));
  ExpectCells(run.Screen(), FieldRow(1), FieldCol(1), "ANSIONE_", 0x70);
  // Seven letters fill positions 1 to 7, so the cursor stands on the eighth, still inside the
  // field.
  EXPECT_EQ(run.Screen().CursorCol(), FieldCol(1) + 7);
  std::string file = Save(run);
  EXPECT_EQ(file, ListRecord({"ANSIONE"}));
  // A name shorter than eight characters is padded with spaces in the file, where the form shows
  // underscores.
  EXPECT_EQ(file.substr(0, 8), "ANSIONE ");
  EXPECT_EQ(run.Leave(), 0);
}

TEST(GlintMakEdit, AltKeysAndUnknownSequencesAreIgnored) {
  MakerRun run;
  ASSERT_TRUE(run.WaitForm());
  run.Send("ansi");
  ASSERT_TRUE(run.WaitField(1, "ANSI____"));
  // Alt-X, and two sequences that terminfo does not list for xterm.
  for (const char* key : {"\x1bx", "\x1b[1~", "\x1bO2Q"}) {
    // Each key is followed by an e, so ANSI must become exactly ANSIEEE: a byte of a sequence
    // taken as text would show between the letters, and a swallowed e would leave the name short.
    run.Send(key);
    run.Send("e");
    run.Program().Settle(100);
  }
  ASSERT_TRUE(run.WaitField(1, "ANSIEEE_")) << run.Screen().Dump();
  EXPECT_EQ(run.Leave(), 0);
}

TEST(GlintMakEdit, NavigationWrapsBetweenField100AndField1) {
  struct Case {
    const char* What;
    const char* ToLast;   // from field 1
    const char* ToFirst;  // from field 100
  };
  // Each row pairs a key that goes back from field 1 to field 100 with one that goes forward from
  // 100 to 1. The letters typed at both ends prove that the field shown as current is the one that
  // takes the input.
  const Case cases[] = {
      {"Up, Enter", keys::kUp, keys::kEnter},
      {"Shift-Tab, Tab", keys::kShiftTab, keys::kTab},
      {"Up, Down", keys::kUp, keys::kDown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    MakerRun run;
    ASSERT_TRUE(run.WaitForm());
    run.Send(c.ToLast);
    ASSERT_TRUE(run.WaitForm(100)) << run.Screen().Dump();
    run.Send("a");
    ASSERT_TRUE(run.WaitField(100, "A_______"));
    run.Send(c.ToFirst);
    ASSERT_TRUE(run.WaitForm(1));
    run.Send("b");
    ASSERT_TRUE(run.WaitField(1, "B_______"));
    EXPECT_EQ(run.Field(100), "A_______");
    EXPECT_EQ(run.Leave(), 0);
  }
}

TEST(GlintMakEdit, EnterTabAndDownStepThroughTheColumns) {
  MakerRun run;
  ASSERT_TRUE(run.WaitForm());
  // 19 steps down the first column, then one more into the second.
  for (int i = 0; i < 7; ++i) run.Send(keys::kEnter);
  for (int i = 0; i < 6; ++i) run.Send(keys::kTab);
  // 7 Enter, 6 Tab and 7 Down make 20 steps: from field 1 the first 19 reach field 20, the foot of
  // the column, and the last one field 21. Mixing the keys shows that the three step alike.
  for (int i = 0; i < 7; ++i) run.Send(keys::kDown);
  ASSERT_TRUE(run.WaitForm(21)) << run.Screen().Dump();
  run.Send(keys::kShiftTab);
  ASSERT_TRUE(run.WaitForm(20));
}

TEST(GlintMakEdit, EditingKeysAndMouse) {
  const int col = FieldCol(1), row = FieldRow(1);
  struct Case {
    const char* What;
    std::string Input;
    const char* Shown;
  };
  // Backspace does not close up: after abcdef the cursor is at position 7, two Lefts put it on E
  // at 5, and D at 4 turns blank, giving ABC_EF. At the end of the field h, i and j overwrite each
  // other in position 8, hence ABCDEFGJ. A drag from col + 1 to col + 3 marks B, C and D, both
  // ends included, so Del leaves AEF.
  const Case cases[] = {
      {"Del closes up", std::string("abcdef") + keys::kHome + keys::kDel, "BCDEF___"},
      {"Backspace blanks the position before",
       std::string("abcdef") + keys::kLeft + keys::kLeft + keys::kBackspace, "ABC_EF__"},
      {"Ins inserts", std::string("abc") + keys::kHome + keys::kIns + "x", "XABC____"},
      {"Ins twice overtypes again",
       std::string("abc") + keys::kHome + keys::kIns + keys::kIns + "x", "XBC_____"},
      {"the last position takes every further character", "abcdefghij", "ABCDEFGJ"},
      {"End goes after the last non-blank", std::string("abcd") + keys::kHome + keys::kEnd + "x",
       "ABCDX___"},
      {"Right stops at the last position",
       std::string("ab") + keys::kHome + keys::kRight + keys::kRight + keys::kRight + keys::kRight +
           keys::kRight + keys::kRight + keys::kRight + keys::kRight + keys::kRight + "z",
       "AB_____Z"},
      {"a field entered again is marked: typing replaces it",
       std::string("abc") + keys::kTab + keys::kShiftTab + "z", "Z_______"},
      {"Del on the marked text clears it",
       std::string("abc") + keys::kTab + keys::kShiftTab + keys::kDel, "________"},
      {"characters other than letters are stored as typed", "x.ans 1!", "X.ANS_1!"},
      {"a press sets the cursor",
       "abcdef" + MousePress(col + 2, row) + MouseRelease(col + 2, row) + "x", "ABXDEF__"},
      {"dragging marks text",
       "abcdef" + MousePress(col + 1, row) + MouseDrag(col + 2, row) + MouseDrag(col + 3, row) +
           MouseRelease(col + 3, row) + keys::kDel,
       "AEF_____"},
      {"a marked range is replaced by what is typed",
       "abcdef" + MousePress(col + 1, row) + MouseRelease(col + 4, row) + "z", "AZF_____"},
      {"a press on another field changes nothing",
       "abc" + MousePress(FieldCol(2) + 1, FieldRow(2)) +
           MouseRelease(FieldCol(2) + 1, FieldRow(2)) + "d",
       "ABCD____"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // A new program for each case, so that insert mode, marked text or the cursor position cannot
    // carry over from the one before.
    MakerRun run;
    ASSERT_TRUE(run.WaitForm());
    run.Send(c.Input);
    EXPECT_TRUE(run.WaitField(1, c.Shown)) << run.Field(1);
    // Field 2 must stay blank in every case, also where Tab passes through it or the mouse is
    // pressed on it.
    EXPECT_EQ(run.Field(2), "________");
    EXPECT_EQ(run.Leave(), 0);
  }
}

TEST(GlintMakEdit, InsertModeShowsAnUnderlineCursor) {
  MakerRun run;
  ASSERT_TRUE(run.WaitForm());
  // The raw output has not been cleared since the start, so the cursor shape set while the form
  // was first drawn is still in it.
  EXPECT_NE(run.Program().Raw().find("\x1b[1 q"), std::string::npos);  // blinking block
  run.Send(keys::kIns);
  ASSERT_TRUE(run.Program().WaitForRaw("\x1b[3 q"));  // blinking underline
  EXPECT_EQ(run.Leave(), 0);
}

TEST(GlintMakEdit, SaveClosesUpBlankEntries) {
  MakerRun run;
  ASSERT_TRUE(run.WaitForm());
  // Two Tabs leave field 2 blank. The save then moves CCC up from field 3 to field 2, both in the
  // file and in the form drawn afterwards.
  run.Send(std::string("aaa") + keys::kTab + keys::kTab + "ccc");
  ASSERT_TRUE(run.WaitField(3, "CCC_____"));
  EXPECT_EQ(Save(run), ListRecord({"AAA", "CCC"}));
  EXPECT_EQ(run.Field(1), "AAA_____");
  EXPECT_EQ(run.Field(2), "CCC_____");
  EXPECT_EQ(run.Field(3), "________");
  // Field 1 is current again with its text marked, and the Save item works
  // by mouse as before.
  run.Send("z");
  ASSERT_TRUE(run.WaitField(1, "Z_______"));
  // Without this the message of the first save would still be in the raw output and the wait below
  // would succeed at once.
  run.Program().ClearRaw();
  run.Send(MousePress(20, 25) + MouseRelease(20, 25));
  ASSERT_TRUE(run.Program().WaitForRaw("Saving information to disk..."));
  ASSERT_TRUE(run.WaitForm());
  // Z alone in the first entry shows that the letter replaced the marked AAA instead of overtyping
  // one character of it, which would have given ZAA.
  EXPECT_EQ(run.ListFile(), ListRecord({"Z", "CCC"}));
  EXPECT_EQ(run.Leave(), 0);
}

TEST(GlintMakEdit, BlankAndSpacedEntries) {
  MakerRun run;
  ASSERT_TRUE(run.WaitForm());
  // A field of spaces only is blank; one with leading spaces is kept as typed.
  run.Send(std::string("   ") + keys::kTab + " ab" + keys::kTab + "x.ans");
  ASSERT_TRUE(run.WaitField(3, "X.ANS___"));
  // The field of three spaces is dropped and the two others move up. The leading space of the
  // second is part of the name and shows as an underscore in the form.
  EXPECT_EQ(Save(run), ListRecord({" AB", "X.ANS"}));
  EXPECT_EQ(run.Field(1), "_AB_____");
  EXPECT_EQ(run.Leave(), 0);
}

TEST(GlintMakEdit, AllBlankSaveWritesEightHundredSpaces) {
  MakerRun run;
  ASSERT_TRUE(run.WaitForm());
  // 100 fields of 8 characters make 800 bytes: a save with no names writes a full record of
  // spaces, not an empty file.
  EXPECT_EQ(Save(run), Blanks(800));
  EXPECT_EQ(run.Leave(), 0);
}

TEST(GlintMakEdit, HundredNamesAreSavedUnchanged) {
  std::vector<std::string> names;
  // N1001 to N1100 are all different, so a name lost, doubled or moved would change the file. With
  // no blank entry there is nothing to close up and the record must come back byte for byte.
  for (int i = 1; i <= 100; ++i) names.push_back("N" + std::to_string(1000 + i));
  std::string file = ListRecord(names);
  MakerRun run({.ListFile = file, .HasListFile = true});
  ASSERT_TRUE(run.WaitForm());
  EXPECT_EQ(run.Field(100), "N1100___");
  EXPECT_EQ(Save(run), file);
  EXPECT_EQ(run.Leave(), 0);
}

TEST(GlintMakEdit, BytesAfterTheFirstRecordAndTheModeAreKept) {
  std::string tail;
  // The factor 7 is odd, so the 200 bytes are all different modulo 256. Among them are a zero byte
  // (i = 0) and a newline (i = 38, 266 - 256 = 10), which text handling would cut or alter.
  for (int i = 0; i < 200; ++i) tail += static_cast<char>(i * 7);
  MakerRun run({.ListFile = ListRecord({"OLD1"}) + tail, .HasListFile = true});
  ASSERT_TRUE(run.WaitForm());
  // The mode is changed while the program runs. 0604 is not what a new file gets under the common
  // umask 022 (0644), so a save that replaced the file without copying its mode would be noticed.
  ASSERT_EQ(chmod(run.Dir().File("ANSIINFO.DAT").c_str(), 0604), 0);
  EXPECT_EQ(run.Field(1), "OLD1____");
  run.Send(std::string(keys::kTab) + "new");
  ASSERT_TRUE(run.WaitField(2, "NEW_____"));
  std::string file = Save(run);
  // The 800 bytes of the record plus the 200 of the tail: the save neither cuts the file nor adds
  // to it.
  ASSERT_EQ(file.size(), 1000u);
  EXPECT_EQ(file.substr(0, 800), ListRecord({"OLD1", "NEW"}));
  EXPECT_EQ(file.substr(800), tail);
  struct stat st;
  ASSERT_EQ(stat(run.Dir().File("ANSIINFO.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  // The list is the only entry, so the save leaves no temporary file behind.
  EXPECT_EQ(run.DirEntries(), std::vector<std::string>{"ANSIINFO.DAT"});
  EXPECT_EQ(run.Leave(), 0);
}

TEST(GlintMakEdit, ALongerFileShowsItsLastWholeRecord) {
  std::string second = ListRecord({"SECOND"});
  std::string rest = second + "half a record";
  // The file is 800 + 800 + 13 bytes long, and its last whole record starts at byte 800. The form
  // is loaded from there, yet the save writes to bytes 0 to 799: SECOND then stands in both
  // records, and FIRST is gone.
  MakerRun run({.ListFile = ListRecord({"FIRST"}) + rest, .HasListFile = true});
  ASSERT_TRUE(run.WaitForm());
  EXPECT_EQ(run.Field(1), "SECOND__");
  run.Send(std::string(keys::kTab) + "more");
  ASSERT_TRUE(run.WaitField(2, "MORE____"));
  EXPECT_EQ(Save(run), ListRecord({"SECOND", "MORE"}) + rest);
  EXPECT_EQ(run.Leave(), 0);
}

TEST(GlintMakEdit, AFileShorterThanARecordHoldsNoNames) {
  MakerRun run({.ListFile = "SHORT   NAMES", .HasListFile = true});
  ASSERT_TRUE(run.WaitForm());
  EXPECT_EQ(run.Field(1), "________");
  EXPECT_EQ(run.Leave(), 0);
  // The 13 bytes are too few for a record, but they are not discarded: leaving without a save
  // keeps them.
  EXPECT_EQ(run.ListFile(), "SHORT   NAMES");
}

TEST(GlintMakEdit, SavingBoxAndAKeyThatEndsItsPause) {
  // A slow clock: the pause would last ten seconds unless a key ends it.
  MakerRun run({.Clock = "2024-03-01 12:00:00*0.1"});
  ASSERT_TRUE(run.WaitForm());
  // The key is sent directly, since Save returns only when the form is back and the box must be
  // examined while it is up.
  run.Send(keys::kF3);
  ASSERT_TRUE(run.Program().WaitFor([](const VtScreen& vt) {
    return vt.RowText(12).find("Saving information to disk...") != std::string::npos;
  })) << run.Screen().Dump();
  run.Program().Settle(60);
  const VtScreen& s = run.Screen();
  std::string dashes9;
  for (int i = 0; i < 9; ++i) dashes9 += "─";
  std::string dashes33;
  for (int i = 0; i < 33; ++i) dashes33 += "─";
  // The frame spans columns 23 to 57: two corners and, between them, 9 + 15 + 9 = 33 cells, the
  // same width as the blank rows and the padded message inside.
  ExpectCells(s, 10, 23, "┌" + dashes9 + "┤ PLEASE WAIT ├" + dashes9 + "┐", 0x6E);
  ExpectCells(s, 14, 23, "└" + dashes33 + "┘", 0x6E);
  ExpectCells(s, 12, 23, "│", 0x6E);
  ExpectCells(s, 12, 57, "│", 0x6E);
  ExpectCells(s, 11, 24, Blanks(33), 0x6F);
  ExpectCells(s, 12, 24, "  Saving information to disk...  ", 0x6F);
  ExpectCells(s, 13, 24, Blanks(33), 0x6F);
  // The shadow keeps the fields under it, in dark grey.
  ExpectCells(s, 15, 24, "________", 0x08);
  // Column 58 lies within the fields that start at column 54, which is why the shadow shows
  // underscores here and not blanks.
  for (int row = 11; row <= 15; ++row) ExpectCells(s, row, 58, "_", 0x08);
  run.Send("q");  // ends the pause and reaches the rebuilt form
  EXPECT_TRUE(run.Program().WaitFor(
      [](const VtScreen& vt) { return vt.Text(FieldRow(1), FieldCol(1), 8) == "Q_______"; }, 5000))
      << run.Screen().Dump();
  // The record is still blank although Q is in the form: the file was written before the key
  // arrived.
  EXPECT_EQ(run.ListFile(), Blanks(800));
  EXPECT_EQ(run.Leave(), 0);
}

// The keys are the ones the terminal's terminfo entry lists, as the
// terminal sends them: under screen (tmux) Home is ESC [ 1 ~, which an
// xterm entry does not list, and the mouse comes in X10 reports.
TEST(GlintMakEdit, KeysAsTheTerminfoEntryListsThem) {
  const int col = FieldCol(1), row = FieldRow(1);
  // Builds an X10 mouse report, in which button, column and row are each sent as one byte raised
  // by 32. A press at column 11, row 3 is ESC [ M followed by a space, + and #. Button 3 stands
  // for a release.
  const auto x10 = [](int button, int c, int r) {
    return std::string("\x1b[M") + static_cast<char>(32 + button) + static_cast<char>(32 + c) +
           static_cast<char>(32 + r);
  };
  struct Case {
    const char* Term;
    std::string Input;
    const char* Shown;
  };
  // The same bytes give different results by terminal: ESC [ 1 ~ is Home under screen and linux,
  // so x overwrites A, but xterm-256color does not list it and x goes after C. In the last row ESC
  // [ A is ignored too: taken as Up, it would have sent the x to field 100.
  const Case cases[] = {
      {"screen", "abc\x1b[1~x", "XBC_____"},
      {"screen", "abcd\x1b[1~\x1b[4~x", "ABCDX___"},
      {"screen", "abc\x1bOD\x1bOD\x1b[3~", "AC______"},
      {"screen", "abcdef" + x10(0, col + 2, row) + x10(3, col + 2, row) + "x", "ABXDEF__"},
      {"linux", "abc\x1b[1~x\x1b[D\x1b[D", "XBC_____"},
      // F1 opens the help page; a key closes it and is not typed.
      {"linux", "ab\x1b[[Aqc", "ABC_____"},
      {"xterm-256color", "abc\x1b[1~x", "ABCX____"},
      {"xterm-256color", "abc\x1bOH\x1b[A\x1b[Dx", "XBC_____"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Term) + ": " + testing::PrintToString(c.Input));
    MakerRun run({.Term = c.Term});
    ASSERT_TRUE(run.WaitForm());
    run.Send(c.Input);
    EXPECT_TRUE(run.WaitField(1, c.Shown)) << run.Field(1);
    EXPECT_EQ(run.Leave(), 0);
  }
}

}  // namespace
}  // namespace glintra::test
