// A caller arrives through the binary PCBoard files and through
// DORINFO1.DEF, looks at the menu and leaves: what the door leaves on disk
// for the BBS, byte for byte.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace glintra
