/*
 * Writes a single GTUSER.BBS line to disk, reads it with ReadGtuserBbs and checks how its nine
 * blank-separated items become session fields. ReadLine does both steps for the tests of content
 * and presets the port and node, which the line does not carry. The tests of a missing and of a
 * cut file call the reader themselves, because ReadLine would first write a complete line.
 */
#include <gtest/gtest.h>

#include "DropFileTestSupport.h"
#include "DropFiles.h"
#include "RunTimeError.h"

namespace glintra {
namespace {

DoorSession ReadLine(const std::string& line, const DateTime& now = TenPast10()) {
  TempDir dir;
  DoorSession s;
  s.ComPort = 2;  // from the configuration file
  s.ComPortText = "2";
  s.Node = 3;
  s.DropFilePath = dir.Write("GTUSER.BBS", line + "\r\n");
  ReadGtuserBbs(s, now);
  return s;
}

TEST(GtuserBbsTest, ReadsTheItems) {
  DoorSession s = ReadLine("  A JOHN DOE 38400,14400 ANSI 03/15/96 60 45 10:00  ");
  EXPECT_EQ(s.DropFileKind, 9);
  EXPECT_EQ(s.SecurityLevel, 52);
  EXPECT_EQ(s.FirstName, "JOHN");
  EXPECT_EQ(s.LastName, "DOE");
  EXPECT_EQ(s.UserName, "JOHN DOE");
  // Of two speeds joined by a comma the first is the locked one. A lone speed goes to ConnectSpeed
  // and leaves LockedSpeed empty.
  EXPECT_EQ(s.LockedSpeed, "38400");
  EXPECT_EQ(s.ConnectSpeed, "14400");
  EXPECT_EQ(s.ColorMode, -1);
  EXPECT_EQ(s.LastCallDate, "03/15/96");
  EXPECT_EQ(s.LogonTime, "10:00");
  EXPECT_EQ(s.LogonMinute, 600);
  EXPECT_EQ(s.TimeLeftAtStart, 35);  // the smaller limit, 45, less 10 minutes on-line
  EXPECT_EQ(s.LocalScreen, -1);
  EXPECT_EQ(s.ComPort, 2);
  EXPECT_EQ(s.Node, 3);
}

TEST(GtuserBbsTest, SecurityCodes) {
  // Levels count down from 62 at '0' through digits, capitals and small letters to 1 at 'z'. 'Z'
  // comes 25 after 'A', so it gives 52 - 25 = 27. The other characters here, one of them a byte
  // above 127, give 63.
  const struct {
    char code;
    int level;
  } cases[] = {{'0', 62}, {'9', 53}, {'A', 52}, {'Z', 27},
               {'a', 26}, {'z', 1},  {'#', 63}, {'\xe9', 63}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.code));
    DoorSession s = ReadLine(std::string(1, c.code) + " J D 2400 TTY 01/01/96 60 60 10:00");
    EXPECT_EQ(s.SecurityLevel, c.level);
  }
}

TEST(GtuserBbsTest, ItemsAndTimes) {
  DoorSession s = ReadLine("A JOHN ; LOCAL TTY 01/01/96 60 45 10:00");
  // A lone semicolon in the place of the last name is read as one blank, not as an empty string.
  EXPECT_EQ(s.LastName, " ");
  EXPECT_EQ(s.ConnectSpeed, "LOCAL");
  EXPECT_EQ(s.LocalOnly, 1);
  EXPECT_EQ(s.ColorMode, 0);

  s = ReadLine("A JOHN DOE 2400 ANSI 01/01/96 30 90 10:00");
  EXPECT_EQ(s.ConnectSpeed, "2400");
  EXPECT_EQ(s.LockedSpeed, "");
  // Here the first limit is the smaller: 30 less 10 minutes on-line.
  EXPECT_EQ(s.TimeLeftAtStart, 20);

  // The call began before midnight: 20 minutes on-line, not -1420.
  s = ReadLine("A JOHN DOE 2400 ANSI 01/01/96 60 45 23:50", DateTime{1996, 3, 16, 0, 10, 0});
  // 23:50 is minute 1430 and the clock is at minute 10. The difference, -1420, plus the 1440
  // minutes of a day is 20, and 45 - 20 = 25.
  EXPECT_EQ(s.TimeLeftAtStart, 25);
}

// A line without all its items (junk such as "x") names no caller: a damaged
// drop file at GTUSER.BBS's own line code, not the door's internal fault 5.
TEST(GtuserBbsTest, TooFewItemsIsADamagedDropFile) {
  // ReadLine adds a line end, so even "" makes a file that is not empty, and it is the item count
  // that fails. The last row has 8 items and lacks only the logon time.
  for (const char* line : {"", "x", "A JOHN DOE 2400 ANSI 01/01/96 60",
                           "A JOHN DOE 2400 ANSI 01/01/96 60 45"}) {
    SCOPED_TRACE(line);
    try {
      ReadLine(line);
      ADD_FAILURE() << "no exception";
    } catch (const DamagedDropFile& e) {
      EXPECT_EQ(e.LineCode, 45);
      EXPECT_EQ(e.ErrorNumber, 62);
      EXPECT_EQ(e.Why, "the line holds fewer than its 9 items");
    }
  }
}

TEST(GtuserBbsTest, MissingFileStopsWithLineCode45) {
  TempDir dir;
  DoorSession s;
  s.DropFilePath = dir / "GTUSER.BBS";
  try {
    ReadGtuserBbs(s, TenPast10());
    FAIL() << "no exception";
  } catch (const DropFileMissing& e) {
    EXPECT_EQ(e.LineCode, 45);
  }
}

TEST(GtuserBbsTest, EveryCutReadsOrStops) {
  TempDir dir;
  DoorSession s;
  s.DropFilePath = dir / "GTUSER.BBS";
  // One session serves every cut, since what is checked is how the reader stops and not the
  // fields. The step ignores its flag because it only reads.
  ExpectEveryCutReadsOrStops(s.DropFilePath, "A JOHN DOE 38400,14400 ANSI 03/15/96 60 45 10:00\r\n",
                             [&](bool) { ReadGtuserBbs(s, TenPast10()); });
}

}  // namespace
}  // namespace glintra
