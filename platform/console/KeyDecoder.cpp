#include "KeyDecoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <type_traits>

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
bool IsParameterOrIntermediate(unsigned char b) { return b >= 0x20 && b <= 0x3F; }

// How far the control sequence at the start of text (ESC [ or ESC O) runs.
struct Extent {
  enum { Incomplete, Done, NotASequence } state = Incomplete;
  size_t length = 0;  // Done: the whole sequence; NotASequence: the bytes before the stray one
};

Extent SequenceExtent(std::string_view text) {
  Extent e;
  size_t i = 2;
  if (text[1] == '[') {
    if (text.size() < 3) return e;
    if (text[2] == '[') {  // ESC [ [ letter: Linux console function keys
      if (text.size() < 4) return e;
      unsigned char b = static_cast<unsigned char>(text[3]);
      if (b < 0x20 || b > 0x7E) return {Extent::NotASequence, 3};
      return {Extent::Done, 4};
    }
    for (; i < text.size(); ++i) {
      unsigned char b = static_cast<unsigned char>(text[i]);
      if (IsFinal(b)) return {Extent::Done, i + 1};
      if (!IsParameterOrIntermediate(b)) return {Extent::NotASequence, i};
    }
    return e;
  }
  // ESC O, modifier digits, one byte.
  while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == ';')) ++i;
  if (i == text.size()) return e;
  unsigned char b = static_cast<unsigned char>(text[i]);
  if (b < 0x20 || b > 0x7E) return {Extent::NotASequence, i};
  return {Extent::Done, i + 1};
}

// The built-in table's key for a whole sequence ("" = none).
std::string BuiltInKey(std::string_view seq) {
  const char final = seq.back();
  if (seq[1] == 'O') {
    if (auto s = Find(kSs3Final, final)) return Extended(*s);
    return {};
  }
  if (seq[2] == '[') {
    if (auto s = Find(kLinuxFn, final)) return Extended(*s);
    return {};
  }
  std::string_view params = seq.substr(2, seq.size() - 3);
  if (final == '~') {
    int number = 0;
    for (char c : params) {
      if (c < '0' || c > '9' || number > 9999) break;
      number = number * 10 + (c - '0');
    }
    if (auto s = Find(kCsiTilde, number)) return Extended(*s);
  } else if (auto s = Find(kCsiFinal, final)) {
    return Extended(*s);
  }
  return {};
}

// ESC [ < button ; column ; row M (press or motion) or m (release).
bool SgrMouse(std::string_view seq, TerminalMouse& mouse) {
  if (seq.size() < 4 || seq[2] != '<' || (seq.back() != 'M' && seq.back() != 'm')) return false;
  int values[3] = {0, 0, 0};
  int n = 0;
  bool digit = false;
  for (char c : seq.substr(3, seq.size() - 4)) {
    if (c >= '0' && c <= '9') {
      if (values[n] < 100000) values[n] = values[n] * 10 + (c - '0');
      digit = true;
    } else if (c == ';' && digit && n < 2) {
      ++n;
      digit = false;
    } else {
      return false;
    }
  }
  if (n != 2 || !digit) return false;
  mouse = {values[0], values[1], values[2], seq.back() == 'm'};
  return true;
}

// Bytes of a UTF-8 sequence led by b (1 for a byte that leads none).
size_t Utf8Length(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 1;
}

}  // namespace

// Keys are decoded as they are taken, one ahead: a key waits exactly when
// keys_ holds one, and a read of many bytes never becomes a queue of as
// many keys. Whether a byte makes a whole key does not depend on the time,
// only whether the bytes at the end are waited for; so decoding later gives
// the keys decoding at once would have given.
void KeyDecoder::Feed(std::string_view bytes, int64_t nowMs) {
  if (bytes.empty()) return;
  // What timed out before these bytes came is complete now.
  Decode(nowMs - pendingSince_ >= waitMs_, true);
  pending_.erase(0, at_);
  at_ = 0;
  pending_.append(bytes);
  pendingSince_ = nowMs;
  Decode(waitMs_ <= 0, false);
}

