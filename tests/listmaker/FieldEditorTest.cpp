/*
 * Runs short scripts of keys and mouse moves against a field editor and compares the text, the
 * cursor column and whether a character was refused. The editor changes a string that the test
 * owns, through a pointer, so the result is read from the test's own variable. Enter has to come
 * first, as it makes the field current and marks it whole. Insert mode lives outside the editor:
 * the script toggles a flag and hands it over with each typed character.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "FieldEditor.h"

namespace glintra {
namespace {

// Runs a script on a field just made current: plain characters are typed,
// <L> <R> <H> <E> <B> <D> <I> are Left, Right, Home, End, Backspace, Del and
// Ins, <Pn> <Gn> <Un> press, drag to and release at template column n.
// Returns false as soon as a character is refused.
bool RunScript(FieldEditor& editor, const std::string& script, bool& insert) {
  // One refusal makes the result false for good, but the rest of the script still runs.
  bool accepted = true;
  for (size_t i = 0; i < script.size(); ++i) {
    // A < always opens a command here, so a script cannot type that character, and each < needs
    // its >.
    if (script[i] != '<') {
      // Type stands left of && so that it is called even after an earlier refusal.
      accepted = editor.Type(static_cast<uint8_t>(script[i]), insert) && accepted;
      continue;
    }
    char op = script[i + 1];
    size_t close = script.find('>', i);
    // For <P3> the > is three places after the <, which leaves "3" to convert; for <L> it is two
    // places after, nothing lies between, and n is 0.
    int n = close > i + 2 ? std::stoi(script.substr(i + 2, close - i - 2)) : 0;
    switch (op) {
      case 'L':
        editor.Left();
        break;
      case 'R':
        editor.Right();
        break;
      case 'H':
        editor.Home();
        break;
      case 'E':
        editor.End();
        break;
      case 'B':
        editor.Backspace();
        break;
      case 'D':
        editor.Delete();
        break;
      case 'I':
        insert = !insert;
        break;
      case 'P':
        editor.Press(n);
        break;
      case 'G':
        editor.Drag(n);
        break;
      case 'U':
        editor.Release(n);
        break;
      default:
        ADD_FAILURE() << "bad script " << script;
    }
    // This leaves i on the >, and the loop's own step moves past it.
    i = close;
  }
  return accepted;
}

TEST(FieldEditor, EditingTable) {
  // Cursor is a column of the template, literals included: in }}-}} two steps right from column 0
  // lead to 1 and then 3, so an x typed there leaves the cursor at 4.
  struct Case {
    const char* What;
    std::string Start;
    std::string Script;
    std::string Text;
    int Cursor;
    bool Accepted = true;
    std::string Template = "}}}}}}}}";
  };
  // Two rows traced: after abcdefgh the cursor waits on the filled column 7, so the first
  // Backspace blanks the H in place and the second moves to 6 and blanks the G. With ABCDEF, End
  // goes to 6, two Lefts to 4, and Backspace moves to 3 and blanks the D without pulling E and F
  // along.
  const Case cases[] = {
      {"typing into a blank field", "        ", "ansione", "ANSIONE ", 7},
      {"the last position takes every further character", "        ", "abcdefghij", "ABCDEFGJ", 7},
      {"the first character replaces the marked text", "SUNSET  ", "x", "X       ", 1},
      {"Backspace after filling the last position blanks it", "        ", "abcdefgh<B>", "ABCDEFG ",
       7},
      {"Backspace again goes on leftwards", "        ", "abcdefgh<B><B>", "ABCDEF  ", 6},
      {"Backspace moves left and blanks, without closing up", "ABCDEF  ", "<E><L><L><B>",
       "ABC EF  ", 3},
      {"Backspace at the first position does nothing", "ABC     ", "<H><B>", "ABC     ", 0},
      {"Del on marked text clears it", "ABCDEF  ", "<D>", "        ", 0},
      {"Del closes up", "ABCDEF  ", "<H><R><D>", "ACDEF   ", 1},
      {"Del at the end of the text does nothing visible", "ABC     ", "<E><D>", "ABC     ", 3},
      {"insert shifts right", "ABCDEF  ", "<H><I>x", "XABCDEF ", 1},
      {"insert into a full field is refused", "ABCDEFGH", "<H><I>x", "ABCDEFGH", 0, false},
      {"insert replaces marked text too", "ABCDEFGH", "<I>x", "X       ", 1},
      {"End goes after the last non-blank", "AB CD   ", "<E>", "AB CD   ", 5},
      {"End in a full field stays on the last position", "ABCDEFGH", "<E>", "ABCDEFGH", 7},
      {"End in a blank field", "        ", "<E>", "        ", 0},
      {"Home", "ABCDEF  ", "<E><H>", "ABCDEF  ", 0},
      {"Right stops at the last position", "        ", "<R><R><R><R><R><R><R><R><R>", "        ",
       7},
      {"Left stops at the first", "A       ", "<L><L>", "A       ", 0},
      {"moving unmarks: typing overtypes one character", "SUNSET  ", "<R><L>m", "MUNSET  ", 1},
      {"characters that are not letters are stored as typed", "        ", "x.a 1!\x82",
       "X.A 1!\x82 ", 7},
      {"control characters are refused", "        ", "\x1f", "        ", 0, false},
      {"a press sets the cursor", "ABCDEF  ", "<P3>x", "ABCXEF  ", 4},
      {"dragging marks, Del removes the marked text", "ABCDEF  ", "<P1><G2><G3><U3><D>", "AEF     ",
       1},
      {"dragging leftwards marks as well", "ABCDEF  ", "<P4><G1><U1>z", "AZF     ", 2},
      {"a press without a drag marks nothing", "ABCDEF  ", "<P2><U2>x", "ABXDEF  ", 3},
      {"a drag past the end is held at the last position", "ABCDEF  ", "<P6><G9><U12><D>",
       "ABCDEF  ", 6},
      {"literals are stepped over", "AB-CD", "<H><R><R>x", "AB-XD", 4, true, "}}-}}"},
      {"literals stay where they are when closing up", "AB-CD", "<H><D>", "BC-D ", 0, true,
       "}}-}}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // The editor works on a copy declared before it, so the string outlives the editor and the
    // table stays constant.
    std::string text = c.Start;
    FieldEditor editor(&text, c.Template);
    // The whole field is marked from here on, which is why a row that wants to edit within the
    // text first moves the cursor.
    editor.Enter();
    bool insert = false;
    EXPECT_EQ(RunScript(editor, c.Script, insert), c.Accepted);
    EXPECT_EQ(text, c.Text);
    EXPECT_EQ(editor.CursorColumn(), c.Cursor);
  }
}

TEST(FieldEditor, EnteringMarksTheWholeField) {
  std::string text = "SUNSET  ";
  FieldEditor editor(&text, "}}}}}}}}");
  editor.Enter();
  // The marking covers the two trailing blanks as well as the text.
  for (int c = 0; c < 8; ++c) EXPECT_TRUE(editor.Marked(c)) << c;
  editor.Right();
  for (int c = 0; c < 8; ++c) EXPECT_FALSE(editor.Marked(c)) << c;
  editor.Press(2);
  editor.Drag(4);
  // Both ends belong to the marked range: a press at 2 and a drag to 4 mark columns 2, 3 and 4.
  for (int c = 0; c < 8; ++c) EXPECT_EQ(editor.Marked(c), c >= 2 && c <= 4) << c;
  EXPECT_TRUE(editor.Dragging());
  editor.Release(4);
  EXPECT_FALSE(editor.Dragging());
}

}  // namespace
}  // namespace glintra
