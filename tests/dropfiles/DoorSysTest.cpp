/*
 * Checks the DOOR.SYS reader and writer against real files in a temporary directory. Most tests
 * write FullDoorSys or a short list of lines, read it through ReadFrom, look at the session and
 * may write it back to compare the bytes. The session carries the path from the read to the write.
 * Beyond the plain round trip, the tests cover number parsing, short files, case-blind names, file
 * permissions and log-on times from a 12-hour clock, where the file's modification time matters
 * too.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <functional>

#include "DosFile.h"
#include "DropFileTestSupport.h"
#include "DropFiles.h"
#include "RunTimeError.h"

namespace glintra {
namespace {

// A full 52-line DOOR.SYS as a BBS writes it (a few lines padded with
// blanks, which the reader trims).
std::vector<std::string> FullDoorSys() {
  // Element n is line n + 1 of the file. Some values are deliberately not in the form the writer
  // uses, such as the padded name, the lower-case "gr" and the date with slashes, so a round trip
  // changes them.
  return {
      "COM2:",
      "115200",
      "8",
      "12",
      "115200",
      "Y",
      "N",
      "N",
      "Y",
      "  JOHN DOE  ",
      "SPRINGFIELD, IL",
      "555-1234",
      "555-9876",
      "SECRET",
      "110",
      "42",
      "03/15/96",
      "2700",
      "45",
      "gr",
      "24",
      "Y",
      "1,2,3",
      "7",
      "12/31/99",
      "117",
      "Z",
      "5",
      "9",
      "100",
      "1000",
      "01/01/70",
      "C:\\BBS\\MAIN\\",
      "C:\\BBS\\GEN\\",
      "SYSOP NAME",
      "JD",
      "00:00",
      "Y",
      "N",
      "Y",
      "7",
      "0",
      "03/14/96",
      "10:00",
      "09:30",
      "20",
      "2",
      "500",
      "900",
      "A COMMENT, WITH \"QUOTES\"; SEMI",
      "3",
      "12",
  };
}

DoorSession ReadFrom(const std::string& path) {
  DoorSession s;
  s.DropFilePath = path;
  ReadDoorSys(s, TenPast10());
  return s;
}

TEST(DoorSysTest, ReadsEveryLineIntoItsField) {
  TempDir dir;
  DoorSession s = ReadFrom(dir.Write("DOOR.SYS", JoinLines(FullDoorSys())));
  EXPECT_EQ(s.DropFileKind, 3);
  EXPECT_EQ(s.ComPortText, "COM2:");
  EXPECT_EQ(s.ComPort, 2);
  EXPECT_EQ(s.ConnectSpeed, "115200");
  EXPECT_EQ(s.BaudText, "115200");
  EXPECT_EQ(s.LockedSpeed, "115200");
  EXPECT_EQ(s.LocalOnly, 0);
  EXPECT_EQ(s.DataBits, 8);
  EXPECT_EQ(s.Node, 12);
  EXPECT_EQ(s.LocalScreen, -1);
  EXPECT_EQ(s.PrinterOn, 0);
  EXPECT_EQ(s.CallerAlarm, -1);
  EXPECT_EQ(s.UserName, "JOHN DOE");
  EXPECT_EQ(s.City, "SPRINGFIELD, IL");
  EXPECT_EQ(s.SecurityLevel, 110);
  EXPECT_EQ(s.TimesOn, 42);
  EXPECT_EQ(s.LastCallDate, "03-15-96");
  EXPECT_EQ(s.SecondsLeftText, "2700");
  EXPECT_EQ(s.TimeLeftAtStart, 45);
  EXPECT_EQ(s.GraphicsText, "GR");
  EXPECT_EQ(s.ColorMode, -1);
  EXPECT_EQ(s.ScreenLength, 24);
  EXPECT_EQ(s.UserRecord, 117);
  EXPECT_EQ(s.DailyDownloadK, 100);
  EXPECT_EQ(s.MaxDailyDownloadK, 1000);
  EXPECT_EQ(s.MainDir, "C:\\BBS\\MAIN\\");
  EXPECT_EQ(s.Alias, "JD");
  EXPECT_EQ(s.ErrorCorrecting, 1);
  EXPECT_EQ(s.LogonTime, "10:00");
  EXPECT_EQ(s.LogonMinute, 600);
  EXPECT_EQ(s.TotalDownloadK, 900);
  // The line is taken whole: commas, quotes and semicolons do not split it.
  EXPECT_EQ(s.Comment, "A COMMENT, WITH \"QUOTES\"; SEMI");
  EXPECT_EQ(s.DoorsOpened, 3);
  EXPECT_EQ(s.MessagesLeft, 12);
}

TEST(DoorSysTest, WritesBackWithTheChangedValuesAndCrLf) {
  TempDir dir;
  // The file is read with bare LF ends but must be written with CR LF.
  std::string path = dir.Write("DOOR.SYS", JoinLines(FullDoorSys(), "\n"));
  DoorSession s = ReadFrom(path);
  s.TimeLeft = 35;  // 45 at the start, 10 minutes in the door
  s.LocalScreen = 0;
  s.SecurityLevel = 111;
  WriteDoorSys(s);

  std::vector<std::string> expected = FullDoorSys();
  expected[5] = "N";
  expected[9] = "JOHN DOE";
  expected[14] = "111";
  expected[16] = "03-15-96";
  expected[18] = "35";
  expected[19] = "GR";
  EXPECT_EQ(FileBytes(path), JoinLines(expected));
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"DOOR.SYS"});  // no temporary left
}

struct DoorSysCase {
  const char* name;
  std::vector<std::string> lines;
  // Applies to the file that is read; the written file is compared with the default line ends of
  // JoinLines.
  const char* lineEnd;
  std::function<void(const DoorSession&)> check;
  std::vector<std::string> written;  // empty: not checked
};

TEST(DoorSysTest, EdgeCases) {
  const std::vector<std::string> full = FullDoorSys();
  std::vector<std::string> thirtyOne(full.begin(), full.begin() + 31);
  std::vector<std::string> thirtyOneBack = thirtyOne;
  thirtyOneBack[9] = "JOHN DOE";
  thirtyOneBack[16] = "03-15-96";
  thirtyOneBack[18] = "0";
  thirtyOneBack[19] = "GR";
  thirtyOneBack.push_back("");  // line 32: the birth date was not there

  std::vector<std::string> noMainDir = FullDoorSys();
  // An empty line in the middle must not be taken for the end of the file: the lines after it
  // still have to be read and written.
  noMainDir[32] = "";
  std::vector<std::string> noMainDirBack = noMainDir;
  noMainDirBack[9] = "JOHN DOE";
  noMainDirBack[16] = "03-15-96";
  noMainDirBack[18] = "0";
  noMainDirBack[19] = "GR";

  const DoorSysCase cases[] = {
      {"line 1 LOCAL in any case",
       {"local", "2400", "", "", "", "", "", "", "", "A B"},
       "\r\n",
       [](const DoorSession& s) {
         EXPECT_EQ(s.ComPortText, "COM0:");
         EXPECT_EQ(s.ComPort, 0);
         EXPECT_EQ(s.LocalOnly, 1);
         EXPECT_EQ(s.ConnectSpeed, "LOCAL");
         EXPECT_EQ(s.BaudText, "2400");
       },
       {}},
      {"port above 15 makes the session local",
       {"COM16:", "9600", "", "", "", "", "", "", "", "A B"},
       "\r\n",
       [](const DoorSession& s) {
         // COM16 is not cut down to 15 but becomes port 0, which in turn makes the session local.
         EXPECT_EQ(s.ComPort, 0);
         EXPECT_EQ(s.ConnectSpeed, "LOCAL");
       },
       {}},
      {"line 20 NG keeps colour off",
       {"COM1:", "2400", "8", "1", "2400", "Y", "N", "N", "N",  "A B",
        "",      "",     "",  "",  "10",   "1", "",  "",  "30", "NG"},
       "\r\n",
       [](const DoorSession& s) {
         EXPECT_EQ(s.ColorMode, 0);
         EXPECT_EQ(s.GraphicsText, "NG");
         EXPECT_EQ(s.LastCallDate, "");    // an empty date stays empty
         EXPECT_EQ(s.LogonTime, "10:10");  // line 44 missing: the time the door started
         EXPECT_EQ(s.LogonMinute, 610);
       },
       {}},
      {"31 lines, LF ends: 32 go back, the last empty", thirtyOne, "\n",
       [](const DoorSession& s) {
         EXPECT_EQ(s.BirthDate, "");
         EXPECT_EQ(s.MessagesLeft, 0);
       },
       thirtyOneBack},
      {"52 lines with an empty main directory go back whole", noMainDir, "\r\n",
       [](const DoorSession& s) { EXPECT_EQ(s.GenDir, "C:\\BBS\\GEN\\"); }, noMainDirBack},
      {"numbers: rounding, signs, trailing text, saturation",
       {"COM1:", "2400", "8.5", "3.5", "", "", "", "", "", "A B", "", "", "", "", "-20abc", "99999",
        "", "", " 2.51"},
       "\r\n",
       [](const DoorSession& s) {
         EXPECT_EQ(s.DataBits, 8);  // half to even
         EXPECT_EQ(s.Node, 4);      // half to even
         // The number ends at the first character that cannot belong to it: "-20abc" gives -20.
         EXPECT_EQ(s.SecurityLevel, -20);
         EXPECT_EQ(s.TimesOn, 32767);  // held to 16 bits
         // The leading blank is skipped and 2.51 rounds up to 3.
         EXPECT_EQ(s.TimeLeftAtStart, 3);
       },
       {}},
  };
  for (const DoorSysCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string path = dir.Write("DOOR.SYS", JoinLines(c.lines, c.lineEnd));
    DoorSession s = ReadFrom(path);
    c.check(s);
    // An empty list means the case is about reading alone, so nothing is written.
    if (c.written.empty()) continue;
    WriteDoorSys(s);
    EXPECT_EQ(FileBytes(path), JoinLines(c.written));
  }
}

TEST(DoorSysTest, LocalFileWritesBackCom0AndTheSpeed) {
  TempDir dir;
  std::string path =
      dir.Write("DOOR.SYS", JoinLines({"LOCAL", "2400", "", "", "", "", "", "", "", "A B"}));
  DoorSession s = ReadFrom(path);
  WriteDoorSys(s);
  std::vector<std::string> lines = {"COM0:", "2400", "0", "0", "",  "N", "N", "N", "N", "A B", "",
                                    "",      "",     "",  "0", "0", "",  "",  "0", "",  "0", "",
                                    "",      "",     "",  "0", "",  "0", "0", "0", "0", ""};
  EXPECT_EQ(FileBytes(path), JoinLines(lines));
}

TEST(DoorSysTest, FindsALowerCaseNameAndBackslashPaths) {
  TempDir dir;
  std::string onDisk = dir.Write("node1/door.sys", JoinLines(FullDoorSys()));
  DoorSession s = ReadFrom(dir.Path() + "\\NODE1\\DOOR.SYS");
  EXPECT_EQ(s.UserName, "JOHN DOE");
  s.TimeLeft = 1;
  WriteDoorSys(s);
  // The file held "gr", so an upper-case GR in it proves that the write reached the lower-case
  // file.
  EXPECT_NE(FileBytes(onDisk).find("\r\nGR\r\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "node1/DOOR.SYS"));  // the same file, replaced
}

TEST(DoorSysTest, ReplacesTheFileWholeKeepingItsPermissions) {
  TempDir dir;
  // The extra 4000 bytes make the old file longer than the new one; a writer that overwrote it in
  // place without shortening it would leave some of them at the end.
  std::string path = dir.Write("DOOR.SYS", JoinLines(FullDoorSys()) + std::string(4000, 'x'));
  chmod(path.c_str(), 0640);
  DoorSession s = ReadFrom(path);
  s.TimeLeft = 45;
  WriteDoorSys(s);
  std::string back = FileBytes(path);
  EXPECT_EQ(back.find('x'), std::string::npos);
  EXPECT_EQ(back.substr(back.size() - 4), "12\r\n");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file-type bits. A new file put in place of the old one has its own mode, so
  // 0640 survives only if the writer copies it.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(DoorSysTest, MissingFileStopsWithLineCode30) {
  TempDir dir;
  DoorSession s;
  s.DropFilePath = dir / "DOOR.SYS";
  try {
    ReadDoorSys(s, TenPast10());
    FAIL() << "no exception";
  } catch (const DropFileMissing& e) {
    EXPECT_EQ(e.LineCode, 30);
  }
  // The kind is set before the file is opened, so it is there even after the failure.
  EXPECT_EQ(s.DropFileKind, 3);
}

TEST(DoorSysTest, UnwritableDirectoryIsARunTimeError) {
  // Permission bits do not stop root, so the write would succeed and the test would prove nothing.
  if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  TempDir dir;
  std::string path = dir.Write("ro/DOOR.SYS", JoinLines(FullDoorSys()));
  DoorSession s = ReadFrom(path);
  // Takes away write permission on the directory, not on the file: no new file can be created or
  // renamed there, though the file itself could still be opened for writing.
  chmod((dir / "ro").c_str(), 0555);
  try {
    WriteDoorSys(s);
    FAIL() << "no exception";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.Number(), 70);
  }
  // Entries can be removed from a directory only while it is writable, so the permission is given
  // back for the clean-up.
  chmod((dir / "ro").c_str(), 0755);
  EXPECT_EQ(FileBytes(path), JoinLines(FullDoorSys()));  // untouched
}

// Sets the file's modification time to the local wall time t.
void SetWritten(const std::string& path, const DateTime& t) {
  std::tm parts{};
  // The tm structure counts years from 1900 and months from 0: December 2026 is 126 and 11.
  parts.tm_year = t.Year - 1900;
  parts.tm_mon = t.Month - 1;
  parts.tm_mday = t.Day;
  parts.tm_hour = t.Hour;
  parts.tm_min = t.Minute;
  parts.tm_sec = t.Second;
  // Lets mktime work out whether daylight saving applies on that date; a fixed 0 could shift the
  // file time by an hour.
  parts.tm_isdst = -1;
  // The first entry is the access time and the second the modification time, both in whole
  // seconds.
  const timespec times[2] = {{mktime(&parts), 0}, {mktime(&parts), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// BBSes that write line 44 on a 12-hour clock: a log-on time that would make
// the visit longer than 12 hours, from a drop file written less than 12
// hours ago, is taken 12 hours later. LogonTime goes back as read.
TEST(DoorSysTest, ALogOnTimeOnATwelveHourClockIsTakenTwelveHoursLater) {
  // In the first case 09:53 to 21:55 is 12:02, over the limit, and the file is 30 seconds old, so
  // 593 + 720 = 1313, or 21:53. Past midnight the sum wraps: 12:30 read at 00:35 gives 750 + 720 -
  // 1440 = 30. Both limits are strict: exactly 12 hours online, or a file exactly 12 hours old,
  // leaves the time as read.
  struct Case {
    const char* name;
    const char* logon;  // line 44
    // Full dates, because a call may start before midnight and be read after it, and the file's
    // age is measured across days.
    DateTime now;
    DateTime written;  // the drop file's modification time
    int minute;        // LogonMinute
  } cases[] = {
      {"09:53 at 21:55, file just written",
       "09:53",
       {2026, 12, 23, 21, 55, 0},
       {2026, 12, 23, 21, 54, 30},
       21 * 60 + 53},
      {"09:53 at 21:55, file 13 hours old",
       "09:53",
       {2026, 12, 23, 21, 55, 0},
       {2026, 12, 23, 8, 55, 0},
       9 * 60 + 53},
      {"file 11:59 old", "08:00", {2026, 12, 23, 21, 0, 0}, {2026, 12, 23, 9, 1, 0}, 20 * 60},
      {"file exactly 12 hours old",
       "08:00",
       {2026, 12, 23, 21, 0, 0},
       {2026, 12, 23, 9, 0, 0},
       8 * 60},
      {"exactly 12 hours online",
       "09:53",
       {2026, 12, 23, 21, 53, 0},
       {2026, 12, 23, 21, 52, 0},
       9 * 60 + 53},
      {"11:50 pm read at 00:10",
       "11:50",
       {2026, 12, 24, 0, 10, 0},
       {2026, 12, 24, 0, 9, 0},
       23 * 60 + 50},
      {"12:30 am read at 00:35", "12:30", {2026, 12, 24, 0, 35, 0}, {2026, 12, 24, 0, 34, 0}, 30},
      {"24-hour clock, same hour",
       "21:53",
       {2026, 12, 23, 21, 55, 0},
       {2026, 12, 23, 21, 54, 0},
       21 * 60 + 53},
      {"24-hour clock, before midnight",
       "23:50",
       {2026, 12, 24, 0, 10, 0},
       {2026, 12, 24, 0, 9, 0},
       23 * 60 + 50},
      {"morning call", "10:00", {2026, 12, 23, 10, 10, 0}, {2026, 12, 23, 10, 9, 0}, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<std::string> lines = FullDoorSys();
    lines[43] = c.logon;
    std::string path = dir.Write("DOOR.SYS", JoinLines(lines));
    // Has to follow the write of the file, which sets the modification time to the real present.
    SetWritten(path, c.written);
    DoorSession s;
    s.DropFilePath = path;
    // Called directly because ReadFrom would use its own fixed clock instead of the time of the
    // case.
    ReadDoorSys(s, c.now);
    EXPECT_EQ(s.LogonMinute, c.minute);
    EXPECT_EQ(s.LogonTime, c.logon);
    WriteDoorSys(s);
    // The text goes back as read even when the minute was moved: 21:53 is worked out, but the file
    // still says 09:53.
    EXPECT_EQ(ReadTextLines(path)[43], c.logon);
  }
}

TEST(DoorSysTest, EveryCutReadsOrStops) {
  TempDir dir;
  std::string path = dir / "DOOR.SYS";
  // A cut can fall inside a line as well as between lines. Each piece must either read or stop
  // with an error, and one that reads can then be written back from its own new session.
  ExpectEveryCutReadsOrStops(path, JoinLines(FullDoorSys()), [&](bool writeBack) {
    DoorSession s = ReadFrom(path);
    if (writeBack) WriteDoorSys(s);
  });
}

}  // namespace
}  // namespace glintra
