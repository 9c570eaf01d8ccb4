// What the standard-streams, serial-device and socket lines share: bytes
// read through a small buffer after poll() says they wait, output through a
// bounded queue that never blocks the door for long, and carrier loss on
// end of file, hang-up, a hang-up signal or a caller who stopped reading.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Clock.h"
#include "Line.h"

namespace glintra {

class FdLine : public Line {
 public:
  bool CharReady() override;
  int ReadChar() override;
  bool NoCarrier() override;
  void SendString(std::string_view text) override;
  void Flush() override;
  int PollFd() const override { return closed_ || lost_ ? -1 : inFd_; }

  void SetClock(Clock* clock) override { clock_ = clock; }
  void SetSendWatch(std::function<void()> watch) override { watch_ = std::move(watch); }
  void SendWithoutWaiting() override { mayWait_ = false; }
  bool OutputPending() const override { return pending_ > 0 && !lost_ && !closed_; }
  int OutputFd() const override { return closed_ || lost_ ? -1 : outFd_; }
  void DrainOutput() override;

  // Most bytes kept waiting for the caller before a send waits.
  static constexpr size_t kQueueLimit = 16 * 1024;

 protected:
  FdLine(int inFd, int outFd);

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
  // Reads what waits into the buffer; notes end of file and hang-up.
  void Fill();
  void Lose() { lost_ = true; }
  // Adds wire bytes to the output queue.
  void Queue(std::string_view bytes);
  // Reads what waits and passes it through Decode, for DiscardInput.
  // Reads at most `most` bytes; false when nothing more waits.
  bool ReadDecoded(std::string& out, size_t most);
  // For Close: waits (on the clock) while the caller still takes output,
  // giving up after a few seconds without progress; the rest is dropped.
  void FinishOutput();

 private:
  Clock& TheClock();
  ssize_t WriteSome(const char* data, size_t size);
  // Writes what the caller takes now; gone after stallMs without progress.
  void Push(int64_t stallMs);
  // One slice of waiting for room to write.
  void WaitForRoom(int sliceMs);
  void DropOutput();

  int inFd_;
  int outFd_;
  bool inSocket_ = false;
  bool outSocket_ = false;
  bool closed_ = false;
  bool lost_ = false;  // end of file or hang-up seen: it never comes back
  std::string buffer_;
  size_t next_ = 0;

  std::string out_;  // wire bytes not yet written, from outAt_
  size_t outAt_ = 0;
  size_t pending_ = 0;
  int64_t lastTaken_ = 0;  // clock millis when the caller last took bytes
  bool mayWait_ = true;
  bool waiting_ = false;  // a send is waiting (the watch runs inside it)
  Clock* clock_ = nullptr;
  std::unique_ptr<Clock> ownClock_;
  std::function<void()> watch_;
};

}  // namespace glintra
