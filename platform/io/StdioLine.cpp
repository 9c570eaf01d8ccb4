#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "FdLine.h"
#include "TerminalState.h"

namespace glintra {

namespace {

constexpr int kFossilAnswer = 6484;         // 1954h: "driver present"
constexpr size_t kMostDiscarded = 1 << 20;  // a flush never reads forever

bool OpenFor(int fd, bool reading) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  int mode = flags & O_ACCMODE;
  return mode == O_RDWR || mode == (reading ? O_RDONLY : O_WRONLY);
}

// Raw 8-bit input and output: every byte the caller sends arrives as sent,
// every byte the door sends leaves as sent.
termios RawSettings(termios t) {
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IUCLC);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~(CSIZE | PARENB);
  t.c_cflag |= CS8 | CREAD;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

// The caller's connection as the BBS hands it over: fd 0 in, fd 1 out.
class StdioLine : public FdLine {
 public:
  StdioLine() : FdLine(STDIN_FILENO, STDOUT_FILENO) {
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &found_) == 0) {
      termios raw = RawSettings(found_);
      remembered_ = RememberTerminal(STDIN_FILENO, found_, false, 0);
      raw_ = SetTerminalSettings(STDIN_FILENO, raw);
      if (!raw_) {
        ForgetTerminal(remembered_);
        remembered_ = -1;
      }
    }
  }
  ~StdioLine() override { Close(); }

  void Close() override {
    if (Closed()) return;
    FinishOutput();
    MarkClosed();
    if (raw_) RestoreTerminal(STDIN_FILENO, found_, false, 0);
    ForgetTerminal(remembered_);
    raw_ = false;
  }

 protected:
  void DiscardInput() override {
    if (isatty(InFd())) {
      tcflush(InFd(), TCIFLUSH);
      return;
    }
    char chunk[4096];
    size_t discarded = 0;
    while (discarded < kMostDiscarded) {
      pollfd fd{InFd(), POLLIN, 0};
      if (poll(&fd, 1, 0) <= 0 || (fd.revents & POLLIN) == 0) return;
      ssize_t n = read(InFd(), chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) Lose();
        return;
      }
      discarded += static_cast<size_t>(n);
    }
  }

 private:
  termios found_{};
  bool raw_ = false;
  int remembered_ = -1;
};

}  // namespace

std::unique_ptr<Line> OpenStdioLine(int& fossilStatus) {
  signal(SIGPIPE, SIG_IGN);  // a write to a caller who left fails with EPIPE instead
  bool usable = OpenFor(STDIN_FILENO, true) && OpenFor(STDOUT_FILENO, false);
  fossilStatus = usable ? kFossilAnswer : 0;
  return std::make_unique<StdioLine>();
}

}  // namespace glintra
