// How fast the local screen takes ANSI art, next to libvterm taking the same
// art. Both are fed the five example screens that ansilove ships, repeated
// to a few hundred kilobytes, in four ways: the whole buffer in one write, a
// line per write (up to and with its LF), 64 bytes per write and one byte per
// write, the last two being how bytes come from a modem line or a chat.
// libvterm gets each piece turned from code page 437 into UTF-8 beforehand,
// so the conversion is not counted against it, and gets the same pieces of
// the art that ScreenModel gets. Every figure is bytes of the original art
// per second.
#include <benchmark/benchmark.h>
#include <vterm.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AnsiloveExamples.h"
#include "Cp437.h"
#include "ScreenModel.h"

namespace glintra {
namespace {

constexpr size_t kTargetBytes = 400 * 1024;
constexpr int kPerLine = -1;  // a piece per line instead of a fixed size

std::string LoadArt() {
  std::string once;
  for (const auto& path : AnsiloveExampleFiles()) once += AnsiloveExampleScreen(path);
  std::string art;
  while (!once.empty() && art.size() < kTargetBytes) art += once;
  return art;
}

const std::string& Art() {
  static const std::string art = LoadArt();
  return art;
}

// Control bytes stay controls; every other byte becomes its glyph.
std::string ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() * 2);
  for (unsigned char b : cp437) {
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else {
      AppendUtf8(out, Cp437ToUnicode(b));
    }
  }
  return out;
}

// The art cut into the pieces of one way of feeding it, kept end to end in
// one buffer so that walking them costs the same for both interpreters.
struct Pieces {
  std::string bytes;
  std::vector<size_t> ends;
};

Pieces Cut(std::string_view art, int size, bool utf8) {
  Pieces out;
  size_t at = 0;
  while (at < art.size()) {
    size_t n = art.size() - at;
    if (size == kPerLine) {
      const size_t lf = art.find('\n', at);
      if (lf != std::string_view::npos) n = lf + 1 - at;
    } else if (size > 0) {
      n = std::min(n, static_cast<size_t>(size));
    }
    const std::string_view piece = art.substr(at, n);
    out.bytes += utf8 ? ToUtf8(piece) : std::string(piece);
    out.ends.push_back(out.bytes.size());
    at += n;
  }
  return out;
}

template <typename WriteFn>
void FeedAll(const Pieces& pieces, WriteFn&& write) {
  size_t from = 0;
  for (const size_t to : pieces.ends) {
    write(pieces.bytes.data() + from, to - from);
    from = to;
  }
}

// size: 0 the whole art, kPerLine a line, else that many bytes per write.
void BM_ScreenModel(benchmark::State& state, int size) {
  const std::string& art = Art();
  if (art.empty()) {
    state.SkipWithError("no .ans files under " ANSILOVE_EXAMPLES);
    return;
  }
  const Pieces pieces = Cut(art, size, false);
  ScreenModel model;
  for (auto _ : state) {
    FeedAll(pieces, [&model](const char* p, size_t n) { model.Write(std::string_view(p, n)); });
    benchmark::DoNotOptimize(model.At(1, 1));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * art.size()));
}

void BM_Libvterm(benchmark::State& state, int size) {
  const std::string& art = Art();
  if (art.empty()) {
    state.SkipWithError("no .ans files under " ANSILOVE_EXAMPLES);
    return;
  }
  const Pieces pieces = Cut(art, size, true);
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  for (auto _ : state) {
    FeedAll(pieces, [vt](const char* p, size_t n) { vterm_input_write(vt, p, n); });
    VTermScreenCell cell;
    vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
    benchmark::DoNotOptimize(cell);
  }
  vterm_free(vt);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * art.size()));
}

BENCHMARK_CAPTURE(BM_ScreenModel, whole, 0);
BENCHMARK_CAPTURE(BM_Libvterm, whole, 0);
BENCHMARK_CAPTURE(BM_ScreenModel, line, kPerLine);
BENCHMARK_CAPTURE(BM_Libvterm, line, kPerLine);
BENCHMARK_CAPTURE(BM_ScreenModel, 64, 64);
BENCHMARK_CAPTURE(BM_Libvterm, 64, 64);
BENCHMARK_CAPTURE(BM_ScreenModel, 1, 1);
BENCHMARK_CAPTURE(BM_Libvterm, 1, 1);

}  // namespace
}  // namespace glintra

BENCHMARK_MAIN();
