// SFDOORS.DAT and TRIBBS.SYS.
#include <gtest/gtest.h>

#include <functional>

#include "DropFileRules.h"
#include "DropFileTestSupport.h"
#include "DropFiles.h"

namespace glintra {
namespace {

using namespace dropfiles;

// The 33 lines of a SFDOORS.DAT; line n is element n - 1. Fillers such as ITEM9 and I17 carry
// their own line number, so a line that moves or gets lost on the way back is easy to spot.
std::vector<std::string> Sfdoors() {
  return {"17",   "JOHN DOE", "PW",    "JOHN",     "14400",       "2",     "45", "100", "ITEM9",
          "true", "50",       "3",     "4",        "60",          "36300", "5",  "I17", "I18",
          "I19",  "I20",      "FALSE", "I22",      "I23",         "12",    "25", "1",   "1000",
          "100",  "500",      "900",   "555-1234", "SPRINGFIELD", "-1"};
}

DoorSession ReadSfdoors(const std::string& path) {
  DoorSession s;
  s.DropFilePath = path;
  ReadSfdoorsDat(s, TenPast10());
  return s;
}

TEST(SfdoorsDatTest, ReadsAndWritesBack) {
  TempDir dir;
  // The input is joined with bare newlines, while the result is compared with JoinLines' default
  // ending, so the reader must accept this form too.
  std::string path = dir.Write("SFDOORS.DAT", JoinLines(Sfdoors(), "\n"));
  DoorSession s = ReadSfdoors(path);
  EXPECT_EQ(s.DropFileKind, 7);
  EXPECT_EQ(s.UserRecord, 17);
  EXPECT_EQ(s.UserName, "JOHN DOE");
  EXPECT_EQ(s.FirstName, "JOHN");
  EXPECT_EQ(s.ConnectSpeed, "14400");
  EXPECT_EQ(s.ComPort, 2);
  EXPECT_EQ(s.TimeLeftAtStart, 45);
  EXPECT_EQ(s.AnsiMode, -1);
  EXPECT_EQ(s.ColorMode, -1);
  EXPECT_EQ(s.SecurityLevel, 50);
  EXPECT_EQ(s.TimeLimit, 60);
  EXPECT_EQ(s.LogonSeconds, 36300);
  // 36300 seconds are 10 hours (36000) and 5 minutes (300); the minutes are not padded to two
  // digits.
  EXPECT_EQ(s.LogonTime, "10:5");
  EXPECT_EQ(s.LogonMinute, 610);  // the door's start, not line 15
  EXPECT_EQ(s.ErrorCorrecting, 0);
  EXPECT_EQ(s.Node, 12);
  EXPECT_EQ(s.City, "SPRINGFIELD");
  EXPECT_EQ(s.FossilFlagText, "-1");
  // No line of Sfdoors() holds this date, so it cannot have come from the drop file.
  EXPECT_EQ(s.LastCallDate, "03-15-96");
  EXPECT_EQ(s.TimesOn, 1);
  EXPECT_EQ(s.LocalScreen, -1);

  s.TimeLeft = 35;
  WriteSfdoorsDat(s);
  std::vector<std::string> back = Sfdoors();
  back[6] = "35";
  EXPECT_EQ(FileBytes(path), JoinLines(back));  // line 10 "true" and line 16 as read
}

TEST(SfdoorsDatTest, EdgeCases) {
  // Each case edits the lines, checks the session and then says how the file comes back. The back
  // function works on the lines already changed, so it states only the difference: "True" returns
  // as "TRUE". A null one means the file returns just as it was changed.
  const struct {
    const char* name;
    std::function<void(std::vector<std::string>&)> change;
    std::function<void(const DoorSession&)> check;
    std::function<void(std::vector<std::string>&)> back;
  } cases[] = {
      {"speed 0 is local and goes back as 0", [](auto& l) { l[4] = "0"; },
       [](const DoorSession& s) { EXPECT_EQ(s.ConnectSpeed, "LOCAL"); }, nullptr},
      {"empty speed is local and goes back as 0", [](auto& l) { l[4] = ""; },
       [](const DoorSession& s) { EXPECT_EQ(s.ConnectSpeed, "LOCAL"); },
       [](auto& l) { l[4] = "0"; }},
      {"line 21 true sets error correction", [](auto& l) { l[20] = "True"; },
       [](const DoorSession& s) { EXPECT_EQ(s.ErrorCorrecting, 1); },
       [](auto& l) { l[20] = "TRUE"; }},
      {"line 16 goes back exactly as read", [](auto& l) { l[15] = "2.5"; },
       [](const DoorSession& s) { EXPECT_EQ(s.SfItem16Text, "2.5"); }, nullptr},
      {"no line 33: 32 lines back", [](auto& l) { l.pop_back(); },
       [](const DoorSession& s) { EXPECT_EQ(s.FossilFlagText, ""); }, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<std::string> lines = Sfdoors();
    c.change(lines);
    std::string path = dir.Write("SFDOORS.DAT", JoinLines(lines));
    DoorSession s = ReadSfdoors(path);
    c.check(s);
    s.TimeLeft = 45;
    WriteSfdoorsDat(s);
    if (c.back) c.back(lines);
    EXPECT_EQ(FileBytes(path), JoinLines(lines));
  }
}

// The 18 lines of a TRIBBS.SYS. Several values have blanks around them on purpose, to tell the
// fields that are trimmed from those taken as they stand.
std::vector<std::string> Tribbs() {
  return {"17",       "JOHN DOE", " PW ", "50", " Y ", " Y",      "45", "555-1234", "SPRINGFIELD ",
          "01/01/70", "12",       "2",    "0",  "0",   " ITEM15", "Y",  "THE BBS",  " SYSOP NAME "};
}

DoorSession ReadTribbs(const std::string& path) {
  DoorSession s;
  s.DropFilePath = path;
  // Set before the read, as the configuration would have done; the reader replaces them only when
  // the file's sysop name has two words.
  s.SysopFirstName = "CONFIG";
  s.SysopLastName = "SYSOP";
  ReadTribbsSys(s, TenPast10());
  return s;
}

TEST(TribbsSysTest, ReadsUntrimmedAndWritesBack) {
  TempDir dir;
  std::string path = dir.Write("TRIBBS.SYS", JoinLines(Tribbs()));
  DoorSession s = ReadTribbs(path);
  EXPECT_EQ(s.DropFileKind, 10);
  EXPECT_EQ(s.UserName, "JOHN DOE");
  EXPECT_EQ(s.FirstName, "JOHN");
  // The password keeps its blanks, as does the end of the city below, while the Y of the expert
  // mode is trimmed.
  EXPECT_EQ(s.Password, " PW ");
  EXPECT_EQ(s.ExpertMode, "Y");
  EXPECT_EQ(s.AnsiMode, -1);
  EXPECT_EQ(s.City, "SPRINGFIELD ");
  EXPECT_EQ(s.Node, 12);
  EXPECT_EQ(s.ComPort, 2);
  // Both speed lines hold 0, which becomes LOCAL here and 0 again in the file written below.
  EXPECT_EQ(s.ConnectSpeed, "LOCAL");
  EXPECT_EQ(s.LockedSpeed, "LOCAL");
  EXPECT_EQ(s.ErrorCorrecting, -1);
  EXPECT_EQ(s.DropBbsName, "THE BBS");
  EXPECT_EQ(s.SysopName, "SYSOP NAME");
  EXPECT_EQ(s.SysopFirstName, "SYSOP");
  EXPECT_EQ(s.SysopLastName, "NAME");
  // The logon time is the clock passed in, 10:10.
  EXPECT_EQ(s.LogonTime, "10:10");
  EXPECT_EQ(s.TimesOn, 1);
  EXPECT_EQ(s.LastCallDate, "01-01-80");

  s.TimeLeft = 35;
  WriteTribbsSys(s);
  std::vector<std::string> back = Tribbs();
  back[4] = "Y";
  back[5] = "Y";
  back[6] = "35";
  back[17] = "SYSOP NAME";
  EXPECT_EQ(FileBytes(path), JoinLines(back));
}

TEST(TribbsSysTest, SpeedsAndSysopName) {
  TempDir dir;
  std::vector<std::string> lines = Tribbs();
  lines[12] = "2400";
  lines[17] = "BOSS";
  std::string path = dir.Write("TRIBBS.SYS", JoinLines(lines));
  DoorSession s = ReadTribbs(path);
  EXPECT_EQ(s.ConnectSpeed, "2400");
  EXPECT_EQ(s.LockedSpeed, "2400");
  EXPECT_EQ(s.SysopName, "BOSS");
  EXPECT_EQ(s.SysopFirstName, "CONFIG");  // a one-word name leaves the configuration's
  EXPECT_EQ(s.SysopLastName, "SYSOP");
  s.AnsiMode = 0;  // terminal detection found no ANSI
  s.TimeLeft = 45;
  WriteTribbsSys(s);
  std::vector<std::string> back = ReadDropLines(path, 18, false);
  EXPECT_EQ(back[5], "N");
  EXPECT_EQ(back[12], "2400");
  EXPECT_EQ(back[13], "2400");
}

// The line code tells which reader stopped, so a mix-up between the two formats is caught even
// though the exception type is the same.
TEST(SfdoorsTribbsTest, MissingFilesStopWithTheirLineCodes) {
  TempDir dir;
  DoorSession s;
  s.DropFilePath = dir / "SFDOORS.DAT";
  try {
    ReadSfdoorsDat(s, TenPast10());
    // Reached only when the reader returns normally, so a missing exception fails the test.
    ADD_FAILURE() << "no exception";
  } catch (const DropFileMissing& e) {
    EXPECT_EQ(e.LineCode, 120);
  }
  s.DropFilePath = dir / "TRIBBS.SYS";
  try {
    ReadTribbsSys(s, TenPast10());
    ADD_FAILURE() << "no exception";
  } catch (const DropFileMissing& e) {
    EXPECT_EQ(e.LineCode, 73);
  }
}

TEST(SfdoorsTribbsTest, EveryCutReadsOrStops) {
  TempDir dir;
  std::string sfdoors = dir / "SFDOORS.DAT";
  // The directory starts empty: the helper gets the full text and the path, and the callback reads
  // whatever then stands there, writing it back when asked.
  ExpectEveryCutReadsOrStops(sfdoors, JoinLines(Sfdoors()), [&](bool writeBack) {
    DoorSession s = ReadSfdoors(sfdoors);
    if (writeBack) WriteSfdoorsDat(s);
  });
  std::string tribbs = dir / "TRIBBS.SYS";
  ExpectEveryCutReadsOrStops(tribbs, JoinLines(Tribbs()), [&](bool writeBack) {
    // ReadTribbs sets the configured sysop names anew for each cut, so nothing carries over from
    // the one before.
    DoorSession s = ReadTribbs(tribbs);
    if (writeBack) WriteTribbsSys(s);
  });
}

}  // namespace
}  // namespace glintra
