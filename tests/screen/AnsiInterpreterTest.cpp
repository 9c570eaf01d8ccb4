// The ANSI interpreter, case by case in the manner of libvterm's t/*.test
// scripts: bytes pushed, then the cells, cursor and colours expected. Every
// case is also pushed through the bare state machine (WriteStepped), split in
// two at every byte boundary, in short and in long writes, and one byte at a
// time, and must leave exactly the same screen, and the same cells marked as
// changed, each way.
#include <gtest/gtest.h>

#include <bitset>
#include <string>
#include <vector>

#include "ScreenModel.h"

namespace glintra {
namespace {

// One expectation about the screen. The kind picks which other fields count, and Verify reads no
// others. Rows and columns are 1-based, as in ScreenModel::At. The helpers below fill the struct
// by position, so a field added in the middle shifts their arguments.
struct Check {
  enum Kind { kChars, kAttrs, kCursor, kCurrentAttr } kind;
  int row = 0, col = 0;
  std::string chars;
  int count = 0;
  uint8_t attr = 0;
};

// The string is compared cell by cell to the right of row, col and does not go on to the next row,
// so col plus length must stay within column 80: Chars(1, 79, "xc") reads columns 79 and 80.
// Blanks in the string count too, which is how cases show that nothing was drawn there.
Check Chars(int row, int col, std::string chars) {
  return {Check::kChars, row, col, std::move(chars)};
}
// Checks count cells from col for one shared attribute, whatever characters they hold. Attrs(23,
// 3, 78, 0x17) covers columns 3 to 80.
Check Attrs(int row, int col, int count, uint8_t attr) {
  return {Check::kAttrs, row, col, "", count, attr};
}
Check Cursor(int row, int col) { return {Check::kCursor, row, col}; }
// The colour the next character will be drawn in, as against Attrs, which reads cells already
// drawn.
Check CurrentAttr(uint8_t attr) { return {Check::kCurrentAttr, 0, 0, "", 0, attr}; }

// windowBottom comes last so that a case can leave it out and get the full 25 rows. With 23,
// Prepare paints rows 24 and 25.
struct Case {
  const char* name;
  // A plain literal turns into a string that stops at its first NUL, so a case that pushes NULs
  // has to give the length itself.
  std::string push;
  std::vector<Check> expect;
  int windowBottom = 25;  // 23: rows 24-25 hold the sysop's status line
};

std::string Repeat(char c, int n) { return std::string(static_cast<size_t>(n), c); }

// Rows 24 and 25 are filled with 'S' directly, as the status line is drawn,
// so a case can show that the interpreter never touched them.
void Prepare(ScreenModel& m, const Case& c) {
  // PutCell is not held to the window, so the rows below it can still be filled afterwards. That
  // fill marks cells as changed, which does not upset the comparisons because every model of a
  // case is prepared the same way.
  m.SetWindow(1, c.windowBottom);
  if (c.windowBottom < 25) {
    for (int row = c.windowBottom + 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) m.PutCell(row, col, 'S', 0x70);
    }
  }
}

// What two ways of writing must agree on. It holds the wrap mode as well, which may differ without
// a cell showing it. The defaulted comparison takes in every member, so a new field is compared
// without further code.
struct Snapshot {
  // One word for each of the 25 x 80 cells, character in the low byte and attribute in the high
  // byte, row after row.
  std::array<uint16_t, 2000> cells;
  int row, col;
  uint8_t attr;
  bool wrap;
  std::bitset<2000> damage;
  bool operator==(const Snapshot&) const = default;
};

// Taking the damage also clears it, so the model cannot be const and a second snapshot of the same
// model would show no changed cells. RunCases therefore snaps each model once.
Snapshot Snap(ScreenModel& m) {
  return {m.Save(), m.CursorRow(), m.CursorCol(), m.Attr(), m.WrapOn(), m.TakeDamage()};
}

// Uses EXPECT rather than ASSERT, so one run reports every cell that is wrong and goes on to the
// remaining checks.
void Verify(const ScreenModel& m, const Check& c) {
  switch (c.kind) {
    case Check::kChars:
      for (size_t i = 0; i < c.chars.size(); ++i) {
        // Both sides are compared as unsigned bytes. Where char is signed, the glyph 0xDB would
        // otherwise be a negative number and not equal 219.
        EXPECT_EQ(m.At(c.row, c.col + static_cast<int>(i)).Ch, static_cast<uint8_t>(c.chars[i]))
            << "char at " << c.row << "," << c.col + i;
      }
      break;
    case Check::kAttrs:
      for (int i = 0; i < c.count; ++i) {
        EXPECT_EQ(m.At(c.row, c.col + i).Attr, c.attr) << "attr at " << c.row << "," << c.col + i;
      }
      break;
    case Check::kCursor:
      EXPECT_EQ(m.CursorRow(), c.row) << "cursor row";
      EXPECT_EQ(m.CursorCol(), c.col) << "cursor column";
      break;
    case Check::kCurrentAttr:
      EXPECT_EQ(m.Attr(), c.attr) << "current attribute";
      break;
  }
}

// Only the whole write is held against the case's own expectations; the other ways are held
// against its snapshot. Fresh models keep one case from leaking colours or a half-read sequence
// into the next. The ASSERTs leave this function, so the first mismatch between two ways also
// skips the cases after it.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenModel whole;
    Prepare(whole, c);
    whole.Write(c.push);
    for (const Check& check : c.expect) Verify(whole, check);
    const Snapshot want = Snap(whole);

