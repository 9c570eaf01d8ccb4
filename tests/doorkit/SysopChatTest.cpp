// The sysop's chat and shell run inside DoorInput and hand the caller back
// the screen, cursor and answer they had.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "Door.h"
#include "PtyProgram.h"
#include "SysopTest.h"
#include "VtScreen.h"

namespace glintra {
namespace {

constexpr int kF5 = 16128, kF10 = 17408;

class SysopChatTest : public test::SysopSessionTest {
 protected:
  // A screen the caller was looking at, in the middle of typing "ab". (No
  // blinking normal colour and nothing in column 80 of row 23 yet: DoorPrint
  // does not yet put those on the local screen as the caller sees them.)
  void DrawCallerScreen() {
    DoorCls(0);
    DoorPrint("Gallery of the month", 14, 1, 0, 0, 2, 30, 0, 0, 0, 0);
    DoorPrint("NEW!", 12, 0, 1, 0, 4, 10, 0, 0, 0, 0);  // bright, blinking
    DoorPrint("soon", 3, 0, 0, 0, 5, 10, 0, 0, 0, 0);
    DoorPrint(std::string(79, '\xdb'), 2, 4, 0, 0, 23, 1, 0, 0, 0, 0);
    DoorPrint("Your choice: ab", 15, 0, 0, 0, 10, 5, 0, 0, 0, 0);
    Session().Answer = "ab";
    caller_.Feed(sent_);
    sent_.clear();
  }

  std::string SentSince(size_t from) const { return sent_.substr(from); }

