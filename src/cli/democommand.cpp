/*
 * Generates Records invented messages from Seed, encodes them as a message file in memory, and
 * saves that over OutFile.
 */
#include "app/demofile.h"
#include "app/filestore.h"
#include "app/msgfile.h"
#include "cli/clicommands.h"

namespace vellum::cli {

void RunDemo(const std::string& OutFile, int32_t Records, uint64_t Seed) {
  std::vector<TMsg> Msgs = MakeDemoMessages({Records, Seed});
  TqzMemStream S;
  WriteMsgFile(S, Msgs);
  SaveReplacing(S, OutFile);
}

}  // namespace vellum::cli
