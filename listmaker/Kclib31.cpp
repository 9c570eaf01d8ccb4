/*
 * Turns run-time error numbers into texts and shows them in a box. ErrorMessage looks the number
 * up in a table and adds it to the text, and ErrorBox draws that message in a window and waits for
 * a key.
 */
#include "Kclib31.h"

#include <string_view>

#include "WindowKit.h"

namespace glintra {
namespace {

struct ErrorText {
  int Number;
  const char* Text;
};
// Each text ends in "Code " because the number is appended directly. The gallery check cuts these
// texts at their first period, so the description itself must not contain one.
constexpr ErrorText kErrorTexts[] = {
    {6, "Overflow.  Code "},
    {7, "Out of memory.  Code "},
    {14, "Out of string space.  Code "},
    {17, "Cannot continue.  Code "},
    {24, "Device timeout.  Code "},
    {25, "Device fault.  Code "},
    {27, "Out of paper.  Code "},
    {51, "Internal error.  Code "},
    {52, "Bad file name.  Code "},
    {54, "Bad file mode.  Code "},
    {55, "File already open.  Code "},
    {57, "Device I/O error.  Code "},
    {58, "File already exists.  Code "},
    {59, "Bad record length.  Code "},
    {61, "Disk full.  Code "},
    {62, "Input past end of file.  Code "},
    {63, "Bad record number.  Code "},
    {64, "Bad file name.  Code "},
    {67, "Too many files.  Code "},
    {68, "Device unavailable.  Code "},
    {70, "Permission denied.  Code "},
    {71, "Disk not ready.  Code "},
    {72, "Disk-media error.  Code "},
    {75, "Path/File access error.  Code "},
    {76, "Path not found.  Code "},
    {81, "Invalid name.  Code "},
    {85, "No current record.  Code "},
    {88, "Database needs repair.  Code "},
};
constexpr const char* kOtherError = "Code ";

constexpr int kErrorWindow = 12;
constexpr uint8_t kErrorFrame = 0x3E, kErrorText = 0x3F, kOkButton = 0x3C;

// The OK button in code page 437: ╔════════╗ / ║   OK   ║ / ╚════════╝.
const std::string_view kOkLines[] = {
    "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB",
    "\xBA   OK   \xBA",
    "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC",
};

// STR$: a number with a leading blank when it is not negative.
std::string Str(int n) { return (n >= 0 ? " " : "") + std::to_string(n); }

}  // namespace

// 70 gives "Permission denied.  Code  70", with Str adding the second blank before the number. A
// number not in the table falls back to "Code " and the number.
std::string ErrorMessage(int errorNumber) {
  const char* text = kOtherError;
  for (const ErrorText& e : kErrorTexts) {
    if (e.Number == errorNumber) text = e.Text;
  }
  return text + Str(errorNumber);
}

void ErrorBox(int errorNumber) {
  std::string message = ErrorMessage(errorNumber);
  KitBeep();
  WinOpen(18, 8, 62, 16, kWinSingle | kWinShadow | kWinExpand, kErrorFrame, "DOS ERROR",
          kErrorWindow);
  WinSetColor(kErrorWindow, kErrorText);
  WinClear(kErrorWindow);
  WinPrint(kErrorWindow, 1, 1, kErrorText, message);
  // Draws the button on rows 3 to 5. It is only a picture: the wait below ends the box.
  for (int i = 0; i < 3; ++i) WinPrint(kErrorWindow, 16, 3 + i, kOkButton, kOkLines[i]);
  KitWaitKey();
  WinClose(kErrorWindow);
}

}  // namespace glintra
