/*
 * Gives the program its wall time, elapsed milliseconds and waits through one Clock interface,
 * backed by the system clock, by a clock that runs at a chosen rate, or by one whose time moves on
 * when a wait runs out. Tick counts and the date and time texts are worked out in the base class
 * from Now() and Millis(), so they follow whichever clock is in use. MakeClockFromEnvironment
 * picks the scaled clock when its setting parses and the real one otherwise. The real clock shows
 * local time; the other two hold their start as epoch seconds and convert both ways in UTC, so no
 * time zone shifts it.
 */
#include "Clock.h"

#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace glintra {

namespace {

constexpr int kTicksPerTenSeconds = 182;  // the PC timer's 18.2 Hz

// Monotonic, so elapsed time does not jump when the system's date or time is set.
int64_t MonotonicMillis() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

DateTime FromTm(const tm& parts) {
  return DateTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                  parts.tm_hour,        parts.tm_min,     parts.tm_sec};
}

DateTime FromEpoch(int64_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  tm parts{};
  gmtime_r(&t, &parts);
  return FromTm(parts);
}

// The calendar of the last second a clock was asked for: the door asks the
// time many times a second, and the same second is the same date and time.
class LastSecond {
 public:
  template <typename Calendar>
  const DateTime& Of(int64_t second, Calendar calendar) {
    // known_ is needed because second_ starts at 0, which is itself a valid epoch second.
    if (second != second_ || !known_) {
      time_ = calendar(second);
      second_ = second;
      known_ = true;
    }
    return time_;
  }

 private:
  int64_t second_ = 0;
  bool known_ = false;
  DateTime time_;
};

class RealClock : public Clock {
 public:
  DateTime Now() override {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return last_.Of(ts.tv_sec, [](int64_t second) {
      const time_t t = static_cast<time_t>(second);
      tm parts{};
      localtime_r(&t, &parts);
      return FromTm(parts);
    });
  }
  int64_t Millis() override { return MonotonicMillis() - begin_; }
  int MillisOfSecond() override {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int>(ts.tv_nsec / 1000000);
  }
  int Poll(pollfd* fds, nfds_t count, int timeoutMs) override {
    return poll(fds, count, timeoutMs);
  }

 private:
  int64_t begin_ = MonotonicMillis();
  LastSecond last_;
};

// Wall time runs scale times faster than real time; so do Millis() and the
// waits, so that all of the door's timing keeps its proportions.
class ScaledClock : public Clock {
 public:
  // Poll divides by the scale, so zero, negative, infinite and NaN values become 1.
  ScaledClock(DateTime start, double scale)
      : startEpoch_(EpochOf(start)), scale_(scale > 0 && std::isfinite(scale) ? scale : 1.0) {}
  DateTime Now() override { return last_.Of(startEpoch_ + Millis() / 1000, FromEpoch); }
  int64_t Millis() override {
    // At scale 60 one real second gives 60000 here, which moves Now() on by a minute.
    return static_cast<int64_t>(static_cast<double>(MonotonicMillis() - begin_) * scale_);
  }
  int Poll(pollfd* fds, nfds_t count, int timeoutMs) override {
    if (timeoutMs < 0) return poll(fds, count, -1);
    // Rounded up, so that a wait never ends before its time on this clock.
    double real = std::ceil(timeoutMs / scale_);
    return poll(fds, count, real > 1e9 ? 1000000000 : static_cast<int>(real));
  }

 private:
  int64_t startEpoch_;
  double scale_;
  int64_t begin_ = MonotonicMillis();
  LastSecond last_;
};

bool ValidDateTime(const DateTime& t) {
  if (t.Year < 1900 || t.Year > 9999 || t.Month < 1 || t.Month > 12 || t.Day < 1) return false;
  if (t.Hour < 0 || t.Hour > 23 || t.Minute < 0 || t.Minute > 59) return false;
  if (t.Second < 0 || t.Second > 59) return false;
  // The day must exist in its month: it comes back unchanged from the calendar.
  DateTime round = FromEpoch(EpochOf(t));
  return round.Day == t.Day && round.Month == t.Month;
}

}  // namespace

