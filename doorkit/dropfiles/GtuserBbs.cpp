// GTUSER.BBS (kind 9): one line of blank-separated items, read only; the
// port and node come from the door's configuration file.
#include <algorithm>
#include <iterator>
#include <vector>

#include "DropFileRules.h"
#include "DropFiles.h"

namespace glintra {

using namespace dropfiles;

namespace {

constexpr int kBlanks = 8;
constexpr int kLineCode = 45;
constexpr int kInputPastEnd = 62;

// The security code: the first character of the line.
int SecurityFromCode(unsigned char code) {
  if (code >= '0' && code <= '9') return 110 - code;
  if (code >= 'A' && code <= 'Z') return 117 - code;
  if (code >= 'a' && code <= 'z') return 123 - code;
  return 63;
}

// 1-based position of the next blank at or after start; 0 when none.
size_t BlankFrom(const std::string& line, size_t start) {
  if (start < 1 || start > line.size()) return 0;
  size_t at = line.find(' ', start - 1);
  return at == std::string::npos ? 0 : at + 1;
}

// Items 2 to 9 of the line: item k+1 runs from blank k up to blank k+1.
// The seventh blank is looked for from two past the sixth. A line without
// all eight blanks gives no items.
std::vector<std::string> Items(const std::string& line) {
  size_t blanks[kBlanks];
  blanks[0] = BlankFrom(line, 1);
  for (int k = 1; k < kBlanks; ++k) {
    size_t from = blanks[k - 1] == 0 ? 0 : blanks[k - 1] + (k == 6 ? 2 : 1);
    blanks[k] = BlankFrom(line, from);
  }
  if (std::find(std::begin(blanks), std::end(blanks), 0) != std::end(blanks)) return {};
  std::vector<std::string> items(2);  // items 0 and 1 are not taken from here
  for (int k = 0; k + 1 < kBlanks; ++k) {
    items.push_back(TrimSpaces(MidOf(line, blanks[k], blanks[k + 1] - blanks[k])));
  }
  return items;
}

void ReadSpeeds(DoorSession& s, const std::string& item) {
  size_t comma = item.find(',');
  if (comma != std::string::npos) {
    s.LockedSpeed = TrimLeadingSpaces(item.substr(0, comma));
    s.ConnectSpeed = TrimTrailingSpaces(item.substr(comma + 1));
  } else {
    s.ConnectSpeed = item;
  }
  if (UpperCase(item).find("LOCAL") != std::string::npos) {
    s.ConnectSpeed = "LOCAL";
    s.LocalOnly = 1;
  }
}

}  // namespace

void ReadGtuserBbs(DoorSession& s, const DateTime& now) {
  s.DropFileKind = 9;
  CheckDropFileExists(s.DropFilePath, kLineCode);
  size_t present = 0;
  std::string line = TrimSpaces(ReadDropLines(s.DropFilePath, 1, false, &present)[0]);
  std::vector<std::string> item = Items(line);
  if (present == 0) RequireCaller(s.DropFilePath, kLineCode, 0, 1, "items 2 and 3", "");
  if (item.empty()) {
    throw DamagedDropFile{kLineCode, kInputPastEnd, s.DropFilePath,
                          "the line holds fewer than its 9 items"};
  }
  RequireCaller(s.DropFilePath, kLineCode, present, 1, "items 2 and 3", item[2] + " " + item[3]);
  s.SecurityLevel = SecurityFromCode(line.empty() ? 0 : static_cast<unsigned char>(line[0]));
  s.FirstName = item[2];
  s.LastName = item[3];
  std::replace(s.LastName.begin(), s.LastName.end(), ';', ' ');
  s.UserName = s.FirstName + " " + s.LastName;
  ReadSpeeds(s, item[4]);
  if (item[5] == "ANSI") s.ColorMode = -1;
  s.LastCallDate = item[6];
  s.LogonTime = RightOf(line, 5);
  s.LogonMinute = MinuteOfTime(s.LogonTime);
  // A logon later than now means the call began before midnight.
  int elapsed = now.Hour * 60 + now.Minute - s.LogonMinute;
  if (elapsed < 0) elapsed += 1440;
  s.TimeLeftAtStart = Saturate16(int64_t{std::min(Number16(item[7]), Number16(item[8]))} - elapsed);
  s.LocalScreen = -1;
}

}  // namespace glintra
