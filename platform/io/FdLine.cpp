#include "FdLine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "Wait.h"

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

FdLine::FdLine(int inFd, int outFd, bool ownFiles)
    : inFd_(inFd),
      outFd_(outFd),
      inSocket_(IsSocketDescriptor(inFd)),
      outSocket_(IsSocketDescriptor(outFd)),
      ownFiles_(ownFiles) {}

Clock& FdLine::TheClock() {
  if (clock_ != nullptr) return *clock_;
  if (!ownClock_) ownClock_ = MakeRealClock();
  return *ownClock_;
}

// A socket is read with MSG_DONTWAIT and a non-blocking file of the line's
// own at once; any other descriptor is asked first, since its open file may
// be a blocking one shared with the BBS.
FdLine::Got FdLine::ReadOnce(std::string& out, size_t most, bool skips) {
  if (lost_) return Got::Nothing;
  if (!inSocket_ && !ownFiles_) {
    pollfd fd{inFd_, POLLIN, 0};
    if (poll(&fd, 1, 0) <= 0) return Got::Nothing;
    if ((fd.revents & POLLIN) == 0) {
      if (HungUp(fd.revents)) lost_ = true;
      return Got::Nothing;
    }
  }
  char chunk[kReadChunk];
  const size_t size = most < sizeof chunk ? most : sizeof chunk;
  ssize_t n = inSocket_ ? recv(inFd_, chunk, size, MSG_DONTWAIT) : read(inFd_, chunk, size);
  if (n > 0) {
    const size_t before = out.size();
    const bool owed = !queue_.Empty();
    Decode(chunk, static_cast<size_t>(n), out);
    if (skips && out.size() > before && SkipsPacing()) {
      // The skip of a paced display: the rest of the screen at full
      // speed, the key itself dropped, unless all it hurried was the
      // codes that end the screen.
      if (queue_.Skip(waiting_)) out.resize(before);
      Push(kStallMs);
    } else if (!queue_.Empty() && (!hold_ || !owed || queue_.Blocked())) {
      Push(kStallMs);  // the answers the decoding queued, at once
    }
    return Got::Bytes;
  }
  if (n < 0 && errno == EINTR) return Got::Interrupted;
  if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
    lost_ = true;  // end of file, EIO after a hang-up, a reset, or a descriptor gone bad
  }
  return Got::Nothing;
}

bool FdLine::SkipsPacing() const {
  return queue_.Pace() > 0 && (queue_.ScreenPending() || (waiting_ && !queue_.Empty()));
}

void FdLine::Fill() {
  if (next_ < buffer_.size() || lost_) return;
  buffer_.clear();
  next_ = 0;
  ReadOnce(buffer_, kReadChunk, true);
}

bool FdLine::ReadDecoded(std::string& out, size_t most) {
  const Got got = ReadOnce(out, most, false);
  return got != Got::Nothing;
}

