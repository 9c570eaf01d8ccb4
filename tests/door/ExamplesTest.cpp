// The examples the package ships, run as a sysop would use them: the
// configuration file with the example gallery copied where the sysop keeps
// it, and the Talisman script run the way Talisman for Linux runs a door.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "GlintDoorFixture.h"
#include "SocketCaller.h"

namespace glintra {
namespace {

using test::FileBytes;
using test::SocketPair;
using test::WalkTheGallery;

const std::string kExamples = std::string(SOURCE_DIR) + "/examples";

class ExamplesTest : public GlintDoorTest {
 protected:
  // The example gallery (demo/, installed as examples/gallery/) copied into
  // the test's gallery directory, as README's first steps copy it.
  void CopyExampleGallery() {
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(SOURCE_DIR) + "/demo")) {
      if (!entry.is_regular_file()) continue;
      dir_.Write(entry.path().filename().string(), FileBytes(entry.path().string()));
    }
  }
};

TEST_F(ExamplesTest, TheConfigurationFileWorksWithTheExampleGallery) {
  // GLINTRA.CFG names %PCBDIR%DOOR.SYS: the node's directory when the BBS
  // (or the sysop's command line) sets PCBDIR, else the gallery itself.
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    std::string dropFile;
  };
  const Case cases[] = {
      {"PCBDIR names the node's directory",
       {{"PCBDIR", dir_.File("node1") + "/"}},
       "node1/DOOR.SYS"},
      {"no PCBDIR: the gallery's own DOOR.SYS", {}, "DOOR.SYS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CopyExampleGallery();
    dir_.Write("GLINTRA.CFG", FileBytes(kExamples + "/GLINTRA.CFG"));
    const std::string asWritten = DoorSys("Jane Caller", "GR");
    dir_.Write(c.dropFile, asWritten);
    Launch(kClock, true, c.env);
    PassTitle();
    door_->Send("Q");
    ASSERT_TRUE(Shows(9, 30, "Thank you for playing!")) << Screen().Dump();
    door_->Send("\r");
    // The BBS's name comes from the configuration file.
    ASSERT_TRUE(door_->WaitForText("Please wait while My Own BBS reloads.")) << Screen().Dump();
    EXPECT_EQ(door_->WaitExit(), 0);
    EXPECT_NE(dir_.Read(c.dropFile), asWritten) << "the drop file was not written back";
  }
}

// DOOR.SYS as Talisman writes it for a node: COM1:, its own time left in
// seconds on line 18 and 999 minutes on line 19.
std::string TalismanDoorSys() {
  const std::vector<std::string> lines = {"COM1:",
                                          "38400",
                                          "8",
                                          "1",
                                          "38400",
                                          "Y",
                                          "N",
                                          "Y",
                                          "Y",
                                          "Jane Caller",
                                          "Somewhere, The World",
                                          "00-0000-0000",
                                          "00-0000-0000",
                                          "SECRET",
                                          "20",
                                          "5",
                                          "01-01-1971",
                                          "1800",
                                          "999",
                                          "GR",
                                          "25",
                                          "N",
                                          "",
                                          "",
                                          "",
                                          "5",
                                          "",
                                          "0",
                                          "0",
                                          "0",
                                          "99999",
                                          "01-01-1971",
                                          "",
                                          "",
                                          "Sam Sysop",
                                          "jane",
                                          "none",
                                          "Y",
                                          "N",
                                          "Y",
                                          "7",
                                          "0",
                                          "01-01-1971",
                                          "00:00",
                                          "00:00",
                                          "32768",
                                          "0",
                                          "0",
                                          "0",
                                          "None.",
                                          "0",
                                          "0"};
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

TEST_F(ExamplesTest, TheTalismanScriptRunsAsTalismanRunsADoor) {
  // Talisman for Linux runs the RUNDOOR script with the node number alone,
  // in its own directory, on a pseudo-terminal it relays to the caller. Its
  // own socket stays open in the door, and its door32.sys names it: the
  // door must leave that socket alone and talk on the terminal.
  Gallery({"ONE", "TWO"});
  SocketPair talismansSocket;
  dir_.Write("talisman/temp/1/door.sys", TalismanDoorSys());
  dir_.Write(
      "talisman/temp/1/door32.sys",
      "2\r\n" + std::to_string(talismansSocket.door) +
          "\r\n38400\r\nTalisman v0.1\r\n5\r\nJane Caller\r\njane\r\n20\r\n30\r\n1\r\n1\r\n");
  ::send(talismansSocket.caller, "keys for Talisman", 17, MSG_NOSIGNAL);
  PtyProgram::Options options;
  options.argv = {kExamples + "/talisman/glintra.sh", "1"};
  options.cwd = dir_.File("talisman");
  options.env = {
      {"TALISMAN", dir_.File("talisman")}, {"GALLERY", dir_.Path()}, {"GLINTDOOR", GLINTDOOR_PATH},
      {"GLINTRA_CLOCK", kClock},           {"GLINTRA_CONSOLE", ""},  {"TERM", "dumb"}};
  door_ = std::make_unique<PtyProgram>(options);
  EXPECT_TRUE(WalkTheGallery(*door_));
  EXPECT_EQ(door_->WaitExit(), 0);
  EXPECT_THAT(dir_.Read("PLAYERS.DAT"), ::testing::HasSubstr("Jane Caller"));
  EXPECT_NE(dir_.Read("talisman/temp/1/door.sys"), TalismanDoorSys());
  // What came on Talisman's socket is still there for Talisman, and the
  // door sent nothing on it.
  char buf[64];
  ssize_t n = ::recv(talismansSocket.door, buf, sizeof buf, MSG_DONTWAIT);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "keys for Talisman");
  n = ::recv(talismansSocket.caller, buf, sizeof buf, MSG_DONTWAIT);
  EXPECT_TRUE(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) << n;
}

}  // namespace
}  // namespace glintra
