// F5: the sysop leaves the caller waiting and works in a shell on the
// console terminal. The caller is told, the local screen is handed to the
// shell, and afterwards the caller's screen is rebuilt as it was.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Door.h"

namespace glintra {
namespace {

std::string SysopShell() {
  const char* shell = std::getenv("SHELL");
  return shell != nullptr && *shell != '\0' ? shell : "/bin/sh";
}

// A shell needs a line to edit: a terminal left without canonical input
// (the door was started from a program that keeps it raw) gets the usual
// cooked settings. The console puts its own back when the shell is done.
void CookedForShell(int tty) {
  termios t{};
  if (tcgetattr(tty, &t) != 0 || (t.c_lflag & ICANON) != 0) return;
  t.c_iflag |= ICRNL | BRKINT;
  t.c_iflag &= ~(INLCR | IGNCR);
  t.c_oflag |= OPOST | ONLCR;
  t.c_lflag |= ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN;
  tcsetattr(tty, TCSANOW, &t);
}

// In the child: the terminal becomes the shell's standard streams, the
// door's own descriptors (the caller's line among them) stay behind, and the
// signals the door ignores or catches are the shell's again.
[[noreturn]] void ExecShell(int tty, const std::string& shell) {
  // A console that is not the door's own terminal (GLINTRA_CONSOLE while
  // the caller's terminal is the door's): the shell leaves the door's
  // session, so that /dev/tty, passwords and pagers never reach the caller.
  // A pseudo-terminal that no session has becomes the shell's own. Other
  // terminals (a virtual console, a serial one) are not taken: a session
  // leader that ends hangs its terminal up, the door's console with it.
  if (tcgetsid(tty) != getsid(0)) {
    setsid();
    const char* name = ttyname(tty);
    if (name != nullptr && std::strncmp(name, "/dev/pts/", 9) == 0) ioctl(tty, TIOCSCTTY, 0);
  }
  signal(SIGINT, SIG_DFL);
  signal(SIGQUIT, SIG_DFL);
  signal(SIGPIPE, SIG_DFL);
  signal(SIGTTOU, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  CookedForShell(tty);
  dup2(tty, 0);
  dup2(tty, 1);
  dup2(tty, 2);
  if (close_range(3, ~0U, 0) != 0) {
    for (int fd = 3; fd < 1024; ++fd) close(fd);
  }
  execl(shell.c_str(), shell.c_str(), "-i", static_cast<char*>(nullptr));
  std::string message = "Cannot run " + shell + ": " + std::strerror(errno) + "\r\n";
  ssize_t ignored = write(2, message.data(), message.size());
  (void)ignored;
  _exit(127);
}

// Runs the shell interactively on the terminal at ttyPath and waits for it.
// While it runs, keyboard signals on that terminal are the shell's business.
void RunShell(const std::string& ttyPath) {
  int tty = open(ttyPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return;
  bool foreground = tcgetpgrp(tty) == getpgrp();
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction oldInt = {};
  struct sigaction oldQuit = {};
  struct sigaction oldTtou = {};
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  sigaction(SIGTTOU, &ignore, &oldTtou);
  std::string shell = SysopShell();
  pid_t pid = fork();
  if (pid == 0) ExecShell(tty, shell);
  if (pid > 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // A shell with job control hands the terminal to its own jobs; take it
  // back, or the console's next read would stop the door.
  if (foreground && tcgetpgrp(tty) != getpgrp()) tcsetpgrp(tty, getpgrp());
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  sigaction(SIGTTOU, &oldTtou, nullptr);
  close(tty);
}

}  // namespace

void DosShell() {
  DoorRuntime& rt = Runtime();
  if (rt.TheConsole == nullptr || rt.TheConsole->TtyPath().empty()) return;
  DoorSession& s = Session();
  const CallerView view = SaveCallerView();

  DoorNewLine(1);
  DoorPrint("Sysop has exited to DOS ...", 12, 0, 0, 0, 0, 0, 1, 0, 0, 0);
  DoorNewLine(1);

  // The caller is told before the shell takes the door away: what the line
  // holds goes now, at full speed.
  if (rt.TheLine && !rt.CarrierGone && s.LocalOnly == 0) {
    rt.TheLine->Hurry();
    rt.TheLine->DeliverCarrier();
  }
  rt.Local.SetWindow(1, ScreenModel::kRows);
  rt.Local.Clear(0x07);
  RenderConsole();
  rt.TheConsole->Suspend();
  RunShell(rt.TheConsole->TtyPath());
  rt.TheConsole->Resume();
  rt.Local.Clear(0x07);
  rt.TheConsole->Repaint(rt.Local);

  // The shell is not the caller being idle; its minutes are not given back.
  s.LastKeyTime = SecondsSinceMidnight();
  DoorCls(0);
  DoorNewLine(2);
  DoorPrint("I'm back. Thanks for waiting!", 11, 0, 0, 0, 0, 0, 1, 1, 0, 0);
  PressEnter();

  RestoreCallerView(view);
}

}  // namespace glintra
