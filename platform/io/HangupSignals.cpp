#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "Line.h"

namespace glintra {

namespace {

volatile sig_atomic_t g_hangup = 0;
// A pipe the handler writes a byte to, so that a wait that began just
// before the signal (and so never saw the flag) ends all the same.
int g_wake[2] = {-1, -1};

void OnHangup(int) {
  g_hangup = 1;
  if (g_wake[1] >= 0) {
    const int saved = errno;
    const char byte = 1;
    ssize_t ignored = write(g_wake[1], &byte, 1);  // a full pipe already wakes
    (void)ignored;
    errno = saved;
  }
}

}  // namespace

void InstallHangupSignals() {
  if (g_wake[0] < 0 && pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) g_wake[0] = g_wake[1] = -1;
  struct sigaction action {};
  action.sa_handler = OnHangup;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked poll() wakes up and the wait sees the flag
  sigaction(SIGHUP, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

bool HangupSignalled() { return g_hangup != 0; }

int HangupWakeFd() { return g_wake[0]; }

void DrainHangupWake() {
  if (g_wake[0] < 0) return;
  char bytes[64];
  while (read(g_wake[0], bytes, sizeof bytes) > 0) {
  }
}

void ResetHangupSignalForTest() {
  g_hangup = 0;
  DrainHangupWake();
}

}  // namespace glintra