    ScreenModel stepped;
    Prepare(stepped, c);
    stepped.WriteStepped(c.push);
    ASSERT_TRUE(Snap(stepped) == want) << "through the state machine";

    // NULs do nothing; around a piece they make a write too long to be
    // copied aside (long writes are taken in place).
    const std::string nothing(200, '\0');
    // Cuts run from 1 to size - 1, so neither piece is empty: "AB\rC" is cut after bytes 1, 2 and
    // 3. A push of one byte has no cut.
    for (size_t cut = 1; cut < c.push.size(); ++cut) {
      ScreenModel split, longSplit;
      Prepare(split, c);
      Prepare(longSplit, c);
      split.Write(std::string_view(c.push).substr(0, cut));
      split.Write(std::string_view(c.push).substr(cut));
      ASSERT_TRUE(Snap(split) == want) << "split after byte " << cut;
      // The NULs go before the first piece and after the second, so the cut still falls between
      // the same two bytes of the push.
      longSplit.Write(nothing + c.push.substr(0, cut));
      longSplit.Write(c.push.substr(cut) + nothing);
      ASSERT_TRUE(Snap(longSplit) == want) << "long writes split after byte " << cut;
    }
    ScreenModel bytes;
    Prepare(bytes, c);
    // The view points at the loop variable, which the next turn overwrites. A sequence can
    // therefore only come out right if the model keeps the bytes or state it needs between writes.
    for (char b : c.push) bytes.Write(std::string_view(&b, 1));
    ASSERT_TRUE(Snap(bytes) == want) << "one byte at a time";
  }
}

