// The grid beside a reference edition: what the window's grid asks of its model for one screen
// of rows, and the search, with a reference open (the Reference column shown, the rows' marks
// read) against the same window without one, on demo files of 20,000 and 1,000,000 records.
// "ratio" = with / without, the best of the runs of each side; "target" is the largest ratio we
// accept (benchruns.h).
//   Screen  the model's data for 40 rows in the middle of the table, every column, the roles a
//           paint asks for (text, font, colours), 100 times over               target 1.2
//   Search  SearchNext over a table where nothing matches                       target 1.2
// The reference is the same edition with every 50th message reworded and every 400th record
// removed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/demofile.h"
#include "benchruns.h"
#include "ui/application.h"
#include "ui/mainwindow.h"
#include "ui/startup.h"

namespace {

using namespace vellum;
using vellum::bench::Now;
using vellum::bench::Report;
using vellum::bench::TRuns;

// The desktop's application object and units, once for the program, on the offscreen platform.
struct TDesktop {
  TDesktop() {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    App = std::make_unique<TApplication>(Argc, Argv);
    Units = std::make_unique<TUnitsStartup>();
  }
  static inline int Argc = 1;
  static inline char Name[] = "bench_grid";
  static inline char* Argv[] = {Name, nullptr};
  std::unique_ptr<TApplication> App;
  std::unique_ptr<TUnitsStartup> Units;
};

// The application's services without boxes: the search's "Not found" is not waited on.
class TQuietServices : public TApplicationServices {
 public:
  void ShowMessage(const std::string&) override {}
  void Halt() override {}
};

// Two windows on the same demo file, the second compared with the reference edition.
struct TWindows {
  TQuietServices Services;
  std::string Dir;
  std::unique_ptr<TMainWindow> Without, With;
};

TWindows& Windows(int Records) {
  static TDesktop Desktop;
  static std::map<int, TWindows> Made;
  TWindows& W = Made[Records];
  if (!W.Dir.empty()) return W;
  W.Dir = (std::filesystem::temp_directory_path() /
           ("vellum-bench-grid-" + std::to_string(::getpid()) + "-" + std::to_string(Records)))
              .string();
  std::filesystem::create_directories(W.Dir);
  std::vector<TMsg> Msgs = MakeDemoMessages({Records, 1});
  TqzMemStream S;
  WriteMsgFile(S, Msgs);
  S.SaveToFile(W.Dir + "/m.dat");
  std::vector<TMsg> Reference;
  for (size_t I = 0; I < Msgs.size(); ++I) {
    if (I % 400 == 399) continue;
    Reference.push_back(std::move(Msgs[I]));
    if (I % 50 == 49) Reference.back().Message += " (reworded)";
  }
  TqzMemStream R;
  WriteMsgFile(R, Reference);
  R.SaveToFile(W.Dir + "/ref.dat");
  W.Without = std::make_unique<TMainWindow>(&W.Services, W.Dir + "/m.dat");
  W.With = std::make_unique<TMainWindow>(&W.Services, W.Dir + "/m.dat");
  W.With->CompareWith(W.Dir + "/ref.dat");
  for (TMainWindow* Window : {W.Without.get(), W.With.get()}) Window->show();
  QApplication::processEvents();
  std::atexit([] {
    for (auto& [N, Windows] : Made) {
      Windows.Without.reset();
      Windows.With.reset();
      std::filesystem::remove_all(Windows.Dir);
    }
  });
  return W;
}

// What a paint of one screen asks of the model: every column of 40 rows, four roles a cell.
double PaintScreen(TMainWindow& Window) {
  constexpr int Rows = 40, Repeats = 100;
  const TqzDBGridEhModel& Model = Window.qzDBGridEh1->Model();
  const int First = Model.rowCount() / 2, Columns = Model.columnCount();
  size_t Seen = 0;
  const double Start = Now();
  for (int Repeat = 0; Repeat < Repeats; ++Repeat)
    for (int Row = First; Row < First + Rows; ++Row)
      for (int Column = 0; Column < Columns; ++Column) {
        const QModelIndex Index = Model.index(Row, Column);
        for (int Role : {Qt::DisplayRole, Qt::FontRole, Qt::ForegroundRole, Qt::BackgroundRole})
          Seen += Model.data(Index, Role).isValid();
      }
  benchmark::DoNotOptimize(Seen);
  return Now() - Start;
}

void BM_Screen(benchmark::State& State) {
  TWindows& W = Windows(int(State.range(0)));
  TRuns Ours, Reference;
  for (auto _ : State) {
    Ours.Add(PaintScreen(*W.With));
    Reference.Add(PaintScreen(*W.Without));
  }
  State.counters["columns_with"] = W.With->qzDBGridEh1->Model().columnCount();
  Report(State, Ours, Reference, 1.2);
}

double Search(TMainWindow& Window) {
  Window.edtSearch->setText(QStringLiteral("zzqx"));
  Window.Form().mtMsg.SetRecNo(1);
  const double Start = Now();
  Window.Form().SearchNext();
  return Now() - Start;
}

void BM_Search(benchmark::State& State) {
  TWindows& W = Windows(int(State.range(0)));
  TRuns Ours, Reference;
  for (auto _ : State) {
    Ours.Add(Search(*W.With));
    Reference.Add(Search(*W.Without));
  }
  Report(State, Ours, Reference, 1.2);
}

BENCHMARK(BM_Screen)->Arg(20000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Search)->Arg(20000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
