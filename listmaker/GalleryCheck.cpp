/*
 * Reports on a gallery directory by reading its files the way the door would, then printing a
 * table and a list of warnings. CheckGallery drives the work: ReadList turns ANSIINFO.DAT into
 * names, CheckEntry measures one screen per name, PrintEntries prints them, and further checks
 * look at the data files, the sysop message and the error log. They share one Report, which holds
 * the warnings back until the end and remembers whether a failure sets the exit code. The
 * gallery's own file names are relative, so its directory must be current before CheckGallery is
 * called.
 */
#include "GalleryCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

#include "AsciiText.h"
#include "Cp437.h"
#include "DosFile.h"
#include "Kclib31.h"
#include "RunTimeError.h"
#include "ScreenPages.h"

namespace glintra {

namespace {

// The gallery's files as the door reads them.
constexpr size_t kListRecordLength = 800;  // ANSIINFO.DAT: 100 names of 8
constexpr size_t kListNameLength = 8;
constexpr size_t kPlayerRecordLength = 43;  // PLAYERS.DAT
// The widest line that passes without a warning: 79 columns is accepted, 80 is reported.
constexpr int kWidestColumns = 79;

constexpr size_t kSauceSize = 128;
// Seven bytes long, so the title field of the record starts at offset 7.
constexpr std::string_view kSauceId = "SAUCE00";

// What was found out about one listed screen. Three states matter: OnDisk empty means no usable
// file, OnDisk set with Unreadable means the read failed and Error says why, and otherwise the
// measured fields below are filled. In the first two states those fields keep their zero defaults
// and must not be reported as measurements.
struct Entry {
  // Position among the names after blank slots are closed up, counted from 1; it can be lower than
  // the slot number in the file.
  int Number = 0;
  std::string Name;      // as listed, blanks trimmed
  std::string FileName;  // Name + ".ANS"
  std::string OnDisk;    // the path found on disk, "" when missing
  bool Unreadable = false;
  std::string Error;
  std::string Kind;  // what is there in place of the file, when it is not one
  size_t Bytes = 0;
  size_t Lines = 0;
  int Pages = 0;
  int Width = 0;
  bool Animation = false;
  SauceInfo Sauce;
};

// A file read whole, or the run-time error the door would meet.
struct ReadResult {
  std::optional<std::string> Content;
  int ErrorNumber = 0;
};

// Only a regular file is opened and read: a FIFO or a device in a file's
// place is never waited on nor read without end.
ReadResult ReadFile(std::string_view path) {
  ReadResult result;
  try {
    // Content stays nullopt when the read throws, so callers test Content first and use
    // ErrorNumber only when it is absent. An empty file still has Content.
    result.Content = ReadRegularFile(path);
  } catch (const RunTimeError& e) {
    result.ErrorNumber = e.Number();
  }
  return result;
}

// "Permission denied (error 70)" from the list maker's own error texts.
std::string ErrorText(int number) {
  std::string text = ErrorMessage(number);
  // The table texts end in ".  Code ", so cutting at the first period drops the code, which is
  // added again in brackets. A number without a text of its own has no period and stays whole: 53
  // gives "Code  53 (error 53)".
  const size_t stop = text.find('.');
  if (stop != std::string::npos) text.resize(stop);
  return text + " (error " + std::to_string(number) + ")";
}

// Text from the gallery's files shown on the sysop's terminal: code page
// 437 as UTF-8, so a control code is a glyph and never reaches the terminal.
std::string Shown(std::string_view cp437) { return Cp437ToUtf8(cp437); }

// A name from the file system, control codes replaced.
std::string ShownDiskName(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return out;
}

// Cuts a fixed-width field and drops the blanks and zero bytes that pad its end; leading blanks
// stay. The offset must lie within the record, because substr throws beyond its end.
std::string Field(std::string_view record, size_t offset, size_t length) {
  std::string_view field = record.substr(offset, length);
  while (!field.empty() && (field.back() == ' ' || field.back() == '\0')) field.remove_suffix(1);
  return std::string(field);
}

// CCYYMMDD as YYYY-MM-DD; anything else as it stands.
std::string SauceDate(const std::string& date) {
  if (date.size() == 8 &&
      std::all_of(date.begin(), date.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    // For example, "19970314" becomes "1997-03-14". Only the digits are checked, not whether the
    // month and day exist.
    return date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
  }
  return date;
}

// Parameters of a CSI sequence; missing ones are 0.
std::vector<int> CsiParameters(std::string_view text) {
  // Starting with one 0 means the result is never empty, so callers may read the first element
  // even for a sequence without parameters. "10;20" gives {10, 20}, and "" gives {0}.
  std::vector<int> params(1, 0);
  for (char c : text) {
    if (c == ';') {
      params.push_back(0);
    } else if (c >= '0' && c <= '9') {
      // The cap at 9999 keeps a long run of digits from overflowing int: the largest value
      // computed before the cap is 9999 * 10 + 9 = 99999. Characters other than digits and
      // semicolons are skipped.
      params.back() = std::min(params.back() * 10 + (c - '0'), 9999);
    }
  }
  return params;
}

// Collects the findings of all the checks. Warn only records a text, while Fail also sets a flag
// that is never cleared, so one failure anywhere makes the check end with code 1. Choose between
// them by whether the exit code should change.
class Report {
 public:
  explicit Report(std::ostream& out) : out_(out) {}
  void Warn(const std::string& text) { warnings_.push_back(text); }
  void Fail(const std::string& text) {
    failed_ = true;
    Warn(text);
  }
  bool Failed() const { return failed_; }
  const std::vector<std::string>& Warnings() const { return warnings_; }
  std::ostream& Out() { return out_; }

 private:
  std::ostream& out_;
  std::vector<std::string> warnings_;
  bool failed_ = false;
};

// The names of record 1, packed as the door packs them (blank slots closed
// up); nullopt when the list cannot be used at all.
// " is a FIFO, not a regular file" for a path that is there as something
// else; "" when it is a regular file or is not there.
std::string NotAFile(std::string_view path) {
  const std::string kind = SpecialFileKind(path);
  return kind.empty() ? kind : " is " + kind + ", not a regular file";
}

const char* const kRunAsTheBbs = " (run the check as the user the BBS runs the door as)";

// Returns nullopt when the list is missing, is not a regular file or cannot be read, and an empty
// vector when it was read but names nothing. A list of the wrong size is a failure, yet reading
// goes on so that the names of a whole first record are still checked.
std::optional<std::vector<std::string>> ReadList(Report& report) {
  if (const std::string other = NotAFile("ANSIINFO.DAT"); !other.empty()) {
    report.Fail("ANSIINFO.DAT" + other + ": the door cannot use it as its list");
    return std::nullopt;
  }
  if (!DosFileExists("ANSIINFO.DAT")) {
    report.Fail(
        "ANSIINFO.DAT is missing: make the list with glintmak in this directory "
        "(callers see \"Sorry!  No ANSI's to read.\")");
    return std::nullopt;
  }
  ReadResult list = ReadFile("ANSIINFO.DAT");
  if (!list.Content) {
    report.Fail("ANSIINFO.DAT cannot be read: " + ErrorText(list.ErrorNumber));
    return std::nullopt;
  }
  const std::string& bytes = *list.Content;
  // A file of 1000 bytes leaves 200 over and fails, while 1600 bytes is two whole records and only
  // draws a warning. A file of 0 bytes passes this test and is reported below as an empty list.
  if (bytes.size() % kListRecordLength != 0) {
    report.Fail("ANSIINFO.DAT is damaged: " + std::to_string(bytes.size()) +
                " bytes, not whole records of 800 (the door reads only a whole first record)");
  } else if (bytes.size() > kListRecordLength) {
    report.Warn("ANSIINFO.DAT holds " + std::to_string(bytes.size() / kListRecordLength) +
                " records: the door shows the first, glintmak edits the last "
                "(save it once with glintmak to make them agree)");
  }
  std::vector<std::string> names;
  // The door reads only a whole first record: a shorter file lists nothing.
  for (size_t offset = 0; bytes.size() >= kListRecordLength && offset < kListRecordLength;
       offset += kListNameLength) {
    // Blank slots are skipped, so with names in slots 1 and 3 only, the second name becomes entry
    // 2.
    std::string name = TrimBlanks(std::string_view(bytes).substr(offset, kListNameLength));
    if (!name.empty()) names.push_back(std::move(name));
  }
  if (names.empty()) report.Warn("the list is empty: callers see \"Sorry!  No ANSI's to read.\"");
  return names;
}

// Gathers facts about one screen and reports nothing itself; PrintEntries and WarnAboutEntries
// interpret the result. Each early return leaves the entry in one of its incomplete states.
Entry CheckEntry(int number, const std::string& name) {
  Entry entry;
  entry.Number = number;
  entry.Name = name;
  entry.FileName = name + ".ANS";
  // Looked up before the existence test, so the reason is already recorded when that test returns
  // early.
  entry.Kind = SpecialFileKind(entry.FileName);
  if (!DosFileExists(entry.FileName)) return entry;
  // Set before the read, so a file that cannot be read still counts as found and is reported under
  // its name on disk.
  entry.OnDisk = ResolveDosPath(entry.FileName);
  ReadResult screen = ReadFile(entry.FileName);
  if (!screen.Content) {
    entry.Unreadable = true;
    entry.Error = ErrorText(screen.ErrorNumber);
    return entry;
  }
  const std::string& bytes = *screen.Content;
  const std::vector<std::string> lines = ScreenFileLines(bytes);
  entry.Bytes = bytes.size();
  entry.Lines = lines.size();
  entry.Pages = ScreenPageCount(lines);
  entry.Animation = IsAnimation(lines);
  // The width of the screen is that of its widest line; a file without lines keeps width 0.
  for (const std::string& line : lines) entry.Width = std::max(entry.Width, LineWidth(line));
  entry.Sauce = ReadSauce(bytes);
  return entry;
}

// Turns the entries into warnings and failures. A bad name or a repeated one does not end the look
// at an entry, but a missing or unreadable file does, because the width and line tests need
// measured values.
void WarnAboutEntries(Report& report, const std::vector<Entry>& entries) {
  std::map<std::string, int> firstListed;
  for (const Entry& e : entries) {
    const std::string shown = Shown(e.Name);
    if (!IsDosBaseName(e.Name)) {
      report.Warn("entry " + std::to_string(e.Number) + " \"" + shown +
                  "\" is not a DOS base name (1 to 8 characters, no blanks, no . \" * + , / : ; "
                  "< = > ? [ \\ ] |)");
    }
    // The key is upper-cased, so names differing only in ASCII case count as the same. emplace
    // leaves an existing key alone, so a name listed at 2, 5 and 9 is reported as 2 and 5, then as
    // 2 and 9.
    auto [it, fresh] = firstListed.emplace(UpperAscii(e.Name), e.Number);
    if (!fresh) {
      report.Warn(shown + " is listed twice (entries " + std::to_string(it->second) + " and " +
                  std::to_string(e.Number) + ")");
    }
    if (e.OnDisk.empty()) {
      report.Fail(Shown(e.FileName) + " (entry " + std::to_string(e.Number) + ") is " +
                  (e.Kind.empty() ? std::string("missing") : e.Kind + ", not a regular file") +
                  ": callers see \"File not found!\"");
      continue;
    }
    if (e.Unreadable) {
      report.Fail(ShownDiskName(e.OnDisk) + " (entry " + std::to_string(e.Number) +
                  ") cannot be read: " + e.Error + "; the door stops with this error");
      continue;
    }
    if (e.Width > kWidestColumns) {
      report.Warn(ShownDiskName(e.OnDisk) + " is " + std::to_string(e.Width) +
                  " columns wide: more than 79 wrap on the caller's screen");
    }
    // Zero lines is also a multiple of the page length, so the Lines > 0 test keeps an empty file
    // out. Animations are exempt because they are sent without page prompts.
    if (!e.Animation && e.Lines > 0 && e.Lines % kScreenPageLines == 0) {
      report.Warn(ShownDiskName(e.OnDisk) + " has " + std::to_string(e.Lines) +
                  " lines: its last page prompt is followed by an empty page");
    }
  }
}

void PrintEntries(std::ostream& out, const std::vector<Entry>& entries) {
  char row[160];
  std::snprintf(row, sizeof row, "%4s  %-8s  %-12s %9s %6s %6s %6s  %s\n", "#", "NAME", "FILE",
                "BYTES", "LINES", "PAGES", "WIDTH", "SAUCE");
  out << row;
  for (const Entry& e : entries) {
    // The name is padded by its bytes, then shown as UTF-8.
    std::string name = e.Name;
    // Taking the larger of both sizes means resize only pads and never cuts a name.
    name.resize(std::max<size_t>(name.size(), kListNameLength), ' ');
    // Right-aligns the number in four columns, so 7 gets three blanks. The test against 1000 keeps
    // the unsigned subtraction from wrapping if a number ever had more than four digits.
    out << (e.Number < 1000 ? std::string(4 - std::to_string(e.Number).size(), ' ') : "")
        << e.Number << "  " << Shown(name) << "  ";
    if (e.OnDisk.empty() || e.Unreadable) {
      std::snprintf(row, sizeof row, "%-12s %9s %6s %6s %6s\n",
                    e.Unreadable ? ShownDiskName(e.OnDisk).c_str() : "missing", "-", "-", "-", "-");
      out << row;
      continue;
    }
    std::string disk = ShownDiskName(e.OnDisk);
    // Twelve is the width of the FILE column, enough for 8 + 1 + 3 characters of a DOS name. A
    // longer name is kept whole and pushes the later columns right.
    disk.resize(std::max<size_t>(disk.size(), 12), ' ');
    std::snprintf(row, sizeof row, " %9zu %6zu %6s %6d", e.Bytes, e.Lines,
                  (std::to_string(e.Pages) + (e.Animation ? "*" : "")).c_str(), e.Width);
    out << disk << row;
    if (e.Sauce.Found) {
      out << "  title \"" << Shown(e.Sauce.Title) << "\", author \"" << Shown(e.Sauce.Author)
          << "\", group \"" << Shown(e.Sauce.Group) << "\", date " << SauceDate(e.Sauce.Date);
    }
    out << "\n";
  }
  // The legend is printed only when at least one row carries the asterisk.
  if (std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return e.Animation; })) {
    out << "* moves the cursor: sent in one piece, without page prompts\n";
  }
}

// SETUP.DAT's first line and the PLAYERS.DAT it points to.
// Where the door writes: PLAYERS.DAT (or its directory, to make it) and
// PORTIVA.ERR (or the gallery, to make it). The user running the check is
// most likely not the one the BBS runs the door as, so these are warnings
// with a hint.
void CheckPlayersWritable(Report& report, const std::string& dataDir,
                          const std::string& playersPath, bool exists) {
  const std::string user = "user " + EffectiveUserName();
  // An existing file needs write permission on itself; one still to be made needs it on its
  // directory.
  if (exists) {
    if (!MayWrite(playersPath)) {
      report.Warn(user + " may not write " + Shown(playersPath) +
                  ": the door stops with error 70 when a caller leaves the viewer" + kRunAsTheBbs);
    }
    return;
  }
  // An empty dataDir means the current directory, which has to be passed on as "." to name a
  // directory at all.
  if (!MayWrite(dataDir.empty() ? "." : dataDir)) {
    report.Warn(user + " may not make PLAYERS.DAT in " +
                (dataDir.empty() ? std::string("this directory") : "\"" + Shown(dataDir) + "\"") +
                ": the door stops at V with error 70" + kRunAsTheBbs);
  }
}

// Uses Warn alone, so an error log that cannot be written never changes the exit code.
void CheckErrorLogWritable(Report& report) {
  const std::string user = "user " + EffectiveUserName();
  if (DosEntryExists("PORTIVA.ERR")) {
    if (!MayWrite("PORTIVA.ERR")) {
      report.Warn(user + " may not write PORTIVA.ERR: the door's error reports go to syslog" +
                  kRunAsTheBbs);
    }
  } else if (!MayWrite(".")) {
    report.Warn(user + " may not make PORTIVA.ERR in this directory: the door's error reports " +
                "go to syslog" + kRunAsTheBbs);
  }
}

// Follows the chain from SETUP.DAT to PLAYERS.DAT. Each step needs the one before it, so the first
// failure that blocks the way returns and later steps are not reported.
void CheckDataFiles(Report& report) {
  std::ostream& out = report.Out();
  if (const std::string other = NotAFile("SETUP.DAT"); !other.empty()) {
    report.Fail("SETUP.DAT" + other + ": the door cannot read it");
    return;
  }
  if (!DosFileExists("SETUP.DAT")) {
    report.Fail("SETUP.DAT is missing: the door stops at start with error 53");
    return;
  }
  ReadResult setup = ReadFile("SETUP.DAT");
  if (!setup.Content) {
    report.Fail("SETUP.DAT cannot be read: " + ErrorText(setup.ErrorNumber));
    return;
  }
  const std::vector<std::string> lines = SplitTextLines(*setup.Content, 1);
  if (lines.empty()) {
    report.Fail(
        "SETUP.DAT is empty: the door stops at start with error 62 (its first line "
        "names the directory of PLAYERS.DAT, or is blank for this one)");
    return;
  }
  const std::string dataDir = TrimBlanks(lines.front());
  // The two parts are joined without a separator: "DATA/" gives "DATA/PLAYERS.DAT", but "DATA"
  // gives "DATAPLAYERS.DAT". The check keeps this plain joining to look at the path the warning
  // below names.
  const std::string playersPath = dataDir + "PLAYERS.DAT";
  if (!dataDir.empty() && dataDir.back() != '/' && dataDir.back() != '\\') {
    report.Warn("SETUP.DAT line 1 \"" + Shown(dataDir) +
                "\" does not end in / or \\: the bookmarks go to \"" + Shown(playersPath) + "\"");
  }
  out << "SETUP.DAT     PLAYERS.DAT is "
      << (dataDir.empty() ? std::string("in this directory") : "\"" + Shown(playersPath) + "\"")
      << "\n";
  if (const std::string other = NotAFile(playersPath); !other.empty()) {
    report.Fail("PLAYERS.DAT \"" + Shown(playersPath) + "\"" + other +
                ": the door stops with error 57");
    return;
  }
  if (!DosFileExists(playersPath)) {
    // The read is made for its error number. 53 means just the file is absent, which is normal
    // before the first caller; another number, such as 76 for a path not found, means it cannot be
    // made there either.
    ReadResult probe = ReadFile(playersPath);
    if (probe.ErrorNumber == 53) {
      out << "PLAYERS.DAT   none yet (the door makes it at the first caller's visit)\n";
      CheckPlayersWritable(report, dataDir, playersPath, false);
    } else {
      report.Fail("PLAYERS.DAT \"" + Shown(playersPath) +
                  "\" cannot be made: " + ErrorText(probe.ErrorNumber));
    }
    return;
  }
  ReadResult players = ReadFile(playersPath);
  if (!players.Content) {
    report.Fail("PLAYERS.DAT cannot be read: " + ErrorText(players.ErrorNumber));
    return;
  }
  const size_t size = players.Content->size();
  // Integer division counts whole records only: 100 bytes is 2 callers, with 14 bytes left over
  // for the damage test below.
  const size_t callers = size / kPlayerRecordLength;
  out << "PLAYERS.DAT   " << callers << (callers == 1 ? " caller\n" : " callers\n");
  CheckPlayersWritable(report, dataDir, playersPath, true);
  if (size % kPlayerRecordLength != 0) {
    report.Fail("PLAYERS.DAT is damaged: " + std::to_string(size) +
                " bytes, not whole records of 43 (" + std::to_string(size % kPlayerRecordLength) +
                " bytes left over after the last whole record)");
  }
}

// A missing message only costs callers a menu item, so it is a warning; one that is there but
// cannot be read is a failure and changes the exit code.
void CheckSysopMessage(Report& report) {
  if (const std::string other = NotAFile("SYSOPMES.DOC"); !other.empty()) {
    report.Warn("SYSOPMES.DOC" + other + ": main menu M shows callers \"File not found!\"");
    return;
  }
  if (!DosFileExists("SYSOPMES.DOC")) {
    report.Warn("SYSOPMES.DOC is missing: main menu M shows callers \"File not found!\"");
    return;
  }
  ReadResult message = ReadFile("SYSOPMES.DOC");
  if (!message.Content) {
    report.Fail("SYSOPMES.DOC cannot be read: " + ErrorText(message.ErrorNumber));
    return;
  }
  report.Out() << "SYSOPMES.DOC  " << message.Content->size() << " bytes\n";
}

}  // namespace

