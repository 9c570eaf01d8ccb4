// The fixed screens around the gallery: the title, the two pages of
// instructions and the way out.
#include "Door.h"
#include "Gallery.h"

namespace glintra {

namespace {

struct TextLine {
  // Row and column count from 1 and go to Print as they are, so the entries may stand in any order
  // and rows without one are simply left empty.
  int row, col, color;
  const char* text;
};

const TextLine kInstructionsPage1[] = {
    {1, 27, 13, "I n s t r u c t i o n s"},
    {3, 1, 14, "What is Glintra?:"},
    {4, 1, 7, "     Glintra is a program that lets you display an ANSI you created  "},
    {5, 1, 7, "or an ANSI you downloaded.  Other users will access the door and view your ANSI "},
    {6, 1, 7, "screens.                                                                        "},
    {8, 1, 14, "View ANSI's:"},
    {9, 1, 7, "     This allows you to view other users ANSI's.  You will see another menu    "},
    {10, 1, 7, "come up.  You have three options:  You can view the ANSI's from the beginning, "},
    {11, 1, 7, "starting from ANSI one, you can view the ANSI's from the last ANSI you read,   "},
    {12, 1, 7, "or you can quit back to the Main Menu.   Once viewing the ANSI's you will see a"},
    {13, 1, 7, "command line, by entering N for Next you move forward through the ANSI's, by   "},
    {14, 1, 7, "entering P for Prior you more backward through the ANSI's and by entering Q,   "},
    {15, 1, 7, "sends you back to the Main Menu.                                            "},
    {17, 1, 14, "Uploading your ANSI:"},
    {18, 1, 7, "    In order to get your ANSI's displayed, select Message from the sysop from  "},
    {19, 1, 7, "the Main Menu.  There you will find detailed instructions left by your sysop.  "},
    {20, 1, 7, "When creating an ANSI, it can be 80 columns across and any number of rows down."},
};

const TextLine kInstructionsPage2[] = {
    {1, 27, 13, "I n s t r u c t i o n s"},
    {3, 1, 14, "For best results:"},
    {4, 1, 7, "     Use the ANSI screen editor called (The Draw) to create your ANSI screens. "},
    {5, 1, 7, "When you save your ANSI to disk, use the Alt-B command and follow (The Draws)  "},
    {6, 1, 7, "instructions.  Make sure that you do not leave any blank lines at the end of   "},
    {7, 1, 7, "your ANSI.  If you download an interesting ANSI and want to display it on"},
    {8, 1, 7, "Glintra, run it through (The Draw) and re-save it using the Alt-B command."},
};

// Taking the array by reference lets N be deduced, so a page can gain or lose lines without a
// count to keep in step.
template <size_t N>
void PrintPage(const TextLine (&lines)[N]) {
  // The clear must come first: the entries skip rows and differ in length, so text of the page
  // before would show through between them.
  DoorCls(0);
  for (const TextLine& line : lines) Print(line.text, line.color, 0, line.row, line.col, 1);
}

}  // namespace

// The art covers only rows 1 to 15 and does not clear the screen itself, hence the clear before
// it.
void TitleScreen() {
  DoorCls(0);
  DrawTitleArt();
  PressEnter();
}

void Instructions() {
  PrintPage(kInstructionsPage1);
  PressEnterOrExit();
  // The prompt's answer is read from the session before anything else asks for input. Upper-casing
  // it lets e and E both leave; any other answer goes on to page 2. Leaving here keeps page 1 on
  // the screen for the next screen to replace.
  if (UpperAscii(Session().Answer) == "E") return;
  PrintPage(kInstructionsPage2);
  PressEnter();
}

// The order matters: the box is drawn on a cleared screen, stays until the caller answers, and is
// wiped before the session is ended, which comes last.
void QuitDoor() {
  DoorCls(0);
  GoodbyeScreen();
  PressEnter();
  DoorCls(0);
  EndSession("Y");
}

}  // namespace glintra
