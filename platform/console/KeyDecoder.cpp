#include "KeyDecoder.h"

#include <algorithm>
#include <array>
#include <optional>

#include "Cp437.h"

namespace glintra {
namespace {

constexpr char kEsc = '\x1b';

// PC scan codes of the extended keys.
enum Scan : uint8_t {
  kF1 = 0x3B,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kHome = 0x47,
  kUp = 0x48,
  kPgUp = 0x49,
  kLeft = 0x4B,
  kRight = 0x4D,
  kEnd = 0x4F,
  kDown = 0x50,
  kPgDn = 0x51,
  kIns = 0x52,
  kDel = 0x53,
  kShiftTab = 0x0F,
};

struct ByNumber {
  int number;
  uint8_t scan;
};
struct ByFinal {
  char final;
  uint8_t scan;
};

// ESC [ n ~ (xterm, VT220, the Linux console).
constexpr ByNumber kCsiTilde[] = {
    {1, kHome}, {2, kIns}, {3, kDel}, {4, kEnd}, {5, kPgUp}, {6, kPgDn},
    {7, kHome}, {8, kEnd}, {11, kF1}, {12, kF2}, {13, kF3},  {14, kF4},
    {15, kF5},  {17, kF6}, {18, kF7}, {19, kF8}, {20, kF9},  {21, kF10},
};

// ESC [ (params) letter; the parameters (modifiers, as in ESC [1;5A) are
// accepted and the base key is given.
constexpr ByFinal kCsiFinal[] = {
    {'A', kUp},       {'B', kDown}, {'C', kRight}, {'D', kLeft}, {'H', kHome}, {'F', kEnd},
    {'Z', kShiftTab}, {'P', kF1},   {'Q', kF2},    {'R', kF3},   {'S', kF4},
};

// ESC O letter (application cursor keys, xterm F1-F4).
constexpr ByFinal kSs3Final[] = {
    {'A', kUp},  {'B', kDown}, {'C', kRight}, {'D', kLeft}, {'H', kHome},
    {'F', kEnd}, {'P', kF1},   {'Q', kF2},    {'R', kF3},   {'S', kF4},
};

// ESC [ [ letter: F1-F5 on the Linux console.
constexpr ByFinal kLinuxFn[] = {
    {'A', kF1}, {'B', kF2}, {'C', kF3}, {'D', kF4}, {'E', kF5},
};

// Alt-letter: the PC scan code of each letter A-Z.
constexpr std::array<uint8_t, 26> kLetterScan = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

std::string Extended(uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }

template <typename Table, typename Key>
std::optional<uint8_t> Find(const Table& table, Key key) {
  for (const auto& row : table) {
    if constexpr (std::is_same_v<Key, int>) {
      if (row.number == key) return row.scan;
    } else {
      if (row.final == key) return row.scan;
    }
  }
  return std::nullopt;
}

bool IsFinal(unsigned char b) { return b >= 0x40 && b <= 0x7E; }

// How a control sequence at the start of text ends.
struct Parsed {
  enum { Incomplete, Done } state = Incomplete;
  size_t length = 0;
  std::string key;  // "" = swallowed
};

// text starts with ESC [ .
Parsed ParseCsi(std::string_view text) {
  Parsed p;
  if (text.size() < 3) return p;
  if (text[2] == '[') {  // Linux console function keys
    if (text.size() < 4) return p;
    p.state = Parsed::Done;
    p.length = 4;
    if (auto s = Find(kLinuxFn, text[3])) p.key = Extended(*s);
    return p;
  }
  size_t i = 2;
  while (i < text.size() && !IsFinal(static_cast<unsigned char>(text[i]))) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 || b > 0x3F) {  // not a sequence after all: drop what came so far
      p.state = Parsed::Done;
      p.length = i;
      return p;
    }
    ++i;
  }
  if (i == text.size()) return p;
  p.state = Parsed::Done;
  p.length = i + 1;
  char final = text[i];
  std::string_view params = text.substr(2, i - 2);
  if (final == '~') {
    int number = 0;
    for (char c : params) {
      if (c < '0' || c > '9') break;
      number = number * 10 + (c - '0');
    }
    if (auto s = Find(kCsiTilde, number)) p.key = Extended(*s);
  } else if (auto s = Find(kCsiFinal, final)) {
    p.key = Extended(*s);
  }
  return p;
}

