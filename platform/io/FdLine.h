// What the standard-streams, serial-device and socket lines share: bytes
// read in chunks without waiting, output through the line's
// queue (OutputQueue: held until a flush, paced on a modem-speed line, never
// blocking the door for long), and carrier loss on end of file, hang-up, a
// hang-up signal or a caller who stopped reading.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Clock.h"
#include "Line.h"
#include "OutputQueue.h"

namespace glintra {

class FdLine : public Line {
 public:
  bool CharReady() override;
  int ReadChar() override;
  bool ReadWaiting(std::string& out) override;
  bool NoCarrier() override;
  void SendString(std::string_view text) override;
  void Flush() override;
  int PollFd() const override { return closed_ || lost_ ? -1 : inFd_; }

  void SetClock(Clock* clock) override { clock_ = clock; }
  void SetSendWatch(std::function<void()> watch) override { watch_ = std::move(watch); }
  void SendWithoutWaiting() override { mayWait_ = false; }
  void HoldOutput() override { hold_ = true; }
  bool OutputPending() const override;
  int OutputFd() const override;
  int64_t OutputDueMs() const override;
  void DrainOutput() override;
  void Hurry() override;
  void SetPace(int bps, PaceUnit unit) override;
  void EndOfScreen() override { queue_.MarkScreen(); }

  // Most bytes kept waiting for the caller before a send waits: room for
  // what is held back for the next flush (OutputQueue::kHoldLimit) and as
  // much again that the caller has not taken yet.
  static constexpr size_t kQueueLimit = 2 * OutputQueue::kHoldLimit;

 protected:
  // ownFiles: inFd and outFd are open files of the line's own, made
  // non-blocking for good (a socket needs none: it is read and written
  // without waiting as it is); they are read and written at once, with no
  // look first and no flags switched around a write.
  FdLine(int inFd, int outFd, bool ownFiles = false);

  // The carrier-detect line where the device has one.
  virtual bool ModemCarrier() { return true; }
  // Throws away what the device holds unread.
  virtual void DiscardInput() = 0;
  // Turns bytes read into bytes for the door (telnet takes its commands
  // out here); the default keeps them as they are.
  virtual void Decode(const char* data, size_t size, std::string& out) { out.append(data, size); }
  // Turns bytes the door sends into bytes for the wire, handed to Queue.
  virtual void Encode(std::string_view text) { Queue(text); }

  bool Down() { return lost_ || HangupSignalled() || !ModemCarrier(); }
  void MarkClosed() { closed_ = true; }
  bool Closed() const { return closed_; }
  int InFd() const { return inFd_; }
  void Lose() { lost_ = true; }
  // Adds wire bytes to the output queue.
  void Queue(std::string_view bytes, OutputQueue::Piece piece = OutputQueue::Piece::Data);
  // Reads what waits and passes it through Decode, for DiscardInput.
  // Reads at most `most` bytes; false when nothing more waits.
  bool ReadDecoded(std::string& out, size_t most);
  // For Close: waits (on the clock) while the caller still takes output,
  // giving up after a few seconds without progress; the rest is dropped.
  void FinishOutput();

 private:
  enum class Got { Bytes, Nothing, Interrupted };
  Clock& TheClock();
  // One read of what waits, decoded into out; notes end of file and
  // hang-up. With skips, caller bytes that come while a paced screen is
  // going out skip its pacing and are dropped.
  Got ReadOnce(std::string& out, size_t most, bool skips);
  // Reads what waits into the buffer of CharReady and ReadChar.
  void Fill();
  bool SkipsPacing() const;
  ssize_t WriteSome(const char* data, size_t size);
  // The descriptor's own flags back after a batch of writes.
  void EndWrites();
  // Writes what is due and the caller takes now; gone after stallMs
  // without progress.
  void Push(int64_t stallMs);
  // One slice of waiting for room to write (or for a paced byte's time).
  void WaitForRoom(int64_t untilMs);
  void RunWatch();

  int inFd_;
  int outFd_;
  bool inSocket_ = false;
  bool outSocket_ = false;
  bool ownFiles_ = false;
  // Flags of the output descriptor as found (read at the first write), and
  // whether a batch of writes has made it non-blocking for the while: its
  // open file may be shared with the BBS, which would not expect its flags
  // changed for longer.
  int outFlags_ = -1;
  bool madeNonBlocking_ = false;
  bool closed_ = false;
  bool lost_ = false;  // end of file or hang-up seen: it never comes back
  std::string buffer_;
  size_t next_ = 0;

  OutputQueue queue_;
  bool hold_ = false;
  bool mayWait_ = true;
  bool waiting_ = false;  // a send is waiting (the watch runs inside it)
  int64_t lastWatch_ = 0;
  Clock* clock_ = nullptr;
  std::unique_ptr<Clock> ownClock_;
  std::function<void()> watch_;
};

}  // namespace glintra
