// The caller on a connected stream socket: one the BBS hands over, or one
// the door opens to a loopback port the BBS names. Telnet, when the socket
// carries it, is handled below the line, so that the door only ever sees
// the caller's own bytes.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "FdLine.h"
#include "RunTimeError.h"
#include "Telnet.h"

namespace glintra {

namespace {

constexpr int kBadFileNumber = 52;
constexpr int kMostDiscardedChunks = 256;  // a flush reads 1 MB at most

class SocketLine : public FdLine {
 public:
  SocketLine(int fd, bool telnet) : FdLine(fd, fd), fd_(fd) {
    if (telnet) {
      telnet_ = std::make_unique<Telnet>([this](std::string_view bytes, Telnet::Bytes kind) {
        Queue(bytes, kind == Telnet::Bytes::Data      ? OutputQueue::Piece::Data
                     : kind == Telnet::Bytes::Escaped ? OutputQueue::Piece::Escaped
                                                      : OutputQueue::Piece::Command);
      });
      telnet_->Start();
      DrainOutput();
    }
  }
  ~SocketLine() override { Close(); }

  // The socket is only closed, never shut down: the BBS may hold it too and
  // go on with the caller.
  void Close() override {
    if (Closed()) return;
    FinishOutput();
    MarkClosed();
    close(fd_);
  }

  bool WindowSize(int& columns, int& rows) const override {
    return telnet_ && telnet_->WindowSize(columns, rows);
  }

 protected:
  void Decode(const char* data, size_t size, std::string& out) override {
    if (telnet_) {
      telnet_->Receive(data, size, out);
    } else {
      out.append(data, size);
    }
  }
  void Encode(std::string_view text) override {
    if (telnet_) {
      telnet_->Send(text);
    } else {
      Queue(text);
    }
  }
  // The bytes go through the telnet parser all the same, so that a command
  // cut by the flush is not taken for keys afterwards.
  void DiscardInput() override {
    std::string dropped;
    for (int i = 0; i < kMostDiscardedChunks && ReadDecoded(dropped, 4096); ++i) dropped.clear();
  }

 private:
  int fd_;
  std::unique_ptr<Telnet> telnet_;
};

[[noreturn]] void NotASocket(int fd, const char* why) {
  throw RunTimeError(kBadFileNumber, 0, "descriptor " + std::to_string(fd) + ": " + why);
}

}  // namespace

std::unique_ptr<Line> OpenSocketLine(int fd, const SocketLineOptions& options) {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) NotASocket(fd, "not open");
  if (!S_ISSOCK(st.st_mode)) NotASocket(fd, "not a socket");
  signal(SIGPIPE, SIG_IGN);
  fcntl(fd, F_SETFD, FD_CLOEXEC);  // a sysop's shell does not get the caller's line
  return std::make_unique<SocketLine>(fd, options.Telnet);
}

int ConnectLoopback(int port) {
  if (port < 1 || port > 65535) {
    throw RunTimeError(kBadFileNumber, 0, "port " + std::to_string(port) + " out of range");
  }
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    const int err = errno;
    throw RunTimeError(ErrorNumberFromErrno(err), 0, std::string("socket: ") + std::strerror(err));
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int result = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  if (result != 0 && errno == EINTR) {
    // The connection goes on by itself; wait for its outcome.
    pollfd p{fd, POLLOUT, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
    int err = 0;
    socklen_t length = sizeof err;
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &length);
    result = err == 0 ? 0 : -1;
    errno = err;
  }
  if (result != 0) {
    const int err = errno;
    close(fd);
    throw RunTimeError(ErrorNumberFromErrno(err), 0,
                       "127.0.0.1:" + std::to_string(port) + ": " + std::strerror(err));
  }
  return fd;
}

}  // namespace glintra
