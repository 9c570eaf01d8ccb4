// The ANSI interpreter of the local screen: the parser's transition tables,
// the state machine and what each control sequence does to the screen.
#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>

#include "ScreenModel.h"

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
  // The commands without a marker, indexed by final byte - 40h.
  using Run = void (ScreenModel::*)();
  static const std::array<Run, 0x3F> kPlain;
};

namespace {

// ANSI numbers its colours red-green-blue by bit, the PC blue-green-red.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The colour state SGR builds on, packed: foreground and background as PC
// colours 0-7 and four flags. Each SGR number is a mask of bits it keeps and
// the bits it sets; the attribute byte of every state is looked up.
constexpr int kFgShift = 0, kBgShift = 3;
constexpr uint16_t kFgMask = 7 << kFgShift, kBgMask = 7 << kBgShift;
constexpr uint16_t kBold = 1 << 6, kBlink = 1 << 7, kReverse = 1 << 8, kConceal = 1 << 9;
constexpr int kSgrStates = 1 << 10;
constexpr int kSgrCount = 50;

struct SgrEffect {
  uint16_t keep = 0xFFFF;
  uint16_t set = 0;
};

constexpr std::array<SgrEffect, kSgrCount> BuildSgr() {
  std::array<SgrEffect, kSgrCount> t{};
  auto on = [&t](int v, uint16_t bit) { t[v] = {static_cast<uint16_t>(~bit), bit}; };
  auto off = [&t](int v, uint16_t bit) { t[v] = {static_cast<uint16_t>(~bit), 0}; };
  t[0] = {0, 7 << kFgShift};
  on(1, kBold);
  on(5, kBlink);
  on(7, kReverse);
  on(8, kConceal);
  off(22, kBold);
  off(25, kBlink);
  off(27, kReverse);
  for (int c = 0; c < 8; ++c) {
    t[30 + c] = {static_cast<uint16_t>(~kFgMask), static_cast<uint16_t>(kAnsiToPc[c] << kFgShift)};
    t[40 + c] = {static_cast<uint16_t>(~kBgMask), static_cast<uint16_t>(kAnsiToPc[c] << kBgShift)};
  }
  t[39] = {static_cast<uint16_t>(~kFgMask), 7 << kFgShift};
  t[49] = {static_cast<uint16_t>(~kBgMask), 0};
  return t;
}
constexpr std::array<SgrEffect, kSgrCount> kSgr = BuildSgr();

// Reverse swaps the colours, bold then brightens the foreground, concealed
// text takes the background colour.
constexpr std::array<uint8_t, kSgrStates> BuildAttrOfSgr() {
  std::array<uint8_t, kSgrStates> t{};
  for (int s = 0; s < kSgrStates; ++s) {
    int fg = (s & kFgMask) >> kFgShift, bg = (s & kBgMask) >> kBgShift;
    if (s & kReverse) std::swap(fg, bg);
    if (s & kBold) fg |= 8;
    if (s & kConceal) fg = bg;
    t[s] = static_cast<uint8_t>(bg << 4 | fg | ((s & kBlink) ? 0x80 : 0));
  }
  return t;
}
constexpr std::array<uint8_t, kSgrStates> kAttrOfSgr = BuildAttrOfSgr();

// Applies SGR numbers one at a time, in order. Each number keeps some bits
// of the state and sets others, so a whole sequence comes to one mask of bits
// kept and one of bits set, whatever the state it is applied to.
struct SgrBuilder {
  uint16_t keep = 0xFFFF;
  uint16_t set = 0;
  int skip = 0;           // arguments of an extended colour still to pass over
  bool extended = false;  // the number before was 38 or 48