// Expected attributes are PC bytes: bits 0-2 foreground, bit 3 bright, bits 4-6 background, bit 7
// blink. ANSI and the PC number red and blue the other way round, so 1;33;44 is yellow 6 plus
// bright 8 on blue 1, or 0x1E.
TEST(AnsiInterpreter, Colours) {
  // Reverse is applied to the colours when the attribute is made up, and bold after it. 32;41;7
  // has green 2 on red 4 and swaps to 0x24. 1;7;32 swaps green on black to black on green, 0x20,
  // and bold then makes it 0x28. The colours underneath are kept, so 27 brings back red on green
  // as 0x24.
  RunCases({
      {"plain text in white on black",
       "AB",
       {Chars(1, 1, "AB"), Attrs(1, 1, 2, 0x07), Cursor(1, 3)}},
      {"bright yellow on blue", "\x1b[1;33;44mX", {Chars(1, 1, "X"), Attrs(1, 1, 1, 0x1E)}},
      {"ANSI colour order is mapped to the PC's",
       "\x1b[31mr\x1b[32mg\x1b[34mb\x1b[36mc\x1b[35mm\x1b[33my\x1b[30;47mk",
       {Attrs(1, 1, 1, 0x04), Attrs(1, 2, 1, 0x02), Attrs(1, 3, 1, 0x01), Attrs(1, 4, 1, 0x03),
        Attrs(1, 5, 1, 0x05), Attrs(1, 6, 1, 0x06), Attrs(1, 7, 1, 0x70)}},
      {"blink sets bit 7", "\x1b[5;31mX", {Attrs(1, 1, 1, 0x84)}},
      {"reverse swaps the colours", "\x1b[32;41;7mX", {Attrs(1, 1, 1, 0x24)}},
      {"bold brightens the foreground after the swap", "\x1b[1;7;32mX", {Attrs(1, 1, 1, 0x28)}},
      {"concealed draws in the background colour", "\x1b[8;34;47mX", {Attrs(1, 1, 1, 0x77)}},
      {"0 resets everything", "\x1b[1;5;7;31;42m\x1b[0mX", {Attrs(1, 1, 1, 0x07)}},
      {"no parameter is 0", "\x1b[1;44m\x1b[mX", {Attrs(1, 1, 1, 0x07)}},
      {"an empty parameter is 0", "\x1b[1;44m\x1b[;31mX", {Attrs(1, 1, 1, 0x04)}},
      {"22 25 27 undo 1 5 7", "\x1b[1;5;7;31;42m\x1b[22;25;27mX", {Attrs(1, 1, 1, 0x24)}},
      {"39 and 49 restore the default colours",
       "\x1b[1;31;42m\x1b[39;49mX",
       {Attrs(1, 1, 1, 0x0F)}},
      {"colours accumulate", "\x1b[31m\x1b[44m\x1b[1mX", {Attrs(1, 1, 1, 0x1C)}},
      {"other parameters are ignored", "\x1b[1;4;3;31;100;6mX", {Attrs(1, 1, 1, 0x0C)}},
      {"extended colour arguments are not attributes",
       "\x1b[38;5;1m\x1b[48;2;5;5;5mX",
       {Attrs(1, 1, 1, 0x07)}},
      {"sub-parameters belong to their parameter", "\x1b[38:5:1;31mX", {Attrs(1, 1, 1, 0x04)}},
      {"huge numbers are only numbers", "\x1b[99999999999999999931mX", {Attrs(1, 1, 1, 0x07)}},
      {"a long list of parameters", "\x1b[0;0;0;0;0;0;0;0;0;0;1;31mX", {Attrs(1, 1, 1, 0x0C)}},
      {"parameters past the sixteenth are dropped",
       "\x1b[0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;1;31mX\x1b[0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;1;31H",
       {Attrs(1, 1, 1, 0x07), Cursor(1, 1)}},
      {"the current attribute follows SGR", "\x1b[1;36;45m", {CurrentAttr(0x5B)}},
  });
}

