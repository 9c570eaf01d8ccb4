// The door's one wait on a simulated clock: it sleeps exactly until the
// earliest moment it was given, a descriptor ends it early, and a hang-up
// signal ends it at once, even one that came just before the wait began.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "Clock.h"
#include "IoTestSupport.h"
#include "Line.h"
#include "Wait.h"

namespace glintra {
namespace {

TEST(WaitTest, SleepsUntilTheEarliestMomentGiven) {
  SimulatedClock clock{DateTime{2026, 12, 23, 10, 0, 0}};
  clock.Advance(500);
  WaitSet wait(clock);
  wait.Until(90000);
  wait.Within(30000);  // 30500: the earliest
  wait.Until(-1);      // none
  wait.Until(60000);
  EXPECT_EQ(wait.Deadline(), 30500);
  EXPECT_EQ(wait.Block(), 0);
  EXPECT_EQ(clock.Millis(), 30500);
}

TEST(WaitTest, ADescriptorEndsTheWaitAndSaysWhatItFound) {
  SimulatedClock clock{DateTime{2026, 12, 23, 10, 0, 0}};
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(write(p[1], "k", 1), 1);
  WaitSet wait(clock);
  wait.ForInput(p[0]);
  wait.ForInput(-1);  // left out
  wait.Within(300000);
  EXPECT_EQ(wait.Block(), 1);
  EXPECT_EQ(clock.Millis(), 0);
  EXPECT_TRUE(wait.Events(p[0]) & POLLIN);
  close(p[0]);
  close(p[1]);
}

TEST(WaitTest, AHangUpSignalEndsAWaitThatBeganAfterIt) {
  // In a child: the signal handlers are the whole program's.
  const int code = test::RunInChild([] {
    InstallHangupSignals();
    SimulatedClock clock{DateTime{2026, 12, 23, 10, 0, 0}};
    // The signal comes between the door's last look at the flag and its
    // wait: the wait must not sleep its five minutes.
    raise(SIGHUP);
    if (!HangupSignalled()) return 10;
    WaitSet wait(clock);
    wait.Within(300000);
    if (wait.Block() <= 0) return 11;
    if (clock.Millis() != 0) return 12;
    // Woken once: the next wait sleeps as told.
    WaitSet next(clock);
    next.Within(1000);
    if (next.Block() != 0 || clock.Millis() != 1000) return 13;
    ResetHangupSignalForTest();
    raise(SIGTERM);
    WaitSet again(clock);
    again.Within(300000);
    if (again.Block() <= 0 || clock.Millis() != 1000) return 14;
    return HangupSignalled() ? 0 : 15;
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace glintra