  void Add(int v, bool hasSubParams = false) {
    if (skip > 0) {
      --skip;
      return;
    }
    if (extended) {
      // Extended colours are not ours to show, but their arguments must not
      // be taken for attributes (the 5 of 38;5;n is no blink).
      extended = false;
      if (v == 5 || v == 2) {
        skip = v == 5 ? 1 : 3;
        return;
      }
    }
    if (v < kSgrCount) {
      keep &= kSgr[v].keep;
      set = static_cast<uint16_t>((set & kSgr[v].keep) | kSgr[v].set);
    }
    extended = (v == 38 || v == 48) && !hasSubParams;
  }
  uint16_t Apply(uint16_t sgr) const { return static_cast<uint16_t>((sgr & keep) | set); }
};

// The SGR of the parameter bytes (digits and semicolons) p[0..n-1].
SgrBuilder SgrOfParams(const uint8_t* p, int n, int maxParams, int paramMax) {
  SgrBuilder sgr;
  int count = 0, v = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] == ';') {
      if (count++ < maxParams) sgr.Add(v);
      v = 0;
    } else {
      v = v < 1000 ? v * 10 + (p[i] - '0') : paramMax;
    }
  }
  if (count < maxParams) sgr.Add(v);
  return sgr;
}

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
const std::array<ParserTables::Run, 0x3F> ParserTables::kPlain = [] {
  std::array<Run, 0x3F> plain{};
  for (const Command& c : kCommands) {
    if (c.prefix == 0) plain[c.final - 0x40] = c.run;
  }
  return plain;
}();

// Bytes come from a line a few at a time, often one by one, so what a short
// write costs matters as much as the speed through a whole screen. Write
// takes a lone glyph, CR or ESC, or a byte that adds to a held sequence, by
// itself (WriteByte); a short write is copied aside (WriteStaged), a long one
// taken where it lies (WriteLong). A plain sequence cut by the end of a write
// is held (see TakeHeld) rather than stepped through the state machine.
[[gnu::noinline]] void ScreenModel::WriteLong(const uint8_t* p, const uint8_t* end) {
  if (heldLen_ != 0) p = TakeHeld(p, end);
  Feed<false>(p, end);
}

