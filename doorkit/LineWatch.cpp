// The door's side of the caller's line while output waits: the line holds
// what the door sends until the door flushes it, which every wait of the
// door does first (FlushCallerLine); a caller whose terminal stopped taking
// bytes must not keep the node past the time or inactivity limit, so the
// line runs the watch at every slice of a send that waits for room; the
// line itself watches the carrier and the stall.
#include "Door.h"
#include "DoorOutputInternal.h"
#include "Wait.h"

namespace glintra {

namespace {

void WatchWhileSending() {
  UpdateTimeValues();
  WatchLimits();
}

}  // namespace

void WatchLine(Line& line) {
  line.SetClock(&DoorClock());
  line.SetSendWatch(WatchWhileSending);
  line.HoldOutput();
}

void FlushCallerLine(WaitSet& wait) {
  auto& s = Session();
  auto& rt = Runtime();
  if (s.LocalOnly != 0 || !rt.TheLine || rt.CarrierGone) return;
  Line& line = *rt.TheLine;
  line.DrainOutput();
  // Output the caller has not taken yet goes on while the door waits.
  wait.ForRoom(line.OutputFd());
  wait.Until(line.OutputDueMs());
}

}  // namespace glintra
