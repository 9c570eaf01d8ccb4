// The local screen's cells, cursor, printing window, scrolling and the
// damage the renderer reads; the BIOS-style calls act here directly.
#include "ScreenModel.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace glintra {

namespace {

constexpr uint8_t kBlank = ' ';

}  // namespace

ScreenModel::ScreenModel() {
  cells_.fill(Cell{});
  for (int r = 0; r < kRows; ++r) rowStart_[r] = static_cast<uint16_t>(r * kCols);
}

void ScreenModel::PrintRun(const uint8_t* p, size_t n) {
  while (n > 0) {
    IntoWindow();
    const size_t room = static_cast<size_t>(kCols - col_ + 1);
    const size_t k = std::min(n, room);
    const uint8_t attr = attr_;  // a local: cell stores could alias the member
    Cell* c = RowCells(row_) + (col_ - 1);
    for (size_t i = 0; i < k; ++i) c[i] = Cell{p[i], attr};
    const int at = ScreenIndex(row_, col_);
    Damage(at, at + static_cast<int>(k));
    col_ += static_cast<int>(k);
    if (col_ <= kCols) return;  // the run ended inside the row
    if (!wrap_) {
      // Without wrapping everything past the last column lands on it.
      col_ = kCols;
      if (n > k) c[k - 1] = Cell{p[n - 1], attr};
      return;
    }
    p += k;
    n -= k;
    NextLine();
  }
}

void ScreenModel::LineFeed() {
  IntoWindow();
  if (row_ == bottom_) {
    ScrollWindow();
  } else {
    ++row_;
  }
}

void ScreenModel::NextLine() {
  col_ = 1;
  LineFeed();
}

// Rows are reached through rowStart_, so a scroll moves 25 numbers, not
// 4000 bytes: the row that falls off the top becomes the new bottom row.
void ScreenModel::ScrollWindow() {
  const uint16_t gone = rowStart_[top_ - 1];
  if (top_ == 1 && bottom_ == kRows) {  // the whole screen, as art scrolls: 24 numbers in 3 moves
    uint16_t rest[kRows - 1];
    std::memcpy(rest, rowStart_.data() + 1, sizeof rest);
    std::memcpy(rowStart_.data(), rest, sizeof rest);
  } else {
    std::copy(rowStart_.begin() + top_, rowStart_.begin() + bottom_, rowStart_.begin() + top_ - 1);
  }
  rowStart_[bottom_ - 1] = gone;
  FillRow(bottom_, 1, kCols, attr_);
  Damage(ScreenIndex(top_, 1), ScreenIndex(bottom_, kCols) + 1);
}

void ScreenModel::FillRow(int row, int first, int last, uint8_t attr) {
  // Eight blank cells at a time, then four: a row is cleared on every scroll.
  const uint64_t four = (uint64_t{kBlank} | uint64_t{attr} << 8) * 0x0001000100010001u;
  Cell* c = RowCells(row) + (first - 1);
  Cell* const stop = RowCells(row) + last;
  static_assert(sizeof(Cell) == 2 && std::is_trivially_copyable_v<Cell>);
  const uint64_t eight[2] = {four, four};
  for (; stop - c >= 8; c += 8) std::memcpy(static_cast<void*>(c), eight, sizeof eight);
  for (; stop - c >= 4; c += 4) std::memcpy(static_cast<void*>(c), &four, sizeof four);
  for (; c < stop; ++c) *c = Cell{kBlank, attr};
  Damage(ScreenIndex(row, first), ScreenIndex(row, last) + 1);
}

void ScreenModel::FillRows(int top, int bottom, uint8_t attr) {
  for (int row = top; row <= bottom; ++row) FillRow(row, 1, kCols, attr);
}

void ScreenModel::PutCell(int row, int col, uint8_t ch, uint8_t attr) {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return;
  Cell& at = RowCells(row)[col - 1];
  const Cell cell{ch, attr};
  if (at == cell) return;
  at = cell;
  const int i = ScreenIndex(row, col);
  Damage(i, i + 1);
}

// The BIOS teletype: CR, LF, BS and BEL act, everything else is drawn, and
// it always wraps, whatever the interpreter's wrap mode.
void ScreenModel::Teletype(uint8_t ch) {
  switch (ch) {
    case 0x07:
      if (OnBell) OnBell();
      return;
    case 0x08:
      if (col_ > 1) --col_;
      return;
    case 0x0A:
      LineFeed();
      return;
    case 0x0D:
      col_ = 1;
      return;
    default:
      break;
  }
  IntoWindow();
  RowCells(row_)[col_ - 1] = Cell{ch, attr_};
  const int i = ScreenIndex(row_, col_);
  Damage(i, i + 1);
  if (++col_ > kCols) NextLine();
}

void ScreenModel::SetCursor(int row, int col) {
  row_ = Clamp(row, 1, kRows);
  col_ = Clamp(col, 1, kCols);
}

void ScreenModel::ShowCursor(bool shown) { cursorShown_ = shown; }

void ScreenModel::SetWindow(int top, int bottom) {
  top = Clamp(top, 1, kRows);
  bottom = Clamp(bottom, 1, kRows);
  if (top > bottom) return;
  top_ = top;
  bottom_ = bottom;
}

void ScreenModel::Clear(uint8_t attr) {
  FillRows(1, kRows, attr);
  row_ = top_;
  col_ = 1;
}

void ScreenModel::ClearWindow(uint8_t attr) {
  FillRows(top_, bottom_, attr);
  row_ = top_;
  col_ = 1;
}

std::array<uint16_t, 2000> ScreenModel::Save() const {
  std::array<uint16_t, 2000> words{};
  for (int row = 1; row <= kRows; ++row) {
    const Cell* c = RowCells(row);
    for (int col = 1; col <= kCols; ++col) {
      words[ScreenIndex(row, col)] = static_cast<uint16_t>(c[col - 1].Ch | c[col - 1].Attr << 8);
    }
  }
  return words;
}

std::bitset<2000> ScreenModel::TakeDamage() {
  FlushRuns();
  runsFrom_ = runsTo_ = 0;
  std::bitset<2000> out;
  for (int w = 0; w < kDamageWords; ++w) {
    for (uint64_t bits = damage_[w]; bits != 0; bits &= bits - 1) {
      out.set(w * 64 + __builtin_ctzll(bits));
    }
    damage_[w] = 0;
  }
  return out;
}

bool ScreenModel::Damaged() const {
  return runsTo_ != runsFrom_ ||
         std::any_of(damage_.begin(), damage_.end(), [](uint64_t w) { return w != 0; });
}

}  // namespace glintra