namespace {

// memcpy for the few bytes of a short write, in fixed-size moves that stay
// inside both buffers.
[[gnu::always_inline]] inline void CopyShort(uint8_t* to, const uint8_t* from, size_t n) {
  if (n >= 16) {
    for (size_t i = 0; i + 16 < n; i += 16) std::memcpy(to + i, from + i, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else {
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

}  // namespace

// A short write is copied behind the held sequence, if there is one, with
// zeros after it, so that it runs as one piece from the held ESC on and
// MemoSgr may look 16 bytes ahead anywhere in it.
[[gnu::noinline]] void ScreenModel::WriteStaged(const uint8_t* p, const uint8_t* end) {
  constexpr size_t kHeldBytes = 2 + kHeldParams, kPadding = 32;
  uint8_t stage[kHeldBytes + kStageMax + kPadding];
  stage[0] = 0x1B;  // held or not: the write's bytes go after heldLen_ of these
  stage[1] = '[';
  std::memcpy(stage + 2, heldKey_.data(), kHeldParams);
  uint8_t* const at = stage + heldLen_;
  heldLen_ = 0;
  const auto n = static_cast<size_t>(end - p);
  CopyShort(at, p, n);
  std::memset(at + n, 0, kPadding);
  Feed<true>(stage, at + n);
}

// 16 parameter bytes after ESC [ for MemoSgr to look at.
constexpr int kMemoReach = 2 + 16;

// kPadded: at least 32 readable bytes follow end.
template <bool kPadded>
[[gnu::always_inline]] inline void ScreenModel::Feed(const uint8_t* p, const uint8_t* end) {
  while (p < end) {
    if (state_ == State::kGround) {
      if (*p >= 0x20) {
        p = kPadded ? PrintShortRun(p, end) : PrintFrom(p, end);
        continue;
      }
      if (*p == 0x1B) {
        if (kPadded) {
          p = PaddedCsi(p, end);
          continue;
        }
        if (end - p < kMemoReach) {
          p = NearEnd(p, end);
          continue;
        }
        if (const uint8_t* q = PlainCsi(p, end)) {
          p = q;
          continue;
        }
      } else if (*p == '\r') {  // every line of art ends in CR LF
        col_ = 1;
        ++p;
        continue;
      } else if (*p == '\n') {  // as the state machine takes it, without its two lookups
        LineFeed();
        ++p;
        continue;
      }
    }
    Step(*p++);
  }
}

// An ESC among the last bytes of a write, too close to its end for MemoSgr to
// look at 16 bytes: the parameter bytes are gathered one by one into the same
// key. A plain sequence that runs to the end of the write is held.
const uint8_t* ScreenModel::NearEnd(const uint8_t* p, const uint8_t* end) {
  if (end - p >= 2 && p[1] == '[') {
    std::array<uint64_t, 2> key{};
    const uint8_t* q = p + 2;
    int n = 0;  // fewer than 16: the write ends first
    for (; q < end && IsParamByte(*q); ++q, ++n) key[n >> 3] |= uint64_t{*q} << ((n & 7) * 8);
    if (q == end) {
      heldKey_ = key;
      heldLen_ = 2 + n;
      return end;
    }
    if (*q == 'm') {
      SgrByKey(key[0], key[1], n);
      return q + 1;
    }
    if (const uint8_t* r = CsiInOne(p, end)) return r;
  }
  return TakeHeld(p, end);  // a lone ESC held, or a sequence for the state machine
}

// Adds bytes to the held sequence (an ESC in ground state starts it). A final
// byte completes it, and it acts as if it had come in one write; the end of
// the write leaves it held; any other byte, or a 17th parameter byte, sends
// the held bytes through the state machine, which then takes that byte in the
// usual way. Returns where the bytes not taken begin.
[[gnu::noinline]] const uint8_t* ScreenModel::TakeHeld(const uint8_t* p, const uint8_t* end) {
  for (; p < end; ++p) {
    const uint8_t b = *p;
    if (heldLen_ == 0) {  // the ESC
      heldKey_ = {};
      heldLen_ = 1;
      continue;
    }
    if (heldLen_ == 1) {
      if (b == '[') {
        heldLen_ = 2;
        continue;
      }
    } else if (IsParamByte(b)) {
      if (HoldParam(b)) continue;
    } else if (b >= 0x40 && b <= 0x7E) {
      FinishHeld(b);
      return p + 1;
    }
    ReleaseHeld();
    return p;
  }
  return p;
}

uint8_t ScreenModel::HeldParam(int i) const {
  return static_cast<uint8_t>(heldKey_[i >> 3] >> ((i & 7) * 8));
}

[[gnu::noinline]] void ScreenModel::FinishHeld(uint8_t final) {
  const int n = heldLen_ - 2;
  heldLen_ = 0;
  if (final == 'm' && n < kHeldParams) {
    SgrByKey(heldKey_[0], heldKey_[1], n);
    return;
  }
  std::array<uint8_t, kMemoReach + 1> seq{0x1B, '['};
  for (int i = 0; i < n; ++i) seq[2 + i] = HeldParam(i);
  seq[2 + n] = final;
  PlainCsi(seq.data(), seq.data() + seq.size());  // a complete plain sequence: taken
}

void ScreenModel::WriteStepped(std::string_view bytes) {
  ReleaseHeld();
  for (const char b : bytes) Step(static_cast<uint8_t>(b));
}

void ScreenModel::ReleaseHeld() {
  const int n = heldLen_;
  if (n == 0) return;
  heldLen_ = 0;
  Step(0x1B);
  if (n >= 2) Step('[');
  for (int i = 0; i < n - 2; ++i) Step(HeldParam(i));
}

#if defined(__SSE2__)
// A run of glyphs with 16 bytes to look at from anywhere in it (a padded
// write): found and written 16 cells at a time while it stays well inside its
// row, the cells past its end written back as they were; the last few columns
// of a row, and wrapping, are PrintFrom's.
[[gnu::always_inline]] inline const uint8_t* ScreenModel::PrintShortRun(const uint8_t* p,
                                                                        const uint8_t* end) {
  IntoWindow();
  const int first = col_;
  int col = first;
  Cell* const row = RowCells(row_);
  const __m128i attr = _mm_set1_epi8(static_cast<char>(attr_));
  for (;;) {
    if (col > kCols - 16) {
      if (col == first) return PrintFrom(p, end);
      if (*p < 0x20) break;  // the run ended with a whole block: nothing for PrintFrom
      DamageRun(ScreenIndex(row_, first), ScreenIndex(row_, col));
      col_ = col;
      return PrintFrom(p, end);
    }
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i control =
        _mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8(0x1F)), _mm_set1_epi8(0x1F));
    const unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(control));
    auto* cells = reinterpret_cast<__m128i*>(row + (col - 1));
    const __m128i new0 = _mm_unpacklo_epi8(bytes, attr), new1 = _mm_unpackhi_epi8(bytes, attr);
    if (stops == 0) {  // 16 glyphs, and the zeros after a padded write are still ahead
      _mm_storeu_si128(cells, new0);
      _mm_storeu_si128(cells + 1, new1);
      p += 16;
      col += 16;
      continue;
    }
    const int n = __builtin_ctz(stops);  // in a padded write the zeros after it stop it too
    const __m128i count = _mm_set1_epi16(static_cast<int16_t>(n));
    const __m128i take0 = _mm_cmpgt_epi16(count, _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
    const __m128i take1 = _mm_cmpgt_epi16(count, _mm_setr_epi16(8, 9, 10, 11, 12, 13, 14, 15));
    const __m128i old0 = _mm_loadu_si128(cells), old1 = _mm_loadu_si128(cells + 1);
    _mm_storeu_si128(cells,
                     _mm_or_si128(_mm_and_si128(take0, new0), _mm_andnot_si128(take0, old0)));
    _mm_storeu_si128(cells + 1,
                     _mm_or_si128(_mm_and_si128(take1, new1), _mm_andnot_si128(take1, old1)));
    col += n;
    p += n;
    break;
  }
  DamageRun(ScreenIndex(row_, first), ScreenIndex(row_, col));
  col_ = col;
  return p;
}

// n glyphs at p, fewer than 16, with 16 bytes readable from p: one write of
// 16 cells that keeps those past the glyphs, when the 16 fit in the row;
// PrintFrom's near the end of the row.
[[gnu::always_inline]] inline const uint8_t* ScreenModel::PrintKnownRun(const uint8_t* p, int n,
                                                                        const uint8_t* end) {
  IntoWindow();
  const int first = col_;
  if (first > kCols - 15) return PrintFrom(p, end);
  Cell* const cells = RowCells(row_) + (first - 1);
  const __m128i attr = _mm_set1_epi8(static_cast<char>(attr_));
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i count = _mm_set1_epi16(static_cast<int16_t>(n));
  const __m128i take0 = _mm_cmpgt_epi16(count, _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
  const __m128i take1 = _mm_cmpgt_epi16(count, _mm_setr_epi16(8, 9, 10, 11, 12, 13, 14, 15));
  auto* const to = reinterpret_cast<__m128i*>(cells);
  const __m128i old0 = _mm_loadu_si128(to), old1 = _mm_loadu_si128(to + 1);
  _mm_storeu_si128(to, _mm_or_si128(_mm_and_si128(take0, _mm_unpacklo_epi8(bytes, attr)),
                                    _mm_andnot_si128(take0, old0)));
  _mm_storeu_si128(to + 1, _mm_or_si128(_mm_and_si128(take1, _mm_unpackhi_epi8(bytes, attr)),
                                        _mm_andnot_si128(take1, old1)));
  DamageRun(ScreenIndex(row_, first), ScreenIndex(row_, first + n));
  col_ = first + n;
  return p + n;
}
#else
inline const uint8_t* ScreenModel::PrintShortRun(const uint8_t* p, const uint8_t* end) {
  return PrintFrom(p, end);
}
inline const uint8_t* ScreenModel::PrintKnownRun(const uint8_t* p, int, const uint8_t* end) {
  return PrintFrom(p, end);
}
#endif

// Art is mostly short runs of glyphs between colour changes: a run is
// copied straight into its row, up to the first control byte or the end of
// the row, whichever comes first.
[[gnu::always_inline]] inline const uint8_t* ScreenModel::PrintFrom(const uint8_t* p,
                                                                    const uint8_t* end) {
  IntoWindow();
  const uint8_t attr = attr_;  // a local: cell stores could alias the member
  Cell* cells = RowCells(row_);
  const int first = col_;
  const uint8_t* stop = end - p > kCols - first + 1 ? p + (kCols - first + 1) : end;
  Cell* c = cells + (first - 1);
  while (p < stop && *p >= 0x20) {
    const uint16_t cell = static_cast<uint16_t>(*p++ | attr << 8);  // one store per cell
    std::memcpy(static_cast<void*>(c++), &cell, sizeof cell);
  }
  const int col = first + static_cast<int>(c - (cells + (first - 1)));
  DamageRun(ScreenIndex(row_, first), ScreenIndex(row_, col));
  if (col <= kCols) {
    col_ = col;
  } else if (wrap_) {
    NextLine();
  } else {
    // Without wrapping everything past the last column lands on it.
    col_ = kCols;
    const uint8_t* q = p;
    while (q < end && *q >= 0x20) ++q;
    if (q != p) cells[kCols - 1] = Cell{q[-1], attr};
    p = q;
  }
  return p;
}

namespace {

// The 16 bytes after "ESC [": how many of them, from the first, are digits
// and semicolons, and those bytes with zeros after them as a key (no
// parameter byte is zero, so equal keys are equal parameter lists); and which
// of the 16 are controls, for the glyphs that follow a colour change.
struct ParamScan {
  int n;
  uint64_t lo, hi;
  unsigned controls;  // bit i: byte i is below 20h (none marked without SSE2)
};

[[gnu::always_inline]] inline ParamScan ScanParams(const uint8_t* params) {
  ParamScan scan{};
#if defined(__SSE2__)
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(params));
  const __m128i digit = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
  const __m128i isSemicolon = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(';'));
  const unsigned other =
      ~static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(isDigit, isSemicolon))) & 0xFFFFu;
  scan.n = other == 0 ? 16 : __builtin_ctz(other);
  scan.controls = static_cast<unsigned>(_mm_movemask_epi8(
      _mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8(0x1F)), _mm_set1_epi8(0x1F))));
  const __m128i below =
      _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(scan.n)),
                     _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  const __m128i key = _mm_and_si128(bytes, below);
  std::memcpy(&scan.lo, &key, 8);
  std::memcpy(&scan.hi, reinterpret_cast<const char*>(&key) + 8, 8);
