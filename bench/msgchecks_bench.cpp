// Every message check over a demo file's texts, each against its reference record, beside a
// plain scan of the same texts: one pass over each text and its reference counting a byte.
// "ratio" is our time over the scan's in the best runs, "ratio_first" in the first ones,
// "target" the largest ratio we accept (benchruns.h). The record indexes both sides walk are
// built before the clock starts, as a load builds them; "index_ms" says what that took.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>

#include "app/demofile.h"
#include "app/msgchecks.h"
#include "app/msgtextset.h"
#include "benchruns.h"

namespace {

using namespace vellum;
using vellum::bench::Now;
using vellum::bench::Report;
using vellum::bench::TRuns;

// The demo's texts as the reference, and as checked the same texts each with a letter changed
// to upper case: no text equals its reference, so no check is skipped, and findings stay as
// rare as in a real file (the demo's repeated IDs, a few texts that grew too long).
struct TChecksFixture {
  TMsgTextSet Texts, Reference;
  double IndexSeconds = 0;
};

TChecksFixture& Fixture(int Records) {
  static std::map<int, TChecksFixture> Made;
  TChecksFixture& F = Made[Records];
  if (F.Texts.Count() == 0 && Records > 0) {
    for (const TMsg& Msg : MakeDemoMessages({Records, 1})) {
      F.Reference.Add(Msg.ID, Msg.Message);
      std::string Edited = Msg.Message;
      const auto Letter =
          std::find_if(Edited.begin(), Edited.end(), [](char C) { return C >= 'a' && C <= 'z'; });
      if (Letter != Edited.end()) *Letter = static_cast<char>(*Letter - 'a' + 'A');
      F.Texts.Add(Msg.ID, Edited);
    }
    const double Start = Now();
    F.Texts.Index();
    F.Reference.Index();
    F.IndexSeconds = Now() - Start;
  }
  return F;
}

size_t PlainScan(const TMsgTextSet& Texts, const TMsgTextSet& Reference) {
  size_t Found = 0;
  for (size_t I = 0; I < Texts.Count(); ++I) {
    const std::string_view Text = Texts.WholeOf(I), Theirs = Reference.WholeOf(I);
    Found += static_cast<size_t>(std::count(Text.begin(), Text.end(), '$'));
    Found += static_cast<size_t>(std::count(Theirs.begin(), Theirs.end(), '$'));
  }
  return Found;
}

void BM_AllChecks(benchmark::State& State) {
  const int Records = static_cast<int>(State.range(0));
  TChecksFixture& F = Fixture(Records);
  TCheckOptions Options;
  Options.Checks = ParseCheckNames(CheckNameList());
  TRuns Ours, Scan;
  size_t Findings = 0;
  for (auto _ : State) {
    double Start = Now();
    TCheckReport Checked = CheckMsgTexts(F.Texts, &F.Reference, Options);
    Ours.Add(Now() - Start);
    Findings = Checked.Findings.size();
    State.PauseTiming();
    Checked = {};  // freeing is not part of checking
    Start = Now();
    benchmark::DoNotOptimize(PlainScan(F.Texts, F.Reference));
    Scan.Add(Now() - Start);
    State.ResumeTiming();
  }
  Report(State, Ours, Scan, 5, Records);
  State.counters["findings"] = static_cast<double>(Findings);
  State.counters["index_ms"] = F.IndexSeconds * 1e3;
}

BENCHMARK(BM_AllChecks)->Arg(20000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
