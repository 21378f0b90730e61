/*
 * Loads both files whole, compares them, and writes the changes to Out in the chosen format with a
 * one-line summary on Err; the status tells whether any change was found.
 */
#include "app/msgdiff.h"
#include "app/msgdiffreport.h"
#include "app/msgfilerecords.h"
#include "cli/clicommands.h"

namespace vellum::cli {

int RunDiff(const std::string& OldFile, const std::string& NewFile, TMsgDiffFormat Format,
            std::ostream& Out, std::ostream& Err) {
  TMsgFileRecords Old = TMsgFileRecords::Load(OldFile);
  TMsgFileRecords New = TMsgFileRecords::Load(NewFile);
  const std::vector<TMsgChange> Changes = DiffMsgFiles(Old, New);
  WriteMsgDiff(Out, Changes, Old, New, Format);
  Err << MsgDiffSummary(CountChanges(Changes)) << "\n";
  return Changes.empty() ? ExitSame : ExitDifferent;
}

}  // namespace vellum::cli
