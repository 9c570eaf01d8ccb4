// Reading by name and writing by kind, with USERINFO.DAT and its DOOR.SYS.
#include <gtest/gtest.h>

#include "DropFileRules.h"
#include "DropFileTestSupport.h"
#include "DropFiles.h"

namespace glintra {
namespace {

using namespace dropfiles;

std::vector<std::string> Userinfo() {
  return {"JANE ROE", "9600", "I3", "N",   "Y",  "09:45 PM", "I7",  "50",  "007",       "3",
          "11",       "I12",  "13", "I14", "JR", "N",        "170", "180", " 03/14/96 "};
}

// The name and speed differ from those in Userinfo, so a check can tell which of the two files a
// field came from.
std::string DoorSysBeside() {
  return JoinLines({"COM2:", "2400", "8", "12", "38400", "Y", "N", "N", "N", "JOHN DOE",
                    "SPRINGFIELD", "", "", "", "110", "42"});
}

TEST(DispatchTest, UserinfoReadsTheDoorSysBesideItFirst) {
  TempDir dir;
  // The directory and file are lower case on disk, while the session asks for NODE1/USERINFO.DAT;
  // the DOOR.SYS lookup must ignore case in both parts.
  std::string doorSys = dir.Write("node1/door.sys", DoorSysBeside());
  std::string userinfo = dir.Write("node1/USERINFO.DAT", JoinLines(Userinfo()));
  DoorSession s;
  s.DropFilePath = dir.Path() + "/NODE1/USERINFO.DAT";
  ReadDropFile(s, TenPast10());
  EXPECT_EQ(s.DropFileKind, 8);
  // DOOR.SYS is read in between, yet the path must name USERINFO.DAT again, or the write would go
  // to the wrong file.
  EXPECT_EQ(s.DropFilePath, dir.Path() + "/NODE1/USERINFO.DAT");
  EXPECT_EQ(s.Node, 12);  // from DOOR.SYS
  EXPECT_EQ(s.ComPort, 2);
  EXPECT_EQ(s.SecurityLevel, 110);
  EXPECT_EQ(s.City, "SPRINGFIELD");
  EXPECT_EQ(s.UserName, "JANE ROE");  // from USERINFO.DAT
  EXPECT_EQ(s.ConnectSpeed, "9600");
  EXPECT_EQ(s.TimeLeftAtStart, 50);
  EXPECT_EQ(s.ErrorCorrecting, 1);
  EXPECT_EQ(s.LogonTime, "09:45");
  EXPECT_EQ(s.LogonMinute, 585);
  // Kept as text, because a number would lose the leading zeros on the way back.
  EXPECT_EQ(s.UiItem9Text, "007");
  EXPECT_EQ(s.LastConference, 3);
  EXPECT_EQ(s.Alias, "JR");
  EXPECT_EQ(s.UiItem18, 180);

  s.TimeLeft = 40;
  WriteDropFile(s, TenPast10());
  std::vector<std::string> back = Userinfo();
  back[7] = "40";
  // The blanks around the date are trimmed but its slashes stay, unlike the last-call date of
  // DOOR.SYS, which goes back with dashes.
  back[18] = "03/14/96";
  EXPECT_EQ(FileBytes(userinfo), JoinLines(back));
  EXPECT_EQ(FileBytes(doorSys), DoorSysBeside());  // left as the BBS wrote it
}

TEST(DispatchTest, UserinfoWithoutDoorSysStopsWithLineCode30) {
  TempDir dir;
  dir.Write("USERINFO.DAT", JoinLines(Userinfo()));
  DoorSession s;
  s.DropFilePath = dir / "USERINFO.DAT";
  try {
    ReadDropFile(s, TenPast10());
    FAIL() << "no exception";
  } catch (const DropFileMissing& e) {
    // 30 is the code for a missing DOOR.SYS, not for USERINFO.DAT, which is present.
    EXPECT_EQ(e.LineCode, 30);
  }
  // The path is put back even when the read of DOOR.SYS throws.
  EXPECT_EQ(s.DropFilePath, dir / "USERINFO.DAT");
}

TEST(DispatchTest, ReadsByNameAndWritesByKind) {
  TempDir dir;
  std::string path = dir.Write("DORINFO2.DEF",
                               JoinLines({"BBS", "A", "B", "COM1", "2400 BAUD", "0", "JO", "DOE"}));
  DoorSession s;
  s.DropFilePath = path;
  ReadDropFile(s, TenPast10());
  EXPECT_EQ(s.DropFileKind, 6);
  // The file has no node line; the 2 comes from the name DORINFO2.DEF.
  EXPECT_EQ(s.Node, 2);
  WriteDropFile(s, TenPast10());
  EXPECT_EQ(ReadDropLines(path, 13, false)[3], "COM1");

  // The session still has kind 6 from the read above, but reading goes by the file name alone, so
  // the unknown name throws.
  s.DropFilePath = dir / "CHAIN.TXT";
  EXPECT_THROW(ReadDropFile(s, TenPast10()), UnknownDropFileKind);
}

TEST(DispatchTest, KindsWithoutAWriter) {
  TempDir dir;
  // These kinds are known but have no writer: the call returns quietly and, as the empty directory
  // below shows, creates nothing.
  for (int kind : {5, 9, 11}) {
    DoorSession s;
    s.DropFileKind = kind;
    s.DropFilePath = dir / (kind == 11 ? "DOOR32.SYS" : "GTUSER.BBS");
    EXPECT_NO_THROW(WriteDropFile(s, TenPast10()));
  }
  EXPECT_TRUE(dir.Names().empty());
  // Numbers outside the known kinds must throw instead of being passed over like the three above.
  for (int kind : {0, -1, 12}) {
    SCOPED_TRACE(kind);
    DoorSession s;
    s.DropFileKind = kind;
    EXPECT_THROW(WriteDropFile(s, TenPast10()), UnknownDropFileKind);
  }
}

TEST(DispatchTest, EveryCutOfUserinfoOrItsDoorSysReadsOrStops) {
  TempDir dir;
  std::string doorSys = dir.Write("DOOR.SYS", DoorSysBeside());
  std::string userinfo = dir.Write("USERINFO.DAT", JoinLines(Userinfo()));
  // Both runs start from USERINFO.DAT, since that read is what brings in the DOOR.SYS beside it; a
  // cut in either file therefore goes through the same path.
  auto step = [&](bool writeBack) {
    DoorSession s;
    s.DropFilePath = userinfo;
    ReadDropFile(s, TenPast10());
    if (writeBack) WriteDropFile(s, TenPast10());
  };
  ExpectEveryCutReadsOrStops(userinfo, JoinLines(Userinfo()), step);
  ExpectEveryCutReadsOrStops(doorSys, DoorSysBeside(), step);
}

}  // namespace
}  // namespace glintra
