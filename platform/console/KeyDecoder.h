// Turns the bytes a terminal sends for keys into DOS key strings. A pure
// state machine, fed bytes and the time they came; a lone ESC is the Escape
// key once nothing has followed it for a short while.
//
// The one reader of terminal key sequences in the tree: the sysop's console
// of the door, the caller's line and the list maker's terminal each set it
// up for their side (see the settings below). A control sequence is always
// cut out by its grammar (CSI: ESC [ parameters and intermediates up to a
// final byte 40h-7Eh; SS3: ESC O, optional modifier digits, one byte), so an
// unknown one is dropped whole and never turns into the letters it holds.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace glintra {

// A mouse report as the terminal sent it (xterm SGR or X10 encoding).
struct TerminalMouse {
  int Code = 0;          // the button byte: bits 0-1 button, 32 motion, 64 wheel; +4/8/16 modifiers
  int X = 0, Y = 0;      // 1-based cell
  bool Release = false;  // SGR "m"; X10 gives a release as button 3
};

struct DecodedKey {
  std::string Key;  // a DOS key string; empty for a mouse report
  bool IsMouse = false;
  TerminalMouse Mouse;
};

class KeyDecoder {
 public:
  static constexpr int kEscapeWaitMs = 50;
  // A control sequence longer than this is no key: what came is dropped,
  // and so is the rest of it up to its final byte.
  static constexpr size_t kMaxSequence = 32;

  // What ESC followed at once by another key (not [ or O) stands for.
  enum class AltKeys {
    Extended,  // Alt-letter as its PC scan code; ESC + any other key: both keys
    Separate,  // the Escape key, then the key on its own
    Dropped,   // nothing: both are dropped
  };

  // Feeds bytes that arrived at nowMs.
  void Feed(std::string_view bytes, int64_t nowMs);
  // The next complete key, "" when none is complete yet (mouse reports are
  // passed over).
  std::string Next(int64_t nowMs);
  // The next complete key or mouse report; false when none is complete yet.
  bool NextEvent(int64_t nowMs, DecodedKey& out);
  // Milliseconds until a pending lone ESC becomes the Escape key (-1: none).
  int PendingTimeout(int64_t nowMs) const;
  // A decoded key (or mouse report) waits to be taken.
  bool KeyWaiting() const { return !keys_.empty(); }
  void Clear();
  // Discards the keys decoded so far but keeps a sequence that has begun,
  // so that the rest of it, still on its way, is not taken for keys.
  void ClearKeys();

  // In a UTF-8 locale the terminal sends characters as UTF-8: each becomes
  // its code page 437 byte (one code page 437 lacks, or that would read as a
  // control key, is dropped).
  void SetUtf8(bool on) { utf8_ = on; }
  // How long a lone ESC, or a sequence that has begun, waits for its next
  // byte (each byte starts the wait again).
  void SetEscapeWaitMs(int ms) { waitMs_ = ms; }
  void SetAltKeys(AltKeys mode) { alt_ = mode; }
  // A sequence that stops before its final byte: dropped (true), or the
  // Escape key followed by its bytes as typed (false, the default).
  void SetDropUnfinished(bool on) { dropUnfinished_ = on; }
  // Mouse reports: ESC [ < b ; x ; y M/m and ESC [ M b x y.
  void SetMouse(bool on) { mouse_ = on; }
  // Exact sequences and the DOS key each gives, in place of the built-in
  // table (for a terminal whose own description lists its keys). A sequence
  // the table lacks is dropped whole.
  void SetKeyTable(std::vector<std::pair<std::string, std::string>> table) {
    table_ = std::move(table);
    ownTable_ = true;
  }

 private:
  // Decodes what is pending: up to the next key, or all of it.
  void Decode(bool timedOut, bool all);
  size_t DecodeOne(std::string_view text, bool timedOut);
  size_t DecodeEscape(std::string_view text, bool timedOut);
  size_t DecodeUtf8(std::string_view text, bool timedOut);
  size_t Skip(std::string_view text);
  std::string Lookup(std::string_view sequence) const;
  void Emit(std::string key) { keys_.push_back({std::move(key), false, {}}); }

  bool utf8_ = false;
  int waitMs_ = kEscapeWaitMs;
  AltKeys alt_ = AltKeys::Extended;
  bool dropUnfinished_ = false;
  bool mouse_ = false;
  bool ownTable_ = false;
  // Inside an over-long sequence, up to its final byte.
  enum class Skipping { No, Csi, Ss3 } skipping_ = Skipping::No;
  std::vector<std::pair<std::string, std::string>> table_;
  std::string pending_;  // bytes from at_ on are not decoded yet
  size_t at_ = 0;
  int64_t pendingSince_ = 0;
  bool timedOut_ = false;  // as the last decoding found the wait
  std::deque<DecodedKey> keys_;
};

}  // namespace glintra