#else
  while (scan.n < 16 &&
         ((params[scan.n] >= '0' && params[scan.n] <= '9') || params[scan.n] == ';')) {
    const int i = scan.n++;
    (i < 8 ? scan.lo : scan.hi) |= uint64_t{params[i]} << ((i & 7) * 8);
  }
#endif
  return scan;
}

}  // namespace

// Art repeats a few dozen colour sequences thousands of times. With 16 bytes
// to look at after "ESC [", the parameter bytes are found in one go; a plain
// SGR (digits and semicolons, then 'm') is looked up by those bytes in a
// small memo of what it does, worked out on its first sighting. Anything
// else returns nullptr for the general path.
[[gnu::always_inline]] inline const uint8_t* ScreenModel::MemoSgr(const uint8_t* params) {
  const ParamScan scan = ScanParams(params);
  if (scan.n == 16 || params[scan.n] != 'm') return nullptr;
  SgrByKey(scan.lo, scan.hi, scan.n);
  return params + scan.n + 1;
}

// A plain SGR of n < 16 parameter bytes, given as MemoSgr's key (the bytes in
// order from the low end, zeros after them): its effect from the memo.
[[gnu::always_inline]] inline void ScreenModel::SgrByKey(uint64_t lo, uint64_t hi, int n) {
  // One multiply of the two halves folded: nearly every key fits in lo, and
  // the art's hundred-odd sequences fall in fewer shared slots than with the
  // two-multiply mix, whose collisions kept sending a few back to SgrOfParams.
  const size_t slot = static_cast<size_t>(((lo ^ hi) * 0x9E3779B97F4A7C15u) >> (64 - kSgrMemoBits));
  if (!sgrMemo_) [[unlikely]] {
    sgrMemo_ = std::make_unique<std::array<SgrMemo, kSgrMemoSlots>>();
  }
  SgrMemo& memo = (*sgrMemo_)[slot];
  if (memo.Lo != lo || memo.Hi != hi) {
    uint8_t params[16];
    std::memcpy(params, &lo, 8);
    std::memcpy(params + 8, &hi, 8);
    const SgrBuilder sgr = SgrOfParams(params, n, kMaxParams, kParamMax);
    memo = SgrMemo{lo, hi, sgr.keep, sgr.set};
  }
  sgr_ = static_cast<uint16_t>((sgr_ & memo.Keep) | memo.Set);
  attr_ = kAttrOfSgr[sgr_];
}

