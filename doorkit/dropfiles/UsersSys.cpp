// USERS.SYS (kind 2): the caller's record the BBS hands the door, with the
// PCBOARD.SYS beside it, PCBOARD.DAT and the users file as for kind 1.
// The record is 258 bytes, or 285 (with an alias) from version 1500 on.
#include <algorithm>
#include <iterator>

#include "DosFile.h"
#include "DropFileRules.h"
#include "DropFiles.h"
#include "PcboardFamily.h"
#include "RecordFields.h"
#include "RunTimeError.h"

namespace glintra {

using namespace dropfiles;

namespace {

constexpr size_t kShortLayout = 258;
constexpr size_t kAliasLayout = 285;
constexpr int kAliasVersion = 1500;

// UsersSysRecord: offsets of the fields the door uses.
namespace userssys {
constexpr size_t kVersion = 0, kUpdated = 39, kName = 40, kCity = 66, kPassword = 91;
constexpr size_t kDataPhone = 104, kHomePhone = 118, kTimeLastOn = 134, kExpert = 140;
constexpr size_t kProtocol = 141, kSecurity = 145, kTimesOn = 147, kPageLength = 149;
constexpr size_t kUploads = 150, kDownloads = 152, kBytesToday = 154, kComment = 158;
constexpr size_t kMinutesTotal = 220, kExpiration = 222, kLastConference = 226;
constexpr size_t kBytesDown = 228, kBytesUp = 232, kDeleteFlag = 236;
constexpr size_t kMessagesRead = 250, kMessagesLeft = 254, kAliasPresent = 258, kAlias = 259;
}  // namespace userssys

// The days before each month in PcbJulianDate; the BASIC array it comes
// from also had an element 0, which a blank date (month 0) reads as 0.
constexpr int kDaysBefore[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// A NUL-terminated text field: the text up to its first NUL, trimmed. The
// bytes after the NUL are leftovers of an older, longer value.
std::string CText(const std::string& image, size_t offset, size_t width) {
  std::string field = GetRawText(image, offset, width);
  size_t nul = field.find('\0');
  if (nul != std::string::npos) field.resize(nul);
  return TrimSpaces(field);
}

std::string PcboardSysBeside(const std::string& usersSysPath) {
  size_t keep = usersSysPath.size() < 9 ? 0 : usersSysPath.size() - 9;
  return LeftOf(usersSysPath, keep) + "PCBOARD.SYS";
}

std::string ReadUsersSysImage(const std::string& path) {
  RequireExistingFile(path);
  std::string content = ReadWholeFile(path);
  if (content.size() < kShortLayout) throw RunTimeError(62, 0, path + ": input past end of file");
  size_t length =
      GetInt16(content, userssys::kVersion) >= kAliasVersion ? kAliasLayout : kShortLayout;
  if (content.size() < length) throw RunTimeError(62, 0, path + ": input past end of file");
  return content.substr(0, length);
}

void TakeUsersSysFields(DoorSession& s, const std::string& image) {
  using namespace userssys;
  s.UsersSysVersion = GetInt16(image, kVersion);
  s.UserName = CText(image, kName, 26);
  s.City = CText(image, kCity, 25);
  s.Password = CText(image, kPassword, 13);
  s.DataPhone = CText(image, kDataPhone, 14);
  s.HomePhone = CText(image, kHomePhone, 14);
  s.ExpertMode = GetByte(image, kExpert) == 1 ? "Y" : "N";
  s.DefaultProtocol = GetRawText(image, kProtocol, 1);
  s.SecurityLevel = GetInt16(image, kSecurity);
  s.TimesOn = GetUint16(image, kTimesOn);
  s.ScreenLength = GetByte(image, kPageLength);
  s.TotalUploads = GetUint16(image, kUploads);
  s.TotalDownloads = GetUint16(image, kDownloads);
  s.DailyDownloadBytes = GetInt32(image, kBytesToday);
  s.Comment = CText(image, kComment, 31);
  s.ElapsedMinutes = GetUint16(image, kMinutesTotal);
  s.LastConference = GetInt16(image, kLastConference);
  s.TotalDownloadBytes = GetInt32(image, kBytesDown);
  s.TotalUploadBytes = GetInt32(image, kBytesUp);
  s.DeleteFlag = GetByte(image, kDeleteFlag);
  s.MessagesRead = GetInt32(image, kMessagesRead);
  s.MessagesLeft = GetInt32(image, kMessagesLeft);
  if (image.size() == kAliasLayout && GetRawText(image, kAliasPresent, 1) != "0") {
    s.Alias = CText(image, kAlias, 26);
  } else {
    s.Alias.clear();
  }
}

// The expiration date YYMMDD as a day number; false when the text is not
// six digits or names no month, and the field then keeps what it held.
bool ExpirationDay(const std::string& yymmdd, int& day) {
  if (yymmdd.size() != 6 ||
      !std::all_of(yymmdd.begin(), yymmdd.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  int month = Number16(MidOf(yymmdd, 3, 2));
  if (month > 12) return false;
  day = PcbJulianDate(1900 + Number16(LeftOf(yymmdd, 2)), month, Number16(MidOf(yymmdd, 5, 2)));
  return true;
}

void PutUsersSysFields(const DoorSession& s, std::string& image, const DateTime& now) {
  using namespace userssys;
  PutByte(image, kUpdated, 1);
  PutText(image, kTimeLastOn, 6, TimeHhMm(now));
  PutText(image, kProtocol, 1, s.DefaultProtocol);
  PutLow16(image, kSecurity, s.SecurityLevel);
  PutByte(image, kPageLength, s.ScreenLength);
  PutLow16(image, kUploads, s.TotalUploads);
  PutLow16(image, kDownloads, s.TotalDownloads);
  PutInt32(image, kBytesToday, s.DailyDownloadBytes);
  PutLow16(image, kMinutesTotal,
           std::clamp<int64_t>(int64_t{s.TimeAdjust} + s.ElapsedMinutes, 0, 65535));
  int expires = 0;
  if (ExpirationDay(s.ExpirationDate, expires)) PutLow16(image, kExpiration, expires);
  PutLow16(image, kLastConference, s.LastConference);
  PutInt32(image, kBytesDown, s.TotalDownloadBytes);
  PutInt32(image, kBytesUp, s.TotalUploadBytes);
  PutByte(image, kDeleteFlag, s.DeleteFlag);
  PutInt32(image, kMessagesRead, s.MessagesRead);
  PutInt32(image, kMessagesLeft, s.MessagesLeft);
  if (image.size() == kAliasLayout) PutText(image, kAlias, 26, s.Alias);
}

}  // namespace

int PcbJulianDate(int year, int month, int day) {
  int before =
      month >= 0 && month < static_cast<int>(std::size(kDaysBefore)) ? kDaysBefore[month] : 0;
  int64_t days = (int64_t{year} - 1900) * 36525 / 100 + day + before;
  return static_cast<int>(static_cast<uint64_t>(days) & 0xFFFF);
}

void ReadUsersSys(DoorSession& s, const DateTime&) {
  s.DropFileKind = 2;
  ReadPcbSysRecord(s, PcboardSysBeside(s.DropFilePath), 2);
  ReadPcboardDat(s);
  ReadUsersRecord(s, 2);
  s.UsersSysRecord = ReadUsersSysImage(s.DropFilePath);
  TakeUsersSysFields(s, s.UsersSysRecord);
}

void WriteUsersSys(DoorSession& s, const DateTime& now) {
  // Every value bound for a byte is checked before any file is touched.
  CheckUsersRecordBytes(s);
  CheckByteField(s.DeleteFlag);
  std::string image = s.UsersSysRecord;
  if (image.size() != kShortLayout && image.size() != kAliasLayout) {
    image = ReadUsersSysImage(s.DropFilePath);
  }
  WriteUsersRecord(s);
  WritePcbSysRecord(s, PcboardSysBeside(s.DropFilePath), 2);
  PutUsersSysFields(s, image, now);
  ReplaceRecordAtStart(s.DropFilePath, image);
  s.UsersSysRecord = image;
}

}  // namespace glintra
