// The input routine on a simulated clock: answers, the bell of a full
// answer, word wrap, and the watches that end a visit.
#include <gtest/gtest.h>

#include "SysopTest.h"

namespace glintra::test {
namespace {

class DoorInputTest : public SysopSessionTest {
 protected:
  void SetUp() override {
    SysopSessionTest::SetUp();
    Session().DropFileKind = 5;  // nothing to write back
    Session().UseFossil = 1;     // the idle refresh keeps the line
  }
  // Runs DoorInput until it returns or the session ends; true when it ended.
  bool InputEnds(int maxLen, int autoEnter) {
    try {
      DoorInput(maxLen, 0, 7, 0, autoEnter, "", 7, 0, 5, 1, 1);
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.Code, 0);
      return true;
    }
    return false;
  }
  SimulatedClock& Clock() { return *script_.TheClock; }
};

TEST_F(DoorInputTest, AnswersFromCallerAndSysop) {
  struct Case {
    const char* Name;
    int MaxLen, AutoEnter;
    std::string Caller;
    std::string Answer;
    bool Bell;
  };
  const std::vector<Case> cases = {
      {"hot key", 1, 1, "x", "x", false},
      {"line with enter", 10, 0, "abc\r", "abc", false},
      {"full answer rings and drops", 3, 0, "abcd\r", "abc", true},
      {"backspace", 10, 0, "abx\bc\r", "abc", false},
      {"DEL is backspace too", 10, 0,
       "abx\x7f"
       "c\r",
       "abc", false},
      {"high and control bytes ignored", 10, 0,
       "a\x1b\xe9\x01"
       "b\r",
       "ab", false},
      {"cursor and editing keys type nothing", 10, 0, "ab\x1b[D\x1bOA\x1b[3~c\r", "abc", false},
      {"a key sequence is no hot key", 1, 1, "\x1b[C\x1b[1;5B\x1bOQx", "x", false},
      {"Escape before a letter leaves the letter", 1, 1, "\x1bq", "q", false},
      {"Ctrl-U erases the whole answer", 10, 0, "abc\x15xy\r", "xy", false},
      {"Ctrl-U on an empty answer", 10, 0, "\x15z\r", "z", false},
      {"Ctrl-U frees a full answer", 2, 0,
       "ab\x15"
       "cd\r",
       "cd", false},
      {"Ctrl-U is no hot key", 1, 1, "\x15x", "x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    sent_.clear();
    script_.Caller(c.Caller);
    ASSERT_FALSE(InputEnds(c.MaxLen, c.AutoEnter));
    EXPECT_EQ(Session().Answer, c.Answer);
    EXPECT_EQ(sent_.find('\a') != std::string::npos, c.Bell);
  }
  AttachConsole();
  script_.Sysop("hi\r");
  ASSERT_FALSE(InputEnds(10, 0));
  EXPECT_EQ(Session().Answer, "hi");
}

TEST_F(DoorInputTest, LongLinesWrapAtAWordBoundary) {
  const std::string words =
      "the quick brown fox jumps over the lazy dog and keeps running "
      "through the field until";
  script_.Caller(words + " nightfall\r");
  Session().CurRow = 5;
  ASSERT_FALSE(InputEnds(0, 0));
  EXPECT_EQ(Session().Answer, words + " nightfall");
  // The cursor reached column 80 after "field": that word moved down.
  EXPECT_EQ(LocalText(6, 1, 21), "field until nightfall");
  EXPECT_EQ(LocalText(5, 75, 6), "      ");
}

TEST_F(DoorInputTest, CtrlUTakesBackWrappedLinesToo) {
  const std::string words =
      "the quick brown fox jumps over the lazy dog and keeps running "
      "through the field until";
  script_.Caller(words + "\x15ok\r");
  Session().CurRow = 5;
  ASSERT_FALSE(InputEnds(0, 0));
  EXPECT_EQ(Session().Answer, "ok");
  EXPECT_EQ(LocalText(5, 1, 3), "ok ");
  EXPECT_EQ(LocalText(6, 1, 11), std::string(11, ' '));
  // The caller's screen is rubbed out as Backspace rubs it out, one
  // character at a time.
  size_t rubs = 0;
  for (size_t at = sent_.find("\b \b"); at != std::string::npos; at = sent_.find("\b \b", at + 1)) {
    ++rubs;
  }
  EXPECT_EQ(rubs, words.size());
}

TEST_F(DoorInputTest, InactivityEndsTheVisitAfterFiveMinutes) {
  EXPECT_TRUE(InputEnds(10, 0));
  EXPECT_NE(sent_.find("Keyboard timeout after 5.0 minutes . . ."), std::string::npos);
  EXPECT_NE(sent_.find("Thank you for using"), std::string::npos);
  // 301 idle seconds and the 3-second pause; nothing earlier.
  EXPECT_GE(Clock().Millis(), 301000);
  EXPECT_LT(Clock().Millis(), 306000);
}

TEST_F(DoorInputTest, InactivityAcrossMidnightStillFires) {
  StartAt(DateTime{1994, 6, 1, 23, 58, 0});
  Session().DropFileKind = 5;
  Session().UseFossil = 1;
  Session().TimeLeftAtStart = 600;
  StatusLine();
  EXPECT_TRUE(InputEnds(10, 0));
  EXPECT_NE(sent_.find("Keyboard timeout"), std::string::npos);
  EXPECT_LT(Clock().Millis(), 306000);
}

TEST_F(DoorInputTest, OneMinuteLeftHasExpired) {
  Session().TimeLeftAtStart = 3;
  StatusLine();
  script_.SysopKey("", 0);
  // Keys keep the caller active; the time runs out at the first status
  // refresh that finds one minute left.
  for (int i = 0; i < 200; ++i) script_.Steps.push_back({'a', "", 1000});
  EXPECT_TRUE(InputEnds(0, 0));
  EXPECT_NE(sent_.find("Sorry, but your time has expired!"), std::string::npos);
  EXPECT_EQ(Session().TimeLeft, 1);
  EXPECT_GE(Clock().Millis(), 120000);
  EXPECT_LE(Clock().Millis(), 151000);
}

TEST_F(DoorInputTest, StatusLineOncePerThirtySecondSlot) {
  // The minutes left on row 25 change only at the slot boundaries.
  Session().TimeLeftAtStart = 60;
  StatusLine();
  for (int i = 0; i < 95; ++i) script_.Steps.push_back({'a', "", 1000});
  script_.Caller("\r");
  ASSERT_FALSE(InputEnds(0, 0));
  // 95 seconds from 10:00:00: slots at :30, :60, :90 ran; the last one at
  // 10:01:30 shows 59 minutes left.
  EXPECT_EQ(LocalText(25, 71, 3), " 59");
  EXPECT_EQ(LocalText(25, 75, 5), "10:01");
}

TEST_F(DoorInputTest, TimeLeftAcrossMidnight) {
  StartAt(DateTime{1994, 6, 1, 23, 50, 0});
  Session().TimeLeftAtStart = 30;
  Clock().Advance(10 * 60 * 1000);
  StatusLine();
  EXPECT_EQ(Session().NowMinute, 1440);
  EXPECT_EQ(Session().MinutesInDoor, 10);
  EXPECT_EQ(Session().TimeLeft, 20);
  EXPECT_EQ(LocalText(25, 71, 3), " 20");
}

std::string Ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// The caller's decoder holds a sequence split between reads for one second
// of the door's clock after its last byte; then what came is dropped.
TEST(CallerKeysTest, ASplitSequenceIsHeldForOneSecond) {
  struct Case {
    const char* Name;
    std::string First;
    int64_t LaterMs;
    std::string Rest;
    std::vector<std::string> Keys;
  };
  const std::vector<Case> cases = {
      {"Right, its C 999 ms later", "\x1b[", 999, "Cx", {Ext(0x4D), "x"}},
      {"ESC alone, the rest 999 ms later", "\x1b", 999, "[Cx", {Ext(0x4D), "x"}},
      {"application-mode Right", "\x1bO", 500, "Cx", {Ext(0x4D), "x"}},
      {"modifiers, then the final byte", "\x1b[1;5", 999, "Cx", {Ext(0x4D), "x"}},
      {"the rest a second later is a key of its own", "\x1b[", 1000, "Cx", {"C", "x"}},
      {"an unfinished SS3 is dropped", "\x1bO", 1000, "x", {"x"}},
      {"a lone Escape is the Escape key", "\x1b", 1000, "x", {"\x1b", "x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    KeyDecoder keys = MakeCallerKeyDecoder();
    std::vector<std::string> got;
    keys.Feed(c.First, 0);
    for (std::string k = keys.Next(c.LaterMs - 1); !k.empty(); k = keys.Next(c.LaterMs - 1)) {
      got.push_back(k);
    }
    EXPECT_TRUE(got.empty());
    keys.Feed(c.Rest, c.LaterMs);
    for (std::string k = keys.Next(c.LaterMs); !k.empty(); k = keys.Next(c.LaterMs)) {
      got.push_back(k);
    }
    EXPECT_EQ(got, c.Keys);
  }
}

// Type-ahead is thrown away at a flush, but a sequence that has begun keeps
// its first bytes, so its rest arriving afterwards acts as no letter.
TEST(CallerKeysTest, AFlushKeepsASequenceThatHasBegun) {
  KeyDecoder keys = MakeCallerKeyDecoder();
  keys.Feed("ab\x1b[", 0);
  keys.ClearKeys();
  keys.Feed("Cx", 10);
  EXPECT_EQ(keys.Next(10), Ext(0x4D));  // Right, which no prompt takes
  EXPECT_EQ(keys.Next(10), "x");
  EXPECT_EQ(keys.Next(10), "");
}

}  // namespace
}  // namespace glintra::test
