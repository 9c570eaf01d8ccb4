// A caller whose terminal stops taking output, on real lines (a socket, a
// serial device on an inherited descriptor, a UTF-8 caller on a socket) and
// a simulated clock: the door's limits still act while output waits, a
// caller who takes nothing for the stall time counts as gone, and either way
// the drop file is written back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "../door/GlintDoorFixture.h"
#include "Door.h"
#include "DoorOutputInternal.h"
#include "DropFiles.h"

namespace glintra {
namespace {

enum class Kind { Socket, SerialOnFd, Utf8Socket };

std::string KindName(Kind kind) {
  switch (kind) {
    case Kind::Socket:
      return "Socket";
    case Kind::SerialOnFd:
      return "SerialOnFd";
    case Kind::Utf8Socket:
      return "Utf8Socket";
  }
  return "";
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class StalledCallerTest : public ::testing::TestWithParam<Kind> {
 protected:
  // A DOOR.SYS session started at start with `minutes` left, on a line
  // whose far end nobody reads.
  void Start(DateTime start, int minutes) {
    ResetDoorState();
    auto clock = std::make_unique<SimulatedClock>(start);
    clock_ = clock.get();
    Runtime().TheClock = std::move(clock);
    original_ = DoorSys("Jane Caller", "GR");
    dir_.Write("DOOR.SYS", original_);
    DoorSession& s = Session();
    s.ProgramTitle = "Glintra";
    s.DropFilePath = dir_.File("DOOR.SYS");
    ReadDropFile(s, clock_->Now());
    s.TimeLeftAtStart = minutes;
    s.DoorStartMinute = start.Hour * 60 + start.Minute;
    s.LastKeyTime = SecondsSinceMidnight();
    s.LocalOnly = 0;
    s.LocalScreen = -1;
    s.AnsiMode = -1;
    s.ColorMode = -1;
    s.UseFossil = 1;
    StatusLine();
    OpenLine();
  }

  void OpenLine() {
    auto& rt = Runtime();
    if (GetParam() == Kind::SerialOnFd) {
      master_ = posix_openpt(O_RDWR | O_NOCTTY);
      grantpt(master_);
      unlockpt(master_);
      far_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
      FillPseudoTerminal(far_);
      rt.TheLine = OpenSerialLineOnFd(far_);
    } else {
      int sv[2];
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
      master_ = sv[1];
      rt.TheLine = OpenSocketLine(sv[0], SocketLineOptions{});
      if (GetParam() == Kind::Utf8Socket) rt.TheLine = WithUtf8(std::move(rt.TheLine));
    }
    rt.PortOpen = true;
    rt.TheLine->SetCarrierHandler([] { HandleCarrierLoss(); });
    rt.TheLine->EnableCarrierEvent(true);
    WatchLine(*rt.TheLine);
  }

  // A pseudo-terminal moves what was written on to its other side a moment
  // later, in the kernel's own time, and then takes a few kilobytes more:
  // were that room left, it would come at some simulated moment of the test
  // and count as the caller taking output. So the kernel's buffers are
  // filled first, until a write finds no room even after such a moment.
  static void FillPseudoTerminal(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    const std::string chunk(4096, 'f');
    for (int idle = 0; idle < 3;) {
      bool took = false;
      while (write(fd, chunk.data(), chunk.size()) > 0) took = true;
      idle = took ? 0 : idle + 1;
      usleep(20000);
    }
    fcntl(fd, F_SETFL, flags);
  }

  void TearDown() override {
    ResetDoorState();  // closes the line before its far end goes
    if (master_ >= 0) close(master_);
    if (far_ >= 0) close(far_);
  }

  // The viewer's way of sending: screen after screen, until the visit ends.
  // Returns the clock's milliseconds when it ended.
  int64_t SendScreensUntilTheEnd() {
    const std::string line(1000, '\xb1');
    try {
      for (int i = 0; i < 100000; ++i) DoorPrint(line, 7, 0, 0, 0, 1, 1, 0, 0, 0, 0);
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.Code, 0);
      return clock_->Millis();
    }
    ADD_FAILURE() << "the sends never ended";
    return -1;
  }

  bool LocalShows(const std::string& text) {
    for (int row = 1; row <= 25; ++row) {
      std::string cells;
      for (int col = 1; col <= 80; ++col) cells += char(Runtime().Local.At(row, col).Ch);
      if (cells.find(text) != std::string::npos) return true;
    }
    return false;
  }

  bool DropFileWrittenBack() { return Slurp(dir_.File("DOOR.SYS")) != original_; }

  TempDir dir_;
  SimulatedClock* clock_ = nullptr;
  std::string original_;
  int master_ = -1;
  int far_ = -1;
};

TEST_P(StalledCallerTest, ACallerWhoTakesNothingIsGoneAfterTheStallTime) {
  Start(DateTime{2026, 12, 23, 10, 0, 0}, 60);
  const int64_t ended = SendScreensUntilTheEnd();
  EXPECT_TRUE(Runtime().CarrierGone);
  EXPECT_TRUE(LocalShows("Carrier lost ..."));
  EXPECT_GE(ended, int64_t{kCallerStallSeconds} * 1000);
  EXPECT_LT(ended, int64_t{kCallerStallSeconds} * 1000 + 2000);
  EXPECT_TRUE(DropFileWrittenBack());
}

TEST_P(StalledCallerTest, TheTimeLimitStillActsWhileOutputWaits) {
  // Two minutes at 10:00:50: expired at 10:01:00, long before the stall.
  Start(DateTime{2026, 12, 23, 10, 0, 50}, 2);
  const int64_t ended = SendScreensUntilTheEnd();
  EXPECT_FALSE(Runtime().CarrierGone);
  EXPECT_TRUE(LocalShows("Sorry, but your time has expired!"));
  EXPECT_GE(ended, 10000);
  // The way out (goodbye, drop file, close) does not wait out the stall.
  EXPECT_LT(ended, 20000);
  EXPECT_TRUE(DropFileWrittenBack());
}

TEST_P(StalledCallerTest, OutputLeftPendingAtAPromptStillCountsAsAStall) {
  Start(DateTime{2026, 12, 23, 10, 0, 0}, 60);
  const std::string line(1000, 'x');
  for (int i = 0; i < 10000 && !Runtime().TheLine->OutputPending(); ++i) {
    DoorPrint(line, 7, 0, 0, 0, 1, 1, 0, 0, 0, 0);
  }
  ASSERT_TRUE(Runtime().TheLine->OutputPending());
  const int64_t began = clock_->Millis();
  try {
    DoorInput(1, 0, 7, 0, 1, "", 7, 0, 0, 0, 1);
    ADD_FAILURE() << "the prompt returned";
  } catch (const ProgramExit&) {
  }
  EXPECT_TRUE(Runtime().CarrierGone);
  EXPECT_GE(clock_->Millis() - began, int64_t{kCallerStallSeconds} * 1000 - 1000);
  EXPECT_LT(clock_->Millis() - began, int64_t{kCallerStallSeconds} * 1000 + 2000);
  EXPECT_TRUE(DropFileWrittenBack());
}

INSTANTIATE_TEST_SUITE_P(Lines, StalledCallerTest,
                         ::testing::Values(Kind::Socket, Kind::SerialOnFd, Kind::Utf8Socket),
                         [](const auto& param) { return KindName(param.param); });

}  // namespace
}  // namespace glintra