  test::VtScreen caller_;
};

TEST_F(SysopChatTest, BothTypeThenEscapeGivesBackScreenTimeAndAnswer) {
  struct Case {
    DateTime Start;
    std::string Began, Ended;
  };
  const Case cases[] = {{{1994, 6, 1, 10, 5, 0}, "10:05", "10:17"},
                        {{1994, 6, 1, 23, 55, 0}, "23:55", "00:07"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Began);
    StartAt(c.Start);
    AttachConsole();
    caller_.Feed("\x1b[2J");
    DrawCallerScreen();
    const auto before = CallerCells(caller_);
    const int row = Session().CurRow, col = Session().CurCol;

    script_.Caller("hi ");
    script_.Sysop("yo");
    script_.SysopKey("\r");
    script_.SysopKey("\x1b", 12 * 60 * 1000);
    script_.Caller("\r");  // the caller's Enter at the press-enter prompt
    Press(kF10);

    EXPECT_TRUE(script_.Steps.empty());
    EXPECT_EQ(Session().ChatActive, 0);
    EXPECT_EQ(Session().TimeAdjust, -12);
    StatusLine();
    EXPECT_EQ(Session().TimeLeft, 60);  // the chat cost the caller nothing
    EXPECT_EQ(Session().Answer, "ab");
    EXPECT_EQ(Session().CurRow, row);
    EXPECT_EQ(Session().CurCol, col);
    EXPECT_NE(sent_.find("Sysop CHAT active at " + c.Began), std::string::npos);
    const size_t ended = sent_.find("Sysop CHAT ended at " + c.Ended);
    ASSERT_NE(ended, std::string::npos);

    // The chat line, typed by both, in light green on row 3.
    test::VtScreen chat;
    chat.Feed(sent_.substr(0, ended));
    EXPECT_EQ(chat.RowText(3), "hi yo") << chat.Dump();
    EXPECT_EQ(chat.Fg(3, 1), 10);
    EXPECT_EQ(chat.Fg(3, 4), 10);

    caller_.Feed(sent_);
    ExpectSameScreen(caller_, before);
    EXPECT_EQ(caller_.CursorRow(), row);
    EXPECT_EQ(caller_.CursorCol(), col);
    sent_.clear();
  }
}

// A chat begun at a press-Enter prompt: the prompt's one-time "no new line"
// is kept for the prompt, not spent on the chat's first line.
TEST_F(SysopChatTest, AChatFromAPressEnterPromptKeepsItsLines) {
  AttachConsole();
  DrawCallerScreen();
  Session().NoNewLineOnce = 1;
  script_.Sysop("one");
  script_.SysopKey("\r");
  script_.Sysop("two");
  script_.SysopKey("\x1b");
  script_.SysopKey("\r");
  Press(kF10);
  EXPECT_EQ(Session().NoNewLineOnce, 1);
  test::VtScreen chat;
  chat.Feed(sent_.substr(0, sent_.find("Sysop CHAT ended")));
  EXPECT_EQ(chat.RowText(3), "one") << chat.Dump();
  EXPECT_EQ(chat.RowText(4), "two") << chat.Dump();
}

TEST_F(SysopChatTest, ChatWithTheLocalDisplayOffShowsItAndBlanksAfter) {
  AttachConsole();
  DrawCallerScreen();
  Session().LocalScreen = 0;
  Runtime().Local.Clear(0x07);
  script_.Sysop("ok");
  script_.SysopKey("\x1b");
  script_.SysopKey("\r");
  Press(kF10);
  EXPECT_EQ(Session().LocalScreen, 0);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(LocalText(row, 1, 80), std::string(80, ' '));
  test::VtScreen chat;
  chat.Feed(sent_.substr(0, sent_.find("Sysop CHAT ended")));
  EXPECT_EQ(chat.RowText(3), "ok") << chat.Dump();
}

TEST_F(SysopChatTest, ShellRunsOnTheConsoleTerminal) {
  test::TempDir dir;
  test::Pty terminal;
  setenv("SHELL", "/bin/sh", 1);
  // The sysop's commands are waiting on the console terminal.
  terminal.Write("echo shell-output; touch " + dir.File("ran") + "; exit\n");
  test::ScriptedConsole& console = AttachConsole(terminal.SlavePath());
  caller_.Feed("\x1b[2J");
  DrawCallerScreen();
  const auto before = CallerCells(caller_);
  const int row = Session().CurRow, col = Session().CurCol;
  script_.Caller("\r");  // after "I'm back", the caller presses Enter
  Session().LastKeyTime = 1;
  Press(kF5);

  EXPECT_TRUE(dir.Exists("ran"));
  // The console was handed to the shell and taken back.
  ASSERT_GE(console.Events.size(), 2u);
  EXPECT_EQ(console.Events[0], "suspend");
  EXPECT_EQ(console.Events[1], "resume");
  std::string shown;
  for (int i = 0; i < 20 && shown.find("shell-output") == std::string::npos; ++i) {
    shown += terminal.Read(100);
  }
  EXPECT_NE(shown.find("shell-output"), std::string::npos);
  EXPECT_EQ(sent_.find("shell-output"), std::string::npos);  // the caller saw none of it
  const size_t exited = sent_.find("Sysop has exited to DOS ...");
  const size_t back = sent_.find("I'm back. Thanks for waiting!");
  ASSERT_NE(exited, std::string::npos);
  ASSERT_NE(back, std::string::npos);
  EXPECT_LT(exited, back);
  EXPECT_GT(Session().LastKeyTime, 1);
  EXPECT_EQ(Session().Answer, "ab");

  caller_.Feed(sent_);
  ExpectSameScreen(caller_, before);
  EXPECT_EQ(caller_.CursorRow(), row);
  EXPECT_EQ(caller_.CursorCol(), col);
}

TEST_F(SysopChatTest, EscapeThatEndsAShellInsideAChatLeavesTheChatRunning) {
  test::Pty terminal;
  setenv("SHELL", "/bin/sh", 1);
  terminal.Write("exit\n");
  AttachConsole(terminal.SlavePath());
  DrawCallerScreen();
  script_.Sysop("x");
  script_.SysopKey(std::string("\0\x3f", 2));  // F5 in the middle of the chat line
  script_.SysopKey("\x1b");                    // Escape at the shell's press-enter prompt
  script_.Sysop("y");
  script_.SysopKey("\x1b");  // this one ends the chat
  script_.SysopKey("\r");
  Press(kF10);

  EXPECT_TRUE(script_.Steps.empty());
  EXPECT_EQ(Session().ChatActive, 0);
  const size_t back = sent_.find("I'm back. Thanks for waiting!");
  const size_t ended = sent_.find("Sysop CHAT ended at");
  ASSERT_NE(back, std::string::npos);
  ASSERT_NE(ended, std::string::npos);
  EXPECT_LT(back, ended);
  test::VtScreen chat;
  chat.Feed(sent_.substr(0, ended));
  EXPECT_EQ(chat.RowText(3), "xy") << chat.Dump();  // the chat line went on after the shell
}

TEST_F(SysopChatTest, ShellKeyWithoutConsoleDoesNothing) {
  DrawCallerScreen();
  const auto local = Runtime().Local.Save();
  Press(kF5);
  EXPECT_EQ(sent_, "");
  EXPECT_EQ(Runtime().Local.Save(), local);
  EXPECT_EQ(Session().Answer, "ab");
}

}  // namespace
}  // namespace glintra
