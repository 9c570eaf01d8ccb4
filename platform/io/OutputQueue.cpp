/*
 * Holds output until it can be written and, when a pace is set, releases it by elapsed time. Add
 * appends bytes and, when paced, records their kind in spans; Push has Walk turn the time passed
 * into a byte count, calls the given write and hands what was taken to Consume. Spans and marks
 * are absolute stream positions, while head_ is an offset into buf_, so trimming buf_ leaves them
 * valid.
 */
#include "OutputQueue.h"

#include <algorithm>
#include <cerrno>
#include <limits>

namespace glintra {

namespace {

// A modem sends 10 bits for each character (start, 8 data, stop).
constexpr int64_t kMillisBitsPerUnit = 10 * 1000;
constexpr uint64_t kNoLimit = std::numeric_limits<uint64_t>::max();

bool Continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

void OutputQueue::Add(std::string_view bytes, Piece piece, int64_t nowMs) {
  if (bytes.empty()) return;
  if (Empty()) {
    lastProgress_ = nowMs;  // the caller owes nothing until now
    if (bps_ > 0 && restart_) {
      paceFrom_ = nowMs;
      paceUnits_ = 0;
      restart_ = false;
    }
  }
  buf_.append(bytes);
  if (bps_ == 0) return;
  // Adjacent pieces of one kind share a span. Escaped bytes must therefore come in whole pairs,
  // since Walk finds the first of a pair by its even distance from the span's start.
  if (!spans_.empty() && spans_.back().Kind == piece) {
    spans_.back().End = End();
  } else {
    spans_.push_back({End(), piece});
  }
}

void OutputQueue::DropLast(size_t count) {
  count = std::min(count, Size());
  buf_.resize(buf_.size() - count);
  const uint64_t end = End();
  // With spans ending at 10 and 25 from a start of 0, dropping 20 bytes leaves end at 5: the
  // second span goes and the first is cut to 5.
  while (!spans_.empty() && spans_.back().End > end) {
    const uint64_t before = spans_.size() > 1 ? spans_[spans_.size() - 2].End : spanStart_;
    if (before >= end) {
      spans_.pop_back();
    } else {
      spans_.back().End = end;
    }
  }
  fullSpeedEnd_ = std::min(fullSpeedEnd_, end);
  screenEnd_ = std::min(screenEnd_, end);
  if (Empty()) Clear();
}

void OutputQueue::Clear() {
  // Dropped bytes count as passed, so positions never run backwards and older marks cannot cover
  // bytes added later.
  written_ = End();
  if (buf_.capacity() > 4 * kHoldLimit) {
    std::string().swap(buf_);
  } else {
    buf_.clear();
  }
  head_ = 0;
  spans_.clear();
  spanStart_ = written_;
  blocked_ = false;
  restart_ = true;
  writtenReading_ = Reading::Text;
}

void OutputQueue::SetPace(int bps, bool utf8, int64_t nowMs) {
  bps_ = bps > 0 ? bps : 0;
  utf8_ = utf8;
  spans_.clear();
  spanStart_ = written_;
  // What was queued before goes as it is.
  if (bps_ > 0 && !Empty()) spans_.push_back({End(), Piece::Command});
  restart_ = true;
  paceFrom_ = nowMs;
  paceUnits_ = 0;
  writtenReading_ = Reading::Text;
}

// Stops before the first unit beyond maxUnits, so bytes that cost nothing still pass once the
// allowance is spent: with UTF-8 and one unit, E2 96 88 41 stops before 41, keeping the first
// character whole.
OutputQueue::Walked OutputQueue::Walk(uint64_t maxUnits, uint64_t maxPos) const {
  uint64_t pos = written_;
  uint64_t units = 0;
  size_t span = 0;
  uint64_t spanBegin = spanStart_;
  maxPos = std::min(maxPos, End());
  while (pos < maxPos) {
    while (span < spans_.size() && spans_[span].End <= pos) spanBegin = spans_[span++].End;
    if (span == spans_.size()) return {maxPos, units};  // (spans cover all queued bytes)
    if (pos < fullSpeedEnd_) {
      pos = std::min(maxPos, fullSpeedEnd_);
      continue;
    }
    const uint64_t stop = std::min(spans_[span].End, maxPos);
    switch (spans_[span].Kind) {
      case Piece::Command:
        pos = stop;
        break;
      case Piece::Escaped:
        for (; pos < stop; ++pos) {
          if ((pos - spanBegin) % 2 != 0) continue;
          if (units == maxUnits) return {pos, units};
          ++units;
        }
        break;
      case Piece::Data:
        if (!utf8_) {
          const uint64_t take = std::min(stop - pos, maxUnits - units);
          pos += take;
          units += take;
          if (pos < stop) return {pos, units};
          break;
        }
        for (; pos < stop; ++pos) {
          if (Continuation(ByteAt(pos))) continue;
          if (units == maxUnits) return {pos, units};
          ++units;
        }
        break;
    }
  }
  return {pos, units};
}

OutputQueue::Reading OutputQueue::Next(Reading state, unsigned char b, bool& shows) {
  switch (state) {
    case Reading::Text:
      if (b == 0x1B) return Reading::Escape;
      if (b > 0x20 && b != 0x7F) shows = true;
      return Reading::Text;
    case Reading::Escape:
      return b == '[' ? Reading::Sequence : Reading::Text;
    case Reading::Sequence:
      return b >= 0x40 && b <= 0x7E ? Reading::Text : Reading::Sequence;
  }
  return Reading::Text;
}

bool OutputQueue::Skip(bool wholeQueue) {
  const uint64_t until = wholeQueue ? End() : std::min(screenEnd_, End());
  bool shows = false;
  // A sequence may be half written: after ESC [ 3 has gone out, the remaining 1m must not count as
  // visible text.
  Reading state = writtenReading_;
  for (uint64_t pos = written_; pos < until && !shows; ++pos) {
    state = Next(state, ByteAt(pos), shows);
  }
  FullSpeed();
  return shows;
}

void OutputQueue::Consume(size_t count) {
  if (bps_ > 0) {
    bool shows = false;
    for (size_t i = 0; i < count; ++i) {
      writtenReading_ = Next(writtenReading_, static_cast<unsigned char>(buf_[head_ + i]), shows);
    }
  }
  head_ += count;
  written_ += count;
  while (!spans_.empty() && spans_.front().End <= written_) {
    spanStart_ = spans_.front().End;
    spans_.pop_front();
  }
  if (Empty()) {
    Clear();
  } else if (head_ >= kHoldLimit) {
    // The written prefix is removed only once it is this long, so that short writes do not each
    // move the rest.
    buf_.erase(0, head_);
    head_ = 0;
  }
}

OutputQueue::Result OutputQueue::Push(
    int64_t nowMs, const std::function<ssize_t(const char*, size_t)>& write) {
  lastPush_ = nowMs;
  if (bps_ > 0 && restart_ && !Empty()) {
    paceFrom_ = nowMs;
    paceUnits_ = 0;
    restart_ = false;
  }
  for (;;) {
    if (Empty()) {
      blocked_ = false;
      lastProgress_ = nowMs;
      return Result::Done;
    }
    size_t allowed = Size();
    if (bps_ > 0) {
      // At 2400 bps, 100 ms allow 24 units; with 20 already spent, 4 are left.
      const int64_t due = (nowMs - paceFrom_) * bps_ / kMillisBitsPerUnit;
      const uint64_t left = due > static_cast<int64_t>(paceUnits_)
                                ? static_cast<uint64_t>(due) - paceUnits_
                                : 0;
      allowed = static_cast<size_t>(Walk(left, kNoLimit).Pos - written_);
    }
    if (allowed == 0) {
      // Held for its time: the caller takes what it is given.
      blocked_ = false;
      lastProgress_ = nowMs;
      return Result::Done;
    }
    const ssize_t n = write(buf_.data() + head_, allowed);
    if (n > 0) {
      const size_t taken = static_cast<size_t>(n);
      // Counted before Consume, which moves written_ and drops spans Walk needs; a short write is
      // charged only for what it took.
      if (bps_ > 0) paceUnits_ += Walk(kNoLimit, written_ + taken).Units;
      Consume(taken);
      lastProgress_ = nowMs;
      blocked_ = false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // lastProgress_ stays as it was, so that the line can measure a stall from it.
      blocked_ = true;
      restart_ = true;  // a modem held up by its caller starts afresh
      return Result::NoRoom;
    }
    return Result::Failed;
  }
}

int64_t OutputQueue::NextDueMs() const {
  if (bps_ == 0 || Empty() || blocked_) return -1;
  const int64_t bits = static_cast<int64_t>(paceUnits_ + 1) * kMillisBitsPerUnit;
  // Rounded up, or the wait would end too early: with 24 units spent at 2400 bps the next falls
  // due at 105 ms, as 104 ms still allow only 24.
  int64_t next = paceFrom_ + (bits + bps_ - 1) / bps_;
  if (lastPush_ >= 0) next = std::max(next, lastPush_ + kPaceSliceMs);
  return next;
}

}  // namespace glintra
