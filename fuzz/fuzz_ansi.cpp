// Any bytes at all through the ANSI interpreter: never a fault, and the
// same screen as through the bare state machine (WriteStepped, which takes
// none of the interpreter's shortcuts) whether the bytes come in one write,
// split in two at a point the input itself picks, one byte at a time, or in
// pieces of a size the input picks (short ones are copied aside, long ones
// taken in place), with the same cells marked as changed. The screen-file
// end is checked on the same bytes.
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ScreenModel.h"

namespace {

void Feed(glintra::ScreenModel& m, bool window, std::string_view bytes, size_t cut) {
  if (window) m.SetWindow(1, 23);
  m.Write(bytes.substr(0, cut));
  m.Write(bytes.substr(cut));
}

// The screen, and the cells b marks as changed against those the stepped
// screen marked (taken once, as damage).
bool Same(const glintra::ScreenModel& a, glintra::ScreenModel& b, const std::bitset<2000>& damage) {
  return a.Save() == b.Save() && a.CursorRow() == b.CursorRow() && a.CursorCol() == b.CursorCol() &&
         a.Attr() == b.Attr() && a.WrapOn() == b.WrapOn() && b.TakeDamage() == damage;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool window = size > 0 && (data[0] & 1);
  const size_t cut = size > 1 ? (data[0] | data[1] << 8) % (size + 1) : 0;
  const size_t piece = size > 2 ? 1 + data[2] % 160 : 1;

  glintra::ScreenModel stepped, whole, split, trickle, pieces;
  if (window) stepped.SetWindow(1, 23);
  stepped.WriteStepped(bytes);
  const std::bitset<2000> damage = stepped.TakeDamage();
  Feed(whole, window, bytes, size);
  if (!Same(stepped, whole, damage)) __builtin_trap();
  Feed(split, window, bytes, cut);
  if (!Same(stepped, split, damage)) __builtin_trap();
  if (window) trickle.SetWindow(1, 23);
  for (size_t i = 0; i < size; ++i) trickle.Write(bytes.substr(i, 1));
  if (!Same(stepped, trickle, damage)) __builtin_trap();
  if (window) pieces.SetWindow(1, 23);
  for (size_t i = 0; i < size; i += piece) pieces.Write(bytes.substr(i, piece));
  if (!Same(stepped, pieces, damage)) __builtin_trap();

  if (glintra::ScreenFileLength(bytes) > size) __builtin_trap();
  return 0;
}
