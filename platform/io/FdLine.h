// What the standard-streams line and the serial-device line share: bytes
// read through a small buffer after poll() says they wait, writes that
// finish or find the carrier gone, and carrier loss on end of file, hang-up
// or a hang-up signal.
#pragma once

#include <string>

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

 protected:
  FdLine(int inFd, int outFd) : inFd_(inFd), outFd_(outFd) {}

  // The carrier-detect line where the device has one.
  virtual bool ModemCarrier() { return true; }
  // Throws away what the device holds unread.
  virtual void DiscardInput() = 0;

  bool Down() { return lost_ || HangupSignalled() || !ModemCarrier(); }
  void MarkClosed() { closed_ = true; }
  bool Closed() const { return closed_; }
  int InFd() const { return inFd_; }
  // Reads what waits into the buffer; notes end of file and hang-up.
  void Fill();
  void Lose() { lost_ = true; }

 private:
  // Waits for room to write; false when the carrier went meanwhile.
  bool WaitWritable();

  int inFd_;
  int outFd_;
  bool closed_ = false;
  bool lost_ = false;  // end of file or hang-up seen: it never comes back
  std::string buffer_;
  size_t next_ = 0;
};

}  // namespace glintra