// text starts with ESC O; modifier digits may stand before the letter.
Parsed ParseSs3(std::string_view text) {
  Parsed p;
  size_t i = 2;
  while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == ';')) ++i;
  if (i == text.size()) return p;
  p.state = Parsed::Done;
  p.length = i + 1;
  if (auto s = Find(kSs3Final, text[i])) p.key = Extended(*s);
  return p;
}

// Bytes of a UTF-8 sequence led by b (1 for a byte that leads none).
size_t Utf8Length(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 1;
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, int64_t nowMs) {
  if (bytes.empty()) return;
  Decode(nowMs);  // what timed out before these bytes came is complete now
  pending_.append(bytes);
  pendingSince_ = nowMs;
  Decode(nowMs);
}

std::string KeyDecoder::Next(int64_t nowMs) {
  Decode(nowMs);
  if (keys_.empty()) return "";
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

int KeyDecoder::PendingTimeout(int64_t nowMs) const {
  if (!keys_.empty()) return 0;
  if (pending_.empty()) return -1;
  int64_t left = pendingSince_ + kEscapeWaitMs - nowMs;
  return static_cast<int>(std::max<int64_t>(0, left));
}

void KeyDecoder::Clear() {
  pending_.clear();
  keys_.clear();
}

void KeyDecoder::Decode(int64_t nowMs) {
  bool timedOut = nowMs - pendingSince_ >= kEscapeWaitMs;
  while (!pending_.empty()) {
    size_t used = DecodeOne(timedOut);
    if (used == 0) break;
    pending_.erase(0, used);
  }
}

// Takes one key (or one swallowed sequence) from the front of pending_;
// returns the bytes used, 0 when they do not make a whole key yet.
size_t KeyDecoder::DecodeOne(bool timedOut) {
  std::string_view text = pending_;
  unsigned char first = static_cast<unsigned char>(text[0]);
  if (first == kEsc) return DecodeEscape(timedOut);
  if (first == 0x7F) {  // the Backspace key of most terminals
    keys_.emplace_back("\x08");
    return 1;
  }
  size_t n = utf8_ ? Utf8Length(first) : 1;
  if (n == 1) {
    keys_.emplace_back(1, static_cast<char>(first));
    return 1;
  }
  if (text.size() < n && !timedOut) {
    for (size_t i = 1; i < text.size(); ++i)
      if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return TakeRawByte();
    return 0;
  }
  char32_t cp = first & (0xFF >> (n + 1));
  for (size_t i = 1; i < n; ++i) {
    unsigned char b = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
    if ((b & 0xC0) != 0x80) return TakeRawByte();
    cp = (cp << 6) | (b & 0x3F);
  }
  int cp437 = UnicodeToCp437(cp);
  if (cp437 >= 0) keys_.emplace_back(1, static_cast<char>(cp437));
  return n;  // a character code page 437 lacks is no key
}

size_t KeyDecoder::TakeRawByte() {
  keys_.emplace_back(1, pending_[0]);
  return 1;
}

size_t KeyDecoder::DecodeEscape(bool timedOut) {
  std::string_view text = pending_;
  if (text.size() == 1) {
    if (!timedOut) return 0;
    keys_.emplace_back(1, kEsc);
    return 1;
  }
  char second = text[1];
  if (second == '[' || second == 'O') {
    Parsed p = second == '[' ? ParseCsi(text) : ParseSs3(text);
    if (p.state == Parsed::Incomplete) {
      if (!timedOut) return 0;
      if (second == 'O' && text.size() == 2) {  // Alt-O after all
        keys_.push_back(Extended(kLetterScan['O' - 'A']));
        return 2;
      }
      // A sequence that never finished: Escape, then the rest as typed.
      keys_.emplace_back(1, kEsc);
      return 1;
    }
    if (!p.key.empty()) keys_.push_back(std::move(p.key));
    return p.length;
  }
  char upper = (second >= 'a' && second <= 'z') ? static_cast<char>(second - 'a' + 'A') : second;
  if (upper >= 'A' && upper <= 'Z') {
    keys_.push_back(Extended(kLetterScan[upper - 'A']));
    return 2;
  }
  // Escape followed quickly by some other key: both keys.
  keys_.emplace_back(1, kEsc);
  return 1;
}

}  // namespace glintra
