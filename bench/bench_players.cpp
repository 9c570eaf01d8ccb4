// How long the door takes to look a caller up in PLAYERS.DAT of 1,000,
// 100,000 and 1,000,000 records: through a current PLAYERS.IDX, by the
// block-wise read the door falls back on when the index cannot be used,
// and by the scan that read replaced (one 43-byte read per record), each on
// a caller who is not there yet, so the whole file is read where it is
// read at all, as for every new caller and for every save of one. Then how
// long making the index afresh takes (the first save after another program
// changed the file). The files sit in the page cache, as they do on a busy
// board. "reads" is the read system calls per look-up, from /proc/self/io.
// The index's own benchmarks are BM_IndexedLookUp and BM_IndexMade
// (--benchmark_filter=BM_Index); make bench shows the BM_Players ones.
//
//   bench_players                      the benchmarks (Google Benchmark flags)
//   bench_players --trace-lookup=N     builds a file of N records and looks
//                                      the caller up once each way between
//                                      two marker calls, for strace to count
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "DosFile.h"
#include "Gallery.h"
#include "PlayerIndex.h"

namespace glintra {
namespace {

constexpr const char* kMissingCaller = "Someone Not There Yet";

// A scratch directory with one PLAYERS.DAT per size, made on first use and
// removed at exit.
class Files {
 public:
  ~Files() {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  const std::string& Players(int64_t records) {
    auto found = paths_.find(records);
    if (found != paths_.end()) return found->second;
    if (dir_.empty()) {
      std::string pattern = std::filesystem::temp_directory_path() / "glintra-bench-XXXXXX";
      if (mkdtemp(pattern.data()) == nullptr) std::abort();
      dir_ = pattern;
    }
    std::string path = dir_ + "/PLAYERS" + std::to_string(records) + ".DAT";
    std::ofstream out(path, std::ios::binary);
    char name[32];
    for (int64_t n = 1; n <= records; ++n) {
      std::snprintf(name, sizeof name, "Caller %07lld", static_cast<long long>(n));
      out << MakePlayerRecord(name, static_cast<int>(n % 1000), "12-23-2026");
    }
    out.close();
    return paths_[records] = path;
  }

 private:
  std::string dir_;
  std::map<int64_t, std::string> paths_;
};

Files& TheFiles() {
  static Files files;
  return files;
}

// The look-up as it was before the block reads: a shared lock, then one
// RecordFile::Read per record and the name compared through new strings.
int64_t LookUpPerRecord(const std::string& path, std::string_view userName) {
  RecordFile file(path, kPlayerRecordLength, RecordFile::Lock::Shared,
                  RecordFile::Access::ReadOnly);
  const std::string key = UpperAscii(TrimBlanks(userName.substr(0, kPlayerNameLength)));
  const int64_t count = file.RecordCount();
  for (int64_t n = 1; n <= count; ++n) {
    std::string record = file.Read(n);
    if (UpperAscii(TrimBlanks(record.substr(0, kPlayerNameLength))) == key) return n;
  }
  return 0;
}

// Read system calls made by this process so far.
int64_t ReadCalls() {
  std::ifstream io("/proc/self/io");
  std::string field;
  int64_t value = 0;
  while (io >> field >> value) {
    if (field == "syscr:") return value;
  }
  return 0;
}

template <typename LookUp>
void RunLookUps(benchmark::State& state, LookUp lookUp) {
  const std::string& path = TheFiles().Players(state.range(0));
  const int64_t before = ReadCalls();
  for (auto _ : state) benchmark::DoNotOptimize(lookUp(path));
  const int64_t reads = ReadCalls() - before;
  state.counters["reads"] =
      benchmark::Counter(static_cast<double>(reads), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * state.range(0));  // records scanned
}

// The index beside a file of the size, made afresh or taken away.
void WithIndex(int64_t records, bool index) {
  const std::string& path = TheFiles().Players(records);
  RemoveFile(PlayerIndexPath(ResolveDosPath(path)));
  if (index) RefreshPlayerIndex(path);
}

void BM_IndexedLookUp(benchmark::State& state) {
  WithIndex(state.range(0), true);
  RunLookUps(state, [](const std::string& path) {
    PlayerLookup found = LookUpPlayer(path, kMissingCaller);
    if (found.RecNo != 0 || !found.ByIndex) std::abort();
    return found.Count;
  });
}
BENCHMARK(BM_IndexedLookUp)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_IndexMade(benchmark::State& state) {
  const std::string& path = TheFiles().Players(state.range(0));
  RecordFile players(path, kPlayerRecordLength, RecordFile::Lock::Exclusive);
  const int64_t before = ReadCalls();
  for (auto _ : state) {
    PlayerIndex index(path, players, PlayerIndex::Use::Keep);
    index.Rebuild();
  }
  // Every run reports the same counters (the CSV report insists on it).
  state.counters["reads"] = benchmark::Counter(static_cast<double>(ReadCalls() - before),
                                               benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IndexMade)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_PlayersBlocks(benchmark::State& state) {
  WithIndex(state.range(0), false);
  RunLookUps(state, [](const std::string& path) {
    PlayerLookup found = LookUpPlayer(path, kMissingCaller);
    if (found.RecNo != 0) std::abort();
    return found.Count;
  });
}
BENCHMARK(BM_PlayersBlocks)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_PlayersPerRecord(benchmark::State& state) {
  WithIndex(state.range(0), false);
  RunLookUps(state, [](const std::string& path) {
    if (LookUpPerRecord(path, kMissingCaller) != 0) std::abort();
    return 0;
  });
}
BENCHMARK(BM_PlayersPerRecord)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// One look-up each way between marker calls that strace shows, so a script
// can count the system calls in between. The per-record scan is left out
// above 100,000 records, where tracing it would take minutes.
int TraceLookUp(int64_t records) {
  const std::string& path = TheFiles().Players(records);
  WithIndex(records, false);
  access("/glintra-trace-blocks-begin", F_OK);
  PlayerLookup found = LookUpPlayer(path, kMissingCaller);
  access("/glintra-trace-blocks-end", F_OK);
  int64_t old = 0;
  if (records <= 100000) {
    access("/glintra-trace-records-begin", F_OK);
    old = LookUpPerRecord(path, kMissingCaller);
    access("/glintra-trace-records-end", F_OK);
  }
  return found.RecNo == 0 && old == 0 ? 0 : 1;
}

}  // namespace
}  // namespace glintra

int main(int argc, char** argv) {
  constexpr const char* kTrace = "--trace-lookup=";
  if (argc == 2 && std::strncmp(argv[1], kTrace, std::strlen(kTrace)) == 0) {
    return glintra::TraceLookUp(std::atoll(argv[1] + std::strlen(kTrace)));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
