/*
 * Checks that PCBOARD.SYS, PCBOARD.DAT and the caller's record in the users file are read into one
 * DoorSession, and that WritePcboardSys puts changed values back without disturbing other bytes. A
 * PcbNode holds the images in memory and WriteAll puts them on disk, so a test edits an image
 * before that call or a file after it. The expected bytes come from applying the same few edits to
 * the untouched image and comparing whole files or records, which also exposes an unwanted change.
 * The table tests give each case a fresh node, because reading and writing work on real files.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>

#include "DropFiles.h"
#include "PcbFixtures.h"
#include "RunTimeError.h"

namespace glintra {
namespace {

// Only the path of PCBOARD.SYS is handed over; the reader finds PCBOARD.DAT and the users file
// from there or from the environment. The clock is fixed at 10:10, so times taken from the files
// can be told from the door's start.
DoorSession ReadNode(const PcbNode& node) {
  DoorSession s;
  s.DropFilePath = node.pcbSys;
  ReadPcboardSys(s, TenPast10());
  return s;
}

TEST(PcboardSysTest, ReadsPcboardSysPcboardDatAndTheUsersRecord) {
  PcbNode node;
  node.WriteAll();
  DoorSession s = ReadNode(node);
  EXPECT_EQ(s.DropFileKind, 1);
  EXPECT_EQ(s.LocalScreen, -1);
  EXPECT_EQ(s.PrinterOn, 0);
  EXPECT_EQ(s.PageBell, -1);
  EXPECT_EQ(s.SysopNext, "X");  // blank flag and -1 on line 78
  EXPECT_EQ(s.ErrorCorrecting, 1);
  EXPECT_EQ(s.GraphicsText, "Y");
  EXPECT_EQ(s.ColorMode, -1);
  EXPECT_EQ(s.PcbChatStatus, "A");
  EXPECT_EQ(s.LockedSpeed, "38400");
  EXPECT_EQ(s.ConnectSpeed, "14400");
  EXPECT_EQ(s.UserRecord, 2);
  EXPECT_EQ(s.FirstName, "JOHN");
  EXPECT_EQ(s.Password, "SECRET");
  // 10:00 in the file is 10 * 60 = 600 minutes; the clock passed in would have given 610.
  EXPECT_EQ(s.LogonMinute, 600);
  EXPECT_EQ(s.MinutesOnline, 7);
  EXPECT_EQ(s.LogonTime, "10:00");
  EXPECT_EQ(s.TimeLimit, 60);
  EXPECT_EQ(s.DownloadLimitBytes, 102400);  // 100 K
  EXPECT_EQ(s.ConfExited, "3");
  EXPECT_EQ(s.PcbLanguage, " EN ");
  EXPECT_EQ(s.UserName, "JOHN DOE");
  EXPECT_EQ(s.TimeLeftAtStart, 45);
  EXPECT_EQ(s.Node, 12);
  EXPECT_EQ(s.ComPort, 2);
  EXPECT_EQ(s.UsersFilePath, node.users);
  EXPECT_EQ(s.City, "SPRINGFIELD");
  EXPECT_EQ(s.DataPhone, "555-9876");
  EXPECT_EQ(s.HomePhone, "555-1234");
  // This date is turned round into month-day-year, while the new-files and expiration dates stay
  // in the record's yymmdd form.
  EXPECT_EQ(s.LastCallDate, "03-15-96");  // 960315
  EXPECT_EQ(s.ExpertMode, "Y");
  EXPECT_EQ(s.DefaultProtocol, "Z");
  EXPECT_EQ(s.LastNewFilesDate, "960314");
  EXPECT_EQ(s.SecurityLevel, 20);
  // 40000 does not fit a signed 16-bit number, so this fails if the count is read as signed.
  EXPECT_EQ(s.TimesOn, 40000);
  EXPECT_EQ(s.ScreenLength, 24);
  EXPECT_EQ(s.TotalUploads, 5);
  EXPECT_EQ(s.TotalDownloads, 9);
  // Unlike the city, the comment keeps its trailing blanks and fills the whole 30-byte field.
  EXPECT_EQ(s.Comment, "A COMMENT                     ");
  EXPECT_EQ(s.ElapsedMinutes, 1234);
  EXPECT_EQ(s.ExpirationDate, "991231");
}

TEST(PcboardSysTest, WritesBackOnlyTheChangedFields) {
  PcbNode node;
  node.WriteAll();
  DoorSession s = ReadNode(node);
  s.TimeLeft = 35;
  s.MinutesOnline = 17;
  s.LocalScreen = 0;  // the sysop's F9
  s.SecurityLevel = 21;
  WritePcboardSys(s, TenPast10());

  std::string pcbSys = node.pcbSysImage;
  // The flag is two characters wide, so 0 goes back with a leading blank.
  PutField(pcbSys, 0, " 0");
  // The test never sets SysopNext. The reader made it "X" from the blank flag and PCBOARD.DAT, and
  // the write stores that result.
  PutField(pcbSys, 8, "X");
  PutLe(pcbSys, 54, 17, 2);
  PutLe(pcbSys, 109, 35, 2);
  PutField(pcbSys, 80, "EN  ");               // the language goes back trimmed
  EXPECT_EQ(FileBytes(node.pcbSys), pcbSys);  // K allowance 100 still 100

  // Only record 2 belongs to this caller; records 1 and 3 are compared as well, to catch a write
  // at the wrong offset.
  std::string record = UsersRecordImage(2);
  record[107] = 21;  // the leading blanks of the city and 960315 are kept
  EXPECT_EQ(node.UsersRecord(2), record);
  EXPECT_EQ(node.UsersRecord(1), UsersRecordImage(1));
  EXPECT_EQ(node.UsersRecord(3), UsersRecordImage(3));
  // Three records of 400 bytes: the file has neither grown nor been cut.
  EXPECT_EQ(FileBytes(node.users).size(), 1200u);
}

TEST(PcboardSysTest, ChangedTextsAndDatesGoBackInTheirFields) {
  PcbNode node;
  node.WriteAll();
  DoorSession s = ReadNode(node);
  s.City = "SHELBYVILLE";
  s.LastCallDate = "04-01-96";
  s.Comment = std::string(40, 'c');  // cut to its 30 bytes
  WritePcboardSys(s, TenPast10());
  std::string record = node.UsersRecord(2);
  // A changed city starts at the first byte of its field and is filled to 24 bytes with blanks, so
  // nothing of the old text is left behind it.
  EXPECT_EQ(record.substr(25, 24), "SHELBYVILLE             ");
  EXPECT_EQ(record.substr(87, 6), "960401");
  EXPECT_EQ(record.substr(123, 30), std::string(30, 'c'));
  // The 30 bytes after the comment must be untouched, which shows that the 40 characters were cut
  // and did not run on.
  EXPECT_EQ(record.substr(153, 30), UsersRecordImage(2).substr(153, 30));
}

// One edge case: arrange alters the node, check looks at the session after reading, and
// checkWritten looks at the files after a write-back. A null checkWritten skips the write.
struct PcbCase {
  const char* name;
  std::function<void(PcbNode&)> arrange;
  std::function<void(const DoorSession&)> check;
  std::function<void(PcbNode&)> checkWritten;
};

TEST(PcboardSysTest, FieldEdgeCases) {
  const PcbCase cases[] = {
      {"graphics other than Y goes back as N", [](PcbNode& n) { n.pcbSysImage[11] = 'y'; },
       [](const DoorSession& s) { EXPECT_EQ(s.ColorMode, 0); },
       [](PcbNode& n) { EXPECT_EQ(FileBytes(n.pcbSys)[11], 'N'); }},
      {"a sysop-next flag N stays N", [](PcbNode& n) { n.pcbSysImage[8] = 'N'; },
       [](const DoorSession& s) { EXPECT_EQ(s.SysopNext, "N"); },
       [](PcbNode& n) { EXPECT_EQ(FileBytes(n.pcbSys)[8], 'N'); }},
      {"line 78 other than -1 leaves the flag blank",
       [](PcbNode& n) { n.dir.Write("NODE1/PCBOARD.DAT", PcboardDat(n.users, "0")); },
       [](const DoorSession& s) { EXPECT_EQ(s.SysopNext, ""); },
       [](PcbNode& n) { EXPECT_EQ(FileBytes(n.pcbSys)[8], ' '); }},
      {"a blank date stays blank", [](PcbNode& n) { PutField(n.usersFile, 400 + 87, "      "); },
       [](const DoorSession& s) { EXPECT_EQ(s.LastCallDate, ""); },
       [](PcbNode& n) { EXPECT_EQ(n.UsersRecord(2).substr(87, 6), "      "); }},
      {"a record number above 32767 is taken unsigned",
       [](PcbNode& n) { PutLe(n.pcbSysImage, 23, 40000, 2); },
       [](const DoorSession& s) { EXPECT_EQ(s.UserRecord, 40000); }, nullptr},
  };
  for (const PcbCase& c : cases) {
    SCOPED_TRACE(c.name);
    PcbNode node;
    // The files must exist before arrange runs. Afterwards only PCBOARD.SYS and the users file are
    // written again from their images, so a case may edit those images, while one that replaces
    // PCBOARD.DAT on disk keeps its version.
    node.WriteAll();
    c.arrange(node);
    node.dir.Write("NODE1/PCBOARD.SYS", node.pcbSysImage);
    node.dir.Write("MAIN/USERS", node.usersFile);
    DoorSession s;
    s.DropFilePath = node.pcbSys;
    try {
      ReadPcboardSys(s, TenPast10());
    } catch (const RunTimeError& e) {
      // Record 40000 would start at 39999 * 400 = 15999600, far past the 1200 bytes of the users
      // file. The record number is already in the session when error 63 is thrown, so it can still
      // be checked here.
      c.check(s);  // the record-number case stops at the users file
      EXPECT_EQ(e.Number(), 63);
      continue;
    }
    c.check(s);
    if (c.checkWritten) {
      WritePcboardSys(s, TenPast10());
      c.checkWritten(node);
    }
  }
}

// How a reading that cannot go on ends: the exception and, for run-time
// errors, the number.
struct StopCase {
  const char* name;
  std::function<void(PcbNode&)> arrange;
  const char* stop;  // "silent", "short", "missing50" or a run-time error number
};

TEST(PcboardSysTest, ReadingStops) {
  const StopCase cases[] = {
      {"empty connect speed ends silently",
       [](PcbNode& n) {
         // The lambda is called on the spot and edits a copy, leaving the node's own image as it
         // was. Five blanks at offset 18 make the connect speed empty.
         n.dir.Write("NODE1/PCBOARD.SYS", [&] {
           std::string image = n.pcbSysImage;
           PutField(image, 18, "     ");
           return image;
         }());
       },
       "silent"},
      {"PCBOARD.SYS under 128 bytes",
       [](PcbNode& n) { n.dir.Write("NODE1/PCBOARD.SYS", n.pcbSysImage.substr(0, 127)); }, "short"},
      {"no PCBOARD.SYS", [](PcbNode& n) { std::filesystem::remove(n.pcbSys); }, "missing50"},
      {"no users file", [](PcbNode& n) { std::filesystem::remove(n.users); }, "53"},
      {"no directory of the users file",
       [](PcbNode& n) { n.dir.Write("NODE1/PCBOARD.DAT", PcboardDat(n.dir / "NOWHERE/USERS")); },
       "76"},
      {"no PCBOARD.DAT", [](PcbNode& n) { std::filesystem::remove(n.pcbDat); }, "53"},
      {"PCBOARD.DAT of 118 lines",
       [](PcbNode& n) { n.dir.Write("NODE1/PCBOARD.DAT", PcboardDat(n.users, "-1", 118)); }, "62"},
      {"caller's record past the end of the users file",
       [](PcbNode& n) { n.dir.Write("MAIN/USERS", n.usersFile.substr(0, 799)); }, "63"},
      {"record number 0",
       [](PcbNode& n) {
         std::string image = n.pcbSysImage;
         // Records count from 1, so 0 has no place in the file and ends with the same error as a
         // record past the end. The neighbouring case keeps 799 bytes, one short of the 800 that
         // record 2 needs.
         PutLe(image, 23, 0, 2);
         n.dir.Write("NODE1/PCBOARD.SYS", image);
       },
       "63"},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    PcbNode node;
    node.WriteAll();
    // Taken before arrange, so it is the full size; a case that shortens the file still satisfies
    // the upper bound below.
    std::string usersBefore = FileBytes(node.users);
    c.arrange(node);
    DoorSession s;
    s.DropFilePath = node.pcbSys;
    // Stays "none" when nothing is thrown, which matches no case and so fails the comparison.
    std::string stop = "none";
    try {
      ReadPcboardSys(s, TenPast10());
    } catch (const SilentEnd&) {
      stop = "silent";
    } catch (const PcboardSysTooShort&) {
      stop = "short";
    } catch (const DropFileMissing& e) {
      // The line code is part of the text, so "missing50" checks both the exception type and its
      // code.
      stop = "missing" + std::to_string(e.LineCode);
    } catch (const RunTimeError& e) {
      stop = std::to_string(e.Number());
    }
    EXPECT_EQ(stop, c.stop);
    if (std::filesystem::exists(node.users)) {
      EXPECT_LE(FileBytes(node.users).size(), usersBefore.size());  // never grown
    }
  }
}

// Security level and screen length take one byte each in the users record, so 256, 300 and -1 are
// outside 0 to 255 and raise run-time error 6. The range check has to come before the first write,
// or one file would be updated and the other not.
TEST(PcboardSysTest, ByteFieldOverflowStopsBeforeAnyWrite) {
  for (auto spoil : std::vector<std::function<void(DoorSession&)>>{
           [](DoorSession& s) { s.SecurityLevel = 256; },
           [](DoorSession& s) { s.ScreenLength = 300; },
           [](DoorSession& s) { s.SecurityLevel = -1; }}) {
    PcbNode node;
    node.WriteAll();
    DoorSession s = ReadNode(node);
    spoil(s);
    // Gives PCBOARD.SYS a pending change too, so writing it before the error would show up in the
    // comparison.
    s.TimeLeft = 1;
    try {
      WritePcboardSys(s, TenPast10());
      ADD_FAILURE() << "no exception";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.Number(), 6);
    }
    EXPECT_EQ(FileBytes(node.pcbSys), node.pcbSysImage);
    EXPECT_EQ(FileBytes(node.users), node.usersFile);
  }
}

TEST(PcboardSysTest, PcbDatFromTheEnvironmentAndLowerCaseNames) {
  PcbNode node;
  // WriteAll is not called here: just the lower-case files exist, while the paths handed to the
  // code are upper case.
  node.dir.Write("main/users", node.usersFile);
  node.dir.Write("node1/pcboard.sys", node.pcbSysImage);
  node.dir.Write("elsewhere/pcboard.dat", PcboardDat(node.dir / "MAIN/USERS"));
  // The variable belongs to the whole process, so it is removed right after the read, before the
  // write-back and the tests that follow.
  setenv("PCBDAT", (node.dir / "ELSEWHERE/PCBOARD.DAT").c_str(), 1);
  DoorSession s = ReadNode(node);
  unsetenv("PCBDAT");
  EXPECT_EQ(s.City, "SPRINGFIELD");
  s.TimeLeft = 44;
  WritePcboardSys(s, TenPast10());
  EXPECT_EQ(GetLe(FileBytes(node.dir / "node1/pcboard.sys"), 109, 2), 44u);
}

TEST(PcboardSysTest, BytesAfterTheRecordSurviveTheRewrite) {
  PcbNode node;
  // Appended before WriteAll so that it reaches the disk: 128 bytes of record and 7 of trailer
  // make the 135 expected below.
  node.pcbSysImage += "TRAILER";
  node.WriteAll();
  DoorSession s = ReadNode(node);
  s.TimeLeft = 45;
  s.MinutesOnline = 7;
  WritePcboardSys(s, TenPast10());
  std::string back = FileBytes(node.pcbSys);
  EXPECT_EQ(back.size(), 135u);
  EXPECT_EQ(back.substr(128), "TRAILER");
}

TEST(PcboardSysTest, EveryCutOfEachFileReadsOrStops) {
  PcbNode node;
  node.WriteAll();
  auto step = [&](bool writeBack) {
    DoorSession s = ReadNode(node);
    if (!writeBack) return;
    // Brings the level into 0 to 255, so a value read from a cut file does not end the write with
    // the byte overflow error.
    s.SecurityLevel &= 0xFF;
    WritePcboardSys(s, TenPast10());
  };
  const std::pair<std::string, std::string> files[] = {{node.pcbSys, node.pcbSysImage},
                                                       {node.pcbDat, PcboardDat(node.users)},
                                                       {node.users, node.usersFile}};
  for (const auto& [path, full] : files) {
    SCOPED_TRACE(path);
    ExpectEveryCutReadsOrStops(path, full, step, 97);
    // Puts the whole files back, so the next file is cut while the other two are complete.
    node.WriteAll();
  }
}

}  // namespace
}  // namespace glintra
