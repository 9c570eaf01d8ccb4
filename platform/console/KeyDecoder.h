// Turns the bytes a terminal sends for keys into DOS key strings. A pure
// state machine, fed bytes and the time they came; a lone ESC is the Escape
// key once nothing has followed it for a short while.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace glintra {

class KeyDecoder {
 public:
  static constexpr int kEscapeWaitMs = 50;

  // Feeds bytes that arrived at nowMs.
  void Feed(std::string_view bytes, int64_t nowMs);
  // The next complete key, "" when none is complete yet.
  std::string Next(int64_t nowMs);
  // Milliseconds until a pending lone ESC becomes the Escape key (-1: none).
  int PendingTimeout(int64_t nowMs) const;
  void Clear();
  // In a UTF-8 locale the terminal sends characters as UTF-8: each becomes
  // its code page 437 byte (one code page 437 lacks is dropped).
  void SetUtf8(bool on) { utf8_ = on; }

 private:
  void Decode(int64_t nowMs);
  size_t DecodeOne(bool timedOut);
  size_t DecodeEscape(bool timedOut);
  size_t TakeRawByte();
  bool utf8_ = false;
  std::string pending_;
  int64_t pendingSince_ = 0;
  std::deque<std::string> keys_;
};

}  // namespace glintra
