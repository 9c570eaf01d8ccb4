// USERINFO.DAT (kind 8): 19 lines, read after the DOOR.SYS beside it, so
// every field it does not set keeps its DOOR.SYS value. Only USERINFO.DAT
// is written back.
#include <iterator>

#include "DropFileRules.h"
#include "DropFiles.h"

namespace glintra {

using namespace dropfiles;

namespace {

constexpr size_t kUserinfoLines = 19;

// The untouched line is kept for writing back, while the door works with its first five
// characters: 18:45:10 gives a LogonTime of 18:45. LogonMinute is derived from that text, so it
// must be set after it.
void ReadLogonLine(DoorSession& s, const std::string& line, const DateTime&) {
  s.CallInfoItem11 = line;
  s.LogonTime = TrimSpaces(LeftOf(line, 5));
  s.LogonMinute = MinuteOfTime(s.LogonTime);
}

// One row for each line, in file order. ConnectSpeed passes through as plain text here, with no
// exchange between 0 and LOCAL. The last row trims its date only when writing, since the field may
// have been changed since it was read.
const LineRule kUserinfoRules[kUserinfoLines] = {
    TextLine(&DoorSession::UserName),
    TextLine(&DoorSession::ConnectSpeed),
    TextLine(&DoorSession::CallInfoItem27),
    TextLine(&DoorSession::AnsiNgFlag),
    YesNoOneLine(&DoorSession::ErrorCorrecting),
    CustomLine(ReadLogonLine, [](const DoorSession& s) { return s.CallInfoItem11; }),
    TextLine(&DoorSession::CallInfoItem10),
    CustomLine([](DoorSession& s, const std::string& line,
                  const DateTime&) { s.TimeLeftAtStart = Number16(line); },
               [](const DoorSession& s) { return std::to_string(s.TimeLeft); }),
    // Carried: back exactly as read, the number kept beside it.
    CustomLine(
        [](DoorSession& s, const std::string& line, const DateTime&) {
          // Writing uses this text, so a change to UiItem9 alone does not reach the file.
          s.UiItem9Text = line;
          s.UiItem9 = Number16(line);
        },
        [](const DoorSession& s) { return s.UiItem9Text; }),
    Number16Line(&DoorSession::LastConference),  // 10
    Number16Line(&DoorSession::UiItem11),
    TextLine(&DoorSession::UiItem12),
    Number16Line(&DoorSession::UiItem13),
    TextLine(&DoorSession::CallInfoItem36),
    TextLine(&DoorSession::Alias),
    TextLine(&DoorSession::UiLogoffFlag),
    Number32Line(&DoorSession::UiItem17),
    Number32Line(&DoorSession::UiItem18),
    CustomLine(
        [](DoorSession& s, const std::string& line, const DateTime&) { s.LastNewFilesDate = line; },
        [](const DoorSession& s) { return TrimSpaces(s.LastNewFilesDate); }),
};
static_assert(std::size(kUserinfoRules) == kUserinfoLines);

}  // namespace

void ReadUserinfoDat(DoorSession& s, const DateTime& now) {
  s.DropFileKind = 8;
  CheckDropFileExists(s.DropFilePath, 75);
  size_t present = 0;
  std::vector<std::string> lines = ReadDropLines(s.DropFilePath, kUserinfoLines, true, &present);
  RequireCaller(s.DropFilePath, 75, present, 1, "line 1", lines[0]);
  ReadLinesByRules(s, lines, kUserinfoRules, kUserinfoLines, now);
}

// Only fields with a row in the table are saved; a change to another field taken from DOOR.SYS is
// not written.
void WriteUserinfoDat(DoorSession& s) {
  WriteDropLines(s.DropFilePath, WriteLinesByRules(s, kUserinfoRules, kUserinfoLines));
}

}  // namespace glintra
