// The sysop's function keys. DoorInput hands every local key here after
// KeyCode has put it in LastKeyCode; keys that are not in the table do
// nothing beyond what DoorInput itself does with them.
#include <string>

#include "Door.h"

namespace glintra {
namespace {

// Key codes: an ordinary key is its character, an extended key its scan
// code x 256.
constexpr int kKeyEscape = 27;
constexpr int kKeyUp = 0x48 << 8;
constexpr int kKeyDown = 0x50 << 8;
constexpr int kKeyLeft = 0x4B << 8;
constexpr int kKeyRight = 0x4D << 8;
constexpr int kKeyHome = 0x47 << 8;
constexpr int kKeyF3 = 0x3D << 8;
constexpr int kKeyF4 = 0x3E << 8;
constexpr int kKeyF5 = 0x3F << 8;
constexpr int kKeyF7 = 0x41 << 8;
constexpr int kKeyF8 = 0x42 << 8;
constexpr int kKeyF9 = 0x43 << 8;
constexpr int kKeyF10 = 0x44 << 8;
constexpr int kKeyAltX = 0x2D << 8;
constexpr int kKeyAltN = 0x31 << 8;

// -1 becomes 0, anything else -1.
void Toggle(int& flag) { flag = flag == -1 ? 0 : -1; }

void AdjustTime(int minutes) {
  Session().TimeAdjust += minutes;
  StatusLine();
}

void AdjustLevel(int step) {
  Session().SecurityLevel += step;
  StatusLine();
}

// F3, F4, F7: the help line comes up with the new marks, whichever of the
// two lines was showing.
void ToggleAndShowHelp(int& flag) {
  Toggle(flag);
  Session().HelpLineShown = 0;
  HelpLine();
}

// Alt-X and Alt-N set or clear PCBoard's flag for what follows the caller;
// only the PCBOARD.SYS and USERS.SYS sessions carry it.
void ToggleSysopNext(const char* mark) {
  DoorSession& s = Session();
  if (s.DropFileKind != 1 && s.DropFileKind != 2) return;
  s.SysopNext = s.SysopNext == mark ? " " : mark;
  if (s.LocalScreen == -1) StatusLine();
}

void EscapeKey() {
  // Only a chat listens for Escape; DoorInput returns at once with it.
  if (Session().ChatActive == 1) Session().Answer = std::string(1, char(kKeyEscape));
}

void ChatKey() {
  if (Session().ChatActive != 1) SysopChat();
}

struct SysopKey {
  int Code;
  void (*Action)();
};

constexpr SysopKey kSysopKeys[] = {
    {kKeyUp, [] { AdjustTime(-5); }},
    {kKeyDown, [] { AdjustTime(5); }},
    {kKeyLeft, [] { AdjustLevel(-1); }},
    {kKeyRight, [] { AdjustLevel(1); }},
    {kKeyEscape, EscapeKey},
    {kKeyHome, HelpLine},
    {kKeyF3, [] { ToggleAndShowHelp(Session().PrinterOn); }},
    {kKeyF4, [] { ToggleAndShowHelp(Session().PageBell); }},
    {kKeyF5, DosShell},
    {kKeyF7, [] { ToggleAndShowHelp(Session().CallerAlarm); }},
    {kKeyF8, [] { EndSession("Y"); }},
    {kKeyF9, LocalDisplayToggle},
    {kKeyF10, ChatKey},
    {kKeyAltX, [] { ToggleSysopNext("X"); }},
    {kKeyAltN, [] { ToggleSysopNext("N"); }},
};

void FillRow(ScreenModel& local, int row, uint8_t attr) {
  for (int col = 1; col <= ScreenModel::kCols; ++col) local.PutCell(row, col, ' ', attr);
}

}  // namespace

void SysopKeys() {
  for (const SysopKey& key : kSysopKeys) {
    if (key.Code == Session().LastKeyCode) {
      key.Action();
      break;
    }
  }
  RenderConsole();
}

// F9: the sysop blanks the local display (the caller's screen is not
// touched), or brings back the status rows; what was on the screen before
// is not painted again.
void LocalDisplayToggle() {
  DoorSession& s = Session();
  ScreenModel& local = Runtime().Local;
  local.SetWindow(1, ScreenModel::kRows);
  if (s.LocalScreen == 0) {
    s.LocalScreen = -1;
    local.SetCursor(24, 1);
    local.ShowCursor(true);
    FillRow(local, 24, 0x70);
    FillRow(local, 25, 0x70);
    local.SetAttr(0x07);
    local.SetWindow(1, 23);
    local.SetCursor(1, 1);
    local.ShowCursor(true);
    StatusLine();
  } else {
    s.LocalScreen = 0;
    local.SetAttr(0x07);
    local.SetCursor(1, 1);
    local.ShowCursor(false);
    local.Clear(0x07);
  }
}

}  // namespace glintra
