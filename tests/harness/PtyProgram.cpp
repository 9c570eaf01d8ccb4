/*
 * Runs a program on a pseudo-terminal so that a test can type to it and look at its screen. Pty
 * owns the two ends; PtyProgram forks the child onto the slave and keeps the master. Pump moves
 * output from the master into raw_ and the VtScreen and sends the screen's replies back. There is
 * no reader thread, so output advances only while a call such as Send, WaitFor, Settle or WaitExit
 * is pumping. Reap collects the exit status once and keeps it in status_, which is negative until
 * then.
 */
#include "PtyProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace glintra::test {
namespace {

// A steady clock, so deadlines do not shift when the system time is set.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Reports errno, so it has to be called straight after the call that failed.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// The line discipline a BBS leaves on a door's terminal: echo, canonical
// input, CR to NL, bit 8 stripped, NL to CR NL on output.
void SetCooked(termios& t) {
  t.c_iflag |= ICRNL | ISTRIP | IXON;
  // IGNCR would drop a CR before ICRNL could turn it into NL.
  t.c_iflag &= ~(INLCR | IGNCR);
  t.c_oflag |= OPOST | ONLCR;
  t.c_lflag |= ECHO | ECHOE | ECHOK | ICANON | ISIG | IEXTEN;
  t.c_cflag = (t.c_cflag & ~CSIZE) | CS8 | CREAD;
}

}  // namespace

// ---- Pty ----

Pty::Pty(int rows, int cols) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  char name[256] = {};
  if (openpty(&master_, &slave_, name, nullptr, &ws) != 0) Fail("openpty");
  slavePath_ = name;
  // Neither end may leak into an executed program. The child's 0, 1 and 2 are dup2 copies, which
  // do not inherit this flag.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // A non-blocking master lets Read drain until EAGAIN and lets WriteSome report a full terminal
  // instead of hanging.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

Pty::~Pty() {
  CloseSlave();
  CloseMaster();
}

// Works through the slave end, so it has no effect after CloseSlave. PtyProgram calls it before
// the fork, and the child starts with the mode in place.
void Pty::SetMode(bool cooked) {
  if (slave_ < 0) return;
  termios t{};
  tcgetattr(slave_, &t);
  if (cooked) {
    SetCooked(t);
  } else {
    cfmakeraw(&t);
  }
  tcsetattr(slave_, TCSANOW, &t);
}

void Pty::CloseSlave() {
  if (slave_ >= 0) close(slave_);
  slave_ = -1;
}

void Pty::CloseMaster() {
  if (master_ >= 0) close(master_);
  master_ = -1;
  closed_ = true;
}

// Returns how many bytes are dealt with. 0 means the terminal is full and the caller should try
// again; with the other end gone, the full size is returned so that the callers' loops end.
size_t Pty::WriteSome(std::string_view bytes) {
  if (master_ < 0) return bytes.size();
  ssize_t n = write(master_, bytes.data(), bytes.size());
  if (n > 0) return static_cast<size_t>(n);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  closed_ = true;  // nobody to write to: drop the rest
  return bytes.size();
}

// Gives up after five seconds and drops what is left without an error.
void Pty::Write(std::string_view bytes) {
  int64_t deadline = NowMs() + 5000;
  while (!bytes.empty() && NowMs() < deadline) {
    size_t n = WriteSome(bytes);
    bytes.remove_prefix(n);
    if (n == 0) {
      pollfd p{master_, POLLOUT, 0};
      poll(&p, 1, 10);
    }
  }
}

// Waits up to timeoutMs for the first bytes, then takes what is there without waiting further. An
// empty result can mean a timeout or the end; closed_ tells them apart.
std::string Pty::Read(int timeoutMs) {
  std::string out;
  if (master_ < 0) return out;
  pollfd p{master_, POLLIN, 0};
  int r = poll(&p, 1, timeoutMs);
  if (r <= 0) return out;
  char buf[4096];
  for (;;) {
    ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) closed_ = true;  // EIO: slave gone
    break;
  }
  return out;
}

// ---- PtyProgram ----

PtyProgram::PtyProgram(Options options)
    : options_(std::move(options)),
      pty_(options_.rows, options_.cols),
      screen_(std::make_unique<VtScreen>(options_.rows, options_.cols, options_.input)) {
  if (options_.argv.empty()) throw std::invalid_argument("PtyProgram: no argv");
  pty_.SetMode(options_.cooked);

  // Everything the child needs is made before fork: after it only
  // async-signal-safe calls are allowed.
  std::map<std::string, std::string> envMap;
  // Later entries replace earlier ones: the inherited environment, then TERM, then the options,
  // which may therefore override TERM.
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    size_t eq = kv.find('=');
    if (eq != std::string::npos) envMap[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  envMap["TERM"] = "xterm-256color";  // what the emulator on the other end is
  for (const auto& [k, v] : options_.env) envMap[k] = v;
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : envMap) envStrings.push_back(k + "=" + v);
  // These arrays point into envStrings and options_.argv, so neither may be changed between here
  // and execve.
  std::vector<char*> envp, argv;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  for (auto& s : options_.argv) argv.push_back(s.data());
  argv.push_back(nullptr);
  const char* cwd = options_.cwd.empty() ? nullptr : options_.cwd.c_str();
  int slave = pty_.Slave();

  pid_ = fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) {
    // A new session has no controlling terminal yet, which TIOCSCTTY needs. It also makes the
    // child the leader of its own process group, which the destructor kills as a whole.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (slave > 2) close(slave);
    // An ignored signal stays ignored across exec, so the default is restored in case the test
    // process ignores SIGPIPE.
    signal(SIGPIPE, SIG_DFL);
    if (cwd && chdir(cwd) != 0) _exit(126);
    // execve does not search PATH, so argv[0] must be a path. A failure ends with 127, against 126
    // for a bad directory, and _exit keeps the child from running the parent's exit handlers.
    execve(argv[0], argv.data(), envp.data());
    static const char kMsg[] = "PtyProgram: exec failed\r\n";
    (void)!write(2, kMsg, sizeof kMsg - 1);
    _exit(127);
  }
  // Only the child holds the slave now, so the master sees end of file
  // once the program (and whatever it started) has closed it.
  pty_.CloseSlave();
}