// Walks the line with col as the number of columns left of the cursor. Only a printed character
// can raise the widest column, so moving right without printing adds nothing. For "AB", ESC[5C,
// "X" col goes 2, 7, 8 and the result is 8. The column is not wrapped at the screen edge, which is
// how widths above 79 come out.
int LineWidth(std::string_view line) {
  int col = 0, widest = 0, savedCol = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c == 0x1B) {
      if (i + 1 >= line.size() || line[i + 1] != '[') {
        // Skips the byte after ESC; the loop's own increment then moves past it. With ESC as the
        // last byte this simply ends the loop.
        ++i;  // a two-byte escape
        continue;
      }
      size_t end = i + 2;
      while (end < line.size() && !(line[end] >= 0x40 && line[end] <= 0x7E)) ++end;
      // A sequence without a final byte ends the measuring; the width found so far is returned.
      if (end >= line.size()) break;
      const std::vector<int> p = CsiParameters(line.substr(i + 2, end - i - 2));
      // A missing or zero count moves by one, so ESC[C and ESC[0C both act as ESC[1C.
      const int n = std::max(p[0], 1);
      switch (line[end]) {
        case 'C':
          col += n;
          break;
        case 'D':
          col = std::max(col - n, 0);
          break;
        case 'G':
          // Columns in the sequence count from 1 and col from 0: ESC[40G sets 39, and the next
          // character lands in column 40.
          col = n - 1;
          break;
        case 'H':
        case 'f':
          // The column is the second parameter: ESC[10;20H sets col to 19. Without one, as in
          // ESC[H or ESC[5H, the cursor goes to the first column.
          col = p.size() > 1 ? std::max(p[1], 1) - 1 : 0;
          break;
        case 's':
          savedCol = col;
          break;
        case 'u':
          // Without an earlier save in the same line this returns to column 0.
          col = savedCol;
          break;
        default:
          break;
      }
      // Leaves i on the final byte, which the loop's increment then passes; otherwise the
      // parameters would be counted as printed text.
      i = end;
    } else if (c == '\r') {
      col = 0;
    } else if (c == '\b') {
      col = std::max(col - 1, 0);
    } else if (c == '\t') {
      // Moves to the next multiple of 8: from 3 to 8, and from 8 to 16.
      col = (col / 8 + 1) * 8;
    } else if (c >= 0x20 && c != 0x7F) {
      // c is unsigned, so code page 437 characters from 0x80 up count as printed; the remaining
      // control codes take no column.
      widest = std::max(widest, ++col);
    }
  }
  return widest;
}

