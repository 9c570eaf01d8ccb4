// The one seam between the list maker's window kit and a real terminal.
// The kit keeps its own 80 x 25 grid of code page 437 cells and hands it
// over whole; the terminal draws the cells that changed and turns what the
// sysop presses and clicks into DOS key codes and mouse reports.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace glintra {

inline constexpr int kKitRows = 25;
inline constexpr int kKitCols = 80;

struct KitCell {
  uint8_t Ch = ' ';
  uint8_t Attr = 0x07;  // background x 16 + foreground, bit 7 blink
  bool operator==(const KitCell&) const = default;
};
using KitGrid = std::array<std::array<KitCell, kKitCols>, kKitRows>;

// DOS key codes: an ordinary key is its character, an extended key its
// scan code x 256.
namespace dos_key {
inline constexpr int kBackspace = 8, kTab = 9, kEnter = 13, kEscape = 27;
inline constexpr int kShiftTab = 0x0F00;
inline constexpr int kF1 = 0x3B00, kF2 = 0x3C00, kF3 = 0x3D00, kF4 = 0x3E00, kF9 = 0x4300,
                     kF10 = 0x4400;
inline constexpr int kHome = 0x4700, kUp = 0x4800, kPgUp = 0x4900, kLeft = 0x4B00, kRight = 0x4D00,
                     kEnd = 0x4F00, kDown = 0x5000, kPgDn = 0x5100, kIns = 0x5200, kDel = 0x5300,
                     kCtrlLeft = 0x7300, kCtrlRight = 0x7400;
inline constexpr int kF11 = 0x8500, kF12 = 0x8600;
inline constexpr int FunctionKey(int n) { return (0x3B + n - 1) << 8; }  // F1 to F10
}  // namespace dos_key

enum class CursorShape { Hidden, Block, Underline };

struct KitCursor {
  int Row = 0, Col = 0;  // 0-based screen cell
  CursorShape Shape = CursorShape::Hidden;
  bool operator==(const KitCursor&) const = default;
};

// Mouse buttons as the kit counts them: bit 0 left, bit 1 right, bit 2 middle.
enum class MouseAction { Press, Release, Move };
struct MouseReport {
  MouseAction Action = MouseAction::Move;
  int Button = 0;    // the button pressed or released (1, 2 or 4); 0 for a move
  int X = 0, Y = 0;  // 0-based screen cell
};

struct KitEvent {
  enum class Kind { None, Key, Mouse, HangUp };
  Kind What = Kind::None;
  int Key = 0;  // a character's code page 437 byte, or scan code x 256
  MouseReport Mouse;
};

class KitTerminal {
 public:
  virtual ~KitTerminal() = default;
  // Shows cells and cursor, sending only what differs from what is shown.
  virtual void Draw(const KitGrid& cells, const KitCursor& cursor) = 0;
  // The next key or mouse report, waiting up to timeoutMs (-1: no limit).
  // Kind::None when the time ran out (or a resize was handled).
  virtual KitEvent ReadEvent(int timeoutMs) = 0;
  virtual void Beep() = 0;
  virtual void Pause(int ms) = 0;
  virtual int64_t Millis() = 0;
  // Gives the terminal back on a cleared screen, with closingLine (if not
  // empty) printed on its first line in the terminal's plain colours.
  virtual void Finish(const std::string& closingLine) = 0;
};

// The controlling terminal through ncursesw; nullptr (with the reason on
// stderr) when standard input and output are no terminal.
std::unique_ptr<KitTerminal> OpenCursesTerminal();

}  // namespace glintra
