// The one way the door blocks: until a descriptor is ready, the earliest of
// the moments it was given comes on the door's clock, or a hang-up signal
// arrives. Whoever waits says what may end the wait; nothing wakes it on a
// timer of its own, so a door with nothing to do sleeps until its next real
// deadline.
#pragma once

#include <poll.h>

#include <cstdint>

namespace glintra {

class Clock;

class WaitSet {
 public:
  explicit WaitSet(Clock& clock) : clock_(clock) {}

  // Wake when fd has bytes to read (or hangs up); a negative fd is left out.
  void ForInput(int fd) { Add(fd, POLLIN); }
  // Wake when fd takes bytes again.
  void ForRoom(int fd) { Add(fd, POLLOUT); }
  // Wake by this moment of the clock (milliseconds, as Clock::Millis) at the
  // latest; the earliest one given counts, a negative one is none.
  void Until(int64_t ms);
  // The same, ms from now.
  void Within(int64_t ms);
  int64_t Deadline() const { return until_; }

  // Blocks once. Returns what the clock's poll returned (0: the deadline
  // came). A hang-up signal ends the wait at once, even one that came just
  // before it began.
  int Block();
  // After Block: what was found on fd (its poll revents; 0 for none).
  short Events(int fd) const;

 private:
  void Add(int fd, short events);

  static constexpr int kMost = 6;
  Clock& clock_;
  pollfd fds_[kMost + 1] = {};  // and the hang-up signals' pipe
  nfds_t count_ = 0;
  int64_t until_ = -1;
};

}  // namespace glintra
