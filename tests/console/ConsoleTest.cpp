// The console renderer and keyboard, driven through tests/programs/console_show
// on a pseudo-terminal and read back through a real terminal emulator.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include "PtyProgram.h"
#include "VtScreen.h"

namespace glintra::test {
namespace {

const std::string kShow = std::string(TEST_BIN_DIR) + "/console_show";

// Locale and terminal type are fixed here, so that the settings of whoever runs the tests do not
// decide which glyphs come out. Entries in env replace these defaults one by one.
PtyProgram::Options ShowOptions(std::map<std::string, std::string> env = {}) {
  PtyProgram::Options o;
  o.argv = {kShow};
  o.input = VtScreen::Input::Utf8;
  o.env = {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}, {"LC_ALL", ""}, {"LC_CTYPE", ""}};
  for (const auto& [k, v] : env) o.env[k] = v;
  return o;
}

// The double-line corner is the sign that the UTF-8 drawing has begun. It says nothing about the
// rest of the screen, so tests that read other cells settle or wait again first.
bool CornerShown(const VtScreen& s) { return s.CharAt(1, 1) == U'\u2554'; }

std::string Row12(const VtScreen& s) { return s.RowText(12); }

// xterm-256color has 16 colours; xterm has 8, the bright ones come as bold.
class ConsoleColourTest : public testing::TestWithParam<const char*> {};

TEST_P(ConsoleColourTest, DrawsCellsWithTheirColoursAndGlyphs) {
  PtyProgram p(ShowOptions({{"TERM", GetParam()}}));
  ASSERT_TRUE(p.WaitFor(CornerShown)) << p.Screen().Dump();
  p.Settle(100);
  const VtScreen& s = p.Screen();
  EXPECT_EQ(s.Text(1, 1, 3), "\u2554\u2550\u2557");
  // Colours are PC numbers, not ANSI ones: 14 is yellow and 1 is blue, where ANSI has 4 for blue.
  EXPECT_EQ(s.Fg(1, 2), 14);
  EXPECT_EQ(s.Bg(1, 2), 1);
  EXPECT_EQ(s.RowText(2), "Hello");
  EXPECT_EQ(s.Fg(2, 5), 12);
  EXPECT_EQ(s.CharAt(3, 10), U'B');
  EXPECT_TRUE(s.Blink(3, 10));
  EXPECT_EQ(s.Fg(3, 10), 10);
  EXPECT_FALSE(s.Blink(2, 1));
  // Row 4 holds one letter for each foreground on black: A in column 1 for colour 0, up to P in
  // column 16 for colour 15.
  for (int fg = 0; fg < 16; ++fg) {
    SCOPED_TRACE("foreground " + std::to_string(fg));
    EXPECT_EQ(s.CharAt(4, fg + 1), static_cast<char32_t>('A' + fg));
    EXPECT_EQ(s.Fg(4, fg + 1), fg);
    EXPECT_EQ(s.Bg(4, fg + 1), 0);
  }
  // Columns 21 to 28 hold the eight backgrounds, all under bright white.
  for (int bg = 0; bg < 8; ++bg) {
    SCOPED_TRACE("background " + std::to_string(bg));
    EXPECT_EQ(s.Bg(4, bg + 21), bg);
    EXPECT_EQ(s.Fg(4, bg + 21), 15);
  }
  EXPECT_EQ(s.Text(5, 1, 8), "\u263a\u2591\u2592\u2593\u2588\u2302\u2500\u2502");
  EXPECT_EQ(s.Text(8, 1, 4), "ANSI");
  EXPECT_EQ(s.Fg(8, 1), 14);
  EXPECT_EQ(s.Bg(8, 1), 1);
  // Filling the very last cell can make a terminal wrap and scroll. A Z here, with the corner
  // still in row 1, shows that it did not.
  EXPECT_EQ(s.CharAt(25, 80), U'Z');
  EXPECT_EQ(s.Fg(25, 80), 7);
  EXPECT_EQ(s.Bg(25, 80), 4);
  EXPECT_EQ(s.CursorRow(), 20);
  EXPECT_EQ(s.CursorCol(), 5);
  EXPECT_TRUE(s.CursorVisible());
}

TEST(ConsoleTest, CursorFollowsTheModel) {
  PtyProgram p(ShowOptions());
  ASSERT_TRUE(p.WaitFor(CornerShown));
  // The same key hides the cursor and shows it again; the second press must also find it where it
  // was.
  p.Send("h");
  EXPECT_TRUE(p.WaitFor([](const VtScreen& s) { return !s.CursorVisible(); }, 3000));
  p.Send("h");
  EXPECT_TRUE(p.WaitFor([](const VtScreen& s) { return s.CursorVisible(); }, 3000));
  EXPECT_EQ(p.Screen().CursorRow(), 20);
  EXPECT_EQ(p.Screen().CursorCol(), 5);
}

INSTANTIATE_TEST_SUITE_P(Terminals, ConsoleColourTest, testing::Values("xterm-256color", "xterm"),
                         [](const auto& param) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so the hyphen in xterm-256color has to go.
                           return std::string(param.param) == "xterm" ? "Xterm" : "Xterm256";
                         });

