// A line paced to a modem's speed, on a simulated clock: what the caller has
// received by a moment is what a modem at that speed would have delivered,
// counted in the door's characters whatever their encoding on the wire
// (telnet's doubled 0xFF, UTF-8); a key pressed while a screen is still
// going out sends the rest at once and is dropped; pacing is never a stall.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "Clock.h"
#include "Cp437.h"
#include "IoTestSupport.h"
#include "Line.h"
#include "Wait.h"

namespace glintra {
namespace {

constexpr int64_t kStallMs = int64_t{kCallerStallSeconds} * 1000;

struct Encoding {
  bool Telnet = false;
  bool Utf8 = false;
};

// The wire bytes of cp437 text on such a line.
std::string Wire(const std::string& cp437, Encoding e) {
  if (e.Utf8) return Cp437ToUtf8(cp437);
  if (!e.Telnet) return cp437;
  std::string out;
  for (char c : cp437) {
    out += c;
    if (c == '\xff') {
      out += c;
    }
  }
  return out;
}

class PacingTest : public ::testing::Test {
 protected:
  void Open(int bps, Encoding e) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    caller_ = sv[1];
    line_ = OpenSocketLine(sv[0], SocketLineOptions{e.Telnet});
    if (e.Telnet) {
      // The door's offers: WILL ECHO, WILL SUPPRESS-GO-AHEAD, WILL and DO BINARY.
      ASSERT_EQ(ReadFd(caller_, 12).size(), 12u);
    }
    if (e.Utf8) line_ = WithUtf8(std::move(line_));
    line_->SetClock(&clock_);
    line_->SetCarrierHandler([this] { ++losses_; });
    line_->EnableCarrierEvent(true);
    line_->HoldOutput();
    line_->SetPace(bps);
  }
  void TearDown() override {
    line_.reset();
    if (caller_ >= 0) close(caller_);
  }
  // The door's wait between keys, up to the clock's moment `until`; the
  // caller reads what comes as it comes.
  void WaitUntil(int64_t until) {
    while (clock_.Millis() < until) {
      WaitSet wait(clock_);
      line_->DrainOutput();
      wait.ForRoom(line_->OutputFd());
      wait.Until(line_->OutputDueMs());
      wait.Until(until);
      wait.Block();
      Received();
    }
    line_->DrainOutput();
    line_->DeliverCarrier();
  }
  // What the caller has received so far.
  std::string Received() {
    char buf[65536];
    for (;;) {
      const ssize_t n = recv(caller_, buf, sizeof buf, MSG_DONTWAIT);
      if (n <= 0) break;
      got_.append(buf, static_cast<size_t>(n));
    }
    return got_;
  }
  // The caller has received exactly want (sizes first, to keep a failure short).
  void ExpectReceived(const std::string& want) {
    const std::string got = Received();
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want) << "the right number of bytes, not the right bytes";
  }
  void Press(const std::string& key) {
    ASSERT_EQ(write(caller_, key.data(), key.size()), static_cast<ssize_t>(key.size()));
  }

  SimulatedClock clock_{DateTime{2026, 12, 23, 10, 0, 0}};
  std::unique_ptr<Line> line_;
  int caller_ = -1;
  int losses_ = 0;
  std::string got_;
};

TEST_F(PacingTest, TheCallerReceivesWhatAModemWouldHaveDeliveredByThen) {
  // Art with the bytes that change their size on the wire: 0xFF (doubled
  // by telnet) and block characters (three bytes of UTF-8).
  std::string art;
  for (int i = 0; i < 3000; ++i) art += "\xdb\xb1 A\xff"[i % 5];
  struct Case {
    const char* name;
    int bps;
    Encoding encoding;
    int64_t atMs;
    size_t characters;  // by atMs: bps / 10 a second
  } cases[] = {
      {"300 bps", 300, {}, 1000, 30},
      {"2400 bps", 2400, {}, 1000, 240},
      {"2400 bps, a moment between two characters", 2400, {}, 1010, 242},
      {"9600 bps", 9600, {}, 250, 240},
      {"115200 bps", 115200, {}, 100, 1152},
      {"telnet: a doubled 0xFF is one character", 2400, {true, false}, 1000, 240},
      {"UTF-8: three bytes are one character", 2400, {false, true}, 1000, 240},
      {"UTF-8 over telnet", 14400, {true, true}, 500, 720},
  };
  const auto charactersBy = [](int bps, int64_t ms) { return static_cast<size_t>(ms * bps / 10000); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    got_.clear();
    Open(c.bps, c.encoding);
    const int64_t start = clock_.Millis();
    line_->SendString(art);
    WaitUntil(start + c.atMs);
    ASSERT_EQ(charactersBy(c.bps, c.atMs), c.characters);
    ExpectReceived(Wire(art.substr(0, c.characters), c.encoding));
    // A moment later the next character is out, and so on to the end.
    const int64_t later = c.atMs + 10000 / c.bps + 1;
    WaitUntil(start + later);
    ExpectReceived(Wire(art.substr(0, charactersBy(c.bps, later)), c.encoding));
    WaitUntil(start + static_cast<int64_t>(art.size()) * 10000 / c.bps + 20);
    ExpectReceived(Wire(art, c.encoding));
    EXPECT_FALSE(line_->OutputPending());
    EXPECT_EQ(losses_, 0);
    TearDown();
    caller_ = -1;
  }
}

