// A session for the sysop-key tests: a caller's line that keeps what is
// sent and plays a script of keys, a console that gives the sysop's keys
// from the same script, and a simulated clock the script can move on.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Door.h"
#include "VtScreen.h"

namespace glintra::test {

// One pass of DoorInput: the caller's byte (0: none), the sysop's key ("":
// none), and how far the clock moves before they arrive.
struct KeyStep {
  char Remote = 0;
  std::string Local;
  int64_t AdvanceMs = 0;
};

struct KeyScript {
  std::deque<KeyStep> Steps;
  std::string PendingLocal;
  SimulatedClock* TheClock = nullptr;

  void Caller(const std::string& keys) {
    for (char c : keys) Steps.push_back({c, "", 0});
  }
  void Sysop(const std::string& keys) {
    for (char c : keys) Steps.push_back({0, std::string(1, c), 0});
  }
  void SysopKey(const std::string& key, int64_t advanceMs = 0) {
    Steps.push_back({0, key, advanceMs});
  }
};

// DoorInput reads the line first and the console second in every pass, so
// the line takes the step and leaves its local half for the console.
class ScriptedLine : public Line {
 public:
  ScriptedLine(std::string* sent, KeyScript* script) : sent_(sent), script_(script) {}
  void Close() override {}
  void Flush() override {}
  bool CharReady() override { return !script_->Steps.empty(); }
  int ReadChar() override {
    if (script_->Steps.empty()) return 0;
    KeyStep step = script_->Steps.front();
    script_->Steps.pop_front();
    if (step.AdvanceMs > 0) script_->TheClock->Advance(step.AdvanceMs);
    script_->PendingLocal = step.Local;
    return static_cast<unsigned char>(step.Remote);
  }
  bool NoCarrier() override { return false; }
  void SendString(std::string_view bytes) override { sent_->append(bytes); }
  int PollFd() const override { return -1; }

 private:
  std::string* sent_;
  KeyScript* script_;
};

class ScriptedConsole : public Console {
 public:
  ScriptedConsole(KeyScript* script, std::string tty) : script_(script), tty_(std::move(tty)) {}
  void Render(ScreenModel&) override {}
  void Repaint(ScreenModel&) override { Events.push_back("repaint"); }
  std::string ReadKey() override {
    std::string key;
    key.swap(script_->PendingLocal);
    return key;
  }
  void FlushKeys() override {}
  int PollFd() const override { return -1; }
  void Beep() override {}
  void Suspend() override { Events.push_back("suspend"); }
  void Resume() override { Events.push_back("resume"); }
  std::string TtyPath() const override { return tty_; }

  std::vector<std::string> Events;

 private:
  KeyScript* script_;
  std::string tty_;
};

// A caller on line, DOOR.SYS session, started at start with 60 minutes.
class SysopSessionTest : public ::testing::Test {
 protected:
  void StartAt(DateTime start) {
    ResetDoorState();
    auto clock = std::make_unique<SimulatedClock>(start);
    script_.TheClock = clock.get();
    Runtime().TheClock = std::move(clock);
    Runtime().TheLine = std::make_unique<ScriptedLine>(&sent_, &script_);
    Runtime().PortOpen = true;
    DoorSession& s = Session();
    s.ProgramTitle = "Glintra";
    s.ProgramVersion = " 1.0";
    s.BbsName = "THE BOARD";
    s.LocalOnly = 0;
    s.LocalScreen = -1;
    s.AnsiMode = -1;
    s.ColorMode = -1;
    s.Node = 1;
    s.ConnectSpeed = "38400";
    s.UserName = "JOHN CALLER";
    s.LogonTime = "10:00";
    s.LogonMinute = start.Hour * 60 + start.Minute;
    s.DoorStartMinute = s.LogonMinute;
    s.TimeLeftAtStart = 60;
    s.LastCallDate = "05-31-94";
    s.SecurityLevel = 20;
    s.DropFileKind = 3;
    s.SysopNext = " ";
    StatusLine();
    sent_.clear();
  }

  void SetUp() override { StartAt(DateTime{1994, 6, 1, 10, 0, 0}); }

  // A sysop console whose keys come from the script.
  ScriptedConsole& AttachConsole(const std::string& tty = "") {
    auto console = std::make_unique<ScriptedConsole>(&script_, tty);
    ScriptedConsole& ref = *console;
    Runtime().TheConsole = std::move(console);
    return ref;
  }

  static void Press(int code) {
    Session().LastKeyCode = code;
    SysopKeys();
  }

  static std::string LocalText(int row, int col, int length) {
    std::string text;
    for (int c = col; c < col + length; ++c) text += char(Runtime().Local.At(row, c).Ch);
    return text;
  }

  std::string sent_;
  KeyScript script_;
};

// What the caller's terminal shows on rows 1-23, cell by cell: one line of
// text per row and one of colours (foreground, background and blink).
inline std::vector<std::string> CallerCells(const VtScreen& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= 23; ++row) {
    rows.push_back(screen.Text(row, 1, 80));
    std::string colours;
    for (int col = 1; col <= 80; ++col) {
      colours += "0123456789ABCDEF"[screen.Fg(row, col)];
      colours += char('0' + screen.Bg(row, col));
      colours += screen.Blink(row, col) ? '*' : ' ';
    }
    rows.push_back(colours);
  }
  return rows;
}

// The caller's rows 1-23 are as CallerCells found them before.
inline void ExpectSameScreen(const VtScreen& screen, const std::vector<std::string>& before) {
  const auto now = CallerCells(screen);
  for (size_t i = 0; i < now.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "row " << i / 2 + 1 << (i % 2 ? " colours" : " text"));
    EXPECT_EQ(now[i], before[i]);
  }
}

}  // namespace glintra::test
