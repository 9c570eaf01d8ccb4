#include "Line.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace glintra {

// A loss raised while the event is off is dropped: the next call that finds
// the carrier still down raises it again.
void Line::DeliverCarrier() {
  if (!raised_) return;
  raised_ = false;
  if (enabled_ && handler_) handler_();
}

bool Line::ReadWaiting(std::string& out) {
  const int c = ReadChar();
  if (c <= 0) return false;
  out += static_cast<char>(c);
  return true;
}

bool IsOpenDescriptor(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }

bool IsSocketDescriptor(int fd) {
  struct stat st {};
  return IsOpenDescriptor(fd) && fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace glintra
