// A caller arrives through the binary PCBoard files and through
// DORINFO1.DEF, looks at the menu and leaves: what the door leaves on disk
// for the BBS, byte for byte. A drop file that names no caller, or hands
// over a serial handle that is no terminal, stops the door and stays as the
// BBS wrote it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../dropfiles/PcbFixtures.h"
#include "GlintDoorFixture.h"

namespace glintra {
namespace {

// Real speed from 10:30:00, so the whole visit falls in one minute: the
// caller logged on at 10:00 with 45 minutes left, and the door takes none.
constexpr const char* kHalfPastTen = "2026-12-23 10:30:00";

class GlintDoorDropFilesTest : public GlintDoorTest {
 protected:
  void Visit(const std::string& dropFilePath) {
    dir_.Write("GLINTRA.CFG", dropFilePath + "\r\nTest BBS\r\nTest\r\nSysop\r\n");
    Gallery({"ONE"});
    Launch(kHalfPastTen, true, {{"PCBDAT", ""}});
    PassTitle();
    QuitDoor();
  }
};

TEST_F(GlintDoorDropFilesTest, PcboardSysAndTheUsersFile) {
  PcbNode node;
  node.WriteAll();
  Visit(node.pcbSys);

  std::string pcbSys = node.pcbSysImage;
  PutField(pcbSys, 8, "X");      // no sysop-next flag, and PCBOARD.DAT line 78 is -1
  PutLe(pcbSys, 54, 30, 2);      // minutes used: 10:30 less the logon at 10:00
  PutLe(pcbSys, 109, 45, 2);     // minutes left
  PutField(pcbSys, 80, "EN  ");  // the language goes back without its leading blank
  EXPECT_EQ(FileBytes(node.pcbSys), pcbSys);
  // Nothing of the caller's record changed, and the other callers' records
  // and the file's length are untouched.
  EXPECT_EQ(FileBytes(node.users), node.usersFile);
  EXPECT_EQ(FileBytes(node.pcbDat), PcboardDat(node.users));
}

TEST_F(GlintDoorDropFilesTest, DorinfoDefInLowerCaseWithBareLineFeeds) {
  const std::vector<std::string> lines = {
      "THE BBS", "JOE", "SYSOP", "COM1", "38400 BAUD,N,8,1", " 0 ", "JOHN", "DOE", "SPRINGFIELD",
      "1",       "100", "45",    "-1"};
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  dir_.Write("dorinfo1.def", text);
  Visit("DORINFO1.DEF");

  std::vector<std::string> back = lines;
  back[5] = "0";      // record locking, trimmed
  back[10] = " 100";  // security, printed with the blank of a positive number
  back[11] = " 45";   // minutes left
  std::string expected;
  for (const std::string& line : back) expected += line + "\r\n";
  EXPECT_EQ(dir_.Read("dorinfo1.def"), expected);
}

// The BBS's short form of DOOR.SYS, 31 lines, names the caller on line 10:
// a visit like any other, and 32 lines go back.
TEST_F(GlintDoorDropFilesTest, AThirtyOneLineDoorSysStillWorks) {
  const std::string full = DoorSys("Jane Caller", "GR");
  size_t at = 0;
  for (int line = 0; line < 31; ++line) at = full.find("\r\n", at) + 2;
  dir_.Write("DOOR.SYS", full.substr(0, at));
  Visit("DOOR.SYS");
  const std::string back = dir_.Read("DOOR.SYS");
  EXPECT_EQ(std::count(back.begin(), back.end(), '\n'), 32);
  EXPECT_NE(back.find("\r\nJane Caller\r\n"), std::string::npos);
  EXPECT_FALSE(dir_.Exists("PORTIVA.ERR"));
}

// None of these runs a visit: exit code 4, the format's line code in
// PORTIVA.ERR, the sysop's line on stderr and in syslog, and the drop file
// byte for byte as the BBS wrote it.
TEST_F(GlintDoorDropFilesTest, NoCallerOrNoSerialDeviceIsADamagedDropFile) {
  const std::string door32Serial =
      "1\r\n5\r\n38400\r\nBBS\r\n1\r\nJane Caller\r\njane\r\n10\r\n30\r\n1\r\n1\r\n";
  std::string sfdoors;
  for (int line = 1; line <= 33; ++line) sfdoors += (line == 2 ? "" : "1") + std::string("\r\n");
  const struct {
    const char* what;
    const char* file;
    std::string text;
    const char* redirect;  // what the BBS leaves open on descriptor 5
    const char* logLine;
    std::string err;
  } cases[] = {
      {"an empty DOOR.SYS", "DOOR.SYS", "", "", " 62  in Line 30 ",
       "damaged drop file DOOR.SYS: the file is empty (error 62)"},
      {"DOOR.SYS with a junk name", "DOOR.SYS", DoorSys("\x01\x02", "GR"), "", " 13  in Line 30 ",
       "damaged drop file DOOR.SYS: the caller's name (line 10) holds a control character "
       "(error 13)"},
      {"an empty CALLINFO.BBS", "CALLINFO.BBS", "", "", " 62  in Line 20 ",
       "damaged drop file CALLINFO.BBS: the file is empty (error 62)"},
      {"SFDOORS.DAT with an empty name", "SFDOORS.DAT", sfdoors, "", " 13  in Line 120 ",
       "damaged drop file SFDOORS.DAT: the caller's name (line 2) is empty (error 13)"},
      {"an empty TRIBBS.SYS", "TRIBBS.SYS", "", "", " 62  in Line 73 ",
       "damaged drop file TRIBBS.SYS: the file is empty (error 62)"},
      {"a junk GTUSER.BBS", "GTUSER.BBS", "x\r\n", "", " 62  in Line 45 ",
       "damaged drop file GTUSER.BBS: the line holds fewer than its 9 items (error 62)"},
      {"DOOR32.SYS comm type 1 on a plain file", "DOOR32.SYS", door32Serial, "5<>plain.txt",
       " 52  in Line 35 ",
       "damaged drop file DOOR32.SYS: comm type 1 needs a terminal device, and handle 5 is a "
       "regular file (error 52)"},
      {"DOOR32.SYS comm type 1 on /dev/null", "DOOR32.SYS", door32Serial, "5<>/dev/null",
       " 52  in Line 35 ",
       "damaged drop file DOOR32.SYS: comm type 1 needs a terminal device, and handle 5 is a "
       "device that is no terminal (error 52)"},
  };
  Gallery({"ONE"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(dir_.File("PORTIVA.ERR").c_str());
    dir_.Write("plain.txt", "");
    dir_.Write(c.file, c.text);
    LaunchLoggingErrors(std::string("--dropfile ") + c.file + " " + c.redirect);
    EXPECT_EQ(door_->WaitExit(), 4) << Screen().Dump();
    EXPECT_THAT(dir_.Read("PORTIVA.ERR"),
                ::testing::MatchesRegex(std::string("Portiva: ERROR # ") + c.logLine +
                                        " ON [0-9]{2}-[0-9]{2}-[0-9]{4} AT [0-9:]{8}\r\n"));
    EXPECT_EQ(dir_.Read("err.txt"), "glintdoor: " + c.err + "\n");
    EXPECT_EQ(dir_.Read("syslog.txt"), "glintdoor: " + c.err + "\n");
    EXPECT_EQ(dir_.Read(c.file), c.text);
    EXPECT_EQ(dir_.Read("plain.txt"), "");  // no cursor query written into it
  }
}

}  // namespace
}  // namespace glintra
