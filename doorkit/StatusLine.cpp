// Rows 24 and 25 of the sysop's screen: the status line (who is on, how the
// time stands) or the help line of the sysop's keys. StatusLine is also the
// one place where the session's time values are computed.
#include <cstdio>

#include "Door.h"
#include "DoorOutputInternal.h"

namespace glintra {

namespace {

constexpr uint8_t kBar = 0x70;       // black on white
constexpr uint8_t kNodeAttr = 0x4E;  // yellow on red
constexpr uint8_t kBlinkBar = 0xF0;  // blinking black on white

// Writes along a row like the BASIC PRINT it replaces, keeping the column.
struct RowWriter {
  int Row;
  int Col;
  void At(int col) { Col = col; }
  void Put(const std::string& text, uint8_t attr) {
    LocalPrintAt(Row, Col, text, attr);
    // One byte counts as one column, so the next Put goes on where this one ended, and StatusLine
    // can compare Col with where the title should start.
    Col += static_cast<int>(text.size());
  }
};

// A number too wide for its field is not cut: it gets a "%" in front and overruns, so 1234 at
// width 3 gives "%1234".
std::string RightAligned(int value, int width) {
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) > width) return "%" + digits;
  return std::string(width - digits.size(), ' ') + digits;
}

std::string WithThousands(int value, int width) {
  std::string digits = std::to_string(value);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three: 12345 gets one at
    // i = 2, giving "12,345".
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  if (static_cast<int>(grouped.size()) > width) return "%" + grouped;
  return std::string(width - grouped.size(), ' ') + grouped;
}

// The width follows the size of the number, so nothing is padded from 10 up to 99,999; a single
// digit gets a blank on both sides, 5 becoming " 5 ".
std::string TimesOnText(int timesOn) {
  if (timesOn > 9999) return WithThousands(timesOn, 6);
  if (timesOn > 999) return WithThousands(timesOn, 5);
  if (timesOn > 99) return RightAligned(timesOn, 3);
  if (timesOn > 9) return RightAligned(timesOn, 2);
  return (timesOn < 0 ? "" : " ") + std::to_string(timesOn) + " ";
}

// Minutes in the #### / ### formats at column 70 or 71.
void PutMinutes(RowWriter& w, int minutes) {
  // Four digits start one column earlier, so the last digit stands in column 73 either way.
  if (minutes > 999) {
    w.At(70);
    w.Put(RightAligned(minutes, 4), kBar);
  } else {
    w.At(71);
    w.Put(RightAligned(minutes, 3), kBar);
  }
}

// Steps shared by both lines: all 25 rows writable, both rows blanked, the
// node number in its own colour.
RowWriter BeginBar() {
  auto& s = Session();
  auto& screen = Runtime().Local;
  screen.SetWindow(1, 25);
  screen.ShowCursor(false);
  const std::string blanks(80, ' ');
  LocalPrintAt(24, 1, blanks, kBar);
  LocalPrintAt(25, 1, blanks, kBar);
  RowWriter w{24, 1};
  w.Put(std::to_string(s.Node), kNodeAttr);
  if (s.Node < 10) w.Put(" ", kNodeAttr);
  return w;
}

// Ends what BeginBar began: the window shrinks to rows 1 to 23 again, so that scrolling output
// leaves the bar alone, and the cursor returns to the session's own position.
void EndBar() {
  auto& s = Session();
  auto& screen = Runtime().Local;
  screen.SetWindow(1, 23);
  screen.SetAttr(0x0F);
  screen.SetCursor(s.CurRow, s.CurCol);
  screen.ShowCursor(true);
}

bool PcboardKind() { return Session().DropFileKind == 1 || Session().DropFileKind == 2; }

}  // namespace