bool IsDosBaseName(std::string_view name) {
  static constexpr std::string_view kNotInNames = " .\"*+,/:;<=>?[\\]|";
  if (name.empty() || name.size() > kListNameLength) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    // Without the cast, bytes from 0x80 up could be negative where char is signed and would be
    // refused as control codes.
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F || kNotInNames.find(c) != std::string_view::npos;
  });
}

SauceInfo ReadSauce(std::string_view file) {
  SauceInfo sauce;
  // Must come before the subtraction below, which would wrap for a file shorter than the record.
  if (file.size() < kSauceSize) return sauce;
  const std::string_view record = file.substr(file.size() - kSauceSize);
  if (record.substr(0, kSauceId.size()) != kSauceId) return sauce;
  sauce.Found = true;
  // The fields adjoin: 7 + 35 = 42, 42 + 20 = 62, 62 + 20 = 82, and the date ends at 90, well
  // inside the 128 bytes.
  sauce.Title = Field(record, 7, 35);
  sauce.Author = Field(record, 42, 20);
  sauce.Group = Field(record, 62, 20);
  sauce.Date = Field(record, 82, 8);
  return sauce;
}

int CheckGallery(std::ostream& out) {
  Report report(out);
  std::vector<Entry> entries;
  // Without a usable list the table is left out, but the other checks still run and the totals
  // show 0 screens.
  if (std::optional<std::vector<std::string>> names = ReadList(report)) {
    for (size_t i = 0; i < names->size(); ++i) {
      entries.push_back(CheckEntry(static_cast<int>(i + 1), (*names)[i]));
    }
    out << "ANSIINFO.DAT  " << entries.size() << (entries.size() == 1 ? " screen" : " screens")
        << "\n";
    if (!entries.empty()) PrintEntries(out, entries);
    WarnAboutEntries(report, entries);
  }
  CheckDataFiles(report);
  CheckSysopMessage(report);
  CheckErrorLogWritable(report);
  // Printed after all checks have run, so the findings stand together below the table; failures
  // are listed here as warnings too.
  for (const std::string& warning : report.Warnings()) out << "warning: " << warning << "\n";
  const size_t missing = static_cast<size_t>(std::count_if(
      entries.begin(), entries.end(), [](const Entry& e) { return e.OnDisk.empty(); }));
  out << entries.size() << (entries.size() == 1 ? " screen, " : " screens, ") << missing
      << " missing, " << report.Warnings().size()
      << (report.Warnings().size() == 1 ? " warning" : " warnings") << "\n";
  // Warnings alone give 0; only a call of Fail gives 1.
  return report.Failed() ? 1 : 0;
}

}  // namespace glintra
