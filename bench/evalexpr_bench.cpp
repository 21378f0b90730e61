// The evaluator beside SQLite: evaluations per second of a filter-shaped program over values a
// small expression subclass supplies, against SQLite stepping a prepared SELECT of the same
// expression with the values bound, in one run. "ratio" is our time over SQLite's for the same
// evaluations (best runs; "ratio_first" the first ones), at most "target" = 1/3: at least three
// times SQLite's rate (benchruns.h). "allocs/eval" counts heap allocations per evaluation once
// warm (target: 0). Also the backtracking worst case of LIKE.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchrows.h"
#include "benchruns.h"
#include "evalexpr/evalexpr.h"
#include "evalexpr/operators.h"

namespace {

std::atomic<long> Allocations{0};

}  // namespace

// Every heap allocation of the program is counted. The replacements pair malloc with free,
// which the compiler cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t Size) {
  Allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* P = std::malloc(Size ? Size : 1)) return P;
  throw std::bad_alloc();
}
void operator delete(void* P) noexcept {
  std::free(P);
}
void operator delete(void* P, std::size_t) noexcept {
  std::free(P);
}

namespace {

using namespace vellum;
using vellum::bench::Now;
using vellum::bench::TRow;
using vellum::bench::TRuns;

// A thousand invented rows in groups 0 to 9.
const std::vector<TRow>& SampleRows() {
  static const std::vector<TRow> Made = vellum::bench::MakeRows(1000, 12345, 10);
  return Made;
}

// Identifiers Group (0) and Message (1), read from the current row.
class TRowExpression : public TEvaluableExpression {
 public:
  const TRow* Row = nullptr;
  int32_t GetIdentIndex(const std::string& Name) override {
    return Name == "Group" ? 0 : Name == "Message" ? 1 : -1;
  }
  bool IsIdentNull(int32_t) override { return false; }
  void PushIdentValue(int32_t Index) override {
    if (Index == 0)
      RunStack().PushInteger(Row->Group);
    else
      RunStack().PushText(Row->Message);  // a pool copy, as a dataset field's text is
  }
};

const char* const Expressions[] = {
    "Group = 5 AND Message LIKE '%attack%'",
    "Message LIKE '%attack%' AND Group = 3",
    "Group IN (1, 3, 5) OR Message LIKE '%castle%'",
};

struct TSqlite {
  sqlite3* Db = nullptr;
  sqlite3_stmt* Stmt = nullptr;
  explicit TSqlite(const std::string& Expression) {
    if (sqlite3_open(":memory:", &Db) != SQLITE_OK) throw std::runtime_error("sqlite3_open");
    // The same expression with the two names as bound parameters.
    std::string Sql = "SELECT " + Expression;
    for (auto [Name, Param] : {std::pair{"Group", "?1"}, std::pair{"Message", "?2"}})
      for (size_t At; (At = Sql.find(Name)) != std::string::npos;)
        Sql.replace(At, std::strlen(Name), Param);
    if (sqlite3_prepare_v2(Db, Sql.c_str(), -1, &Stmt, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(Db));
  }
  ~TSqlite() {
    sqlite3_finalize(Stmt);
    sqlite3_close(Db);
  }
  bool Evaluate(const TRow& Row) {
    sqlite3_reset(Stmt);
    sqlite3_bind_int(Stmt, 1, Row.Group);
    sqlite3_bind_text(Stmt, 2, Row.Message.data(), static_cast<int>(Row.Message.size()),
                      SQLITE_STATIC);
    sqlite3_step(Stmt);
    return sqlite3_column_int(Stmt, 0) != 0;
  }
};

void BM_FilterBesideSqlite(benchmark::State& State) {
  const char* Text = Expressions[State.range(0)];
  const std::vector<TRow>& Data = SampleRows();
  TRowExpression Ours;
  Ours.SetExpression(Text);
  TSqlite Peer(Text);
  // Warm up, and check that both agree on every row.
  for (const TRow& Row : Data) {
    Ours.Row = &Row;
    if (Ours.EvaluateAsBoolean() != Peer.Evaluate(Row)) {
      State.SkipWithError("the evaluator and SQLite disagree");
      return;
    }
  }
  TRuns OurTime, PeerTime;
  long OurAllocs = 0;
  int64_t Matches = 0;
  for (auto _ : State) {
    long Before = Allocations.load();
    auto Start = Now();
    for (const TRow& Row : Data) {
      Ours.Row = &Row;
      Matches += Ours.EvaluateAsBoolean();
    }
    OurTime.Add(Now() - Start);
    OurAllocs += Allocations.load() - Before;
    Start = Now();
    for (const TRow& Row : Data) Matches += Peer.Evaluate(Row);
    PeerTime.Add(Now() - Start);
  }
  benchmark::DoNotOptimize(Matches);
  double Evaluations = double(Data.size()) * double(State.iterations());
  vellum::bench::Report(State, OurTime, PeerTime, 1.0 / 3);
  State.counters["evals/s"] = Evaluations / OurTime.Total;
  State.counters["sqlite evals/s"] = Evaluations / PeerTime.Total;
  State.counters["allocs/eval"] = double(OurAllocs) / Evaluations;
  State.SetLabel(Text);
}
BENCHMARK(BM_FilterBesideSqlite)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_LikeBacktrackingWorstCase(benchmark::State& State) {
  std::string Text(40, 'a');
  const char* Pattern = "%a%a%a%a%a%a%a%a%a%a%b";
  size_t PatternLength = std::strlen(Pattern);
  for (auto _ : State) {
    benchmark::DoNotOptimize(Text.data());
    benchmark::DoNotOptimize(LikeMatch(Text.data(), Text.size(), Pattern, PatternLength));
  }
}
BENCHMARK(BM_LikeBacktrackingWorstCase)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
