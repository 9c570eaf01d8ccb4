// Opening a file without a signal cutting it short, a file descriptor
// closed on every way out, and writing all of a piece at an offset: what
// the file code here, the lines and the door's own files share.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace glintra {

// open(2), tried again when a signal interrupts it; -1 with errno set on
// failure.
inline int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

class FdGuard {
 public:
  explicit FdGuard(int fd) : fd_(fd) {}
  ~FdGuard() {
    if (fd_ >= 0) close(fd_);
  }
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  int Get() const { return fd_; }
  // Closes now: false when the close reports a write that failed.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || close(fd) == 0;
  }

 private:
  int fd_;
};

// Writes all of data at offset on; done says how much went out. errno of a
// failure otherwise (a write that makes no progress counts as a full disk).
int WriteAllAt(int fd, off_t offset, std::string_view data, size_t& done);

}  // namespace glintra
