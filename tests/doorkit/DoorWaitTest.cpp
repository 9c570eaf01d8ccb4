// How the door waits, on a simulated clock: a prompt sleeps until the first
// moment one of its watches has something to do (no timer of its own), a
// screen leaves in one write with the same bytes as ever, and a paced line
// delivers at its speed, skips a screen at a key and keeps the watches.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <string>
#include <vector>

#include "DoorOutputInternal.h"
#include "RunInChild.h"
#include "SysopTest.h"

namespace glintra::test {
namespace {

// A simulated clock that notes every wait: when it began and how long it
// was to be.
class RecordingClock : public SimulatedClock {
 public:
  using SimulatedClock::SimulatedClock;
  int Poll(pollfd* fds, nfds_t count, int timeoutMs) override {
    Waits.push_back({Millis(), timeoutMs});
    return SimulatedClock::Poll(fds, count, timeoutMs);
  }
  struct Wait {
    int64_t At;
    int TimeoutMs;
  };
  std::vector<Wait> Waits;
};

// A simulated clock with a caller on the far end of the line: the caller
// reads what comes as it comes (noting how much it had at every wait of the
// door) and presses keys at the moments of its script; a key ends the
// door's wait as a real one would.
class CallerClock : public SimulatedClock {
 public:
  CallerClock(DateTime start, int fd) : SimulatedClock(start), fd_(fd) {}
  int Poll(pollfd* fds, nfds_t count, int timeoutMs) override {
    Read();
    Seen.push_back({Millis(), Received.size()});
    int ready = poll(fds, count, 0);
    if (ready != 0 || timeoutMs < 0) return ready;
    int64_t step = timeoutMs;
    if (!Keys.empty()) step = std::max<int64_t>(0, std::min(step, Keys.front().AtMs - Millis()));
    Advance(step);
    if (!Keys.empty() && Keys.front().AtMs <= Millis()) {
      const std::string& key = Keys.front().Bytes;
      EXPECT_EQ(write(fd_, key.data(), key.size()), static_cast<ssize_t>(key.size()));
      Keys.erase(Keys.begin());
      ready = poll(fds, count, 0);
    }
    return ready;
  }
  void Read() {
    char buf[65536];
    for (ssize_t n; (n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT)) > 0;) {
      Received.append(buf, static_cast<size_t>(n));
      ++Reads;
    }
  }
  // What the caller had received when the door began its wait at atMs.
  size_t ReceivedAt(int64_t atMs) const {
    size_t got = 0;
    for (const auto& seen : Seen) {
      if (seen.AtMs <= atMs) got = seen.Bytes;
    }
    return got;
  }
  struct Key {
    int64_t AtMs;
    std::string Bytes;
  };
  std::vector<Key> Keys;
  std::string Received;
  size_t Reads = 0;  // on a SOCK_SEQPACKET line: the door's writes
  struct Sample {
    int64_t AtMs;
    size_t Bytes;
  };
  std::vector<Sample> Seen;

 private:
  int fd_;
};

class DoorWaitTest : public SysopSessionTest {
 protected:
  void SetUp() override {
    SysopSessionTest::SetUp();
    Session().DropFileKind = 5;  // nothing to write back
    Session().UseFossil = 1;     // the idle refresh keeps the line
  }
  void TearDown() override {
    ResetDoorState();  // closes the line before its far end goes
    if (caller_ >= 0) close(caller_);
  }
  // The caller on a socket without telnet: type SOCK_SEQPACKET keeps each
  // write a record of its own. The door's line as start-up makes it.
  int OpenSocket(int type, std::unique_ptr<CallerClock>* clock = nullptr) {
    int sv[2];
    EXPECT_EQ(socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, sv), 0);
    caller_ = sv[1];
    if (clock != nullptr) {
      *clock = std::make_unique<CallerClock>(DateTime{1994, 6, 1, 10, 0, 0}, caller_);
      Runtime().TheClock = std::move(*clock);
    }
    SetUpCallerLine(OpenSocketLine(sv[0], SocketLineOptions{false}));
    return caller_;
  }
  // A caller on a line paced to bps, whose clock is the door's.
  CallerClock& PacedCaller(int bps) {
    Runtime().Options.Baud = bps;
    std::unique_ptr<CallerClock> clock;
    OpenSocket(SOCK_STREAM, &clock);
    return static_cast<CallerClock&>(DoorClock());
  }
  // Ends when the session ends; true then.
  static bool Prompt(int maxLen, int autoEnter, int32_t timeout = 0) {
    try {
      DoorInput(maxLen, timeout, 7, 0, autoEnter, "", 7, 0, 5, 1, 1);
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.Code, 0);
      return true;
    }
    return false;
  }
  int caller_ = -1;
};

