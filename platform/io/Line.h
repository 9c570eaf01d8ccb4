// The line to the caller: the serial kit's operations on Linux.
//   - standard streams (the BBS's own I/O layer in place of a FOSSIL driver),
//   - a serial device with termios and the modem lines,
//   - a connected socket, with or without telnet,
//   - an inactive line (port 0).
// Output to the caller goes through the line's queue (OutputQueue): a send
// only queues, and the queue is written when the door flushes it
// (DrainOutput: it waits for a key, pauses or ends) or once 16 KB have
// gathered; a send waits only while the queue is full, in slices of the
// door's clock, running the send watch. A caller who takes nothing for
// kCallerStallSeconds counts as gone (carrier lost). A paced line (SetPace)
// delivers at a modem's speed. Carrier loss raised inside a call is
// recorded and handed to the carrier handler after that call returns, by
// the caller of the kit (DeliverCarrier).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace glintra {

class Clock;

// A caller who takes no byte of pending output for this long (seconds of the
// door's clock) has gone: the line reports carrier loss.
constexpr int kCallerStallSeconds = 60;

class Line {
 public:
  virtual ~Line() = default;

  virtual void Close() = 0;                       // CloseComm: settings back as found
  virtual void Flush() = 0;                       // FlushComm: discard what was received
  virtual bool CharReady() = 0;                   // raises carrier loss when the carrier is down
  virtual int ReadChar() = 0;                     // next byte, 0 at once when none waits
  // Appends the bytes that wait now (one read of the device at most);
  // false when none came. Raises carrier loss as CharReady does. The
  // default takes one byte through ReadChar.
  virtual bool ReadWaiting(std::string& out);
  virtual bool NoCarrier() = 0;                   // CommNoCarrier
  virtual void SendString(std::string_view) = 0;  // stops and raises carrier loss when down
  virtual int PollFd() const = 0;                 // descriptor to wait on, -1 for none

  // The caller's window as the telnet client last told it (NAWS); false
  // when the line has no such report.
  virtual bool WindowSize(int& /*columns*/, int& /*rows*/) const { return false; }

  // The clock that times the waits for output and the stall limit (the
  // machine's clock until one is set; it must outlive the line).
  virtual void SetClock(Clock* /*clock*/) {}
  // Run at every slice of a send that waits for room in a full queue, so
  // that the door's time and inactivity limits still act. It may throw to
  // end the program; it is never run from inside itself.
  virtual void SetSendWatch(std::function<void()> /*watch*/) {}
  // From now on a send only queues (up to 16 KB): the queue is written at
  // the next DrainOutput, which whoever holds output must call whenever it
  // waits, pauses or ends, so that a screen leaves in one write. Without
  // it a send writes what the caller takes at once.
  virtual void HoldOutput() {}
  // From now on a send never waits: what does not fit the queue is dropped.
  // For the way out, which must not hang on a caller who stopped reading.
  virtual void SendWithoutWaiting() {}
  // Bytes offered to the caller and not taken yet (or waiting for their
  // paced moment); what a send only queued for the next flush is not
  // counted. OutputFd: the descriptor to wait on (POLLOUT) for room, -1 when
  // there is none to wait for.
  virtual bool OutputPending() const { return false; }
  virtual int OutputFd() const { return -1; }
  // The moment of the line's clock by which DrainOutput must run again: a
  // paced byte falls due, or a caller who takes nothing reaches the stall
  // limit (-1: none).
  virtual int64_t OutputDueMs() const { return -1; }
  // Flushes: writes what is due and the caller takes now, without waiting;
  // a stall past the limit counts as carrier lost (raised by the next call
  // that looks).
  virtual void DrainOutput() {}
  // Flushes what is queued at full speed, pacing or not.
  virtual void Hurry() { DrainOutput(); }

  // Paces what the caller receives to bps bits per second, 10 bits for
  // each byte the door sends (not for the bytes of their encoding on the
  // wire); 0 for full speed.
  enum class PaceUnit { Byte, Utf8Character };
  virtual void SetPace(int /*bps*/, PaceUnit /*unit*/ = PaceUnit::Byte) {}
  // What was sent so far is a screen: a key the caller presses while it is
  // still being paced sends the rest at full speed and is dropped.
  virtual void EndOfScreen() {}
  // How often the carrier must be looked at, for a line whose carrier no
  // wait can see (milliseconds; -1: the line's own events tell).
  virtual int CarrierCheckMs() const { return -1; }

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

// DOOR32.SYS comm type 1: fd is an inherited descriptor of a serial device
// the BBS has open. Handled as OpenSerialLine handles its device (settings
// remembered and put back, carrier from CD), but never opened or closed
// here. Throws RunTimeError 52 when fd is not open.
std::unique_ptr<Line> OpenSerialLineOnFd(int fd);

// The caller on a connected stream socket (inherited from the BBS or made by
// ConnectLoopback). With Telnet the door offers WILL ECHO, WILL
// SUPPRESS-GO-AHEAD and BINARY both ways, accepts NAWS, refuses every other
// option; commands and subnegotiations never reach the input (Erase
// Character comes as Backspace, Erase Line as Ctrl-U, Are You There is
// answered), IAC IAC is 0xFF, CR NUL and CR LF are one CR, and 0xFF is
// doubled on output. Carrier is lost on end of file, a reset, a broken
// pipe, POLLHUP or POLLERR.
// Throws RunTimeError 52 when fd is not an open socket.
struct SocketLineOptions {
  bool Telnet = true;
};
std::unique_ptr<Line> OpenSocketLine(int fd, const SocketLineOptions& options);

// What a descriptor the BBS handed over is: open at all, and a socket.
bool IsOpenDescriptor(int fd);
bool IsSocketDescriptor(int fd);

// A socket connected to 127.0.0.1:port (close-on-exec). Throws RunTimeError:
// 52 for a port outside 1-65535, else the number of the failure's errno.
int ConnectLoopback(int port);

// The caller's terminal speaks UTF-8: bytes sent go out as the UTF-8 of
// their code page 437 glyphs (the local screen's table; NUL, BEL, BS, TAB,
// LF, FF, CR and ESC stay as they are), and UTF-8 received comes in as code
// page 437 (characters it lacks and malformed bytes are dropped; a sequence
// split over reads waits for its end).
std::unique_ptr<Line> WithUtf8(std::unique_ptr<Line> inner);

// Port 0: sends nothing, receives nothing, carrier present.
std::unique_ptr<Line> MakeInactiveLine();

// SIGHUP and SIGTERM mean the BBS saw the caller go: they are noted here and
// every line reports carrier loss from then on. SIGPIPE is ignored. A
// signal also makes HangupWakeFd readable (-1 before the signals are
// installed), so that a wait that began just before it still ends;
// DrainHangupWake empties it again.
void InstallHangupSignals();
bool HangupSignalled();
int HangupWakeFd();
void DrainHangupWake();
void ResetHangupSignalForTest();

}  // namespace glintra
