// DOOR32.SYS (kind 11): eleven lines, the drop file of the 32-bit BBSes.
//   1 comm type (0 local, 1 serial, 2 telnet)   7 alias
//   2 comm or socket handle                     8 security level
//   3 baud rate                                 9 minutes left
//   4 BBS id (software name and version)       10 emulation (0 ASCII, 1 ANSI,
//   5 user record                                 2 Avatar, 3 RIP, 4 MaxGfx)
//   6 real name                                11 node
// The BBSes fill it a little differently (LF or CR LF ends, a handle of -1
// for standard streams, WWIV's line 9 in seconds), so it is read leniently.
// It is never written back: no BBS reads it again.
#include <algorithm>
#include <cctype>

#include "DropFileRules.h"
#include "DropFiles.h"

namespace glintra {

using namespace dropfiles;

namespace {

constexpr size_t kDoor32Lines = 11;
constexpr int kLineCode = 35;
constexpr int kTypeMismatch = 13;
constexpr int kInputPastEnd = 62;

// A whole (optionally negative) number and nothing else, blanks aside.
bool IsWholeNumber(const std::string& text) {
  size_t i = text.empty() || text[0] != '-' ? 0 : 1;
  if (i >= text.size()) return false;
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(),
                     [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

void ReadDoor32Sys(DoorSession& s, const DateTime& now) {
  s.DropFileKind = 11;
  CheckDropFileExists(s.DropFilePath, kLineCode);
  size_t present = 0;
  const std::vector<std::string> lines =
      ReadDropLines(s.DropFilePath, kDoor32Lines, true, &present);
  const std::string& path = s.DropFilePath;
  const std::string& realName = lines[5];
  const std::string& alias = lines[6];
  if (present < kDoor32Lines && realName.empty() && alias.empty()) {
    const char* why = present == 0 ? "the file is empty"
                      : present < 6
                          ? "the file ends before the caller's name (lines 6 and 7)"
                          : "the file is short, and the caller's name (lines 6 and 7) is empty";
    throw DamagedDropFile{kLineCode, kInputPastEnd, path, why};
  }
  if (!IsWholeNumber(lines[0])) {
    throw DamagedDropFile{kLineCode, kTypeMismatch, path, "the comm type (line 1) is no number"};
  }
  if (!IsWholeNumber(lines[1])) {
    throw DamagedDropFile{kLineCode, kTypeMismatch, path, "the handle (line 2) is no number"};
  }
  s.Door32CommType = Number16(lines[0]);
  if (s.Door32CommType < 0 || s.Door32CommType > 2) {
    throw DamagedDropFile{kLineCode, kTypeMismatch, path,
                          "comm type " + lines[0] + " (line 1) is none of 0, 1 and 2"};
  }
  // The real name, else the alias, must name the caller.
  RequireCaller(path, kLineCode, kDoor32Lines, 6, realName.empty() ? "line 7" : "line 6",
                realName.empty() ? alias : realName);
  s.Door32Handle = static_cast<int>(Number32(lines[1]));

  s.BaudText = lines[2];
  s.ConnectSpeed = lines[2].empty() ? "38400" : lines[2];
  s.LockedSpeed = s.ConnectSpeed;
  s.ComPort = s.Door32CommType == 0 ? 0 : 1;
  s.ComPortText = s.Door32CommType == 0 ? "COM0:" : "COM1:";
  if (s.Door32CommType == 0) {
    // No port: local, unless the door talks on the standard streams.
    s.LocalOnly = 1;
    s.ConnectSpeed = "LOCAL";
  }
  s.DropBbsName = lines[3];
  s.UserRecord = Number16(lines[4]);
  s.UserName = realName.empty() ? alias : realName;
  s.Alias = alias;
  s.SecurityLevel = Number32(lines[7]);
  int32_t timeLeft = Number32(lines[8]);
  // WWIV writes the time left in seconds.
  if (UpperCase(LeftOf(lines[3], 4)) == "WWIV") timeLeft /= 60;
  s.TimeLeftAtStart = Saturate16(timeLeft);
  s.GraphicsText = lines[9];
  s.ColorMode = Number16(lines[9]) >= 1 ? -1 : 0;
  s.Node = std::max(Number16(lines[10]), 1);
  // What the format does not carry.
  LogonNow(s, now);
  s.TimesOn = 1;
  s.LocalScreen = -1;
}

}  // namespace glintra