TEST_F(DoorWaitTest, APromptSleepsUntilTheFirstWatchHasSomethingToDo) {
  struct Case {
    const char* name;
    DateTime start;
    bool local;    // the sysop's own session (no port to refresh)
    bool console;  // a console shows the status line
    int minutes;   // time left at the start
    int32_t timeout;
    std::string caller;
    int firstWaitMs;
    size_t wakesIn30s;  // waits that begin in the first 30 seconds
  } cases[] = {
      {"a caller, no console: the first idle refresh of the port",
       {1994, 6, 1, 10, 0, 0}, false, false, 60, 0, "", 50000, 1},
      {"the sysop's session: the inactivity limit", {1994, 6, 1, 10, 0, 0}, true, false, 60, 0, "",
       301000, 1},
      {"a console shows the status line: its next 30-second slot",
       {1994, 6, 1, 10, 0, 10}, true, true, 60, 0, "", 20000, 2},
      {"the time limit, when it comes first", {1994, 6, 1, 10, 0, 20}, true, false, 3, 0, "",
       100000, 1},
      {"the call's own timeout", {1994, 6, 1, 10, 0, 0}, true, false, 60, 7, "", 7000, 1},
      {"half a key sequence: the wait for its rest", {1994, 6, 1, 10, 0, 0}, false, false, 60, 0,
       "\x1b[", 1000, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartAt(c.start);
    auto clock = std::make_unique<RecordingClock>(c.start);
    RecordingClock& waits = *clock;
    script_.TheClock = clock.get();
    Runtime().TheClock = std::move(clock);
    DoorSession& s = Session();
    s.DropFileKind = 5;
    s.UseFossil = 1;
    s.TimeLeftAtStart = c.minutes;
    if (c.local) {
      s.LocalOnly = 1;
      s.ConnectSpeed = "LOCAL";
    }
    if (c.console) AttachConsole();
    script_.Caller(c.caller);
    Prompt(10, 0, c.timeout);
    ASSERT_FALSE(waits.Waits.empty());
    EXPECT_EQ(waits.Waits[0].TimeoutMs, c.firstWaitMs);
    size_t early = 0;
    for (const auto& wait : waits.Waits) early += wait.At < 30000 ? 1 : 0;
    EXPECT_EQ(early, c.wakesIn30s);
  }
}

// The same screen and prompt through a real line that holds its output and
// through one that keeps every send apart: the same bytes, and on the real
// line the screen and its prompt in one write.
TEST_F(DoorWaitTest, AScreenLeavesInOneWriteWithTheSameBytes) {
  const auto screen = [] {
    DoorCls(0);
    for (int row = 1; row <= 20; ++row) {
      DoorPrint(std::string(80, static_cast<char>(0xb0 + row % 3)), row % 16, row % 8, 0, 0, row,
                1, 0, 0, 0, 0);
    }
    DoorInput(1, 0, 14, 0, 1, "Your choice? ", 11, 0, 22, 1, 1);
  };
  script_.Caller("v");
  screen();
  ASSERT_EQ(Session().Answer, "v");
  const std::string each = sent_;

  StartAt(DateTime{1994, 6, 1, 10, 0, 0});
  const int caller = OpenSocket(SOCK_SEQPACKET);
  ASSERT_EQ(write(caller, "v", 1), 1);
  screen();
  ASSERT_EQ(Session().Answer, "v");
  std::vector<std::string> writes;
  const auto take = [&] {
    char record[65536];
    for (ssize_t n; (n = recv(caller, record, sizeof record, MSG_DONTWAIT)) > 0;) {
      writes.emplace_back(record, static_cast<size_t>(n));
    }
  };
  take();
  EXPECT_EQ(writes.size(), 1u);  // the screen and the prompt; the echo waits
  Runtime().TheLine->DrainOutput();
  take();
  EXPECT_EQ(writes.size(), 2u);
  std::string all;
  for (const std::string& w : writes) all += w;
  EXPECT_EQ(all.size(), each.size());
  EXPECT_TRUE(all == each);
}

// The title's press-enter prompt flooded: 80 letters fill its field, then a
// thousand more letters, each refused with a bell, among cursor keys no
// prompt takes, split over reads. Every bell reaches the caller, with the
// same bytes as through a line that keeps every send apart, and they leave
// in a few writes: the door writes when 16 KB are held and when it has
// taken every key and sleeps, not for each key. The Enter after the flood
// ends the prompt.
TEST_F(DoorWaitTest, AFloodOfKeysThePromptRefusesLeavesInAFewWrites) {
  std::string flood(80, 'x');
  for (int i = 0; i < 500; ++i) flood += "xy\x1b[A";
  script_.Caller(flood + "\r");
  PressEnter();
  ASSERT_EQ(Session().Answer, std::string(80, 'x'));
  const std::string each = sent_;
  ASSERT_EQ(std::count(each.begin(), each.end(), '\a'), 1000);

  StartAt(DateTime{1994, 6, 1, 10, 0, 0});
  std::unique_ptr<CallerClock> clock;
  const int caller = OpenSocket(SOCK_SEQPACKET, &clock);
  CallerClock& seen = static_cast<CallerClock&>(DoorClock());
  for (size_t at = 0; at < flood.size(); at += 999) {
    const std::string record = flood.substr(at, 999);
    ASSERT_EQ(write(caller, record.data(), record.size()), static_cast<ssize_t>(record.size()));
  }
  seen.Keys = {{5000, "\r"}};
  PressEnter();
  EXPECT_EQ(Session().Answer, std::string(80, 'x'));
  // One wait, the Enter's, and every bell out before it.
  ASSERT_EQ(seen.Seen.size(), 1u);
  EXPECT_EQ(seen.Seen[0].Bytes, each.rfind('\a') + 1);
  // The prompt, the first 16 KB, the rest of the bells; then what follows
  // the Enter.
  EXPECT_EQ(seen.Reads, 3u);
  Runtime().TheLine->DrainOutput();
  seen.Read();
  EXPECT_EQ(seen.Reads, 4u);
  EXPECT_TRUE(seen.Received == each);
}

// The sysop's own session has no line to report a hang-up: the watch does,
// at the pass after the signal ended the wait, even within the second the
// watches last ran in.
TEST_F(DoorWaitTest, AHangUpSignalEndsTheSysopsOwnSessionAtOnce) {
  class SignallingClock : public SimulatedClock {
   public:
    using SimulatedClock::SimulatedClock;
    int Poll(pollfd* fds, nfds_t count, int timeoutMs) override {
      if (Millis() == 0) {
        Advance(500);
        raise(SIGHUP);
      }
      return SimulatedClock::Poll(fds, count, timeoutMs);
    }
  };
  const int code = RunInChild([this] {
    InstallHangupSignals();
    StartAt(DateTime{1994, 6, 1, 10, 0, 0});
    Runtime().TheClock = std::make_unique<SignallingClock>(DateTime{1994, 6, 1, 10, 0, 0});
    Runtime().TheLine.reset();
    Session().LocalOnly = 1;
    Session().ConnectSpeed = "LOCAL";
    Session().DropFileKind = 5;
    if (!Prompt(10, 0)) return 10;
    return DoorClock().Millis() == 500 ? 0 : 11;
  });
  EXPECT_EQ(code, 0);
}

TEST_F(DoorWaitTest, APacedScreenGoesAtItsSpeedAndAKeySkipsIt) {
  CallerClock& caller = PacedCaller(2400);
  caller.Keys = {{2000, "x"}, {3000, "y"}};
  DoorCls(0);
  DoorPrint(std::string(1600, '\xdb'), 7, 0, 0, 0, 1, 1, 0, 0, 0, 0);
  EXPECT_FALSE(Prompt(1, 1));
  // 240 characters a second, until the key at 2 s sends the rest at once:
  // the whole screen and the prompt's positioning, nothing after it.
  EXPECT_EQ(caller.ReceivedAt(1000), 240u);
  EXPECT_EQ(caller.ReceivedAt(1980), 475u);
  const size_t screen = caller.ReceivedAt(2000);
  EXPECT_GT(screen, 1600u);
  EXPECT_EQ(caller.ReceivedAt(2999), screen);
  // The skip is no key; the key pressed after the screen was out is the
  // answer, and the only one echoed.
  EXPECT_EQ(Session().Answer, "y");
  Runtime().TheLine->Hurry();
  caller.Read();
  EXPECT_EQ(caller.Received.find('x'), std::string::npos);
  EXPECT_EQ(caller.Received.find('y', screen), caller.Received.rfind('y'));
  EXPECT_NE(caller.Received.find('y', screen), std::string::npos);
  EXPECT_FALSE(Runtime().CarrierGone);
}

TEST_F(DoorWaitTest, TheWatchesGoOnWhilePacedOutputWaits) {
  // Ten minutes of art at 300 bps: the caller takes every byte as it comes
  // (pacing is no stall) and presses no key, so the inactivity limit ends
  // the visit with most of the art still to come; the way out sends it all.
  CallerClock& caller = PacedCaller(300);
  const std::string art(18000, '\xb1');
  DoorPrint(art, 7, 0, 0, 0, 1, 1, 0, 0, 0, 0);
  EXPECT_TRUE(Prompt(1, 1));
  EXPECT_FALSE(Runtime().CarrierGone);
  EXPECT_EQ(caller.ReceivedAt(300000), 9000u);
  caller.Read();
  EXPECT_NE(caller.Received.find("Keyboard timeout after 5.0 minutes . . ."), std::string::npos);
  EXPECT_NE(caller.Received.find(art), std::string::npos);
  EXPECT_GE(caller.Millis(), 301000);
  EXPECT_LT(caller.Millis(), 306000);
}

}  // namespace
}  // namespace glintra::test
