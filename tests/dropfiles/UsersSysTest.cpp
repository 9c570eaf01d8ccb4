/*
 * Checks the drop file USERS.SYS, which fills a DoorSession together with the PCBOARD.SYS beside
 * it and the caller's record in the users file. UsersSysImage builds the binary record and
 * UsersSysNode places it in a PcbNode tree. USERS.SYS names a different caller from the other
 * files, JANE ROE, so a value shows which file it came from. The write tests patch the original
 * images by hand and compare whole files or records: a good write updates the three together, and
 * a value that overflows its byte must leave them as they were.
 */
#include <gtest/gtest.h>

#include <functional>

#include "DropFiles.h"
#include "PcbFixtures.h"
#include "RunTimeError.h"

namespace glintra {
namespace {

// A USERS.SYS record: 258 bytes, or 285 with the alias from version 1500.
std::string UsersSysImage(int version, const std::string& aliasPresent = "1") {
  size_t length = version >= 1500 ? 285 : 258;
  // Bytes not set below keep the pattern, so a write that touches one of them shows up when the
  // whole file is compared.
  std::string image = PatternBytes(length, 5);
  PutLe(image, 0, static_cast<uint32_t>(version), 2);
  // Starts at 0 because a write sets this byte to 1.
  image[39] = 0;
  // The length 22 must be given, because building the string from the bare literal would stop at
  // the NUL. With 4 blanks the field is 26 bytes and ends at 66, where the next one starts.
  PutField(image, 40, std::string("JANE ROE\0OLD NAME LEFT", 22) + std::string(4, ' '));
  PutField(image, 66, std::string("METROPOLIS\0", 11) + std::string(14, 'x'));
  PutField(image, 91, std::string("PW\0", 3) + std::string(10, '\0'));
  PutField(image, 104, "555-0001      ");
  PutField(image, 118, "555-0002      ");
  PutField(image, 134, "09:00 ");
  image[140] = 1;  // expert
  image[141] = 'X';
  PutLe(image, 145, 300, 2);  // security, 16 bits here
  PutLe(image, 147, 77, 2);
  image[149] = 23;
  // The largest unsigned 16-bit value, which would come out as -1 if read as signed.
  PutLe(image, 150, 65535, 2);
  PutLe(image, 152, 4, 2);
  PutLe(image, 154, 123456, 4);
  PutField(image, 158, std::string("NO COMMENT\0", 11) + std::string(20, 'z'));
  PutLe(image, 220, 500, 2);
  // The expiration as a day number, deliberately not the date in the users file, so the write has
  // something to correct.
  PutLe(image, 222, 1, 2);
  PutLe(image, 226, 7, 2);
  PutLe(image, 228, 1000000, 4);
  PutLe(image, 232, 2000000, 4);
  image[236] = 0;
  PutLe(image, 250, 11, 4);
  PutLe(image, 254, 12, 4);
  if (length == 285) {
    // The flag takes byte 258 and the alias 26 bytes from 259, which makes 285. The junk after the
    // NUL must not be read as part of the alias.
    PutField(image, 258, aliasPresent);
    PutField(image, 259, std::string("JR\0junk", 7) + std::string(19, ' '));
  }
  return image;
}

// Adds USERS.SYS to the node's other files. The version picks the layout, 258 bytes below 1500 and
// 285 from there on.
struct UsersSysNode : PcbNode {
  std::string usersSys;
  explicit UsersSysNode(int version, const std::string& aliasPresent = "1") {
    usersSys = dir / "NODE1/USERS.SYS";
    WriteAll();
    dir.Write("NODE1/USERS.SYS", UsersSysImage(version, aliasPresent));
  }
  // Reads from disk on each call, so a test can alter or remove a file after construction and then
  // read.
  DoorSession Read() const {
    DoorSession s;
    s.DropFilePath = usersSys;
    ReadUsersSys(s, TenPast10());
    return s;
  }
};

// Day 1 is 1 January 1900. The end of 1999 is 100 * 365 days plus 24 leap days, 36524, since 1900
// was not a leap year. The number is kept in 16 bits: 5 June 2079 is 65535, the next day wraps to
// 0 and 7 June is 1 again. Month and day 0 stand for no date and give 0.
TEST(UsersSysTest, PcbJulianDate) {
  struct {
    int y, m, d, day;
  } const cases[] = {{1996, 3, 15, 35138}, {1999, 12, 31, 36524}, {1900, 1, 1, 1},
                     {1900, 0, 0, 0},      {2079, 6, 5, 65535},   {2079, 6, 7, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d));
    EXPECT_EQ(PcbJulianDate(c.y, c.m, c.d), c.day);
  }
}

TEST(UsersSysTest, Reads258ByteRecordWithThePcboardFiles) {
  UsersSysNode node(1499);
  DoorSession s = node.Read();
  EXPECT_EQ(s.DropFileKind, 2);
  EXPECT_EQ(s.UsersSysVersion, 1499);
  // From PCBOARD.SYS: kind 2 does not take the password, name or language.
  EXPECT_EQ(s.Node, 12);
  EXPECT_EQ(s.ConnectSpeed, "14400");
  EXPECT_EQ(s.TimeLeftAtStart, 45);
  EXPECT_EQ(s.PcbLanguage, "");
  // From the users file: the three dates only.
  EXPECT_EQ(s.LastCallDate, "03-15-96");
  EXPECT_EQ(s.LastNewFilesDate, "960314");
  // Taken from the users file; the day number 1 in USERS.SYS is ignored on reading.
  EXPECT_EQ(s.ExpirationDate, "991231");
  // From USERS.SYS.
  EXPECT_EQ(s.UserName, "JANE ROE");  // the bytes after the NUL are leftovers
  EXPECT_EQ(s.City, "METROPOLIS");
  EXPECT_EQ(s.Password, "PW");
  EXPECT_EQ(s.DataPhone, "555-0001");
  EXPECT_EQ(s.HomePhone, "555-0002");
  EXPECT_EQ(s.ExpertMode, "Y");
  EXPECT_EQ(s.DefaultProtocol, "X");
  EXPECT_EQ(s.SecurityLevel, 300);
  EXPECT_EQ(s.TimesOn, 77);
  EXPECT_EQ(s.ScreenLength, 23);
  EXPECT_EQ(s.TotalUploads, 65535);
  EXPECT_EQ(s.DailyDownloadBytes, 123456);
  EXPECT_EQ(s.Comment, "NO COMMENT");
  EXPECT_EQ(s.ElapsedMinutes, 500);
  EXPECT_EQ(s.LastConference, 7);
  EXPECT_EQ(s.TotalDownloadBytes, 1000000);
  EXPECT_EQ(s.TotalUploadBytes, 2000000);
  EXPECT_EQ(s.MessagesRead, 11);
  EXPECT_EQ(s.MessagesLeft, 12);
  // The layout below version 1500 ends before the alias, so it stays empty.
  EXPECT_EQ(s.Alias, "");
}

TEST(UsersSysTest, WritesTheThreeFilesBack) {
  UsersSysNode node(1499);
  DoorSession s = node.Read();
  s.SecurityLevel = 100;  // the users file keeps it in a byte
  s.TimeAdjust = 5;
  s.TimeLeft = 30;
  s.MinutesOnline = 12;
  s.MessagesLeft = 13;
  WriteUsersSys(s, TenPast10());

  std::string usersSys = UsersSysImage(1499);
  usersSys[39] = 1;
  // The field held 09:00 and takes the clock passed to the write.
  PutField(usersSys, 134, "10:10 ");
  PutLe(usersSys, 145, 100, 2);
  // 500 was read from this field and TimeAdjust adds 5. The 12 minutes set above do not enter into
  // it; they go to PCBOARD.SYS.
  PutLe(usersSys, 220, 505, 2);    // TimeAdjust + minutes on-line
  PutLe(usersSys, 222, 36524, 2);  // 991231 as a day number
  PutLe(usersSys, 254, 13, 4);
  EXPECT_EQ(FileBytes(node.usersSys), usersSys);

  std::string pcbSys = node.pcbSysImage;
  PutField(pcbSys, 8, "X");
  PutLe(pcbSys, 54, 12, 2);
  PutLe(pcbSys, 109, 30, 2);
  EXPECT_EQ(FileBytes(node.pcbSys), pcbSys);  // the language is not rewritten

  std::string record = UsersRecordImage(2);
  // What was read from USERS.SYS is carried into the caller's record, refitted to its fields: the
  // city is filled to 24 bytes and the phone numbers to 13.
  PutField(record, 25, "METROPOLIS              ");
  PutField(record, 61, "555-0001     ");
  PutField(record, 74, "555-0002     ");
  PutField(record, 99, "X");
  record[107] = 100;
  PutLe(record, 108, 77, 2);
  record[110] = 23;
  PutLe(record, 111, 65535, 2);
  PutLe(record, 113, 4, 2);
  PutField(record, 123, "NO COMMENT                    ");
  EXPECT_EQ(node.UsersRecord(2), record);  // the date last on keeps its value
  EXPECT_EQ(node.UsersRecord(1), UsersRecordImage(1));
}

TEST(UsersSysTest, The285ByteLayoutAndItsAlias) {
  struct {
    const char* present;
    const char* alias;
    // The full 26 bytes expected. With flag 0 the alias reads as empty although JR stands in the
    // record, and the field goes back blank.
    std::string written;
  } const cases[] = {{"1", "JR", "JR" + std::string(24, ' ')}, {"0", "", std::string(26, ' ')}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.present);
    UsersSysNode node(1500, c.present);
    DoorSession s = node.Read();
    EXPECT_EQ(s.UsersSysVersion, 1500);
    EXPECT_EQ(s.Alias, c.alias);
    // The 300 in the image would overflow the byte in the users file and stop the write.
    s.SecurityLevel = 10;
    WriteUsersSys(s, TenPast10());
    std::string back = FileBytes(node.usersSys);
    // ASSERT ends the test here on a short file; otherwise the substr calls below could throw.
    ASSERT_EQ(back.size(), 285u);
    EXPECT_EQ(back.substr(258, 1), c.present);
    EXPECT_EQ(back.substr(259), c.written);
  }
}