// Many cases draw an X after the move, so the cell shows where the cursor really was and the
// expected column is one further on. Tab stops are columns 9, 17 and so on: from column 2 a tab
// goes to 9, from 9 to 17, and from 75 it is held at 80 because the next stop would be 81.
TEST(AnsiInterpreter, CursorMoves) {
  RunCases({
      {"position", "\x1b[5;10HX", {Chars(5, 10, "X"), Cursor(5, 11)}},
      {"f positions too", "\x1b[7;3fX", {Chars(7, 3, "X")}},
      {"no parameters is home", "ABC\x1b[HX", {Chars(1, 1, "XB"), Cursor(1, 2)}},
      {"zeros are ones", "\x1b[3;3H\x1b[0;0HX", {Chars(1, 1, "X")}},
      {"row alone", "\x1b[4HX", {Chars(4, 1, "X")}},
      {"far past the edge clamps", "\x1b[99;999H", {Cursor(25, 80)}},
      {"the window bounds the row", "\x1b[25;5H", {Cursor(23, 5)}, 23},
      {"up", "\x1b[10;10H\x1b[A", {Cursor(9, 10)}},
      {"down by 3", "\x1b[10;10H\x1b[3B", {Cursor(13, 10)}},
      {"forward with 0 moves 1", "\x1b[10;10H\x1b[0C", {Cursor(10, 11)}},
      {"back", "\x1b[10;10H\x1b[4D", {Cursor(10, 6)}},
      {"counts clamp at every edge", "\x1b[10;10H\x1b[255C\x1b[255A", {Cursor(1, 80)}},
      {"counts clamp at the other edges", "\x1b[10;10H\x1b[255D\x1b[255B", {Cursor(25, 1)}},
      {"down stops at the window bottom", "\x1b[255B", {Cursor(23, 1)}, 23},
      {"save and restore", "\x1b[5;5H\x1b[s\x1b[10;10HA\x1b[uX", {Chars(5, 5, "X"), Cursor(5, 6)}},
      {"carriage return", "AB\rC", {Chars(1, 1, "CB"), Cursor(1, 2)}},
      {"line feed goes straight down", "AB\nC", {Chars(2, 3, "C"), Cursor(2, 4)}},
      {"backspace does not erase", "AB\bC", {Chars(1, 1, "AC"), Cursor(1, 3)}},
      {"backspace stops at column 1", "\b\bX", {Chars(1, 1, "X")}},
      {"tab to the next multiple of 8", "A\tB\tC", {Chars(1, 9, "B"), Chars(1, 17, "C")}},
      {"tab on a stop moves a whole stop", "\x1b[1;9H\tX", {Chars(1, 17, "X")}},
      {"tab stops at the last column", "\x1b[1;75H\t", {Cursor(1, 80)}},
  });
}

// A character in column 80 moves the cursor to the next row at once, not when the next character
// comes. Filling the window's last cell therefore scrolls straight away: Y and Z written at row 23
// end up on row 22.
TEST(AnsiInterpreter, WrapAndScroll) {
  // Line feed keeps the column: after A at 23,1 it scrolls and B lands at 23,2, on a new row
  // filled with the current colour 0x17. In the last case the window ends at row 22; the a's fill
  // it and scroll to 21, the b's push them on to 20, and the ten c's leave the cursor at 22,11.
  RunCases({
      {"column 80 wraps at once", Repeat('x', 80), {Chars(1, 80, "x"), Cursor(2, 1)}},
      {"the 81st character starts row 2", Repeat('x', 80) + "y", {Chars(2, 1, "y"), Cursor(2, 2)}},
      {"no wrap: the last column takes the rest",
       "\x1b[?7l" + Repeat('x', 79) + "abc",
       {Chars(1, 79, "xc"), Chars(2, 1, " "), Cursor(1, 80)}},
      {"=7l turns wrapping off too", "\x1b[=7l\x1b[1;80Hab", {Chars(1, 80, "b"), Cursor(1, 80)}},
      {"7h turns it back on",
       "\x1b[?7l\x1b[?7h\x1b[1;80Hab",
       {Chars(1, 80, "a"), Chars(2, 1, "b")}},
      {"line feed at the window bottom scrolls the window",
       "\x1b[44mtop\x1b[23;1HA\nB",
       {Chars(22, 1, "A"), Chars(23, 1, " B"), Attrs(23, 3, 78, 0x17), Cursor(23, 3),
        Chars(1, 1, "   "), Chars(24, 1, "SSSS"), Chars(25, 77, "SSSS")},
       23},
      {"writing the window's last cell scrolls it",
       "\x1b[23;79HYZ",
       {Chars(22, 79, "YZ"), Chars(23, 79, "  "), Cursor(23, 1), Chars(24, 80, "S")},
       23},
      {"and so does the screen's last cell",
       "first\x1b[25;80HZ",
       {Chars(24, 80, "Z"), Chars(25, 80, " "), Cursor(25, 1), Chars(1, 1, "     ")}},
      // Runs of 16 that end at column 64 right before a control byte, on rows
      // whose cells start a word of the damage record (1, 5, ... 25).
      {"a run to column 64, then CR", Repeat('d', 64) + "\r", {Chars(1, 64, "d "), Cursor(1, 1)}},
      {"the same on row 25",
       "\x1b[25;1H" + Repeat('e', 64) + "\r\x1b[5;17H" + Repeat('f', 48) + "\x1b[m",
       {Chars(25, 64, "e "), Chars(5, 64, "f "), Cursor(5, 65)}},
      {"a wrapped long line scrolls as it goes",
       "\x1b[22;1H" + Repeat('a', 80) + Repeat('b', 80) + Repeat('c', 10),
       {Chars(20, 1, "aaa"), Chars(21, 1, "bbb"), Chars(22, 1, "ccc"), Cursor(22, 11)},
       22},
  });
}

