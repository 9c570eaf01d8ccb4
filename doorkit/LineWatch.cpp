// The door's watches while output to the caller waits: a caller whose
// terminal stopped taking bytes must not keep the node past the time or
// inactivity limit. The line runs the watch at every slice of a send that
// waits for room; the line itself watches the carrier and the stall.
#include "Door.h"
#include "DoorOutputInternal.h"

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
}

int PendingOutputFd() {
  auto& s = Session();
  auto& rt = Runtime();
  if (s.LocalOnly != 0 || !rt.TheLine || rt.CarrierGone || !rt.TheLine->OutputPending()) {
    return -1;
  }
  return rt.TheLine->OutputFd();
}

}  // namespace glintra