TEST(UsersSysTest, UnreadableDatesAreLeftAsRead) {
  UsersSysNode node(1499);
  DoorSession s = node.Read();
  s.SecurityLevel = 10;
  s.ExpirationDate = "      ";
  WriteUsersSys(s, TenPast10());
  // Six blanks give no day number, so the 1 already in the file stays. The second write then shows
  // the change from 1 to 0.
  EXPECT_EQ(GetLe(FileBytes(node.usersSys), 222, 2), 1u);
  s.ExpirationDate = "000000";  // no expiration: day 0
  WriteUsersSys(s, TenPast10());
  EXPECT_EQ(GetLe(FileBytes(node.usersSys), 222, 2), 0u);
}

TEST(UsersSysTest, ReadingStops) {
  // The two short USERS.SYS cases lack a single byte, 257 of 258 and 284 of 285, so the length
  // asked for has to follow the version in the record.
  const struct {
    const char* name;
    std::function<void(UsersSysNode&)> arrange;
    const char* stop;
  } cases[] = {
      {"no PCBOARD.SYS beside it", [](UsersSysNode& n) { std::filesystem::remove(n.pcbSys); },
       "short"},
      {"PCBOARD.SYS of 10 bytes",
       [](UsersSysNode& n) { n.dir.Write("NODE1/PCBOARD.SYS", "0123456789"); }, "short"},
      {"no USERS.SYS", [](UsersSysNode& n) { std::filesystem::remove(n.usersSys); }, "53"},
      {"no users file", [](UsersSysNode& n) { std::filesystem::remove(n.users); }, "53"},
      {"USERS.SYS of 257 bytes",
       [](UsersSysNode& n) { n.dir.Write("NODE1/USERS.SYS", UsersSysImage(1499).substr(0, 257)); },
       "62"},
      {"version 1500 in 258 bytes",
       [](UsersSysNode& n) { n.dir.Write("NODE1/USERS.SYS", UsersSysImage(1500).substr(0, 284)); },
       "62"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UsersSysNode node(1499);
    c.arrange(node);
    std::string stop = "none";
    try {
      node.Read();
    } catch (const PcboardSysTooShort&) {
      // A missing PCBOARD.SYS ends here just like one of 10 bytes. When PCBOARD.SYS is itself the
      // drop file, its absence is reported as DropFileMissing instead.
      stop = "short";
    } catch (const RunTimeError& e) {
      stop = std::to_string(e.Number());
    }
    EXPECT_EQ(stop, c.stop);
  }
  UsersSysNode node(1499);
  std::filesystem::remove(node.pcbSys);
  EXPECT_THROW(node.Read(), PcboardSysTooShort);
  EXPECT_FALSE(std::filesystem::exists(node.pcbSys));  // not created by looking
}

TEST(UsersSysTest, ByteOverflowStopsBeforeAnyWrite) {
  for (auto spoil : std::vector<std::function<void(DoorSession&)>>{
           [](DoorSession& s) { s.SecurityLevel = 300; },  // read as 300: no byte for it
           [](DoorSession& s) {
             // Without this the 300 from the file would raise the error first and the other field
             // would not be tested.
             s.SecurityLevel = 10;
             s.DeleteFlag = 256;
           },
           [](DoorSession& s) {
             s.SecurityLevel = 10;
             s.ScreenLength = 1000;
           }}) {
    UsersSysNode node(1499);
    DoorSession s = node.Read();
    spoil(s);
    // The inner catch checks the error number and throws again, so that EXPECT_THROW still sees
    // the exception.
    EXPECT_THROW(
        {
          try {
            WriteUsersSys(s, TenPast10());
          } catch (const RunTimeError& e) {
            EXPECT_EQ(e.Number(), 6);
            throw;
          }
        },
        RunTimeError);
    EXPECT_EQ(FileBytes(node.usersSys), UsersSysImage(1499));
    EXPECT_EQ(FileBytes(node.pcbSys), node.pcbSysImage);
    EXPECT_EQ(FileBytes(node.users), node.usersFile);
  }
}

TEST(UsersSysTest, EveryCutReadsOrStops) {
  for (int version : {1499, 1500}) {
    SCOPED_TRACE(version);
    UsersSysNode node(version);
    auto step = [&](bool writeBack) {
      DoorSession s = node.Read();
      if (!writeBack) return;
      // The 300 in the file becomes 300 & 255 = 44, which fits the byte in the users file.
      s.SecurityLevel &= 0xFF;
      WriteUsersSys(s, TenPast10());
    };
    ExpectEveryCutReadsOrStops(node.usersSys, UsersSysImage(version), step, 29);
    // Restores the whole USERS.SYS, so the second round fails or passes on the cuts of PCBOARD.SYS
    // alone.
    node.dir.Write("NODE1/USERS.SYS", UsersSysImage(version));
    ExpectEveryCutReadsOrStops(node.pcbSys, node.pcbSysImage, step, 29);
  }
}

}  // namespace
}  // namespace glintra
