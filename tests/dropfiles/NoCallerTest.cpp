// A drop file that names no caller is a damaged drop file, whatever its
// format: empty, too short to reach the name, or with a name line that is
// empty or junk. A name with a letter or digit and no control character
// reads, in any script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DropFileRules.h"
#include "DropFileTestSupport.h"
#include "DropFiles.h"

namespace glintra {
namespace {

using dropfiles::CallerNameFault;

// count lines, all "1" except the caller's name at line nameLine (1-based).
std::vector<std::string> LinesWithName(size_t count, size_t nameLine, const std::string& name) {
  std::vector<std::string> lines(count, "1");
  if (nameLine <= count) lines[nameLine - 1] = name;
  return lines;
}

std::string Door32Sys(const std::string& realName, const std::string& alias) {
  return JoinLines({"0", "-1", "38400", "X", "1", realName, alias, "10", "30", "1", "1"});
}

// One damaged file and the exact DamagedDropFile it must raise. error is 62 where the text ends
// before the name is complete, and 13 where the name's place is reached but what it holds cannot
// be used. file matters as much as text: the session gets nothing but the path, so the file name
// selects the reader.
struct NoCallerCase {
  const char* what;
  const char* file;
  std::string text;
  int lineCode;
  int error;
  const char* why;
};

TEST(NoCallerTest, ADropFileWithoutACallerIsDamaged) {
  const std::string doorSys = JoinLines(LinesWithName(52, 10, "JANE DOE"));
  const NoCallerCase cases[] = {
      {"empty DOOR.SYS", "DOOR.SYS", "", 30, 62, "the file is empty"},
      {"DOOR.SYS of a blank line", "DOOR.SYS", "\r\n", 30, 62,
       "the file ends before the caller's name (line 10)"},
      {"DOOR.SYS of 9 lines", "DOOR.SYS", JoinLines(LinesWithName(9, 10, "")), 30, 62,
       "the file ends before the caller's name (line 10)"},
      {"DOOR.SYS with line 10 empty", "DOOR.SYS", JoinLines(LinesWithName(52, 10, "")), 30, 13,
       "the caller's name (line 10) is empty"},
      {"DOOR.SYS with line 10 blanks", "DOOR.SYS", JoinLines(LinesWithName(52, 10, "    ")), 30, 13,
       "the caller's name (line 10) is empty"},
      {"DOOR.SYS with control characters", "DOOR.SYS", JoinLines(LinesWithName(52, 10, "\x01\x02")),
       30, 13, "the caller's name (line 10) holds a control character"},
      {"DOOR.SYS with an escape sequence in the name", "DOOR.SYS",
       JoinLines(LinesWithName(52, 10, "JANE\x1b[2J")), 30, 13,
       "the caller's name (line 10) holds a control character"},
      {"DOOR.SYS with a tab for a name", "DOOR.SYS", JoinLines(LinesWithName(52, 10, "\t")), 30, 13,
       "the caller's name (line 10) holds a control character"},
      {"DOOR.SYS with punctuation for a name", "DOOR.SYS",
       JoinLines(LinesWithName(52, 10, "-- ?! --")), 30, 13,
       "the caller's name (line 10) holds no letter or digit"},
      {"empty CALLINFO.BBS", "CALLINFO.BBS", "", 20, 62, "the file is empty"},
      {"CALLINFO.BBS with line 1 empty", "CALLINFO.BBS", JoinLines(LinesWithName(36, 1, "")), 20,
       13, "the caller's name (line 1) is empty"},
      {"empty SFDOORS.DAT", "SFDOORS.DAT", "", 120, 62, "the file is empty"},
      {"SFDOORS.DAT of one line", "SFDOORS.DAT", "1\r\n", 120, 62,
       "the file ends before the caller's name (line 2)"},
      {"SFDOORS.DAT with junk for a name", "SFDOORS.DAT",
       JoinLines(LinesWithName(33, 2, "\x7f\x7f")), 120, 13,
       "the caller's name (line 2) holds a control character"},
      {"empty TRIBBS.SYS", "TRIBBS.SYS", "", 73, 62, "the file is empty"},
      {"TRIBBS.SYS with blanks for a name", "TRIBBS.SYS", JoinLines(LinesWithName(18, 2, "   ")),
       73, 13, "the caller's name (line 2) is empty"},
      {"empty DORINFO1.DEF", "DORINFO1.DEF", "", 40, 62, "the file is empty"},
      {"DORINFO1.DEF of 6 lines", "DORINFO1.DEF", JoinLines(LinesWithName(6, 7, "")), 40, 62,
       "the file ends before the caller's name (lines 7 and 8)"},
      {"DORINFO1.DEF with empty names", "DORINFO1.DEF",
       JoinLines({"BBS", "A", "B", "COM1", "2400 BAUD", "0", "", "", "X", "1", "10", "30"}), 40, 13,
       "the caller's name (lines 7 and 8) is empty"},
      {"empty DOOR32.SYS", "DOOR32.SYS", "", 35, 62, "the file is empty"},
      {"DOOR32.SYS with both names empty", "DOOR32.SYS", Door32Sys("", ""), 35, 13,
       "the caller's name (line 7) is empty"},
      {"DOOR32.SYS with a junk real name", "DOOR32.SYS", Door32Sys("\x01", "jo"), 35, 13,
       "the caller's name (line 6) holds a control character"},
      {"GTUSER.BBS of junk", "GTUSER.BBS", "x\r\n", 45, 62,
       "the line holds fewer than its 9 items"},
      {"empty GTUSER.BBS", "GTUSER.BBS", "", 45, 62, "the file is empty"},
      {"GTUSER.BBS with control characters for names", "GTUSER.BBS",
       "A \x01 \x02 2400 ANSI 01/01/96 60 45 10:00\r\n", 45, 13,
       "the caller's name (items 2 and 3) holds a control character"},
  };
  for (const NoCallerCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // A fresh session for each row, so that no name from an earlier row can stand in for a missing
    // one.
    DoorSession s;
    s.DropFilePath = dir.Write(c.file, c.text);
    try {
      ReadDropFile(s, TenPast10());
      // Printing the accepted name shows what the reader took for a caller; the loop then goes on
      // to the remaining rows.
      ADD_FAILURE() << "read, with the name [" << s.UserName << "]";
    } catch (const DamagedDropFile& e) {
      EXPECT_EQ(e.LineCode, c.lineCode);
      EXPECT_EQ(e.ErrorNumber, c.error);
      // The exception must carry the path just as the session holds it, so that the message points
      // at the file at fault.
      EXPECT_EQ(e.Path, s.DropFilePath);
      EXPECT_EQ(e.Why, c.why);
    }
    EXPECT_EQ(FileBytes(dir / c.file), c.text);  // nothing written
  }
}

// In a USERINFO.DAT session the caller's name is USERINFO.DAT's line 1:
// the DOOR.SYS beside it need not name anyone, USERINFO.DAT must.
TEST(NoCallerTest, UserinfoDatNamesTheCaller) {
  TempDir dir;
  dir.Write("DOOR.SYS", JoinLines({"COM1:", "2400"}));
  DoorSession s;
  s.DropFilePath = dir.Write("USERINFO.DAT", JoinLines({"JANE ROE", "9600"}));
  ReadDropFile(s, TenPast10());
  EXPECT_EQ(s.UserName, "JANE ROE");

  // Two ways for USERINFO.DAT to name nobody: no bytes at all, and a first line that is empty. The
  // short DOOR.SYS from above stays in place for both.
  for (const std::string& userinfo : {std::string(), JoinLines({"", "9600"})}) {
    SCOPED_TRACE(userinfo);
    dir.Write("USERINFO.DAT", userinfo);
    // A new session, because s already holds JANE ROE.
    DoorSession t;
    t.DropFilePath = dir / "USERINFO.DAT";
    try {
      ReadDropFile(t, TenPast10());
      ADD_FAILURE() << "read";
    } catch (const DamagedDropFile& e) {
      EXPECT_EQ(e.LineCode, 75);
      // The same split as in the table above: 62 for a file that ends too soon, 13 for a name line
      // that is there but empty.
      EXPECT_EQ(e.ErrorNumber, userinfo.empty() ? 62 : 13);
      // The fault belongs to USERINFO.DAT, although the DOOR.SYS beside it names no caller either.
      EXPECT_EQ(e.Path, dir / "USERINFO.DAT");
    }
  }
}

// One letter or digit is enough, and outer blanks do not matter. Bytes above 127 count as letters
// whatever the encoding, so code page 437 and UTF-8 names both pass. A control character outweighs
// the rest: "JANE" followed by a carriage return fails despite its letters, and 0x7F counts as a
// control character too.
TEST(NoCallerTest, WhatNamesACaller) {
  const struct {
    std::string name;
    const char* fault;
  } cases[] = {
      {"JANE DOE", ""},
      {"  j  ", ""},
      {"0", ""},                                 // a digit will do
      {"\x8e\x94", ""},                          // code page 437: Ä ö
      {"\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd", ""},  // UTF-8 of a Cyrillic name
      {"O'Neil-Smith, Jr.", ""},
      {"", "is empty"},
      {"  ", "is empty"},
      {".-'", "holds no letter or digit"},
      {"JANE\r", "holds a control character"},
      {"\x1b", "holds a control character"},
      {"JO\x7f", "holds a control character"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty result means the name is usable. Otherwise it is the end of a sentence, the same
    // words that close the Why texts expected from the readers, so a change of wording must be
    // made in both tables.
    EXPECT_EQ(CallerNameFault(c.name), c.fault);
  }
}

}  // namespace
}  // namespace glintra
