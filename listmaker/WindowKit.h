// The list maker's text-window kit: framed windows that save and restore
// exactly what was under them, shadows, the expanding open, a masked entry
// form, the key and mouse input. The kit draws into its own grid of code
// page 437 cells; the terminal shows the cells that changed. Rows and
// columns of windows are 1-based screen corners; positions inside a window
// are 0-based offsets from the interior's top-left cell.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "KitTerminal.h"

namespace glintra {

// Window styles: the frame in the low four bits, the rest added.
inline constexpr int kWinNoFrame = 0x00;
inline constexpr int kWinSingle = 0x01;
inline constexpr int kWinDouble = 0x02;
inline constexpr int kWinShadow = 0x10;      // one cell right and below, in 0x08
inline constexpr int kWinShadowKeep = 0x20;  // the shadow keeps the characters under it
inline constexpr int kWinExpand = 0x80;      // opens growing from its centre

// The terminal went away (the sysop's window was closed): the program ends.
struct KitHangUp {};

// Starts the kit on a terminal; every other call needs it.
void KitStart(std::unique_ptr<KitTerminal> terminal);
// Hands the terminal back, cleared, with closingLine printed (if any).
void KitEnd(const std::string& closingLine);

void KitClearScreen(uint8_t attr = 0x07);
// Writes cp437 at 1-based row and column, cut at the right edge; never scrolls.
void KitWriteAt(int row, int col, std::string_view cp437, uint8_t attr);
void KitHideCursor();
void KitBeep();
// Waits for a key and takes it; mouse reports are passed over.
int KitWaitKey();
// Waits up to ms for a key without taking it; true when one came.
bool KitKeyWaiting(int ms);
// What the kit shows, for tests.
const KitGrid& KitScreen();
KitCursor KitCursorNow();

int WinInit(int mode);  // 0
// 0 when opened; -1 refused (number open or out of range, bad corners).
int WinOpen(int left, int top, int right, int bottom, int style, int frameColor,
            std::string_view title, int number);
bool WinIsOpen(int number);
void WinSetColor(int number, int color);
void WinClear(int number);
void WinPrint(int number, int column, int row, int color, std::string_view text);
void WinClose(int number);

struct MouseState {
  int Buttons = 0;   // 1 = left alone; 0 when no press came
  int X = 0, Y = 0;  // inside the window's interior: offsets; else 0-based screen cells
};
// The press that came since the last call (buttons held at that moment and
// its cell), each press reported once; Buttons 0 when none came.
MouseState WinMouse(int number);

// Entries 1 and 3 move to the next field, 2 and 4 to the previous.
void WinSetNavKey(int entry, int key);

void FormDefine(int number, int count, int current);
// Field n (1-based) at column, row of the form's window; options bit 0 keeps
// the text shown, else it is blanked. text is edited in place.
void FormField(int n, int column, int row, int options, std::string_view tmpl, std::string* text,
               int inputColor, int literalColor, int markColor, char blank);
struct FormResult {
  int Current = 1;
  int LeaveKind = 0;  // 1 = left with Enter
  int Key = 0;        // 13, or a key the form does not handle, else 0
};
// Handles the next input for the form, waiting up to a second for it.
FormResult FormEdit();
void FormGoto(int n);  // above the count (or below 1): field 1

}  // namespace glintra