TEST_F(PacingTest, AKeyDuringAScreenSendsTheRestAtOnceAndIsDropped) {
  Open(2400, {});
  const std::string screen(2400, '\xb1');
  line_->SendString(screen);
  line_->EndOfScreen();
  WaitUntil(500);
  EXPECT_EQ(Received().size(), 120u);
  Press("x");
  pollfd p{line_->PollFd(), POLLIN, 0};
  poll(&p, 1, 5000);
  std::string keys;
  EXPECT_FALSE(line_->ReadWaiting(keys));  // the skip is no key
  EXPECT_EQ(keys, "");
  ExpectReceived(screen);  // the rest came at once
  EXPECT_EQ(clock_.Millis(), 500);
  // Once the screen is out, keys act, even while later output (an echo)
  // is still being paced.
  line_->SendString("echo");
  WaitUntil(510);
  Press("y");
  poll(&p, 1, 5000);
  EXPECT_TRUE(line_->ReadWaiting(keys));
  EXPECT_EQ(keys, "y");
  WaitUntil(600);
  ExpectReceived(screen + "echo");
  // A key once all that shows is out acts, and hurries the codes that end
  // the screen (its colour reset, the cursor placed for the prompt).
  const std::string prompt = "Enter?\x1b[0m\x1b[23;52f\x1b[1;36;40m\x1b[0m";
  line_->SendString(prompt);
  line_->EndOfScreen();
  WaitUntil(650);  // "Enter?" and the first bytes of the codes after it
  const size_t before = screen.size() + 4;
  ASSERT_GT(Received().size(), before + 6);
  ASSERT_LT(Received().size(), before + prompt.size());
  Press("z");
  poll(&p, 1, 5000);
  EXPECT_TRUE(line_->ReadWaiting(keys));
  EXPECT_EQ(keys, "yz");
  ExpectReceived(screen + "echo" + prompt);
}

TEST_F(PacingTest, ASendThatWaitsForThePaceStillTakesTheSkip) {
  Open(2400, {});
  // More than the queue keeps: the send waits, as the door would for a
  // modem, running the watch; the caller's key at 2 s skips the rest.
  int watches = 0;
  line_->SetSendWatch([&] {
    ++watches;
    if (clock_.Millis() >= 2000 && watches < 1000) {
      Press("x");
      watches = 1000;
    }
  });
  const std::string animation(64 * 1024, '\xdc');
  line_->SendString(animation);
  EXPECT_LT(clock_.Millis(), 2300);
  EXPECT_GE(watches, 1000);
  line_->DrainOutput();
  ExpectReceived(animation);
  std::string keys;
  EXPECT_FALSE(line_->ReadWaiting(keys));
  EXPECT_EQ(losses_, 0);
}

TEST_F(PacingTest, PacingIsNeverAStall) {
  // Two minutes of a slow screen, twice the stall limit: the line holds
  // the bytes back itself, so the caller is never behind.
  Open(300, {});
  const std::string screen(20 * 1024, '\xb2');
  line_->SendString(screen);
  WaitUntil(2 * kStallMs);
  EXPECT_EQ(losses_, 0);
  EXPECT_FALSE(line_->NoCarrier());
  EXPECT_EQ(Received().size(), static_cast<size_t>(2 * kStallMs * 300 / 10000));
  EXPECT_TRUE(line_->OutputPending());
}

}  // namespace
}  // namespace glintra
