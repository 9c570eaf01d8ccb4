// The gallery seen by a remote caller of the real glintdoor.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "GlintDoorFixture.h"
#include "PlayerIndex.h"

namespace glintra {
namespace {

// One caller's whole visit in a single session, so the order of steps matters: each key is sent
// only after the screen that takes it has been seen, and the saved files are compared once the
// part of the visit that writes them is over. Cells are given as row and column from 1, colours as
// foreground, then background.
TEST_F(GlintDoorTest, AVisitFromTitleToGoodbye) {
  Gallery({"ONE", "TWO", "THREE"});
  // Screen files are found whatever the letter case on disk.
  std::string two = dir_.Read("TWO.ANS");
  // The upper-case file has to go before the lower-case one is written. With both on disk the door
  // could open TWO.ANS and the test would prove nothing, and where names ignore case a later
  // remove would delete the new file.
  ASSERT_EQ(std::remove(dir_.File("TWO.ANS").c_str()), 0);
  dir_.Write("two.ans", two);
  Start();

  // The title logo.
  ASSERT_TRUE(Shows(1, 12, "Created or found an impressive ANSI?  Show it off with..."))
      << Screen().Dump();
  ExpectColor(1, 12, 12, 0);
  ExpectShows(2, 15, Rep('\xdc', 51));
  ExpectColor(2, 15, 8, 0);
  // Three cells, 46 and two more make 51, so this row spans columns 15 to 65 just as the row above
  // it does.
  ExpectShows(3, 15, G(":\xdb\xda") + Rep('\xc4', 46) + G("\xbf:"));
  ExpectShows(13, 35, "Version 2.1");
  ExpectColor(13, 35, 14, 7);
  ExpectShows(15, 14, Rep('\xdf', 53));
  ExpectColor(15, 14, 15, 0);
  // The logo area is 8 rows by 33 columns, 264 cells. A cell is either a full block in colour 7 or
  // a line-drawing character in 4 on 7. The count of the latter is kept because a panel of nothing
  // but blocks would pass the loop with no letters in it.
  int letterCells = 0;
  for (int row = 4; row <= 11; ++row) {
    for (int col = 24; col <= 56; ++col) {
      char32_t ch = Screen().CharAt(row, col);
      SCOPED_TRACE(testing::Message() << "logo cell " << row << "," << col);
      if (ch == U'\u2588') {
        EXPECT_EQ(Screen().Fg(row, col), 7);
      } else {
        ++letterCells;
        EXPECT_TRUE(ch >= U'\u2500' && ch <= U'\u257f');
        ExpectColor(row, col, 4, 7);
      }
    }
  }
  EXPECT_GT(letterCells, 60);
  ExpectShows(23, 27, "Press (ENTER) to Continue");

  // The main menu, its frame and panel.
  PassTitle();
  ExpectShows(4, 14, G("\xda") + Rep('\xc4', 51) + G("\xbf"));
  ExpectColor(4, 14, 9, 0);
  ExpectShows(5, 14, G("\xc3") + Rep('\xc4', 51) + G("\xb4"));
  // The panel covers the middle of this row, so just the two ends of the divider can be seen:
  // columns 14 to 21 here, and 59 to 66 in the check of the right end.
  ExpectShows(12, 14, G("\xc3") + Rep('\xc4', 7));
  ExpectColor(12, 21, 9, 0);
  ExpectShows(12, 59, Rep('\xc4', 7) + G("\xb4"));
  ExpectShows(20, 14, G("\xc0") + Rep('\xc4', 51) + G("\xd9"));
  ExpectColor(8, 33, 9, 7);
  const char* items[] = {"[V]iew Glintra", "[M]essage from the sysop", "[I]nstructions",
                         "[C]ompany information", "[Q]uit back to the BBS"};
  // Item i stands on row 10 + i. Its hot key has a colour of its own: in "[V]iew" the brackets at
  // 29 and 31 are 4, the V at 30 is 11 and the text from 32 on is 14. Column 55 is still panel,
  // and column 56 is its right edge.
  for (int i = 0; i < 5; ++i) {
    int row = 10 + i;
    SCOPED_TRACE(items[i]);
    ExpectShows(row, 29, items[i]);
    ExpectColor(row, 29, 4, 7);
    ExpectColor(row, 30, 11, 7);
    ExpectColor(row, 31, 4, 7);
    ExpectColor(row, 32, 14, 7);
    EXPECT_EQ(Screen().Bg(row, 55), 7);
    EXPECT_EQ(Screen().CharAt(row, 56), U'\u2588');
    ExpectColor(row, 56, 15, 7);
  }
  ExpectShows(16, 29, "Make your selection: [ ]");
  ExpectColor(16, 29, 0, 7);
  ExpectColor(16, 50, 4, 7);
  ExpectColor(16, 51, 0, 7);

  // A key the menu does not know is asked for again at the same cell.
  door_->Send("x");
  ASSERT_TRUE(Shows(16, 51, "x"));
  // Echoing the x leaves the cursor one column further on, so its return to 51 tells that the door
  // is ready for another key. Sending V before that would race with the door's handling of the x.
  ASSERT_TRUE(door_->WaitFor([](const VtScreen& s) { return s.CursorCol() == 51; }));
  ExpectShows(8, 33, "M a i n  M e n u");

  // The pop-up box, then Q in it puts the frame back.
  door_->Send("V");
  ASSERT_TRUE(AtBox()) << Screen().Dump();
  ExpectShows(8, 1, G("\xda") + Rep('\xc4', 16) + G("\xbf"));
  ExpectColor(8, 1, 8, 7);
  ExpectColor(8, 18, 15, 7);
  ExpectShows(9, 1, G("\xb3 [B]eginning    \xb3\xc4\xc4"));
  ExpectShows(10, 1, G("\xb3 [S]ince        \xb3\xc4\xc4"));
  ExpectShows(11, 1, G("\xb3 [Q]uit to MM   \xb3\xc4\xc4"));
  ExpectColor(9, 1, 0, 7);
  ExpectColor(9, 3, 4, 7);
  ExpectColor(9, 4, 11, 7);
  ExpectColor(9, 6, 14, 7);
  ExpectColor(9, 18, 15, 7);
  ExpectColor(9, 19, 1, 0);
  ExpectShows(14, 1, G("\xc0") + Rep('\xc4', 16) + G("\xd9\xc4\xc4"));
  // The box lies over the left side of the frame. On this row the characters stay as they were and
  // only the colour at column 14 changes, to 1, while column 21 keeps its 9.
  ExpectShows(15, 14, G("\xc3") + Rep('\xc4', 7));
  ExpectColor(15, 14, 1, 0);
  ExpectColor(15, 21, 9, 0);
  door_->Send("Q");
  ASSERT_TRUE(AtMenu());
  // Columns 1 to 13 must be blank again and column 14 back in colour 9. On row 15 the colour is
  // the one sign of the repair, as the characters there were the same with the box up.
  for (int row = 8; row <= 15; ++row) {
    SCOPED_TRACE(row);
    ExpectShows(row, 1, std::string(13, ' ') + G("\xc3") + Rep('\xc4', 7));
    ExpectColor(row, 14, 9, 0);
  }

  // S for a new caller starts at screen 1.
  OpenViewer("S", 1, 3);
  ExpectShows(1, 1, "This is screen ONE");
  ExpectShows(22, 1, "Command: [ ]");
  ExpectColor(22, 1, 15, 0);
  ExpectColor(22, 10, 4, 0);
  ExpectShows(22, 22, "ANSI:");
  ExpectColor(22, 22, 14, 0);
  ExpectColor(22, 28, 15, 0);
  ExpectShows(22, 55, "[N]ext  [P]rior  [Q]uit");
  Command("N", 2, 3);
  ExpectShows(1, 1, "This is screen TWO");
  Command("P", 1, 3);
  ExpectShows(1, 1, "This is screen ONE");
  // Emptied first, so that a bell found afterwards can only have come with this notice and not
  // from something earlier in the visit.
  door_->ClearRaw();
  door_->Send("P\r");
  ASSERT_TRUE(Shows(21, 31, "Beginning of ANSI's!")) << Screen().Dump();
  ExpectColor(21, 31, 13, 0);
  EXPECT_NE(door_->Raw().find('\a'), std::string::npos) << "a bell with the notice";
  // The notice is 20 characters long and is wiped by itself. Waiting for the blanks keeps the next
  // key from arriving while it is still up.
  ASSERT_TRUE(Shows(21, 31, std::string(20, ' ')));
  QuitViewer();
  // The caller went 1, 2, 1 and quit on screen 1, yet 2 is saved: stepping back does not lower the
  // bookmark. It fills three characters, padded with blanks, with the date straight after it.
  EXPECT_EQ(dir_.Read("PLAYERS.DAT"), Player("Jane Caller", std::string("2  ") + kToday));

  // Goodbye.
  door_->Send("Q");
  ASSERT_TRUE(Shows(9, 30, "Thank you for playing!")) << Screen().Dump();
  ExpectColor(9, 30, 14, 7);
  ExpectShows(7, 17, G("\xda") + Rep('\xc4', 45) + G("\xbf"));
  ExpectShows(8, 23, G("\xda") + Rep('\xc4', 33) + G("\xbf"));
  ExpectShows(11, 26, "Look for other door programs");
  ExpectColor(11, 26, 4, 7);
  ExpectShows(14, 23, G("\xc0") + Rep('\xc4', 33) + G("\xd9"));
  ExpectShows(15, 26, "Program by: ");
  ExpectColor(15, 26, 11, 7);
  ExpectShows(16, 17, G("\xc0") + Rep('\xc4', 45) + G("\xd9\xdb"));
  ExpectShows(17, 19, Rep('\xdf', 46));
  ExpectColor(17, 19, 8, 0);
  door_->Send("\r");
  ASSERT_TRUE(door_->WaitForText("Thank you for using Glintra")) << Screen().Dump();
  EXPECT_EQ(door_->WaitExit(), 0);

  // Read after the exit, since the door rewrites this file during its run. Both searches include
  // the line ends on either side, so each value must be a whole line and not part of a longer one.
  std::string doorSys = dir_.Read("DOOR.SYS");
  EXPECT_NE(doorSys.find("\r\nJane Caller\r\n"), std::string::npos);
  EXPECT_NE(doorSys.find("\r\n03-15-96\r\n"), std::string::npos) << "written back:\n" << doorSys;
}

TEST_F(GlintDoorTest, AReturningCallerGoesOnAfterTheBookmark) {
  std::vector<std::string> names;
  for (int i = 1; i <= 12; ++i) names.push_back("ART" + std::to_string(i));
  Gallery(names);
  // The neighbours' bookmarks differ from the caller's 5, so opening at the wrong screen would
  // show that the wrong record was read. Standing before and after it, they also show a write at a
  // wrong place or of a wrong length.
  std::string before = Player("FIRST CALLER", "9  01-01-2026");
  std::string after = Player("THIRD CALLER", "12 02-02-2026");
  dir_.Write("PLAYERS.DAT", before + Player("JANE CALLER", "5  11-30-2026") + after);
  Start("jane caller");
  PassTitle();

  // Bookmark 5 means five screens seen, so S opens at 5 + 1 = 6. The caller's name is given in
  // lower case and the record has it in capitals, and the record's spelling is what stays after
  // the save.
  OpenViewer("S", 6, 12);
  ExpectShows(1, 1, "This is screen ART6");
  Command("N", 7, 12);
  // Going back to 6 and on to 7 again must not count twice: from 5, the new screens are 6 and 7,
  // and 7 is saved, not 8.
  Command("P", 6, 12);
  Command("N", 7, 12);
  QuitViewer();
  EXPECT_EQ(dir_.Read("PLAYERS.DAT"),
            before + Player("JANE CALLER", std::string("7  ") + kToday) + after);

  // A second pass in the same visit rewrites the same record.
  OpenViewer("B", 1, 12);
  QuitViewer();
  EXPECT_EQ(dir_.Read("PLAYERS.DAT"),
            before + Player("JANE CALLER", std::string("8  ") + kToday) + after);
  QuitDoor();
}

// The first save makes PLAYERS.IDX beside PLAYERS.DAT; later visits find
// their callers through it, and a caller that another program appended
// meanwhile (which makes the index stale) is found all the same.
TEST_F(GlintDoorTest, LaterVisitsFindTheirCallersThroughTheIndexTheFirstSaveMade) {
  std::vector<std::string> names;
  for (int i = 1; i <= 12; ++i) names.push_back("ART" + std::to_string(i));
  Gallery(names);
  const std::string first = Player("FIRST CALLER", "9  01-01-2026");
  const std::string third = Player("THIRD CALLER", "12 02-02-2026");
  dir_.Write("PLAYERS.DAT", first + Player("JANE CALLER", "5  11-30-2026") + third);
  const std::string players = dir_.File("PLAYERS.DAT");

  // This caller has no record, so S opens at 1 and the save appends a fourth record, leaving the
  // first three byte for byte as they were.
  Start("New Caller");
  PassTitle();
  OpenViewer("S", 1, 12);
  Command("N", 2, 12);
  QuitViewer();
  QuitDoor();
  const std::string newCaller = Player("New Caller", std::string("2  ") + kToday);
  EXPECT_EQ(dir_.Read("PLAYERS.DAT"),
            first + Player("JANE CALLER", "5  11-30-2026") + third + newCaller);
  EXPECT_TRUE(InspectPlayerIndex(players).Current);

  Start("jane caller");
  PassTitle();
  // Found at record 2 with bookmark 5, hence screen 6. The save rewrites that record in place, and
  // the index must be current after this kind of write too, not just after an append.
  OpenViewer("S", 6, 12);
  QuitViewer();
  QuitDoor();
  const std::string jane = Player("JANE CALLER", std::string("6  ") + kToday);
  EXPECT_EQ(dir_.Read("PLAYERS.DAT"), first + jane + third + newCaller);
  EXPECT_TRUE(InspectPlayerIndex(players).Current);

  dir_.Write("PLAYERS.DAT", dir_.Read("PLAYERS.DAT") + Player("LATE CALLER", "9  01-01-2026"));
  // Makes sure that the next visit really starts from a stale index; otherwise it would repeat the
  // visit before it.
  EXPECT_FALSE(InspectPlayerIndex(players).Current);
  Start("late caller");
  PassTitle();
  // Screen 10 is 9 + 1, which proves that the appended record was found. A caller taken for a new
  // one would have opened at 1 and got a second record.
  OpenViewer("S", 10, 12);
  QuitViewer();
  QuitDoor();
  EXPECT_EQ(dir_.Read("PLAYERS.DAT"),
            first + jane + third + newCaller + Player("LATE CALLER", std::string("10 ") + kToday));
  EXPECT_TRUE(InspectPlayerIndex(players).Current);
}

TEST_F(GlintDoorTest, AGalleryOfOneScreen) {
  Gallery({"ONLY"});
  // One whole record of 43 bytes and 4 bytes of a broken one. The new record has to start at byte
  // 43, over the broken piece, so no trace of "torn" is left in the file compared below.
  dir_.Write("PLAYERS.DAT", Player("SOMEONE", "1  01-01-2026") + "torn");
  Start();
  PassTitle();
  OpenViewer("B", 1, 1);
  door_->Send("N\r");
  ASSERT_TRUE(Shows(21, 33, "End of ANSI's!")) << Screen().Dump();
  // The end notice is 14 characters, the one for the beginning 20. With a single screen both ends
  // are met at the same place, and each notice must be gone before the next key.
  ASSERT_TRUE(Shows(21, 33, std::string(14, ' ')));
  door_->Send("P\r");
  ASSERT_TRUE(Shows(21, 31, "Beginning of ANSI's!")) << Screen().Dump();
  ASSERT_TRUE(Shows(21, 31, std::string(20, ' ')));
  QuitViewer();
  EXPECT_EQ(dir_.Read("PLAYERS.DAT"),
            Player("SOMEONE", "1  01-01-2026") + Player("Jane Caller", std::string("1  ") + kToday))
      << "the new record goes after the last whole one";
  QuitDoor();
}

TEST_F(GlintDoorTest, AMissingScreenFileIsReportedAndViewingGoesOn) {
  Gallery({"ONE", "GONE"});
  // The list still names GONE; just its screen file is taken away.
  ASSERT_EQ(std::remove(dir_.File("GONE.ANS").c_str()), 0);
  Start();
  PassTitle();
  OpenViewer("S", 1, 2);
  Command("N", 2, 2);
  ExpectShows(2, 32, "File not found!");
  ExpectColor(2, 32, 12, 0);
  ExpectShows(22, 1, "Command: [ ]");
  QuitViewer();
  // The missing screen counts as seen: the bookmark is 2 although the second screen had nothing to
  // show.
  EXPECT_EQ(dir_.Read("PLAYERS.DAT"), Player("Jane Caller", std::string("2  ") + kToday));
  QuitDoor();
}

// List entries that are paths name files the door must not open, even
// when they are there: each is shown as a missing screen.
TEST_F(GlintDoorTest, AListEntryThatIsAPathIsShownAsAMissingScreen) {
  Gallery({"ONE"});
  // Replaces the list that Gallery made, which had just the one name. The three new entries try a
  // slash, a backslash and a drive letter.
  dir_.Write("ANSIINFO.DAT", ListRecord({"ONE", "ART/TWO", "ART\\TWO", "C:TWO"}));
  // These files have to exist, or "File not found!" would come up for the plain reason that
  // nothing is there.
  dir_.Write("ART/TWO.ANS", "secret art\r\n");
  dir_.Write("C:TWO.ANS", "secret art\r\n");
  Start();
  PassTitle();
  OpenViewer("B", 1, 4);
  for (int screen = 2; screen <= 4; ++screen) {
    SCOPED_TRACE(screen);
    Command("N", screen, 4);
    ExpectShows(2, 32, "File not found!");
    ExpectShows(22, 1, "Command: [ ]");
  }
  // The raw output is searched and not the screen, so that art sent and then painted over would be
  // caught too.
  EXPECT_EQ(door_->Raw().find("secret art"), std::string::npos);
  QuitViewer();
  QuitDoor();
}

TEST_F(GlintDoorTest, AnEmptyGalleryAnswersSorry) {
  struct Case {
    const char* name;
    bool writeList;
  } cases[] = {{"blank list", true}, {"no list file", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The door of the round before is let go before its files are changed. The directory is shared
    // by both rounds, so the second starts with what the first left in it.
    door_.reset();
    if (c.writeList) {
      dir_.Write("ANSIINFO.DAT", ListRecord({}));
    } else {
      std::remove(dir_.File("ANSIINFO.DAT").c_str());
    }
    Start();
    PassTitle();
    door_->Send("V");
    ASSERT_TRUE(Shows(21, 28, "Sorry!  No ANSI's to read.")) << Screen().Dump();
    ExpectColor(21, 28, 13, 0);
    ASSERT_TRUE(Shows(21, 28, std::string(26, ' ')));
    ExpectShows(8, 33, "M a i n  M e n u");
    ExpectShows(13, 29, "[C]ompany information");
    // In the second round the test has removed the list itself, so finding it here means that the
    // door made a new one.
    EXPECT_TRUE(dir_.Exists("ANSIINFO.DAT"));
    // The rest of the door works: the maker screen, then goodbye.
    ASSERT_TRUE(AtMenu());
    door_->Send("C");
    ASSERT_TRUE(Shows(6, 32, "Company Information")) << Screen().Dump();
    ExpectColor(6, 32, 9, 7);
    door_->Send("\r");
    ASSERT_TRUE(AtMenu());
    QuitDoor();
    // PLAYERS.DAT may be missing or empty, but must hold no record, as no screen was viewed.
    // Exists is asked first so that Read is not called for a file that is not there.
    EXPECT_FALSE(dir_.Exists("PLAYERS.DAT") && !dir_.Read("PLAYERS.DAT").empty());
  }
}

TEST_F(GlintDoorTest, ACallerWithoutAnsiIsSentBack) {
  Gallery({"ONE"});
  // The board's setting says graphics, but the terminal leaves the door's queries unanswered, and
  // that alone is enough for the caller to be turned away.
  Start("Jane Caller", "GR", /*answerQueries=*/false);
  ASSERT_TRUE(Shows(1, 1, "This door program requires ANSI.SYS compatibility.")) << Screen().Dump();
  ExpectShows(2, 1, "Returning you back to the BBS...");
  EXPECT_EQ(door_->WaitExit(), 0);
  EXPECT_EQ(door_->Raw().find("Created or found"), std::string::npos);
  EXPECT_FALSE(dir_.Exists("PLAYERS.DAT")) << "no data file is opened";
  // Even a visit refused at once writes DOOR.SYS back.
  EXPECT_NE(dir_.Read("DOOR.SYS").find("03-15-96"), std::string::npos);
}

TEST_F(GlintDoorTest, TheColourQuestion) {
  Gallery({"ONE"});
  const char* lines[] = {"The program has detected that your board setting is",
                         "for a non-ANSI mode.  This door uses ANSI graphics.",
                         "Therefore, you must have an ANSI compatiable system.",
                         "Does your system support ANSI graphics?",
                         "",
                         "[Y] - Yes.  This means you can play.",
                         "[N] - No.   Quits back to the BBS.",
                         "",
                         "Make your selection:  [ ]"};
  for (const char* answer : {"y", "N"}) {
    SCOPED_TRACE(answer);
    door_.reset();
    Start("Jane Caller", "NG");
    // The last of the nine lines is waited for, so the rows above it are already drawn when they
    // are compared whole, blank ones included.
    ASSERT_TRUE(Shows(9, 1, lines[8])) << Screen().Dump();
    for (int row = 1; row <= 9; ++row) EXPECT_EQ(Screen().RowText(row), lines[row - 1]);
    EXPECT_NE(door_->Raw().find("\x1b[1;1fThe program has detected that your board setting is"
                                "\x1b[0m"),
              std::string::npos)
        << "no colour sequences before the answer";
    door_->Send("x");
    // An ignored key changes nothing that could be waited for, so the door gets a moment to react
    // wrongly before the screen is checked.
    door_->Settle(150);
    EXPECT_EQ(Screen().RowText(1), lines[0]) << "other keys are ignored";
    door_->Send(answer);
    if (answer[0] == 'y') {
      ASSERT_TRUE(Shows(1, 12, "Created or found")) << Screen().Dump();
      ExpectColor(1, 12, 12, 0);
      PassTitle();
      QuitDoor();
    } else {
      EXPECT_EQ(door_->WaitExit(), 0);
      EXPECT_EQ(door_->Raw().find("Created or found"), std::string::npos);
    }
  }
}

TEST_F(GlintDoorTest, InstructionsAndTheSysopMessage) {
  Gallery({"ONE"});
  Start();
  PassTitle();
  door_->Send("I");
  ASSERT_TRUE(Shows(1, 27, "I n s t r u c t i o n s")) << Screen().Dump();
  ExpectColor(1, 27, 13, 0);
  ExpectShows(3, 1, "What is Glintra?:");
  ExpectColor(3, 1, 14, 0);
  ExpectShows(20, 1,
              "When creating an ANSI, it can be 80 columns across and any number of rows down.");
  door_->Send("\r");
  ASSERT_TRUE(Shows(3, 1, "For best results:")) << Screen().Dump();
  ExpectShows(8, 1, "Glintra, run it through (The Draw) and re-save it using the Alt-B command.");
  door_->Send("\r");
  ASSERT_TRUE(AtMenu());

  door_->Send("I");
  // The first page must be up before the e is sent. The key is given in lower case here, and the
  // menu has to follow without the second page.
  ASSERT_TRUE(Shows(3, 1, "What is Glintra?:"));
  door_->Send("e");
  ASSERT_TRUE(AtMenu()) << "E skips the second page\n" << Screen().Dump();

  door_->Send("M");
  ASSERT_TRUE(Shows(1, 1, "Send your ANSI to the sysop.")) << Screen().Dump();
  door_->Send("\r");
  ASSERT_TRUE(AtMenu());
  QuitDoor();
}

TEST_F(GlintDoorTest, ErrorsInTheGalleryFilesAreReportedAndLogged) {
  struct Case {
    const char* name;
    const char* setup;  // nullptr: no SETUP.DAT
    bool pastTitle;     // the error comes after the title screen
    const char* line;
  } cases[] = {
      {"missing SETUP.DAT", nullptr, false, "Portiva: ERROR #  53  in Line 100  ON "},
      {"empty SETUP.DAT", "", false, "Portiva: ERROR #  62  in Line 100  ON "},
      {"data directory missing", "nosuchdir/\r\n", true, "Portiva: ERROR #  76  in Line 125  ON "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    door_.reset();
    // The log is removed each round because the match below covers the whole file: a line left
    // from an earlier round would make it fail.
    std::remove(dir_.File("PORTIVA.ERR").c_str());
    std::remove(dir_.File("SETUP.DAT").c_str());
    // A null setup leaves the file missing, while an empty string writes a file of no bytes; the
    // two give different error numbers.
    if (c.setup != nullptr) dir_.Write("SETUP.DAT", c.setup);
    Gallery({"ONE"});
    Start();
    if (c.pastTitle) {
      ASSERT_TRUE(door_->WaitForText("Press (ENTER) to Continue")) << Screen().Dump();
      door_->Send("\r");
    }
    EXPECT_GE(door_->WaitExit(), 0);
    std::string log = dir_.Exists("PORTIVA.ERR") ? dir_.Read("PORTIVA.ERR") : "";
    // The case's line is used as a pattern, so a new case with a dot, plus sign or bracket in its
    // text needs escaping. The date is fixed, but the time may be any digits.
    EXPECT_TRUE(std::regex_match(
        log, std::regex(std::string(c.line) + kToday + " AT \\d\\d:\\d\\d:\\d\\d\r\n")))
        << log;
    // After an error DOOR.SYS must still be exactly what the fixture wrote, unlike after a goodbye
    // or a refused caller.
    EXPECT_EQ(dir_.Read("DOOR.SYS"), DoorSys("Jane Caller", "GR")) << "no write-back";
    EXPECT_EQ(door_->Raw().find("Aborting"), std::string::npos) << "the report is the sysop's";
  }
}

}  // namespace
}  // namespace glintra
