/*
 * Merges descriptors and deadlines into one poll on the clock, adding the hang-up wake descriptor
 * to each wait.
 */
#include "Wait.h"

#include <climits>

#include "Clock.h"
#include "Line.h"

namespace glintra {

void WaitSet::Add(int fd, short events) {
  if (fd < 0) return;
  for (nfds_t i = 0; i < count_; ++i) {
    if (fds_[i].fd == fd) {
      // One entry per descriptor, so Events finds its input and room bits together.
      fds_[i].events |= events;
      return;
    }
  }
  if (count_ < kMost) fds_[count_++] = {fd, events, 0};
}

void WaitSet::Until(int64_t ms) {
  if (ms >= 0 && (until_ < 0 || ms < until_)) until_ = ms;
}

void WaitSet::Within(int64_t ms) { Until(clock_.Millis() + (ms < 0 ? 0 : ms)); }

int WaitSet::Block() {
  nfds_t count = count_;
  const int wake = HangupWakeFd();
  // Takes the slot past count_, which itself stays put, so the next Block adds it afresh.
  if (wake >= 0) fds_[count++] = {wake, POLLIN, 0};
  int timeout = -1;
  if (until_ >= 0) {
    // With until_ 5000 and the clock at 5200, left is -200 and the timeout 0.
    const int64_t left = until_ - clock_.Millis();
    timeout = left <= 0 ? 0 : (left > INT_MAX ? INT_MAX : static_cast<int>(left));
  }
  for (nfds_t i = 0; i < count; ++i) fds_[i].revents = 0;
  const int ready = clock_.Poll(count > 0 ? fds_ : nullptr, count, timeout);
  if (wake >= 0 && count > count_ && fds_[count_].revents != 0) DrainHangupWake();
  return ready;
}

short WaitSet::Events(int fd) const {
  for (nfds_t i = 0; i < count_; ++i) {
    if (fds_[i].fd == fd) return fds_[i].revents;
  }
  return 0;
}

}  // namespace glintra
