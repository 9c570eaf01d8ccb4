// The local screen: an 80 x 25 PC text screen held in memory. Text written
// "through the console" goes through the ANSI interpreter (PC console and
// BBS-terminal conventions, not xterm's; AnsiInterpreter.cpp); BIOS-style
// calls act on the cells directly (ScreenModel.cpp). The model never touches
// a terminal: the console renderer reads its cells and the damage it records.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ScreenFile.h"  // screen files go with the screen for most callers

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
  static constexpr int kCells = kRows * kCols;

  ScreenModel();

  // ANSI interpreter. A sequence split over several writes is interpreted
  // exactly as if it came in one.
  // Writes from a line are mostly a byte or a few: a lone byte is mostly
  // taken right here (see AnsiInterpreter.cpp for the rest).
  void Write(std::string_view bytes) {
    auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    if (bytes.size() == 1 && WriteByte(*p)) return;
    if (bytes.size() <= kStageMax) {
      WriteStaged(p, p + bytes.size());
    } else {
      WriteLong(p, p + bytes.size());
    }
  }
  // The same interpreter with none of Write's shortcuts: every byte through
  // the state machine. Slower, and the same result: the tests and the fuzzer
  // hold Write to it.
  void WriteStepped(std::string_view bytes);

  // BIOS-style output, rows and columns 1-based.
  void PutCell(int row, int col, uint8_t ch, uint8_t attr);  // no cursor move
  void Teletype(uint8_t ch);         // at the cursor in the current attribute, moves on
  void SetCursor(int row, int col);  // clamped to the screen
  void ShowCursor(bool shown);
  // Also the interpreter's colour state: a later SGR builds on this attribute.
  void SetAttr(uint8_t attr);
  // Printing window: rows top..bottom scroll; writing stays inside it. The
  // interpreter and Teletype first bring a cursor that lies outside the
  // window to its nearest row. Out-of-range rows are clamped; a window with
  // top below bottom is refused.
  void SetWindow(int top, int bottom);
  void Clear(uint8_t attr);        // whole screen, cursor home of window
  void ClearWindow(uint8_t attr);  // the printing window only, cursor home of window

  const Cell& At(int row, int col) const { return cells_[rowStart_[row - 1] + (col - 1)]; }
  int CursorRow() const { return row_; }
  int CursorCol() const { return col_; }
  bool CursorShown() const { return cursorShown_; }
  uint8_t Attr() const { return attr_; }
  int WindowTop() const { return top_; }
  int WindowBottom() const { return bottom_; }
  bool WrapOn() const { return wrap_; }

  // ScrSave: the 2000 words, character in the low byte, attribute high.
  std::array<uint16_t, 2000> Save() const;

  // Cells written since the last TakeDamage (index (row-1)*80 + col-1).
  std::bitset<2000> TakeDamage();
  bool Damaged() const;

  // Called for every BEL the interpreter (or Teletype) meets (nothing is drawn).
  std::function<void()> OnBell;

  // Parser states; public only so that the transition tables in
  // AnsiInterpreter.cpp can name them.
  enum class State : uint8_t {
    kGround,
    kEscape,
    kEscInter,
    kCsiEntry,
    kCsiParam,
    kCsiInter,
    kCsiIgnore,
    kOscString,
    kOtherString,
    kCount
  };

 private:
  static constexpr int kMaxParams = 16;
  static constexpr int kDamageWords = (kCells + 63) / 64;

  // Interpreter pieces.
  static constexpr uint16_t kParamMax = 9999;
  bool WriteByte(uint8_t b);
  void WriteLong(const uint8_t* p, const uint8_t* end);
  void WriteStaged(const uint8_t* p, const uint8_t* end);
  template <bool kPadded>
  [[gnu::always_inline]] void Feed(const uint8_t* p, const uint8_t* end);
  const uint8_t* NearEnd(const uint8_t* p, const uint8_t* end);
  const uint8_t* TakeHeld(const uint8_t* p, const uint8_t* end);
  static bool IsParamByte(uint8_t b);
  bool HoldParam(uint8_t b);
  uint8_t HeldParam(int i) const;
  void FinishHeld(uint8_t final);
  void ReleaseHeld();
  const uint8_t* PrintFrom(const uint8_t* p, const uint8_t* end);
  const uint8_t* PrintShortRun(const uint8_t* p, const uint8_t* end);
  const uint8_t* PrintKnownRun(const uint8_t* p, int n, const uint8_t* end);
  const uint8_t* PlainCsi(const uint8_t* p, const uint8_t* end);
  const uint8_t* PaddedCsi(const uint8_t* p, const uint8_t* end);
  const uint8_t* CsiInOne(const uint8_t* p, const uint8_t* end);
  const uint8_t* MemoSgr(const uint8_t* params);
  void SgrByKey(uint64_t lo, uint64_t hi, int n);
  void Step(uint8_t b);
  void Control(uint8_t b, bool drawOthers);
  void CsiReset();
  void CsiParam(uint8_t b);
  void CsiDispatch(uint8_t final);
  int ParamCount() const;
  int Param(int i, int dflt) const;  // 0 and missing count as dflt
  void CursorUp();
  void CursorDown();
  void CursorForward();
  void CursorBack();
  void CursorTo();
  void EraseDisplay();
  void EraseInLine();
  void SaveCursor();
  void RestoreCursor();
  void ModeSet();
  void ModeReset();
  void SetModes(bool on);
  void Sgr();

  // Screen pieces.
  void PrintRun(const uint8_t* p, size_t n);  // glyphs at the cursor, wrap rules
  void IntoWindow();
  void LineFeed();
  void NextLine();  // column 1 of the next row, scrolling at the window bottom
  void ScrollWindow();
  void FillRow(int row, int first, int last, uint8_t attr);  // columns first..last
  void FillRows(int top, int bottom, uint8_t attr);
  void Damage(int from, int to);     // screen indexes, to exclusive
  void DamageRun(int from, int to);  // the same, put off while runs follow on
  void FlushRuns();
  Cell* RowCells(int row) { return &cells_[rowStart_[row - 1]]; }
  const Cell* RowCells(int row) const { return &cells_[rowStart_[row - 1]]; }
  static int ScreenIndex(int row, int col) { return (row - 1) * kCols + (col - 1); }
  static int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

  std::array<Cell, kCells> cells_;          // the rows in any order
  std::array<uint16_t, kRows> rowStart_{};  // where each screen row's cells begin
  std::array<uint64_t, kDamageWords> damage_{};
  // Runs of glyphs that follow on from each other, as art is written, are
  // marked in damage_ as one range when the next run starts elsewhere (or
  // the damage is asked for): cells [runsFrom_, runsTo_).
  int runsFrom_ = 0, runsTo_ = 0;
  int row_ = 1, col_ = 1;
  int top_ = 1, bottom_ = 25;
  uint8_t attr_ = 0x07;
  bool cursorShown_ = true;

  // Interpreter state.
  State state_ = State::kGround;
  int savedRow_ = 1, savedCol_ = 1;
  bool wrap_ = true;
  uint16_t sgr_ = 7;  // colours and flags SGR builds on, packed (see the source)
  std::array<uint16_t, kMaxParams> params_{};
  int paramCount_ = 0;       // parameters begun so far
  uint32_t subParams_ = 0;   // bit i: parameter i had ':' sub-parameters
  bool inSubParam_ = false;  // after ':' the digits belong to a sub-parameter
  char prefix_ = 0;          // private marker '<', '=', '>' or '?'
  bool hasInter_ = false;    // intermediate bytes: a sequence we do not act on

  // A plain sequence (ESC [ digits and semicolons) that a write ended in, held
  // back for the fast path until its final byte comes; the parser is in
  // ground state meanwhile. heldLen_ counts the ESC, the '[' and up to 16
  // parameter bytes, which heldKey_ keeps as MemoSgr's key has them.
  static constexpr int kHeldParams = 16;
  static constexpr int kStageMax = 128;  // writes up to this long are staged
  int heldLen_ = 0;
  std::array<uint64_t, 2> heldKey_{};

  // What the plain SGR sequences seen so far do, by their parameter bytes
  // (see MemoSgr). A key of all ones is never a sequence: slots start empty.
  struct SgrMemo {
    uint64_t Lo = ~uint64_t{0}, Hi = ~uint64_t{0};
    uint16_t Keep = 0xFFFF, Set = 0;
  };
  static constexpr int kSgrMemoBits = 9;  // room for the hundred or so an art pack uses
  static constexpr size_t kSgrMemoSlots = size_t{1} << kSgrMemoBits;
  // Made on the first sequence (12 KiB that a model nothing is written to,
  // as a door's with no local screen, never needs).
  std::unique_ptr<std::array<SgrMemo, kSgrMemoSlots>> sgrMemo_;

  friend struct ParserTables;
};