// Erased cells take the current attribute, not 0x07: after 31;44 they are 0x14. K includes the
// cursor's own cell, so from column 3 it changes 78 cells, and unlike J and form feed it leaves
// the cursor where it is.
TEST(AnsiInterpreter, Erasing) {
  RunCases({
      {"2J clears the window in the current colour and homes",
       "AB\x1b[31;44m\x1b[10;10HC\x1b[2J",
       {Chars(1, 1, "  "), Attrs(1, 1, 80, 0x14), Attrs(23, 1, 80, 0x14), Chars(10, 10, " "),
        Cursor(1, 1), Chars(24, 1, "SSS"), Attrs(25, 1, 80, 0x70)},
       23},
      {"any J clears the window", "AB\x1b[1JC\x1b[0J\x1b[J", {Chars(1, 1, "  "), Cursor(1, 1)}},
      {"form feed clears and homes",
       "AB\x1b[42m\x0c",
       {Chars(1, 1, "  "), Attrs(1, 1, 2, 0x27), Cursor(1, 1)}},
      {"K erases to the end of the line",
       "ABCDEF\x1b[1;3H\x1b[42m\x1b[K",
       {Chars(1, 1, "AB    "), Attrs(1, 1, 2, 0x07), Attrs(1, 3, 78, 0x27), Cursor(1, 3),
        Chars(2, 1, " ")}},
      {"1K erases to the start, 2K the whole line",
       "ABCDEF\x1b[1;3H\x1b[1KXYZ\x1b[2;1HGH\x1b[2K",
       {Chars(1, 1, "  XYZF"), Chars(2, 1, "  "), Cursor(2, 3)}},
  });
}

// These meanings hold outside a sequence. 0x1A and 0x7F are drawn here, but inside a sequence the
// first cancels it and the second is dropped, as the next test shows.
TEST(AnsiInterpreter, ControlCodes) {
  RunCases({
      {"other control bytes are glyphs",
       "\x01\x02\x0b\x0e\x1a\x1c\x1f\x7f",
       {Chars(1, 1, "\x01\x02\x0b\x0e\x1a\x1c\x1f\x7f"), Cursor(1, 9)}},
      {"NUL is nothing", std::string("A\0B", 3), {Chars(1, 1, "AB"), Cursor(1, 3)}},
      {"BEL draws nothing", "A\aB", {Chars(1, 1, "AB")}},
      {"high bytes are glyphs", "\xdb\xb0\xc9", {Chars(1, 1, "\xdb\xb0\xc9")}},
  });
}

