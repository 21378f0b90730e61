// The editor's operations on demo message files of 20,000 and 1,000,000 records, each beside its
// reference measured in the same run. "ratio" = ours / the reference, the best of five runs of
// each side; "ratio_first" the same for the first runs; "target" is the largest ratio we accept
// (benchruns.h).
//   Load    LoadMessages (read, decode, fill the table and the group set)
//           vs SQLite INSERTs of the same rows in one transaction, index on ID   target 1
//   Update  the update (every record in file order with its row, saved with its backup)
//           vs encoding the same records and writing them durably to a new file
//           (write, fsync, rename, folder fsync)                                 target 1.5
//   Import  the import of an export with a line for every record
//           vs SQLite's UPDATE msg SET ... FROM upd WHERE msg.ID = upd.id        target 0.3
//   Search  SearchNext over a table where nothing matches
//           vs memmem over the same message texts one by one                     target 3
//   Filter  the filter bar's text to the rows shown (plain text, and "=" with an expression)
//           vs SQLite's SELECT ID ... WHERE Message LIKE (and Grp =) over the same rows target 1
//   Replace replace all with a regular expression (preview and the undo step)
//           vs the budget of 100 ms, on 20,000 records                           target 1
//   SortByMessage  a click on the Message title: the rows sorted by message (ignoring case),
//           then ID, the current row kept
//           vs SQLite's CREATE INDEX on (Message, ID), Message with the same locale
//           comparison (the ICU collator) registered as its collation            target 1
//           (and within 50 ms on 20,000 rows, 2 s on 1,000,000: ours_ms)
//   ImportSorted  Import with the view sorted by Message
//           vs SQLite's UPDATE as for Import                                      target 0.3
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/batchports.h"
#include "app/demofile.h"
#include "app/mainform.h"
#include "app/msgexport.h"
#include "benchruns.h"
#include "msgpeers.h"
#include "rtl/localecompare.h"
#include "support/custdlg.h"

