// The output queue of the lines on a simulated clock: a send waits only in
// slices that run the watch, a caller who takes nothing for the stall time
// is gone, a slow caller who keeps taking is not, and the way out is bounded.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Clock.h"
#include "IoTestSupport.h"
#include "Line.h"

namespace glintra {
namespace {

constexpr int64_t kStallMs = int64_t{kCallerStallSeconds} * 1000;

class LineQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    caller = sv[1];
    line = OpenSocketLine(sv[0], SocketLineOptions{false});
    line->SetClock(&clock);
    line->SetCarrierHandler([this] { ++losses; });
    line->EnableCarrierEvent(true);
    line->SetSendWatch([this] { ++watches; });
  }
  void TearDown() override {
    line.reset();
    close(caller);
  }
  // Takes up to n bytes the caller has been sent, without waiting.
  size_t Take(size_t n) {
    std::string buf(n, '\0');
    ssize_t got = recv(caller, buf.data(), n, MSG_DONTWAIT);
    return got > 0 ? static_cast<size_t>(got) : 0;
  }

  SimulatedClock clock{DateTime{2026, 12, 23, 10, 0, 0}};
  std::unique_ptr<Line> line;
  int caller = -1;
  int losses = 0;
  int watches = 0;
};

TEST_F(LineQueueTest, ACallerWhoTakesNothingIsGoneAfterTheStallTime) {
  line->SendString(std::string(4 << 20, 'x'));
  line->DeliverCarrier();
  EXPECT_EQ(losses, 1);
  EXPECT_TRUE(line->NoCarrier());
  EXPECT_GE(clock.Millis(), kStallMs);
  EXPECT_LT(clock.Millis(), kStallMs + 1000);
  // The watch ran all along, a few times a second.
  EXPECT_GE(watches, kCallerStallSeconds * 2);
  EXPECT_FALSE(line->OutputPending());
}

TEST_F(LineQueueTest, ASlowCallerWhoKeepsTakingIsNotAStall) {
  const std::string text(2 << 20, 'y');
  size_t taken = 0;
  line->SetSendWatch([&] { taken += Take(4096); });
  line->SendString(text);
  line->DeliverCarrier();
  EXPECT_EQ(losses, 0);
  EXPECT_GT(clock.Millis(), kStallMs);  // longer than the stall time in all
  // What is left drains as the caller goes on reading.
  for (int i = 0; i < 100000 && line->OutputPending(); ++i) {
    taken += Take(65536);
    line->DrainOutput();
  }
  for (size_t got = Take(65536); got > 0; got = Take(65536)) taken += got;
  EXPECT_EQ(taken, text.size());
  line->DeliverCarrier();
  EXPECT_EQ(losses, 0);
}

TEST_F(LineQueueTest, OutputLeftPendingStallsWhileTheDoorWaitsForKeys) {
  while (!line->OutputPending()) line->SendString(std::string(4096, 'z'));
  const int64_t began = clock.Millis();
  // The door's wait: poll for keys and room, then look at the line.
  while (!line->NoCarrier() && clock.Millis() - began < 2 * kStallMs) {
    pollfd fds[2] = {{line->PollFd(), POLLIN, 0}, {line->OutputFd(), POLLOUT, 0}};
    clock.Poll(fds, 2, 1000);
    line->DrainOutput();
  }
  EXPECT_TRUE(line->NoCarrier());
  EXPECT_GE(clock.Millis() - began, kStallMs);
  EXPECT_LE(clock.Millis() - began, kStallMs + 1000);
  line->CharReady();
  line->DeliverCarrier();
  EXPECT_EQ(losses, 1);
}

TEST_F(LineQueueTest, TheWayOutNeverWaits) {
  while (!line->OutputPending()) line->SendString(std::string(4096, 'z'));
  line->SendWithoutWaiting();
  const int64_t before = clock.Millis();
  for (int i = 0; i < 100; ++i) line->SendString(std::string(4096, 'w'));
  EXPECT_EQ(clock.Millis(), before);
  EXPECT_EQ(watches, 0);
  line->DeliverCarrier();
  EXPECT_EQ(losses, 0);
  // Close gives the caller a few seconds to take more, then drops the rest.
  line->Close();
  EXPECT_LE(clock.Millis() - before, 6000);
  EXPECT_EQ(line->PollFd(), -1);
}

TEST_F(LineQueueTest, ATextThatDoesNotFitOnTheWayOutIsDroppedWhole) {
  // Telnet doubles 0xFF: a cut could leave half of an IAC IAC behind.
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  auto telnet = OpenSocketLine(sv[0], SocketLineOptions{true});
  telnet->SetClock(&clock);
  while (!telnet->OutputPending()) telnet->SendString(std::string(4096, 'a'));
  telnet->SendWithoutWaiting();
  for (int i = 0; i < 20; ++i) telnet->SendString(std::string(1000, '\xff'));
  // The caller reads everything the door kept: whole pairs only.
  std::string got;
  for (int i = 0; i < 1000; ++i) {
    telnet->DrainOutput();
    char buf[65536];
    ssize_t n = recv(sv[1], buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) got.append(buf, static_cast<size_t>(n));
    if (n <= 0 && !telnet->OutputPending()) break;
  }
  // The door's offers: WILL ECHO, WILL SUPPRESS-GO-AHEAD, WILL and DO BINARY.
  const std::string offers("\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00", 12);
  ASSERT_EQ(got.substr(0, offers.size()), offers);
  const size_t first = got.find('\xff', offers.size());
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ((got.size() - first) % 2000, 0u);
  telnet.reset();
  close(sv[1]);
}

// A line that holds its output, on a socket that keeps each write a record
// of its own, so that the caller can count the writes.
TEST(HeldOutputTest, WhatIsSentLeavesAtTheFlushInAsFewWritesAsItFits) {
  SimulatedClock clock{DateTime{2026, 12, 23, 10, 0, 0}};
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv), 0);
  auto line = OpenSocketLine(sv[0], SocketLineOptions{false});
  line->SetClock(&clock);
  line->HoldOutput();
  size_t writes = 0;
  std::string received;
  const auto take = [&] {
    char record[65536];
    for (ssize_t n; (n = recv(sv[1], record, sizeof record, MSG_DONTWAIT)) > 0; ++writes) {
      received.append(record, static_cast<size_t>(n));
    }
  };
  struct Step {
    const char* name;
    size_t sends, size;   // this many sends of this many bytes, then a flush
    size_t before, after;  // the writes the caller has counted before the flush and after it
  } steps[] = {
      {"an 80x20 screen in its pieces", 60, 60, 0, 1},
      {"a key's echo", 1, 12, 0, 1},
      {"40 KB: a write at each 16 KB gathered, the rest at the flush", 40, 1024, 2, 3},
      {"a flush with nothing held", 0, 0, 0, 0},
  };
  std::string sent;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    writes = 0;
    for (size_t i = 0; i < step.sends; ++i) {
      const std::string piece(step.size, static_cast<char>('a' + i % 26));
      line->SendString(piece);
      sent += piece;
    }
    take();
    EXPECT_EQ(writes, step.before);
    line->DrainOutput();
    take();
    EXPECT_EQ(writes, step.after);
  }
  // Only the grouping changed: the bytes are the same, in the same order.
  EXPECT_TRUE(received == sent);
  line.reset();
  close(sv[1]);
}

}  // namespace
}  // namespace glintra
