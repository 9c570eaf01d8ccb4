// Any bytes at all through the key decoder, in each of the set-ups the
// programs use (the caller's line, the sysop's console, the list maker's
// terminal with its own table and the mouse): never a fault, every key a
// well-formed DOS key string, and the same keys whether the bytes come in
// one read, split in two at a point the input picks, or one byte at a time.
// A last pass feeds the bytes at moments the input picks, so the waits for
// a lone Escape and for the rest of a sequence run out in every state.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "KeyDecoder.h"

namespace {

using glintra::DecodedKey;
using glintra::KeyDecoder;

constexpr int64_t kLater = 1'000'000;  // after every wait

// The first byte picks the set-up: 0x2C is the caller's line (Escape
// before a key is two keys, unfinished sequences dropped, a one-second
// wait), 0x00 the sysop's console, 0x59 the list maker's terminal.
KeyDecoder Configured(uint8_t setup) {
  KeyDecoder d;
  d.SetUtf8(setup & 1);
  d.SetAltKeys(static_cast<KeyDecoder::AltKeys>((setup >> 1) % 3));
  d.SetDropUnfinished(setup & 8);
  d.SetMouse(setup & 16);
  d.SetEscapeWaitMs((setup & 32) ? 1000 : KeyDecoder::kEscapeWaitMs);
  if (setup & 64) {
    d.SetKeyTable({{"\x1bOA", std::string("\0H", 2)},
                   {"\x1b[1;5D", std::string("\0s", 2)},
                   {"\x1b[[A", std::string("\0;", 2)},
                   {"\x1b"
                    "A",
                    std::string("\0H", 2)}});
  }
  return d;
}

void Check(const DecodedKey& k) {
  if (k.IsMouse) {
    if (!k.Key.empty()) __builtin_trap();
    return;
  }
  // One character, or CHR$(0) and a scan code.
  if (k.Key.size() == 2 ? k.Key[0] != '\0' : k.Key.size() != 1) __builtin_trap();
}

std::string Text(const DecodedKey& k) {
  if (!k.IsMouse) return k.Key;
  return "mouse " + std::to_string(k.Mouse.Code) + "," + std::to_string(k.Mouse.X) + "," +
         std::to_string(k.Mouse.Y) + (k.Mouse.Release ? "r" : "p");
}

void Drain(KeyDecoder& d, int64_t now, std::vector<std::string>& out) {
  DecodedKey k;
  while (d.NextEvent(now, k)) {
    Check(k);
    out.push_back(Text(k));
  }
  const int wait = d.PendingTimeout(now);
  if (wait < -1 || wait > 1000) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t setup = data[0];
  const size_t cut = data[1] % (size - 1);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);

  std::vector<std::string> whole, split, trickle;
  KeyDecoder a = Configured(setup);
  a.Feed(bytes, 0);
  Drain(a, 0, whole);
  Drain(a, kLater, whole);

  KeyDecoder b = Configured(setup);
  b.Feed(bytes.substr(0, cut), 0);
  Drain(b, 0, split);
  b.Feed(bytes.substr(cut), 0);
  Drain(b, 0, split);
  Drain(b, kLater, split);
  if (split != whole) __builtin_trap();

  KeyDecoder c = Configured(setup);
  for (size_t i = 0; i < bytes.size(); ++i) {
    c.Feed(bytes.substr(i, 1), 0);
    Drain(c, 0, trickle);
  }
  Drain(c, kLater, trickle);
  if (trickle != whole) __builtin_trap();

  // Bytes at moments the input picks: byte values below 8 after a 0xFF
  // move the clock on instead of being fed, and FE 00 is a flush.
  KeyDecoder t = Configured(setup);
  std::vector<std::string> timed;
  int64_t now = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (b == 0xFE && i + 1 < bytes.size() && static_cast<uint8_t>(bytes[i + 1]) == 0) {
      ++i;
      t.ClearKeys();  // the door's flush of type-ahead
      continue;
    }
    if (b == 0xFF && i + 1 < bytes.size() && static_cast<uint8_t>(bytes[i + 1]) < 8) {
      now += int64_t{1} << (static_cast<uint8_t>(bytes[++i]) * 2);
      Drain(t, now, timed);
      continue;
    }
    t.Feed(bytes.substr(i, 1), now);
    Drain(t, now, timed);
  }
  Drain(t, now + kLater, timed);
  t.Clear();
  if (t.PendingTimeout(now) != -1) __builtin_trap();
  return 0;
}
