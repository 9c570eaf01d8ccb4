// Time comes from here: wall time of day and date (local), a monotonic
// millisecond count, the 18.2 Hz BIOS-style tick count, and the one place
// where the programs block. A simulated clock lets tests run hours of door
// time without waiting.
#pragma once

#include <poll.h>

#include <cstdint>
#include <memory>
#include <string>

namespace glintra {

struct DateTime {
  int Year = 1980, Month = 1, Day = 1;
  int Hour = 0, Minute = 0, Second = 0;
};

// Seconds of a wall-clock time counted as if it were UTC, so that two local
// times can be taken from each other without time zones.
int64_t EpochOf(const DateTime& t);

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() = 0;    // local wall time
  virtual int64_t Millis() = 0;  // monotonic milliseconds
  // Blocks until one of fds is ready or timeoutMs (>= 0) of this clock's
  // time has passed; returns what poll() returns. A simulated clock polls
  // without waiting and, when nothing is ready, advances by timeoutMs.
  virtual int Poll(pollfd* fds, nfds_t count, int timeoutMs) = 0;

  // Milliseconds into the wall clock's current second (0-999). The default
  // fits clocks whose wall time is derived from Millis().
  virtual int MillisOfSecond() { return static_cast<int>(Millis() % 1000); }

  // Ticks of the PC timer: 18.2 per second since the clock began.
  uint32_t Ticks();
  // Milliseconds until the wall clock's next whole second.
  int MillisToNextSecond();

  // "HH:MM:SS", "MM-DD-YYYY" as the BASIC TIME$ / DATE$ give them.
  std::string TimeText();
  std::string DateText();
  int SecondsSinceMidnight();
  int MinuteOfDay();
};

// The machine's clock.
std::unique_ptr<Clock> MakeRealClock();

// A clock that starts at start and moves only when told to or when a Poll
// finds nothing ready.
class SimulatedClock : public Clock {
 public:
  explicit SimulatedClock(DateTime start);
  DateTime Now() override;
  int64_t Millis() override { return millis_; }
  int Poll(pollfd* fds, nfds_t count, int timeoutMs) override;
  void Advance(int64_t ms) { millis_ += ms; }

 private:
  int64_t startEpoch_;  // seconds of start, as if UTC
  int64_t millis_ = 0;
};

// A wall clock that starts at start and runs `scale` times faster than real
// time (waits are real waits, divided by scale). For driving the real
// programs in tests: GLINTRA_CLOCK="YYYY-MM-DD HH:MM:SS[*scale]".
std::unique_ptr<Clock> MakeScaledClock(DateTime start, double scale);

// The real clock, or the one GLINTRA_CLOCK describes (a value that cannot be
// read gives the real clock; without "*scale" the clock runs at real speed).
// ParseClockSetting is the reading on its own: false for a bad value.
bool ParseClockSetting(const std::string& text, DateTime& start, double& scale);
std::unique_ptr<Clock> MakeClockFromEnvironment();

}  // namespace glintra
