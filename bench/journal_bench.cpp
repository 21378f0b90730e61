// The recovery journal beside the bare cost of making bytes durable. "ratio" = ours / the
// reference, the best of the runs of each side; "ratio_median" the same for the medians (a
// flush to the disk varies more from run to run than the work around it); "target" is the
// largest ratio we accept (benchruns.h).
//   Post    journalling the step a posted row makes (encoding it, writing it, fdatasync)
//           vs a bare write of the same bytes and fdatasync, to a file in the same folder
//                                                                                  target 1.2
//   Import  an import of 20,000 changed rows into the editor with its journal: "flushes" is how
//           many times the journal went to the disk (target_flushes 1); ours_ms beside ref_ms,
//           the same import without a journal
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/batchports.h"
#include "app/demofile.h"
#include "app/journal.h"
#include "app/mainform.h"
#include "app/msgexport.h"
#include "benchruns.h"
#include "support/custdlg.h"

namespace {

using namespace vellum;
using vellum::bench::Now;
using vellum::bench::Report;
using vellum::bench::TRuns;

constexpr int Records = 20000;

struct TFixture {
  std::string Dir, MsgFile, ExportFile, JournalDir;
  TFixture() {
    Dir = (std::filesystem::temp_directory_path() /
           ("vellum-bench-journal-" + std::to_string(::getpid())))
              .string();
    std::filesystem::create_directories(Dir);
    MsgFile = Dir + "/m.dat";
    ExportFile = Dir + "/m.tsv";
    JournalDir = Dir + "/state";
    std::vector<TMsg> Msgs = MakeDemoMessages({Records, 1});
    TqzMemStream S;
    WriteMsgFile(S, Msgs);
    S.SaveToFile(MsgFile);
    // Every row's message changed, so that the import's one step holds every row.
    for (TMsg& M : Msgs) M.Message = "~" + std::string(LoadedMessageText(M));
    TMemoryStream E;
    WriteMsgExport(E, Msgs);
    E.SaveToFile(ExportFile);
  }
  ~TFixture() {
    std::error_code Ignored;
    std::filesystem::remove_all(Dir, Ignored);
  }
  static TFixture& Get() {
    static TFixture F;
    return F;
  }
};

double Median(std::vector<double> Times) {
  std::sort(Times.begin(), Times.end());
  return Times[Times.size() / 2];
}

void BM_Post(benchmark::State& State) {
  TFixture& F = TFixture::Get();
  TJournal Journal(F.JournalDir);
  Journal.Attach(F.MsgFile, "content");
  Journal.Start();
  const std::string Bare = F.JournalDir + "/bare";
  const int Fd = ::open(Bare.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (Fd < 0) throw std::runtime_error("cannot create " + Bare);
  // A row as the editor posts it: a message of a typical length, the group and colour kept.
  TJournalStep Step{TJournalStepKind::jkPost,
                    {{{4711, 1},
                      {"The party leader has left; the new leader is $s1.", 3, 0xFFFFFF},
                      {"The party leader has gone; the new leader is $s1.", 3, 0xFFFFFF}}}};
  std::string Bytes;
  AppendJournalStep(Bytes, Step);
  TRuns Ours, Reference;
  std::vector<double> OursAll, ReferenceAll;
  for (auto _ : State) {
    // The sides take turns, so that both meet the disk in the same moods.
    auto Start = Now();
    Journal.Append(Step);
    OursAll.push_back(Now() - Start);
    Ours.Add(OursAll.back());
    Start = Now();
    if (::write(Fd, Bytes.data(), Bytes.size()) != ssize_t(Bytes.size()) || ::fdatasync(Fd) != 0)
      throw std::runtime_error("cannot write " + Bare);
    ReferenceAll.push_back(Now() - Start);
    Reference.Add(ReferenceAll.back());
  }
  ::close(Fd);
  Journal.Remove();
  Report(State, Ours, Reference, 1.2);
  State.counters["ratio_median"] = Median(OursAll) / Median(ReferenceAll);
  State.counters["step_bytes"] = double(Bytes.size());
}

// The editor on the fixture's file, every question answered by its first button.
struct TEditor {
  TBatchDialogPort Port;
  TDialogPortScope Scope{Port};
  TBatchFileDialog Open, Save;
  TBatchApplication App;
  std::unique_ptr<TForm1> Form;
  TEditor(const TFixture& F, TJournal* Journal) : Open(F.ExportFile) {
    Port.AnswerOthersWith(0);
    App.QuietMessages = true;
    TForm1Components C;
    C.OpenDialog1 = &Open;
    C.SaveDialog1 = &Save;
    C.Application = &App;
    Form = std::make_unique<TForm1>(C);
    Form->SetJournal(Journal);
    Form->LoadFile(F.MsgFile);
  }
};

void BM_Import(benchmark::State& State) {
  TFixture& F = TFixture::Get();
  TRuns Ours, Reference;
  int64_t Flushes = 0;
  for (auto _ : State) {
    State.PauseTiming();
    TJournal Journal(F.JournalDir);
    {
      TEditor E(F, &Journal);
      const int64_t Before = Journal.Flushes();
      State.ResumeTiming();
      const auto Start = Now();
      E.Form->btnImportClick();
      Ours.Add(Now() - Start);
      State.PauseTiming();
      Flushes = std::max(Flushes, Journal.Flushes() - Before);
      if (E.Form->LastImport().ChangedRows != Records)
        throw std::runtime_error("the import changed " +
                                 std::to_string(E.Form->LastImport().ChangedRows) + " rows");
    }
    Journal.Remove();
    {
      TEditor E(F, nullptr);
      const auto Start = Now();
      E.Form->btnImportClick();
      Reference.Add(Now() - Start);
    }
    State.ResumeTiming();
  }
  Report(State, Ours, Reference, 0);
  State.counters.erase("target");
  State.counters["flushes"] = double(Flushes);
  State.counters["target_flushes"] = 1;
}

BENCHMARK(BM_Post)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
