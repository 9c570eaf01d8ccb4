// SFDOORS.DAT (kind 7): 33 lines.
#include <iterator>

#include "DropFileRules.h"
#include "DropFiles.h"

namespace glintra {

using namespace dropfiles;

namespace {

// The size of the rule table and the number of lines asked for when reading.
constexpr size_t kSfdoorsLines = 33;
// How many lines are written when the session has no fossil flag, which is the last row of the
// table.
constexpr size_t kWithoutFossilLine = 32;

// Line 15, seconds since midnight; the logon time is shown unpadded (9:5).
void ReadLogonSecondsLine(DoorSession& s, const std::string& line, const DateTime&) {
  // A day runs to 86399 seconds, more than 16 bits hold, so the line is read as a 32-bit number.
  // 32700 gives hour 9 and minute 5, shown as 9:5. Odd seconds are lost from LogonTime only:
  // LogonSeconds keeps them and is what goes back to the file.
  s.LogonSeconds = Number32(line);
  s.LogonTime =
      std::to_string(s.LogonSeconds / 3600) + ":" + std::to_string(s.LogonSeconds % 3600 / 60);
}

// Row n stands for line n in both directions, so the order of the rows is the file format. The
// fossil row has to stay last, because the writer leaves it out by passing a smaller count. The
// time left is read into TimeLeftAtStart but written from TimeLeft, so TimeLeft must be set before
// writing.
const LineRule kSfdoorsRules[kSfdoorsLines] = {
    Number16Line(&DoorSession::UserRecord),
    TextLine(&DoorSession::UserName),
    TextLine(&DoorSession::Password),
    TextLine(&DoorSession::FirstName),
    CustomLine([](DoorSession& s, const std::string& line,
                  const DateTime&) { s.ConnectSpeed = LeadingNumber(line) != 0 ? line : "LOCAL"; },
               [](const DoorSession& s) {
                 // Undoes the reading side, where a speed of 0 became LOCAL; other speeds are kept
                 // and returned as text.
                 return s.ConnectSpeed == "LOCAL" ? std::string("0") : s.ConnectSpeed;
               }),
    Number16Line(&DoorSession::ComPort),
    CustomLine([](DoorSession& s, const std::string& line,
                  const DateTime&) { s.TimeLeftAtStart = Number16(line); },
               [](const DoorSession& s) { return std::to_string(s.TimeLeft); }),
    Number32Line(&DoorSession::SfItem8),
    TextLine(&DoorSession::SfItem9),
    CustomLine(
        [](DoorSession& s, const std::string& line, const DateTime&) {
          // The text itself is what gets written back, so a later change of AnsiMode or ColorMode
          // does not alter this line.
          s.SfItem10 = line;
          // TRUE in either case switches both modes on; other text leaves them as they were
          // instead of switching them off.
          if (UpperCase(line) == "TRUE") s.AnsiMode = s.ColorMode = -1;
        },
        [](const DoorSession& s) { return s.SfItem10; }),  // 10
    Number32Line(&DoorSession::SecurityLevel),
    Number32Line(&DoorSession::TotalUploads),
    Number32Line(&DoorSession::TotalDownloads),
    Number16Line(&DoorSession::TimeLimit),
    CustomLine(ReadLogonSecondsLine,
               [](const DoorSession& s) { return std::to_string(s.LogonSeconds); }),
    // Whether line 16 counts minutes or seconds nothing tells; it goes back
    // exactly as read.
    CustomLine(
        [](DoorSession& s, const std::string& line, const DateTime&) {
          s.SfItem16Text = line;
          s.SfItem16 = Number32(line);
        },
        [](const DoorSession& s) { return s.SfItem16Text; }),
    TextLine(&DoorSession::SfItem17),
    TextLine(&DoorSession::SfItem18),
    TextLine(&DoorSession::SfItem19),
    TextLine(&DoorSession::SfItem20),  // 20
    CustomLine(
        [](DoorSession& s, const std::string& line, const DateTime&) {
          // Sets the flag but does not clear it: a line other than TRUE leaves the earlier value.
          if (UpperCase(line) == "TRUE") s.ErrorCorrecting = 1;
        },
        [](const DoorSession& s) {
          // Tests for nonzero and not for 1, since other readers store -1 for yes.
          return s.ErrorCorrecting != 0 ? std::string("TRUE") : std::string("FALSE");
        }),
    TextLine(&DoorSession::SfItem22),
    TextLine(&DoorSession::SfItem23),
    Number16Line(&DoorSession::Node),
    Number32Line(&DoorSession::SfItem25),
    Number32Line(&DoorSession::FilesDownloadedToday),
    Number32Line(&DoorSession::MaxDailyDownloadK),
    Number32Line(&DoorSession::DailyDownloadK),
    Number32Line(&DoorSession::TotalUploadK),
    Number32Line(&DoorSession::TotalDownloadK),  // 30
    TextLine(&DoorSession::HomePhone),
    TextLine(&DoorSession::City),
    TextLineIfPresent(&DoorSession::FossilFlagText),
};
static_assert(std::size(kSfdoorsRules) == kSfdoorsLines);

}  // namespace

void ReadSfdoorsDat(DoorSession& s, const DateTime& now) {
  s.DropFileKind = 7;
  s.LocalScreen = -1;
  s.LastCallDate = DateMmDdYy(now);
  LogonNow(s, now);  // line 15 replaces LogonTime; LogonMinute stays the door's start
  s.TimesOn = 1;
  CheckDropFileExists(s.DropFilePath, 120);
  size_t present = 0;
  std::vector<std::string> lines = ReadDropLines(s.DropFilePath, kSfdoorsLines, true, &present);
  RequireCaller(s.DropFilePath, 120, present, 2, "line 2", lines[1]);
  ReadLinesByRules(s, lines, kSfdoorsRules, kSfdoorsLines, now);
}

void WriteSfdoorsDat(DoorSession& s) {
  size_t count = s.FossilFlagText.empty() ? kWithoutFossilLine : kSfdoorsLines;
  WriteDropLines(s.DropFilePath, WriteLinesByRules(s, kSfdoorsRules, count));
}

}  // namespace glintra