bool KeyDecoder::NextEvent(int64_t nowMs, DecodedKey& out) {
  const bool timedOut = nowMs - pendingSince_ >= waitMs_;
  Decode(timedOut, false);
  if (keys_.empty()) return false;
  out = std::move(keys_.front());
  keys_.pop_front();
  Decode(timedOut, false);
  return true;
}

std::string KeyDecoder::Next(int64_t nowMs) {
  DecodedKey key;
  while (NextEvent(nowMs, key)) {
    if (!key.IsMouse) return key.Key;
  }
  return "";
}

int KeyDecoder::PendingTimeout(int64_t nowMs) const {
  if (!keys_.empty()) return 0;
  if (at_ == pending_.size()) return -1;
  int64_t left = pendingSince_ + waitMs_ - nowMs;
  return static_cast<int>(std::max<int64_t>(0, left));
}

void KeyDecoder::Clear() {
  pending_.clear();
  at_ = 0;
  keys_.clear();
  skipping_ = Skipping::No;
}

void KeyDecoder::ClearKeys() {
  // The keys are those the last look at the time would have given.
  Decode(timedOut_, true);
  keys_.clear();
}

void KeyDecoder::Decode(bool timedOut, bool all) {
  timedOut_ = timedOut;
  // Bytes after a pause never continue an over-long sequence.
  if (timedOut) skipping_ = Skipping::No;
  while (at_ < pending_.size() && (all || keys_.empty())) {
    size_t used = DecodeOne(std::string_view(pending_).substr(at_), timedOut);
    if (used == 0) break;
    at_ += used;
  }
  if (at_ == pending_.size()) {
    pending_.clear();
    at_ = 0;
  }
}

// Takes one key (or one dropped sequence) from the front of text; returns
// the bytes used, 0 when they do not make a whole key yet.
size_t KeyDecoder::DecodeOne(std::string_view text, bool timedOut) {
  if (skipping_ != Skipping::No) {
    size_t used = Skip(text);
    if (used > 0) return used;
  }
  unsigned char first = static_cast<unsigned char>(text[0]);
  if (first == kEsc) return DecodeEscape(text, timedOut);
  if (first == 0x7F) {  // the Backspace key of most terminals
    Emit("\x08");
    return 1;
  }
  if (utf8_ && Utf8Length(first) > 1) return DecodeUtf8(text, timedOut);
  Emit(std::string(1, static_cast<char>(first)));
  return 1;
}

// The rest of an over-long sequence: its parameters (the modifier digits of
// SS3) and its final byte, as the sequence's own grammar has them.
size_t KeyDecoder::Skip(std::string_view text) {
  size_t i = 0;
  const bool csi = skipping_ == Skipping::Csi;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (csi ? IsParameterOrIntermediate(b) : ((b >= '0' && b <= '9') || b == ';')) {
      ++i;
      continue;
    }
    skipping_ = Skipping::No;
    if (csi ? IsFinal(b) : (b >= 0x20 && b <= 0x7E)) ++i;
    break;
  }
  return i;
}

size_t KeyDecoder::DecodeUtf8(std::string_view text, bool timedOut) {
  unsigned char first = static_cast<unsigned char>(text[0]);
  size_t n = Utf8Length(first);
  for (size_t i = 1; i < n; ++i) {
    if (i >= text.size()) {
      if (!timedOut) return 0;
      break;
    }
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      // A broken sequence: its first byte as it is.
      Emit(std::string(1, static_cast<char>(first)));
      return 1;
    }
  }
  if (text.size() < n) {  // timed out before the character was whole
    Emit(std::string(1, static_cast<char>(first)));
    return 1;
  }
  char32_t cp = first & (0xFF >> (n + 1));
  for (size_t i = 1; i < n; ++i) cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  int cp437 = UnicodeToCp437(cp);
  // A character code page 437 lacks is no key; nor is one whose byte is a
  // control code (a typed smiley is not Ctrl-A).
  if (cp437 >= 0x20 && cp437 != 0x7F) Emit(std::string(1, static_cast<char>(cp437)));
  return n;
}

