// Where a viewing pass starts and how the bookmark follows the caller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Gallery.h"
#include "Viewer.h"

namespace glintra {
namespace {

// Replays viewing passes without a terminal. For each row of a table, StartPass sets up one
// ViewerState, UpdateBookmark runs before each screen is recorded, the first included, and
// StepView applies the keys one by one. The screens, bookmarks and notices gathered on the way
// must match the row. Two smaller tests cover the flags a step leaves behind and how a number is
// read from text.
struct PassCase {
  const char* name;
  int galleryCount;
  int visitBookmark;         // Bookmark from earlier passes of this visit
  std::string bookmarkText;  // as PLAYERS.DAT (or the last pass) left it
  char passKey;              // B or S
  std::string commands;      // N, P, Q
  std::vector<int> screens;  // screens shown, in order
  std::vector<int> marks;    // Bookmark as each was shown
  std::string notices;       // b: "Beginning of ANSI's!", e: "End of ANSI's!"
};

// The rows tell two ways of counting apart. With S the bookmark is the furthest screen reached:
// from 5, NPN shows 6, 7, 6, 7 and marks 6, 7, 7, 7. With B it grows by one on each step forward,
// even onto a screen already seen: from 0, NPN shows 1, 2, 1, 2 and marks 1, 2, 2, 3. A step back
// leaves it alone in both.
const PassCase kPasses[] = {
    {"S with bookmark 0 starts at screen 1", 12, 0, "0  ", 'S', "Q", {1}, {1}, ""},
    {"S with bookmark 5 of 12 starts at 6", 12, 0, "5  ", 'S', "Q", {6}, {6}, ""},
    {"S with bookmark 12 of 12 shows 12", 12, 0, "12 ", 'S', "Q", {12}, {12}, ""},
    {"S with a bookmark past the end shows the last", 12, 0, "99 ", 'S', "Q", {12}, {12}, ""},
    {"S, N, P, N", 12, 0, "5  ", 'S', "NPNQ", {6, 7, 6, 7}, {6, 7, 7, 7}, ""},
    {"S re-walking seen screens does not grow",
     12,
     0,
     "5  ",
     'S',
     "PPNQ",
     {6, 5, 4, 5},
     {6, 6, 6, 6},
     ""},
    {"B, N, N on the first pass", 10, 0, "0  ", 'B', "NNQ", {1, 2, 3}, {1, 2, 3}, ""},
    {"B, N, P, N on the first pass", 10, 0, "0  ", 'B', "NPNQ", {1, 2, 1, 2}, {1, 2, 2, 3}, ""},
    {"B on a later pass counts on from the visit's bookmark",
     10,
     3,
     "3",
     'B',
     "NQ",
     {1, 2},
     {4, 5},
     ""},
    {"S on a later pass goes on after this visit's bookmark", 10, 3, "3", 'S', "Q", {4}, {4}, ""},
    {"the last screen sets the bookmark to the count",
     3,
     0,
     "0  ",
     'B',
     "NNQ",
     {1, 2, 3},
     {1, 2, 3},
     ""},
    {"gallery of one with B", 1, 0, "0  ", 'B', "NPQ", {1}, {1}, "eb"},
    {"gallery of one with S", 1, 0, "0  ", 'S', "NPQ", {1}, {1}, "eb"},
    {"gallery of one with S and bookmark 1", 1, 0, "1  ", 'S', "Q", {1}, {1}, ""},
    {"P on screen 1 and N on the last ask again", 2, 0, "0  ", 'B', "PNNQ", {1, 2}, {1, 2}, "be"},
    {"a damaged negative bookmark starts at screen 1", 12, 0, "-5 ", 'S', "Q", {1}, {1}, ""},
    {"a blank bookmark field starts at screen 1", 12, 0, "   ", 'S', "Q", {1}, {1}, ""},
};

TEST(ViewerTest, PassesShowScreensAndMoveTheBookmark) {
  for (const PassCase& c : kPasses) {
    SCOPED_TRACE(c.name);
    ViewerState view;
    view.Bookmark = c.visitBookmark;
    view.BookmarkText = c.bookmarkText;
    StartPass(view, c.passKey, c.galleryCount);
    EXPECT_EQ(view.FromStart, c.passKey == 'B');

    std::vector<int> screens, marks;
    std::string notices;
    // The bookmark moves before it is recorded, so each mark already counts the screen it stands
    // beside. The text must follow without padding: "5  " going in reads "6" after the first
    // screen.
    auto show = [&] {
      UpdateBookmark(view, c.galleryCount);
      screens.push_back(view.CurrentScreen);
      marks.push_back(view.Bookmark);
      EXPECT_EQ(view.BookmarkText, std::to_string(view.Bookmark));
    };
    show();
    for (char command : c.commands) {
      StepResult result = StepView(view, command, c.galleryCount);
      // A refused step adds a notice but no screen or mark. PNNQ in a gallery of two gives "be"
      // and only screens 1 and 2.
      if (result == StepResult::Moved) show();
      if (result == StepResult::AtBeginning) notices += 'b';
      if (result == StepResult::AtEnd) notices += 'e';
      if (result == StepResult::Quit) break;
    }
    EXPECT_TRUE(view.QuitView);
    EXPECT_EQ(screens, c.screens);
    EXPECT_EQ(marks, c.marks);
    EXPECT_EQ(notices, c.notices);
  }
}

TEST(ViewerTest, PriorMarksTheStepAndQuitLeavesThePositionAlone) {
  ViewerState view;
  view.CurrentScreen = 4;
  EXPECT_EQ(StepView(view, 'P', 9), StepResult::Moved);
  EXPECT_TRUE(view.MovedBack);
  EXPECT_EQ(view.CurrentScreen, 3);
  // MovedBack is still set from the step before, so this also shows that quitting clears it.
  EXPECT_EQ(StepView(view, 'Q', 9), StepResult::Quit);
  EXPECT_FALSE(view.MovedBack);
  EXPECT_EQ(view.CurrentScreen, 3);
}

// Blanks are skipped even between digits, so "1 0 0" is 100. Reading stops at the first character
// that cannot belong to the number, and text without digits gives 0.
TEST(ViewerTest, BasicValReadsTheLeadingNumber) {
  struct {
    const char* text;
    double value;
  } cases[] = {{"7  ", 7}, {"  12", 12}, {"1 0 0", 100}, {"", 0},   {"abc", 0},
               {"3x", 3},  {"-5", -5},   {"2.5", 2.5},   {"+4", 4}, {"-", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_DOUBLE_EQ(BasicVal(c.text), c.value);
  }
}

}  // namespace
}  // namespace glintra