bool FdLine::CharReady() {
  if (closed_) return false;
  if (queue_.Blocked()) Push(kStallMs);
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

bool FdLine::ReadWaiting(std::string& out) {
  if (closed_) return false;
  if (next_ < buffer_.size()) {
    out.append(buffer_, next_, std::string::npos);
    buffer_.clear();
    next_ = 0;
    return true;
  }
  if (queue_.Blocked()) Push(kStallMs);
  if (Down()) {
    RaiseCarrierLost();
    return false;
  }
  const size_t before = out.size();
  ReadOnce(out, kReadChunk, true);
  if (lost_) RaiseCarrierLost();
  return out.size() > before;
}

bool FdLine::NoCarrier() {
  if (closed_) return false;
  if (queue_.Blocked()) Push(kStallMs);
  if (Down()) return true;
  pollfd fd{inFd_, POLLIN, 0};
  if (poll(&fd, 1, 0) > 0 && HungUp(fd.revents)) lost_ = true;
  return lost_;
}

// A socket is written with MSG_DONTWAIT and a non-blocking file of the
// line's own as it is. Any other descriptor is made non-blocking for one
// batch of writes (EndWrites puts its flags back), with the flags it was
// found with read once: its open file may be shared with the BBS.
ssize_t FdLine::WriteSome(const char* data, size_t size) {
  if (outSocket_) return send(outFd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (ownFiles_) return write(outFd_, data, size);
  if (outFlags_ < 0) outFlags_ = fcntl(outFd_, F_GETFL);
  if (!madeNonBlocking_ && outFlags_ >= 0 && (outFlags_ & O_NONBLOCK) == 0) {
    fcntl(outFd_, F_SETFL, outFlags_ | O_NONBLOCK);
    madeNonBlocking_ = true;
  }
  return write(outFd_, data, size);
}

void FdLine::EndWrites() {
  if (!madeNonBlocking_) return;
  const int err = errno;
  fcntl(outFd_, F_SETFL, outFlags_);
  errno = err;
  madeNonBlocking_ = false;
}

// The moment counts only when the queue was empty (the caller's wait
// starts then), so the clock is read only for the first piece of a flush.
void FdLine::Queue(std::string_view bytes, OutputQueue::Piece piece) {
  queue_.Add(bytes, piece, queue_.Empty() ? TheClock().Millis() : 0);
}

void FdLine::Push(int64_t stallMs) {
  if (lost_ || closed_ || queue_.Empty()) return;
  const int64_t now = TheClock().Millis();
  const OutputQueue::Result result =
      queue_.Push(now, [this](const char* data, size_t size) { return WriteSome(data, size); });
  EndWrites();
  if (result == OutputQueue::Result::Failed) {
    lost_ = true;  // EPIPE, ECONNRESET, EIO, or a write that takes nothing
  } else if (result == OutputQueue::Result::NoRoom && now - queue_.LastProgressMs() >= stallMs) {
    lost_ = true;
  }
  if (lost_) queue_.Clear();
}

bool FdLine::OutputPending() const {
  if (closed_ || lost_ || queue_.Empty()) return false;
  return queue_.Blocked() || queue_.Pace() > 0;
}

int FdLine::OutputFd() const {
  return closed_ || lost_ || !queue_.Blocked() ? -1 : outFd_;
}

int64_t FdLine::OutputDueMs() const {
  if (closed_ || lost_ || queue_.Empty()) return -1;
  if (queue_.Blocked()) return queue_.LastProgressMs() + kStallMs;
  return queue_.NextDueMs();
}

void FdLine::WaitForRoom(int64_t untilMs) {
  WaitSet wait(TheClock());
  if (queue_.Blocked()) wait.ForRoom(outFd_);
  // A key the caller presses while a paced screen goes out skips its pacing.
  const bool keys = SkipsPacing();
  if (keys) wait.ForInput(inFd_);
  wait.Until(untilMs);
  wait.Until(queue_.NextDueMs());
  const int ready = wait.Block();
  if (ready < 0 && errno != EINTR) {
    lost_ = true;
    return;
  }
  if (ready <= 0) return;
  if (queue_.Blocked() && (wait.Events(outFd_) & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
    lost_ = true;
    return;
  }
  if (keys && (wait.Events(inFd_) & POLLIN) != 0) {
    // Kept for the door unless it was the skip.
    if (next_ >= buffer_.size()) {
      buffer_.clear();
      next_ = 0;
    }
    ReadOnce(buffer_, kReadChunk, true);
  }
}

void FdLine::RunWatch() {
  const int64_t now = TheClock().Millis();
  if (now - lastWatch_ < kSendSliceMs) return;
  lastWatch_ = now;
  watch_();
}

void FdLine::SendString(std::string_view text) {
  if (closed_) return;
  if (Down()) {
    queue_.Clear();
    RaiseCarrierLost();
    return;
  }
  const size_t before = queue_.Size();
  Encode(text);
  const size_t added = queue_.Size() - before;
  if (hold_ && queue_.Size() < OutputQueue::kHoldLimit) return;  // until the door flushes
  Push(kStallMs);
  if (!waiting_) lastWatch_ = TheClock().Millis();  // the watch's first slice starts now
  while (!lost_ && queue_.Size() > kQueueLimit) {
    if (!mayWait_ || waiting_) {
      // The way out, or a send from inside the watch: this text is dropped
      // whole when it does not fit, so that no telnet command or character
      // is cut in two.
      if (added <= queue_.Size()) queue_.DropLast(added);
      break;
    }
    waiting_ = true;
    struct Done {
      bool& flag;
      ~Done() { flag = false; }
    } done{waiting_};
    WaitForRoom(TheClock().Millis() + kSendSliceMs);
    Push(kStallMs);
    if (!lost_ && !Down() && watch_) RunWatch();
    if (closed_) return;
  }
  if (Down()) {
    queue_.Clear();
    RaiseCarrierLost();
  }
}

void FdLine::DrainOutput() {
  if (closed_ || lost_ || queue_.Empty()) return;
  Push(kStallMs);
  if (lost_) RaiseCarrierLost();
}

void FdLine::Hurry() {
  if (closed_ || lost_ || queue_.Empty()) return;
  queue_.FullSpeed();
  DrainOutput();
}

void FdLine::SetPace(int bps, PaceUnit unit) {
  queue_.SetPace(bps, unit == PaceUnit::Utf8Character, TheClock().Millis());
}

void FdLine::FinishOutput() {
  if (closed_ || lost_) {
    queue_.Clear();
    return;
  }
  queue_.FullSpeed();
  const int64_t start = TheClock().Millis();
  Push(kCloseStallMs);
  while (!queue_.Empty() && !lost_ && !Down() && TheClock().Millis() - start < kCloseMostMs) {
    WaitForRoom(TheClock().Millis() + kSendSliceMs);
    Push(kCloseStallMs);
  }
  queue_.Clear();
}

void FdLine::Flush() {
  buffer_.clear();
  next_ = 0;
  if (!closed_ && !lost_) DiscardInput();
}

}  // namespace glintra
