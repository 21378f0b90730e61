// TMemTable beside SQLite on rows of the editor's shape (ID, Group, Message string 1024, Color;
// ordered by ID), 20,000 and 1,000,000 rows, in one run. SQLite is an in-memory database with an
// index on ID, driven through prepared statements. Each side runs several times, alternately;
// each benchmark reports both best times per row, "ratio" = ours / the reference (best runs),
// "ratio_first" (first runs, on fresh memory), and "target", the largest ratio we accept
// (benchruns.h):
//   Append       appending and posting every row (IDs 90% ascending)  vs SQLite INSERTs in one
//                transaction                                                        target 0.7
//   AppendRecord the same rows added with AppendRecord (values in one call), 100,000 rows
//                vs SQLite INSERTs in one transaction                              target 1
//   ArrivalOrder the same rows in random ID order vs in ascending order (ours both) target 3
//   Walk         First..EOF reading all four fields vs SELECT * ORDER BY ID        target 0.5
//   LocateEdit   Locate the ID, Edit, set two fields, Post, for every row
//                vs UPDATE ... WHERE ID = ?                                         target 1
//   Search       GetRecordValue of Message for every record number, looking for a text
//                vs a full scan with instr(Message, ?)                              target 1
//   Memory       bytes a row takes (heap and slab arena) vs SQLite's (heap)          target 1
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchrows.h"
#include "benchruns.h"
#include "memtbl/blockpool.h"
#include "memtbl/memtbl.h"
#include "msgpeers.h"

