#include <signal.h>

#include <csignal>

#include "Line.h"

namespace glintra {

namespace {

volatile sig_atomic_t g_hangup = 0;

void OnHangup(int) { g_hangup = 1; }

}  // namespace

void InstallHangupSignals() {
  struct sigaction action {};
  action.sa_handler = OnHangup;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked poll() wakes up and the wait sees the flag
  sigaction(SIGHUP, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

bool HangupSignalled() { return g_hangup != 0; }

void ResetHangupSignalForTest() { g_hangup = 0; }

}  // namespace glintra
