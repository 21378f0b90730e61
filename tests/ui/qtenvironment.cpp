// One application object for the whole test program, on the offscreen platform unless the
// environment names another.
#include <gtest/gtest.h>

#include <memory>

#include "testutil.h"
#include "ui/application.h"

namespace {

class TQtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing a test does may reach the user's own settings or journals.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(FHome.File("config")));
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString(FHome.File("state")));
    static int Argc = 1;
    static char Name[] = "ui_tests";
    static char* Argv[] = {Name, nullptr};
    FApp = std::make_unique<vellum::TApplication>(Argc, Argv);
  }
  void TearDown() override { FApp.reset(); }

 private:
  vellum::test::TTempDir FHome;
  std::unique_ptr<vellum::TApplication> FApp;
};

const auto* const QtEnvironment = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

}  // namespace
