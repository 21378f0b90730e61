// The fixture of the end-to-end tests of vellum-cli: the real program, run as a user would, on
// files the tests make in a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/msgfile.h"
#include "testutil.h"

namespace vellum {

using test::TRunResult;

class CliTest : public ::testing::Test {
 protected:
  // Runs the program with Args, standard input read from Input, standard output to Output
  // (captured when empty). A program that waits for what never comes is stopped after a while
  // and reported with status -1.
  TRunResult Run(const std::vector<std::string>& Args, const std::string& Input = "/dev/null",
                 const std::string& Output = "") {
    // The code page is the locale's: the tests pin it.
    std::vector<std::string> Command{"env", "LC_ALL=C", VELLUM_CLI_PATH};
    Command.insert(Command.end(), Args.begin(), Args.end());
    return test::RunProgram(Command, Dir.File("stderr.txt"), Input, Output);
  }
  struct TRecord {
    int32_t Id, Group;
    uint32_t ColorBytes;
    std::string Message;  // in the code page
  };
  // A message file of Records, in that order.
  static void WriteRecords(const std::string& Name, const std::vector<TRecord>& Records) {
    std::vector<TMsg> Msgs;
    for (const auto& R : Records) {
      TMsg& Msg = Msgs.emplace_back();
      Msg.ID = R.Id;
      Msg.Group = R.Group;
      Msg.ColorBytes = R.ColorBytes;
      Msg.Message = R.Message;
    }
    TqzMemStream S;
    WriteMsgFile(S, Msgs);
    S.SaveToFile(Name);
  }
  test::TTempDir Dir;
};

}  // namespace vellum
