// The sysop's keys on a running door: the door in LOCAL mode with its own
// terminal as the console, and a remote caller on the standard streams
// ("/FD") with the sysop's console on a second terminal (GLINTRA_CONSOLE).
// Both screens are read through a terminal emulator.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PtyProgram.h"
#include "SysopTest.h"

namespace glintra {
namespace {

using test::Pty;
using test::PtyProgram;
using test::TempDir;
using test::VtScreen;

const std::string kDoor = std::string(TEST_BIN_DIR) + "/sysop_door";
// A real-speed clock from a whole minute: no test runs into the next one.
constexpr const char* kClock = "2026-12-23 10:00:00";

// Keys as an xterm sends them.
constexpr const char* kUp = "\x1b[A";
constexpr const char* kDown = "\x1b[B";
constexpr const char* kF5 = "\x1b[15~";
constexpr const char* kF8 = "\x1b[19~";
constexpr const char* kF10 = "\x1b[21~";

std::string DoorSys() {
  // clang-format off
  const std::vector<std::string> lines = {
      "COM1:", "38400", "8", "1", "38400", "Y", "N", "N", "N", "Jane Caller",
      "Testville", "555-0100", "555-0101", "SECRET", "50", "12", "03/15/96", "3600", "60", "GR",
      "24", "N", "1,2", "1", "12/31/99", "7", "Z", "3", "4", "0",
      "9999", "01/01/70", "C:\\BBS\\", "C:\\BBS\\GEN\\", "The Sysop", "", "00:00", "Y", "N", "Y",
      "7", "0", "12/01/26", "09:50", "08:00", "999", "0", "100", "200", "a comment",
      "2", "12"};
  // clang-format on
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

TEST(SysopLocalTest, TimeKeysShellAndF8OnTheDoorsOwnTerminal) {
  TempDir dir;
  PtyProgram::Options options;
  options.argv = {kDoor, "LOCAL"};
  options.cwd = dir.Path();
  options.env = {{"GLINTRA_CLOCK", kClock},
                 {"TERM", "xterm"},
                 {"LANG", "C.UTF-8"},
                 {"SHELL", "/bin/sh"},
                 {"PS1", "sysop-shell> "}};
  options.input = VtScreen::Input::Utf8;
  PtyProgram door(options);
  ASSERT_TRUE(door.WaitForText("Say:")) << door.Screen().Dump();
  // A local session has 999 minutes; ten more need the fourth column.
  ASSERT_TRUE(door.WaitFor([](const VtScreen& s) { return s.Text(25, 70, 4) == " 999"; }))
      << door.Screen().Dump();
  door.Send(std::string(kUp) + kUp + kUp + kDown);
  EXPECT_TRUE(door.WaitFor([](const VtScreen& s) { return s.Text(25, 70, 4) == "1009"; }))
      << door.Screen().Dump();

  // The shell runs on the door's own terminal; afterwards the door has the
  // terminal and its keyboard back.
  door.Send(kF5);
  ASSERT_TRUE(door.WaitForRaw("sysop-shell> ")) << door.Screen().Dump();
  door.Send("echo shell-was-here\rexit\r");
  EXPECT_TRUE(door.WaitForRaw("shell-was-here\r\n"));
  ASSERT_TRUE(door.WaitForText("to Continue")) << door.Screen().Dump();
  door.Send("\r");
  ASSERT_TRUE(door.WaitFor([](const VtScreen& s) {
    return s.RowText(2).find("Sysop Door") != std::string::npos;
  })) << door.Screen().Dump();
  door.Send(kUp);
  EXPECT_TRUE(door.WaitFor([](const VtScreen& s) { return s.Text(25, 70, 4) == "1014"; }))
      << door.Screen().Dump();

  door.Send(kF8);
  EXPECT_TRUE(door.WaitForText("Returning you to DOS")) << door.Screen().Dump();
  EXPECT_EQ(door.WaitExit(), 0);
}

// A caller on the standard streams and the sysop at a console of their own.
class SysopRemoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("SYSOP.CFG", "DOOR.SYS\r\nTest BBS\r\nTest\r\nSysop\r\n");
    dir_.Write("DOOR.SYS", DoorSys());
    PtyProgram::Options options;
    options.argv = {kDoor, "SYSOP.CFG", "/FD"};
    options.cwd = dir_.Path();
    options.env = {{"GLINTRA_CLOCK", kClock}, {"GLINTRA_CONSOLE", console_.SlavePath()},
                   {"TERM", "xterm"},         {"LANG", "C.UTF-8"},
                   {"SHELL", "/bin/sh"},      {"PS1", "sysop-shell> "}};
    door_ = std::make_unique<PtyProgram>(options);
    ASSERT_TRUE(door_->WaitForText("Say:")) << door_->Screen().Dump();
    ASSERT_TRUE(ConsoleShows([](const VtScreen& s) { return s.Text(25, 71, 3) == " 60"; }))
        << sysop_.Dump();
  }

