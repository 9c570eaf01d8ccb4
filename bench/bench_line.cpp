// What sending ANSI art to the caller costs the line: the example screens
// that ansilove ships, sent a line at a time as the file display sends them
// (the line, a NUL, CR LF), through a plain socket line and through the same
// line with --utf8 in front of it. The far end of the socket is emptied
// every few lines with the clock stopped, so the sender never waits for
// room and no reader takes turns with it on its core (a reader thread
// there woke at every send and ran in between, so the figure was as much
// the scheduler's as the line's); the figure is bytes of the original art
// per second of the sending thread's CPU.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "AnsiloveExamples.h"
#include "Line.h"

namespace glintra {
namespace {

// The art's lines, each as the file display sends it.
std::vector<std::string> LoadLines() {
  std::vector<std::string> lines;
  for (const auto& path : AnsiloveExampleFiles()) {
    const std::string art = AnsiloveExampleScreen(path);
    size_t at = 0;
    while (at < art.size()) {
      size_t end = art.find('\n', at);
      end = end == std::string::npos ? art.size() : end + 1;
      std::string line = art.substr(at, end - at);
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      lines.push_back(line + std::string(1, '\0') + "\r\n");
      at = end;
    }
  }
  return lines;
}

const std::vector<std::string>& Lines() {
  static const std::vector<std::string> lines = LoadLines();
  return lines;
}

// Lines sent between two emptyings of the far end: well within what a
// socket holds.
constexpr size_t kLinesPerDrain = 32;

// Takes everything the far end holds.
void Drain(int fd) {
  char buf[1 << 16];
  while (recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
  }
}

void SendArt(benchmark::State& state, bool utf8) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
    state.SkipWithError("no socketpair");
    return;
  }
  {
    std::unique_ptr<Line> line = OpenSocketLine(sv[0], SocketLineOptions{false});
    if (utf8) line = WithUtf8(std::move(line));
    const std::vector<std::string>& lines = Lines();
    size_t bytes = 0;
    for (const std::string& l : lines) bytes += l.size();
    for (auto _ : state) {
      for (size_t i = 0; i < lines.size(); ++i) {
        line->SendString(lines[i]);
        if ((i + 1) % kLinesPerDrain == 0 || i + 1 == lines.size()) {
          line->DrainOutput();
          state.PauseTiming();
          Drain(sv[1]);
          state.ResumeTiming();
        }
      }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    line->Close();
  }
  close(sv[1]);
}

void BM_LinePlain(benchmark::State& state) { SendArt(state, false); }
void BM_LineUtf8(benchmark::State& state) { SendArt(state, true); }
BENCHMARK(BM_LinePlain);
BENCHMARK(BM_LineUtf8);

// The translation on its own: --utf8 in front of port 0's line, which
// takes everything and sends nothing.
void BM_Utf8Translation(benchmark::State& state) {
  std::unique_ptr<Line> line = WithUtf8(MakeInactiveLine());
  size_t bytes = 0;
  for (const std::string& l : Lines()) bytes += l.size();
  for (auto _ : state) {
    for (const std::string& l : Lines()) line->SendString(l);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_Utf8Translation);

}  // namespace
}  // namespace glintra

BENCHMARK_MAIN();
