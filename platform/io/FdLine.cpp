#include "FdLine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace glintra {

namespace {

constexpr size_t kReadChunk = 4096;
constexpr int kSendSliceMs = 250;  // how often a waiting send runs the watch
constexpr int64_t kStallMs = int64_t{kCallerStallSeconds} * 1000;
// Close waits this long for a caller who takes nothing more, and no longer
// than the second figure in all.
constexpr int64_t kCloseStallMs = 5000;
constexpr int64_t kCloseMostMs = 30000;

bool HungUp(short revents) {
  return (revents & (POLLERR | POLLNVAL)) != 0 ||
         ((revents & POLLHUP) != 0 && (revents & POLLIN) == 0);
}

}  // namespace

FdLine::FdLine(int inFd, int outFd)
    : inFd_(inFd),
      outFd_(outFd),
      inSocket_(IsSocketDescriptor(inFd)),
      outSocket_(IsSocketDescriptor(outFd)) {}

Clock& FdLine::TheClock() {
  if (clock_ != nullptr) return *clock_;
  if (!ownClock_) ownClock_ = MakeRealClock();
  return *ownClock_;
}

void FdLine::Fill() {
  if (next_ < buffer_.size() || lost_) return;
  buffer_.clear();
  next_ = 0;
  pollfd fd{inFd_, POLLIN, 0};
  if (poll(&fd, 1, 0) <= 0) return;
  if ((fd.revents & POLLIN) == 0) {
    if (HungUp(fd.revents)) lost_ = true;
    return;
  }
  char chunk[kReadChunk];
  ssize_t n =
      inSocket_ ? recv(inFd_, chunk, sizeof chunk, MSG_DONTWAIT) : read(inFd_, chunk, sizeof chunk);
  if (n > 0) {
    Decode(chunk, static_cast<size_t>(n), buffer_);
    if (pending_ > 0) Push(kStallMs);  // answers the decoding queued
  } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    lost_ = true;  // end of file, EIO after a hang-up, a reset, or a descriptor gone bad
  }
}

bool FdLine::ReadDecoded(std::string& out, size_t most) {
  if (lost_) return false;
  pollfd fd{inFd_, POLLIN, 0};
  if (poll(&fd, 1, 0) <= 0) return false;
  if ((fd.revents & POLLIN) == 0) {
    if (HungUp(fd.revents)) lost_ = true;
    return false;
  }
  char chunk[kReadChunk];
  const size_t size = most < sizeof chunk ? most : sizeof chunk;
  ssize_t n = inSocket_ ? recv(inFd_, chunk, size, MSG_DONTWAIT) : read(inFd_, chunk, size);
  if (n > 0) {
    Decode(chunk, static_cast<size_t>(n), out);
    if (pending_ > 0) Push(kStallMs);
    return true;
  }
  if (n < 0 && errno == EINTR) return true;
  if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) lost_ = true;
  return false;
}

bool FdLine::CharReady() {
  if (closed_) return false;
  if (pending_ > 0) Push(kStallMs);
  if (Down()) {
    RaiseCarrierLost();
    return false;
  }
  Fill();
  if (lost_ && next_ >= buffer_.size()) {
    RaiseCarrierLost();
    return false;
  }
  return next_ < buffer_.size();
}

int FdLine::ReadChar() {
  if (closed_) return 0;
  if (next_ >= buffer_.size() && !Down()) Fill();
  if (next_ >= buffer_.size()) {
    if (lost_) RaiseCarrierLost();
    return 0;
  }
  return static_cast<unsigned char>(buffer_[next_++]);
}

bool FdLine::NoCarrier() {
  if (closed_) return false;
  if (pending_ > 0) Push(kStallMs);
  if (Down()) return true;
  pollfd fd{inFd_, POLLIN, 0};
  if (poll(&fd, 1, 0) > 0 && HungUp(fd.revents)) lost_ = true;
  return lost_;
}