// The sequences art is made of, ESC [ digits-and-semicolons final, taken in
// one go when the whole sequence is in this write. Anything else (a marker,
// an intermediate, a control inside, the end of the write) returns nullptr
// and the bytes go through the state machine, which gives the same result.
[[gnu::always_inline]] inline const uint8_t* ScreenModel::PlainCsi(const uint8_t* p,
                                                                   const uint8_t* end) {
  if (end - p < 3 || p[1] != '[') return nullptr;
  if (end - p >= kMemoReach) {
    if (const uint8_t* q = MemoSgr(p + 2)) return q;
  }
  return CsiInOne(p, end);
}

// An ESC in a padded write (see WriteStaged): as PlainCsi, and a plain
// sequence that runs to the end of the write is held at once. Art is a colour
// change, a few glyphs, the next colour change: when the glyphs after an SGR
// end inside the 16 bytes already looked at, they are written from what that
// look found, and the next step does not wait for a look of its own.
[[gnu::always_inline]] inline const uint8_t* ScreenModel::PaddedCsi(const uint8_t* p,
                                                                    const uint8_t* end) {
  if (p[1] == '[') {  // a zero after the write when the ESC is its last byte
    const ParamScan scan = ScanParams(p + 2);
    const uint8_t* stop = p + 2 + scan.n;
    if (*stop == 'm' && scan.n < 16) {  // the zeros are no 'm'
      SgrByKey(scan.lo, scan.hi, scan.n);
      const unsigned after = scan.controls >> (scan.n + 1);  // bit 0: the byte after the 'm'
      if ((after & 1) == 0 && after != 0) return PrintKnownRun(stop + 1, __builtin_ctz(after), end);
      return stop + 1;
    }
    if (stop == end) {  // the zeros after the write stopped the scan
      heldKey_ = {scan.lo, scan.hi};
      heldLen_ = 2 + scan.n;
      return end;
    }
    if (const uint8_t* q = CsiInOne(p, end)) return q;
  }
  return TakeHeld(p, end);  // a lone ESC held, or a sequence for the state machine
}