std::string KeyDecoder::Lookup(std::string_view sequence) const {
  if (!ownTable_) return BuiltInKey(sequence);
  for (const auto& [bytes, key] : table_) {
    if (bytes == sequence) return key;
  }
  return {};
}

size_t KeyDecoder::DecodeEscape(std::string_view text, bool timedOut) {
  if (text.size() == 1) {
    if (!timedOut) return 0;
    Emit(std::string(1, kEsc));
    return 1;
  }
  const char second = text[1];
  if (second == '[' || second == 'O') {
    if (mouse_ && second == '[' && text.size() >= 3 && text[2] == 'M') {
      // X10 mouse report: three bytes, each a value + 32.
      if (text.size() < 6) return timedOut ? text.size() : 0;
      TerminalMouse m;
      m.Code = static_cast<unsigned char>(text[3]) - 32;
      m.X = static_cast<unsigned char>(text[4]) - 32;
      m.Y = static_cast<unsigned char>(text[5]) - 32;
      m.Release = (m.Code & 3) == 3 && (m.Code & (32 | 64)) == 0;
      keys_.push_back({"", true, m});
      return 6;
    }
    const Extent e = SequenceExtent(text);
    if (e.state == Extent::Incomplete) {
      if (text.size() >= kMaxSequence) {
        skipping_ = second == '[' ? Skipping::Csi : Skipping::Ss3;
        return text.size();
      }
      if (!timedOut) return 0;
      if (dropUnfinished_) return text.size();
      if (second == 'O' && text.size() == 2 && alt_ == AltKeys::Extended) {  // Alt-O after all
        Emit(Extended(kLetterScan['O' - 'A']));
        return 2;
      }
      // A sequence that never finished: Escape, then the rest as typed.
      Emit(std::string(1, kEsc));
      return 1;
    }
    if (e.state == Extent::NotASequence) return e.length;  // dropped; the stray byte stays
    const std::string_view seq = text.substr(0, e.length);
    TerminalMouse m;
    if (seq.size() > kMaxSequence) {
      // no key, however it ends
    } else if (mouse_ && SgrMouse(seq, m)) {
      keys_.push_back({"", true, m});
    } else if (std::string key = Lookup(seq); !key.empty()) {
      Emit(std::move(key));
    }
    return e.length;
  }
  if (ownTable_) {
    if (std::string key = Lookup(text.substr(0, 2)); !key.empty()) {
      Emit(std::move(key));
      return 2;
    }
  }
  switch (alt_) {
    case AltKeys::Extended: {
      char upper =
          (second >= 'a' && second <= 'z') ? static_cast<char>(second - 'a' + 'A') : second;
      if (upper >= 'A' && upper <= 'Z') {
        Emit(Extended(kLetterScan[upper - 'A']));
        return 2;
      }
      break;
    }
    case AltKeys::Separate:
      break;
    case AltKeys::Dropped: {
      // Escape before a key sequence: the Escape goes, the key stays.
      if (second == kEsc) {
        const std::string_view rest = text.substr(1);
        if (rest.size() < 2) return timedOut ? 2 : 0;
        if (rest[1] == '[' || rest[1] == 'O') {
          const Extent e = SequenceExtent(rest);
          if (e.state == Extent::Incomplete && !timedOut && rest.size() < kMaxSequence) return 0;
          TerminalMouse m;
          if (e.state == Extent::Done && e.length <= kMaxSequence &&
              (!Lookup(rest.substr(0, e.length)).empty() ||
               (mouse_ && SgrMouse(rest.substr(0, e.length), m)))) {
            return 1;
          }
        }
        return 2;
      }
      // With the whole character that follows (a UTF-8 one may still be coming).
      size_t n = 1 + (utf8_ ? Utf8Length(static_cast<unsigned char>(second)) : 1);
      if (text.size() < n && !timedOut) return 0;
      return std::min(n, text.size());
    }
  }
  // Escape followed quickly by some other key: both keys.
  Emit(std::string(1, kEsc));
  return 1;
}

}  // namespace glintra