  // Reads the console's output until pred holds.
  bool ConsoleShows(const std::function<bool(const VtScreen&)>& pred, int timeoutMs = 10000) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
      const std::string bytes = console_.Read(20);
      consoleRaw_ += bytes;
      sysop_.Feed(bytes);
      if (pred(sysop_)) return true;
    }
    return false;
  }
  bool ConsoleRaw(const std::string& text, int timeoutMs = 10000) {
    return ConsoleShows(
        [&](const VtScreen&) { return consoleRaw_.find(text) != std::string::npos; }, timeoutMs);
  }
  void SysopTypes(const std::string& keys) { console_.Write(keys); }
  bool CallerSees(const std::string& text) { return door_->WaitForText(text); }
  void CallerWaitsForCursor(int row, int col) {
    EXPECT_TRUE(door_->WaitFor([&](const VtScreen& s) {
      return s.CursorRow() == row && s.CursorCol() == col;
    })) << door_->Screen().Dump();
  }

  TempDir dir_;
  Pty console_;
  VtScreen sysop_{25, 80, VtScreen::Input::Utf8};
  std::string consoleRaw_;
  std::unique_ptr<PtyProgram> door_;
};

TEST_F(SysopRemoteTest, TimeKeysShowOnTheConsoleAndF8WritesTheDropFile) {
  SysopTypes(std::string(kUp) + kUp + kUp + kDown);
  EXPECT_TRUE(ConsoleShows([](const VtScreen& s) { return s.Text(25, 71, 3) == " 70"; }))
      << sysop_.Dump();
  SysopTypes(kF8);
  EXPECT_TRUE(CallerSees("Thank you for using Sysop Door")) << door_->Screen().Dump();
  EXPECT_EQ(door_->WaitExit(), 0);
  const auto lines = Lines(dir_.Read("DOOR.SYS"));
  ASSERT_GE(lines.size(), 19u);
  EXPECT_EQ(lines[18], "70");  // minutes left, with the ten the sysop gave
}

TEST_F(SysopRemoteTest, ChatWrapsLongLinesAndGivesTheScreenBack) {
  door_->Send("hi");
  CallerWaitsForCursor(20, 8);
  door_->Settle(100);
  const auto before = CallerCells(door_->Screen());

  SysopTypes(kF10);
  ASSERT_TRUE(CallerSees("Sysop CHAT active at 10:00")) << door_->Screen().Dump();
  ASSERT_TRUE(ConsoleShows(
      [](const VtScreen& s) { return s.RowText(1).find("CHAT") != std::string::npos; }));
  door_->Send("hello sysop\r");
  ASSERT_TRUE(CallerSees("hello sysop")) << door_->Screen().Dump();
  const std::string line =
      "welcome to the board, this line is long enough to go past the end of the row";
  const std::string more = " and wraps";
  SysopTypes(line + more + "\r");
  ASSERT_TRUE(CallerSees("wraps")) << door_->Screen().Dump();
  // The chat lines both parties typed, and the long one broken between
  // words: what did not fit moved to the next row whole.
  const VtScreen& caller = door_->Screen();
  EXPECT_EQ(caller.RowText(3), "hello sysop") << caller.Dump();
  const std::string first = caller.RowText(4), second = caller.RowText(5);
  const std::string whole = line + more;
  ASSERT_LT(first.size(), whole.size()) << caller.Dump();
  EXPECT_EQ(whole.substr(0, first.size()), first);
  EXPECT_EQ(whole[first.size()], ' ');
  EXPECT_EQ(whole.substr(first.size() + 1), second);
  EXPECT_EQ(caller.Fg(4, 1), 10);
  // The sysop sees the same chat.
  EXPECT_TRUE(ConsoleShows([&](const VtScreen& s) { return s.RowText(5) == second; }))
      << sysop_.Dump();

  SysopTypes("\x1b");
  ASSERT_TRUE(CallerSees("Sysop CHAT ended at 10:00")) << door_->Screen().Dump();
  ASSERT_TRUE(CallerSees("to Continue")) << door_->Screen().Dump();
  door_->Send("\r");
  CallerWaitsForCursor(20, 8);
  door_->Settle(100);
  ExpectSameScreen(door_->Screen(), before);

  // The answer the caller had begun goes on.
  door_->Send("!\r");
  EXPECT_TRUE(CallerSees("You said: hi!")) << door_->Screen().Dump();
}

