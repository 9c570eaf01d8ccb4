// TRIBBS.SYS (kind 10): 18 lines, read as they stand (not trimmed) except
// where a row says so.
#include <iterator>

#include "DropFileRules.h"
#include "DropFiles.h"

namespace glintra {

using namespace dropfiles;

namespace {

constexpr size_t kTribbsLines = 18;

// The first name is the part before the first blank: ANN LEE gives ANN. A name of one word leaves
// FirstName as it was.
void ReadNameLine(DoorSession& s, const std::string& line, const DateTime&) {
  s.UserName = line;
  size_t blank = line.find(' ');
  if (blank != std::string::npos) s.FirstName = line.substr(0, blank);
}

// Line 18: a sysop name of two words replaces the configuration's first
// and last names; a one-word name leaves them.
void ReadSysopLine(DoorSession& s, const std::string& line, const DateTime&) {
  // The whole name is stored before the test for a blank, so a one-word name is kept too and the
  // writer can return it.
  s.SysopName = line;
  size_t blank = line.find(' ');
  if (blank == std::string::npos) return;
  s.SysopFirstName = line.substr(0, blank);
  // Everything after the first blank counts as the last name: ANN VAN LEE gives ANN and VAN LEE.
  s.SysopLastName = line.substr(blank + 1);
}

const LineRule kTribbsRules[kTribbsLines] = {
    Number16Line(&DoorSession::UserRecord),
    CustomLine(ReadNameLine, [](const DoorSession& s) { return s.UserName; }),
    TextLine(&DoorSession::Password),
    Number32Line(&DoorSession::SecurityLevel),
    Trimmed(TextLine(&DoorSession::ExpertMode)),
    Trimmed(CustomLine([](DoorSession& s, const std::string& line,
                          const DateTime&) { s.AnsiMode = line == "Y" ? -1 : 0; },
                       [](const DoorSession& s) {
                         // Only -1 is written as Y; another nonzero value would go out as N.
                         return s.AnsiMode == -1 ? std::string("Y") : std::string("N");
                       })),
    CustomLine([](DoorSession& s, const std::string& line,
                  const DateTime&) { s.TimeLeftAtStart = Number16(line); },
               [](const DoorSession& s) { return std::to_string(s.TimeLeft); }),
    TextLine(&DoorSession::HomePhone),
    TextLine(&DoorSession::City),
    TextLine(&DoorSession::BirthDate),  // 10
    Number16Line(&DoorSession::Node),
    Number16Line(&DoorSession::ComPort),
    CustomLine([](DoorSession& s, const std::string& line,
                  const DateTime&) { s.ConnectSpeed = line == "0" ? "LOCAL" : line; },
               [](const DoorSession& s) {
                 // LOCAL stands for a line of exactly 0 and is turned back into it here.
                 return s.ConnectSpeed == "LOCAL" ? std::string("0") : s.ConnectSpeed;
               }),
    CustomLine([](DoorSession& s, const std::string& line,
                  const DateTime&) { s.LockedSpeed = line == "0" ? s.ConnectSpeed : line; },
               [](const DoorSession& s) {
                 return s.LockedSpeed == "LOCAL" ? std::string("0") : s.LockedSpeed;
               }),
    TextLine(&DoorSession::TribbsItem15),
    Trimmed(CustomLine([](DoorSession& s, const std::string& line,
                          const DateTime&) { s.ErrorCorrecting = line == "Y" ? -1 : 0; },
                       [](const DoorSession& s) { return YesNoText(s.ErrorCorrecting); })),
    TextLine(&DoorSession::DropBbsName),
    Trimmed(CustomLine(ReadSysopLine, [](const DoorSession& s) { return s.SysopName; })),
};
static_assert(std::size(kTribbsRules) == kTribbsLines);

}  // namespace

void ReadTribbsSys(DoorSession& s, const DateTime& now) {
  s.DropFileKind = 10;
  CheckDropFileExists(s.DropFilePath, 73);
  size_t present = 0;
  std::vector<std::string> lines = ReadDropLines(s.DropFilePath, kTribbsLines, false, &present);
  RequireCaller(s.DropFilePath, 73, present, 2, "line 2", lines[1]);
  ReadLinesByRules(s, lines, kTribbsRules, kTribbsLines, now);
  s.LocalScreen = -1;
  LogonNow(s, now);
  s.TimesOn = 1;
  s.LastCallDate = "01-01-80";
}

void WriteTribbsSys(DoorSession& s) {
  WriteDropLines(s.DropFilePath, WriteLinesByRules(s, kTribbsRules, kTribbsLines));
}

}  // namespace glintra
