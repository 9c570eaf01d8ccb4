/*
 * Tests the line a door talks through, with pseudo-terminals, pipes and plain files standing in
 * for the modem and the BBS. One end goes to the line and the test plays the caller on the other,
 * checking bytes, terminal settings and carrier. Serial lines find their device through an
 * environment variable, while stdio lines run in forked children because they take over fd 0 and
 * fd 1. A child reports back by exit code, since nothing it changes in memory reaches the parent.
 * Where a handler is watched for carrier loss, DeliverCarrier is called before its effect is
 * checked.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>

#include "IoTestSupport.h"
#include "Line.h"
#include "RunTimeError.h"

namespace glintra {
namespace {

// A pseudo-terminal pair; the slave stands in for the caller's device.
struct Pty {
  Pty() {
    // O_NOCTTY keeps either side from becoming the test's controlling terminal. The slave can be
    // opened only after unlockpt, and its name is copied because ptsname returns a static buffer.
    master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    name = ptsname(master);
    slave = open(name.c_str(), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    CloseMaster();
    close(slave);
  }
  void CloseMaster() {
    // The -1 lets a test hang up early and the destructor call this again without closing a
    // descriptor number that may since have been reused.
    if (master >= 0) close(master);
    master = -1;
  }
  // The cooked settings a BBS hands over, with bit 8 stripped on input.
  termios Cooked() {
    termios t{};
    tcgetattr(slave, &t);
    t.c_iflag |= ICRNL | ISTRIP | IXON;
    t.c_oflag |= OPOST | ONLCR;
    t.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
    tcsetattr(slave, TCSANOW, &t);
    // Read back, since tcsetattr reports success even if only some of the changes took. What is
    // returned is what the kernel holds, so later comparisons can be exact.
    tcgetattr(slave, &t);
    return t;
  }
  int master = -1;
  int slave = -1;
  std::string name;
};

termios SettingsOf(int fd) {
  termios t{};
  tcgetattr(fd, &t);
  return t;
}

bool SameSettings(const termios& a, const termios& b) {
  // Compared field by field, as memcmp would also look at any padding in the structure.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

// Every byte value, without the two the XON/XOFF handshake takes for itself.
std::string AllBytes(bool withFlowControl) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) {
    // Without flow control bytes the string has 254 bytes, lacking 0x11 and 0x13; with them it has
    // all 256.
    if (!withFlowControl && (b == 0x11 || b == 0x13)) continue;
    bytes += static_cast<char>(b);
  }
  return bytes;
}

// Waits until the slave holds unread input (the pty moves bytes in the background).
bool WaitReadable(int fd) {
  pollfd p{fd, POLLIN, 0};
  // A hangup or an error on the descriptor also makes poll return 1; false means that five seconds
  // passed or that poll itself failed.
  return poll(&p, 1, 5000) == 1;
}

// The pty member is built before SetUp runs, so its name is there to export. TearDown removes the
// variable so that no later test opens a pseudo-terminal that is gone.
class SerialLineTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("GLINTRA_COM1", pty.name.c_str(), 1); }
  void TearDown() override { unsetenv("GLINTRA_COM1"); }
  Pty pty;
};

TEST_F(SerialLineTest, CarriesBytesUnchangedBothWays) {
  // Starts from cooked settings, so that the flags expected to be clear below were really set
  // before and the line had to clear them.
  pty.Cooked();
  auto line = OpenSerialLine(1, 5);
  termios t = SettingsOf(pty.slave);
  EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | ISTRIP | INLCR | IGNCR), 0u);
  // Software flow control stays on beside the hardware kind, so the terminal swallows 0x11 and
  // 0x13 on input. That is why the bytes sent in leave them out while the bytes sent out have all
  // 256 values.
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), tcflag_t(IXON | IXOFF));
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  // With CLOCAL clear the driver heeds the modem's carrier signal; with HUPCL clear, closing the
  // device does not drop the connection.
  EXPECT_EQ(t.c_cflag & (CLOCAL | HUPCL), 0u);
  EXPECT_EQ(t.c_cflag & CRTSCTS, tcflag_t(CRTSCTS));

  std::string in = AllBytes(false);
  ASSERT_EQ(write(pty.master, in.data(), in.size()), static_cast<ssize_t>(in.size()));
  EXPECT_EQ(ReadLine(*line, in.size()), in);
  EXPECT_FALSE(line->CharReady());
  // An empty line gives 0 at once, the same value as a received NUL byte, so only CharReady can
  // tell the two apart.
  EXPECT_EQ(line->ReadChar(), 0);

  std::string out = AllBytes(true);
  line->SendString(out);
  EXPECT_EQ(ReadFd(pty.master, out.size()), out);
  EXPECT_FALSE(line->NoCarrier());
}

TEST_F(SerialLineTest, CarrierGoesWhenTheOtherEndHangsUp) {
  auto line = OpenSerialLine(1, 0);
  int calls = 0;
  line->SetCarrierHandler([&] { ++calls; });
  line->EnableCarrierEvent(true);
  EXPECT_FALSE(line->NoCarrier());
  EXPECT_FALSE(line->CharReady());
  line->DeliverCarrier();
  EXPECT_EQ(calls, 0);

  // With the master closed, the slave reports a hangup, which is how a pseudo-terminal shows a
  // lost caller.
  pty.CloseMaster();
  EXPECT_TRUE(line->NoCarrier());
  EXPECT_FALSE(line->CharReady());
  line->DeliverCarrier();
  // The second call must find nothing left to hand on: one noted loss runs the handler once.
  line->DeliverCarrier();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(line->PollFd(), -1);

  // Sending on a dead line notes the loss afresh, so the count goes from 1 to 2. A handler must
  // therefore bear being run more than once for the same hangup.
  line->SendString("nobody there");
  line->DeliverCarrier();
  EXPECT_EQ(calls, 2);

  // While the event is off a loss is not handed on, nor kept for later.
  line->EnableCarrierEvent(false);
  EXPECT_FALSE(line->CharReady());
  line->DeliverCarrier();
  line->EnableCarrierEvent(true);
  line->DeliverCarrier();
  EXPECT_EQ(calls, 2);
  line->Close();
}

TEST_F(SerialLineTest, CloseRestoresTheSettingsButKeepsTheLineUp) {
  termios found = pty.Cooked();
  auto line = OpenSerialLine(1, 0);
  line->SendString("x");
  line->Close();
  termios back = SettingsOf(pty.slave);
  EXPECT_EQ(back.c_cflag & HUPCL, 0u);
  // HUPCL is the one setting that is not put back: it stays clear so that the caller is still
  // connected when the door's device closes. The expected settings are changed to match.
  found.c_cflag &= ~HUPCL;
  EXPECT_TRUE(SameSettings(back, found));
  line->Close();  // a second close changes nothing
  EXPECT_TRUE(SameSettings(SettingsOf(pty.slave), found));
}

TEST_F(SerialLineTest, FlushDiscardsWhatArrived) {
  auto line = OpenSerialLine(1, 0);
  ASSERT_EQ(write(pty.master, "abc", 3), 3);
  // Without this wait Flush could run before "abc" has crossed the pty, and the bytes would turn
  // up afterwards.
  ASSERT_TRUE(WaitReadable(pty.slave));
  line->Flush();
  EXPECT_FALSE(line->CharReady());
  ASSERT_EQ(write(pty.master, "d", 1), 1);
  EXPECT_EQ(ReadLine(*line, 1), "d");
}

TEST(SerialLine, AMissingDeviceIsAFileError) {
  TempDir tmp;
  setenv("GLINTRA_COM3", (tmp / "ttyNONE").c_str(), 1);
  try {
    OpenSerialLine(3, 0);
    // If nothing is thrown the catch block is skipped, so without this line the test would pass on
    // a successful open.
    ADD_FAILURE() << "opened";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.Number(), 53);
  }
  unsetenv("GLINTRA_COM3");
}

TEST(InactiveLine, PortZeroDoesNothingAndKeepsCarrier) {
  for (auto& line : {OpenSerialLine(0, 0), MakeInactiveLine()}) {
    line->SendString("ignored");
    line->Flush();
    EXPECT_FALSE(line->CharReady());
    EXPECT_EQ(line->ReadChar(), 0);
    EXPECT_FALSE(line->NoCarrier());
    // Here -1 goes with a carrier that is present, so PollFd alone does not tell that a caller is
    // lost.
    EXPECT_EQ(line->PollFd(), -1);
    line->Close();
  }
}

TEST(HangupSignals, SighupAndSigtermMeanCarrierLost) {
  for (int sig : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(sig);
    // Signal handlers and the hangup flag belong to the whole process, so each signal gets a child
    // of its own. The codes 10 to 15 name the step that failed.
    int code = RunInChild([sig] {
      Pty pty;
      setenv("GLINTRA_COM1", pty.name.c_str(), 1);
      InstallHangupSignals();
      auto line = OpenSerialLine(1, 0);
      bool called = false;
      line->SetCarrierHandler([&] { called = true; });
      line->EnableCarrierEvent(true);
      if (HangupSignalled() || line->NoCarrier()) return 10;
      // raise returns only after the handler has run, so the result can be checked at once. The
      // pty's master is still open, so the loss can come only from the signal.
      raise(sig);
      if (!HangupSignalled() || !line->NoCarrier()) return 11;
      if (line->CharReady()) return 12;
      line->DeliverCarrier();
      if (!called) return 13;
      struct sigaction pipeAction {};
      sigaction(SIGPIPE, nullptr, &pipeAction);
      // With SIGPIPE ignored, a write to a caller who has gone fails with an error instead of
      // killing the process.
      if (pipeAction.sa_handler != SIG_IGN) return 14;
      ResetHangupSignalForTest();
      // Carrier is back once the flag is reset, so the line must consult the signal state and not
      // keep the loss for itself.
      return HangupSignalled() || line->NoCarrier() ? 15 : 0;
    });
    EXPECT_EQ(code, 0);
  }
}

// Runs body in a child whose fd 0 and fd 1 are in and out.
int WithStdio(int in, int out, const std::function<int()>& body) {
  // A negative descriptor means that the stream is closed in the child. Input is placed first, so
  // out must not be 0, or the first dup2 would replace it.
  return RunInChild([&] {
    if (in >= 0)
      dup2(in, 0);
    else
      close(0);
    if (out >= 0)
      dup2(out, 1);
    else
      close(1);
    return body();
  });
}

TEST(StdioLine, RawOnAPseudoTerminalAndBackAsFound) {
  Pty pty;
  termios found = pty.Cooked();
  std::string bytes = AllBytes(true);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pty.slave, 0);
    dup2(pty.slave, 1);
    int status = 0;
    auto line = OpenStdioLine(status);
    if (status != 6484) _exit(10);
    line->SendString("R");
    std::string got = ReadLine(*line, bytes.size());
    line->SendString(got);
    // _exit runs no exit handlers, so the settings the parent finds restored must be the work of
    // Close.
    line->Close();
    _exit(0);
  }
  // The "R" is the signal that the line is open and raw. Bytes written earlier could still meet
  // cooked mode, which echoes, edits and strips bit 8.
  ASSERT_EQ(ReadFd(pty.master, 1), "R");
  termios raw = SettingsOf(pty.slave);
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  // Unlike the serial line, IXON must be off here, so 0x11 and 0x13 pass as data and all 256
  // values can make the round trip.
  EXPECT_EQ(raw.c_iflag & (ICRNL | ISTRIP | IXON | INLCR | IGNCR), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);
  EXPECT_EQ(raw.c_cflag & CSIZE, tcflag_t(CS8));
  ASSERT_EQ(write(pty.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  EXPECT_EQ(ReadFd(pty.master, bytes.size()), bytes);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(SameSettings(SettingsOf(pty.slave), found));
}

TEST(StdioLine, TerminalRestoredAtExitAndOnAFatalSignal) {
  for (int how : {0, SIGINT, SIGABRT}) {
    SCOPED_TRACE(how);
    Pty pty;
    termios found = pty.Cooked();
    pid_t pid = fork();
    if (pid == 0) {
      dup2(pty.slave, 0);
      dup2(pty.slave, 1);
      int status = 0;
      // Releasing the pointer means no destructor runs, so the terminal can be restored only on
      // the way out through exit or by a signal handler.
      Line* line = OpenStdioLine(status).release();  // never closed
      line->SendString("R");
      if (how == 0) exit(0);
      // SIGABRT would otherwise be able to leave a core file behind.
      rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      raise(how);
      _exit(1);
    }
    ASSERT_EQ(ReadFd(pty.master, 1), "R");
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(SameSettings(SettingsOf(pty.slave), found));
  }
}

TEST(StdioLine, ABackgroundProcessIsNotStoppedForRawMode) {
  Pty pty;
  std::string name = pty.name;
  int code = RunInChild([&] {
    // A session of our own whose controlling terminal is the slave, and a
    // door in a process group that is not the terminal's foreground group.
    setsid();
    // Opened without O_NOCTTY on purpose: a session leader that has no controlling terminal gets
    // this one by opening it.
    int tty = open(name.c_str(), O_RDWR);
    if (tty < 0) return 10;
    pid_t door = fork();
    if (door == 0) {
      // The new group is in the background. Changing terminal settings from there raises SIGTTOU,
      // whose default action stops the process, so the line has to prevent that and still reach
      // raw mode.
      setpgid(0, 0);
      dup2(tty, 0);
      dup2(tty, 1);
      int status = 0;
      auto line = OpenStdioLine(status);
      termios t = SettingsOf(0);
      line->Close();
      _exit((t.c_lflag & ICANON) == 0 ? 0 : 1);
    }
    int status = 0;
    // WUNTRACED makes waitpid return for a stopped child too; without it a stopped door would hang
    // the test. SIGKILL works even on a stopped process.
    if (waitpid(door, &status, WUNTRACED) != door) return 11;
    if (WIFSTOPPED(status)) {
      kill(door, SIGKILL);
      waitpid(door, &status, 0);
      return 12;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 13;
  });
  EXPECT_EQ(code, 0);
}

TEST(StdioLine, EndOfInputIsCarrierLoss) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(write(in[1], "abc", 3), 3);
  // Closed before the fork, so no process keeps a writing end and the reader meets end of input
  // after "abc".
  close(in[1]);
  int code = WithStdio(in[0], out[1], [&] {
    close(out[0]);
    int status = 0;
    auto line = OpenStdioLine(status);
    if (status != 6484) return 10;
    int calls = 0;
    line->SetCarrierHandler([&] { ++calls; });
    line->EnableCarrierEvent(true);
    if (ReadLine(*line, 3) != "abc") return 11;
    // The three bytes come first and count as no loss; the end is noted only when the line looks
    // for more.
    line->DeliverCarrier();
    if (calls != 0) return 12;
    if (line->CharReady()) return 13;
    line->DeliverCarrier();
    if (calls != 1 || !line->NoCarrier() || line->PollFd() != -1) return 14;
    return 0;
  });
  EXPECT_EQ(code, 0);
  close(in[0]);
  close(out[0]);
  close(out[1]);
}

TEST(StdioLine, AFailedWriteIsCarrierLoss) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  close(out[0]);  // the caller's side is gone
  // in[1] stays open, so input never ends and the loss can come only from the write. The child
  // must also survive the SIGPIPE that such a write raises by default.
  int code = WithStdio(in[0], out[1], [&] {
    int status = 0;
    auto line = OpenStdioLine(status);
    bool called = false;
    line->SetCarrierHandler([&] { called = true; });
    line->EnableCarrierEvent(true);
    line->SendString("hello");
    line->DeliverCarrier();
    return called && line->NoCarrier() ? 0 : 10;
  });
  EXPECT_EQ(code, 0);
  for (int fd : {in[0], in[1], out[1]}) close(fd);
}

TEST(StdioLine, FossilStatusTellsWhetherBothStreamsServe) {
  TempDir tmp;
  std::string file = tmp.Write("f", "");
  int readOnly = open(file.c_str(), O_RDONLY);
  int writeOnly = open(file.c_str(), O_WRONLY);
  int readWrite = open(file.c_str(), O_RDWR);
  struct Case {
    const char* name;
    int in, out, status;
  } cases[] = {
      {"both usable", readOnly, writeOnly, 6484},
      {"read-write both", readWrite, readWrite, 6484},
      {"no input", -1, writeOnly, 0},
      {"no output", readOnly, -1, 0},
      {"input write-only", writeOnly, writeOnly, 0},
      {"output read-only", readOnly, readOnly, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int code = WithStdio(c.in, c.out, [] {
      // Starting from -1 shows up a status that was never set. An exit code keeps only 8 bits, so
      // 6484 would arrive as 84; it is mapped to 1, with 0 for 0 and 2 for anything else.
      int status = -1;
      OpenStdioLine(status);
      return status == 6484 ? 1 : status == 0 ? 0 : 2;
    });
    EXPECT_EQ(code, c.status == 6484 ? 1 : 0);
  }
  for (int fd : {readOnly, writeOnly, readWrite}) close(fd);
}

// The descriptors open now, each with whether it is closed on exec.
std::map<int, bool> OpenDescriptors() {
  std::map<int, bool> open;
  for (int fd = 0; fd < 256; ++fd) {
    // F_GETFD fails on a number that is not open, which is how open ones are found. Descriptors
    // from 256 up are not seen.
    const int flags = fcntl(fd, F_GETFD);
    if (flags >= 0) open[fd] = (flags & FD_CLOEXEC) != 0;
  }
  return open;
}

// The BBS's open files on fd 0 and fd 1 are shared with it: the line reads
// and writes without waiting all the same, never leaves them non-blocking,
// and what it opens for itself is closed on exec and at Close. The master
// side of a pseudo-terminal is not opened again (that would make a new one).
TEST(StdioLine, TheBbsFilesKeepTheirFlags) {
  enum class Kind { Terminal, Pipes, Master };
  for (Kind kind : {Kind::Terminal, Kind::Pipes, Kind::Master}) {
    SCOPED_TRACE(static_cast<int>(kind));
    Pty pty;
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    int lineIn = pty.slave, lineOut = pty.slave, farIn = pty.master, farOut = pty.master;
    if (kind == Kind::Pipes) {
      lineIn = in[0], lineOut = out[1], farIn = in[1], farOut = out[0];
    } else if (kind == Kind::Master) {
      // The line gets the master and the test keeps the slave, so the far ends swap with the near
      // ones.
      std::swap(lineIn, farIn);
      std::swap(lineOut, farOut);
    }
    int code = WithStdio(lineIn, lineOut, [&] {
      auto blocking = [] {
        // O_NONBLOCK belongs to the open file, which dup2 and fork share, so setting it here would
        // change the BBS's own reads and writes as well.
        return (fcntl(0, F_GETFL) & O_NONBLOCK) == 0 && (fcntl(1, F_GETFL) & O_NONBLOCK) == 0;
      };
      const std::map<int, bool> before = OpenDescriptors();
      int status = 0;
      auto line = OpenStdioLine(status);
      if (status != 6484) return 10;
      for (const auto& [fd, cloexec] : OpenDescriptors()) {
        if (!before.count(fd) && !cloexec) return 11;
      }
      if (line->CharReady() || !blocking()) return 12;  // nothing waits: back at once
      line->SendString("hello");
      line->DrainOutput();
      if (ReadFd(farOut, 5) != "hello" || !blocking()) return 13;
      if (write(farIn, "k", 1) != 1 || ReadLine(*line, 1) != "k" || !blocking()) return 14;
      line->Close();
      if (!blocking()) return 15;
      // The maps must match in both descriptor numbers and close-on-exec flags, so a leaked
      // descriptor or a changed flag on an old one gives 16.
      return OpenDescriptors() == before ? 0 : 16;
    });
    EXPECT_EQ(code, 0);
    for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
  }
}

TEST(StdioLine, FlushDiscardsPendingInput) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(write(in[1], "xyz", 3), 3);
  int code = WithStdio(in[0], out[1], [&] {
    int status = 0;
    auto line = OpenStdioLine(status);
    // tcflush does not work on a pipe, so waiting bytes can go only by being read. The writing end
    // is still open, so the emptied pipe must not be taken for end of input.
    line->Flush();
    if (line->CharReady() || line->NoCarrier()) return 10;
    if (write(in[1], "k", 1) != 1) return 11;
    return ReadLine(*line, 1) == "k" ? 0 : 12;
  });
  EXPECT_EQ(code, 0);
  for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
}

}  // namespace
}  // namespace glintra
