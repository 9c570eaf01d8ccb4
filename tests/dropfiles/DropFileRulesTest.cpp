/*
 * Calls the helpers beneath the drop-file readers directly, largely through tables of input and
 * expected result, so a broken rule shows up without a whole drop file around it. Only the last
 * two tests touch the disk, each in its own scratch directory. The COM port checks share one
 * session, so their order matters.
 */
#include <gtest/gtest.h>

#include "DropFileRules.h"
#include "DropFileTestSupport.h"
#include "DropFiles.h"

namespace glintra {
namespace {

using namespace dropfiles;

TEST(DropFileRulesTest, KindForPath) {
  // The last path component decides, after either kind of slash, in upper or lower case and with
  // outer blanks dropped; 0 means no known format. The whole name must match, so DOOR.SYS.BAK
  // gives 0.
  const struct {
    const char* path;
    int kind;
  } cases[] = {
      {"C:\\PCB\\NODE1\\PCBOARD.SYS", 1},
      {"/bbs/node1/users.sys", 2},
      {"C:\\BBS\\DOOR.SYS", 3},
      {"c:/bbs/door.sys", 3},
      {"CALLINFO.BBS", 4},
      {"\\NODE1\\DORINFO1.DEF", 6},
      {"DORINFO2.DEF", 6},
      {"DORINFOA.DEF", 6},
      {"/bbs/node12/DORINFO12.DEF", 6},
      {"SFDOORS.DAT", 7},
      {"/bbs/USERINFO.DAT", 8},
      {"GTUSER.BBS", 9},
      {"TRIBBS.SYS", 10},
      {"  /bbs/door.sys  ", 3},
      {"CHAIN.TXT", 0},
      {"", 0},
      {"DOOR.SYS.BAK", 0},
      {"DOOR32.SYS", 11},
      {"/sbbs/node1/door32.sys", 11},
      {"DOOR32.SYS.OLD", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DropFileKindForPath(c.path), c.kind);
  }
}

TEST(DropFileRulesTest, DorinfoNodeFromTheName) {
  // The full run of digits counts, so DORINFO115 is node 115 and not 1 or 5. A letter or a 0 falls
  // back to node 1.
  const struct {
    const char* path;
    int node;
  } cases[] = {{"DORINFO1.DEF", 1},
               {"/BBS/DORINFO3.DEF", 3},
               {"DORINFOA.DEF", 1},
               {"C:\\NODE1\\DORINFO0.DEF", 1},
               {"/bbs/node12/dorinfo12.def", 12},
               {"/BBS/DORINFO115.DEF", 115}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(DorinfoNodeForPath(c.path), c.node);
  }
}

TEST(DropFileRulesTest, NumbersFromText) {
  // Reading stops at the first character that cannot continue the number, so "12abc" is 12 and "-
  // 5" is 0. An exact half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4, but 2.51 gives
  // 3. Huge input is held at 10 to the 12th power.
  const struct {
    const char* text;
    int64_t value;
  } cases[] = {
      {"", 0},     {"1:", 1},    {"COM1", 0},   {"  42", 42},
      {"-7", -7},  {"+3", 3},    {"2.5", 2},    {"3.5", 4},
      {"2.51", 3}, {"-2.5", -2}, {"0.4999", 0}, {"12abc", 12},
      {"- 5", 0},  {".6", 1},    {"\t9", 9},    {"99999999999999999999", 1'000'000'000'000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LeadingNumber(c.text), c.value);
  }
  // Values out of range stop at the limit instead of wrapping; 40000 wrapped to 16 bits would be
  // -25536.
  EXPECT_EQ(Number16("40000"), 32767);
  EXPECT_EQ(Number16("-40000"), -32768);
  EXPECT_EQ(Number32("99999999999"), 2147483647);
}

TEST(DropFileRulesTest, SmallConversions) {
  EXPECT_EQ(YesNoFlag("Y"), -1);
  EXPECT_EQ(YesNoFlag("y"), 0);
  EXPECT_EQ(YesNoFlag("YES"), 0);
  // A number that is not negative gets a blank where the minus sign would stand.
  EXPECT_EQ(BasicStr(100), " 100");
  EXPECT_EQ(BasicStr(0), " 0");
  EXPECT_EQ(BasicStr(-1), "-1");
  EXPECT_EQ(MinuteOfTime("10:05"), 605);
  EXPECT_EQ(MinuteOfTime(""), 0);
  EXPECT_EQ(DashedDate("03/15/96"), "03-15-96");
  EXPECT_EQ(DashedDate("03/15/1996"), "03-15-96");
  EXPECT_EQ(DashedDate(""), "");
  EXPECT_EQ(TimeHhMm(DateTime{2001, 2, 3, 4, 5, 6}), "04:05");
  EXPECT_EQ(DateMmDdYy(DateTime{2001, 2, 3, 4, 5, 6}), "02-03-01");
  DoorSession s;
  EXPECT_TRUE(ApplyComPort(s, "COM2:"));
  EXPECT_EQ(s.ComPort, 2);
  EXPECT_TRUE(ApplyComPort(s, "COM15"));
  // Checked before COM0 is applied, because that call sets LocalOnly to 1 in this same session.
  EXPECT_EQ(s.LocalOnly, 0);
  EXPECT_FALSE(ApplyComPort(s, "COM0:"));
  EXPECT_EQ(s.ComPort, 0);
  EXPECT_EQ(s.LocalOnly, 1);
  EXPECT_EQ(s.ConnectSpeed, "LOCAL");
}

TEST(DropFileRulesTest, ReadingLines) {
  TempDir dir;
  // Trailing CR dropped, bare LF accepted, Ctrl-Z ends the text, tabs kept.
  std::string path = dir.Write("X.DAT", " a \r\nb\n\tc\t\r\n\x1aignored\r\n");
  std::vector<std::string> lines = ReadDropLines(path, 5, true);
  // Ctrl-Z ends the text after three lines, so two empty ones pad the result to the five asked
  // for. Trimming takes blanks but not tabs.
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "\tc\t", "", ""}));
  size_t present = 0;
  lines = ReadDropLines(path, 2, false, &present);
  EXPECT_EQ(lines, (std::vector<std::string>{" a ", "b"}));
  // The count is limited by the request: the file has three lines, two were asked for.
  EXPECT_EQ(present, 2u);
}

TEST(DropFileRulesTest, CheckDropFileExists) {
  TempDir dir;
  dir.Write("node1/door.sys", "x");
  EXPECT_NO_THROW(CheckDropFileExists(dir.Path() + "/NODE1/DOOR.SYS", 30));
  // A directory with a matching name must count as missing, just like no entry at all or an empty
  // path.
  std::filesystem::create_directories(dir / "DIR.SYS");
  for (std::string path : {dir / "NODE1/DORINFO1.DEF", dir / "DIR.SYS", std::string()}) {
    SCOPED_TRACE(path);
    try {
      CheckDropFileExists(path, 40);
      ADD_FAILURE() << "no exception";
    } catch (const DropFileMissing& e) {
      EXPECT_EQ(e.LineCode, 40);
    }
  }
}

}  // namespace
}  // namespace glintra
