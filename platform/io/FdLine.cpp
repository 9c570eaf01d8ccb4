#include "FdLine.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace glintra {

namespace {

constexpr size_t kReadChunk = 4096;
constexpr int kWriteWaitMs = 1000;  // how often a blocked write looks at the carrier again

bool HungUp(short revents) {
  return (revents & (POLLERR | POLLNVAL)) != 0 ||
         ((revents & POLLHUP) != 0 && (revents & POLLIN) == 0);
}

}  // namespace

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
  ssize_t n = read(inFd_, chunk, sizeof chunk);
  if (n > 0) {
    buffer_.assign(chunk, static_cast<size_t>(n));
  } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    lost_ = true;  // end of file, EIO after a hang-up, or a descriptor gone bad
  }
}

bool FdLine::CharReady() {
  if (closed_) return false;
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
  if (Down()) return true;
  pollfd fd{inFd_, POLLIN, 0};
  if (poll(&fd, 1, 0) > 0 && HungUp(fd.revents)) lost_ = true;
  return lost_;
}

bool FdLine::WaitWritable() {
  for (;;) {
    if (Down()) return false;
    pollfd fd{outFd_, POLLOUT, 0};
    int ready = poll(&fd, 1, kWriteWaitMs);
    if (ready < 0 && errno != EINTR) {
      lost_ = true;
      return false;
    }
    if (ready <= 0) continue;
    if ((fd.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      lost_ = true;
      return false;
    }
    if ((fd.revents & POLLOUT) != 0) return true;
  }
}

void FdLine::SendString(std::string_view text) {
  if (closed_) return;
  while (!text.empty()) {
    if (Down()) {
      RaiseCarrierLost();
      return;
    }
    ssize_t n = write(outFd_, text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitWritable()) continue;
    // EPIPE, EIO, a write that takes nothing, or the carrier went while waiting.
    lost_ = true;
    RaiseCarrierLost();
    return;
  }
}

void FdLine::Flush() {
  buffer_.clear();
  next_ = 0;
  if (!closed_ && !lost_) DiscardInput();
}

}  // namespace glintra
