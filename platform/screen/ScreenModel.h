// The local screen: an 80 x 25 PC text screen held in memory. Text written
// "through the console" goes through the ANSI interpreter (PC console and
// BBS-terminal conventions, not xterm's); BIOS-style calls act on the cells
// directly. The model never touches a terminal: the console renderer reads
// its cells and the damage it records.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace glintra {

struct Cell {
  uint8_t Ch = ' ';
  uint8_t Attr = 0x07;  // background x 16 + foreground, bit 7 blink
  bool operator==(const Cell&) const = default;
};

class ScreenModel {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;

  ScreenModel();

  // ANSI interpreter. A sequence split over several writes is interpreted
  // exactly as if it came in one.
  void Write(std::string_view bytes);

  // BIOS-style output, rows and columns 1-based.
  void PutCell(int row, int col, uint8_t ch, uint8_t attr);  // no cursor move
  void Teletype(uint8_t ch);  // at the cursor in the current attribute, moves on
  void SetCursor(int row, int col);  // clamped to the screen
  void ShowCursor(bool shown);
  void SetAttr(uint8_t attr);
  // Printing window: rows top..bottom scroll; writing stays inside it.
  void SetWindow(int top, int bottom);
  void Clear(uint8_t attr);        // whole screen, cursor home of window
  void ClearWindow(uint8_t attr);  // the printing window only

  const Cell& At(int row, int col) const { return cells_[(row - 1) * kCols + (col - 1)]; }
  int CursorRow() const { return row_; }
  int CursorCol() const { return col_; }
  bool CursorShown() const { return cursorShown_; }
  uint8_t Attr() const { return attr_; }
  int WindowTop() const { return top_; }
  int WindowBottom() const { return bottom_; }

  // ScrSave: the 2000 words, character in the low byte, attribute high.
  std::array<uint16_t, 2000> Save() const;

  // Cells changed since the last TakeDamage (index (row-1)*80 + col-1).
  std::bitset<2000> TakeDamage();
  bool Damaged() const { return damage_.any(); }

  // Called for every BEL the interpreter meets (nothing is drawn).
  std::function<void()> OnBell;

 private:
  // implementation state is the implementer's; these are the public facts
  std::array<Cell, 2000> cells_;
  std::bitset<2000> damage_;
  int row_ = 1, col_ = 1;
  int top_ = 1, bottom_ = 25;
  uint8_t attr_ = 0x07;
  bool cursorShown_ = true;
  // interpreter state (implementer may extend)
  struct Parser;
  int savedRow_ = 1, savedCol_ = 1;
  bool wrap_ = true;
  bool bold_ = false, blink_ = false, reverse_ = false, conceal_ = false;
  int fg_ = 7, bg_ = 0;
  int state_ = 0;
  std::string params_;
  char intro_ = 0;
};

// How many bytes of a screen file are art: up to the first Ctrl-Z, or, when
// the file ends in a valid SAUCE record (with its optional COMNT block), up
// to the last Ctrl-Z before that block.
size_t ScreenFileLength(std::string_view file);

}  // namespace glintra