namespace {

using namespace vellum;
using vellum::bench::MakeRows;
using vellum::bench::Now;
using vellum::bench::Report;
using vellum::bench::TMsgTable;
using vellum::bench::TRow;
using vellum::bench::TRuns;
using vellum::bench::TSqlite;

enum TArrival { Ascending, MostlyAscending, Random };

// The rows in arrival order: ascending IDs, 10% of them swapped out of place, or shuffled.
// Their texts are copied in that order, so that they lie in memory one after another as they
// would when read from a file: a table fed texts scattered over a gigabyte of heap would
// mostly wait for the texts.
std::vector<TRow> Arrange(const std::vector<TRow>& Sorted, TArrival Arrival) {
  std::vector<size_t> Order(Sorted.size());
  for (size_t I = 0; I < Order.size(); ++I) Order[I] = I;
  std::mt19937 Rng(99);
  if (Arrival == Random) {
    std::shuffle(Order.begin(), Order.end(), Rng);
  } else if (Arrival == MostlyAscending) {
    const size_t N = Order.size();
    for (size_t K = 0; K < N / 20; ++K) std::swap(Order[Rng() % N], Order[Rng() % N]);
  }
  std::vector<TRow> Rows;
  Rows.reserve(Sorted.size());
  for (size_t I : Order) Rows.push_back(Sorted[I]);
  return Rows;
}

struct TFixture {
  std::vector<TRow> Sorted;   // by ID
  std::vector<TRow> Arrival;  // 90% ascending
};

TFixture& Fixture(int Count) {
  static std::map<int, TFixture> Made;
  TFixture& F = Made[Count];
  if (F.Sorted.empty()) {
    F.Sorted = MakeRows(Count, 1);
    F.Arrival = Arrange(F.Sorted, MostlyAscending);
  }
  return F;
}

// ---------------------------------------------------------------------------- our table

double LoadSeconds(const std::vector<TRow>& Rows) {
  TMsgTable M;
  const auto Start = Now();
  M.Load(Rows);
  const double S = Now() - Start;
  if (M.T->RowCount() != static_cast<int>(Rows.size())) throw std::runtime_error("rows lost");
  return S;
}

// AppendRecord for every row: each takes its place in ID order as it comes.
double AppendRecordSeconds(const std::vector<TRow>& Rows) {
  TMsgTable M;
  M.T->SetCapacity(static_cast<int>(Rows.size()));
  const auto Start = Now();
  for (const TRow& R : Rows) M.T->AppendRecord({R.Id, R.Group, R.Message, R.Color});
  const double S = Now() - Start;
  if (M.T->RowCount() != static_cast<int>(Rows.size())) throw std::runtime_error("rows lost");
  return S;
}

// ---------------------------------------------------------------------------- SQLite

// Runs per side: the first run of each side meets fresh memory (the kernel hands out and
// clears pages), later runs reuse the heap and the slabs the slab arena kept, as a reload
// does. Both sides run alternately; "ratio" compares the best runs, "ratio_first" the first
// ones. On a shared machine a run's time swings by a fifth or more with what the neighbours
// do; seven short runs give each side a fair best.
int Runs(int Rows) {
  return Rows <= 100000 ? 7 : 2;
}

// ---------------------------------------------------------------------------- benchmarks

void BM_Append(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  const TFixture& F = Fixture(N);
  TRuns Ours, Ref;
  for (auto _ : State) {
    for (int Run = 0; Run < Runs(N); ++Run) {
      Ours.Add(LoadSeconds(F.Arrival));
      TSqlite Sql;
      const auto Start = Now();
      Sql.Load(F.Arrival);
      Ref.Add(Now() - Start);
    }
  }
  Report(State, Ours, Ref, 0.7, N);
}

void BM_AppendRecord(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  const TFixture& F = Fixture(N);
  TRuns Ours, Ref;
  for (auto _ : State) {
    for (int Run = 0; Run < Runs(N); ++Run) {
      Ours.Add(AppendRecordSeconds(F.Arrival));
      TSqlite Sql;
      const auto Start = Now();
      Sql.Load(F.Arrival);
      Ref.Add(Now() - Start);
    }
  }
  Report(State, Ours, Ref, 1, N);
}

void BM_ArrivalOrder(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  const TFixture& F = Fixture(N);
  const std::vector<TRow> Shuffled = Arrange(F.Sorted, Random);
  TRuns RandomTime, AscendingTime;
  for (auto _ : State) {
    for (int Run = 0; Run < Runs(N); ++Run) {
      AscendingTime.Add(LoadSeconds(F.Sorted));
      RandomTime.Add(LoadSeconds(Shuffled));
    }
  }
  Report(State, RandomTime, AscendingTime, 3, N);
}

void BM_Walk(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  const TFixture& F = Fixture(N);
  TMsgTable M;
  M.Load(F.Arrival);
  TSqlite Sql;
  Sql.Load(F.Arrival);
  TRuns Ours, Ref;
  for (auto _ : State)
    for (int Run = 0; Run < Runs(N); ++Run) {
      int64_t Sum = 0;
      auto Start = Now();
      for (M.T->First(); !M.T->Eof(); M.T->Next()) {
        Sum += M.Id->AsInteger() + M.Group->AsInteger() + M.Color->AsInteger();
        Sum += static_cast<int64_t>(M.Message->AsString().size());
      }
      Ours.Add(Now() - Start);
      int64_t SqlSum = 0;
      Start = Now();
      sqlite3_stmt* S = Sql.Prepare("SELECT ID, Grp, Message, Color FROM msg ORDER BY ID");
      while (sqlite3_step(S) == SQLITE_ROW) {
        SqlSum += sqlite3_column_int(S, 0) + sqlite3_column_int(S, 1) + sqlite3_column_int(S, 3);
        const unsigned char* Text = sqlite3_column_text(S, 2);
        SqlSum += sqlite3_column_bytes(S, 2);
        benchmark::DoNotOptimize(Text);
      }
      sqlite3_finalize(S);
      Ref.Add(Now() - Start);
      if (Sum != SqlSum) State.SkipWithError("the walks read different values");
    }
  Report(State, Ours, Ref, 0.5, N);
}

void BM_LocateEdit(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  const TFixture& F = Fixture(N);
  TMsgTable M;
  M.Load(F.Arrival);
  TSqlite Sql;
  Sql.Load(F.Arrival);
  TRuns Ours, Ref;
  for (auto _ : State)
    for (int Run = 0; Run < Runs(N); ++Run) {
      auto Start = Now();
      for (const TRow& R : F.Arrival) {
        if (!M.T->Locate("ID", R.Id, 0)) throw std::runtime_error("row not found");
        M.T->Edit();
        M.Message->SetAsString(R.Message + "!");
        M.Color->SetAsInteger(R.Color ^ 1);
        M.T->Post();
      }
      Ours.Add(Now() - Start);
      sqlite3_stmt* S = Sql.Prepare("UPDATE msg SET Message = ?, Color = ? WHERE ID = ?");
      Start = Now();
      Sql.Exec("BEGIN");
      for (const TRow& R : F.Arrival) {
        const std::string Text = R.Message + "!";
        sqlite3_bind_text(S, 1, Text.data(), static_cast<int>(Text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(S, 2, R.Color ^ 1);
        sqlite3_bind_int(S, 3, R.Id);
        if (sqlite3_step(S) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(Sql.Db));
        sqlite3_reset(S);
      }
      Sql.Exec("COMMIT");
      Ref.Add(Now() - Start);
      sqlite3_finalize(S);
    }
  Report(State, Ours, Ref, 1, N);
}

void BM_Search(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  const TFixture& F = Fixture(N);
  TMsgTable M;
  M.Load(F.Arrival);
  TSqlite Sql;
  Sql.Load(F.Arrival);
  const std::string Needle = "castle clan";
  TRuns Ours, Ref;
  for (auto _ : State)
    for (int Run = 0; Run < Runs(N); ++Run) {
      int Found = 0;
      auto Start = Now();
      Variant V;
      for (int RecNo = 1; RecNo <= M.T->RowCount(); ++RecNo) {
        M.T->GetRecordValue(RecNo, "Message", V);
        if (V.StrValue().find(Needle) != std::string::npos) ++Found;
      }
      Ours.Add(Now() - Start);
      int SqlFound = 0;
      Start = Now();
      sqlite3_stmt* S = Sql.Prepare("SELECT ID FROM msg WHERE instr(Message, ?) > 0");
      sqlite3_bind_text(S, 1, Needle.data(), static_cast<int>(Needle.size()), SQLITE_STATIC);
      while (sqlite3_step(S) == SQLITE_ROW) ++SqlFound;
      sqlite3_finalize(S);
      Ref.Add(Now() - Start);
      if (Found != SqlFound) State.SkipWithError("the searches found different rows");
    }
  Report(State, Ours, Ref, 1, N);
}

// Bytes a loaded row takes, ours (heap and the slabs tables hold) beside SQLite's (heap: its
// pages, its index and its page cache), for the same rows.
void BM_Memory(benchmark::State& State) {
  const int N = static_cast<int>(State.range(0));
  const TFixture& F = Fixture(N);
  double Ours = 0, Ref = 0;
  for (auto _ : State) {
    // Heap bytes in use, and the slabs tables hold from the slab arena, which lies outside
    // the heap.
    auto Held = [] {
      malloc_trim(0);
      const struct mallinfo2 Heap = mallinfo2();
      return static_cast<double>(Heap.uordblks + Heap.hblkhd) +
             static_cast<double>(TBlockPool::LentBytes());
    };
    {
      const double Before = Held();
      TMsgTable M;
      M.Load(F.Arrival);
      Ours = (Held() - Before) / N;
    }
    {
      const double Before = Held();
      TSqlite Sql;
      Sql.Load(F.Arrival);
      Ref = (Held() - Before) / N;
    }
  }
  State.counters["bytes_per_row"] = Ours;
  State.counters["ref_bytes_per_row"] = Ref;
  State.counters["ratio"] = Ours / Ref;
  State.counters["target"] = 1;
}

BENCHMARK(BM_Append)->Arg(20000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendRecord)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrivalOrder)->Arg(20000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk)->Arg(20000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LocateEdit)->Arg(20000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Search)->Arg(20000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memory)->Arg(20000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
