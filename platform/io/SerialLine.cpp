#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "FdGuard.h"
#include "FdLine.h"
#include "RunTimeError.h"
#include "TerminalState.h"

namespace glintra {

namespace {

std::string DeviceForPort(int port) {
  std::string variable = "GLINTRA_COM" + std::to_string(port);
  const char* named = std::getenv(variable.c_str());
  if (named != nullptr && *named != '\0') return named;
  return "/dev/ttyS" + std::to_string(port - 1);
}

// Raw bytes at the speed, data bits and parity the BBS left; hardware and
// software handshake; the carrier watched (CLOCAL off) and the line kept up
// when the device is closed (HUPCL off).
termios LineSettings(termios t) {
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC | IXANY);
  t.c_iflag |= IXON | IXOFF;
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~(CLOCAL | HUPCL);
  t.c_cflag |= CREAD | CRTSCTS;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

class SerialLine : public FdLine {
 public:
  // ownsFd: the line opened the device and closes it again; an inherited
  // descriptor stays open for the BBS.
  SerialLine(int fd, std::string device, bool ownsFd)
      : FdLine(fd, fd), fd_(fd), device_(std::move(device)), ownsFd_(ownsFd) {
    terminal_ = tcgetattr(fd_, &found_) == 0;
    hasModem_ = ioctl(fd_, TIOCMGET, &foundModem_) == 0;
    if (terminal_) {
      remembered_ = RememberTerminal(fd_, Restored(), hasModem_, foundModem_);
      termios raw = LineSettings(found_);
      SetTerminalSettings(fd_, raw);
    }
    int raise = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd_, TIOCMBIS, &raise);  // fails harmlessly on devices without modem lines
  }
  ~SerialLine() override { Close(); }

  void Close() override {
    if (Closed()) return;
    FinishOutput();
    MarkClosed();
    if (terminal_) {
      RestoreTerminal(fd_, Restored(), hasModem_, foundModem_);
      ForgetTerminal(remembered_);
    }
    if (ownsFd_) close(fd_);
  }

  // The CD line gives no event a wait could see: it is looked at every
  // second, as the door always did.
  int CarrierCheckMs() const override { return hasModem_ ? 1000 : -1; }

 protected:
  // As found, except that the close must not hang up on the caller: also
  // what an exit or a fatal signal puts back.
  termios Restored() const {
    termios back = found_;
    back.c_cflag &= ~HUPCL;
    return back;
  }

  bool ModemCarrier() override {
    if (!hasModem_) return true;  // carrier until the device hangs up
    int lines = 0;
    if (ioctl(fd_, TIOCMGET, &lines) != 0) return errno == ENOTTY || errno == EINVAL;
    return (lines & TIOCM_CAR) != 0;
  }
  void DiscardInput() override { tcflush(fd_, TCIFLUSH); }

 private:
  int fd_;
  std::string device_;
  bool ownsFd_;
  termios found_{};
  bool terminal_ = false;
  bool hasModem_ = false;
  int foundModem_ = 0;
  int remembered_ = -1;
};

class InactiveLine : public Line {
 public:
  void Close() override {}
  void Flush() override {}
  bool CharReady() override { return false; }
  int ReadChar() override { return 0; }
  bool NoCarrier() override { return false; }
  void SendString(std::string_view) override {}
  int PollFd() const override { return -1; }
};

}  // namespace

std::unique_ptr<Line> OpenSerialLine(int port, int /*irq: the kernel owns interrupts*/) {
  if (port <= 0) return MakeInactiveLine();
  signal(SIGPIPE, SIG_IGN);
  std::string device = DeviceForPort(port);
  const int fd = OpenRetrying(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) ThrowFileError(errno, device);
  return std::make_unique<SerialLine>(fd, std::move(device), true);
}

std::unique_ptr<Line> OpenSerialLineOnFd(int fd) {
  if (fd < 0 || fcntl(fd, F_GETFL) < 0) {
    throw RunTimeError(52, 0, "descriptor " + std::to_string(fd) + " is not open");
  }
  signal(SIGPIPE, SIG_IGN);
  fcntl(fd, F_SETFD, FD_CLOEXEC);  // a sysop's shell does not get the caller's line
  return std::make_unique<SerialLine>(fd, "descriptor " + std::to_string(fd), false);
}

std::unique_ptr<Line> MakeInactiveLine() { return std::make_unique<InactiveLine>(); }

}  // namespace glintra
