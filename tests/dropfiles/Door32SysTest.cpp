// DOOR32.SYS as the BBSes of today write it, read into the session; the
// damaged files a reader must refuse; and that nothing is written back.
#include <gtest/gtest.h>

#include "DropFileRules.h"
#include "DropFileTestSupport.h"
#include "DropFiles.h"

namespace glintra {
namespace {

using namespace dropfiles;

struct Door32Case {
  const char* bbs;
  std::string text;
  int commType, handle;
  const char* userName;
  const char* alias;
  int32_t security;
  int minutes;
  int colour;  // ColorMode
  int node;
  const char* bbsId;
  const char* speed;  // ConnectSpeed
};

TEST(Door32SysTest, AsEachBbsWritesIt) {
  const Door32Case cases[] = {
      // Mystic: a telnet socket handle, CR LF.
      {"Mystic",
       JoinLines({"2", "5", "38400", "Mystic BBS v1.12 A47", "1", "James Coyle", "g00r00", "255",
                  "58", "1", "1"}),
       2, 5, "James Coyle", "g00r00", 255, 58, -1, 1, "Mystic BBS v1.12 A47", "38400"},
      // WWIV on Linux: comm type 0 whatever the connection, the handle it
      // passes as %H, the time left in seconds, LF line ends.
      {"WWIV",
       JoinLines(
           {"0", "9", "38400", "WWIV 5.9.0", "7", "Jane Caller", "JANE", "200", "3540", "1", "2"},
           "\n"),
       0, 9, "Jane Caller", "JANE", 200, 59, -1, 2, "WWIV 5.9.0", "LOCAL"},
      // Synchronet with socket I/O: the duplicated socket, LF for a native
      // program, the version with its revision letter.
      {"Synchronet socket",
       JoinLines({"2", "7", "115200", "Synchronet BBS for Linux  Version 3.20c", "12",
                  "Jane Caller", "Janey", "60", "45", "1", "3"},
                 "\n"),
       2, 7, "Jane Caller", "Janey", 60, 45, -1, 3, "Synchronet BBS for Linux  Version 3.20c",
       "115200"},
      // Synchronet with standard I/O: local, no socket, a caller without ANSI.
      {"Synchronet stdio",
       JoinLines({"0", "-1", "115200", "Synchronet BBS for Linux  Version 3.20c", "12",
                  "Jane Caller", "Janey", "60", "45", "0", "3"},
                 "\n"),
       0, -1, "Jane Caller", "Janey", 60, 45, 0, 3, "Synchronet BBS for Linux  Version 3.20c",
       "LOCAL"},
      // ENiGMA½: telnet with no descriptor (-1), its board name on line 4,
      // a user without a real name.
      {"ENiGMA",
       JoinLines(
           {"2", "-1", "115200", "Glintra Test Board", "3", "", "jane", "10", "546", "1", "4"}),
       2, -1, "jane", "jane", 10, 546, -1, 4, "Glintra Test Board", "115200"},
      // Blanks around the values, a short file that still names the caller.
      {"lenient", JoinLines({" 2 ", " 6 ", "", "", "", "Jo Caller"}), 2, 6, "Jo Caller", "", 0, 0,
       0, 1, "", "38400"},
  };
  for (const Door32Case& c : cases) {
    SCOPED_TRACE(c.bbs);
    TempDir dir;
    DoorSession s;
    s.DropFilePath = dir.Write("door32.sys", c.text);
    ReadDropFile(s, TenPast10());
    EXPECT_EQ(s.DropFileKind, 11);
    EXPECT_EQ(s.Door32CommType, c.commType);
    EXPECT_EQ(s.Door32Handle, c.handle);
    EXPECT_EQ(s.UserName, c.userName);
    EXPECT_EQ(s.Alias, c.alias);
    EXPECT_EQ(s.SecurityLevel, c.security);
    EXPECT_EQ(s.TimeLeftAtStart, c.minutes);
    EXPECT_EQ(s.ColorMode, c.colour);
    EXPECT_EQ(s.Node, c.node);
    EXPECT_EQ(s.DropBbsName, c.bbsId);
    EXPECT_EQ(s.ConnectSpeed, c.speed);
    EXPECT_EQ(s.LogonTime, "10:10");  // the format has none: now

    // Not written back: the file stays as the BBS wrote it.
    s.TimeLeft = 1;
    WriteDropFile(s, TenPast10());
    EXPECT_EQ(FileBytes(s.DropFilePath), c.text);
  }
}

TEST(Door32SysTest, DamagedFilesAreRefused) {
  const struct {
    const char* what;
    std::string text;
    int error;
  } cases[] = {
      {"comm type not a number",
       JoinLines({"TELNET", "5", "38400", "X", "1", "Jo", "jo", "10", "30", "1", "1"}), 13},
      {"handle not a number",
       JoinLines({"2", "sock", "38400", "X", "1", "Jo", "jo", "10", "30", "1", "1"}), 13},
      {"comm type out of range",
       JoinLines({"3", "5", "38400", "X", "1", "Jo", "jo", "10", "30", "1", "1"}), 13},
      {"short with no name", JoinLines({"2", "5", "38400", "X", "1"}), 62},
      {"empty", "", 62},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    DoorSession s;
    s.DropFilePath = dir.Write("DOOR32.SYS", c.text);
    try {
      ReadDropFile(s, TenPast10());
      ADD_FAILURE() << "read";
    } catch (const DamagedDropFile& e) {
      EXPECT_EQ(e.LineCode, 35);
      EXPECT_EQ(e.ErrorNumber, c.error);
    }
  }
}

TEST(Door32SysTest, MissingFileStopsWithLineCode35) {
  TempDir dir;
  DoorSession s;
  s.DropFilePath = dir / "DOOR32.SYS";
  try {
    ReadDropFile(s, TenPast10());
    ADD_FAILURE() << "read";
  } catch (const DropFileMissing& e) {
    EXPECT_EQ(e.LineCode, 35);
  }
}

TEST(Door32SysTest, EveryCutReadsOrStops) {
  TempDir dir;
  const std::string full = JoinLines({"2", "5", "38400", "Mystic BBS v1.12 A47", "1", "James Coyle",
                                      "g00r00", "255", "58", "1", "1"});
  const std::string path = dir / "DOOR32.SYS";
  ExpectEveryCutReadsOrStops(path, full, [&](bool writeBack) {
    DoorSession s;
    s.DropFilePath = path;
    ReadDropFile(s, TenPast10());
    if (writeBack) WriteDropFile(s, TenPast10());
  });
}

}  // namespace
}  // namespace glintra
