#include <gtest/gtest.h>

#include <functional>

#include "DropFileTestSupport.h"
#include "DropFiles.h"

namespace glintra {
namespace {

std::vector<std::string> Dorinfo() {
  return {"THE BBS", "JOE", "SYSOP", "COM1", "2400 BAUD,N,8,1", " 0 ", "JOHN", "DOE", "SPRINGFIELD",
          "1",       "100", "45",    "-1"};
}

DoorSession ReadAt(const std::string& path) {
  DoorSession s;
  s.DropFilePath = path;
  ReadDorinfoDef(s, TenPast10());
  return s;
}

TEST(DorinfoDefTest, ReadsAndWritesBack) {
  TempDir dir;
  // The input has bare line feeds, while the comparison at the end expects CR LF: the writer uses
  // its own line end whatever it read.
  std::string path = dir.Write("DORINFO1.DEF", JoinLines(Dorinfo(), "\n"));
  DoorSession s = ReadAt(path);
  EXPECT_EQ(s.DropFileKind, 6);
  EXPECT_EQ(s.DropBbsName, "THE BBS");
  EXPECT_EQ(s.DorinfoSysopFirst, "JOE");
  EXPECT_EQ(s.ComPort, 1);
  EXPECT_EQ(s.ConnectSpeed, "2400");
  EXPECT_EQ(s.LockedSpeed, "2400");
  EXPECT_EQ(s.RecordLockingText, "0");
  EXPECT_EQ(s.UserName, "JOHN DOE");
  EXPECT_EQ(s.ColorMode, -1);
  EXPECT_EQ(s.SecurityLevel, 100);
  EXPECT_EQ(s.TimeLeftAtStart, 45);
  EXPECT_EQ(s.FossilFlagText, "-1");
  EXPECT_EQ(s.Node, 1);
  EXPECT_EQ(s.LocalScreen, -1);
  EXPECT_EQ(s.LogonTime, "10:10");
  EXPECT_EQ(s.LogonMinute, 610);
  EXPECT_EQ(s.TimesOn, 1);
  EXPECT_EQ(s.LastCallDate, "01-01-80");

  s.TimeLeft = 35;
  WriteDorinfoDef(s);
  std::vector<std::string> back = Dorinfo();
  back[5] = "0";
  back[10] = " 100";  // the blank of a BASIC-printed number
  back[11] = " 35";
  EXPECT_EQ(FileBytes(path), JoinLines(back));
}

// change and expectBack may be null, for unaltered input and for a case without write-back; check
// is called without a test and must be set. It gets the session by non-const reference so that it
// can set TimeLeft before the write.
struct DorinfoCase {
  const char* name;
  const char* file;  // as written on disk
  const char* path;  // as the configuration names it
  std::function<void(std::vector<std::string>&)> change;
  std::function<void(DoorSession&)> check;
  std::function<void(std::vector<std::string>&)> expectBack;  // from the input lines
};

TEST(DorinfoDefTest, EdgeCases) {
  const DorinfoCase cases[] = {
      {"node 3 from the name", "DORINFO3.DEF", "DORINFO3.DEF", nullptr,
       [](DoorSession& s) { EXPECT_EQ(s.Node, 3); }, nullptr},
      {"a letter gives node 1", "DORINFOA.DEF", "DORINFOA.DEF", nullptr,
       [](DoorSession& s) { EXPECT_EQ(s.Node, 1); }, nullptr},
      {"node 12, lower case on disk, back slashes", "node12/dorinfo12.def", "NODE12\\DORINFO12.DEF",
       nullptr, [](DoorSession& s) { EXPECT_EQ(s.Node, 12); }, nullptr},
      {"COM0 makes the session local and goes back as COM0", "DORINFO1.DEF", "DORINFO1.DEF",
       [](std::vector<std::string>& l) { l[3] = "COM0:"; },
       [](DoorSession& s) {
         EXPECT_EQ(s.ComPort, 0);
         EXPECT_EQ(s.LocalOnly, 1);
         EXPECT_EQ(s.ConnectSpeed, "LOCAL");
         EXPECT_EQ(s.LockedSpeed, "LOCAL");
         s.TimeLeft = 45;
       },
       [](std::vector<std::string>& l) {
         l[3] = "COM0";
         l[5] = "0";
         l[10] = " 100";
         l[11] = " 45";
       }},
      {"graphics 0, no line 13, negative level", "DORINFO1.DEF", "DORINFO1.DEF",
       [](std::vector<std::string>& l) {
         l[9] = "0";
         // A negative number is written without the leading blank, so this line comes back as it
         // was and expectBack leaves it alone.
         l[10] = "-5";
         // The write-back must then have 12 lines too, since expectBack edits this same shortened
         // vector.
         l.pop_back();
       },
       [](DoorSession& s) {
         EXPECT_EQ(s.ColorMode, 0);
         EXPECT_EQ(s.SecurityLevel, -5);
         s.TimeLeft = 0;
       },
       [](std::vector<std::string>& l) {
         l[5] = "0";
         l[11] = " 0";
       }},
      {"a speed line without a blank leaves the speed", "DORINFO1.DEF", "DORINFO1.DEF",
       [](std::vector<std::string>& l) { l[4] = "38400"; },
       [](DoorSession& s) { EXPECT_EQ(s.ConnectSpeed, ""); }, nullptr},
  };
  for (const DorinfoCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<std::string> lines = Dorinfo();
    if (c.change) c.change(lines);
    std::string onDisk = dir.Write(c.file, JoinLines(lines));
    // The path is the configured spelling, not the one on disk, so the node 12 case passes only if
    // slashes and letter case are matched up.
    DoorSession s = ReadAt(dir.Path() + "/" + c.path);
    c.check(s);
    if (!c.expectBack) continue;
    WriteDorinfoDef(s);
    c.expectBack(lines);
    EXPECT_EQ(FileBytes(onDisk), JoinLines(lines));
  }
}

TEST(DorinfoDefTest, MissingFileStopsWithLineCode40) {
  TempDir dir;
  try {
    ReadAt(dir / "DORINFO1.DEF");
    FAIL() << "no exception";
  } catch (const DropFileMissing& e) {
    EXPECT_EQ(e.LineCode, 40);
  }
}

TEST(DorinfoDefTest, EveryCutReadsOrStops) {
  TempDir dir;
  std::string path = dir / "DORINFO1.DEF";
  ExpectEveryCutReadsOrStops(path, JoinLines(Dorinfo()), [&](bool writeBack) {
    DoorSession s = ReadAt(path);
    if (writeBack) WriteDorinfoDef(s);
  });
}

}  // namespace
}  // namespace glintra
