// A small PCBoard node built in a scratch directory: PCBOARD.SYS,
// PCBOARD.DAT and a users file of three records with the caller in
// record 2. Unused bytes hold patterns, so a test sees any byte the door
// should have left alone.
#pragma once

#include <string>
#include <vector>

#include "DropFileTestSupport.h"

namespace glintra {

inline std::string PatternBytes(size_t length, int seed) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 7 + seed * 31 + 1) & 0xFF);
  return bytes;
}

inline std::string PcbSysImage() {
  std::string image = PatternBytes(128, 1);
  PutField(image, 0, "-1");  // local display
  PutField(image, 2, " 0");  // printer
  PutField(image, 4, "-1");  // page bell
  PutField(image, 6, " 0");  // caller alarm
  PutField(image, 8, " ");   // sysop next
  PutField(image, 9, "-1");  // error corrected
  PutField(image, 11, "Y");  // graphics
  PutField(image, 12, "A");  // node chat status
  PutField(image, 13, "38400");
  PutField(image, 18, "14400");
  PutLe(image, 23, 2, 2);  // user record
  PutField(image, 25, "JOHN           ");
  PutField(image, 40, "SECRET      ");
  PutLe(image, 52, 600, 2);  // logon 10:00
  PutLe(image, 54, 7, 2);    // minutes used
  PutField(image, 56, "10:00");
  PutLe(image, 61, 60, 2);   // minutes allowed
  PutLe(image, 63, 100, 2);  // K allowance
  PutField(image, 65, "3");
  PutField(image, 80, " EN ");
  PutField(image, 84, "JOHN DOE                 ");
  PutLe(image, 109, 45, 2);   // minutes left
  image[111] = 12;            // node
  PutField(image, 125, "2");  // COM2
  return image;
}

inline std::string UsersRecordImage(int seed) {
  std::string image = PatternBytes(400, seed);
  PutField(image, 25, "  SPRINGFIELD           ");  // leading blanks, 24 wide
  PutField(image, 61, "555-9876     ");
  PutField(image, 74, "555-1234     ");
  PutField(image, 87, "960315");
  PutField(image, 98, "Y");
  PutField(image, 99, "Z");
  PutField(image, 101, "960314");
  image[107] = 20;              // security
  PutLe(image, 108, 40000, 2);  // calls, above 32767
  image[110] = 24;              // page length
  PutLe(image, 111, 5, 2);
  PutLe(image, 113, 9, 2);
  PutField(image, 123, "A COMMENT                     ");
  PutLe(image, 183, 1234, 2);
  PutField(image, 185, "991231");
  return image;
}

// PCBOARD.DAT of 119 lines (or fewer), the users file on line 29.
inline std::string PcboardDat(const std::string& usersPath, const std::string& line78 = "-1",
                              size_t lines = 119) {
  std::vector<std::string> text;
  for (size_t i = 1; i <= lines; ++i) text.push_back("LINE " + std::to_string(i));
  if (lines >= 29) text[28] = usersPath;
  if (lines >= 78) text[77] = line78;
  return JoinLines(text);
}

struct PcbNode {
  TempDir dir;
  std::string pcbSys, pcbDat, users;
  std::string pcbSysImage = PcbSysImage();
  std::string usersFile = UsersRecordImage(1) + UsersRecordImage(2) + UsersRecordImage(3);

  PcbNode() {
    users = dir / "MAIN/USERS";
    pcbSys = dir / "NODE1/PCBOARD.SYS";
    pcbDat = dir / "NODE1/PCBOARD.DAT";
  }
  void WriteAll(const std::string& line78 = "-1") {
    dir.Write("MAIN/USERS", usersFile);
    dir.Write("NODE1/PCBOARD.SYS", pcbSysImage);
    dir.Write("NODE1/PCBOARD.DAT", PcboardDat(users, line78));
  }
  std::string UsersRecord(int n) const { return FileBytes(users).substr((n - 1) * 400, 400); }
};

}  // namespace glintra
