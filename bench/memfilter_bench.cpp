// A filtered TMemTable beside SQLite on rows of the editor's shape (ID, Group, Message string
// 1024, Color; ordered by ID), 20,000 and 1,000,000 rows, in one run. Each benchmark times
// setting Filter and Filtered and walking every visible row from First to EOF, reading all four
// fields, against stepping the equal SELECT on an in-memory SQLite table to its end (its rows
// were inserted in ID order, so its plain scan meets them in our table's order):
//   Match    Group = 5 AND Message LIKE '%attack%'   vs  WHERE Grp = 5 AND Message GLOB '*attack*'
//   NoMatch  Message LIKE '%zzqx%'                    vs  WHERE Message GLOB '*zzqx*'
// Both report the best of seven runs per side (the machine is shared), per row and in all,
// "ratio" = ours / SQLite (best runs) and "ratio_first" (first runs) beside "target" = 1
// (benchruns.h).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchrows.h"
#include "benchruns.h"
#include "memtbl/memtbl.h"
#include "msgpeers.h"

namespace {

using namespace vellum;
using vellum::bench::Now;
using vellum::bench::TMsgTable;
using vellum::bench::TRow;
using vellum::bench::TRuns;
using vellum::bench::TSqlite;

// The rows of each size, made once.
const std::vector<TRow>& TableRows(int Count) {
  static std::map<int, std::vector<TRow>> Made;
  std::vector<TRow>& Result = Made[Count];
  if (Result.empty()) Result = vellum::bench::MakeRows(Count, 7);
  return Result;
}

// One table of each kind per row count, loaded once for both benchmarks.
struct TPeers {
  std::unique_ptr<TMsgTable> Ours;
  std::unique_ptr<TSqlite> Sql;
};

TPeers& Peers(int Count) {
  static std::map<int, TPeers> Made;
  TPeers& P = Made[Count];
  if (!P.Ours) {
    P.Ours = std::make_unique<TMsgTable>();
    P.Ours->Load(TableRows(Count));
    P.Sql = std::make_unique<TSqlite>();
    P.Sql->Load(TableRows(Count));
  }
  return P;
}

// Sums what a reader of every visible row would read, so that both sides do the reading.
struct TTally {
  int64_t Rows = 0, Sum = 0;
  bool operator==(const TTally&) const = default;
};

void Compare(benchmark::State& State, const char* Filter, const char* Where) {
  const int N = static_cast<int>(State.range(0));
  TPeers& P = Peers(N);
  TMsgTable& M = *P.Ours;
  TRuns Ours, Ref;
  TTally Mine, Theirs;
  for (auto _ : State) {
    Mine = {};
    double Start = Now();
    M.T->SetFilterText(Filter);
    M.T->SetFiltered(true);
    for (; !M.T->Eof(); M.T->Next()) {
      ++Mine.Rows;
      Mine.Sum += M.Id->AsInteger() + M.Group->AsInteger() + M.Color->AsInteger();
      Mine.Sum += static_cast<int64_t>(M.Message->AsString().size());
    }
    Ours.Add(Now() - Start);
    M.T->SetFiltered(false);

    Theirs = {};
    const std::string Sql = std::string("SELECT ID, Grp, Color, Message FROM msg WHERE ") + Where;
    Start = Now();
    sqlite3_stmt* S = P.Sql->Prepare(Sql.c_str());
    while (sqlite3_step(S) == SQLITE_ROW) {
      ++Theirs.Rows;
      Theirs.Sum += sqlite3_column_int(S, 0) + sqlite3_column_int(S, 1) + sqlite3_column_int(S, 2);
      benchmark::DoNotOptimize(sqlite3_column_text(S, 3));
      Theirs.Sum += sqlite3_column_bytes(S, 3);
    }
    sqlite3_finalize(S);
    Ref.Add(Now() - Start);
    if (!(Mine == Theirs)) State.SkipWithError("the two sides found different rows");
  }
  State.counters["rows_found"] = static_cast<double>(Mine.Rows);
  vellum::bench::Report(State, Ours, Ref, 1, N);
}

void BM_FilterMatch(benchmark::State& State) {
  Compare(State, "Group = 5 AND Message LIKE '%attack%'", "Grp = 5 AND Message GLOB '*attack*'");
}

void BM_FilterNoMatch(benchmark::State& State) {
  Compare(State, "Message LIKE '%zzqx%'", "Message GLOB '*zzqx*'");
}

BENCHMARK(BM_FilterMatch)->Arg(20000)->Arg(1000000)->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterNoMatch)->Arg(20000)->Arg(1000000)->Iterations(7)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
