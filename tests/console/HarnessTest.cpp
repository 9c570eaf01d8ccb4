// The harness the end-to-end tests stand on: the emulator reads what a
// program drew, the pseudo-terminal runs it as a BBS would.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "PtyProgram.h"
#include "VtScreen.h"

namespace glintra::test {
namespace {

// In code page 437 the bytes 01 and 7F have glyphs, a smiley and a house, and must be drawn rather
// than obeyed. Six bytes fill six cells, which leaves the cursor in column 7.
TEST(VtScreenTest, Cp437BytesShowTheirGlyphs) {
  VtScreen s;
  s.Feed("\xc9\xcd\xbb\x01\x7f\xdb");
  EXPECT_EQ(s.RowText(1), "\u2554\u2550\u2557\u263a\u2302\u2588");
  EXPECT_EQ(s.CharAt(1, 1), U'\u2554');
  EXPECT_EQ(s.CursorCol(), 7);
}

TEST(VtScreenTest, ControlsAct) {
  VtScreen s;
  // CR takes X back over the a. On the next row the tab goes to column 9, Y lands there, and the
  // backspace lets Z replace it: eight blanks and a Z.
  s.Feed("abc\rX\n\tY\x08Z\x07");
  EXPECT_EQ(s.RowText(1), "Xbc");
  EXPECT_EQ(s.RowText(2), "        Z");
  EXPECT_EQ(s.Bells(), 1);
  s.Feed("\x0cQ");  // form feed clears and homes, as on a BBS terminal
  // Dump ends every row with a line feed, so a screen with only Q on it is Q and 25 line feeds.
  EXPECT_EQ(s.Dump(), "Q\n" + std::string(24, '\n'));
}

// ANSI and PC numbers swap red and blue: 31 is PC 4, 34 is PC 1 and yellow 43 is PC 6. Bold adds
// 8, so 1;31 is 12, and 93 is the bright 14 without bold.
TEST(VtScreenTest, ColoursAsPcNumbers) {
  struct Case {
    const char* sgr;
    int fg, bg;
    bool blink;
  } cases[] = {
      {"", 7, 0, false},
      {"\x1b[31m", 4, 0, false},
      {"\x1b[1;31m", 12, 0, false},
      {"\x1b[34;43m", 1, 6, false},
      {"\x1b[36;41m", 3, 4, false},
      {"\x1b[1;5;33;44m", 14, 1, true},
      {"\x1b[93m", 14, 0, false},
      {"\x1b[30;47m", 0, 7, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.sgr)));
    VtScreen s;
    s.Feed(std::string(c.sgr) + "X");
    EXPECT_EQ(s.Fg(1, 1), c.fg);
    EXPECT_EQ(s.Bg(1, 1), c.bg);
    EXPECT_EQ(s.Blink(1, 1), c.blink);
  }
}

TEST(VtScreenTest, SequenceSplitOverFeedsIsWhole) {
  VtScreen whole, split;
  const std::string bytes = "\x1b[5;10H\x1b[1;32m\xb0\xb1\xb2";
  whole.Feed(bytes);
  // One byte at a time cuts both sequences at every place, so the parser has to keep its state
  // between feeds.
  for (char b : bytes) split.Feed(std::string(1, b));
  EXPECT_EQ(split.Dump(), whole.Dump());
  EXPECT_EQ(split.Text(5, 10, 3), "\u2591\u2592\u2593");
  EXPECT_EQ(split.Fg(5, 11), 10);
  EXPECT_EQ(split.CursorRow(), 5);
  EXPECT_EQ(split.CursorCol(), 13);
}

TEST(VtScreenTest, Utf8InputGoesInAsItIs) {
  VtScreen s(25, 80, VtScreen::Input::Utf8);
  s.Feed("\u2554\u2550");
  // The six bytes fill two cells and the third is still blank; read as code page 437 they would
  // fill six.
  EXPECT_EQ(s.Text(1, 1, 3), "\u2554\u2550 ");
}

TEST(VtScreenTest, CursorVisibility) {
  VtScreen s;
  EXPECT_TRUE(s.CursorVisible());
  s.Feed("\x1b[?25l");
  EXPECT_FALSE(s.CursorVisible());
  s.Feed("\x1b[?25h");
  EXPECT_TRUE(s.CursorVisible());
}

TEST(VtScreenTest, CursorQueryIsAnsweredOnce) {
  VtScreen s;
  s.Feed("\x1b[5;10H\x1b[6n");
  // The answer gives row, then column. Taking it empties the queue, so a program is not answered
  // twice.
  EXPECT_EQ(s.TakeReplies(), "\x1b[5;10R");
  EXPECT_EQ(s.TakeReplies(), "");
}

PtyProgram::Options Shell(const std::string& script) {
  PtyProgram::Options o;
  o.argv = {"/bin/sh", "-c", script};
  return o;
}

TEST(PtyProgramTest, ShowsOutputAndExitCode) {
  // The doubled backslash leaves \033 for the shell's printf, which makes the ESC.
  PtyProgram p(Shell("printf 'hello\\033[3;5Hthere'; exit 3"));
  EXPECT_EQ(p.WaitExit(), 3);
  EXPECT_EQ(p.Screen().RowText(1), "hello");
  EXPECT_EQ(p.Screen().Text(3, 5, 5), "there");
  EXPECT_NE(p.Raw().find("hello"), std::string::npos);
}