TEST_F(SysopRemoteTest, ShellOnTheConsoleThenTheCallersScreenComesBack) {
  door_->Send("hi");
  CallerWaitsForCursor(20, 8);
  door_->Settle(100);
  const auto before = CallerCells(door_->Screen());

  SysopTypes(kF5);
  ASSERT_TRUE(CallerSees("Sysop has exited to DOS ...")) << door_->Screen().Dump();
  ASSERT_TRUE(ConsoleRaw("sysop-shell> ")) << consoleRaw_;
  // The shell's own terminal is the console, never the caller's: not even
  // through /dev/tty.
  SysopTypes("echo shell-was-here > /dev/tty\nexit\n");
  EXPECT_TRUE(ConsoleRaw("shell-was-here\r\n")) << consoleRaw_;
  ASSERT_TRUE(CallerSees("I'm back. Thanks for waiting!")) << door_->Screen().Dump();
  EXPECT_EQ(door_->Raw().find("shell-was-here"), std::string::npos);
  ASSERT_TRUE(CallerSees("to Continue")) << door_->Screen().Dump();
  door_->Send("\r");
  CallerWaitsForCursor(20, 8);
  door_->Settle(100);
  ExpectSameScreen(door_->Screen(), before);
  // The console is the door's again: its screen is drawn back and its keys
  // are the sysop's keys once more.
  EXPECT_TRUE(ConsoleShows([](const VtScreen& s) {
    return s.RowText(2).find("Sysop Door") != std::string::npos && s.Text(25, 71, 3) == " 60";
  })) << sysop_.Dump();
  SysopTypes(kUp);
  EXPECT_TRUE(ConsoleShows([](const VtScreen& s) { return s.Text(25, 71, 3) == " 65"; }))
      << sysop_.Dump();
  door_->Send("!\r");
  EXPECT_TRUE(CallerSees("You said: hi!")) << door_->Screen().Dump();
}

TEST_F(SysopRemoteTest, TheCallersKeySequencesTypeNothingAtALineOrInAChat) {
  // Cursor and function keys as the caller's terminal sends them, one
  // split between two reads: none types its letters.
  const std::vector<std::vector<std::string>> keys = {
      {"\x1b[A"},    {"\x1b[D"},      {"\x1bOB"},     {"\x1bOP"},     {"\x1b[3~"},
      {"\x1b[1;5C"}, {"\x1b[24;80R"}, {"\x1b[", "C"}, {"\x1b", "[B"}, {"\x1b"},
  };
  const auto sendAll = [&] {
    for (const auto& key : keys) {
      for (const std::string& part : key) door_->Send(part);
      door_->Settle(40);
    }
  };
  door_->Send("hi");
  CallerWaitsForCursor(20, 8);
  sendAll();
  door_->Send("!\r");
  EXPECT_TRUE(CallerSees("You said: hi!")) << door_->Screen().Dump();
  EXPECT_EQ(door_->Screen().RowText(21), "You said: hi!");

  SysopTypes(kF10);
  ASSERT_TRUE(CallerSees("Sysop CHAT active at 10:00")) << door_->Screen().Dump();
  door_->Send("ok");
  ASSERT_TRUE(CallerSees("ok")) << door_->Screen().Dump();
  sendAll();
  door_->Send(" then\r");
  ASSERT_TRUE(CallerSees("ok then")) << door_->Screen().Dump();
  EXPECT_EQ(door_->Screen().RowText(3), "ok then");
  SysopTypes("\x1b");
  ASSERT_TRUE(CallerSees("to Continue")) << door_->Screen().Dump();
  door_->Send("\r");
  CallerWaitsForCursor(20, 6);
}

}  // namespace
}  // namespace glintra
