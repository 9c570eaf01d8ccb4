// Runs a real program on pseudo-terminals the way a BBS, a caller and a
// sysop meet it, and reads what it shows through VtScreen.
//
//   Pty: one pseudo-terminal pair; the test holds the master.
//   PtyProgram: forks the program with its stdin/stdout/stderr on the
//   slave of a Pty (and, as a new session, that slave as its controlling
//   terminal), optionally leaving the slave in cooked mode as BBSes do.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "TempDir.h"
#include "VtScreen.h"

namespace glintra::test {

class Pty {
 public:
  Pty(int rows = 25, int cols = 80);
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  int Master() const { return master_; }
  // The test's own descriptor of the slave (-1 once closed). Holding it
  // keeps the terminal's settings and pending input while no program has
  // it open; PtyProgram closes it once the program has its copy.
  int Slave() const { return slave_; }
  const std::string& SlavePath() const { return slavePath_; }
  // Raw 8-bit mode, or the cooked line discipline a BBS leaves (echo,
  // canonical input, CR to NL, ISTRIP, NL to CR NL on output).
  void SetMode(bool cooked);
  void CloseSlave();
  // Writes what fits without waiting; returns how many bytes went.
  size_t WriteSome(std::string_view bytes);
  void Write(std::string_view bytes);  // waits for room (5 s at most)
  // Bytes available within timeoutMs ("" when none; sets Closed() on EOF/EIO).
  std::string Read(int timeoutMs);
  bool Closed() const { return closed_; }
  void CloseMaster();

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
  bool closed_ = false;
};

class PtyProgram {
 public:
  struct Options {
    std::vector<std::string> argv;           // argv[0] is the program path
    std::string cwd;                         // "" = the test's cwd
    std::map<std::string, std::string> env;  // added to (or replacing in) the environment
    int rows = 25, cols = 80;
    bool cooked = false;        // leave the slave in cooked mode (echo, ICANON, ICRNL, ISTRIP)
    bool answerQueries = true;  // send the emulator's DSR replies back to the program
    VtScreen::Input input = VtScreen::Input::Cp437;
  };

  explicit PtyProgram(Options options);
  ~PtyProgram();  // kills the program if it still runs

  void Send(std::string_view bytes);
  // Reads output into the screen until pred holds or timeoutMs passes.
  bool WaitFor(const std::function<bool(const VtScreen&)>& pred, int timeoutMs = 10000);
  bool WaitForText(std::string_view utf8, int timeoutMs = 10000);  // anywhere on the screen
  bool WaitForRaw(std::string_view bytes, int timeoutMs = 10000);  // in the raw output
  // Reads what is there for quietMs of silence (bounded by timeoutMs).
  void Settle(int quietMs = 200, int timeoutMs = 5000);
  // Waits for the program to end; returns its exit status (128+signal when
  // killed), -1 on timeout.
  int WaitExit(int timeoutMs = 15000);
  bool Running();

  const VtScreen& Screen() const { return *screen_; }
  const std::string& Raw() const { return raw_; }  // every byte received
  void ClearRaw() { raw_.clear(); }
  Pty& Terminal() { return pty_; }
  pid_t Pid() const { return pid_; }
  void Signal(int sig);
  // Resizes the terminal window: the program gets SIGWINCH.
  void Resize(int rows, int cols);
  void HangUp() { pty_.CloseMaster(); }

 private:
  // Reads output for up to timeoutMs; true when some came.
  bool Pump(int timeoutMs);
  // Collects the exit status if the program has ended.
  bool Reap(int waitFlags);
  Options options_;
  Pty pty_;
  std::unique_ptr<VtScreen> screen_;
  std::string raw_;
  pid_t pid_ = -1;
  int status_ = -1;
};

}  // namespace glintra::test