// The blank at the end of many expected strings shows that no byte of the sequence leaked onto the
// screen. Some literals are split after a hex escape because C++ would take following hex digits
// into it: "\x1b" and "7B" written together would be a single escape.
TEST(AnsiInterpreter, SequencesWeDoNotKnowAreSwallowed) {
  RunCases({
      {"private modes", "A\x1b[?25lB\x1b[?1049hC", {Chars(1, 1, "ABC "), Cursor(1, 4)}},
      {"unknown finals", "A\x1b[1;2;3zB\x1b[6nC\x1b[>cD\x1b[5XE", {Chars(1, 1, "ABCDE ")}},
      {"intermediates", "A\x1b[0 qB\x1b[?1$pC\x1b[1 m", {Chars(1, 1, "ABC "), CurrentAttr(0x07)}},
      {"a marker after a parameter", "A\x1b[1?5hB", {Chars(1, 1, "AB ")}},
      {"two-byte escapes",
       "A\x1b"
       "7B\x1b"
       "8C\x1b"
       "cD\x1bME",
       {Chars(1, 1, "ABCDE "), Cursor(1, 6)}},
      {"character set selection", "A\x1b(BB\x1b)0C", {Chars(1, 1, "ABC ")}},
      {"OSC ended by BEL", "A\x1b]0;a title\aB", {Chars(1, 1, "AB ")}},
      {"OSC ended by ST", "A\x1b]2;title\x1b\\B", {Chars(1, 1, "AB ")}},
      {"DCS and APC strings",
       "A\x1bPq#0;2;0;0;0\x1b\\B\x1b_app\x07stuff\x1b\\C",
       {Chars(1, 1, "ABC ")}},
      {"ESC inside a sequence starts a new one", "\x1b[31\x1b[32mX", {Attrs(1, 1, 1, 0x02)}},
      {"CAN and SUB cancel a sequence",
       "\x1b[31\x18X\x1b[1\x1aY",
       {Chars(1, 1, "XY"), Attrs(1, 1, 2, 0x07)}},
      {"a high byte ends a sequence and is drawn",
       "\x1b[3\xdbX\x1b\xb0Y",
       {Chars(1, 1, "\xdbX\xb0Y"), Attrs(1, 1, 4, 0x07)}},
      {"controls inside a sequence still act",
       "AB\x1b[\r31mX",
       {Chars(1, 1, "XB"), Attrs(1, 1, 1, 0x04)}},
      {"DEL inside a sequence is dropped",
       "\x1b[3\x7f"
       "1mX",
       {Attrs(1, 1, 1, 0x04)}},
      {"a glyph control inside a sequence is dropped",
       "\x1b[3\x01"
       "1mX",
       {Chars(1, 1, "X "), Attrs(1, 1, 1, 0x04)}},
  });
}

TEST(AnsiInterpreter, BellCallsOnBellOnly) {
  ScreenModel m;
  int bells = 0;
  m.OnBell = [&bells] { ++bells; };
  // Two bells after the A and one inside the colour sequence make three. The one inside rings at
  // once and the sequence still goes on.
  m.Write("A\a\aB\x1b[\a1m\x1b]title\a");
  EXPECT_EQ(bells, 3);  // the OSC's BEL only ends the string
  EXPECT_EQ(m.At(1, 1).Ch, 'A');
  EXPECT_EQ(m.At(1, 2).Ch, 'B');
  ScreenModel quiet;  // no handler: nothing happens
  quiet.Write("\a");
  EXPECT_EQ(quiet.CursorCol(), 1);
}

TEST(AnsiInterpreter, CursorOutsideTheWindowIsBroughtIntoIt) {
  ScreenModel m;
  m.SetWindow(1, 23);
  // SetCursor is held to the screen, not to the window, so row 25 is accepted here.
  m.SetCursor(25, 10);
  EXPECT_EQ(m.CursorRow(), 25);  // BIOS positioning reaches the status rows
  // Drawing first pulls the row to the window bottom, 23, and keeps column 10.
  m.Write("X");
  EXPECT_EQ(m.At(23, 10).Ch, 'X');
  EXPECT_EQ(m.At(25, 10).Ch, ' ');
  EXPECT_EQ(m.CursorRow(), 23);
}

// A colour sequence cut by the end of a write acts when its last byte comes:
// BIOS-style calls in between come first, as they would have with the bytes
// in the state machine.
TEST(AnsiInterpreter, ASequenceInPiecesActsWhenItEnds) {
  ScreenModel m;
  // The A is drawn at once; the sequence waits with the digit 3 read, so the attribute is not
  // touched yet.
  m.Write("A\x1b[3");
  m.SetAttr(0x1F);
  m.PutCell(5, 5, 'P', 0x70);
  EXPECT_EQ(m.Attr(), 0x1F);
  EXPECT_EQ(m.CursorCol(), 2);
  m.Write("1");
  // The m completes 31, which replaces the foreground of 0x1F and gives 0x1C. The lone ESC at the
  // end starts a second sequence that waits in the same way.
  m.Write("mB\x1b");
  m.SetCursor(3, 3);
  // The cursor move counts from where SetCursor put it: 3,3 goes forward to 3,4, where the second
  // C is drawn.
  m.Write("[CC");
  EXPECT_EQ(m.At(1, 2), (Cell{'B', 0x1C}));  // red on the blue that SetAttr set, bright kept
  EXPECT_EQ(m.At(3, 4).Ch, 'C');
  EXPECT_EQ(m.At(5, 5).Ch, 'P');
}

