// DOOR.SYS (kind 3): up to 52 lines, one value per line. It is also the
// first half of a USERINFO.DAT session, where it is read and never written.
#include <sys/stat.h>

#include <ctime>
#include <iterator>

#include "DosFile.h"
#include "DropFileRules.h"
#include "DropFiles.h"

namespace glintra {

using namespace dropfiles;

namespace {

constexpr size_t kDoorSysLines = 52;
constexpr size_t kShortForm = 32;  // lines written when there is no main directory
constexpr size_t kWithMainDir = 33;

// Line 1 as the BBS wrote it; "LOCAL" stands for no port at all.
void ReadPortLine(DoorSession& s, const std::string& line, const DateTime&) {
  s.ComPortText = UpperCase(line) == "LOCAL" ? "COM0:" : line;
}

// Line 2 is stored before the port of line 1 is tested, so a session that
// turns local keeps the speed the BBS wrote in BaudText.
void ReadSpeedLine(DoorSession& s, const std::string& line, const DateTime&) {
  s.BaudText = line;
  s.ConnectSpeed = line;
  ApplyComPort(s, s.ComPortText);
}

void ReadGraphicsLine(DoorSession& s, const std::string& line, const DateTime&) {
  s.GraphicsText = UpperCase(line);
  s.ColorMode = s.GraphicsText == "GR" || s.GraphicsText == "RIP" ? -1 : 0;
}

void ReadLogonLine(DoorSession& s, const std::string& line, const DateTime& now) {
  s.LogonTime = line;
  if (s.LogonTime.empty()) {
    LogonNow(s, now);
  } else {
    s.LogonMinute = MinuteOfTime(s.LogonTime);
  }
}

const LineRule kDoorSysRules[kDoorSysLines] = {
    CustomLine(ReadPortLine, [](const DoorSession& s) { return s.ComPortText; }),
    CustomLine(ReadSpeedLine, [](const DoorSession& s) { return s.BaudText; }),
    Number16Line(&DoorSession::DataBits),
    Number16Line(&DoorSession::Node),
    TextLine(&DoorSession::LockedSpeed),
    YesNoLine(&DoorSession::LocalScreen),
    YesNoLine(&DoorSession::PrinterOn),
    YesNoLine(&DoorSession::PageBell),
    YesNoLine(&DoorSession::CallerAlarm),
    TextLine(&DoorSession::UserName),  // 10
    TextLine(&DoorSession::City),
    TextLine(&DoorSession::HomePhone),
    TextLine(&DoorSession::DataPhone),
    TextLine(&DoorSession::Password),
    Number32Line(&DoorSession::SecurityLevel),
    Number16Line(&DoorSession::TimesOn),
    CustomLine([](DoorSession& s, const std::string& line,
                  const DateTime&) { s.LastCallDate = DashedDate(line); },
               [](const DoorSession& s) { return s.LastCallDate; }),
    TextLine(&DoorSession::SecondsLeftText),
    CustomLine([](DoorSession& s, const std::string& line,
                  const DateTime&) { s.TimeLeftAtStart = Number16(line); },
               [](const DoorSession& s) { return std::to_string(s.TimeLeft); }),
    CustomLine(ReadGraphicsLine, [](const DoorSession& s) { return s.GraphicsText; }),  // 20
    Number16Line(&DoorSession::ScreenLength),
    TextLine(&DoorSession::ExpertMode),
    TextLine(&DoorSession::ConfsRegistered),
    CustomLine(
        [](DoorSession& s, const std::string& line, const DateTime&) { s.ConfExited = line; },
        [](const DoorSession& s) { return TrimLeadingSpaces(s.ConfExited); }),
    TextLine(&DoorSession::ExpirationDate),
    Number16Line(&DoorSession::UserRecord),
    TextLine(&DoorSession::DefaultProtocol),
    Number32Line(&DoorSession::TotalUploads),
    Number32Line(&DoorSession::TotalDownloads),
    Number32Line(&DoorSession::DailyDownloadK),  // 30
    Number32Line(&DoorSession::MaxDailyDownloadK),
    TextLine(&DoorSession::BirthDate),
    TextLine(&DoorSession::MainDir),
    TextLine(&DoorSession::GenDir),
    TextLine(&DoorSession::DoorSysSysopName),
    TextLine(&DoorSession::Alias),
    TextLine(&DoorSession::EventTime),
    YesNoOneLine(&DoorSession::ErrorCorrecting),
    TextLine(&DoorSession::AnsiNgFlag),
    TextLine(&DoorSession::RecordLockingText),  // 40
    Number16Line(&DoorSession::DefaultColor),
    Number16Line(&DoorSession::TimeCredits),
    TextLine(&DoorSession::LastNewFilesDate),
    CustomLine(ReadLogonLine, [](const DoorSession& s) { return s.LogonTime; }),
    TextLine(&DoorSession::LastCallTime),
    Number32Line(&DoorSession::MaxDailyFiles),
    Number32Line(&DoorSession::FilesDownloadedToday),
    Number32Line(&DoorSession::TotalUploadK),
    Number32Line(&DoorSession::TotalDownloadK),
    TextLine(&DoorSession::Comment),  // 50
    Number16Line(&DoorSession::DoorsOpened),
    Number32Line(&DoorSession::MessagesLeft),
};
static_assert(std::size(kDoorSysRules) == kDoorSysLines);

// The short forms of the file: 32 lines without a main directory, 33 with
// one but no general directory, else all 52. A file the BBS wrote longer
// goes back at least as long, so lines it filled are never dropped because
// line 33 or 34 happened to be empty.
size_t DoorSysLinesToWrite(const DoorSession& s) {
  size_t read = s.DoorSysLinesRead > 0 ? static_cast<size_t>(s.DoorSysLinesRead) : 0;
  size_t count = kShortForm;
  if (!s.MainDir.empty() || read > kShortForm) count = kWithMainDir;
  if (count == kWithMainDir && (!s.GenDir.empty() || read > kWithMainDir)) {
    count = kDoorSysLines;
  }
  return count;
}

constexpr int kHalfDay = 12 * 60;  // minutes

// Some BBSes (ENiGMA among them) write the log-on time on a 12-hour
// clock: "09:53" at 21:53. Read as it stands it would put the caller online
// for more than 12 hours; when the drop file itself was written less than
// 12 hours ago, which the BBS does as the caller enters the door, the time
// is taken as 12 hours later. LogonTime stays as read, for writing back.
void MendTwelveHourLogon(DoorSession& s, const DateTime& now) {
  if (s.LogonMinute < 0 || s.LogonMinute >= 1440) return;
  int online = now.Hour * 60 + now.Minute - s.LogonMinute;
  if (online < 0) online += 1440;
  if (online <= kHalfDay) return;
  struct stat st;
  if (stat(ResolveDosPath(s.DropFilePath).c_str(), &st) != 0) return;
  std::tm written{};
  if (localtime_r(&st.st_mtime, &written) == nullptr) return;
  const DateTime fileTime{written.tm_year + 1900, written.tm_mon + 1, written.tm_mday,
                          written.tm_hour,        written.tm_min,     written.tm_sec};
  if (EpochOf(now) - EpochOf(fileTime) >= int64_t{kHalfDay} * 60) return;
  s.LogonMinute = (s.LogonMinute + kHalfDay) % 1440;
}

constexpr int kLineCode = 30;

void ReadDoorSysLines(DoorSession& s, const DateTime& now, bool needsCaller) {
  s.DropFileKind = 3;
  CheckDropFileExists(s.DropFilePath, kLineCode);
  size_t present = 0;
  std::vector<std::string> lines = ReadDropLines(s.DropFilePath, kDoorSysLines, true, &present);
  if (needsCaller) RequireCaller(s.DropFilePath, kLineCode, present, 10, "line 10", lines[9]);
  s.DoorSysLinesRead = static_cast<int>(present);
  ReadLinesByRules(s, lines, kDoorSysRules, kDoorSysLines, now);
  if (!lines[43].empty()) MendTwelveHourLogon(s, now);
}

}  // namespace

void ReadDoorSys(DoorSession& s, const DateTime& now) { ReadDoorSysLines(s, now, true); }

void ReadDoorSysBesideUserinfo(DoorSession& s, const DateTime& now) {
  ReadDoorSysLines(s, now, false);
}

void WriteDoorSys(DoorSession& s) {
  WriteDropLines(s.DropFilePath, WriteLinesByRules(s, kDoorSysRules, DoorSysLinesToWrite(s)));
}

}  // namespace glintra
