/*
 * Checks that TUnitsStartup brings the units up and takes them down in scope, and that
 * RunMainWindow works while they run. The units are the Qt dialog port, the sync run, the grid's
 * default style and the error display. The fixture's Log collects a probe window's life events,
 * and Shown collects each exception message the Recorder display receives. A parameterized suite
 * throws from the window factory and expects exit code 1, with no window and only the expected
 * messages shown.
 */
#include "ui/startup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "modaldriver.h"
#include "rtl/errordisplay.h"
#include "rtl/exception.h"
#include "support/custdlg.h"
#include "syncrun/syncrun.h"
#include "ui/application.h"
#include "ui/qzdbgrideh.h"

namespace vellum {
namespace {

using test::TModalDriver;
using TLog = std::vector<std::string>;

// Whether the units are up, as a word for the log.
std::string UnitsState() {
  // Reads as up only with a Qt dialog port and an active sync run, and as down only with neither,
  // so any mix shows as half up in the log.
  const bool Port = dynamic_cast<TQtDialogPort*>(DialogPort()) != nullptr;
  if (Port && SyncRunActive()) return "units up";
  if (!DialogPort() && !SyncRunActive()) return "units down";
  return "units half up";
}

// A main window that notes its life in a log and closes itself once it has shown.
class TProbeWindow : public QWidget {
 public:
  explicit TProbeWindow(TLog& Log) : FLog(Log) { FLog.push_back("created, " + UnitsState()); }
  ~TProbeWindow() override { FLog.push_back("destroyed, " + UnitsState()); }

 protected:
  void showEvent(QShowEvent*) override {
    FLog.push_back("shown");
    // The zero-delay timer lets the show finish before closing, so the run ends with no user
    // input.
    QTimer::singleShot(0, this, &QWidget::close);
  }

 private:
  TLog& FLog;
};

class StartupTest : public ::testing::Test {
 protected:
  TLog Log;
  std::vector<std::string> Shown;
  // Stores each message instead of displaying it, so tests can compare exactly what reached the
  // display.
  TErrorDisplay Recorder = [this](const std::exception& E) { Shown.push_back(E.what()); };
};

TEST_F(StartupTest, TheUnitsStartInOrderAndStopInReverse) {
  // Installing Recorder before the units lets the end of the test check that the display reverts
  // to it once they stop.
  TErrorDisplayScope Previous(Recorder);
  ASSERT_EQ(UnitsState(), "units down");
  {
    TUnitsStartup Units;
    EXPECT_EQ(DialogPort(), &Units.Port());
    EXPECT_EQ(UnitsState(), "units up");
    EXPECT_TRUE(DBGridEhDefaultStyle().FilterEditCloseUpApplyFilter);
    // The error display is now the standard error box.
    TModalDriver Driver;
    // Closing each modal box with result 0 lets ShowException return instead of blocking; Seen
    // then lists the box's name.
    Driver.Then([](QWidget* W) { qobject_cast<QDialog*>(W)->done(0); });
    ShowException(Exception("shown in a box"));
    EXPECT_EQ(Driver.Seen(), std::vector<std::string>{ErrorBoxName});
    EXPECT_TRUE(Shown.empty());
  }
  EXPECT_EQ(UnitsState(), "units down");
  ShowException(Exception("back to the previous display"));
  EXPECT_EQ(Shown, std::vector<std::string>{"back to the previous display"});
}

TEST_F(StartupTest, TheWindowIsCreatedShownAndDestroyedWhileTheUnitsRun) {
  TUnitsStartup Units;
  // The factory is called inside RunMainWindow, so both log entries show the units up at creation
  // and destruction.
  const int ExitCode = RunMainWindow([this] { return std::make_unique<TProbeWindow>(Log); });
  EXPECT_EQ(ExitCode, 0);
  EXPECT_EQ(Log, (TLog{"created, units up", "shown", "destroyed, units up"}));
}

struct TFailedStart {
  const char* Name;
  void (*Throw)();
  std::vector<std::string> Shown;
  friend void PrintTo(const TFailedStart& C, std::ostream* Os) { *Os << C.Name; }
};

class StartupFailureTest : public StartupTest,
                           public ::testing::WithParamInterface<TFailedStart> {};

TEST_P(StartupFailureTest, AWindowThatCannotBeCreatedEndsTheRunWithoutALoop) {
  TUnitsStartup Units;
  // Installed after Units, so it overrides their error box and failure messages land in Shown.
  TErrorDisplayScope Recording(Recorder);
  // An event loop run by mistake ends here with 0 rather than hanging.
  QTimer Guard;
  Guard.setSingleShot(true);
  QObject::connect(&Guard, &QTimer::timeout, [] { QCoreApplication::exit(0); });
  Guard.start(3000);
  // The factory throws before returning, so no window exists and the log holds only "creating".
  const int ExitCode = RunMainWindow([this]() -> std::unique_ptr<QWidget> {
    Log.push_back("creating");
    GetParam().Throw();
    return std::make_unique<TProbeWindow>(Log);
  });
  EXPECT_EQ(ExitCode, 1);
  EXPECT_EQ(Log, TLog{"creating"});
  EXPECT_EQ(Shown, GetParam().Shown);
}

// An ordinary exception reaches the display with its message, while Abort is expected to end the
// run with nothing shown.
INSTANTIATE_TEST_SUITE_P(Failures, StartupFailureTest,
                         ::testing::Values(TFailedStart{"Error",
                                                        [] {
                                                          throw EFOpenError("Cannot open file");
                                                        },
                                                        {"Cannot open file"}},
                                           TFailedStart{"SilentAbort", [] { Abort(); }, {}}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace vellum
