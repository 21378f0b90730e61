// One application object for the whole test program, on the offscreen platform unless the
// environment names another.
#include <gtest/gtest.h>

#include <memory>

#include "ui/application.h"

namespace {

class TQtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int Argc = 1;
    static char Name[] = "ui_tests";
    static char* Argv[] = {Name, nullptr};
    FApp = std::make_unique<vellum::TApplication>(Argc, Argv);
  }
  void TearDown() override { FApp.reset(); }

 private:
  std::unique_ptr<vellum::TApplication> FApp;
};

const auto* const QtEnvironment = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

}  // namespace
