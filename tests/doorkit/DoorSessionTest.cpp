// The framework end to end: a small door built on it runs on pseudo-
// terminals the way a BBS starts it, and the tests read the sysop's and the
// caller's screens through a terminal emulator and the files on disk.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <regex>

#include "PtyProgram.h"

namespace glintra::test {
namespace {

const std::string kDoor = std::string(TEST_BIN_DIR) + "/door_prompts";
// Fast door time: pauses of seconds take a fraction of that.
const char* kClock = "2026-12-23 10:00:00*20";

std::string DoorSys(const std::string& port, int minutes) {
  std::vector<std::string> lines = {port,
                                    "38400",
                                    "8",
                                    "2",
                                    "115200",
                                    "Y",
                                    "N",
                                    "Y",
                                    "N",
                                    "JOHN CALLER",
                                    "SPRINGFIELD",
                                    "555-1234",
                                    "555-5678",
                                    "SECRET",
                                    "30",
                                    "12",
                                    "03/15/96",
                                    "2700",
                                    std::to_string(minutes),
                                    "GR",
                                    "23",
                                    "N",
                                    "A",
                                    "1",
                                    "12/31/99",
                                    "7",
                                    "Z",
                                    "3",
                                    "4",
                                    "100",
                                    "1000",
                                    "01/01/70",
                                    "C:\\BBS",
                                    "C:\\BBS\\GEN",
                                    "SYSOP NAME",
                                    "JC",
                                    "00:00",
                                    "Y",
                                    "N",
                                    "Y",
                                    "7",
                                    "0",
                                    "03/01/96",
                                    "09:55",
                                    "08:30",
                                    "100",
                                    "0",
                                    "50",
                                    "60",
                                    "A comment",
                                    "5",
                                    "12"};
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

PtyProgram::Options LocalOptions(const TempDir& dir, std::vector<std::string> args,
                                 const std::string& program = kDoor) {
  PtyProgram::Options options;
  options.argv = {program};
  for (auto& a : args) options.argv.push_back(a);
  options.cwd = dir.Path();
  options.env = {{"GLINTRA_CLOCK", kClock}, {"TERM", "xterm"}, {"LANG", "C.UTF-8"}};
  options.input = VtScreen::Input::Utf8;
  return options;
}

// A remote caller over the standard streams, on a terminal the BBS left in
// cooked mode.
PtyProgram::Options RemoteOptions(const TempDir& dir) {
  PtyProgram::Options options;
  options.argv = {kDoor, dir.File("door.cfg"), "/FD"};
  options.cwd = dir.Path();
  options.env = {{"GLINTRA_CLOCK", kClock}, {"TERM", "xterm"}};
  options.cooked = true;
  return options;
}

void WriteRemoteSession(const TempDir& dir, int minutes = 45) {
  dir.Write("door.cfg", dir.Path() + "/node1/DOOR.SYS\r\nTHE BOARD\r\nSam\r\nSysop\r\n");
  ASSERT_EQ(system(("mkdir -p " + dir.Path() + "/node1").c_str()), 0);
  // The BBS wrote the name in lower case.
  dir.Write("node1/door.sys", DoorSys("COM1:", minutes));
}

class DoorStartTest : public ::testing::TestWithParam<std::string> {};

TEST_P(DoorStartTest, NoConfigurationFile) {
  TempDir dir;
  PtyProgram door(LocalOptions(dir, {}, GetParam()));
  ASSERT_TRUE(door.WaitForText("No Configuration file has been specified!"))
      << door.Screen().Dump();
  EXPECT_EQ(door.Screen().Text(20, 20, 41), "No Configuration file has been specified!");
  // The banner: the E of ERROR! starts in column 20 of rows 8-15.
  EXPECT_EQ(door.Screen().CharAt(8, 20), U'#');
  EXPECT_EQ(door.Screen().Bg(8, 20), 4);
  EXPECT_TRUE(door.Screen().Blink(8, 20));
  // Not a success: exit code 3 and a line for the sysop.
  EXPECT_EQ(door.WaitExit(), 3);
  EXPECT_THAT(dir.Read("PORTIVA.ERR"),
              ::testing::MatchesRegex("Portiva: ERROR #  64  in Line 2  ON "
                                      "[0-9]{2}-[0-9]{2}-[0-9]{4} AT [0-9:]{8}\r\n"));
}

TEST_P(DoorStartTest, UnknownDropFileName) {
  TempDir dir;
  dir.Write("door.cfg", "C:\\BBS\\NODE1\\CHAIN.TXT\r\nBOARD\r\nSam\r\nSysop\r\n");
  PtyProgram door(LocalOptions(dir, {"door.cfg"}, GetParam()));
  ASSERT_TRUE(door.WaitForText("DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS, or TRIBBS.SYS."))
      << door.Screen().Dump();
  EXPECT_TRUE(
      door.WaitForText("Configuration error!  You must specify the path to one of the following:"));
  EXPECT_TRUE(door.WaitForText("USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,"));
  EXPECT_EQ(door.WaitExit(), 3);
  EXPECT_THAT(dir.Read("PORTIVA.ERR"),
              ::testing::HasSubstr("Portiva: ERROR #  64  in Line 3  ON "));
}

TEST_P(DoorStartTest, MissingDoorSysIsReportedAndLogged) {
  TempDir dir;
  dir.Write("door.cfg", "NODE1\\DOOR.SYS\r\nBOARD\r\nSam\r\nSysop\r\n");
  PtyProgram door(LocalOptions(dir, {"door.cfg"}, GetParam()));
  ASSERT_TRUE(door.WaitForText("Error reading System File!!")) << door.Screen().Dump();
  EXPECT_EQ(door.Screen().Text(19, 20, 27), "Error reading System File!!");
  ASSERT_TRUE(door.WaitForText("File not found  Aborting.......")) << door.Screen().Dump();
  EXPECT_EQ(door.Screen().Text(20, 20, 14), "File not found");
  EXPECT_NE(door.WaitExit(), 0);
  const std::string log = dir.Read("PORTIVA.ERR");
  EXPECT_TRUE(std::regex_match(
      log, std::regex("Portiva: ERROR #  53  in Line 30  ON 12-23-2026 AT 10:00:[0-5][0-9]\r\n")))
      << log;
}

// The start-up is the framework's, so the test door and the gallery behave alike.
INSTANTIATE_TEST_SUITE_P(BothDoors, DoorStartTest,
                         ::testing::Values(kDoor, std::string(GLINTDOOR_PATH)),
                         [](const auto& param) {
                           return param.index == 0 ? "TestDoor" : "Gallery";
                         });

TEST(DoorSessionTest, RemoteCallerOverStandardStreams) {
  TempDir dir;
  WriteRemoteSession(dir);
  // Box characters of code page 437 reach the caller as the bytes they are.
  dir.Write("SHOWME.TXT", "\xc9\xcd\xbb plain\r\n");
  PtyProgram door(RemoteOptions(dir));
  ASSERT_TRUE(door.WaitForText("Your name:")) << door.Screen().Dump();
  EXPECT_EQ(door.Screen().Text(5, 10, 10), "Your name:");
  EXPECT_EQ(door.Screen().Fg(5, 10), 10);
  EXPECT_EQ(door.Screen().Text(2, 34, 11), "Prompt Door");
  // A byte with bit 8 set is not a name character; stripped to 7 bits it
  // would have been an "i".
  door.Send("Ann\xe9\r");
  ASSERT_TRUE(door.WaitForText("Hello, Ann!")) << door.Screen().Dump();
  EXPECT_EQ(door.Screen().Fg(7, 17), 11);
  door.Send("y");
  const char kLine[] = "\xc9\xcd\xbb plain\0\r\n";
  ASSERT_TRUE(door.WaitForRaw(std::string_view(kLine, sizeof kLine - 1)));
  EXPECT_TRUE(door.WaitForText("\u2554\u2550\u2557 plain"));
  ASSERT_TRUE(door.WaitForText("Press (ENTER) to Continue"));
  door.Send("\r");
  ASSERT_TRUE(door.WaitForText("Thank you for using Prompt Door")) << door.Screen().Dump();
  EXPECT_TRUE(door.WaitForText("Please wait while THE BOARD reloads."));
  EXPECT_EQ(door.WaitExit(), 0);
  const auto lines = Lines(dir.Read("node1/door.sys"));
  ASSERT_EQ(lines.size(), 52u);
  // Minutes left as last computed: the visit took less than a minute or two.
  EXPECT_TRUE(lines[18] == "45" || lines[18] == "44") << lines[18];
  EXPECT_EQ(lines[16], "03-15-96");
}

// A failure that is not a run-time error (memory, a fault in the door) is
// reported and logged like one instead of aborting the program.
TEST(DoorSessionTest, OtherFailuresGoThroughTheErrorReport) {
  const std::pair<const char*, const char*> cases[] = {{"OOM", "7"}, {"BUG", "5"}};
  for (const auto& [name, number] : cases) {
    SCOPED_TRACE(name);
    TempDir dir;
    WriteRemoteSession(dir);
    PtyProgram door(RemoteOptions(dir));
    ASSERT_TRUE(door.WaitForText("Your name:")) << door.Screen().Dump();
    door.Send(std::string(name) + "\r");
    EXPECT_EQ(door.WaitExit(), 1);
    const std::string log = dir.Read("PORTIVA.ERR");
    EXPECT_TRUE(
        std::regex_match(log, std::regex(std::string("Portiva: ERROR #  ") + number +
                                         "  in Line 0  ON 12-23-2026 AT 10:00:[0-5][0-9]\r\n")))
        << log;
  }
}

// An animation longer than the screen leaves the row at its line count, so
// the prompt after it takes row 23 rather than scrolling the last frame away.
TEST(DoorSessionTest, APromptAfterALongAnimationDoesNotScroll) {
  TempDir dir;
  WriteRemoteSession(dir);
  std::string animation = "\x1b[A";
  for (int line = 1; line <= 30; ++line) animation += "frame " + std::to_string(line) + "\r\n";
  dir.Write("SHOWME.TXT", animation);
  PtyProgram door(RemoteOptions(dir));
  ASSERT_TRUE(door.WaitForText("Your name:")) << door.Screen().Dump();
  door.Send("Ann\r");
  ASSERT_TRUE(door.WaitForText("Show a file")) << door.Screen().Dump();
  door.Send("y");
  ASSERT_TRUE(door.WaitForText("Press (ENTER) to Continue")) << door.Screen().Dump();
  const std::string& raw = door.Raw();
  // The file goes out as it stands, ended by a zero byte, and the prompt
  // takes row 23 instead of a new line below the last frame.
  const size_t end = raw.find(animation + std::string(1, '\0'));
  ASSERT_NE(end, std::string::npos) << raw;
  EXPECT_EQ(raw.find("\r\n", end + animation.size()), std::string::npos)
      << "a line end before the prompt";
  door.Send("\r");
  EXPECT_EQ(door.WaitExit(), 0);
}

TEST(DoorSessionTest, HangUpEndsTheDoorThroughCarrierLoss) {
  struct Case {
    const char* Name;
    std::function<void(PtyProgram&)> HangUp;
  };
  const std::vector<Case> cases = {
      {"caller's side closed", [](PtyProgram& p) { p.HangUp(); }},
      {"SIGHUP, terminal kept open", [](PtyProgram& p) { p.Signal(SIGHUP); }},
      {"SIGTERM", [](PtyProgram& p) { p.Signal(SIGTERM); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    WriteRemoteSession(dir, 30);
    PtyProgram door(RemoteOptions(dir));
    ASSERT_TRUE(door.WaitForText("Your name:")) << door.Screen().Dump();
    c.HangUp(door);
    EXPECT_EQ(door.WaitExit(), 0);
    const auto lines = Lines(dir.Read("node1/door.sys"));
    ASSERT_EQ(lines.size(), 52u);
    EXPECT_TRUE(lines[18] == "30" || lines[18] == "29") << lines[18];
    EXPECT_EQ(lines[9], "JOHN CALLER");
  }
}

TEST(DoorSessionTest, NoAnswerToTheCursorQuery) {
  TempDir dir;
  WriteRemoteSession(dir);
  auto options = RemoteOptions(dir);
  options.answerQueries = false;
  PtyProgram door(options);
  // Two unanswered queries, then the door goes on without ANSI.
  ASSERT_TRUE(door.WaitForText("Your name:", 15000)) << door.Screen().Dump();
  size_t queries = 0;
  for (size_t at = door.Raw().find("\x1b[6n"); at != std::string::npos;
       at = door.Raw().find("\x1b[6n", at + 1)) {
    ++queries;
  }
  EXPECT_EQ(queries, 2u);
  EXPECT_NE(door.Raw().find('\f'), std::string::npos);
  door.Signal(SIGTERM);
  EXPECT_EQ(door.WaitExit(), 0);
}

TEST(DoorSessionTest, LocalSessionWritesNoDropFile) {
  TempDir dir;
  PtyProgram door(LocalOptions(dir, {"LOCAL"}));
  ASSERT_TRUE(door.WaitForText("Your name:")) << door.Screen().Dump();
  ASSERT_TRUE(door.WaitForText("HOME=Help")) << door.Screen().Dump();
  EXPECT_EQ(door.Screen().Text(24, 1, 10), "1 (LOCAL) ");
  EXPECT_EQ(door.Screen().Text(25, 60, 9), "HOME=Help");
  door.Send("Sam\r");
  ASSERT_TRUE(door.WaitForText("Hello, Sam!"));
  door.Send("n");
  ASSERT_TRUE(door.WaitForText("Press (ENTER) to Continue"));
  door.Send("\r");
  ASSERT_TRUE(door.WaitForText("Returning you to DOS")) << door.Screen().Dump();
  EXPECT_EQ(door.WaitExit(), 0);
}

}  // namespace
}  // namespace glintra::test