// A socket is written with MSG_DONTWAIT; any other descriptor is made
// non-blocking just for the write, since its open file may be shared with
// the BBS, which would not expect its flags changed.
ssize_t FdLine::WriteSome(const char* data, size_t size) {
  if (outSocket_) return send(outFd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  const int flags = fcntl(outFd_, F_GETFL);
  if (flags < 0 || (flags & O_NONBLOCK) != 0) return write(outFd_, data, size);
  fcntl(outFd_, F_SETFL, flags | O_NONBLOCK);
  ssize_t n = write(outFd_, data, size);
  const int err = errno;
  fcntl(outFd_, F_SETFL, flags);
  errno = err;
  return n;
}

void FdLine::Queue(std::string_view bytes) {
  if (bytes.empty()) return;
  if (pending_ == 0) lastTaken_ = TheClock().Millis();  // the wait starts now
  out_.append(bytes);
  pending_ += bytes.size();
}

void FdLine::DropOutput() {
  out_.clear();
  outAt_ = 0;
  pending_ = 0;
}

void FdLine::Push(int64_t stallMs) {
  while (pending_ > 0 && !lost_) {
    ssize_t n = WriteSome(out_.data() + outAt_, pending_);
    if (n > 0) {
      outAt_ += static_cast<size_t>(n);
      pending_ -= static_cast<size_t>(n);
      lastTaken_ = TheClock().Millis();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    lost_ = true;  // EPIPE, ECONNRESET, EIO, or a write that takes nothing
  }
  if (pending_ == 0) {
    DropOutput();
  } else if (outAt_ >= kQueueLimit) {
    out_.erase(0, outAt_);
    outAt_ = 0;
  }
  if (!lost_ && pending_ > 0 && TheClock().Millis() - lastTaken_ >= stallMs) lost_ = true;
  if (lost_) DropOutput();
}

void FdLine::WaitForRoom(int sliceMs) {
  pollfd fd{outFd_, POLLOUT, 0};
  int ready = TheClock().Poll(&fd, 1, sliceMs);
  if (ready < 0 && errno != EINTR) {
    lost_ = true;
  } else if (ready > 0 && (fd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
    lost_ = true;
  }
}

void FdLine::SendString(std::string_view text) {
  if (closed_) return;
  if (Down()) {
    DropOutput();
    RaiseCarrierLost();
    return;
  }
  const size_t before = pending_;
  Encode(text);
  const size_t added = pending_ - before;
  Push(kStallMs);
  while (!lost_ && pending_ > kQueueLimit) {
    if (!mayWait_ || waiting_) {
      // The way out, or a send from inside the watch: this text is dropped
      // whole when it does not fit, so that no telnet command or character
      // is cut in two.
      if (added <= pending_) {
        out_.resize(out_.size() - added);
        pending_ -= added;
      }
      break;
    }
    waiting_ = true;
    struct Done {
      bool& flag;
      ~Done() { flag = false; }
    } done{waiting_};
    WaitForRoom(kSendSliceMs);
    Push(kStallMs);
    if (!lost_ && !Down() && watch_) watch_();
    if (closed_) return;
  }
  if (Down()) {
    DropOutput();
    RaiseCarrierLost();
  }
}

void FdLine::DrainOutput() {
  if (closed_ || lost_ || pending_ == 0) return;
  Push(kStallMs);
  if (lost_) RaiseCarrierLost();
}

void FdLine::FinishOutput() {
  if (closed_ || lost_) {
    DropOutput();
    return;
  }
  const int64_t start = TheClock().Millis();
  Push(kCloseStallMs);
  while (pending_ > 0 && !Down() && TheClock().Millis() - start < kCloseMostMs) {
    WaitForRoom(kSendSliceMs);
    Push(kCloseStallMs);
  }
  DropOutput();
}

void FdLine::Flush() {
  buffer_.clear();
  next_ = 0;
  if (!closed_ && !lost_) DiscardInput();
}

}  // namespace glintra