TEST(AnsiInterpreter, SetAttrIsTheStartOfTheNextSgr) {
  ScreenModel m;
  m.SetAttr(0x9F);  // blinking bright white on blue
  // 31 replaces the foreground colour and leaves blink and bright as SetAttr gave them, 0x9C. 25
  // and 22 then take those two off, leaving 0x14, so SetAttr has to set the separate SGR states
  // and not just the final byte.
  m.Write("A\x1b[31mB\x1b[25;22mC");
  EXPECT_EQ(m.At(1, 1).Attr, 0x9F);
  EXPECT_EQ(m.At(1, 2).Attr, 0x9C);
  EXPECT_EQ(m.At(1, 3).Attr, 0x14);
}

// Colour sequences are looked up by their bytes once seen; the result must
// be what the same bytes give through the bare state machine, whatever the
// colours they start from, on first sight and after, and whether a sequence
// comes whole, in pieces or in a long write.
TEST(AnsiInterpreter, ColourSequencesActAsThroughTheStateMachine) {
  const std::string sequences[] = {
      "\x1b[1;33;44m",
      "\x1b[5;31m",
      "\x1b[32;41;7m",
      "\x1b[m",
      "\x1b[;31m",
      "\x1b[38;5;1m",
      "\x1b[48;2;5;5;5m",
      "\x1b[1;4;3;31;100;6m",
      "\x1b[0;1;5;7;8;22;25;27;30;40m",  // 15 parameter bytes, the longest looked up
      "\x1b[0;1;5;7;8;22;25;27;30;47m",
      "\x1b[1;5;7;8;22;25;27;31;42;0m",  // 16: the general path
      "\x1b[99999999999999999931m",
      "\x1b[1m",
      "\x1b[22m",
  };
  // The empty start carries on from whatever the previous sequence left; the others begin with
  // everything switched on, reverse included, or with a plain foreground change.
  const std::string starts[] = {"", "\x1b[1;5;7;31;42m", "\x1b[34m"};
  // The text puts the resulting attribute into cells, and the line end gives each combination its
  // own row. The 84 rows of the two rounds also make the screen scroll.
  const std::string line = "0123456789ABCDEF\r\n";
  const std::string lots(150, '\0');  // nothing, but a long write
  // These models live through the whole test, so that round two meets sequences already seen. slow
  // is the reference for the other four.
  ScreenModel fast, bytes, halves, inLong, slow;
  for (int round = 0; round < 2; ++round) {
    for (const std::string& start : starts) {
      for (const std::string& sequence : sequences) {
        // The ESC is cut off so that the message does not colour the terminal. substr(1) throws on
        // an empty string, hence the test for the empty start.
        SCOPED_TRACE(testing::Message()
                     << "round " << round << ", from " << (start.empty() ? "" : start.substr(1))
                     << ", " << sequence.substr(1));
        const std::string push = start + sequence + line;
        fast.Write(start);
        fast.Write(sequence + line);
        for (char b : push) bytes.Write(std::string_view(&b, 1));
        halves.Write(push.substr(0, push.size() / 2));
        halves.Write(push.substr(push.size() / 2));
        // Three bytes are the whole of ESC [ m, and substr(3) is then empty but valid. For the
        // longer sequences the cut falls inside.
        inLong.Write(lots + start + sequence.substr(0, 3));
        inLong.Write(sequence.substr(3) + line + lots);
        slow.WriteStepped(push);
        for (const ScreenModel* m : {&fast, &bytes, &halves, &inLong}) {
          ASSERT_EQ(m->Attr(), slow.Attr());
          ASSERT_TRUE(m->Save() == slow.Save());
        }
      }
    }
  }
}

}  // namespace
}  // namespace glintra
