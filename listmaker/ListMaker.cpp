/*
 * Runs the form for the list: RunListMaker starts the kit, loads the names, draws the screen and
 * stays in MainLoop until the sysop leaves. The form edits the strings of ScreenNames in place, so
 * a save has nothing to collect first. MainLoop takes one event at a time from FormEdit and then
 * checks the returned key and the mouse together. MakerEnd and KitHangUp cut the run short, and
 * both are caught in RunListMaker so that the terminal is given back.
 */
#include "ListMaker.h"

#include "DosFile.h"
#include "ErrorTrap.h"
#include "WindowKit.h"

namespace glintra {

NameList ScreenNames;

namespace {

constexpr int kListWindow = 1;
constexpr uint8_t kListFrame = 0x1D, kListText = 0x1F;
constexpr uint8_t kFieldInput = 0x70, kFieldMark = 0x70;
constexpr uint8_t kKeyNumber = 0x0E, kKeyLabel = 0x4F;
constexpr uint8_t kPlainText = 0x07;
constexpr char kBlankShown = '_';
const std::string kEntryMask(kNameLength, '}');
constexpr int kRowsPerColumn = 20;
constexpr int kColumnStep = 15;
constexpr int kFirstDot = 3;    // column offset of the first label's full stop
constexpr int kFirstField = 5;  // column offset of the first column of fields

struct KeyBarItem {
  const char* Number;
  const char* Label;
};
constexpr KeyBarItem kKeyBar[10] = {
    {" 1", " Help "}, {" 2", "      "}, {" 3", " Save "}, {" 4", "      "}, {" 5", "      "},
    {" 6", "      "}, {" 7", "      "}, {" 8", "      "}, {" 9", "      "}, {"10", " Exit "},
};

// Key-bar items the mouse works: 0-based screen columns of the label on
// row 25, and the key they stand for.
struct MouseItem {
  int From, To, Key;
};
// Label k of the key bar starts at 0-based column 2 + 8k and is six wide, so F3 (k = 2) covers 18
// to 23. Keep this in step with DrawKeyBar.
constexpr MouseItem kMouseItems[] = {
    {2, 7, dos_key::kF1}, {18, 23, dos_key::kF3}, {74, 79, dos_key::kF10}};
constexpr int kKeyBarRow = 24;  // 0-based
constexpr int kLeftButtonAlone = 1;

// The key a left-button press on the key bar stands for, 0 for none.
int KeyBarKey(const MouseState& m) {
  // WinMouse gives window coordinates inside the list window, but its rows there are just 0 to 21,
  // so 24 can only mean the screen's last row.
  if (m.Buttons != kLeftButtonAlone || m.Y != kKeyBarRow) return 0;
  for (const MouseItem& item : kMouseItems) {
    if (m.X >= item.From && m.X <= item.To) return item.Key;
  }
  return 0;
}

// Runs the form until F10 or the Exit item.
void MainLoop() {
  for (;;) {
    FormResult r = FormEdit();
    if (r.LeaveKind == 1 && r.Key == dos_key::kEnter) {
      // Enter on entry 100 goes to 101, which the form wraps round to entry 1.
      FormGoto(r.Current + 1);
      continue;
    }
    // Reading the mouse also uses up the press, so one click acts once.
    int mouseKey = KeyBarKey(WinMouse(kListWindow));
    auto is = [&](int key) { return r.Key == key || mouseKey == key; };
    if (is(dos_key::kF1)) ShowHelp();
    if (r.Key == dos_key::kF2) KitBeep();
    if (is(dos_key::kF3)) {
      CompactNames();
      SaveNames();
      // Compacting may have moved names between fields, so the form is built afresh; the cursor
      // returns to entry 1.
      BuildScreen();
      continue;
    }
    if (r.Key >= dos_key::kF4 && r.Key <= dos_key::kF9) KitBeep();
    if (is(dos_key::kF10)) return;
  }
}

}  // namespace

int LabelOffset(int r) { return r < 10 ? 2 : 1; }

// Full stops line up at columns 3, 18, 33, 48 and 63. For r = 7 the label 27. is three long and
// starts at 18 + 1 - 3 = 16. The leading blanks are cut off, and the caller prints at LabelOffset
// to make up for them.
std::string LabelLine(int r) {
  std::string line(75, ' ');
  for (int g = 0; g < 5; ++g) {
    std::string label = std::to_string(r + kRowsPerColumn * g) + ".";
    int dot = kFirstDot + kColumnStep * g;
    line.replace(static_cast<size_t>(dot + 1) - label.size(), label.size(), label);
  }
  size_t end = line.find_last_not_of(' ') + 1;
  return line.substr(static_cast<size_t>(LabelOffset(r)),
                     end - static_cast<size_t>(LabelOffset(r)));
}

void DrawKeyBar() {
  KitHideCursor();
  KitWriteAt(25, 1, std::string(79, ' '), kPlainText);
  for (int k = 0; k < 10; ++k) {
    KitWriteAt(25, 1 + 8 * k, kKeyBar[k].Number, kKeyNumber);
    KitWriteAt(25, 3 + 8 * k, kKeyBar[k].Label, kKeyLabel);
  }
}

void BuildScreen() {
  DrawKeyBar();
  WinSetNavKey(3, dos_key::kDown);
  WinSetNavKey(4, dos_key::kUp);
  if (WinIsOpen(kListWindow)) WinClose(kListWindow);
  WinOpen(3, 1, 79, 24, kWinSingle | kWinExpand, kListFrame, "Glintra", kListWindow);
  WinSetColor(kListWindow, kListText);
  WinClear(kListWindow);
  for (int r = 1; r <= kRowsPerColumn; ++r) {
    WinPrint(kListWindow, LabelOffset(r), r, kListText, LabelLine(r));
  }
  FormDefine(kListWindow, kNameCount, 1);
  for (int n = 1; n <= kNameCount; ++n) {
    // Entries run down the columns: n = 45 gives g = 2 and r = 5, so its field starts at column 5
    // + 30 = 35. The option 1 below keeps the loaded text.
    int g = (n - 1) / kRowsPerColumn, r = (n - 1) % kRowsPerColumn + 1;
    FormField(n, kFirstField + kColumnStep * g, r, 1, kEntryMask, &ScreenNames[n - 1], kFieldInput,
              kListText, kFieldMark, kBlankShown);
  }
}

int RunListMaker(std::unique_ptr<KitTerminal> terminal) {
  KitStart(std::move(terminal));
  ErrorCount = 0;
  try {
    ScreenNames.fill(std::string(kNameLength, ' '));
    KitClearScreen();
    // Clears windows and navigation keys, so it has to come before BuildScreen sets them.
    WinInit(5);
    LoadNames();
    BuildScreen();
    MainLoop();
    WinClose(kListWindow);
    KitClearScreen(kPlainText);
    KitEnd(kClosingLine);
    return 0;
  } catch (const MakerEnd& end) {
    KitClearScreen();
    KitEnd("");
    return end.ExitCode;
  } catch (const KitHangUp&) {
    KitEnd("");
    return 1;
  }
}

int ListMakerMain() {
  IgnoreFileSizeSignal();
  auto terminal = OpenCursesTerminal();
  if (!terminal) return 1;
  return RunListMaker(std::move(terminal));
}

}  // namespace glintra