TEST(PtyProgramTest, KilledProgramReports128PlusSignal) {
  // $$ is the shell's own process number, so the shell kills itself: 128 + 9 = 137.
  PtyProgram p(Shell("kill -9 $$"));
  EXPECT_EQ(p.WaitExit(), 128 + SIGKILL);
}

TEST(PtyProgramTest, CursorQueryIsAnsweredToTheProgram) {
  // The reply to the query is six bytes, ESC [ 3 ; 7 R, and has no line end. The read can finish
  // only because the terminal is raw; cooked mode would hold the bytes back until a line end.
  PtyProgram p(
      Shell("printf '\\033[3;7H\\033[6n'; v=$(dd bs=1 count=6 2>/dev/null | od -An -tx1); "
            "printf '\\033[10;1Hgot%s' \"$v\""));
  ASSERT_TRUE(p.WaitForText("got 1b 5b 33 3b 37 52")) << p.Screen().Dump();
  EXPECT_EQ(p.WaitExit(), 0);
}

TEST(PtyProgramTest, InputReachesTheProgram) {
  PtyProgram p(Shell("v=$(head -c 5 | od -An -c); printf 'in:%s' \"$v\""));
  // Five bytes for head -c 5. In od's output CR shows as \r, ESC as octal 033 and E9 as octal 351.
  p.Send("a\rb\x1b\xe9");
  ASSERT_TRUE(p.WaitForText("in:")) << p.Screen().Dump();
  EXPECT_EQ(p.WaitExit(), 0);
  // Raw: CR stays CR, bit 8 survives.
  EXPECT_NE(p.Raw().find("a  \\r   b 033 351"), std::string::npos) << p.Raw();
}

TEST(PtyProgramTest, SlaveIsRawOrCookedAsAsked) {
  struct Case {
    bool cooked;
    std::vector<std::string> flags;
  } cases[] = {
      {false, {"-icanon", "-echo", "-icrnl", "-istrip", "-opost"}},
      {true, {" icanon", " echo", " icrnl", " istrip", " opost", " onlcr"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cooked ? "cooked" : "raw");
    // stty puts a minus before a flag that is off. Line ends become blanks, so that each flag is
    // followed by one.
    PtyProgram::Options o = Shell("stty -a | tr '\\n' ' '");
    o.cooked = c.cooked;
    PtyProgram p(o);
    EXPECT_EQ(p.WaitExit(), 0);
    // The added blank lets " icanon" match at the very start, and the blank in the pattern keeps
    // it from matching "-icanon".
    std::string out = " " + p.Raw();
    for (const auto& f : c.flags)
      EXPECT_NE(out.find(f + " "), std::string::npos) << f << "\n" << out;
  }
}

TEST(PtyProgramTest, TerminalIsControllingAndSized) {
  // Opening /dev/tty works only with a controlling terminal. printf writes no line end, so the
  // directory from pwd follows env:yes directly.
  PtyProgram::Options o = Shell("stty size > /dev/tty; printf 'env:%s' \"$GLINTRA_X\"; pwd");
  o.rows = 30;
  o.cols = 100;
  o.env["GLINTRA_X"] = "yes";
  TempDir dir;
  o.cwd = dir.Path();
  PtyProgram p(o);
  EXPECT_EQ(p.WaitExit(), 0);
  EXPECT_EQ(p.Screen().Rows(), 30);
  EXPECT_NE(p.Raw().find("30 100"), std::string::npos) << p.Raw();
  EXPECT_NE(p.Raw().find("env:yes" + dir.Path()), std::string::npos) << p.Raw();
}

TEST(PtyProgramTest, HangUpSendsSighup) {
  // The sleep far outlasts the test, so only the hang-up can end it: 128 + 1 = 129.
  PtyProgram p({.argv = {"/bin/sleep", "20"}});
  EXPECT_TRUE(p.Running());
  p.HangUp();
  EXPECT_EQ(p.WaitExit(), 128 + SIGHUP);
  EXPECT_FALSE(p.Running());
}

TEST(PtyProgramTest, LotsOfOutputNeverBlocksTheProgram) {
  PtyProgram p(Shell("i=0; while [ $i -lt 2000 ]; do echo line$i; i=$((i+1)); done"));
  // Nothing reads the roughly 17000 bytes before this call, so waiting has to take in output as
  // well. The last line in Raw shows that the tail was not lost at exit.
  EXPECT_EQ(p.WaitExit(), 0);
  EXPECT_NE(p.Raw().find("line1999"), std::string::npos);
}

TEST(TempDirTest, HoldsFilesAndGoesAwayWhole) {
  std::string path;
  {
    TempDir d;
    path = d.Path();
    // The explicit length keeps the zero byte inside the text, and the path needs a directory that
    // was not made beforehand.
    d.Write("sub/A.TXT", std::string("x\0y", 3));
    EXPECT_TRUE(d.Exists("sub/A.TXT"));
    EXPECT_FALSE(d.Exists("B.TXT"));
    EXPECT_EQ(d.Read("sub/A.TXT"), std::string("x\0y", 3));
    EXPECT_THROW(d.Read("B.TXT"), std::runtime_error);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace glintra::test
