// The real glintdoor with its caller on a socket, as Synchronet, Mystic,
// WWIV, ENiGMA½ and Talisman hand one over (the README's recipes, tokens
// filled in as each BBS fills them); telnet negotiation that never counts as
// keys; the caller hanging up at every prompt; Debian's telnet client; and a
// UTF-8 caller.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GlintDoorFixture.h"
#include "SocketCaller.h"

namespace glintra {
namespace {

using namespace std::string_literals;

using test::AtMainMenu;
using test::AtSelectionBox;
using test::AtTitlePrompt;
using test::AtViewer;
using test::LoopbackListener;
using test::SocketCaller;
using test::SocketPair;
using test::WalkTheGallery;

// The first screen holds shade and box characters and one 0xFF byte.
constexpr const char* kArtOne =
    "\x1b[1;33mArt \xb0\xb1\xb2 \xc9\xcd\xbb [\xff]\x1b[0m\r\nsecond line\r\n";

// The 0xFF of the first screen reaches the caller as one 0xFF.
void ExpectOneFfIn(const std::string& shown) {
  const size_t at = shown.find("[\xff]");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\xff'), 1);
}

std::string Door32(const std::vector<std::string>& lines, const std::string& end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// A telnet client's negotiation and subnegotiations sent before, between
// and inside the caller's keys through a whole visit: none may count as a
// key. The NAWS payloads hold "V" and "Q", menu keys that act at once.
void NegotiateBetweenKeys(SocketCaller& caller, const std::function<int()>& doorExit) {
  // What a telnet client says first, before and between its keys.
  caller.Send("\xff\xfd\x01\xff\xfd\x03\xff\xfb\x1f\xff\xfb\x18");
  ASSERT_TRUE(AtTitlePrompt(caller)) << caller.Screen().Dump();
  caller.Send("\xff\xfa\x1f\x00\x56\x00\x51\xff\xf0\r"s);  // NAWS 86 x 81: "V" and "Q" inside
  ASSERT_TRUE(AtMainMenu(caller)) << caller.Screen().Dump();
  // At the menu every key counts at once: none of these may.
  caller.Send("\xff\xfb\x56\xff\xfd\x51\xff\xfa\x18\x00VT100\xff\xf0\xff\xf1\xff\xfe\x49"s);
  caller.Send("\xff\xfa\x1f\x00\x56\x00\x51\xff\xf0"s);
  caller.Settle(600);
  EXPECT_TRUE(AtMainMenu(caller)) << caller.Screen().Dump();
  EXPECT_NE(caller.Screen().Text(13, 3, 14), "Selection: [ ]") << "no selection box";
  caller.Send("V\xff\xfb\x1f");
  ASSERT_TRUE(AtSelectionBox(caller)) << caller.Screen().Dump();
  caller.Send("\xff\xf1S");
  ASSERT_TRUE(AtViewer(caller, 1, 2)) << caller.Screen().Dump();
  ExpectOneFfIn(caller.Data());
  // On the wire the 0xFF of the art went doubled.
  EXPECT_NE(caller.Wire().find("[\xff\xff]"), std::string::npos);
  // Erase Character takes the Q back, so N goes on; Are You There is
  // answered where the caller can see it; Erase Line takes the N back, so
  // Q (not End of ANSI's) is what counts.
  caller.Send("Q\xff\xf7N\r");
  ASSERT_TRUE(AtViewer(caller, 2, 2)) << caller.Screen().Dump();
  caller.Send("\xff\xf6");
  ASSERT_TRUE(caller.WaitForText("[Glintra: yes]")) << caller.Screen().Dump();
  caller.Send("N\xff\xf8Q\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0\r"s);
  ASSERT_TRUE(AtMainMenu(caller)) << caller.Screen().Dump();
  caller.Send("Q");
  ASSERT_TRUE(caller.WaitForText("Thank you for playing!"));
  caller.Send("\r\x00"s);  // CR NUL is one Enter
  ASSERT_TRUE(caller.WaitForText("Thank you for using Glintra")) << caller.Screen().Dump();
  EXPECT_EQ(doorExit(), 0);
  // The door offered to echo, to go without go-ahead and binary both ways.
  const auto& commands = caller.Commands();
  for (const std::string& offer : {"\xfb\x01"s, "\xfb\x03"s, "\xfb\x00"s, "\xfd\x00"s}) {
    EXPECT_NE(std::find(commands.begin(), commands.end(), offer), commands.end());
  }
}

class GlintDoorSocketTest : public GlintDoorTest {
 protected:
  void SetUp() override {
    GlintDoorTest::SetUp();
    Gallery({"ONE", "TWO"});
    dir_.Write("ONE.ANS", kArtOne);
    dir_.Write("node1/DOOR.SYS", DoorSys("Jane Caller", "GR"));
  }

  // Starts the door as the BBS would, in the gallery directory, its own
  // terminal no console (the BBS's standard streams), the door clock fast.
  void StartDoor(const std::vector<std::string>& args,
                 std::map<std::string, std::string> env = {}) {
    PtyProgram::Options options;
    options.argv = {GLINTDOOR_PATH};
    for (const std::string& a : args) options.argv.push_back(a);
    options.cwd = dir_.Path();
    options.env = std::move(env);
    options.env["GLINTRA_CLOCK"] = kClock;
    options.env["GLINTRA_CONSOLE"] = "";
    if (!options.env.count("TERM")) options.env["TERM"] = "dumb";
    door_ = std::make_unique<PtyProgram>(options);
  }

  // The door's exit once the caller is gone (a generous bound: a failure
  // timeout, not a measurement).
  int DoorExit() { return door_->WaitExit(20000); }

  std::string WrittenBack() { return dir_.Read("node1/DOOR.SYS"); }
  bool DoorSysWrittenBack() { return WrittenBack() != DoorSys("Jane Caller", "GR"); }
};

TEST_F(GlintDoorSocketTest, SynchronetSocketDoorThroughDoor32Sys) {
  // SCFG: native, I/O method Socket, drop file DOOR32.SYS in the node
  // directory; command line "glintdoor --no-telnet --dropfile %f". %f is the
  // drop file's path; DOOR32.SYS names the socket it duplicated for the
  // door, with LF line ends for a native program.
  SocketPair pair;
  const std::string door32 = dir_.Write(
      "node1/DOOR32.SYS",
      Door32({"2", std::to_string(pair.door), "115200", "Synchronet BBS for Linux  Version 3.20c",
              "12", "Jane Caller", "Janey", "60", "45", "1", "1"},
             "\n"));
  StartDoor({"--no-telnet", "--dropfile", door32});
  pair.DoorStarted();
  SocketCaller caller(pair.caller, /*telnet=*/false);
  EXPECT_TRUE(WalkTheGallery(caller));
  EXPECT_EQ(DoorExit(), 0);
  ExpectOneFfIn(caller.Wire());
  // Raw: nothing of telnet on the wire.
  EXPECT_EQ(caller.Wire().find("\xff\xfb"), std::string::npos);
  EXPECT_EQ(dir_.Read("node1/DOOR32.SYS").substr(0, 2), "2\n") << "DOOR32.SYS is not written";
  EXPECT_THAT(dir_.Read("PLAYERS.DAT"), ::testing::HasSubstr("Jane Caller"));
}

TEST_F(GlintDoorSocketTest, MysticTelnetSocketWithNegotiationBetweenKeys) {
  // Mystic: a DOOR32.SYS door, "glintdoor --dropfile %Pdoor32.sys"; the
  // file names the telnet socket the door inherits.
  SocketPair pair;
  const std::string door32 = dir_.Write(
      "node1/door32.sys", Door32({"2", std::to_string(pair.door), "38400", "Mystic BBS v1.12 A47",
                                  "1", "Jane Caller", "jane", "255", "58", "1", "1"},
                                 "\r\n"));
  StartDoor({"--dropfile", dir_.Path() + "/node1/" + "door32.sys"});
  pair.DoorStarted();
  SocketCaller caller(pair.caller, /*telnet=*/true);
  NegotiateBetweenKeys(caller, [&] { return DoorExit(); });
}

TEST_F(GlintDoorSocketTest, TelnetOverLoopbackTcpWithNegotiationBetweenKeys) {
  LoopbackListener listener;
  ASSERT_GT(listener.port, 0);
  StartDoor({"--connect", std::to_string(listener.port), "--telnet", "--dropfile",
             dir_.File("node1/DOOR.SYS")});
  const int fd = listener.Accept(10000);
  ASSERT_GE(fd, 0);
  SocketCaller caller(fd, /*telnet=*/true);
  NegotiateBetweenKeys(caller, [&] { return DoorExit(); });
  EXPECT_TRUE(DoorSysWrittenBack());
}

TEST_F(GlintDoorSocketTest, WwivHandleModeWithItsDoor32Sys) {
  // WWIV: "glintdoor --socket %H --dropfile %E". On Linux its DOOR32.SYS
  // says comm type 0 and gives the time left in seconds; %H is the raw
  // telnet socket, IAC and all.
  SocketPair pair;
  const std::string door32 =
      dir_.Write("node1/door32.sys", Door32({"0", std::to_string(pair.door), "38400", "WWIV 5.9.0",
                                             "7", "Jane Caller", "JANE", "200", "3540", "1", "2"},
                                            "\n"));
  StartDoor({"--socket", std::to_string(pair.door), "--dropfile", door32});
  pair.DoorStarted();
  SocketCaller caller(pair.caller, /*telnet=*/true);
  caller.Send("\xff\xfd\x01\xff\xfd\x03");
  EXPECT_TRUE(WalkTheGallery(caller));
  EXPECT_EQ(DoorExit(), 0);
  ExpectOneFfIn(caller.Data());
  EXPECT_THAT(dir_.Read("PLAYERS.DAT"), ::testing::HasSubstr("Jane Caller"));
}

TEST_F(GlintDoorSocketTest, EnigmaSocketIoConnectsBack) {
  // ENiGMA½ abracadabra, io: socket: args ["--connect", "{srvPort}",
  // "--dropfile", "{dropFilePath}"], dropFileType DOOR32 (comm type 2,
  // handle -1: ENiGMA shares no descriptor). The door connects to the port
  // ENiGMA listens on for it.
  LoopbackListener listener;
  ASSERT_GT(listener.port, 0);
  const std::string door32 =
      dir_.Write("node1/door32.sys", Door32({"2", "-1", "115200", "Glintra Test Board", "3",
                                             "Jane Caller", "jane", "10", "546", "1", "1"},
                                            "\r\n"));
  StartDoor({"--connect", std::to_string(listener.port), "--dropfile", door32});
  const int fd = listener.Accept(10000);
  ASSERT_GE(fd, 0);
  SocketCaller caller(fd, /*telnet=*/false);
  EXPECT_TRUE(WalkTheGallery(caller));
  EXPECT_EQ(DoorExit(), 0);
  ExpectOneFfIn(caller.Wire());
  // The board's name from line 4 stands in for the BBS name.
  EXPECT_THAT(caller.Data(), ::testing::HasSubstr("Glintra Test Board"));
}

TEST_F(GlintDoorSocketTest, EnigmaStdioWithItsWholeEnvironment) {
  // ENiGMA½ abracadabra, io: stdio: args ["--dropfile", "{dropFilePath}",
  // "--node", "{node}"], dropFileType DOOR, and env: replaces the whole
  // environment, so TERM goes there too.
  dir_.Write("node1/DOOR.SYS", DoorSys("Jane Caller", "GR"));
  PtyProgram::Options options;
  options.argv = {"/usr/bin/env",
                  "-i",
                  "TERM=ansi",
                  std::string("GLINTRA_CLOCK=") + kClock,
                  GLINTDOOR_PATH,
                  "--dropfile",
                  dir_.File("node1/DOOR.SYS"),
                  "--node",
                  "1"};
  options.cwd = dir_.Path();
  door_ = std::make_unique<PtyProgram>(options);
  EXPECT_TRUE(WalkTheGallery(*door_));
  EXPECT_EQ(door_->WaitExit(), 0);
  EXPECT_TRUE(DoorSysWrittenBack());
}

TEST_F(GlintDoorSocketTest, TalismanRunDoorScriptWithNodeAndSocket) {
  // A RUNDOOR script given the node number and the socket handle, as
  // Talisman for Windows gives them, with the drop files in temp/NODE/; the
  // script hands the door the DOOR32.SYS there, which names the socket.
  // (Talisman for Linux gives the node alone and relays a terminal: the
  // shipped script's own test is in ExamplesTest.cpp.)
  SocketPair pair;
  dir_.Write("talisman/temp/1/door32.sys",
             Door32({"2", std::to_string(pair.door), "38400", "Talisman", "5", "Jane Caller",
                     "jane", "20", "30", "1", "1"},
                    "\r\n"));
  const std::string script =
      dir_.Write("glintra.sh", "#!/bin/sh\ncd \"" + dir_.Path() +
                                   "\" || exit 1\nexec \"" GLINTDOOR_PATH "\" --dropfile \"" +
                                   dir_.Path() + "/talisman/temp/$1/door32.sys\"\n");
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  PtyProgram::Options options;
  options.argv = {script, "1", std::to_string(pair.door)};
  options.cwd = dir_.Path();
  options.env = {{"GLINTRA_CLOCK", kClock}, {"GLINTRA_CONSOLE", ""}, {"TERM", "dumb"}};
  door_ = std::make_unique<PtyProgram>(options);
  pair.DoorStarted();
  SocketCaller caller(pair.caller, /*telnet=*/true);
  EXPECT_TRUE(WalkTheGallery(caller));
  EXPECT_EQ(DoorExit(), 0);
  EXPECT_THAT(dir_.Read("PLAYERS.DAT"), ::testing::HasSubstr("Jane Caller"));
}

TEST_F(GlintDoorSocketTest, Door32SysWithoutAUsableHandleTalksOnTheStandardStreams) {
  // ENiGMA½ io: stdio with dropFileType DOOR32 (handle -1), and a handle
  // that names no open descriptor: --dropfile means the standard streams.
  for (const char* handle : {"-1", "999"}) {
    SCOPED_TRACE(handle);
    std::remove(dir_.File("PLAYERS.DAT").c_str());
    const std::string door32 =
        dir_.Write("node1/door32.sys", Door32({"2", handle, "115200", "Glintra Test Board", "3",
                                               "Jane Caller", "jane", "10", "546", "1", "1"},
                                              "\r\n"));
    StartDoor({"--dropfile", door32});
    EXPECT_TRUE(WalkTheGallery(*door_));
    EXPECT_EQ(door_->WaitExit(), 0);
    EXPECT_THAT(dir_.Read("PLAYERS.DAT"), ::testing::HasSubstr("Jane Caller"));
  }
}

TEST_F(GlintDoorSocketTest, Door32SysCommType1HandsOverASerialDevice) {
  // Comm type 1: the handle is an open serial device the door inherits (a
  // pseudo-terminal stands in for it; the caller is on its other side).
  test::Pty device;
  device.SetMode(false);
  const int handle = device.Slave();
  ASSERT_EQ(fcntl(handle, F_SETFD, 0), 0);
  const std::string door32 =
      dir_.Write("node1/door32.sys", Door32({"1", std::to_string(handle), "38400", "Some BBS", "3",
                                             "Jane Caller", "jane", "10", "30", "1", "1"},
                                            "\r\n"));
  StartDoor({"--dropfile", door32});
  device.CloseSlave();
  SocketCaller caller(dup(device.Master()), /*telnet=*/false);
  EXPECT_TRUE(WalkTheGallery(caller));
  EXPECT_EQ(DoorExit(), 0);
  EXPECT_THAT(dir_.Read("PLAYERS.DAT"), ::testing::HasSubstr("Jane Caller"));
  // Nothing of it went to the door's own standard streams.
  door_->Settle(50, 500);
  EXPECT_EQ(door_->Raw().find("Press (ENTER)"), std::string::npos);
}

TEST_F(GlintDoorSocketTest, HangingUpAtEachPromptEndsTheDoorWithTheDropFileBack) {
  const struct {
    const char* where;
    int steps;  // how far the caller goes before hanging up
  } cases[] = {{"title", 0}, {"menu", 1}, {"selection box", 2}, {"viewer", 3}, {"goodbye", 4}};
  for (const auto& c : cases) {
    for (bool tcp : {false, true}) {
      SCOPED_TRACE(std::string(c.where) + (tcp ? " over TCP" : " over a socketpair"));
      dir_.Write("node1/DOOR.SYS", DoorSys("Jane Caller", "GR"));
      std::remove(dir_.File("PLAYERS.DAT").c_str());  // each visit starts at screen 1
      SocketPair pair;
      LoopbackListener listener;
      int fd = -1;
      if (tcp) {
        StartDoor({"--connect", std::to_string(listener.port), "--telnet", "--dropfile",
                   dir_.File("node1/DOOR.SYS")});
        fd = listener.Accept(10000);
        ASSERT_GE(fd, 0);
      } else {
        StartDoor(
            {"--socket", std::to_string(pair.door), "--dropfile", dir_.File("node1/DOOR.SYS")});
        pair.DoorStarted();
        fd = pair.caller;
        pair.caller = -1;
      }
      SocketCaller caller(fd, /*telnet=*/true);
      ASSERT_TRUE(AtTitlePrompt(caller)) << caller.Screen().Dump();
      if (c.steps >= 1) {
        caller.Send("\r");
        ASSERT_TRUE(AtMainMenu(caller)) << caller.Screen().Dump();
      }
      if (c.steps >= 2) {
        caller.Send("V");
        ASSERT_TRUE(AtSelectionBox(caller)) << caller.Screen().Dump();
      }
      if (c.steps >= 3) {
        caller.Send("S");
        ASSERT_TRUE(AtViewer(caller, 1, 2)) << caller.Screen().Dump();
      }
      if (c.steps >= 4) {
        caller.Send("Q\r");
        ASSERT_TRUE(AtMainMenu(caller));
        caller.Send("Q");
        ASSERT_TRUE(caller.WaitForText("Thank you for playing!"));
      }
      caller.Close();
      EXPECT_EQ(DoorExit(), 0);
      EXPECT_TRUE(DoorSysWrittenBack()) << WrittenBack();
    }
  }
}

TEST_F(GlintDoorSocketTest, DebianTelnetClientOnAPseudoTerminal) {
  if (access("/usr/bin/telnet", X_OK) != 0) GTEST_SKIP() << "telnet not installed";
  // The caller runs Debian's telnet against a port; what it accepts is
  // handed to the door as an inherited socket.
  LoopbackListener listener;
  PtyProgram::Options client;
  client.argv = {"/usr/bin/telnet", "127.0.0.1", std::to_string(listener.port)};
  client.env = {{"TERM", "ansi"}};
  PtyProgram telnet(client);
  const int fd = listener.Accept(10000, /*inherit=*/true);
  ASSERT_GE(fd, 0);
  StartDoor({"--socket", std::to_string(fd), "--dropfile", dir_.File("node1/DOOR.SYS")});
  close(fd);
  // The telnet client's own Enter is CR NUL or CR LF; both are one Enter.
  EXPECT_TRUE(WalkTheGallery(telnet));
  EXPECT_EQ(DoorExit(), 0);
  EXPECT_TRUE(DoorSysWrittenBack());
  // The 0xFF went out doubled and the client gave its terminal one.
  EXPECT_NE(telnet.Raw().find("[\xff]"), std::string::npos);
  EXPECT_EQ(telnet.Raw().find("[\xff\xff]"), std::string::npos);
  EXPECT_TRUE(telnet.WaitForText("Connection closed", 10000)) << telnet.Screen().Dump();
}

TEST_F(GlintDoorSocketTest, Utf8CallerSeesBoxAndShadeCharacters) {
  SocketPair pair;
  StartDoor({"--socket", std::to_string(pair.door), "--no-telnet", "--utf8", "--dropfile",
             dir_.File("node1/DOOR.SYS")});
  pair.DoorStarted();
  SocketCaller caller(pair.caller, /*telnet=*/false, test::VtScreen::Input::Utf8);
  ASSERT_TRUE(AtTitlePrompt(caller)) << caller.Screen().Dump();
  caller.Send("\r");
  ASSERT_TRUE(AtMainMenu(caller)) << caller.Screen().Dump();
  EXPECT_EQ(caller.Screen().Text(4, 14, 3), "┌──");  // the menu's frame
  caller.Send("V");
  ASSERT_TRUE(AtSelectionBox(caller));
  caller.Send("S");
  ASSERT_TRUE(AtViewer(caller, 1, 2)) << caller.Screen().Dump();
  EXPECT_TRUE(caller.WaitForText("Art ░▒▓ ╔═╗ [\u00a0]")) << caller.Screen().Dump();
  // The wire carries UTF-8: no byte of the code page's upper half alone.
  EXPECT_NE(caller.Wire().find("\xe2\x96\x91"), std::string::npos);
  EXPECT_EQ(caller.Wire().find("\xb0\xb1\xb2"), std::string::npos);
  // Typed UTF-8 comes in as code page 437; a character outside it is dropped.
  caller.Send("Q\xe2\x82\xac\r");  // Q, the euro sign, Enter
  ASSERT_TRUE(AtMainMenu(caller)) << caller.Screen().Dump();
  caller.Send("Q");
  ASSERT_TRUE(caller.WaitForText("Thank you for playing!"));
  caller.Send("\r");
  EXPECT_EQ(DoorExit(), 0);
}

}  // namespace
}  // namespace glintra
