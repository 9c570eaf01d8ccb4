/*
 * Checks a simulated clock, a scaled one and the machine's own, and the parsing of the setting
 * that chooses between them. Simulated time stands still between calls, so its tests compare exact
 * values; the scaled and real clocks run on while the test looks, so theirs mostly use bounds.
 * Where waiting matters, a pipe serves as the input: its read end becomes ready once the test
 * writes a byte to the other end.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "Clock.h"

namespace glintra {
namespace {

struct Pipe {
  Pipe() {
    // On failure both ends become -1, so the closes in the destructor fail with EBADF instead of
    // closing whatever number was in uninitialised memory.
    if (pipe(fd) != 0) fd[0] = fd[1] = -1;
  }
  ~Pipe() {
    close(fd[0]);
    close(fd[1]);
  }
  int fd[2];
};

TEST(SimulatedClock, TextsAndCountsOfTheDay) {
  SimulatedClock clock({1994, 7, 4, 13, 5, 9});
  EXPECT_EQ(clock.TimeText(), "13:05:09");
  EXPECT_EQ(clock.DateText(), "07-04-1994");
  EXPECT_EQ(clock.SecondsSinceMidnight(), 13 * 3600 + 5 * 60 + 9);
  EXPECT_EQ(clock.MinuteOfDay(), 13 * 60 + 5);
}

TEST(SimulatedClock, RunsAcrossMidnightAndMonthEnds) {
  // The first two cases differ by one millisecond: 1999 ms after 23:59:58 is 23:59:59.999, still
  // the old year, and 2000 ms is midnight. The February pair sets a leap year against a common
  // one.
  struct Case {
    DateTime start;
    int64_t advanceMs;
    const char* date;
    const char* time;
  } cases[] = {
      {{1999, 12, 31, 23, 59, 58}, 1999, "12-31-1999", "23:59:59"},
      {{1999, 12, 31, 23, 59, 58}, 2000, "01-01-2000", "00:00:00"},
      {{2024, 2, 28, 23, 59, 59}, 1000, "02-29-2024", "00:00:00"},
      {{2023, 2, 28, 23, 59, 59}, 1000, "03-01-2023", "00:00:00"},
      {{1994, 7, 4, 10, 0, 0}, 36LL * 3600 * 1000, "07-05-1994", "22:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.date) + " " + c.time);
    SimulatedClock clock(c.start);
    clock.Advance(c.advanceMs);
    EXPECT_EQ(clock.DateText(), c.date);
    EXPECT_EQ(clock.TimeText(), c.time);
  }
  SimulatedClock clock({1999, 12, 31, 23, 59, 59});
  EXPECT_EQ(clock.SecondsSinceMidnight(), 86399);
  clock.Advance(1000);
  EXPECT_EQ(clock.SecondsSinceMidnight(), 0);
  EXPECT_EQ(clock.MinuteOfDay(), 0);
}

TEST(SimulatedClock, TicksAtEighteenPointTwoPerSecond) {
  // Ticks are the elapsed milliseconds times 18.2 / 1000, rounded down: 54 ms gives 0.98 and so 0,
  // 55 ms gives 1.001 and so 1, and a full day gives 86400 * 18.2 = 1572480.
  struct Case {
    int64_t ms;
    uint32_t ticks;
  } cases[] = {
      {0, 0},
      {54, 0},
      {55, 1},
      {1000, 18},
      {10000, 182},
      {3600 * 1000, 65520},
      {86400LL * 1000, 1572480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    SimulatedClock clock({});
    clock.Advance(c.ms);
    EXPECT_EQ(clock.Ticks(), c.ticks);
  }
}

TEST(SimulatedClock, MillisToTheNextWholeSecond) {
  SimulatedClock clock({2000, 1, 1, 0, 0, 0});
  // On an exact second the answer is the full 1000, not 0, so a caller that sleeps for it does not
  // spin. After 250 + 749 = 999 ms one millisecond is left and the text still shows the old
  // second.
  EXPECT_EQ(clock.MillisToNextSecond(), 1000);
  clock.Advance(250);
  EXPECT_EQ(clock.MillisToNextSecond(), 750);
  clock.Advance(749);
  EXPECT_EQ(clock.MillisToNextSecond(), 1);
  EXPECT_EQ(clock.TimeText(), "00:00:00");
  clock.Advance(1);
  EXPECT_EQ(clock.MillisToNextSecond(), 1000);
  EXPECT_EQ(clock.TimeText(), "00:00:01");
}

TEST(SimulatedClock, PollAdvancesOnlyWhenNothingIsReady) {
  SimulatedClock clock({2000, 1, 1, 0, 0, 0});
  Pipe p;
  pollfd fd{p.fd[0], POLLIN, 0};
  // With the pipe empty the simulated wait takes its whole timeout, 1500 ms. Without descriptors
  // Poll is a plain sleep, which brings the total to 2000.
  EXPECT_EQ(clock.Poll(&fd, 1, 1500), 0);
  EXPECT_EQ(clock.Millis(), 1500);
  EXPECT_EQ(clock.Poll(nullptr, 0, 500), 0);
  EXPECT_EQ(clock.Millis(), 2000);

  ASSERT_EQ(write(p.fd[1], "x", 1), 1);
  EXPECT_EQ(clock.Poll(&fd, 1, 1000), 1);
  EXPECT_TRUE(fd.revents & POLLIN);
  EXPECT_EQ(clock.Millis(), 2000);
  EXPECT_EQ(clock.TimeText(), "00:00:02");
}

TEST(ScaledClock, RunsFasterThanRealTime) {
  auto clock = MakeScaledClock({1994, 7, 4, 23, 59, 0}, 1000);
  EXPECT_EQ(clock->DateText(), "07-04-1994");
  Pipe p;
  // At scale 1000 the 90 seconds carry 23:59:00 to 00:00:30, past midnight, which the changed date
  // below confirms.
  pollfd fd{p.fd[0], POLLIN, 0};
  // 90 seconds of door time in about 90 real milliseconds.
  EXPECT_EQ(clock->Poll(&fd, 1, 90000), 0);
  EXPECT_GE(clock->Millis(), 90000);
  EXPECT_EQ(clock->DateText(), "07-05-1994");
  ASSERT_EQ(write(p.fd[1], "x", 1), 1);
  EXPECT_EQ(clock->Poll(&fd, 1, 1000000), 1);
}

// The calendar of a second is kept for the next question in that second:
// asked over and over while the seconds go by, the clock never answers with
// one it has left.
TEST(ScaledClock, EachAnswerIsTheSecondItIsAt) {
  const DateTime start{1994, 7, 4, 23, 59, 58};
  // At this scale a clock second lasts 10 real microseconds, so 300 of them take some 3 ms, and
  // the start two seconds before midnight puts a date change early in the run.
  auto clock = MakeScaledClock(start, 100000);
  int64_t last = -1, seconds = 0;
  for (int i = 0; i < 20000 && seconds < 300; ++i) {
    // The clock moves between calls, so the second that Now gives can only be bracketed by
    // readings taken just before and just after it.
    const int64_t before = clock->Millis() / 1000;
    const DateTime now = clock->Now();
    const int64_t after = clock->Millis() / 1000;
    seconds = EpochOf(now) - EpochOf(start);
    ASSERT_GE(seconds, before);
    ASSERT_LE(seconds, after);
    ASSERT_GE(seconds, last);
    last = seconds;
  }
  EXPECT_GE(seconds, 2) << "the clock never reached the next day";
}

TEST(ParseClockSetting, ReadsStartAndScale) {
  // Without a "*" part the scale is 1. Impossible dates and times, trailing text and a scale that
  // is missing, zero, negative or not a number are refused.
  struct Case {
    const char* text;
    bool ok;
    DateTime start;
    double scale;
  } cases[] = {
      {"1994-07-04 13:05:09", true, {1994, 7, 4, 13, 5, 9}, 1.0},
      {"1994-07-04 23:59:30*60", true, {1994, 7, 4, 23, 59, 30}, 60.0},
      {"2024-02-29 00:00:00*0.5", true, {2024, 2, 29, 0, 0, 0}, 0.5},
      {"", false, {}, 0},
      {"now", false, {}, 0},
      {"1994-13-04 13:05:09", false, {}, 0},
      {"2023-02-29 00:00:00", false, {}, 0},
      {"1994-07-04 24:00:00", false, {}, 0},
      {"1994-07-04 13:05", false, {}, 0},
      {"1994-07-04 13:05:09*", false, {}, 0},
      {"1994-07-04 13:05:09*0", false, {}, 0},
      {"1994-07-04 13:05:09*-2", false, {}, 0},
      {"1994-07-04 13:05:09*fast", false, {}, 0},
      {"1994-07-04 13:05:09 junk", false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DateTime start;
    double scale = -1;
    ASSERT_EQ(ParseClockSetting(c.text, start, scale), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(start.Year, c.start.Year);
    EXPECT_EQ(start.Month, c.start.Month);
    EXPECT_EQ(start.Day, c.start.Day);
    EXPECT_EQ(start.Hour, c.start.Hour);
    EXPECT_EQ(start.Minute, c.start.Minute);
    EXPECT_EQ(start.Second, c.start.Second);
    EXPECT_EQ(scale, c.scale);
  }
}

TEST(MakeClockFromEnvironment, UsesTheSettingOrTheRealClock) {
  setenv("GLINTRA_CLOCK", "1994-07-04 13:05:09", 1);
  EXPECT_EQ(MakeClockFromEnvironment()->DateText(), "07-04-1994");
  // Minute 65 makes the setting invalid, and the clock falls back to the machine's time,
  // recognised by its year not being 1994.
  setenv("GLINTRA_CLOCK", "1994-07-04 13:65:09", 1);
  EXPECT_NE(MakeClockFromEnvironment()->Now().Year, 1994);
  unsetenv("GLINTRA_CLOCK");
  EXPECT_NE(MakeClockFromEnvironment()->Now().Year, 1994);
}

TEST(RealClock, FollowsTheMachine) {
  auto clock = MakeRealClock();
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  EXPECT_EQ(clock->Now().Year, local.tm_year + 1900);
  EXPECT_GE(clock->MillisToNextSecond(), 1);
  EXPECT_LE(clock->MillisToNextSecond(), 1000);
  Pipe p;
  ASSERT_EQ(write(p.fd[1], "x", 1), 1);
  pollfd fd{p.fd[0], POLLIN, 0};
  EXPECT_EQ(clock->Poll(&fd, 1, 10000), 1);
  EXPECT_GE(clock->Millis(), 0);
}

}  // namespace
}  // namespace glintra
