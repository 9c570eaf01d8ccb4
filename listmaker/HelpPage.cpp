// The one-page help window of F1 and the " Help " item.
#include "ListMaker.h"
#include "WindowKit.h"

namespace glintra {
namespace {

// Identifies this window in each Win call below, from opening to closing; it must not match a
// window that is open at the same time.
constexpr int kHelpWindow = 2;
constexpr uint8_t kHelpFrame = 0x5B, kHelpText = 0x5E, kHelpPageNumber = 0x5F;

struct HelpLine {
  int Column, Row;
  const char* Text;
  uint8_t Color;
};
// Text is broken by hand, one entry per screen row. Column 6 indents the first line of a
// paragraph, and a gap in the row numbers, such as 7, leaves a blank line. Changed wording must be
// broken again to fit the window.
const HelpLine kHelpLines[] = {
    {6, 1, "Enter the name of the ANSI files, in the order you want them to be", kHelpText},
    {1, 2, "displayed in the door.  NOTE:  You do not have to enter the file", kHelpText},
    {1, 3, "extentions, BUT the files on disk must be saved with the extention", kHelpText},
    {1, 4, ".ANS  this is very important.  For example:  In this program you", kHelpText},
    {1, 5, "would enter in ANSIONE as the first ANSI and save it to disk.  But,", kHelpText},
    {1, 6, "on disk the actual ANSI file must be saved as ANSIONE.ANS.", kHelpText},
    {6, 8, "If you have to delete a file, simply blank it out and save it to", kHelpText},
    {1, 9, "disk.  If you delete a file that falls between two other files, the", kHelpText},
    {1, 10, "program will automatically reorder the files into the correct places.", kHelpText},
    {30, 15, "Page 1 of 1.", kHelpPageNumber},
};

}  // namespace

// Blocks until KitWaitKey returns, then closes the window; there is no paging, so the whole text
// must fit at once.
void ShowHelp() {
  WinOpen(3, 3, 77, 21, kWinSingle | kWinShadow | kWinShadowKeep | kWinExpand, kHelpFrame, "HELP",
          kHelpWindow);
  WinSetColor(kHelpWindow, kHelpText);
  WinClear(kHelpWindow);
  for (const HelpLine& line : kHelpLines) {
    WinPrint(kHelpWindow, line.Column, line.Row, line.Color, line.Text);
  }
  KitWaitKey();
  WinClose(kHelpWindow);
}

}  // namespace glintra
