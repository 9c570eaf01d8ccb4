#include "Viewer.h"

#include "Gallery.h"
#include "Rounding.h"

namespace glintra {

namespace {

// A bookmark as BASIC's CINT of VAL took it (halves to even).
int BookmarkNumber(const std::string& text) {
  const double value = BasicVal(text);
  if (value < 0) return 0;  // a damaged record never puts the viewer before screen 1
  if (value > 32767) return 32767;
  return static_cast<int>(RoundHalfEven(value));
}

}  // namespace

void StartPass(ViewerState& view, char key, int galleryCount) {
  view.FromStart = false;
  if (key == 'B') {
    view.FromStart = true;
    view.CurrentScreen = 1;
    return;
  }
  if (TrimBlanks(view.BookmarkText) == "0") {
    view.CurrentScreen = 1;
    return;
  }
  view.Bookmark = BookmarkNumber(view.BookmarkText);
  if (view.Bookmark > galleryCount) view.Bookmark = galleryCount;
  view.CurrentScreen = view.Bookmark + 1;
  if (view.CurrentScreen > galleryCount) view.CurrentScreen = view.CurrentScreen - 1;
}

void UpdateBookmark(ViewerState& view, int galleryCount) {
  if (view.CurrentScreen == galleryCount) {
    view.Bookmark = view.CurrentScreen;
  } else if (!view.MovedBack) {
    // A forward step counts, except while an S pass re-walks screens the
    // caller had already seen.
    view.Bookmark = view.Bookmark + 1;
    if (view.CurrentScreen <= BasicVal(view.BookmarkText) && !view.FromStart) {
      view.Bookmark = view.Bookmark - 1;
    }
  }
  view.BookmarkText = std::to_string(view.Bookmark);
}

StepResult StepView(ViewerState& view, char key, int galleryCount) {
  view.MovedBack = false;
  view.QuitView = false;
  switch (key) {
    case 'P':
      if (view.CurrentScreen <= 1) return StepResult::AtBeginning;
      view.MovedBack = true;
      view.CurrentScreen = view.CurrentScreen - 1;
      return StepResult::Moved;
    case 'N':
      if (view.CurrentScreen >= galleryCount) return StepResult::AtEnd;
      view.CurrentScreen = view.CurrentScreen + 1;
      return StepResult::Moved;
    default:
      view.QuitView = true;
      return StepResult::Quit;
  }
}

}  // namespace glintra
