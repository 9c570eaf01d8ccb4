// CALLINFO.BBS (kind 4): 36 lines; line 2 gives the speed as a code.
#include <algorithm>
#include <iterator>

#include "DropFileRules.h"
#include "DropFiles.h"

namespace glintra {

using namespace dropfiles;

namespace {

// The rule table below has this many entries, one per line of the file; ReadDropLines pads a
// shorter file to the same length.
constexpr size_t kCallinfoLines = 36;

struct SpeedCode {
  std::string_view Code;
  std::string_view Speed;
};

// Each row serves both directions: "3" is read as "9600", and "9600" is written as "3".
constexpr SpeedCode kSpeedCodes[] = {
    {"0", "2400"}, {"1", "300"}, {"2", "1200"}, {"3", "9600"}, {"4", "19200"}, {"5", "LOCAL"},
};

// A line that matches no code is kept as the speed itself, so "38400" stays "38400". "5" gives
// "LOCAL" and also marks the session as local.
void ReadSpeedLine(DoorSession& s, const std::string& line, const DateTime&) {
  s.ConnectSpeed = line;
  for (const SpeedCode& row : kSpeedCodes) {
    if (line == row.Code) s.ConnectSpeed = row.Speed;
  }
  if (line == "5") s.LocalOnly = 1;
}

std::string WriteSpeedLine(const DoorSession& s) {
  for (const SpeedCode& row : kSpeedCodes) {
    if (s.ConnectSpeed == row.Speed) return std::string(row.Code);
  }
  // A speed outside the table, such as "38400", goes out as plain text, which ReadSpeedLine
  // accepts in place of a code.
  return s.ConnectSpeed;
}

void ReadLogonLine(DoorSession& s, const std::string& line, const DateTime&) {
  // The whole line is kept because it is what goes back to the file; only its first five
  // characters are used as the time.
  s.CallInfoItem11 = line;
  // Trimming matters for a one-digit hour: from "9:15 " MinuteOfTime would take "5 " as the
  // minutes, while "9:15" gives 9 * 60 + 15 = 555.
  s.LogonTime = TrimSpaces(LeftOf(line, 5));
  s.LogonMinute = MinuteOfTime(s.LogonTime);
}

// Line 18, e.g. "10/31/96 12:00": the date part with dashes.
void ReadLastCallLine(DoorSession& s, const std::string& line, const DateTime&) {
  s.CallInfoItem18 = line;
  s.LastCallDate = LeftOf(line, 8);
  std::replace(s.LastCallDate.begin(), s.LastCallDate.end(), '/', '-');
}

void ReadLocalLine(DoorSession& s, const std::string& line, const DateTime&) {
  s.CallInfoItem28 = line;
  if (UpperCase(line) == "LOCAL") {
    s.ConnectSpeed = "LOCAL";
    s.LocalOnly = 1;
  }
}

void ReadConnectTypeLine(DoorSession& s, const std::string& line, const DateTime&) {
  s.ConnectType = line;
  // The flag is only ever set here; a type without "MNP" leaves ErrorCorrecting as it was.
  if (line.find("MNP") != std::string::npos) s.ErrorCorrecting = -1;
}

// Works on its own copy of the rule. An empty line then leaves the field alone on reading, but
// WriteLinesByRules ignores the mark, so the line still goes out and the later ones keep their
// numbers.
LineRule IfPresent(LineRule rule) {
  rule.OnlyWhenPresent = true;
  return rule;
}

const LineRule kCallinfoRules[kCallinfoLines] = {
    TextLine(&DoorSession::UserName),
    CustomLine(ReadSpeedLine, WriteSpeedLine),
    TextLine(&DoorSession::City),
    Number32Line(&DoorSession::SecurityLevel),
    CustomLine([](DoorSession& s, const std::string& line,
                  const DateTime&) { s.TimeLeftAtStart = Number16(line); },
               [](const DoorSession& s) { return std::to_string(s.TimeLeft); }),
    CustomLine(
        [](DoorSession& s, const std::string& line, const DateTime&) {
          s.GraphicsText = line;
          // Only the exact text "COLOR" turns colour on; the line itself is kept for writing back.
          s.ColorMode = line == "COLOR" ? -1 : 0;
        },
        [](const DoorSession& s) { return s.GraphicsText; }),
    TextLine(&DoorSession::Password),
    Number16Line(&DoorSession::UserRecord),
    Number16Line(&DoorSession::MinutesOnline),
    TextLine(&DoorSession::CallInfoItem10),  // 10
    CustomLine(ReadLogonLine, [](const DoorSession& s) { return s.CallInfoItem11; }),
    TextLine(&DoorSession::ConfsRegistered),
    Number32Line(&DoorSession::FilesDownloadedToday),
    Number32Line(&DoorSession::MaxDailyDownloadK),
    Number32Line(&DoorSession::DailyDownloadK),
    Number32Line(&DoorSession::CallInfoItem16),
    TextLine(&DoorSession::HomePhone),
    CustomLine(ReadLastCallLine, [](const DoorSession& s) { return s.CallInfoItem18; }),
    TextLine(&DoorSession::ExpertMode),
    TextLine(&DoorSession::DefaultProtocol),  // 20
    TextLine(&DoorSession::LastNewFilesDate),
    Number16Line(&DoorSession::TimesOn),
    Number16Line(&DoorSession::ScreenLength),
    TextLine(&DoorSession::CallInfoItem24),
    Number32Line(&DoorSession::TotalUploads),
    Number32Line(&DoorSession::TotalDownloads),
    TextLine(&DoorSession::CallInfoItem27),
    CustomLine(ReadLocalLine, [](const DoorSession& s) { return s.CallInfoItem28; }),
    CustomLine(
        [](DoorSession& s, const std::string& line, const DateTime&) {
          s.ComPortText = line;
          ApplyComPort(s, line);
        },
        [](const DoorSession& s) { return s.ComPortText; }),
    TextLine(&DoorSession::BirthDate),  // 30
    IfPresent(TextLine(&DoorSession::LockedSpeed)),
    IfPresent(TextLine(&DoorSession::CallInfoItem32)),
    IfPresent(CustomLine(ReadConnectTypeLine, [](const DoorSession& s) { return s.ConnectType; })),
    IfPresent(TextLine(&DoorSession::CallInfoItem34)),
    IfPresent(CustomLine([](DoorSession& s, const std::string& line,
                            const DateTime&) { s.Node = std::max(Number16(line), 1); },
                         [](const DoorSession& s) { return std::to_string(s.Node); })),
    IfPresent(TextLine(&DoorSession::CallInfoItem36)),
};
static_assert(std::size(kCallinfoRules) == kCallinfoLines);

}  // namespace

void ReadCallinfoBbs(DoorSession& s, const DateTime& now) {
  s.DropFileKind = 4;
  CheckDropFileExists(s.DropFilePath, 20);
  size_t present = 0;
  std::vector<std::string> lines = ReadDropLines(s.DropFilePath, kCallinfoLines, true, &present);
  // The name is checked before any line reaches the session's fields. An empty file has no lines
  // of its own, but the padding makes lines[0] valid even then.
  RequireCaller(s.DropFilePath, 20, present, 1, "line 1", lines[0]);
  s.Node = 1;  // lines 1 to 30 never touch it; line 35 may replace it
  ReadLinesByRules(s, lines, kCallinfoRules, kCallinfoLines, now);
  s.LocalScreen = -1;
}

void WriteCallinfoBbs(DoorSession& s) {
  // All 36 lines go out, even when the file that was read was shorter.
  WriteDropLines(s.DropFilePath, WriteLinesByRules(s, kCallinfoRules, kCallinfoLines));
}

}  // namespace glintra
