// The viewer's position and bookmark rules, apart from any screen: which
// screen a pass starts on, how the bookmark moves as screens are shown,
// and what N, P and Q do. The door's ShowScreen and ViewCommand draw around
// these.
#pragma once

#include <string>

namespace glintra {

struct ViewerState {
  int CurrentScreen = 0;           // 1..GalleryCount while viewing
  int Bookmark = 0;                // furthest screen counted in this visit
  std::string BookmarkText = "0";  // as stored in PLAYERS.DAT, then from Bookmark
  bool MovedBack = false;          // the last command was P
  bool FromStart = false;          // this pass began with B
  bool QuitView = false;           // the caller chose Q
};

// Starts a pass with B (from the beginning) or S (since the bookmark).
void StartPass(ViewerState& view, char key, int galleryCount);

// The bookmark as the screen CurrentScreen is about to be shown.
void UpdateBookmark(ViewerState& view, int galleryCount);

enum class StepResult {
  Moved,        // CurrentScreen changed
  AtBeginning,  // P on screen 1: "Beginning of ANSI's!", ask again
  AtEnd,        // N on the last screen: "End of ANSI's!", ask again
  Quit,         // Q: QuitView set
};

// One command at the viewer's prompt: N, P or Q (upper case).
StepResult StepView(ViewerState& view, char key, int galleryCount);

}  // namespace glintra