void UpdateTimeValues() {
  auto& s = Session();
  Clock& clock = DoorClock();
  s.NowMinute = clock.MinuteOfDay();
  // Past midnight the clock reads less than the start, so a day is added: start 1430 and clock 10
  // give 1450, or 20 minutes in the door.
  if (s.DoorStartMinute > s.NowMinute) s.NowMinute += 1440;
  s.MinutesInDoor = s.NowMinute - s.DoorStartMinute;
  s.MinutesOnline = s.NowMinute - s.LogonMinute;
  // Still negative when the logon was before midnight but the door started after it: logon 1430
  // and now 20 give -1410, corrected to 30.
  if (s.MinutesOnline < 0) s.MinutesOnline += 1440;
  s.TimeLeft = s.TimeLeftAtStart - s.TimeAdjust - s.MinutesInDoor;
  if (s.TimeLeft < 1) s.TimeLeft = 0;
}

void StatusLine() {
  auto& s = Session();
  // Comes before the early return because the time values are needed even when no bar is drawn.
  UpdateTimeValues();
  // Without a console nobody sees rows 24 and 25.
  if (s.LocalScreen != -1 || !Runtime().FeedLocalScreen) return;
  s.HelpLineShown = 0;
  RowWriter w = BeginBar();
  std::string speed = "(" + s.ConnectSpeed;
  if (s.LocalOnly == 0 && s.ErrorCorrecting != 0) speed += "E";
  w.Put(speed + ") " + s.UserName, kBar);

  const int titleLength = static_cast<int>(s.ProgramTitle.size() + s.ProgramVersion.size());
  // Centres the title: 19 characters start at column 30. If the caller's name already reaches past
  // that, the title follows it after a gap of two columns.
  int column = (79 - titleLength) / 2;
  if (w.Col > column) column = w.Col + 2;
  w.At(column);
  w.Put(s.ProgramTitle + s.ProgramVersion, kBar);

  PutMinutes(w, s.MinutesOnline);
  if (PcboardKind()) {
    w.At(74);
    w.Put(s.SysopNext, kBlinkBar);
  }
  w.At(75);
  w.Put(s.LogonTime.substr(0, 5), kBar);

  RowWriter b{25, 1};
  b.Put(s.AnsiMode == -1 ? "G" : "A", kBar);
  b.At(3);
  b.Put("(" + s.LastCallDate + ")  ", kBar);
  b.At(15);
  b.Put("Sec(0)=" + std::to_string(s.SecurityLevel), kBar);
  b.At(27);
  b.Put("Times On=" + TimesOnText(s.TimesOn), kBar);
  b.Put("  Up:Dn=" + std::to_string(s.TotalUploads) + ":" + std::to_string(s.TotalDownloads),
        kBar);
  b.At(60);
  b.Put("HOME=Help", kBar);
  PutMinutes(b, s.TimeLeft);
  b.At(75);
  b.Put(DoorClock().TimeText().substr(0, 5), kBar);
  EndBar();
}

// Works as a toggle: a second call brings the status line back. The flag changes even when nothing
// can be drawn, and StatusLine clears it whenever it draws.
void HelpLine() {
  auto& s = Session();
  if (s.HelpLineShown != 0) {
    s.HelpLineShown = 0;
    if (s.LocalScreen == -1) StatusLine();
    return;
  }
  s.HelpLineShown = 1;
  if (s.LocalScreen != -1 || !Runtime().FeedLocalScreen) return;
  RowWriter w = BeginBar();
  if (PcboardKind()) {
    w.Put(std::string("ALT-N = NEXT   ALT-X = DOS    ") + '\x18' + " = Time+   " + '\x19' +
              " = Time-   " + '\x1a' + " = Level+   " + '\x1b' + " = Level-",
          kBar);
  } else {
    w.Put(std::string(" ") + '\x18' + " = Add Time     " + '\x19' + " = Subtract Time     " +
              '\x1a' + " = Add Level     " + '\x1b' + " = Subtract Level ",
          kBar);
  }
  LocalPrintAt(25, 1,
               "  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat",
               kBar);
  // Columns 12, 24 and 47 are the blanks between the brackets in the text above; a change to that
  // text must move them too.
  LocalPrintAt(25, 12, s.PrinterOn == -1 ? "Y" : "N", kBar);
  LocalPrintAt(25, 24, s.PageBell == -1 ? "Y" : "N", kBar);
  LocalPrintAt(25, 47, s.CallerAlarm == -1 ? "Y" : "N", kBar);
  EndBar();
}

}  // namespace glintra