namespace {

using namespace vellum;
using vellum::bench::Now;
using vellum::bench::Report;
using vellum::bench::TRow;
using vellum::bench::TRuns;
using vellum::bench::TSqlite;

struct TFixture {
  std::string Dir, MsgFile, ExportFile;
  std::vector<TMsg> Msgs;
  std::vector<TRow> Rows;  // each record's values as the editor's table holds them
};

TFixture& Demo(int Records) {
  static std::map<int, TFixture> Made;
  TFixture& F = Made[Records];
  if (F.Dir.empty()) {
    F.Dir = (std::filesystem::temp_directory_path() /
             ("vellum-bench-form-" + std::to_string(::getpid()) + "-" + std::to_string(Records)))
                .string();
    std::filesystem::create_directories(F.Dir);
    F.MsgFile = F.Dir + "/m.dat";
    F.ExportFile = F.Dir + "/m.tsv";
    F.Msgs = MakeDemoMessages({Records, 1});
    for (const TMsg& M : F.Msgs)
      F.Rows.push_back(
          {M.ID, M.Group, ColorFromBytes(M.ColorBytes), std::string(LoadedMessageText(M))});
    TqzMemStream S;
    WriteMsgFile(S, F.Msgs);
    S.SaveToFile(F.MsgFile);
    TMemoryStream E;
    WriteMsgExport(E, F.Msgs);
    E.SaveToFile(F.ExportFile);
    std::atexit([] {
      for (auto& [N, Fixture] : Made) std::filesystem::remove_all(Fixture.Dir);
    });
  }
  return F;
}

// The editor with every question answered by its first button ("Да", "OK", both for the import).
struct TEditor {
  TBatchDialogPort Port;
  TDialogPortScope Scope{Port};
  TBatchFileDialog Open, Save;
  TBatchTextControl Search;
  TBatchApplication App;
  std::unique_ptr<TForm1> Form;
  explicit TEditor(const TFixture& F) {
    Port.AnswerOthersWith(0);
    App.QuietMessages = true;
    Open.FileName = F.ExportFile;
    Save.FileName = F.Dir + "/out.dat";
    TForm1Components C;
    C.OpenDialog1 = &Open;
    C.SaveDialog1 = &Save;
    C.edtSearch = &Search;
    C.Application = &App;
    Form = std::make_unique<TForm1>(C);
  }
};

// Inserts the rows of F into Sql, a fresh database; returns the time it took.
double SqliteLoad(const TFixture& F, TSqlite& Sql) {
  const auto Start = Now();
  Sql.Load(F.Rows);
  return Now() - Start;
}

void BM_Load(benchmark::State& State) {
  TFixture& F = Demo(int(State.range(0)));
  TRuns Ours, Reference;
  for (auto _ : State) {
    TEditor E(F);
    auto Start = Now();
    E.Form->LoadFile(F.MsgFile);
    Ours.Add(Now() - Start);
    State.PauseTiming();
    E.Form.reset();
    TSqlite Sql;
    Reference.Add(SqliteLoad(F, Sql));
    State.ResumeTiming();
  }
  Report(State, Ours, Reference, 1);
}

// The least a durable save of the same records does: encode them, write the bytes to a new
// file, flush it, rename it over Target and flush the folder. Answers the time it took.
double EncodeAndWriteDurably(const std::vector<TMsg>& Msgs, const std::string& Target) {
  const std::string Temporary = Target + ".new";
  const auto Start = Now();
  TqzMemStream S;
  WriteMsgFile(S, Msgs);
  const int Fd = ::open(Temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (Fd < 0) throw std::runtime_error("cannot create " + Temporary);
  const auto* Bytes = reinterpret_cast<const char*>(S.Memory());
  size_t Left = static_cast<size_t>(S.Size());
  while (Left > 0) {
    const ssize_t Put = ::write(Fd, Bytes, Left);
    if (Put <= 0) throw std::runtime_error("cannot write " + Temporary);
    Bytes += Put;
    Left -= static_cast<size_t>(Put);
  }
  if (::fsync(Fd) != 0 || ::close(Fd) != 0) throw std::runtime_error("cannot flush " + Temporary);
  if (std::rename(Temporary.c_str(), Target.c_str()) != 0)
    throw std::runtime_error("cannot rename " + Temporary);
  const std::string Folder = std::filesystem::path(Target).parent_path().string();
  const int Dir = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (Dir < 0 || ::fsync(Dir) != 0) throw std::runtime_error("cannot flush " + Folder);
  ::close(Dir);
  return Now() - Start;
}

void BM_Update(benchmark::State& State) {
  TFixture& F = Demo(int(State.range(0)));
  TEditor E(F);
  E.Form->LoadFile(F.MsgFile);
  TRuns Ours, Reference;
  for (auto _ : State) {
    // The editor's save replaces the file of the last run and keeps it as the backup; the
    // reference replaces its own file of the last run too.
    auto Start = Now();
    E.Form->btnUpdateClick();
    Ours.Add(Now() - Start);
    State.PauseTiming();
    Reference.Add(EncodeAndWriteDurably(F.Msgs, F.Dir + "/reference.dat"));
    E.Form->LoadFile(F.MsgFile);
    State.ResumeTiming();
  }
  Report(State, Ours, Reference, 1.5);
}

void ImportBench(benchmark::State& State, bool SortedByMessage) {
  TFixture& F = Demo(int(State.range(0)));
  TRuns Ours, Reference;
  for (auto _ : State) {
    State.PauseTiming();
    TEditor E(F);
    E.Form->LoadFile(F.MsgFile);
    if (SortedByMessage) E.Form->SortBy(E.Form->mtMsgMessage, false);
    State.ResumeTiming();
    auto Start = Now();
    E.Form->btnImportClick();
    Ours.Add(Now() - Start);
    State.PauseTiming();
    E.Form.reset();
    {
      TSqlite Sql;
      SqliteLoad(F, Sql);
      Sql.Exec(
          "CREATE TABLE upd(id INTEGER, Message TEXT, Color INTEGER);"
          "INSERT INTO upd SELECT ID, Message, Color FROM msg;");
      Start = Now();
      Sql.Exec(
          "UPDATE msg SET Message = upd.Message, Color = upd.Color FROM upd "
          "WHERE msg.ID = upd.id");
      Reference.Add(Now() - Start);
    }
    State.ResumeTiming();
  }
  Report(State, Ours, Reference, 0.3);
}

void BM_Import(benchmark::State& State) {
  ImportBench(State, false);
}

void BM_ImportSorted(benchmark::State& State) {
  ImportBench(State, true);
}

void BM_SortByMessage(benchmark::State& State) {
  TFixture& F = Demo(int(State.range(0)));
  TEditor E(F);
  E.Form->LoadFile(F.MsgFile);
  E.Form->mtMsg.SetRecNo(E.Form->mtMsg.RowCount() / 2);
  TSqlite Sql;
  SqliteLoad(F, Sql);
  auto Compare = [](void*, int LengthA, const void* A, int LengthB, const void* B) {
    return AnsiCompareText(std::string_view(static_cast<const char*>(A), size_t(LengthA)),
                           std::string_view(static_cast<const char*>(B), size_t(LengthB)));
  };
  if (sqlite3_create_collation_v2(Sql.Db, "vellum", SQLITE_UTF8, nullptr, Compare, nullptr) !=
      SQLITE_OK)
    throw std::runtime_error("sqlite3_create_collation_v2");
  TRuns Ours, Reference;
  for (auto _ : State) {
    auto Start = Now();
    E.Form->SortBy(E.Form->mtMsgMessage, false);
    Ours.Add(Now() - Start);
    State.PauseTiming();
    E.Form->SortBy(E.Form->mtMsgID, false);
    Start = Now();
    Sql.Exec("CREATE INDEX msg_message ON msg (Message COLLATE vellum, ID)");
    Reference.Add(Now() - Start);
    Sql.Exec("DROP INDEX msg_message");
    State.ResumeTiming();
  }
  Report(State, Ours, Reference, 1, int(State.range(0)));
}

void BM_Search(benchmark::State& State) {
  TFixture& F = Demo(int(State.range(0)));
  TEditor E(F);
  E.Form->LoadFile(F.MsgFile);
  E.Search.Value = "zzqx";
  std::vector<std::string> Texts;
  for (const TMsg& M : F.Msgs) Texts.emplace_back(LoadedMessageText(M));
  TRuns Ours, Reference;
  for (auto _ : State) {
    auto Start = Now();
    E.Form->SearchNext();
    Ours.Add(Now() - Start);
    State.PauseTiming();
    Start = Now();
    size_t Found = 0;
    for (const std::string& T : Texts) Found += ::memmem(T.data(), T.size(), "zzqx", 4) != nullptr;
    benchmark::DoNotOptimize(Found);
    Reference.Add(Now() - Start);
    State.ResumeTiming();
  }
  Report(State, Ours, Reference, 3);
}

// The rows SQLite's query over the table of F returns: their IDs, as the filter's list holds
// the rows it shows.
double SqliteSelect(TSqlite& Sql, const char* Query, size_t& Found) {
  sqlite3_stmt* S = Sql.Prepare(Query);
  std::vector<int32_t> Ids;
  const auto Start = Now();
  while (sqlite3_step(S) == SQLITE_ROW) Ids.push_back(sqlite3_column_int(S, 0));
  const double Seconds = Now() - Start;
  sqlite3_finalize(S);
  Found = Ids.size();
  return Seconds;
}

// A key press in the filter bar: the text set, the rows tested, the table filtered and the
// list of shown rows made; the bar is cleared between runs.
void FilterBench(benchmark::State& State, const char* BarText, const char* Query) {
  TFixture& F = Demo(int(State.range(0)));
  TEditor E(F);
  E.Form->LoadFile(F.MsgFile);
  TSqlite Sql;
  SqliteLoad(F, Sql);
  TRuns Ours, Reference;
  for (auto _ : State) {
    auto Start = Now();
    E.Form->SetFilterBarText(BarText);
    Ours.Add(Now() - Start);
    State.PauseTiming();
    const size_t Shown = E.Form->ViewFilter().ShownRecNos().size();
    size_t Found = 0;
    Reference.Add(SqliteSelect(Sql, Query, Found));
    if (Shown != Found || Shown == 0) throw std::logic_error("the filter and SQLite disagree");
    State.counters["rows_shown"] = double(Shown);
    E.Form->SetFilterBarText("");
    State.ResumeTiming();
  }
  Report(State, Ours, Reference, 1, int(State.range(0)));
}

// SQLite's LIKE ignores the case of ASCII letters, as the bar's plain text does.
void BM_FilterPlain(benchmark::State& State) {
  FilterBench(State, "CASTLE", "SELECT ID FROM msg WHERE Message LIKE '%castle%'");
}

void BM_FilterExpression(benchmark::State& State) {
  FilterBench(State, "= Group = 5 AND Message LIKE '%castle%'",
              "SELECT ID FROM msg WHERE Grp = 5 AND Message LIKE '%castle%'");
}

// Every past tense made a present participle: a few matches in most rows, each with a group.
void BM_Replace(benchmark::State& State) {
  TFixture& F = Demo(int(State.range(0)));
  TEditor E(F);
  E.Form->LoadFile(F.MsgFile);
  const TReplaceOptions Options{u"\\b(\\w+)ed\\b", u"$1ing", true, true, false};
  constexpr double Budget = 0.1;
  TRuns Ours, Reference;
  for (auto _ : State) {
    auto Start = Now();
    const TReplacePreview Preview = E.Form->ReplacePreview(Options, TRowScope::rsAll);
    const int Changed = E.Form->ApplyReplace(Preview);
    Ours.Add(Now() - Start);
    State.PauseTiming();
    if (Changed < int(State.range(0)) / 4) throw std::logic_error("too few rows replaced");
    State.counters["rows_changed"] = Changed;
    E.Form->Undo();
    Reference.Add(Budget);
    State.ResumeTiming();
  }
  Report(State, Ours, Reference, 1);
}

BENCHMARK(BM_Load)->Arg(20000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Update)->Arg(20000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Import)->Arg(20000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ImportSorted)->Arg(20000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SortByMessage)->Arg(20000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Search)->Arg(20000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FilterPlain)->Arg(20000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FilterExpression)
    ->Arg(20000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_Replace)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
