#include "TerminalState.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iterator>

namespace glintra {

namespace {

struct Remembered {
  volatile sig_atomic_t used;
  int fd;
  termios found;
  bool hasModem;
  int modemLines;
};

// Few lines are ever open at once: the caller's and perhaps a console.
Remembered g_terminals[4];

// Signals that end the program without running exit(): the terminal goes
// back before they do. A crash signal someone else already handles (a
// sanitizer's report, say) is passed on to that handler afterwards; the
// others are taken only while nobody handles them.
struct FatalSignal {
  int sig;
  bool crash;
};
constexpr FatalSignal kFatalSignals[] = {
    {SIGSEGV, true}, {SIGBUS, true},   {SIGFPE, true},  {SIGILL, true},   {SIGABRT, true},
    {SIGINT, false}, {SIGQUIT, false}, {SIGHUP, false}, {SIGTERM, false},
};
struct sigaction g_before[std::size(kFatalSignals)];

void RestoreAll() {
  for (Remembered& t : g_terminals) {
    if (t.used) RestoreTerminal(t.fd, t.found, t.hasModem, t.modemLines);
  }
}

void OnFatalSignal(int sig, siginfo_t* info, void* context) {
  RestoreAll();
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    if (kFatalSignals[i].sig != sig) continue;
    const struct sigaction& before = g_before[i];
    if ((before.sa_flags & SA_SIGINFO) != 0) {
      before.sa_sigaction(sig, info, context);
      return;
    }
    if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
      before.sa_handler(sig);
      return;
    }
  }
  signal(sig, SIG_DFL);
  raise(sig);  // delivered once this handler returns
}

// Once per process: at exit and on fatal signals.
void InstallRestorers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(RestoreAll);
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    const FatalSignal& f = kFatalSignals[i];
    struct sigaction& before = g_before[i];
    if (sigaction(f.sig, nullptr, &before) != 0) continue;
    bool handled = (before.sa_flags & SA_SIGINFO) != 0 || before.sa_handler != SIG_DFL;
    if (before.sa_handler == SIG_IGN && (before.sa_flags & SA_SIGINFO) == 0) continue;
    if (handled && !f.crash) continue;
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigaction(f.sig, &action, nullptr);
  }
}

}  // namespace

bool SetTerminalSettings(int fd, const termios& settings) {
  sigset_t ttou, before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &before);
  bool done = tcsetattr(fd, TCSANOW, &settings) == 0;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return done;
}

void RestoreTerminal(int fd, const termios& found, bool hasModem, int modemLines) {
  SetTerminalSettings(fd, found);
  if (hasModem) ioctl(fd, TIOCMSET, &modemLines);
}

int RememberTerminal(int fd, const termios& found, bool hasModem, int modemLines) {
  InstallRestorers();
  for (int i = 0; i < static_cast<int>(std::size(g_terminals)); ++i) {
    Remembered& t = g_terminals[i];
    if (t.used) continue;
    t.fd = fd;
    t.found = found;
    t.hasModem = hasModem;
    t.modemLines = modemLines;
    t.used = 1;  // last, so that a handler never sees half a record
    return i;
  }
  return -1;
}

void ForgetTerminal(int handle) {
  if (handle >= 0 && handle < static_cast<int>(std::size(g_terminals))) {
    g_terminals[handle].used = 0;
  }
}

}  // namespace glintra
