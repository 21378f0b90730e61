// Decoding and encoding-and-saving demo message files, each beside the physical bound: reading
// (or writing) the same bytes with one call. "ratio" is our time over the bound's in the best
// runs, "ratio_first" in the first ones, "target" the largest ratio we accept (benchruns.h).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/demofile.h"
#include "app/msgfile.h"
#include "benchruns.h"

namespace {

using namespace vellum;
using vellum::bench::Now;
using vellum::bench::Report;
using vellum::bench::TRuns;

// One demo file per size, made once and kept in the temporary folder for the whole run.
struct TDemoFixture {
  std::string FileName;
  std::vector<TMsg> Msgs;
  int64_t Bytes = 0;
};

TDemoFixture& Demo(int Records) {
  static std::map<int, TDemoFixture> Made;
  TDemoFixture& F = Made[Records];
  if (F.FileName.empty()) {
    F.FileName =
        (std::filesystem::temp_directory_path() /
         ("vellum-bench-" + std::to_string(::getpid()) + "-" + std::to_string(Records) + ".dat"))
            .string();
    F.Msgs = MakeDemoMessages({Records, 1});
    TqzMemStream S;
    WriteMsgFile(S, F.Msgs);
    S.SaveToFile(F.FileName);
    F.Bytes = S.Size();
    std::atexit([] {
      for (auto& [N, Fixture] : Made) std::remove(Fixture.FileName.c_str());
    });
  }
  return F;
}

// The raw read of the file's bytes with one read call into a new buffer of its size, as any
// reader of the whole file must do.
double RawRead(const std::string& FileName, int64_t Bytes) {
  auto Start = Now();
  std::unique_ptr<char[]> Buffer(new char[static_cast<size_t>(Bytes)]);
  int Fd = ::open(FileName.c_str(), O_RDONLY);
  ssize_t Got = ::read(Fd, Buffer.get(), static_cast<size_t>(Bytes));
  ::close(Fd);
  benchmark::DoNotOptimize(Got);
  return Now() - Start;
}

double RawWrite(const std::string& FileName, const TqzMemStream& S) {
  auto Start = Now();
  int Fd = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ssize_t Put = ::write(Fd, S.Memory(), static_cast<size_t>(S.Size()));
  ::close(Fd);
  benchmark::DoNotOptimize(Put);
  return Now() - Start;
}

void BM_Decode(benchmark::State& State) {
  TDemoFixture& F = Demo(static_cast<int>(State.range(0)));
  TRuns Ours, Bound;
  for (auto _ : State) {
    auto Start = Now();
    TqzMemStream S;
    S.LoadFromFile(F.FileName);
    std::vector<TMsg> Msgs;
    ReadMsgFile(S, Msgs);
    benchmark::DoNotOptimize(Msgs.data());
    Ours.Add(Now() - Start);
    Msgs.clear();  // freeing is not part of decoding
    State.PauseTiming();
    Bound.Add(RawRead(F.FileName, F.Bytes));
    State.ResumeTiming();
  }
  Report(State, Ours, Bound, 8);
  State.counters["MB/s"] = double(F.Bytes) * State.iterations() / 1e6 / Ours.Total;
  State.SetBytesProcessed(F.Bytes * State.iterations());
}

void BM_EncodeAndSave(benchmark::State& State) {
  TDemoFixture& F = Demo(static_cast<int>(State.range(0)));
  std::string Out = F.FileName + ".out";
  TRuns Ours, Bound;
  for (auto _ : State) {
    // Each side writes a new file: overwriting the other's would make it wait for the system
    // to drop, or finish writing out, the pages of the last write.
    State.PauseTiming();
    std::remove(Out.c_str());
    State.ResumeTiming();
    auto Start = Now();
    TqzMemStream S;
    WriteMsgFile(S, F.Msgs);
    S.SaveToFile(Out);
    Ours.Add(Now() - Start);
    State.PauseTiming();
    std::remove(Out.c_str());
    Bound.Add(RawWrite(Out, S));
    State.ResumeTiming();
  }
  std::remove(Out.c_str());
  Report(State, Ours, Bound, 8);
  State.counters["MB/s"] = double(F.Bytes) * State.iterations() / 1e6 / Ours.Total;
  State.SetBytesProcessed(F.Bytes * State.iterations());
}

BENCHMARK(BM_Decode)->Arg(20000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeAndSave)->Arg(20000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