TEST(ConsoleTest, SendsOnlyWhatChanged) {
  PtyProgram p(ShowOptions());
  ASSERT_TRUE(p.WaitFor(CornerShown));
  p.Settle(100);
  // Cleared only once the first drawing has settled, so that the count below holds just what the
  // key caused.
  p.ClearRaw();
  p.Send("c");
  ASSERT_TRUE(p.WaitFor([](const VtScreen& s) { return s.CharAt(10, 40) == U'1'; }));
  p.Settle(100);
  // A full screen is 25 x 80 = 2000 cells, so fewer than 64 bytes leaves room for the changed cell
  // and the cursor moves, not for a redraw.
  EXPECT_LT(p.Raw().size(), 64u) << testing::PrintToString(p.Raw());
  EXPECT_EQ(p.Screen().Fg(10, 40), 14);
  EXPECT_EQ(p.Screen().CursorRow(), 20);
  EXPECT_EQ(p.Screen().CursorCol(), 5);

  // A repaint sends everything again and shows the same.
  std::string before = p.Screen().Dump();
  p.ClearRaw();
  p.Send("r");
  p.Settle(150);
  EXPECT_GT(p.Raw().size(), 200u);
  EXPECT_EQ(p.Screen().Dump(), before);
}

// Row 12 shows the key's bytes in hex. Extended keys are 00 and a scan code: ESC [ A gives 00 48,
// the Up key, and both ESC O P and ESC [ [ A give 00 3B, F1. UTF-8 input comes out as its code
// page 437 byte, so C3 A9 becomes 82.
TEST(ConsoleTest, KeysArriveAsDosKeyStrings) {
  struct Case {
    const char* bytes;
    const char* shown;
  } cases[] = {
      {"a", "key: 61"},          {"\r", "key: 0D"},          {"\x1b[A", "key: 00 48"},
      {"\x1bOP", "key: 00 3B"},  {"\x1b[21~", "key: 00 44"}, {"\x1b", "key: 1B"},
      {"\x1bx", "key: 00 2D"},   {"\x1b[[A", "key: 00 3B"},  {"\xc3\xa9", "key: 82"},
      {"\x1b[3~", "key: 00 53"}, {"\x7f", "key: 08"},        {"\x1b[Z", "key: 00 0F"},
  };
  PtyProgram p(ShowOptions());
  ASSERT_TRUE(p.WaitFor(CornerShown));
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    p.Send(c.bytes);
    std::string want = c.shown;
    // A lone Escape could still be the start of a sequence, so its key shows only after a delay;
    // hence a wait and not a direct read.
    EXPECT_TRUE(p.WaitFor([&](const VtScreen& s) { return Row12(s) == want; }, 3000))
        << Row12(p.Screen());
    p.Send("r");  // something between two keys, so that the same key shows anew
    p.Settle(30);
  }
  p.Send("q");
  EXPECT_EQ(p.WaitExit(), 0);
}

TEST(ConsoleTest, SmallTerminalShowsWhatFitsAndSaysSo) {
  PtyProgram::Options o = ShowOptions();
  o.rows = 20;
  o.cols = 60;
  PtyProgram p(o);
  // The message gives columns first, 60x20, while Resize below takes rows first.
  ASSERT_TRUE(p.WaitForText("Console is 60x20; 80x25 needed")) << p.Screen().Dump();
  EXPECT_EQ(p.Screen().RowText(20), "Console is 60x20; 80x25 needed");
  EXPECT_TRUE(CornerShown(p.Screen()));
  EXPECT_EQ(p.Screen().RowText(2), "Hello");

  p.Resize(25, 80);
  ASSERT_TRUE(p.WaitFor([](const VtScreen& s) { return s.CharAt(25, 80) == U'Z'; }))
      << p.Screen().Dump();
  // Row 20 held the message while it was the last row; after the resize it is an ordinary row and
  // has to be blank again.
  EXPECT_EQ(p.Screen().RowText(20), "");
  EXPECT_TRUE(CornerShown(p.Screen()));
}

TEST(ConsoleTest, SuspendGivesTheTerminalBackAsFound) {
  PtyProgram::Options o = ShowOptions();
  // The terminal starts with line input and echo on, the opposite of what the console needs, so
  // that a missing restore would show.
  o.cooked = true;
  PtyProgram p(o);
  ASSERT_TRUE(p.WaitFor(CornerShown));
  p.Send("s");
  ASSERT_TRUE(p.WaitForText("SHELL icanon=1 echo=1")) << p.Screen().Dump();
  // Return is sent as CR, as a keyboard does; in cooked mode icrnl turns it into the LF that ends
  // the line.
  p.Send("exit\r");
  ASSERT_TRUE(p.WaitFor([](const VtScreen& s) {
    return s.CharAt(1, 1) == U'\u2554' && s.RowText(2) == "Hello";
  })) << p.Screen().Dump();
  // Keys are raw again once the console is back.
  p.Send("a");
  EXPECT_TRUE(p.WaitFor([](const VtScreen& s) { return Row12(s) == "key: 61"; }, 3000))
      << p.Screen().Dump();
  p.Send("q");
  EXPECT_EQ(p.WaitExit(), 0);
}

