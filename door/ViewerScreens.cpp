// The viewer on the caller's screen: the pop-up box's choice, each screen
// with its command line, and the N/P/Q prompt.
#include "Door.h"
#include "Gallery.h"

namespace glintra {

namespace {

// A two-second notice at row 21 with a bell, blanked again afterwards.
void Notice(const std::string& text, int col) {
  DoorPrint(text, 13, 0, 0, 1, 21, col, 1, 0, 0, 0);
  WaitSeconds(2);
  DoorPrint(std::string(text.size(), ' '), 13, 0, 0, 0, 21, col, 1, 0, 0, 0);
}

}  // namespace

bool RunViewer() {
  GalleryState& g = Gallery();
  DrawViewMenu();
  char key = AskKey("BSQ", 9, 7, 1, 13, 13, 15);
  if (key == 'Q') {
    EraseViewMenu();
    return false;
  }
  StartPass(g.View, key, g.GalleryCount);
  DoorCls(0);
  do {
    ShowScreen();
    ViewCommand();
  } while (!g.View.QuitView);
  return true;
}

void ShowScreen() {
  GalleryState& g = Gallery();
  UpdateBookmark(g.View, g.GalleryCount);
  DoorCls(0);
  const std::string& entry = g.GalleryList[static_cast<size_t>(g.View.CurrentScreen)];
  // An entry that is a path is never opened: no name is the "File not found!"
  // of a missing screen. The display finds the file's name in any letter
  // case itself.
  ShowTextFile(IsScreenFileName(entry) ? entry : std::string());
  Print("\x1b[1;37mCommand: \x1b[0;31m[ ]", 7, 0, 22, 1, 0);
  Print("[N]ext  [P]rior  [Q]uit", 7, 0, 22, 55, 0);
}

void ViewCommand() {
  GalleryState& g = Gallery();
  ViewerState& view = g.View;
  Print("ANSI:", 14, 0, 22, 22, 0);
  Print(std::to_string(view.CurrentScreen) + " of " + std::to_string(g.GalleryCount) + "  ", 15, 0,
        22, 28, 0);
  for (;;) {
    Print(" ", 15, 0, 22, 11, 0);
    switch (StepView(view, AskKey("NPQ", 15, 0, 0, 15, 22, 11), g.GalleryCount)) {
      case StepResult::AtBeginning:
        Notice("Beginning of ANSI's!", 31);
        break;
      case StepResult::AtEnd:
        Notice("End of ANSI's!", 33);
        break;
      case StepResult::Moved:
      case StepResult::Quit:
        return;
    }
  }
}

}  // namespace glintra
