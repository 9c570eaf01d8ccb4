// The caller's end of a socket (or of a terminal) the real glintdoor talks on: bytes in, the
// screen read through libvterm, and (with telnet) the commands the door
// sends kept apart from what it shows, as a telnet client keeps them. Also
// the small walks through the gallery that the socket, telnet and recipe
// tests share, written for anything that reads like a terminal (this caller
// and PtyProgram).
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "VtScreen.h"

namespace glintra::test {

inline int64_t MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Telnet bytes as a client sees them.
inline constexpr char kIac = '\xff', kSb = '\xfa', kSe = '\xf0', kWill = '\xfb', kWont = '\xfc',
                      kDo = '\xfd', kDont = '\xfe';

class SocketCaller {
 public:
  SocketCaller(int fd, bool telnet, VtScreen::Input input = VtScreen::Input::Cp437)
      : fd_(fd), telnet_(telnet), screen_(25, 80, input) {}
  ~SocketCaller() { Close(); }
  SocketCaller(const SocketCaller&) = delete;
  SocketCaller& operator=(const SocketCaller&) = delete;

  // Bytes as they go on the wire (a test that speaks telnet writes its IACs).
  void Send(std::string_view bytes) {
    size_t done = 0;
    const int64_t deadline = MonotonicMs() + 5000;
    while (done < bytes.size() && fd_ >= 0 && MonotonicMs() < deadline) {
      ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == ENOTSOCK) n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else {
        pollfd p{fd_, POLLOUT, 0};
        poll(&p, 1, 50);
      }
    }
  }

  bool WaitFor(const std::function<bool(const VtScreen&)>& pred, int timeoutMs = 10000) {
    const int64_t deadline = MonotonicMs() + timeoutMs;
    for (;;) {
      if (pred(screen_)) return true;
      const int64_t left = deadline - MonotonicMs();
      if (left <= 0 || closed_) return pred(screen_);
      Pump(static_cast<int>(std::min<int64_t>(left, 100)));
    }
  }
  bool WaitForText(std::string_view utf8, int timeoutMs = 10000) {
    return WaitFor(
        [&](const VtScreen& s) {
          for (int r = 1; r <= s.Rows(); ++r) {
            if (s.RowText(r).find(utf8) != std::string::npos) return true;
          }
          return false;
        },
        timeoutMs);
  }
  void Settle(int quietMs = 200, int timeoutMs = 5000) {
    const int64_t deadline = MonotonicMs() + timeoutMs;
    while (MonotonicMs() < deadline && Pump(quietMs)) {
    }
  }
  // Reads until the door closes its end (true) or timeoutMs passes.
  bool WaitClosed(int timeoutMs) {
    const int64_t deadline = MonotonicMs() + timeoutMs;
    while (!closed_ && MonotonicMs() < deadline) Pump(100);
    return closed_;
  }

  const VtScreen& Screen() const { return screen_; }
  const std::string& Data() const { return data_; }  // what the door showed, commands taken out
  const std::string& Wire() const { return wire_; }  // every byte as it came
  // Each telnet command the door sent: "\xfb\x01" for WILL ECHO, "\xfa..." for a
  // subnegotiation.
  const std::vector<std::string>& Commands() const { return commands_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int Fd() const { return fd_; }

 private:
  // Reads for up to timeoutMs; true when bytes came.
  bool Pump(int timeoutMs) {
    if (fd_ < 0 || closed_) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char buf[4096];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    wire_.append(buf, static_cast<size_t>(n));
    std::string shown;
    for (ssize_t i = 0; i < n; ++i) Decode(buf[i], shown);
    data_ += shown;
    screen_.Feed(shown);
    const std::string replies = screen_.TakeReplies();
    if (!replies.empty()) Send(replies);
    return true;
  }

  void Decode(char c, std::string& shown) {
    if (!telnet_) {
      shown += c;
      return;
    }
    switch (state_) {
      case State::Data:
        if (c == kIac) {
          state_ = State::Iac;
        } else {
          shown += c;
        }
        return;
      case State::Iac:
        if (c == kIac) {
          shown += c;
          state_ = State::Data;
        } else if (c == kWill || c == kWont || c == kDo || c == kDont) {
          command_ = std::string(1, c);
          state_ = State::Option;
        } else if (c == kSb) {
          command_ = std::string(1, c);
          state_ = State::Sub;
        } else {
          commands_.push_back(std::string(1, c));
          state_ = State::Data;
        }
        return;
      case State::Option:
        commands_.push_back(command_ + c);
        state_ = State::Data;
        return;
      case State::Sub:
        if (c == kIac) {
          state_ = State::SubIac;
        } else {
          command_ += c;
        }
        return;
      case State::SubIac:
        if (c == kSe) {
          commands_.push_back(command_);
          state_ = State::Data;
        } else {
          command_ += c;
          state_ = State::Sub;
        }
        return;
    }
  }

  enum class State { Data, Iac, Option, Sub, SubIac };
  int fd_;
  bool telnet_;
  bool closed_ = false;
  VtScreen screen_;
  State state_ = State::Data;
  std::string command_;
  std::vector<std::string> commands_;
  std::string data_, wire_;
};

// A connected pair: the caller's end (close-on-exec, so the door never holds
// it) and the door's end, inherited by the door under its own number.
struct SocketPair {
  int caller = -1, door = -1;
  SocketPair() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
      caller = fds[0];
      door = fds[1];
      fcntl(caller, F_SETFD, FD_CLOEXEC);
    }
  }
  // The parent's copy of the door's end, once the door runs.
  void DoorStarted() {
    if (door >= 0) ::close(door);
    door = -1;
  }
  ~SocketPair() { DoorStarted(); }
};