PtyProgram::~PtyProgram() {
  if (pid_ > 0 && status_ < 0) {
    // The group first, for whatever the program started, then the process itself in case it has
    // not reached setsid yet. The waitpid below keeps it from staying a zombie.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    int st = 0;
    while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
    }
  }
}

bool PtyProgram::Pump(int timeoutMs) {
  if (pty_.Master() < 0 || pty_.Closed()) {
    // Without the sleep, a caller polling for the exit would spin once the terminal is closed.
    if (timeoutMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
    return false;
  }
  std::string bytes = pty_.Read(timeoutMs);
  if (bytes.empty()) return false;
  raw_ += bytes;
  screen_->Feed(bytes);
  // Taken even when queries go unanswered, so old replies are not left waiting in the screen.
  std::string replies = screen_->TakeReplies();
  if (options_.answerQueries && !replies.empty()) pty_.Write(replies);
  return true;
}

void PtyProgram::Send(std::string_view bytes) {
  // Keep reading while writing so that a program that answers every key
  // never blocks on a full terminal while we block on its full input.
  int64_t deadline = NowMs() + 5000;
  while (!bytes.empty() && !pty_.Closed() && NowMs() < deadline) {
    size_t n = pty_.WriteSome(bytes);
    bytes.remove_prefix(n);
    if (n == 0) Pump(10);
  }
}

bool PtyProgram::WaitFor(const std::function<bool(const VtScreen&)>& pred, int timeoutMs) {
  int64_t deadline = NowMs() + timeoutMs;
  for (;;) {
    if (pred(*screen_)) return true;
    int64_t left = deadline - NowMs();
    if (left <= 0) return false;
    // Slices of at most 50 ms keep the predicate being tested again even when no output comes.
    if (!Pump(static_cast<int>(std::min<int64_t>(left, 50))) && pty_.Closed()) {
      return pred(*screen_);
    }
  }
}

bool PtyProgram::WaitForText(std::string_view utf8, int timeoutMs) {
  std::string want(utf8);
  return WaitFor(
      [&](const VtScreen& s) {
        // Rows count from 1, and the text must lie within a single row; a phrase wrapped onto the
        // next is not found.
        for (int r = 1; r <= s.Rows(); ++r)
          if (s.RowText(r).find(want) != std::string::npos) return true;
        return false;
      },
      timeoutMs);
}

bool PtyProgram::WaitForRaw(std::string_view bytes, int timeoutMs) {
  int64_t deadline = NowMs() + timeoutMs;
  for (;;) {
    // Searches the output since the start, so bytes that came before this call count, as do those
    // split over two reads.
    if (raw_.find(bytes) != std::string::npos) return true;
    int64_t left = deadline - NowMs();
    if (left <= 0) return false;
    if (!Pump(static_cast<int>(std::min<int64_t>(left, 50))) && pty_.Closed())
      return raw_.find(bytes) != std::string::npos;
  }
}

void PtyProgram::Settle(int quietMs, int timeoutMs) {
  int64_t deadline = NowMs() + timeoutMs;
  int64_t quietUntil = NowMs() + quietMs;
  for (;;) {
    int64_t now = NowMs();
    if (now >= deadline || now >= quietUntil) return;
    int64_t wait = std::min(deadline, quietUntil) - now;
    if (Pump(static_cast<int>(wait))) {
      // Each output restarts the quiet period: with quietMs 100, bytes at 80 ms move the end to
      // 180 ms, but never past the deadline.
      quietUntil = NowMs() + quietMs;
    } else if (pty_.Closed()) {
      return;
    }
  }
}

bool PtyProgram::Reap(int flags) {
  // waitpid delivers a child's status only once, so later calls answer from the stored value.
  if (status_ >= 0) return true;
  if (pid_ <= 0) return false;
  int st = 0;
  pid_t r = waitpid(pid_, &st, flags);
  if (r != pid_) return false;
  // Death by a signal is given the way a shell does it: signal 9 becomes 137.
  status_ = WIFEXITED(st) ? WEXITSTATUS(st) : WIFSIGNALED(st) ? 128 + WTERMSIG(st) : 255;
  return true;
}

int PtyProgram::WaitExit(int timeoutMs) {
  int64_t deadline = NowMs() + timeoutMs;
  while (!Reap(WNOHANG)) {
    if (NowMs() >= deadline) return -1;
    // Output must be taken while waiting, or a program blocked on a full terminal would never
    // exit.
    Pump(10);
  }
  // What the program wrote just before it ended is still in the terminal.
  while (Pump(20)) {
  }
  return status_;
}

bool PtyProgram::Running() { return !Reap(WNOHANG); }

void PtyProgram::Signal(int sig) {
  // Once the child is reaped its number may belong to another process, so nothing is sent.
  if (pid_ > 0 && status_ < 0) kill(pid_, sig);
}

void PtyProgram::Resize(int rows, int cols) {
  Pump(0);  // what was drawn at the old size lands at the old size
  screen_->Resize(rows, cols);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  // The kernel tells the program with SIGWINCH. The emulator already has the new size by then, so
  // the redraw fits it.
  if (pty_.Master() >= 0) ioctl(pty_.Master(), TIOCSWINSZ, &ws);
}

// ---- TempDir ----

}  // namespace glintra::test