// ESC [ digits-and-semicolons final, all in this write, or nullptr.
[[gnu::always_inline]] inline const uint8_t* ScreenModel::CsiInOne(const uint8_t* p,
                                                                   const uint8_t* end) {
  int count = 0;  // semicolons so far
  int v = 0;
  bool any = false;
  SgrBuilder sgr;  // in case this is SGR, whose numbers are applied as they come
  for (const uint8_t* q = p + 2; q < end; ++q) {
    const uint8_t b = *q;
    if (b >= '0' && b <= '9') {
      v = v < 1000 ? v * 10 + (b - '0') : kParamMax;
      any = true;
    } else if (b == ';') {
      if (count < kMaxParams) {
        params_[count] = static_cast<uint16_t>(v);
        sgr.Add(v);
      }
      ++count;
      v = 0;
      any = true;
    } else if (b >= 0x40 && b <= 0x7E) {
      if (b == 'm') {  // nearly every sequence in art: its colours are already worked out
        if (count < kMaxParams) sgr.Add(v);
        sgr_ = sgr.Apply(sgr_);
        attr_ = kAttrOfSgr[sgr_];
        return q + 1;
      }
      if (count < kMaxParams) params_[count] = static_cast<uint16_t>(v);
      paramCount_ = any ? std::min(count + 1, kMaxParams + 1) : 0;
      subParams_ = 0;
      prefix_ = 0;
      hasInter_ = false;
      CsiDispatch(b);
      return q + 1;
    } else {
      return nullptr;
    }
  }
  return nullptr;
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
  if (prefix_ == 0) {
    if (const auto run = ParserTables::kPlain[final - 0x40]) (this->*run)();
    return;
  }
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
  switch (ParamCount() ? params_[0] : 0) {
    case 0:
      FillRow(row_, col_, kCols, attr_);
      break;
    case 1:
      FillRow(row_, 1, col_, attr_);
      break;
    case 2:
      FillRow(row_, 1, kCols, attr_);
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
  SgrBuilder sgr;
  const int n = std::max(1, ParamCount());
  for (int i = 0; i < n; ++i) {
    sgr.Add(i < ParamCount() ? params_[i] : 0, (subParams_ & (1u << i)) != 0);
  }
  sgr_ = sgr.Apply(sgr_);
  attr_ = kAttrOfSgr[sgr_];
}

void ScreenModel::SetAttr(uint8_t attr) {
  attr_ = attr;
  sgr_ = static_cast<uint16_t>((attr & 7) << kFgShift | ((attr >> 4) & 7) << kBgShift |
                               ((attr & 8) ? kBold : 0) | ((attr & 0x80) ? kBlink : 0));
}

}  // namespace glintra
