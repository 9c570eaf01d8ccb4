// How fast the local screen takes ANSI art, next to libvterm taking the same
// art. Both are fed the five example screens that ansilove ships, repeated
// to a few hundred kilobytes; libvterm gets them turned from code page 437
// into UTF-8 beforehand, so the conversion is not counted against it. Both
// figures are bytes of the original art per second.
#include <benchmark/benchmark.h>
#include <vterm.h>

#include <string>
#include <vector>

#include "AnsiloveExamples.h"
#include "Cp437.h"
#include "ScreenModel.h"

namespace glintra {
namespace {

constexpr size_t kTargetBytes = 400 * 1024;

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

void BM_ScreenModel(benchmark::State& state) {
  const std::string& art = Art();
  if (art.empty()) {
    state.SkipWithError("no .ans files under " ANSILOVE_EXAMPLES);
    return;
  }
  ScreenModel model;
  for (auto _ : state) {
    model.Write(art);
    benchmark::DoNotOptimize(model.At(1, 1));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * art.size()));
}
BENCHMARK(BM_ScreenModel);

void BM_Libvterm(benchmark::State& state) {
  const std::string& art = Art();
  if (art.empty()) {
    state.SkipWithError("no .ans files under " ANSILOVE_EXAMPLES);
    return;
  }
  const std::string utf8 = ToUtf8(art);
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  for (auto _ : state) {
    vterm_input_write(vt, utf8.data(), utf8.size());
    VTermScreenCell cell;
    vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
    benchmark::DoNotOptimize(cell);
  }
  vterm_free(vt);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * art.size()));
}
BENCHMARK(BM_Libvterm);

}  // namespace
}  // namespace glintra

BENCHMARK_MAIN();
