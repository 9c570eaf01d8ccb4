#include "ScreenModel.h"

#include <algorithm>
#include <cstring>

namespace glintra {

namespace {

// What a byte does in a parser state. The interpreter is the classic
// VT500-style machine cut down to what a PC console understands: rows of
// (byte range, action, next state) per state, expanded once into a 256-entry
// table per state so that every byte costs one lookup.
enum class Act : uint8_t {
  kIgnore,       // consumed, no effect
  kPrint,        // draw the byte's glyph
  kExecute,      // a C0 byte in text: its action, or its glyph
  kExecuteSeq,   // a C0 byte inside a sequence: its action, never a glyph
  kCsiEnter,     // ESC [ : a fresh parameter list
  kParam,        // digit, ';' or ':'
  kPrefix,       // private marker '<' '=' '>' '?'
  kInter,        // intermediate byte
  kCsiDispatch,  // final byte of a control sequence
  kAbortPrint,   // a byte that cannot belong to the sequence ends it and is drawn
};

using State = ScreenModel::State;

struct Transition {
  Act act;
  State next;
};

struct Row {
  uint8_t first, last;
  Act act;
  State next;  // kCount: stay in the same state
};
constexpr State kStay = State::kCount;

using StateTable = std::array<Transition, 256>;
using Tables = std::array<StateTable, static_cast<size_t>(State::kCount)>;

// The C0 bytes inside any escape or control sequence.
constexpr Row kSeqC0[] = {
    {0x00, 0x17, Act::kExecuteSeq, kStay},      {0x18, 0x18, Act::kIgnore, State::kGround},
    {0x19, 0x19, Act::kExecuteSeq, kStay},      {0x1A, 0x1A, Act::kIgnore, State::kGround},
    {0x1B, 0x1B, Act::kIgnore, State::kEscape}, {0x1C, 0x1F, Act::kExecuteSeq, kStay},
    {0x7F, 0x7F, Act::kIgnore, kStay},          {0x80, 0xFF, Act::kAbortPrint, State::kGround},
};
constexpr Row kGround[] = {
    {0x00, 0x1F, Act::kExecute, kStay},
    {0x1B, 0x1B, Act::kIgnore, State::kEscape},
    {0x20, 0xFF, Act::kPrint, kStay},
};
constexpr Row kEscape[] = {
    {0x20, 0x2F, Act::kInter, State::kEscInter},   {0x30, 0x7E, Act::kIgnore, State::kGround},
    {'P', 'P', Act::kIgnore, State::kOtherString}, {'X', 'X', Act::kIgnore, State::kOtherString},
    {'[', '[', Act::kCsiEnter, State::kCsiEntry},  {']', ']', Act::kIgnore, State::kOscString},
    {'^', '_', Act::kIgnore, State::kOtherString},
};
constexpr Row kEscInter[] = {
    {0x20, 0x2F, Act::kIgnore, kStay},
    {0x30, 0x7E, Act::kIgnore, State::kGround},
};
constexpr Row kCsiEntry[] = {
    {0x20, 0x2F, Act::kInter, State::kCsiInter},
    {0x30, 0x3B, Act::kParam, State::kCsiParam},
    {0x3C, 0x3F, Act::kPrefix, State::kCsiParam},
    {0x40, 0x7E, Act::kCsiDispatch, State::kGround},
};
constexpr Row kCsiParam[] = {
    {0x20, 0x2F, Act::kInter, State::kCsiInter},
    {0x30, 0x3B, Act::kParam, kStay},
    {0x3C, 0x3F, Act::kIgnore, State::kCsiIgnore},
    {0x40, 0x7E, Act::kCsiDispatch, State::kGround},
};
constexpr Row kCsiInter[] = {
    {0x20, 0x2F, Act::kIgnore, kStay},
    {0x30, 0x3F, Act::kIgnore, State::kCsiIgnore},
    {0x40, 0x7E, Act::kCsiDispatch, State::kGround},
};
constexpr Row kCsiIgnore[] = {
    {0x20, 0x3F, Act::kIgnore, kStay},
    {0x40, 0x7E, Act::kIgnore, State::kGround},
};
// Strings (OSC, DCS, SOS, PM, APC) are swallowed up to their terminator:
// ESC (normally the ESC \ string terminator), or BEL for OSC.
constexpr Row kOscString[] = {
    {0x00, 0x1F, Act::kIgnore, kStay},          {0x07, 0x07, Act::kIgnore, State::kGround},
    {0x18, 0x18, Act::kIgnore, State::kGround}, {0x1A, 0x1A, Act::kIgnore, State::kGround},
    {0x1B, 0x1B, Act::kIgnore, State::kEscape}, {0x20, 0xFF, Act::kIgnore, kStay},
};
constexpr Row kOtherString[] = {
    {0x00, 0xFF, Act::kIgnore, kStay},
    {0x18, 0x18, Act::kIgnore, State::kGround},
    {0x1A, 0x1A, Act::kIgnore, State::kGround},
    {0x1B, 0x1B, Act::kIgnore, State::kEscape},
};

template <size_t N>
constexpr void Apply(StateTable& t, State self, const Row (&rows)[N]) {
  for (const Row& r : rows) {
    for (int b = r.first; b <= r.last; ++b) t[b] = {r.act, r.next == kStay ? self : r.next};
  }
}

// Later rows override earlier ones, so each state lists its general ranges
// first and the exceptions after them.
constexpr Tables Build() {
  Tables all{};
  auto of = [&all](State s) -> StateTable& { return all[static_cast<size_t>(s)]; };
  Apply(of(State::kGround), State::kGround, kGround);
  Apply(of(State::kEscape), State::kEscape, kSeqC0);
  Apply(of(State::kEscape), State::kEscape, kEscape);
  Apply(of(State::kEscInter), State::kEscInter, kSeqC0);
  Apply(of(State::kEscInter), State::kEscInter, kEscInter);
  Apply(of(State::kCsiEntry), State::kCsiEntry, kSeqC0);
  Apply(of(State::kCsiEntry), State::kCsiEntry, kCsiEntry);
  Apply(of(State::kCsiParam), State::kCsiParam, kSeqC0);
  Apply(of(State::kCsiParam), State::kCsiParam, kCsiParam);
  Apply(of(State::kCsiInter), State::kCsiInter, kSeqC0);
  Apply(of(State::kCsiInter), State::kCsiInter, kCsiInter);
  Apply(of(State::kCsiIgnore), State::kCsiIgnore, kSeqC0);
  Apply(of(State::kCsiIgnore), State::kCsiIgnore, kCsiIgnore);
  Apply(of(State::kOscString), State::kOscString, kOscString);
  Apply(of(State::kOtherString), State::kOtherString, kOtherString);
  return all;
}

constexpr Tables kTables = Build();

}  // namespace

struct ParserTables {
  // Control sequences we act on, sorted by final byte and private marker.
  struct Command {
    uint8_t final;
    char prefix;
    void (ScreenModel::*run)();
  };
  static const Command kCommands[];
  static const size_t kCommandCount;
};

namespace {

constexpr uint16_t kParamMax = 9999;
// ANSI numbers its colours red-green-blue by bit, the PC blue-green-red.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint8_t kBlank = ' ';

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

const ParserTables::Command ParserTables::kCommands[] = {
    {'A', 0, &ScreenModel::CursorUp},      {'B', 0, &ScreenModel::CursorDown},
    {'C', 0, &ScreenModel::CursorForward}, {'D', 0, &ScreenModel::CursorBack},
    {'H', 0, &ScreenModel::CursorTo},      {'J', 0, &ScreenModel::EraseDisplay},
    {'K', 0, &ScreenModel::EraseInLine},   {'f', 0, &ScreenModel::CursorTo},
    {'h', '=', &ScreenModel::ModeSet},     {'h', '?', &ScreenModel::ModeSet},
    {'l', '=', &ScreenModel::ModeReset},   {'l', '?', &ScreenModel::ModeReset},
    {'m', 0, &ScreenModel::Sgr},           {'s', 0, &ScreenModel::SaveCursor},
    {'u', 0, &ScreenModel::RestoreCursor},
};
const size_t ParserTables::kCommandCount = std::size(kCommands);

ScreenModel::ScreenModel() { cells_.fill(Cell{}); }

// ---------------------------------------------------------------------------
// Interpreter

void ScreenModel::Write(std::string_view bytes) {
  auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint8_t* end = p + bytes.size();
  while (p < end) {
    if (state_ == State::kGround && *p >= 0x20) {
      // Art is mostly runs of glyphs between colour changes: take them whole.
      const uint8_t* q = p + 1;
      while (q < end && *q >= 0x20) ++q;
      PrintRun(p, static_cast<size_t>(q - p));
      p = q;
      continue;
    }
    Step(*p++);
  }
}

void ScreenModel::Step(uint8_t b) {
  const Transition t = kTables[static_cast<size_t>(state_)][b];
  state_ = t.next;
  switch (t.act) {
    case Act::kIgnore:
      break;
    case Act::kPrint:
      PrintRun(&b, 1);
      break;
    case Act::kExecute:
      Control(b, true);
      break;
    case Act::kExecuteSeq:
      Control(b, false);
      break;
    case Act::kCsiEnter:
      CsiReset();
      break;
    case Act::kParam:
      CsiParam(b);
      break;
    case Act::kPrefix:
      prefix_ = static_cast<char>(b);
      break;
    case Act::kInter:
      hasInter_ = true;
      break;
    case Act::kCsiDispatch:
      CsiDispatch(b);
      break;
    case Act::kAbortPrint:
      PrintRun(&b, 1);
      break;
  }
}

void ScreenModel::Control(uint8_t b, bool drawOthers) {
  switch (b) {
    case 0x00:
      break;
    case 0x07:
      if (OnBell) OnBell();
      break;
    case 0x08:
      if (col_ > 1) --col_;
      break;
    case 0x09:
      col_ = std::min(kCols, ((col_ - 1) / 8 + 1) * 8 + 1);
      break;
    case 0x0A:
      LineFeed();
      break;
    case 0x0C:
      ClearWindow(attr_);
      break;
    case 0x0D:
      col_ = 1;
      break;
    default:
      if (drawOthers) PrintRun(&b, 1);
      break;
  }
}

void ScreenModel::CsiReset() {
  params_.fill(0);
  paramCount_ = 0;
  subParams_ = 0;
  prefix_ = 0;
  hasInter_ = false;
  inSubParam_ = false;
}

void ScreenModel::CsiParam(uint8_t b) {
  if (paramCount_ == 0) paramCount_ = 1;
  const int i = paramCount_ - 1;
  if (b == ';') {
    ++paramCount_;
    inSubParam_ = false;
    if (paramCount_ > kMaxParams + 1) paramCount_ = kMaxParams + 1;
  } else if (b == ':') {
    inSubParam_ = true;
    if (i < kMaxParams) subParams_ |= 1u << i;
  } else if (!inSubParam_ && i < kMaxParams) {
    const int v = params_[i] * 10 + (b - '0');
    params_[i] = static_cast<uint16_t>(std::min<int>(v, kParamMax));
  }
}

int ScreenModel::ParamCount() const { return std::min(paramCount_, kMaxParams); }

int ScreenModel::Param(int i, int dflt) const {
  if (i >= ParamCount() || params_[i] == 0) return dflt;
  return params_[i];
}

void ScreenModel::CsiDispatch(uint8_t final) {
  if (hasInter_) return;
  const auto* begin = ParserTables::kCommands;
  const auto* end = begin + ParserTables::kCommandCount;
  const auto* it =
      std::lower_bound(begin, end, std::pair{final, prefix_},
                       [](const ParserTables::Command& c, std::pair<uint8_t, char> k) {
                         return c.final != k.first ? c.final < k.first : c.prefix < k.second;
                       });
  if (it != end && it->final == final && it->prefix == prefix_) (this->*(it->run))();
}

void ScreenModel::CursorUp() {
  IntoWindow();
  row_ = std::max(top_, row_ - Param(0, 1));
}

void ScreenModel::CursorDown() {
  IntoWindow();
  row_ = std::min(bottom_, row_ + Param(0, 1));
}

void ScreenModel::CursorForward() { col_ = std::min(kCols, col_ + Param(0, 1)); }

void ScreenModel::CursorBack() { col_ = std::max(1, col_ - Param(0, 1)); }

void ScreenModel::CursorTo() {
  row_ = Clamp(Param(0, 1), top_, bottom_);
  col_ = Clamp(Param(1, 1), 1, kCols);
}

// Every form of ESC[J clears the window, as the PC console driver does.
void ScreenModel::EraseDisplay() { ClearWindow(attr_); }

void ScreenModel::EraseInLine() {
  IntoWindow();
  const int line = (row_ - 1) * kCols;
  switch (ParamCount() ? params_[0] : 0) {
    case 0:
      Fill(line + col_ - 1, line + kCols, attr_);
      break;
    case 1:
      Fill(line, line + col_, attr_);
      break;
    case 2:
      Fill(line, line + kCols, attr_);
      break;
    default:
      break;
  }
}

void ScreenModel::SaveCursor() {
  savedRow_ = row_;
  savedCol_ = col_;
}

void ScreenModel::RestoreCursor() {
  row_ = savedRow_;
  col_ = savedCol_;
  IntoWindow();
}

void ScreenModel::ModeSet() { SetModes(true); }
void ScreenModel::ModeReset() { SetModes(false); }

void ScreenModel::SetModes(bool on) {
  for (int i = 0; i < ParamCount(); ++i) {
    if (params_[i] == 7) wrap_ = on;
  }
}

void ScreenModel::Sgr() {
  const int n = std::max(1, ParamCount());
  for (int i = 0; i < n; ++i) {
    const int v = i < ParamCount() ? params_[i] : 0;
    switch (v) {
      case 0:
        bold_ = blink_ = reverse_ = conceal_ = false;
        fg_ = 7;
        bg_ = 0;
        break;
      case 1:
        bold_ = true;
        break;
      case 5:
        blink_ = true;
        break;
      case 7:
        reverse_ = true;
        break;
      case 8:
        conceal_ = true;
        break;
      case 22:
        bold_ = false;
        break;
      case 25:
        blink_ = false;
        break;
      case 27:
        reverse_ = false;
        break;
      case 39:
        fg_ = 7;
        break;
      case 49:
        bg_ = 0;
        break;
      case 38:
      case 48:
        // Extended colours are not ours to show, but their arguments must
        // not be taken for attributes (the 5 of 38;5;n is no blink).
        if (!(subParams_ & (1u << i)) && i + 1 < n) {
          if (params_[i + 1] == 5)
            i += 2;
          else if (params_[i + 1] == 2)
            i += 4;
        }
        break;
      default:
        if (v >= 30 && v <= 37)
          fg_ = kAnsiToPc[v - 30];
        else if (v >= 40 && v <= 47)
          bg_ = kAnsiToPc[v - 40];
        break;
    }
  }
  UpdateAttr();
}

void ScreenModel::UpdateAttr() {
  int fg = fg_, bg = bg_;
  if (reverse_) std::swap(fg, bg);
  if (bold_) fg |= 8;
  if (conceal_) fg = bg;
  attr_ = static_cast<uint8_t>(bg << 4 | fg | (blink_ ? 0x80 : 0));
}

// ---------------------------------------------------------------------------
// Cells, cursor and window

void ScreenModel::PrintRun(const uint8_t* p, size_t n) {
  while (n > 0) {
    IntoWindow();
    const int at = (row_ - 1) * kCols + (col_ - 1);
    const size_t room = static_cast<size_t>(kCols - col_ + 1);
    const size_t k = std::min(n, room);
    Cell* c = &cells_[at];
    for (size_t i = 0; i < k; ++i) c[i] = Cell{p[i], attr_};
    Damage(at, at + static_cast<int>(k));
    col_ += static_cast<int>(k);
    if (col_ <= kCols) return;  // the run ended inside the row
    if (!wrap_) {
      // Without wrapping everything past the last column lands on it.
      col_ = kCols;
      if (n > k) c[k - 1] = Cell{p[n - 1], attr_};
      return;
    }
    p += k;
    n -= k;
    NextLine();
  }
}

void ScreenModel::IntoWindow() { row_ = Clamp(row_, top_, bottom_); }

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

void ScreenModel::ScrollWindow() {
  const int first = (top_ - 1) * kCols;
  const int last = (bottom_ - 1) * kCols;  // start of the bottom row
  std::memmove(&cells_[first], &cells_[first + kCols], sizeof(Cell) * (last - first));
  for (int i = last; i < last + kCols; ++i) cells_[i] = Cell{kBlank, attr_};
  Damage(first, last + kCols);
}

void ScreenModel::Fill(int from, int to, uint8_t attr) {
  for (int i = from; i < to; ++i) cells_[i] = Cell{kBlank, attr};
  Damage(from, to);
}

void ScreenModel::Damage(int from, int to) {
  while (from < to) {
    const int word = from >> 6, bit = from & 63;
    const int n = std::min(64 - bit, to - from);
    const uint64_t mask = n == 64 ? ~uint64_t{0} : ((uint64_t{1} << n) - 1) << bit;
    damage_[word] |= mask;
    from += n;
  }
}

void ScreenModel::PutCell(int row, int col, uint8_t ch, uint8_t attr) {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return;
  const int at = (row - 1) * kCols + (col - 1);
  const Cell cell{ch, attr};
  if (cells_[at] == cell) return;
  cells_[at] = cell;
  Damage(at, at + 1);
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
  const int at = (row_ - 1) * kCols + (col_ - 1);
  cells_[at] = Cell{ch, attr_};
  Damage(at, at + 1);
  if (++col_ > kCols) NextLine();
}

void ScreenModel::SetCursor(int row, int col) {
  row_ = Clamp(row, 1, kRows);
  col_ = Clamp(col, 1, kCols);
}

void ScreenModel::ShowCursor(bool shown) { cursorShown_ = shown; }

void ScreenModel::SetAttr(uint8_t attr) {
  attr_ = attr;
  fg_ = attr & 7;
  bold_ = (attr & 8) != 0;
  bg_ = (attr >> 4) & 7;
  blink_ = (attr & 0x80) != 0;
  reverse_ = conceal_ = false;
}

void ScreenModel::SetWindow(int top, int bottom) {
  top = Clamp(top, 1, kRows);
  bottom = Clamp(bottom, 1, kRows);
  if (top > bottom) return;
  top_ = top;
  bottom_ = bottom;
}

void ScreenModel::Clear(uint8_t attr) {
  Fill(0, kCells, attr);
  row_ = top_;
  col_ = 1;
}

void ScreenModel::ClearWindow(uint8_t attr) {
  Fill((top_ - 1) * kCols, bottom_ * kCols, attr);
  row_ = top_;
  col_ = 1;
}

std::array<uint16_t, 2000> ScreenModel::Save() const {
  std::array<uint16_t, 2000> words{};
  for (int i = 0; i < kCells; ++i) {
    words[i] = static_cast<uint16_t>(cells_[i].Ch | cells_[i].Attr << 8);
  }
  return words;
}

std::bitset<2000> ScreenModel::TakeDamage() {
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
  return std::any_of(damage_.begin(), damage_.end(), [](uint64_t w) { return w != 0; });
}

// ---------------------------------------------------------------------------
// Screen files

namespace {

constexpr std::string_view kSauceId = "SAUCE00";
constexpr std::string_view kCommentId = "COMNT";
constexpr size_t kSauceSize = 128;
constexpr size_t kSauceCommentCount = 104;  // byte offset in the record
constexpr size_t kCommentLine = 64;
constexpr char kCtrlZ = 0x1A;

// Where the SAUCE block (comments included) starts, or npos.
size_t SauceBlockStart(std::string_view file) {
  if (file.size() < kSauceSize) return std::string_view::npos;
  const size_t record = file.size() - kSauceSize;
  if (file.substr(record, kSauceId.size()) != kSauceId) return std::string_view::npos;
  const size_t lines = static_cast<uint8_t>(file[record + kSauceCommentCount]);
  const size_t comments = kCommentId.size() + lines * kCommentLine;
  // A comment count that does not point at a COMNT block is a common fault
  // of SAUCE writers: the record alone is taken then.
  if (lines > 0 && comments <= record &&
      file.substr(record - comments, kCommentId.size()) == kCommentId) {
    return record - comments;
  }
  return record;
}

}  // namespace

size_t ScreenFileLength(std::string_view file) {
  const size_t block = SauceBlockStart(file);
  if (block == std::string_view::npos) {
    const size_t z = file.find(kCtrlZ);
    return z == std::string_view::npos ? file.size() : z;
  }
  const size_t z = block == 0 ? std::string_view::npos : file.rfind(kCtrlZ, block - 1);
  return z == std::string_view::npos ? block : z;
}

}  // namespace glintra