// A loopback listener on a free port (close-on-exec).
struct LoopbackListener {
  int fd = -1;
  int port = 0;
  LoopbackListener() {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 4) != 0) return;
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }
  // The next connection (close-on-exec unless inherit), -1 after timeoutMs.
  int Accept(int timeoutMs, bool inherit = false) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return -1;
    return accept4(fd, nullptr, nullptr, inherit ? 0 : SOCK_CLOEXEC);
  }
  ~LoopbackListener() {
    if (fd >= 0) ::close(fd);
  }
};

// --- Walks through the gallery, for any terminal-like T.

template <class T>
bool ShowsAt(T& t, int row, int col, const std::string& utf8, int timeoutMs = 10000) {
  size_t cells = 0;
  for (unsigned char c : utf8) cells += (c & 0xC0) != 0x80;
  return t.WaitFor(
      [&](const VtScreen& s) { return s.Text(row, col, static_cast<int>(cells)) == utf8; },
      timeoutMs);
}

template <class T>
bool AtTitlePrompt(T& t) {
  return t.WaitForText("Press (ENTER) to Continue");
}

template <class T>
bool AtMainMenu(T& t) {
  return ShowsAt(t, 8, 33, "M a i n  M e n u") &&
         t.WaitFor([](const VtScreen& s) { return s.CursorRow() == 16 && s.CursorCol() == 51; });
}

template <class T>
bool AtSelectionBox(T& t) {
  return ShowsAt(t, 13, 3, "Selection: [ ]") &&
         t.WaitFor([](const VtScreen& s) { return s.CursorRow() == 13 && s.CursorCol() == 15; });
}

template <class T>
bool AtViewer(T& t, int screen, int count) {
  return ShowsAt(t, 22, 28, std::to_string(screen) + " of " + std::to_string(count) + "  ");
}

// Title, the viewer from the start, one step, back to the menu, goodbye.
// newLine is what the caller's Enter sends.
template <class T>
::testing::AssertionResult WalkTheGallery(T& t, const std::string& enter = "\r") {
  if (!AtTitlePrompt(t)) return ::testing::AssertionFailure() << "no title\n" << t.Screen().Dump();
  t.Send(enter);
  if (!AtMainMenu(t)) return ::testing::AssertionFailure() << "no menu\n" << t.Screen().Dump();
  t.Send("V");
  if (!AtSelectionBox(t)) return ::testing::AssertionFailure() << "no box\n" << t.Screen().Dump();
  t.Send("S");
  if (!AtViewer(t, 1, 2))
    return ::testing::AssertionFailure() << "no viewer\n" << t.Screen().Dump();
  t.Send("N" + enter);
  if (!AtViewer(t, 2, 2)) return ::testing::AssertionFailure() << "no step\n" << t.Screen().Dump();
  t.Send("Q" + enter);
  if (!AtMainMenu(t))
    return ::testing::AssertionFailure() << "no menu again\n" << t.Screen().Dump();
  t.Send("Q");
  if (!ShowsAt(t, 9, 30, "Thank you for playing!")) {
    return ::testing::AssertionFailure() << "no goodbye\n" << t.Screen().Dump();
  }
  t.Send(enter);
  if (!t.WaitForText("Thank you for using Glintra")) {
    return ::testing::AssertionFailure() << "no last words\n" << t.Screen().Dump();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace glintra::test
