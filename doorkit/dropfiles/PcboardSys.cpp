// PCBOARD.SYS (kind 1) with PCBOARD.DAT and the BBS users file. The binary
// records are kept whole from reading to writing; only the fields below
// are changed, every other byte goes back as the BBS wrote it.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "DosFile.h"
#include "DropFileRules.h"
#include "DropFiles.h"
#include "PcboardFamily.h"
#include "RecordFields.h"
#include "RunTimeError.h"

namespace glintra {

using namespace dropfiles;

namespace {

// PcbSysRecord: offsets of the fields the door uses.
namespace pcbsys {
// Offsets count from 0 within the 128-byte record. The widths stand in the get and put calls and
// must stay inside the gaps: the connect speed takes 5 bytes from 18, up to the user record number
// at 23.
constexpr size_t kLocalScreen = 0, kPrinterOn = 2, kPageBell = 4, kCallerAlarm = 6;
constexpr size_t kSysopNext = 8, kErrorCorrected = 9, kGraphics = 11, kChatStatus = 12;
constexpr size_t kLockedSpeed = 13, kConnectSpeed = 18, kUserRecord = 23, kFirstName = 25;
constexpr size_t kPassword = 40, kLogonMinute = 52, kMinutesUsed = 54, kLogonTime = 56;
constexpr size_t kTimeLimit = 61, kDownloadK = 63, kConfExited = 65, kLanguage = 80;
constexpr size_t kUserName = 84, kMinutesLeft = 109, kNode = 111, kComPort = 125;
}  // namespace pcbsys

// UsersRecord: offsets of the fields the door uses.
namespace users {
// Offsets from 0 within one 400-byte record. One-byte and two-byte fields lie side by side here:
// security is byte 107, times on is 108 and 109, page length is byte 110.
constexpr size_t kCity = 25, kDataPhone = 61, kHomePhone = 74, kLastOn = 87;
constexpr size_t kExpert = 98, kProtocol = 99, kLastFileScan = 101, kSecurity = 107;
constexpr size_t kTimesOn = 108, kPageLength = 110, kUploads = 111, kDownloads = 113;
constexpr size_t kComment = 123, kMinutesTotal = 183, kExpiration = 185;
}  // namespace users

constexpr int kPcbDatLines = 119;
constexpr int kUsersFileLine = 29;
constexpr int kSysopNextLine = 78;

std::string TrimmedText(const std::string& image, size_t offset, size_t width) {
  return TrimSpaces(GetRawText(image, offset, width));
}

// A flag stored as the text "-1" or " 0".
int PcbFlag(const std::string& image, size_t offset) {
  // Anything but "-1" counts as off, a blank or damaged field included.
  return TrimmedText(image, offset, 2) == "-1" ? -1 : 0;
}

// YYMMDD of the users file as MM-DD-YY; a blank field stays empty.
std::string DashedFromYymmdd(const std::string& yymmdd) {
  // "240315" becomes "03-15-24".
  if (yymmdd.empty()) return {};
  return MidOf(yymmdd, 3, 2) + "-" + MidOf(yymmdd, 5, 2) + "-" + MidOf(yymmdd, 1, 2);
}

// Reverses DashedFromYymmdd: "03-15-24" gives "240315". An empty date gives an empty text, because
// the cutting helpers clamp to what is there.
std::string YymmddFromDashed(const std::string& mmddyy) {
  return RightOf(mmddyy, 2) + LeftOf(mmddyy, 2) + MidOf(mmddyy, 4, 2);
}

// A text field the reader trimmed is rewritten only when its value changed,
// so blanks the BBS put before a value survive a visit that left it alone.
void PutTrimmedText(std::string& image, size_t offset, size_t width, const std::string& value) {
  if (TrimmedText(image, offset, width) != value) PutText(image, offset, width, value);
}

void PutLastOn(std::string& image, const std::string& lastCallDate) {
  // The comparison uses the dashed form the reader stored in LastCallDate, so a date the visit
  // left alone keeps its original bytes, even when they were blank or malformed.
  if (DashedFromYymmdd(TrimmedText(image, users::kLastOn, 6)) == lastCallDate) return;
  PutText(image, users::kLastOn, 6, YymmddFromDashed(lastCallDate));
}

void TakePcbSysFields(DoorSession& s, const std::string& image, int kind) {
  using namespace pcbsys;
  s.LocalScreen = PcbFlag(image, kLocalScreen);
  s.PrinterOn = PcbFlag(image, kPrinterOn);
  s.PageBell = PcbFlag(image, kPageBell);
  s.CallerAlarm = PcbFlag(image, kCallerAlarm);
  s.SysopNext = TrimmedText(image, kSysopNext, 1);
  // This flag is held as 1 when set, unlike the four flags above, which are held as -1.
  s.ErrorCorrecting = TrimmedText(image, kErrorCorrected, 2) == "-1" ? 1 : 0;
  // Just a capital "Y" turns graphics on. Any other character is held as "N", and
  // WritePcbSysRecord puts that "N" in its place.
  bool graphics = GetRawText(image, kGraphics, 1) == "Y";
  s.GraphicsText = graphics ? "Y" : "N";
  s.ColorMode = graphics ? -1 : 0;
  s.PcbChatStatus = GetRawText(image, kChatStatus, 1);
  // Record numbers are never negative: the word is taken unsigned.
  s.UserRecord = GetUint16(image, kUserRecord);
  s.FirstName = TrimmedText(image, kFirstName, 15);
  s.LogonMinute = GetInt16(image, kLogonMinute);
  s.LogonTime = GetRawText(image, kLogonTime, 5);
  s.TimeLimit = GetInt16(image, kTimeLimit);
  // The record counts in K and the session in bytes. The largest 16-bit count, 32767, gives
  // 33553408, which fits a 32-bit int.
  s.DownloadLimitBytes = GetInt16(image, kDownloadK) * 1024;
  s.ConfExited = GetRawText(image, kConfExited, 1);
  s.TimeLeftAtStart = GetInt16(image, kMinutesLeft);
  s.Node = GetByte(image, kNode);
  s.ComPort = Number16(GetRawText(image, kComPort, 1));
  // For kind 2 the password, minutes online, language and full user name keep whatever the session
  // already holds.
  if (kind != 1) return;
  s.Password = TrimmedText(image, kPassword, 12);
  s.MinutesOnline = GetInt16(image, kMinutesUsed);
  s.PcbLanguage = GetRawText(image, kLanguage, 4);
  s.UserName = TrimmedText(image, kUserName, 25);
}

void TakeUsersRecordFields(DoorSession& s, const std::string& image, int kind) {
  using namespace users;
  s.LastCallDate = DashedFromYymmdd(TrimmedText(image, kLastOn, 6));
  s.LastNewFilesDate = GetRawText(image, kLastFileScan, 6);
  s.ExpirationDate = GetRawText(image, kExpiration, 6);
  // Kind 2 takes just the three dates from this record; the fields below stay as the session has
  // them.
  if (kind != 1) return;
  s.City = TrimmedText(image, kCity, 24);
  s.DataPhone = TrimmedText(image, kDataPhone, 13);
  s.HomePhone = TrimmedText(image, kHomePhone, 13);
  s.ExpertMode = GetRawText(image, kExpert, 1);
  s.DefaultProtocol = GetRawText(image, kProtocol, 1);
  s.SecurityLevel = GetByte(image, kSecurity);
  s.TimesOn = GetUint16(image, kTimesOn);
  s.ScreenLength = GetByte(image, kPageLength);
  s.TotalUploads = GetUint16(image, kUploads);
  s.TotalDownloads = GetUint16(image, kDownloads);
  s.Comment = GetRawText(image, kComment, 30);
  s.ElapsedMinutes = GetUint16(image, kMinutesTotal);
}

// Writes the same fields for both kinds, so for kind 2 the session must already hold the city,
// phones, security and counters that TakeUsersRecordFields did not load. The total minutes are
// read for kind 1 but not put back.
void PutUsersRecordFields(const DoorSession& s, std::string& image) {
  using namespace users;
  PutTrimmedText(image, kCity, 24, s.City);
  PutTrimmedText(image, kDataPhone, 13, s.DataPhone);
  PutTrimmedText(image, kHomePhone, 13, s.HomePhone);
  PutLastOn(image, s.LastCallDate);
  PutText(image, kExpert, 1, s.ExpertMode);
  PutText(image, kProtocol, 1, s.DefaultProtocol);
  PutText(image, kLastFileScan, 6, s.LastNewFilesDate);
  PutByte(image, kSecurity, s.SecurityLevel);
  // Held to the unsigned 16-bit range, so a count of 65536 is stored as 65535 instead of wrapping
  // round to 0.
  PutLow16(image, kTimesOn, std::clamp(s.TimesOn, 0, 65535));
  PutByte(image, kPageLength, s.ScreenLength);
  PutLow16(image, kUploads, s.TotalUploads);
  PutLow16(image, kDownloads, s.TotalDownloads);
  PutText(image, kComment, 30, s.Comment);
  PutText(image, kExpiration, 6, s.ExpirationDate);
}

// The users file is shared by every node: one whole record is read or
// written, and a record past its end is refused rather than read as zeros
// and written back as a new, empty caller.
void RequireUsersRecord(const RecordFile& file, int64_t recordNo) {
  // Records count from 1, and the whole record must be present: record 3 needs a file of at least
  // 1200 bytes, so a partial record at the end is refused too.
  if (recordNo < 1 || file.Length() < recordNo * static_cast<int64_t>(kUsersRecordLength)) {
    throw RunTimeError(63, 0, "record " + std::to_string(recordNo) + " is not in the users file");
  }
}

// A non-empty PCBDAT environment variable wins; otherwise the path is built from the drop file's
// own. DropFileKind must be set before this is called, as it picks how much of the path is cut.
std::string PcboardDatPath(const DoorSession& s) {
  const char* env = std::getenv("PCBDAT");
  if (env != nullptr && *env != '\0') return env;
  if (s.DropFileKind == 1) {
    std::string path = TrimSpaces(s.DropFilePath);
    // Swaps the three-letter extension: "C:\PCB\PCBOARD.SYS" gives "C:\PCB\PCBOARD.DAT".
    return LeftOf(path, path.size() < 3 ? 0 : path.size() - 3) + "DAT";
  }
  const std::string& path = s.DropFilePath;
  // Cuts the nine characters of "USERS.SYS" and keeps the directory with its separator.
  return LeftOf(path, path.size() < 9 ? 0 : path.size() - 9) + "PCBOARD.DAT";
}

}  // namespace

void dropfiles::RequireExistingFile(const std::string& path) {
  std::string resolved = ResolveDosPath(path);
  struct stat st;
  if (resolved.empty()) ThrowFileError(ENOENT, path);
  if (stat(resolved.c_str(), &st) != 0) ThrowFileError(errno, resolved);
}

void dropfiles::ReplaceRecordAtStart(const std::string& path, const std::string& record) {
  std::string tail;
  if (DosFileExists(path)) {
    std::string current = ReadWholeFile(path);
    // The file is read again at this point, so the tail is the current one. A 128-byte record put
    // on a 200-byte file keeps the last 72 bytes; a file that is gone is written as the record
    // alone.
    if (current.size() > record.size()) tail = current.substr(record.size());
  }
  ReplaceFile(path, record + tail);
}

void dropfiles::CheckByteField(int value) {
  if (value < 0 || value > 255) {
    throw RunTimeError(6, 0, "overflow: " + std::to_string(value) + " does not fit a byte");
  }
}

void dropfiles::CheckUsersRecordBytes(const DoorSession& s) {
  CheckByteField(s.SecurityLevel);
  CheckByteField(s.ScreenLength);
}

void dropfiles::ReadPcbSysRecord(DoorSession& s, const std::string& path, int kind) {
  if (!DosFileExists(path)) throw PcboardSysTooShort{path};
  std::string content = ReadWholeFile(path);
  if (content.size() < kPcbSysLength) throw PcboardSysTooShort{path};
  std::string image = content.substr(0, kPcbSysLength);
  s.ConnectSpeed = UpperCase(TrimmedText(image, pcbsys::kConnectSpeed, 5));
  s.LockedSpeed = TrimmedText(image, pcbsys::kLockedSpeed, 5);
  // An empty speed ends the visit before any other field is taken; by then just the two speeds in
  // the session have changed.
  if (s.ConnectSpeed.empty()) throw SilentEnd{path};
  TakePcbSysFields(s, image, kind);
  s.PcbSysRecord = image;
}

void dropfiles::WritePcbSysRecord(DoorSession& s, const std::string& path, int kind) {
  using namespace pcbsys;
  std::string image = s.PcbSysRecord;
  // Gives a session without a full record a blank one, so that every offset below lies inside the
  // image.
  image.resize(kPcbSysLength, ' ');
  // BasicStr gives "-1" or " 0", both exactly the two characters PcbFlag reads back.
  PutText(image, kLocalScreen, 2, BasicStr(s.LocalScreen));
  PutText(image, kPrinterOn, 2, BasicStr(s.PrinterOn));
  PutText(image, kPageBell, 2, BasicStr(s.PageBell));
  PutText(image, kCallerAlarm, 2, BasicStr(s.CallerAlarm));
  // Reading trims a blank to an empty text, so the blank is restored here.
  PutText(image, kSysopNext, 1, s.SysopNext.empty() ? " " : s.SysopNext);
  PutText(image, kGraphics, 1, s.GraphicsText);
  PutText(image, kChatStatus, 1, s.PcbChatStatus);
  PutLow16(image, kMinutesUsed, Saturate16(s.MinutesOnline));
  // Back to whole K, dropping the remainder: 2047 bytes are written as 1.
  PutLow16(image, kDownloadK, Saturate16(s.DownloadLimitBytes / 1024));
  PutLow16(image, kMinutesLeft, Saturate16(s.TimeLeft));
  if (kind == 1) PutText(image, kLanguage, 4, TrimSpaces(s.PcbLanguage));
  ReplaceRecordAtStart(path, image);
  s.PcbSysRecord = image;
}

void dropfiles::ReadUsersRecord(DoorSession& s, int kind) {
  // Must come before the RecordFile, since opening that would create a missing file.
  RequireExistingFile(s.UsersFilePath);
  RecordFile file(s.UsersFilePath, kUsersRecordLength, RecordFile::Lock::None,
                  RecordFile::Access::ReadOnly);
  RequireUsersRecord(file, s.UserRecord);
  s.UsersRecord = file.Read(s.UserRecord);
  TakeUsersRecordFields(s, s.UsersRecord, kind);
}

void WriteUsersRecord(DoorSession& s) {
  CheckUsersRecordBytes(s);
  RequireExistingFile(s.UsersFilePath);
  RecordFile file(s.UsersFilePath, kUsersRecordLength);
  RequireUsersRecord(file, s.UserRecord);
  std::string image = s.UsersRecord;
  // The record kept from reading is the base for the changes; the file is read here just when the
  // session holds no full-length record.
  if (image.size() != kUsersRecordLength) image = file.Read(s.UserRecord);
  PutUsersRecordFields(s, image);
  file.Write(s.UserRecord, image);
  s.UsersRecord = image;
}

void ReadPcboardDat(DoorSession& s) {
  s.PcbDatPath = PcboardDatPath(s);
  TextReader reader(s.PcbDatPath);
  for (int line = 1; line <= kPcbDatLines; ++line) {
    std::string text = reader.ReadLine();
    if (line == kUsersFileLine) s.UsersFilePath = text;
    // A value already taken from PCBOARD.SYS wins over this line, so ReadPcbSysRecord has to run
    // before this function.
    if (line == kSysopNextLine && TrimSpaces(s.SysopNext).empty() && LeadingNumber(text) == -1) {
      s.SysopNext = "X";
    }
  }
}

void ReadPcboardSys(DoorSession& s, const DateTime&) {
  s.DropFileKind = 1;
  CheckDropFileExists(s.DropFilePath, 50);
  // The order matters: this call supplies UserRecord and SysopNext, ReadPcboardDat then finds
  // UsersFilePath, and ReadUsersRecord needs both the path and the record number.
  ReadPcbSysRecord(s, s.DropFilePath, 1);
  ReadPcboardDat(s);
  ReadUsersRecord(s, 1);
}

void WritePcboardSys(DoorSession& s, const DateTime&) {
  CheckUsersRecordBytes(s);  // before either file is touched
  // The users file goes first, so if it is missing or lacks the record, the exception leaves
  // PCBOARD.SYS unchanged.
  WriteUsersRecord(s);
  WritePcbSysRecord(s, s.DropFilePath, 1);
}

}  // namespace glintra