int64_t EpochOf(const DateTime& t) {
  tm parts{};
  parts.tm_year = t.Year - 1900;
  parts.tm_mon = t.Month - 1;
  parts.tm_mday = t.Day;
  parts.tm_hour = t.Hour;
  parts.tm_min = t.Minute;
  parts.tm_sec = t.Second;
  return static_cast<int64_t>(timegm(&parts));
}


// 55 ms gives 55 * 182 / 10000 = 1 tick; 54 ms still gives 0.
uint32_t Clock::Ticks() { return static_cast<uint32_t>(Millis() * kTicksPerTenSeconds / 10000); }

// At the exact start of a second this is 1000, not 0.
int Clock::MillisToNextSecond() { return 1000 - MillisOfSecond(); }

std::string Clock::TimeText() {
  DateTime t = Now();
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.Hour, t.Minute, t.Second);
  return text;
}

std::string Clock::DateText() {
  DateTime t = Now();
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.Month, t.Day, t.Year);
  return text;
}

int Clock::SecondsSinceMidnight() {
  DateTime t = Now();
  return t.Hour * 3600 + t.Minute * 60 + t.Second;
}

int Clock::MinuteOfDay() {
  DateTime t = Now();
  return t.Hour * 60 + t.Minute;
}

std::unique_ptr<Clock> MakeRealClock() { return std::make_unique<RealClock>(); }

SimulatedClock::SimulatedClock(DateTime start) : startEpoch_(EpochOf(start)) {}

DateTime SimulatedClock::Now() { return FromEpoch(startEpoch_ + millis_ / 1000); }

int SimulatedClock::Poll(pollfd* fds, nfds_t count, int timeoutMs) {
  // An endless wait cannot be simulated: only a descriptor can end it.
  if (timeoutMs < 0) return poll(fds, count, -1);
  // The descriptors are only looked at, without waiting. If none is ready the whole timeout passes
  // at once on this clock; a ready descriptor or an error leaves the time as it was.
  int ready = poll(fds, count, 0);
  if (ready == 0) Advance(timeoutMs);
  return ready;
}

std::unique_ptr<Clock> MakeScaledClock(DateTime start, double scale) {
  return std::make_unique<ScaledClock>(start, scale);
}

bool ParseClockSetting(const std::string& text, DateTime& start, double& scale) {
  DateTime t;
  int used = 0;
  // Accepts a text such as "2024-01-31 12:00:00*60", the factor being optional. sscanf does not
  // count %n in its result, hence 6; used is where the factor begins.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &t.Year, &t.Month, &t.Day, &t.Hour,
                  &t.Minute, &t.Second, &used) != 6 ||
      !ValidDateTime(t)) {
    return false;
  }
  double factor = 1.0;
  std::string rest = text.substr(static_cast<size_t>(used));
  if (!rest.empty()) {
    if (rest[0] != '*' || rest.size() < 2) return false;
    char* end = nullptr;
    factor = std::strtod(rest.c_str() + 1, &end);
    // The number must run to the end of the text, and !(factor > 0) refuses NaN as well. start and
    // scale are written only after every check, so a failed parse leaves them untouched.
    if (*end != '\0' || !(factor > 0) || !std::isfinite(factor)) return false;
  }
  start = t;
  scale = factor;
  return true;
}

std::unique_ptr<Clock> MakeClockFromEnvironment() {
  const char* setting = std::getenv("GLINTRA_CLOCK");
  DateTime start;
  double scale = 1.0;
  if (setting == nullptr || !ParseClockSetting(setting, start, scale)) return MakeRealClock();
  return MakeScaledClock(start, scale);
}

}  // namespace glintra
