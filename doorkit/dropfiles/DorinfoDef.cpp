// DORINFOx.DEF (kind 6): 13 lines; the x of the name is the node.
#include <iterator>

#include "DropFileRules.h"
#include "DropFiles.h"

namespace glintra {

using namespace dropfiles;

namespace {

constexpr size_t kDorinfoLines = 13;
constexpr size_t kWithoutFossilLine = 12;

// Line 5, e.g. "2400 BAUD,N,8,1": the speed is the text before the first
// blank. The port of line 4 is tested once both are in.
void ReadBaudLine(DoorSession& s, const std::string& line, const DateTime&) {
  // The full line is kept for writing back, as ConnectSpeed holds only the "2400" of it, or
  // "LOCAL".
  s.DorinfoBaudLine = line;
  size_t blank = line.find(' ');
  // Without a blank the speed is left as it was.
  if (blank != std::string::npos) s.ConnectSpeed = line.substr(0, blank);
  // Comes after the speed is stored, because ApplyComPort replaces it with "LOCAL" when the port
  // is not usable. It sets LocalOnly to 1 in that case but never clears it, so a usable port
  // clears it here.
  if (ApplyComPort(s, s.ComPortText)) s.LocalOnly = 0;
}

void ReadGraphicsLine(DoorSession& s, const std::string& line, const DateTime&) {
  s.GraphicsText = line;
  // Anything but "0" turns colour on, an empty line included.
  s.ColorMode = TrimLeadingSpaces(line) == "0" ? 0 : -1;
}

const LineRule kDorinfoRules[kDorinfoLines] = {
    CustomLine(
        [](DoorSession& s, const std::string& line, const DateTime&) { s.DropBbsName = line; },
        [](const DoorSession& s) { return TrimSpaces(s.DropBbsName); }),
    TextLine(&DoorSession::DorinfoSysopFirst),
    TextLine(&DoorSession::DorinfoSysopLast),
    CustomLine(
        [](DoorSession& s, const std::string& line, const DateTime&) { s.ComPortText = line; },
        [](const DoorSession& s) {
          // A local session is written as port 0, whatever port text was read.
          return s.LocalOnly == 1 ? std::string("COM0") : s.ComPortText;
        }),
    CustomLine(ReadBaudLine, [](const DoorSession& s) { return s.DorinfoBaudLine; }),
    TextLine(&DoorSession::RecordLockingText),
    TextLine(&DoorSession::FirstName),
    TextLine(&DoorSession::LastName),
    TextLine(&DoorSession::City),
    CustomLine(ReadGraphicsLine, [](const DoorSession& s) { return s.GraphicsText; }),
    // Lines 11 and 12 go back as BASIC printed numbers: a blank before a
    // number that is not negative.
    CustomLine([](DoorSession& s, const std::string& line,
                  const DateTime&) { s.SecurityLevel = Number32(line); },
               [](const DoorSession& s) { return BasicStr(s.SecurityLevel); }),
    CustomLine([](DoorSession& s, const std::string& line,
                  const DateTime&) { s.TimeLeftAtStart = Number16(line); },
               [](const DoorSession& s) { return BasicStr(s.TimeLeft); }),
    TextLine(&DoorSession::FossilFlagText),
};
static_assert(std::size(kDorinfoRules) == kDorinfoLines);

}  // namespace

void ReadDorinfoDef(DoorSession& s, const DateTime& now) {
  s.DropFileKind = 6;
  CheckDropFileExists(s.DropFilePath, 40);
  size_t present = 0;
  std::vector<std::string> lines = ReadDropLines(s.DropFilePath, kDorinfoLines, true, &present);
  RequireCaller(s.DropFilePath, 40, present, 7, "lines 7 and 8", lines[6] + " " + lines[7]);
  ReadLinesByRules(s, lines, kDorinfoRules, kDorinfoLines, now);
  s.UserName = s.FirstName + " " + s.LastName;
  // The node comes from the file name, not from a line: DORINFO3.DEF gives 3 and DORINFO10.DEF
  // gives 10.
  s.Node = DorinfoNodeForPath(s.DropFilePath);
  s.LocalScreen = -1;
  // Taken after the rules have run, so a session that turned local has "LOCAL" here too.
  s.LockedSpeed = s.ConnectSpeed;
  // None of the 13 lines carries a log-on time, a call count or a last call date, so the current
  // time and fixed values stand in.
  LogonNow(s, now);
  s.TimesOn = 1;
  s.LastCallDate = "01-01-80";
}

void WriteDorinfoDef(DoorSession& s) {
  // The count cuts the rule table short, which works because the optional line is the last one.
  size_t count = s.FossilFlagText.empty() ? kWithoutFossilLine : kDorinfoLines;
  WriteDropLines(s.DropFilePath, WriteLinesByRules(s, kDorinfoRules, count));
}

}  // namespace glintra