TEST(ConsoleTest, ACrashGivesTheTerminalBackAsFound) {
  PtyProgram::Options o = ShowOptions();
  o.cooked = true;
  PtyProgram p(o);
  ASSERT_TRUE(p.WaitFor(CornerShown));
  p.Send("x");
  // The exit code has to be the signal's own, 128 + 6 = 134 on Linux: restoring the terminal must
  // not turn the crash into an ordinary exit.
  EXPECT_EQ(p.WaitExit(), 128 + SIGABRT);
  termios t{};
  // On Linux the master side reads the attributes of the pair, so the state left behind can be
  // checked after the program is gone.
  ASSERT_EQ(tcgetattr(p.Terminal().Master(), &t), 0);
  EXPECT_TRUE(t.c_lflag & ICANON);
  EXPECT_TRUE(t.c_lflag & ECHO);
}

TEST(ConsoleTest, PlainLocaleDrawsLineDrawingFallbacks) {
  PtyProgram p(ShowOptions({{"LANG", "C"}}));
  // The wait is for Hello, because the double-line corner that CornerShown looks for does not come
  // in this locale.
  ASSERT_TRUE(p.WaitFor([](const VtScreen& s) { return s.RowText(2) == "Hello"; }));
  p.Settle(100);
  EXPECT_EQ(p.Screen().Text(1, 1, 3), "\u250c\u2500\u2510");
  // The smiley in column 1 becomes a plain o, while the single lines in columns 7 and 8 stay as
  // they are.
  EXPECT_EQ(p.Screen().Text(5, 1, 1), "o");
  EXPECT_EQ(p.Screen().Text(5, 7, 2), "\u2500\u2502");
}

TEST(ConsoleTest, NoConsoleWhereThereIsNoTerminal) {
  TempDir dir;
  dir.Write("plain", "x");
  struct Case {
    std::string arg;
    std::map<std::string, std::string> env;
  } cases[] = {
      {"/nonexistent/tty", {}},           {dir.File("plain"), {}},  {"", {{"TERM", ""}}},
      {"", {{"TERM", "nosuchterminal"}}}, {"", {{"TERM", "dumb"}}},  // no cursor addressing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    PtyProgram::Options o = ShowOptions(c.env);
    // A case with a path names the terminal to open; the others leave the program on its own
    // terminal and spoil only TERM.
    if (!c.arg.empty()) o.argv.push_back(c.arg);
    PtyProgram p(o);
    EXPECT_EQ(p.WaitExit(), 2);
    EXPECT_NE(p.Raw().find("no console"), std::string::npos) << p.Raw();
  }
}

TEST(ConsoleTest, ConsoleOnAnotherTerminal) {
  // The sysop watches a second terminal while the program's own is elsewhere.
  Pty watch;
  watch.SetMode(false);
  VtScreen screen(25, 80, VtScreen::Input::Utf8);
  PtyProgram::Options o = ShowOptions();
  o.argv.push_back(watch.SlavePath());
  PtyProgram p(o);
  // PtyProgram reads only the program's own terminal, so this loop feeds the second one to its
  // screen by hand. The limit of 200 reads ends it if the corner does not come.
  for (int i = 0; i < 200 && screen.CharAt(1, 1) != U'\u2554'; ++i) screen.Feed(watch.Read(50));
  EXPECT_EQ(screen.Text(1, 1, 3), "\u2554\u2550\u2557");
  EXPECT_EQ(p.Screen().RowText(1), "");
  // Keys are taken from the watched terminal too: q written there ends the program.
  watch.Write("q");
  EXPECT_EQ(p.WaitExit(), 0);
}

TEST(ConsoleTest, HungUpConsoleGoesQuiet) {
  Pty watch;
  watch.SetMode(false);
  PtyProgram::Options o = ShowOptions();
  o.argv.push_back(watch.SlavePath());
  PtyProgram p(o);
  // Waits for the first output, which proves that the program has opened the terminal. Hanging up
  // earlier would test a failed open instead.
  for (int i = 0; i < 200 && watch.Read(50).empty(); ++i) {
  }
  watch.CloseSlave();
  watch.CloseMaster();
  // 3 sets a lost console apart from the 2 of a console that could not be opened and the 0 of a
  // normal quit.
  EXPECT_EQ(p.WaitExit(), 3);
}

}  // namespace
}  // namespace glintra::test
