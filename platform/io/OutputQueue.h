// The output queue of a line to the caller. What the door sends is kept
// here until the door flushes it (it waits for a key, pauses or ends) or
// kHoldLimit bytes have gathered, so that a screen leaves in one write. On a
// paced line (a modem's speed, --baud) the queue lets out only what a modem
// would have delivered by now, counting the characters the door sent, not
// the bytes of their encoding on the wire. It also keeps the moment the
// caller last took bytes, for the stalled-caller rule. It does no I/O
// itself: Push is handed the write.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace glintra {

class OutputQueue {
 public:
  // What a piece of wire bytes stands for, for the pacing.
  enum class Piece : uint8_t {
    Data,     // the door's own bytes: a character each (a UTF-8 one on a UTF-8 line)
    Escaped,  // pairs, each one byte of the door's doubled (telnet IAC IAC)
    Command,  // the line's own (telnet negotiation): never paced
  };
  // Bytes gathered before the queue is written without waiting for a flush.
  static constexpr size_t kHoldLimit = 16 * 1024;
  // A paced line is written at most this often.
  static constexpr int kPaceSliceMs = 20;

  // Adds wire bytes at nowMs; the caller's wait for them starts now when
  // nothing was owed (nowMs is not looked at otherwise).
  void Add(std::string_view bytes, Piece piece, int64_t nowMs);
  // Takes back the last count bytes, none of which may have been written.
  void DropLast(size_t count);
  void Clear();
  size_t Size() const { return buf_.size() - head_; }
  bool Empty() const { return head_ == buf_.size(); }

  // bps bits a second at 10 bits a character (0: full speed); utf8: each
  // character of the door is one UTF-8 character of the data.
  void SetPace(int bps, bool utf8, int64_t nowMs);
  int Pace() const { return bps_; }
  // What is queued so far is a screen (see ScreenPending).
  void MarkScreen() { screenEnd_ = End(); }
  // Paced, and part of the last marked screen not yet written: a key the
  // caller presses now is the skip of a paced display.
  bool ScreenPending() const { return bps_ > 0 && written_ < screenEnd_; }
  // Everything queued so far goes at full speed.
  void FullSpeed() { fullSpeedEnd_ = End(); }
  // The skip of a paced display: everything queued goes at full speed.
  // Returns whether what was left of the screen (up to its mark; with
  // wholeQueue, all that is queued) still had something to show: a
  // character other than a blank or a control, outside the control
  // sequences (the colour resets and cursor placing that end a screen
  // show nothing).
  bool Skip(bool wholeQueue);

  enum class Result {
    Done,    // everything due is written
    NoRoom,  // the descriptor took no more
    Failed,  // the write failed (errno tells) or took nothing
  };
  // Writes what is due at nowMs through write, which returns the bytes it
  // took or -1 with errno (EAGAIN: no room).
  Result Push(int64_t nowMs, const std::function<ssize_t(const char*, size_t)>& write);

  // When the next paced byte falls due (-1: nothing waits for its time).
  int64_t NextDueMs() const;
  // The last write found no room, and bytes are still queued.
  bool Blocked() const { return blocked_ && !Empty(); }
  // When the caller last took bytes, or was owed none.
  int64_t LastProgressMs() const { return lastProgress_; }

 private:
  struct Span {
    uint64_t End;  // wire position where the piece ends
    Piece Kind;
  };
  struct Walked {
    uint64_t Pos;
    uint64_t Units;
  };

  uint64_t End() const { return written_ + Size(); }
  unsigned char ByteAt(uint64_t pos) const {
    return static_cast<unsigned char>(buf_[head_ + static_cast<size_t>(pos - written_)]);
  }
  // From the head onwards: up to maxPos, and no further than the paced
  // characters allow (unpaced bytes cost none).
  Walked Walk(uint64_t maxUnits, uint64_t maxPos) const;
  void Consume(size_t count);
  // Where a byte leaves the control-sequence reading of the bytes before it.
  enum class Reading : uint8_t { Text, Escape, Sequence };
  static Reading Next(Reading state, unsigned char b, bool& shows);

  std::string buf_;
  size_t head_ = 0;        // buf_[head_..] is still to be written
  uint64_t written_ = 0;   // wire position of buf_[head_]
  bool blocked_ = false;
  int64_t lastProgress_ = 0;

  // Pacing. Spans cover the queued bytes (only while paced), from
  // spanStart_ on.
  int bps_ = 0;
  bool utf8_ = false;
  std::deque<Span> spans_;
  uint64_t spanStart_ = 0;
  int64_t paceFrom_ = 0;     // when the count of characters began
  uint64_t paceUnits_ = 0;   // characters let out since then
  bool restart_ = true;      // the next paced byte starts the count afresh
  int64_t lastPush_ = -1;    // when Push last ran
  uint64_t fullSpeedEnd_ = 0;
  uint64_t screenEnd_ = 0;
  Reading writtenReading_ = Reading::Text;  // after the bytes written so far (while paced)
};

}  // namespace glintra
