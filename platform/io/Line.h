// The line to the caller: the serial kit's operations on Linux.
//   - standard streams (the BBS's own I/O layer in place of a FOSSIL driver),
//   - a serial device with termios and the modem lines,
//   - an inactive line (port 0).
// Carrier loss raised inside a call is recorded and handed to the carrier
// handler after that call returns, by the caller of the kit (DeliverCarrier).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace glintra {

class Line {
 public:
  virtual ~Line() = default;

  virtual void Close() = 0;                       // CloseComm: settings back as found
  virtual void Flush() = 0;                       // FlushComm: discard what was received
  virtual bool CharReady() = 0;                   // raises carrier loss when the carrier is down
  virtual int ReadChar() = 0;                     // next byte, 0 at once when none waits
  virtual bool NoCarrier() = 0;                   // CommNoCarrier
  virtual void SendString(std::string_view) = 0;  // stops and raises carrier loss when down
  virtual int PollFd() const = 0;                 // descriptor to wait on, -1 for none

  // The carrier-lost notification.
  void SetCarrierHandler(std::function<void()> handler) { handler_ = std::move(handler); }
  void EnableCarrierEvent(bool on) { enabled_ = on; }
  bool CarrierEventEnabled() const { return enabled_; }
  // Runs the handler once when a call raised carrier loss and the event is
  // enabled (a loss raised while it is disabled is dropped; the next call
  // that finds the carrier down raises it again). Kit users call it right
  // after every kit call.
  void DeliverCarrier();

 protected:
  void RaiseCarrierLost() { raised_ = true; }

 private:
  std::function<void()> handler_;
  bool enabled_ = false;
  bool raised_ = false;
};

// Standard streams: read fd 0, write fd 1. fossilStatus becomes 6484 when
// both descriptors are usable, else 0. When fd 0 is a terminal it is put in
// raw 8-bit mode and restored on Close and at exit.
std::unique_ptr<Line> OpenStdioLine(int& fossilStatus);

// COM port n: the device named by GLINTRA_COMn, else /dev/ttyS<n-1>. Raw
// mode, line speed kept, RTS/CTS + XON/XOFF, DTR and RTS raised, HUPCL off,
// carrier from CD (a device without modem lines has carrier until hang-up).
// Throws RunTimeError when the device cannot be opened.
std::unique_ptr<Line> OpenSerialLine(int port, int irq);

// Port 0: sends nothing, receives nothing, carrier present.
std::unique_ptr<Line> MakeInactiveLine();

// SIGHUP and SIGTERM mean the BBS saw the caller go: they are noted here and
// every line reports carrier loss from then on. SIGPIPE is ignored.
void InstallHangupSignals();
bool HangupSignalled();
void ResetHangupSignalForTest();

}  // namespace glintra