// Mostly the cursor is in the window already: a test, not a store per run.
[[gnu::always_inline]] inline void ScreenModel::IntoWindow() {
  if (row_ < top_ || row_ > bottom_) [[unlikely]] row_ = Clamp(row_, top_, bottom_);
}

[[gnu::always_inline]] inline void ScreenModel::Damage(int from, int to) {
  const int firstWord = from >> 6, lastWord = (to - 1) >> 6;
  const uint64_t head = ~uint64_t{0} << (from & 63);
  const uint64_t tail = ~uint64_t{0} >> (63 - ((to - 1) & 63));
  if (firstWord == lastWord) {  // the usual short run
    damage_[firstWord] |= head & tail;
    return;
  }
  damage_[firstWord] |= head;
  for (int w = firstWord + 1; w < lastWord; ++w) damage_[w] = ~uint64_t{0};
  damage_[lastWord] |= tail;
}

[[gnu::always_inline]] inline void ScreenModel::FlushRuns() {
  if (runsTo_ != runsFrom_) Damage(runsFrom_, runsTo_);
}

[[gnu::always_inline]] inline void ScreenModel::DamageRun(int from, int to) {
  if (from != runsTo_) {
    FlushRuns();
    runsFrom_ = from;
  }
  runsTo_ = to;
}

