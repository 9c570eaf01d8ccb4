// Runs the real glintmak on an 80 x 25 pseudo-terminal in a fresh
// directory, as a sysop's xterm would, and reads its screen.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "PtyProgram.h"

namespace glintra::test {

// Keys as an xterm in keypad-transmit mode sends them.
namespace keys {
inline constexpr const char* kF1 = "\x1bOP";
inline constexpr const char* kF2 = "\x1bOQ";
inline constexpr const char* kF3 = "\x1bOR";
inline constexpr const char* kF10 = "\x1b[21~";
inline constexpr const char* kUp = "\x1bOA";
inline constexpr const char* kDown = "\x1bOB";
inline constexpr const char* kRight = "\x1bOC";
inline constexpr const char* kLeft = "\x1bOD";
inline constexpr const char* kHome = "\x1bOH";
inline constexpr const char* kEnd = "\x1bOF";
inline constexpr const char* kIns = "\x1b[2~";
inline constexpr const char* kDel = "\x1b[3~";
inline constexpr const char* kPgUp = "\x1b[5~";
inline constexpr const char* kShiftTab = "\x1b[Z";
inline constexpr const char* kTab = "\t";
inline constexpr const char* kEnter = "\r";
inline constexpr const char* kBackspace = "\x7f";
}  // namespace keys

// xterm SGR mouse reports; col and row 1-based. button 0 left, 2 right.
inline std::string MousePress(int col, int row, int button = 0) {
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(col) + ";" + std::to_string(row) +
         "M";
}
inline std::string MouseRelease(int col, int row, int button = 0) {
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(col) + ";" + std::to_string(row) +
         "m";
}
inline std::string MouseDrag(int col, int row) {
  return "\x1b[<32;" + std::to_string(col) + ";" + std::to_string(row) + "M";
}

// Screen row and column of field n (1 to 100).
inline int FieldRow(int n) { return (n - 1) % 20 + 3; }
inline int FieldCol(int n) { return 9 + 15 * ((n - 1) / 20); }

inline std::string Blanks(size_t n) { return std::string(n, ' '); }
// An ANSIINFO.DAT record from names (each padded to 8) and blank slots after.
std::string ListRecord(const std::vector<std::string>& names);

class MakerRun {
 public:
  struct Setup {
    std::string ListFile;  // ANSIINFO.DAT to start with; see HasListFile
    bool HasListFile = false;
    bool ListFileIsDirectory = false;     // a directory where ANSIINFO.DAT should be
    std::string Wrapper;                  // a shell line run before exec (e.g. "ulimit -f 0")
    std::string ExecPrefix;               // a command that runs the program (e.g. setpriv ...)
    std::string Program = GLINTMAK_PATH;  // GlintMakForNobody() for a run as another user
    std::string ListLink;                 // ANSIINFO.DAT as a symbolic link to this path
    int ListMode = 0, DirMode = 0;        // permissions set before the program starts
    int Rows = 25, Cols = 80;
    // The program's clock: by default twenty times faster than real time,
    // so the save's one-second pause is short.
    std::string Clock = "2024-03-01 12:00:00*20";
    std::string Lang = "C.UTF-8";
    std::string Term = "xterm-256color";
  };
  explicit MakerRun(Setup setup);
  MakerRun() : MakerRun(Setup{}) {}
  ~MakerRun();
  MakerRun(const MakerRun&) = delete;
  MakerRun& operator=(const MakerRun&) = delete;

  PtyProgram& Program() { return *program_; }
  const VtScreen& Screen() const { return program_->Screen(); }
  const TempDir& Dir() const { return dir_; }
  std::string ListFile() const { return dir_.Read("ANSIINFO.DAT"); }
  // Puts a directory in the list file's place (true), or takes it away.
  void ListFileAsDirectory(bool directory);
  // Names in the working directory, sorted.
  std::vector<std::string> DirEntries() const;

  void Send(std::string_view bytes) { program_->Send(bytes); }
  // Waits until the form is drawn whole with field `current` current.
  bool WaitForm(int current = 1);
  // Waits until field n shows text (8 cells).
  bool WaitField(int n, std::string_view text);
  std::string Field(int n) const;
  // Every cell's character and colours, to compare two moments.
  std::string Snapshot() const;
  // Leaves with F10 and waits for the end; returns the exit status.
  int Leave();

 private:
  TempDir dir_;
  std::unique_ptr<PtyProgram> program_;
};

// Checks the cells from (row, col): text (UTF-8) and one attribute byte.
void ExpectCells(const VtScreen& s, int row, int col, std::string_view utf8, int attr);

}  // namespace glintra::test
