#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "FdGuard.h"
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

// Whether two stats are of one file (one terminal, one pipe).
bool SameNode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_rdev == b.st_rdev;
}

// /dev/tty, /dev/console and /dev/ptmx: opening one again would not give
// the same terminal (ptmx makes a new pseudo-terminal).
constexpr unsigned kTtyAuxMajor = 5;

// A terminal or a pipe the BBS handed over as fd, opened again for the
// door alone, non-blocking and close-on-exec; -1 where that cannot be had.
// The BBS's own open file (which fd shares with it) is then never touched,
// and no write needs its flags switched. A socket has no need of it, and a
// plain file would get an offset of its own.
int OpenOwnFile(int fd, int mode) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return -1;
  if (S_ISCHR(st.st_mode)) {
    unsigned number = 0;
    if (!isatty(fd) || major(st.st_rdev) == kTtyAuxMajor || ioctl(fd, TIOCGPTN, &number) == 0) {
      return -1;  // not a terminal, or the master side of a pseudo-terminal
    }
  } else if (!S_ISFIFO(st.st_mode)) {
    return -1;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const int own = OpenRetrying(path.c_str(), mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (own < 0) return -1;
  struct stat again {};
  if (fstat(own, &again) != 0 || !SameNode(again, st)) {
    close(own);
    return -1;
  }
  return own;
}

// The door's own files on fd 0 and fd 1 (one file when both are the same
// terminal or pipe), or the descriptors themselves when either cannot be had.
struct StdioFiles {
  int In = STDIN_FILENO;
  int Out = STDOUT_FILENO;
  bool Own = false;
};

bool SameFile(int a, int b) {
  struct stat x {
  }, y{};
  return fstat(a, &x) == 0 && fstat(b, &y) == 0 && SameNode(x, y);
}

StdioFiles OpenStdioFiles() {
  StdioFiles files;
  if (SameFile(STDIN_FILENO, STDOUT_FILENO)) {
    const int both = OpenOwnFile(STDIN_FILENO, O_RDWR);
    if (both >= 0) files = {both, both, true};
    return files;
  }
  const int in = OpenOwnFile(STDIN_FILENO, O_RDONLY);
  const int out = in < 0 ? -1 : OpenOwnFile(STDOUT_FILENO, O_WRONLY);
  if (out >= 0) return {in, out, true};
  if (in >= 0) close(in);
  return files;
}

// The caller's connection as the BBS hands it over: fd 0 in, fd 1 out.
class StdioLine : public FdLine {
 public:
  StdioLine() : StdioLine(OpenStdioFiles()) {}
  ~StdioLine() override { Close(); }

  void Close() override {
    if (Closed()) return;
    FinishOutput();
    MarkClosed();
    if (raw_) RestoreTerminal(STDIN_FILENO, found_, false, 0);
    ForgetTerminal(remembered_);
    raw_ = false;
    CloseOwnFiles();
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
  explicit StdioLine(StdioFiles files) : FdLine(files.In, files.Out, files.Own), files_(files) {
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

  void CloseOwnFiles() {
    if (!files_.Own) return;
    close(files_.In);
    if (files_.Out != files_.In) close(files_.Out);
    files_.Own = false;
  }

  StdioFiles files_;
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