[[gnu::always_inline]] inline bool ScreenModel::IsParamByte(uint8_t b) {
  return (b >= '0' && b <= '9') || b == ';';
}

// Parameter byte i of the held sequence goes where MemoSgr's key has it.
[[gnu::always_inline]] inline bool ScreenModel::HoldParam(uint8_t b) {
  const int i = heldLen_ - 2;
  if (i == kHeldParams) return false;
  heldKey_[i >> 3] |= uint64_t{b} << ((i & 7) * 8);
  ++heldLen_;
  return true;
}

// A write of one byte, taken here when it is a glyph that stays inside the
// row and the window, a CR or LF, the ESC that starts a sequence or a byte
// that adds to the held one; false for everything else.
[[gnu::always_inline]] inline bool ScreenModel::WriteByte(uint8_t b) {
  if (heldLen_ != 0) {
    if (heldLen_ == 1) {
      if (b != '[') return false;
      heldLen_ = 2;
      return true;
    }
    if (IsParamByte(b)) return HoldParam(b);
    if (b != 'm') return false;
    FinishHeld(b);
    return true;
  }
  if (state_ != State::kGround) return false;
  if (b >= 0x20) {
    const int row = row_, col = col_;
    if (col >= kCols || row < top_ || row > bottom_) return false;
    const int at = ScreenIndex(row, col);
    col_ = col + 1;
    damage_[at >> 6] |= uint64_t{1} << (at & 63);
    const uint16_t cell = static_cast<uint16_t>(b | attr_ << 8);
    std::memcpy(static_cast<void*>(RowCells(row) + (col - 1)), &cell, sizeof cell);
    return true;
  }
  if (b == 0x1B) {
    heldKey_ = {};
    heldLen_ = 1;
    return true;
  }
  if (b == '\r') {
    col_ = 1;
    return true;
  }
  if (b == '\n') {
    LineFeed();
    return true;
  }
  return false;
}

}  // namespace glintra
