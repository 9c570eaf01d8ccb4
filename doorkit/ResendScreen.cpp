// Rebuilds the caller's screen from a copy of the local screen, after the
// sysop's chat or shell has drawn over it. Cells of one colour go out as one
// run; a change of colour sends the run so far and the new cell on its own.
#include <array>
#include <cstdint>
#include <string>

#include "Door.h"

namespace glintra {
namespace {

constexpr int kCallerRows = 23;
constexpr int kCols = 80;

struct CellColours {
  int Fg = 7;
  int Bg = 0;
  int Blink = 0;
  bool operator==(const CellColours&) const = default;
};

CellColours ColoursOf(uint16_t word) {
  CellColours c;
  SplitAttr(c.Fg, c.Bg, word >> 8);
  if (c.Fg > 15) {
    c.Fg -= 16;
    c.Blink = 1;
  }
  return c;
}

// A NUL cell shows as a blank on the PC screen; sent as it is, the caller's
// terminal would draw nothing and the rest of the row would slide left.
char CellChar(uint16_t word) {
  uint8_t ch = word & 0xFF;
  return ch == 0 ? ' ' : char(ch);
}

void SendRun(const std::string& run, const CellColours& c, int newLine) {
  DoorPrint(run, c.Fg, c.Bg, c.Blink, 0, 0, 0, newLine, 0, 0, 0);
}

}  // namespace

void SplitAttr(int& fg, int& bg, int attr) {
  fg = (attr & 15) + ((attr & 128) ? 16 : 0);
  bg = (attr / 16) & 7;
}

void ResendScreen(const std::array<uint16_t, 2000>& saved) {
  DoorCls(0);
  // Every row is sent whole and each run is placed explicitly, so wrapping
  // is never needed; on the local screen it would even scroll the rows away
  // as soon as the last cell of row 23 is written.
  ScreenModel& local = Runtime().Local;
  const bool wrapWasOn = local.WrapOn();
  local.Write("\x1b[?7l");
  std::string run;
  CellColours inForce = ColoursOf(saved[0]);
  inForce.Blink = 0;
  for (int k = 1; k <= kCallerRows * kCols; ++k) {
    uint16_t word = saved[k - 1];
    CellColours cell = ColoursOf(word);
    if (cell == inForce) {
      run += CellChar(word);
    } else {
      SendRun(run, inForce, 0);
      SendRun(std::string(1, CellChar(word)), cell, 0);
      run.clear();
    }
    inForce = cell;
    if (k % kCols == 0) {
      SendRun(run, cell, k / kCols == kCallerRows ? 0 : 1);
      run.clear();
    }
  }
  if (wrapWasOn) local.Write("\x1b[?7h");
}

CallerView SaveCallerView() {
  DoorSession& s = Session();
  CallerView view{ScrSave(), s.CurRow, s.CurCol, s.Answer, s.NoNewLineOnce};
  // The prompt's "no new line at its end" is the prompt's: the sysop's own
  // input must not use it up.
  s.NoNewLineOnce = 0;
  return view;
}

void RestoreCallerView(const CallerView& view) {
  DoorSession& s = Session();
  ResendScreen(view.Screen);
  s.CurRow = view.Row;
  s.CurCol = view.Col;
  DoorPrint("", 15, 0, 0, 0, s.CurRow, s.CurCol, 0, 0, 0, 0);
  s.Answer = view.Answer;
  s.NoNewLineOnce = view.NoNewLineOnce;
}

}  // namespace glintra
