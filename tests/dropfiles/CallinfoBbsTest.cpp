/*
 * Writes a sample CALLINFO.BBS to a temporary directory, reads it into a session and checks the
 * fields, then in several tests writes the session back and compares the file. Callinfo supplies
 * the lines, which a test may alter before they reach the disk, and ReadAt does the reading under
 * a fixed clock. The write uses the path that ReadAt left in the session, so it replaces the file
 * just read. Short, missing and cut files are covered as well.
 */
#include <gtest/gtest.h>

#include <functional>

#include "DropFileRules.h"
#include "DropFileTestSupport.h"
#include "DropFiles.h"

namespace glintra {
namespace {

using namespace dropfiles;

std::vector<std::string> Callinfo() {
  return {"JOHN DOE", "3",      "SPRINGFIELD", "50",     "45",          "COLOR",
          "PW",       "17",     "5",           "ITEM10", "10:00 extra", "CONFS",
          "1",        "1000",   "100",         "77",     "555-1234",    "10/31/96 12:00",
          "Y",        "Z",      "10/30/96",    "42",     "24",          "ITEM24",
          "3",        "4",      "ITEM27",      "REMOTE", "COM2",        "01/01/70",
          "38400",    "ITEM32", "V.42BIS/MNP", "ITEM34", "5",           "ITEM36"};
}

DoorSession ReadAt(const std::string& path) {
  DoorSession s;
  s.DropFilePath = path;
  ReadCallinfoBbs(s, TenPast10());
  return s;
}

TEST(CallinfoBbsTest, ReadsAndWritesBack) {
  TempDir dir;
  std::string path = dir.Write("CALLINFO.BBS", JoinLines(Callinfo()));
  DoorSession s = ReadAt(path);
  EXPECT_EQ(s.DropFileKind, 4);
  EXPECT_EQ(s.UserName, "JOHN DOE");
  EXPECT_EQ(s.ConnectSpeed, "9600");
  EXPECT_EQ(s.SecurityLevel, 50);
  EXPECT_EQ(s.TimeLeftAtStart, 45);
  EXPECT_EQ(s.ColorMode, -1);
  EXPECT_EQ(s.UserRecord, 17);
  EXPECT_EQ(s.MinutesOnline, 5);
  EXPECT_EQ(s.LogonTime, "10:00");
  EXPECT_EQ(s.LogonMinute, 600);
  EXPECT_EQ(s.CallInfoItem16, 77);
  EXPECT_EQ(s.LastCallDate, "10-31-96");
  EXPECT_EQ(s.TimesOn, 42);
  EXPECT_EQ(s.ComPort, 2);
  EXPECT_EQ(s.LocalOnly, 0);
  EXPECT_EQ(s.LockedSpeed, "38400");
  EXPECT_EQ(s.ConnectType, "V.42BIS/MNP");
  EXPECT_NE(s.ErrorCorrecting, 0);
  EXPECT_EQ(s.Node, 5);
  EXPECT_EQ(s.LocalScreen, -1);

  s.TimeLeft = 35;
  s.MinutesOnline = 15;
  WriteCallinfoBbs(s);
  std::vector<std::string> back = Callinfo();
  back[4] = "35";
  back[8] = "15";
  EXPECT_EQ(FileBytes(path), JoinLines(back));  // lines 2, 18 and 33 as read
}

TEST(CallinfoBbsTest, SpeedCodes) {
  // Codes 0 to 5 are translated, and 5 also makes the session local. A value outside the table,
  // such as 7 or 14400, passes through as its own text.
  const struct {
    const char* code;
    const char* speed;
    int local;
  } cases[] = {{"0", "2400", 0},  {"1", "300", 0},   {"2", "1200", 0}, {"3", "9600", 0},
               {"4", "19200", 0}, {"5", "LOCAL", 1}, {"7", "7", 0},    {"14400", "14400", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    TempDir dir;
    std::vector<std::string> lines = Callinfo();
    lines[1] = c.code;
    std::string path = dir.Write("CALLINFO.BBS", JoinLines(lines));
    DoorSession s = ReadAt(path);
    EXPECT_EQ(s.ConnectSpeed, c.speed);
    EXPECT_EQ(s.LocalOnly, c.local);
    WriteCallinfoBbs(s);
    // The code must go back, not the speed it was turned into: "3" reads as 9600 and is written as
    // "3" again.
    EXPECT_EQ(ReadDropLines(path, 2, false)[1], c.code);
  }
}

TEST(CallinfoBbsTest, EdgeCases) {
  const struct {
    const char* name;
    std::function<void(std::vector<std::string>&)> change;
    std::function<void(const DoorSession&)> check;
  } cases[] = {
      {"line 28 local", [](auto& l) { l[27] = "local"; },
       [](const DoorSession& s) {
         EXPECT_EQ(s.ConnectSpeed, "LOCAL");
         EXPECT_EQ(s.LocalOnly, 1);
       }},
      {"port COM0 makes the session local", [](auto& l) { l[28] = "COM0"; },
       [](const DoorSession& s) {
         EXPECT_EQ(s.ComPort, 0);
         EXPECT_EQ(s.ConnectSpeed, "LOCAL");
       }},
      {"no MNP, node 0",
       [](auto& l) {
         l[32] = "V.34";
         l[34] = "0";
       },
       [](const DoorSession& s) {
         EXPECT_EQ(s.ErrorCorrecting, 0);
         // A node of 0 is raised to 1.
         EXPECT_EQ(s.Node, 1);
       }},
      {"graphics other than COLOR", [](auto& l) { l[5] = "color"; },
       [](const DoorSession& s) { EXPECT_EQ(s.ColorMode, 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<std::string> lines = Callinfo();
    c.change(lines);
    c.check(ReadAt(dir.Write("CALLINFO.BBS", JoinLines(lines))));
  }
}

TEST(CallinfoBbsTest, ThirtyLinesGoBackAsThirtySix) {
  TempDir dir;
  std::vector<std::string> lines = Callinfo();
  lines.resize(30);
  std::string path = dir.Write("CALLINFO.BBS", JoinLines(lines));
  DoorSession s = ReadAt(path);
  EXPECT_EQ(s.Node, 1);
  EXPECT_EQ(s.LockedSpeed, "");
  s.TimeLeft = 45;
  s.MinutesOnline = 5;
  WriteCallinfoBbs(s);
  for (const char* tail : {"", "", "", "", "1", ""}) lines.push_back(tail);
  EXPECT_EQ(FileBytes(path), JoinLines(lines));
}

TEST(CallinfoBbsTest, MissingFileStopsWithLineCode20) {
  TempDir dir;
  try {
    ReadAt(dir / "CALLINFO.BBS");
    FAIL() << "no exception";
  } catch (const DropFileMissing& e) {
    EXPECT_EQ(e.LineCode, 20);
  }
}

TEST(CallinfoBbsTest, EveryCutReadsOrStops) {
  TempDir dir;
  std::string path = dir / "CALLINFO.BBS";
  // Each call starts from a new session, so nothing read from one cut can hide a gap in the next.
  ExpectEveryCutReadsOrStops(path, JoinLines(Callinfo()), [&](bool writeBack) {
    DoorSession s = ReadAt(path);
    if (writeBack) WriteCallinfoBbs(s);
  });
}

}  // namespace
}  // namespace glintra
