// The door's main program: start the session, turn away callers who cannot
// see ANSI, load the gallery and run the main menu until the caller quits.
#include "Door.h"
#include "DosFile.h"
#include "Gallery.h"
#include "RunTimeError.h"

namespace glintra {

namespace {

// The step the program is in, reported with a run-time error.
int g_errorLine = 0;

// Pairs the error's number with the step last stored in g_errorLine, so each step must set that
// before it starts.
[[noreturn]] void GalleryErrorTrap(const RunTimeError& error) {
  ErrorReport(error.Number(), g_errorLine);
}

void AnsiGate() {
  if (Session().AnsiMode != 0) return;
  DoorCls(0);
  Print("This door program requires ANSI.SYS compatibility.", 7, 0, 1, 1, 1);
  Print("Returning you back to the BBS...", 7, 0, 2, 1, 1);
  WaitSeconds(3);
  EndSession("Y");
}

const char* const kColorQuestion[] = {
    "The program has detected that your board setting is",
    "for a non-ANSI mode.  This door uses ANSI graphics.",
    "Therefore, you must have an ANSI compatiable system.",
    "Does your system support ANSI graphics?",
    "",
    "[Y] - Yes.  This means you can play.",
    "[N] - No.   Quits back to the BBS.",
    "",
    "Make your selection:  [ ]",
};

// Empty entries still use up a row, which puts the prompt, the ninth entry, on row 9 with the gap
// between its brackets at column 24, where AskKey reads.
void ColorQuestion() {
  if (Session().ColorMode != 0) return;
  DoorCls(0);
  int row = 1;
  for (const char* line : kColorQuestion) {
    if (*line != '\0') Print(line, 7, 0, row, 1, 1);
    ++row;
  }
  if (AskKey("YN", 7, 0, 1, 13, 9, 24) == 'N') {
    DoorCls(0);
    EndSession("Y");
  }
  Session().ColorMode = -1;
}

// The menu is not redrawn after this, so the message has to be wiped here, with as many blanks as
// it has characters (26).
void NoScreens() {
  const std::string sorry = "Sorry!  No ANSI's to read.";
  Print(sorry, 13, 0, 21, 28, 1);
  WaitSeconds(2);
  Print(std::string(sorry.size(), ' '), 13, 0, 21, 28, 1);
}

// One choice of the main menu; returns true when the menu is to be redrawn.
bool MenuChoice(char key) {
  GalleryState& g = Gallery();
  switch (key) {
    case 'V':
      if (g.GalleryCount == 0) {
        NoScreens();
        return false;
      }
      g_errorLine = kLineViewer;
      if (!RunViewer()) return false;
      // Set between the two calls so that a failed save is reported as 160, not as the viewer's
      // 150.
      g_errorLine = kLineSaveBookmark;
      SaveBookmark();
      return true;
    case 'M':
      g_errorLine = kLineSysopMessage;
      DoorCls(0);
      ShowTextFile(ResolveDosPath("SYSOPMES.DOC"));
      PressEnter();
      return true;
    case 'I':
      g_errorLine = kLineInstructions;
      Instructions();
      return true;
    case 'C':
      g_errorLine = kLineCompanyInfo;
      DoorCls(0);
      CompanyInfo();
      PressEnter();
      return true;
    // AskKey returns only letters of "VICQM", so this is Q. QuitDoor never returns, so no value is
    // needed.
    default:
      g_errorLine = kLineQuit;
      QuitDoor();
  }
}

[[noreturn]] void MainMenu() {
  bool redraw = true;
  for (;;) {
    // Set again on every round, or an error at the menu would be reported under the previous
    // choice's step.
    g_errorLine = kLineMainMenu;
    if (redraw) {
      DoorCls(0);
      DrawMainMenu();
    }
    FlushInput(0);
    // Paints the input cell, which also clears the letter echoed there when the menu was not
    // redrawn.
    Print(" ", 0, 7, 16, 51, 0);
    redraw = MenuChoice(AskKey("VICQM", 9, 7, 1, 13, 16, 51));
  }
}

// The order matters: ReadSetup fills in the PlayersPath that FindCaller opens, and the list is
// emptied before LoadGallery, which writes only the slots it has names for.
[[noreturn]] void RunGallery() {
  GalleryState& g = Gallery();
  g_errorLine = kLineTerminal;
  DetectTerminal();
  AnsiGate();
  ColorQuestion();
  g_errorLine = kLineSetup;
  ReadSetup();
  g.GalleryList.fill(std::string());
  g.GalleryCount = 0;
  g_errorLine = kLineTitle;
  TitleScreen();
  g_errorLine = kLineFindCaller;
  FindCaller();
  g_errorLine = kLineLoadGallery;
  LoadGallery();
  g.View.MovedBack = false;
  g.View.FromStart = false;
  MainMenu();
}

}  // namespace

// StartSession runs outside the try, so a RunTimeError thrown from it does not reach the gallery's
// trap, whose step is still 0 then.
void GalleryMain() {
  DoorSession& session = Session();
  session.ProgramTitle = "Glintra";
  session.ProgramVersion = "  Version 2.1";
  StartSession();
  try {
    RunGallery();
  } catch (const RunTimeError& error) {
    GalleryErrorTrap(error);
  }
}

}  // namespace glintra
