// F10: the sysop and the caller type to each other. Both write into the
// same lines through DoorInput, whose watches keep running; the sysop's
// Escape ends the chat. The chat's minutes are given back to the caller and
// the caller's screen is rebuilt as it was.
#include <string>

#include "Door.h"

namespace glintra {
namespace {

constexpr int kMinutesPerDay = 1440;

std::string HoursAndMinutes() { return DoorClock().TimeText().substr(0, 5); }

// Minutes from start to end, both minutes of the day; a chat that runs
// past midnight still counts its own minutes, not a negative number.
int MinutesBetween(int start, int end) {
  int minutes = end - start;
  return minutes < 0 ? minutes + kMinutesPerDay : minutes;
}

void ChatLines() {
  DoorSession& s = Session();
  const std::string escape(1, '\x1b');
  for (;;) {
    Runtime().Local.SetCursor(s.CurRow, s.CurCol);
    if (s.Answer == escape) break;
    DoorInput(0, 0, 10, 0, 1, "", 11, 0, 0, 0, 1);
  }
}

}  // namespace

void SysopChat() {
  DoorSession& s = Session();
  const int localScreen = s.LocalScreen;
  s.LocalScreen = -1;  // the sysop always sees the chat
  const CallerView view = SaveCallerView();

  DoorCls(0);
  DoorPrint("Sysop CHAT active at " + HoursAndMinutes(), 15, 0, 0, 0, s.CurRow, s.CurCol, 1, 0, 0,
            0);
  const int chatStart = DoorClock().MinuteOfDay();
  s.ChatActive = 1;
  s.CurRow = 3;
  s.CurCol = 1;
  ChatLines();

  s.Answer.clear();
  DoorNewLine(2);
  DoorPrint("Sysop CHAT ended at " + HoursAndMinutes(), 15, 0, 0, 0, s.CurRow, s.CurCol, 1, 0, 0,
            0);
  s.TimeAdjust -= MinutesBetween(chatStart, DoorClock().MinuteOfDay());
  StatusLine();

  s.ChatActive = 0;
  s.LocalScreen = localScreen;
  if (s.LocalScreen == 0) {
    ScreenModel& local = Runtime().Local;
    local.SetAttr(0x07);
    local.SetWindow(1, ScreenModel::kRows);
    local.Clear(0x07);
  }
  PressEnter();
  RestoreCallerView(view);
}

}  // namespace glintra
