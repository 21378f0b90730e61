// Recovery after a kill: the real window, run as a program of its own (recoverydriver.cpp),
// is killed with SIGKILL at random moments of its scripted run; the next window on the file
// brings back every step it had finished, none twice, or, when the file changed since, replays
// nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "app/journal.h"
#include "mainwindowfixture.h"
#include "recoveryscript.h"

extern char** environ;

namespace vellum {
namespace {

using test::MainWindowTest;
using test::TScriptModel;

constexpr int Runs = 50;
constexpr int StepsPerRun = 12;

// The driver program, started with its standard output on a pipe.
class TDriverProcess {
 public:
  TDriverProcess(const std::vector<std::string>& Args) {
    int Pipe[2];
    if (::pipe(Pipe) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
    std::vector<char*> Argv;
    for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);
    const int Error = ::posix_spawn(&FPid, Argv[0], &Actions, nullptr, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    ::close(Pipe[1]);
    FOut = Pipe[0];
    if (Error != 0) throw std::runtime_error("the driver did not start");
  }
  ~TDriverProcess() {
    Kill();
    ::close(FOut);
  }
  // The next line it wrote; empty at its end.
  std::string ReadLine() {
    std::string Line;
    char C;
    while (::read(FOut, &C, 1) == 1) {
      if (C == '\n') return Line;
      Line += C;
    }
    return Line;
  }
  void Kill() {
    if (FPid <= 0) return;
    ::kill(FPid, SIGKILL);
    int Status;
    ::waitpid(FPid, &Status, 0);
    FPid = -1;
  }

 private:
  pid_t FPid = -1;
  int FOut = -1;
};

class RecoveryAfterKillTest : public MainWindowTest {
 protected:
  void WriteFile(const std::string& ChangedText = {}) {
    std::vector<TMsg> Msgs(test::RecoveryRowCount);
    for (int I = 0; I < test::RecoveryRowCount; ++I) {
      Msgs[I].ID = I + 1;
      Msgs[I].Message = test::RecoveryRowText(I + 1);
      Msgs[I].Group = 1;
    }
    if (!ChangedText.empty()) Msgs.back().Message = ChangedText;
    TqzMemStream S;
    WriteMsgFile(S, Msgs);
    S.SaveToFile(FileName());
  }
  std::string FileName() { return Dir.File("messages.dat"); }
  std::string JournalFolder() { return Dir.File("journal"); }
  std::vector<std::string> Messages() {
    std::vector<std::string> Texts;
    for (int R = 0; R < Form().mtMsg.RowCount(); ++R)
      Texts.push_back(Cell(R, test::ColMessage).toStdString());
    return Texts;
  }
  // Undo and redo depths, walked to their ends and back.
  std::pair<size_t, size_t> Depths() {
    size_t Undos = 0, Redos = 0;
    while (Form().CanUndo()) {
      Form().Undo();
      ++Undos;
    }
    for (size_t I = 0; I < Undos; ++I) Form().Redo();
    while (Form().CanRedo()) {
      Form().Redo();
      ++Redos;
    }
    for (size_t I = 0; I < Redos; ++I) Form().Undo();
    return {Undos, Redos};
  }
  // Whether the journal holds steps that changed rows (the window asks only then), and whether
  // the file is as they were made on; looked at without keeping the journal.
  std::pair<bool, bool> JournalLeft() {
    TJournal Probe(JournalFolder());
    TqzMemStream S;
    S.LoadFromFile(FileName());
    const TJournalFound Found = Probe.Attach(
        FileName(), {reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size())});
    return {!NetChanges(Found.Left.Steps).empty(), Found.Unchanged};
  }
};

TEST_F(RecoveryAfterKillTest, EveryFinishedStepComesBackOnceAfterAKillAtARandomMoment) {
  std::mt19937 Random(20240531);
  int Replayed = 0, Offered = 0;
  for (int Run = 0; Run < Runs; ++Run) {
    SCOPED_TRACE("run " + std::to_string(Run));
    std::filesystem::remove_all(JournalFolder());
    WriteFile();
    const uint32_t Seed = Random();
    const int KillAfter = static_cast<int>(Random() % (StepsPerRun + 1));
    const auto Delay = std::chrono::microseconds(Random() % 3000);
    int Done = 0;
    {
      TDriverProcess Driver1({RECOVERY_DRIVER_PATH, FileName(), JournalFolder(),
                              std::to_string(Seed), std::to_string(StepsPerRun)});
      ASSERT_EQ(Driver1.ReadLine(), "ready");
      while (Done < KillAfter) {
        const std::string Line = Driver1.ReadLine();
        ASSERT_EQ(Line, "done " + std::to_string(Done + 1));
        ++Done;
      }
      std::this_thread::sleep_for(Delay);
      Driver1.Kill();
      // What it said before the kill, still in the pipe.
      for (std::string Line; !(Line = Driver1.ReadLine()).empty();) {
        ASSERT_EQ(Line, "done " + std::to_string(Done + 1));
        ++Done;
      }
    }
    const auto Steps = test::MakeScript(Seed, StepsPerRun);
    // A step the kill caught after its journal was flushed, before it was said, may come back.
    TScriptModel Said, Next;
    for (int I = 0; I < Done; ++I) Said.Apply(Steps[static_cast<size_t>(I)]);
    Next = Said;
    if (Done < StepsPerRun) Next.Apply(Steps[static_cast<size_t>(Done)]);

    // Every fifth run, the file changes before the next start: nothing may be replayed.
    const bool Changed = Run % 5 == 4;
    if (Changed) WriteFile("Changed by another program");
    const auto [Left, Unchanged] = JournalLeft();
    if (Left) {
      EXPECT_NE(Unchanged, Changed);
      // "Bring them back?", or for a changed file "Save them as an export?", answered "Нет".
      Driver.Then(Answer(Changed ? "Нет" : "Да"));
      Changed ? ++Offered : ++Replayed;
    }
    TJournal Journal(JournalFolder());
    Window = std::make_unique<TMainWindow>(&Services, FileName(), &Journal);
    QApplication::processEvents();
    if (Changed) {
      TScriptModel File;
      File.Messages.back() = "Changed by another program";
      EXPECT_EQ(Messages(), File.Messages);
      EXPECT_FALSE(Form().Modified());
      EXPECT_FALSE(Form().CanUndo());
    } else if (!Left) {
      // Steps that undid each other, or none: the file as it is, and a new history.
      const std::vector<std::string> Got = Messages();
      EXPECT_TRUE(Got == Said.Messages || Got == Next.Messages)
          << "after " << Done << " steps: " << ::testing::PrintToString(Got);
      EXPECT_FALSE(Form().CanUndo() || Form().CanRedo());
    } else {
      const std::vector<std::string> Got = Messages();
      const auto [Undos, Redos] = Depths();
      const bool AsSaid =
          Got == Said.Messages && Undos == Said.Done.size() && Redos == Said.Undone.size();
      const bool AsNext =
          Got == Next.Messages && Undos == Next.Done.size() && Redos == Next.Undone.size();
      EXPECT_TRUE(AsSaid || AsNext)
          << "after " << Done << " steps: " << ::testing::PrintToString(Got) << ", " << Undos
          << " undos, " << Redos << " redos; expected " << ::testing::PrintToString(Said.Messages);
    }
    Window.reset();
  }
  // The random moments reached both kinds of start.
  EXPECT_GT(Replayed, 0);
  EXPECT_GT(Offered, 0);
}

}  // namespace
}  // namespace vellum
