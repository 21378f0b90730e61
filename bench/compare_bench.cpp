// The compare and the merge of demo message files, each beside its bound measured in the same run.
// Editions differ as a game update does: 1.5% of the records changed, 0.25% removed, 0.5% added.
// "ratio" = ours / the bound, the best runs of each side; "ratio_first" the same for the first
// runs; "target" the largest ratio we accept (benchruns.h).
//   Diff         the diff of two editions, its listing written to memory
//                vs decoding both files (BM_Decode of each): every byte must be read    target 1.5
//   Merge        the merge of three editions, the result saved durably (".bak" kept)
//                vs decoding the three, encoding one and saving it durably              target 2
//   MergeMemory  the peak memory of vellum-cli merge on three files ("ratio": the peak
//                over the sum of the three files' sizes)                                target 3
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/demofile.h"
#include "app/filestore.h"
#include "app/msgdiff.h"
#include "app/msgdiffreport.h"
#include "app/msgfilerecords.h"
#include "app/msgmerge.h"
#include "benchruns.h"

namespace {

using namespace vellum;
using vellum::bench::Now;
using vellum::bench::Report;
using vellum::bench::TRuns;

TMsg CopyOf(const TMsg& Msg) {
  TMsg Copy;
  Copy.ID = Msg.ID;
  Copy.AuxInt = Msg.AuxInt;
  Copy.Message = Msg.Message;
  Copy.Group = Msg.Group;
  Copy.ColorBytes = Msg.ColorBytes;
  Copy.AuxByte = Msg.AuxByte;
  Copy.AuxText1 = Msg.AuxText1;
  Copy.AuxText2 = Msg.AuxText2;
  Copy.AuxBlock = Msg.AuxBlock;
  Copy.AuxText3 = Msg.AuxText3;
  Copy.AuxText4 = Msg.AuxText4;
  if (Msg.Originals) Copy.Originals = std::make_unique<TMsgOriginals>(*Msg.Originals);
  return Copy;
}

// Another edition of Base, as an update makes one: of every 10,000 records 150 changed (a text
// reworded, a group or a colour), 25 removed, and 50 new ones added among them.
std::vector<TMsg> EditionOf(const std::vector<TMsg>& Base, uint64_t Seed) {
  uint64_t State = Seed * 0x9E3779B97F4A7C15u + 1;
  const auto Below = [&](uint32_t N) {
    State = State * 6364136223846793005u + 1442695040888963407u;
    return static_cast<uint32_t>(State >> 33) % N;
  };
  // Each edition's new IDs are its own, past every ID of Base.
  int32_t NewId = 0;
  for (const TMsg& Msg : Base) NewId = std::max(NewId, Msg.ID);
  NewId += static_cast<int32_t>(Seed) * 10'000'000;
  std::vector<TMsg> Edition;
  Edition.reserve(Base.size() + Base.size() / 100);
  for (const TMsg& Msg : Base) {
    const uint32_t Roll = Below(10000);
    if (Roll < 25) continue;
    if (Roll < 75) {
      TMsg& Added = Edition.emplace_back(CopyOf(Msg));
      Added.ID = ++NewId;
      Added.Message = "Added in edition " + std::to_string(Seed) + ": " + Added.Message;
    }
    TMsg& Kept = Edition.emplace_back(CopyOf(Msg));
    if (Roll >= 75 && Roll < 225) {
      switch (Below(3)) {
        case 0:
          Kept.Message += " (edition " + std::to_string(Seed) + ")";
          break;
        case 1:
          Kept.Group += 1;
          break;
        default:
          Kept.ColorBytes ^= 0x00FF00;
      }
    }
  }
  return Edition;
}

// The editions of one size, written once to the temporary folder for the whole run.
struct TEditions {
  std::string Base, Mine, Theirs, Out, Dir;
  int64_t Bytes = 0;  // of the three
};

std::string Saved(const std::string& Dir, const char* Name, const std::vector<TMsg>& Msgs,
                  int64_t& Bytes) {
  const std::string File = Dir + "/" + Name;
  TqzMemStream S;
  WriteMsgFile(S, Msgs);
  S.SaveToFile(File);
  Bytes += S.Size();
  return File;
}

TEditions& Editions(int Records) {
  static std::map<int, TEditions> Made;
  TEditions& E = Made[Records];
  if (!E.Base.empty()) return E;
  E.Dir = (std::filesystem::temp_directory_path() /
           ("vellum-bench-compare-" + std::to_string(::getpid()) + "-" + std::to_string(Records)))
              .string();
  std::filesystem::create_directories(E.Dir);
  const std::vector<TMsg> Base = MakeDemoMessages({Records, 1});
  E.Base = Saved(E.Dir, "base.dat", Base, E.Bytes);
  E.Mine = Saved(E.Dir, "mine.dat", EditionOf(Base, 2), E.Bytes);
  E.Theirs = Saved(E.Dir, "theirs.dat", EditionOf(Base, 3), E.Bytes);
  E.Out = E.Dir + "/out.dat";
  std::atexit([] {
    for (auto& [N, Files] : Made) std::filesystem::remove_all(Files.Dir);
  });
  return E;
}

// BM_Decode's work on one file: read it whole and decode every record.
void Decode(const std::string& File, std::vector<TMsg>& Msgs) {
  TqzMemStream S;
  S.LoadFromFile(File);
  ReadMsgFile(S, Msgs);
  benchmark::DoNotOptimize(Msgs.data());
}

void RemoveOutput(const std::string& File) {
  std::remove(File.c_str());
  std::remove(BackupFileName(File).c_str());
}

void BM_Diff(benchmark::State& State) {
  TEditions& E = Editions(static_cast<int>(State.range(0)));
  TRuns Ours, Bound;
  size_t Changes = 0;
  for (auto _ : State) {
    auto Start = Now();
    TMsgFileRecords Old = TMsgFileRecords::Load(E.Base);
    TMsgFileRecords New = TMsgFileRecords::Load(E.Theirs);
    const std::vector<TMsgChange> Found = DiffMsgFiles(Old, New);
    std::ostringstream Listing;
    WriteMsgDiff(Listing, Found, Old, New, TMsgDiffFormat::Text);
    benchmark::DoNotOptimize(Listing.tellp());
    Ours.Add(Now() - Start);
    Changes = Found.size();

    State.PauseTiming();
    std::vector<TMsg> A, B;
    Start = Now();
    Decode(E.Base, A);
    Decode(E.Theirs, B);
    Bound.Add(Now() - Start);
    A.clear();  // freeing is not part of decoding
    B.clear();
    State.ResumeTiming();
  }
  Report(State, Ours, Bound, 1.5);
  State.counters["changes"] = static_cast<double>(Changes);
}

void BM_Merge(benchmark::State& State) {
  TEditions& E = Editions(static_cast<int>(State.range(0)));
  TRuns Ours, Bound;
  size_t Conflicts = 0;
  for (auto _ : State) {
    // Each side saves a new file with a backup of the last: as the merge saves over its OUT.
    State.PauseTiming();
    RemoveOutput(E.Out);
    TqzMemStream Previous;
    Previous.LoadFromFile(E.Theirs);
    SaveReplacing(Previous, E.Out);
    Previous.Clear();
    State.ResumeTiming();
    auto Start = Now();
    TMsgFileRecords Base = TMsgFileRecords::Load(E.Base);
    TMsgFileRecords Mine = TMsgFileRecords::Load(E.Mine);
    TMsgFileRecords Theirs = TMsgFileRecords::Load(E.Theirs);
    const TMergeResult Result = MergeMsgFiles(Base, Mine, Theirs);
    SaveWithBackup(Result.Content, E.Out);
    Ours.Add(Now() - Start);
    Conflicts = Result.ConflictCount();

    State.PauseTiming();
    RemoveOutput(E.Out);
    Previous.LoadFromFile(E.Theirs);
    SaveReplacing(Previous, E.Out);
    Previous.Clear();
    std::vector<TMsg> B, M, T;
    Start = Now();
    Decode(E.Base, B);
    Decode(E.Mine, M);
    Decode(E.Theirs, T);
    TqzMemStream S;
    WriteMsgFile(S, T);
    SaveWithBackup(S, E.Out);
    Bound.Add(Now() - Start);
    State.ResumeTiming();
  }
  RemoveOutput(E.Out);
  Report(State, Ours, Bound, 2);
  State.counters["conflicts"] = static_cast<double>(Conflicts);
}

// The peak resident memory of one run of vellum-cli merge, beside the sizes of its three files.
void BM_MergeMemory(benchmark::State& State) {
  TEditions& E = Editions(static_cast<int>(State.range(0)));
  double PeakBytes = 0;
  for (auto _ : State) {
    RemoveOutput(E.Out);
    const pid_t Child = ::fork();
    if (Child == 0) {
      // The report is not what is measured.
      std::freopen("/dev/null", "w", stdout);
      ::execl(VELLUM_CLI_PATH, VELLUM_CLI_PATH, "merge", E.Base.c_str(), E.Mine.c_str(),
              E.Theirs.c_str(), "-o", E.Out.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int Status = 0;
    struct rusage Usage {};
    ::wait4(Child, &Status, 0, &Usage);
    if (!WIFEXITED(Status) || WEXITSTATUS(Status) > 1) {
      State.SkipWithError("vellum-cli merge failed");
      break;
    }
    PeakBytes = static_cast<double>(Usage.ru_maxrss) * 1024;  // ru_maxrss is in kilobytes
  }
  RemoveOutput(E.Out);
  State.counters["peak_MB"] = PeakBytes / 1e6;
  State.counters["files_MB"] = static_cast<double>(E.Bytes) / 1e6;
  State.counters["ratio"] = PeakBytes / static_cast<double>(E.Bytes);
  State.counters["target"] = 3;
}

BENCHMARK(BM_Diff)->Arg(20000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Merge)->Arg(20000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MergeMemory)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
