// Stands in for syslog(3) in a program it is preloaded into (LD_PRELOAD):
// each message goes, as "IDENT: MESSAGE" and a line end, to the end of the
// file GLINTRA_TEST_SYSLOG names, so that a test can read what a program
// told the system log without a log daemon on the machine.
//
// <syslog.h> is left out on purpose: its declarations carry attributes that
// these definitions need not repeat. Both the plain entry points and the
// ones _FORTIFY_SOURCE turns calls into are given.
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

const char* g_ident = "";

void Append(const char* format, va_list args) {
  const char* path = std::getenv("GLINTRA_TEST_SYSLOG");
  if (path == nullptr || *path == '\0') return;
  char message[2048];
  std::vsnprintf(message, sizeof message, format, args);
  char line[2200];
  int length = std::snprintf(line, sizeof line, "%s: %s\n", g_ident, message);
  if (length < 0) return;
  if (static_cast<size_t>(length) >= sizeof line) length = sizeof line - 1;
  const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ssize_t ignored = write(fd, line, static_cast<size_t>(length));
  (void)ignored;
  close(fd);
}

}  // namespace

extern "C" {

void openlog(const char* ident, int, int) { g_ident = ident != nullptr ? ident : ""; }
void closelog() {}

void vsyslog(int, const char* format, va_list args) { Append(format, args); }
void syslog(int, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Append(format, args);
  va_end(args);
}

void __vsyslog_chk(int, int, const char* format, va_list args) { Append(format, args); }
void __syslog_chk(int, int, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Append(format, args);
  va_end(args);
}

}  // extern "C"
