/*
 * Turns the lines of text drop files into session fields and back, and tells the kind of a drop
 * file from its name. A reader checks that the file exists, loads its lines padded to a fixed
 * count, checks the caller's name and then applies a table of rules, one per line. A writer runs
 * the same table the other way and replaces the file in one go. The number helpers never fail on
 * bad text: they take what digits lead it and limit the result to the field's range.
 */
#include "DropFileRules.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "DosFile.h"
#include "DropFiles.h"

namespace glintra {

namespace dropfiles {

// --- Text helpers.

std::string TrimLeadingSpaces(std::string_view text) {
  // Only blanks are cut, not tabs; a text of nothing but blanks becomes empty.
  size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string TrimTrailingSpaces(std::string_view text) {
  size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string TrimSpaces(std::string_view text) {
  return TrimTrailingSpaces(TrimLeadingSpaces(text));
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    // Only a to z change; bytes from 0x80 up stay as they are, whatever the locale.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string LeftOf(std::string_view text, size_t count) {
  return std::string(text.substr(0, std::min(count, text.size())));
}

std::string MidOf(std::string_view text, size_t start, size_t count) {
  // Positions count from 1, so MidOf("COM2:", 4) starts at the "2". The test also keeps substr
  // from throwing on a start past the end.
  if (start < 1 || start > text.size()) return {};
  return std::string(text.substr(start - 1, count));
}

std::string RightOf(std::string_view text, size_t count) {
  // Tested first because text.size() - count would wrap around for a count larger than the text.
  return count >= text.size() ? std::string(text) : std::string(text.substr(text.size() - count));
}

// --- Conversions.

int64_t LeadingNumber(std::string_view text) {
  // Capping after every digit keeps whole * 10 far inside 64 bits however long the number is;
  // Saturate16 and Saturate32 then cut it to the field.
  constexpr uint64_t kCap = 1'000'000'000'000ULL;  // far past any field
  size_t i = 0;
  auto isDigit = [&](size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint64_t whole = 0;
  // Stops at the first character that is no digit, so "2:" gives 2, and text without a leading
  // number gives 0.
  for (; isDigit(i); ++i) whole = std::min(kCap, whole * 10 + static_cast<uint64_t>(text[i] - '0'));
  // The first decimal and whether any later one is not zero are enough to round. "2.5" gives 2 and
  // "3.5" gives 4, but "2.51" gives 3, since it lies past the half.
  int firstFraction = 0;  // the first digit after the point
  bool restNonZero = false;
  if (i < text.size() && text[i] == '.') {
    ++i;
    if (isDigit(i)) firstFraction = text[i++] - '0';
    for (; isDigit(i); ++i) restNonZero = restNonZero || text[i] != '0';
  }
  // Nearest integer, an exact half to the even neighbour.
  bool up = firstFraction > 5 || (firstFraction == 5 && (restNonZero || whole % 2 == 1));
  if (up) ++whole;
  int64_t value = static_cast<int64_t>(whole);
  return negative ? -value : value;
}

// Out-of-range values stop at the limit instead of wrapping: 40000 becomes 32767.
int Saturate16(int64_t value) {
  return static_cast<int>(std::clamp<int64_t>(value, -32768, 32767));
}

int32_t Saturate32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

int Number16(std::string_view text) { return Saturate16(LeadingNumber(text)); }
int32_t Number32(std::string_view text) { return Saturate32(LeadingNumber(text)); }

// Only a capital "Y" counts as yes, stored as -1; YesNoText takes any value but 0 as yes, so flags
// stored as 1 are written correctly too.
int YesNoFlag(std::string_view text) { return text == "Y" ? -1 : 0; }
std::string YesNoText(int flag) { return flag != 0 ? "Y" : "N"; }

std::string BasicStr(int64_t value) {
  return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

// The number starts at the fourth character: "COM2:" gives 2. Anything outside 1 to 15, empty text
// included, makes the session local and overwrites ConnectSpeed, so callers store the speed first.
bool ApplyComPort(DoorSession& s, std::string_view portText) {
  s.ComPort = Number16(MidOf(portText, 4));
  if (s.ComPort >= 1 && s.ComPort <= 15) return true;
  s.ComPort = 0;
  s.LocalOnly = 1;
  s.ConnectSpeed = "LOCAL";
  return false;
}

int MinuteOfTime(std::string_view hhmm) {
  // "21:53" gives 21 * 60 + 53 = 1313. A one-digit hour works too, as LeadingNumber stops at the
  // colon of "9:".
  return Saturate16(LeadingNumber(LeftOf(hhmm, 2)) * 60 + LeadingNumber(RightOf(hhmm, 2)));
}

std::string TimeHhMm(const DateTime& now) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", now.Hour % 100, now.Minute % 100);
  return text;
}

std::string DateMmDdYy(const DateTime& now) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", now.Month % 100, now.Day % 100,
                now.Year % 100);
  return text;
}

// Sets both forms of the log-on time together so that they agree.
void LogonNow(DoorSession& s, const DateTime& now) {
  s.LogonTime = TimeHhMm(now);
  s.LogonMinute = MinuteOfTime(s.LogonTime);
}

std::string DashedDate(std::string_view mmddyy) {
  if (mmddyy.size() < 8) return std::string(mmddyy);
  // Only the last two digits of the year are taken, so "10/31/1996" becomes "10-31-96".
  return LeftOf(mmddyy, 2) + "-" + MidOf(mmddyy, 4, 2) + "-" + RightOf(mmddyy, 2);
}

// Returns the fault as the end of a sentence, or an empty string for a usable name.
std::string CallerNameFault(std::string_view name) {
  const std::string trimmed = TrimSpaces(name);
  if (trimmed.empty()) return "is empty";
  bool named = false;
  // The bytes must be unsigned: as signed values, those from 0x80 up would be negative and pass
  // for control characters. Here they count as letters.
  for (unsigned char c : trimmed) {
    if (c < 0x20 || c == 0x7F) return "holds a control character";
    named = named || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
            c >= 0x80;
  }
  return named ? "" : "holds no letter or digit";
}

// present is the count before padding, which is how a missing name line is told from an empty one.
// nameLine counts from 1.
void RequireCaller(const std::string& path, int lineCode, size_t present, size_t nameLine,
                   std::string_view where, std::string_view name) {
  constexpr int kTypeMismatch = 13;
  constexpr int kInputPastEnd = 62;
  const std::string what = "the caller's name (" + std::string(where) + ")";
  if (present == 0) throw DamagedDropFile{lineCode, kInputPastEnd, path, "the file is empty"};
  if (present < nameLine) {
    throw DamagedDropFile{lineCode, kInputPastEnd, path, "the file ends before " + what};
  }
  const std::string fault = CallerNameFault(name);
  if (!fault.empty()) throw DamagedDropFile{lineCode, kTypeMismatch, path, what + " " + fault};
}

}  // namespace dropfiles

using namespace dropfiles;

// --- Existence and kinds.

void CheckDropFileExists(std::string_view path, int lineCode) {
  if (!DosFileExists(path)) throw DropFileMissing{lineCode, std::string(path)};
}

namespace {

struct KindByName {
  std::string_view Ending;
  int Kind;
};

// The name tests of start-up, in the order they are made.
constexpr KindByName kKindsBeforeDorinfo[] = {
    {"PCBOARD.SYS", 1},
    {"USERS.SYS", 2},
    {"DOOR.SYS", 3},
    {"CALLINFO.BBS", 4},
};
// Kept apart from the first table because the DORINFO test, which is no plain ending, runs between
// the two.
constexpr KindByName kKindsAfterDorinfo[] = {
    {"SFDOORS.DAT", 7}, {"USERINFO.DAT", 8}, {"GTUSER.BBS", 9},
    {"TRIBBS.SYS", 10}, {"DOOR32.SYS", 11},
};

bool EndsWith(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

// The name after the last separator, either kind of slash.
std::string_view FileNamePart(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The x of DORINFOx.DEF when it is a number of one digit or more (nodes
// above 9 write DORINFO10.DEF and so on); empty otherwise.
std::string_view DorinfoNodeDigits(std::string_view upperName) {
  constexpr std::string_view kHead = "DORINFO", kTail = ".DEF";
  // Turns away DORINFO.DEF, which has no x, and keeps the length below from wrapping.
  if (upperName.size() <= kHead.size() + kTail.size()) return {};
  if (upperName.substr(0, kHead.size()) != kHead || !EndsWith(upperName, kTail)) return {};
  // For DORINFO10.DEF this is 13 - 7 - 4 = 2 characters, "10". The result points into the caller's
  // text, which must outlive it.
  std::string_view digits =
      upperName.substr(kHead.size(), upperName.size() - kHead.size() - kTail.size());
  for (char c : digits) {
    if (c < '0' || c > '9') return {};
  }
  return digits;
}

bool IsDorinfoPath(std::string_view upperPath) {
  // The first test takes any single character as x, as in DORINFOA.DEF. DORINFO10.DEF is 13
  // characters long, so its last 12 lack the "D" and only the second test finds it.
  return RightOf(upperPath, 12).find("DORINFO") != std::string::npos ||
         !DorinfoNodeDigits(FileNamePart(upperPath)).empty();
}

}  // namespace

int DropFileKindForPath(std::string_view upperPath) {
  std::string path = UpperCase(TrimSpaces(upperPath));
  for (const KindByName& row : kKindsBeforeDorinfo) {
    if (EndsWith(path, row.Ending)) return row.Kind;
  }
  if (IsDorinfoPath(path)) return 6;
  for (const KindByName& row : kKindsAfterDorinfo) {
    if (EndsWith(path, row.Ending)) return row.Kind;
  }
  // No kind has number 0, so ReadDropFile throws UnknownDropFileKind for it.
  return 0;
}

int dropfiles::DorinfoNodeForPath(std::string_view path) {
  std::string upper = UpperCase(TrimSpaces(path));
  std::string_view digits = DorinfoNodeDigits(FileNamePart(upper));
  // Without digits, the x is the eighth of the last 12 characters; a letter there reads as 0,
  // which the next line raises to node 1.
  int node = digits.empty() ? Number16(MidOf(RightOf(upper, 12), 8, 1)) : Number16(digits);
  return std::max(node, 1);
}

// --- Text drop files.

std::vector<std::string> dropfiles::ReadDropLines(const std::string& path, size_t count, bool trim,
                                                  size_t* present) {
  std::vector<std::string> lines = ReadTextLines(path, count);
  if (present != nullptr) *present = lines.size();
  if (trim) {
    for (std::string& line : lines) line = TrimSpaces(line);
  }
  // Lets callers index any line up to count without checking; missing lines read as empty, so
  // present must be taken before this.
  lines.resize(count);
  return lines;
}

void dropfiles::WriteDropLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string content;
  // Every line ends in CR LF, the last one included.
  for (const std::string& line : lines) content += line + "\r\n";
  ReplaceFile(path, content);
}

void dropfiles::ReadLinesByRules(DoorSession& s, const std::vector<std::string>& lines,
                                 const LineRule* rules, size_t count, const DateTime& now) {
  for (size_t i = 0; i < count && i < lines.size(); ++i) {
    const LineRule& rule = rules[i];
    std::string line = rule.Trimmed ? TrimSpaces(lines[i]) : lines[i];
    // The field keeps the value it had before the read, such as a default set by the reader.
    if (rule.OnlyWhenPresent && line.empty()) continue;
    switch (rule.As) {
      case LineAs::Text:
        s.*rule.TextField = line;
        break;
      case LineAs::Number16:
        s.*rule.NumberField = Number16(line);
        break;
      case LineAs::Number32:
        s.*rule.NumberField = Number32(line);
        break;
      case LineAs::YesNo:
        s.*rule.NumberField = YesNoFlag(line);
        break;
      case LineAs::YesNoOne:
        // Stores yes as 1 where YesNo stores -1.
        s.*rule.NumberField = line == "Y" ? 1 : 0;
        break;
      case LineAs::Custom:
        rule.Read(s, line, now);
        break;
    }
  }
}

std::vector<std::string> dropfiles::WriteLinesByRules(const DoorSession& s, const LineRule* rules,
                                                      size_t count) {
  std::vector<std::string> lines;
  lines.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const LineRule& rule = rules[i];
    switch (rule.As) {
      case LineAs::Text:
        lines.push_back(s.*rule.TextField);
        break;
      case LineAs::Number16:
      case LineAs::Number32:
        lines.push_back(std::to_string(s.*rule.NumberField));
        break;
      case LineAs::YesNo:
      case LineAs::YesNoOne:
        lines.push_back(YesNoText(s.*rule.NumberField));
        break;
      case LineAs::Custom:
        lines.push_back(rule.Write(s));
        break;
    }
  }
  return lines;
}

}  // namespace glintra
