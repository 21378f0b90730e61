/*
 * Merges three message files (base, mine, theirs) from the command line, preferring the given side
 * or theirs by default, and prints a conflict report and totals. The optional conflicts file and
 * the report are built in memory first. Files are written only after that, and the report is
 * printed only after every write succeeds.
 */
#include <filesystem>
#include <sstream>

#include "app/filestore.h"
#include "app/mergeconflicts.h"
#include "app/msgfilerecords.h"
#include "app/msgmerge.h"
#include "cli/clicommands.h"
#include "rtl/filedescriptor.h"

namespace vellum::cli {

namespace {

// Formats a key as ID and occurrence, e.g. ID 12, occurrence 2 gives "12/2".
std::string KeyText(TRecordKey Key) {
  return std::to_string(Key.ID) + "/" + std::to_string(Key.Occurrence);
}

}  // namespace

int RunMerge(const std::string& BaseFile, const std::string& MineFile,
             const std::string& TheirsFile, const std::string& OutFile,
             const std::string& ConflictsFile, std::optional<TMergeSide> Prefer,
             std::ostream& Out) {
  TMsgFileRecords Base = TMsgFileRecords::Load(BaseFile);
  TMsgFileRecords Mine = TMsgFileRecords::Load(MineFile);
  TMsgFileRecords Theirs = TMsgFileRecords::Load(TheirsFile);
  const TMergeResult Result =
      MergeMsgFiles(Base, Mine, Theirs, Prefer.value_or(TMergeSide::Theirs));

  // Everything that can fail before a write does so first: nothing is written then.
  TMemoryStream Conflicts;
  if (!ConflictsFile.empty()) WriteMergeConflicts(Conflicts, Result, Mine, Theirs);
  std::ostringstream Report;
  for (const TMergeConflict& Conflict : Result.Conflicts) {
    const std::string Where = "conflict: " + KeyText(Conflict.Key) + " ";
    const char* Reason = MergeConflictReason(Conflict.Kind);
    if (Conflict.Fields.Empty())
      Report << Where << "record: " << Reason << "\n";
    else
      Conflict.Fields.ForEach([&](TMsgField Field) {
        Report << Where << MsgFieldName(Field) << ": " << Reason << "\n";
      });
  }
  Report << "records: " << Result.Records << "\n";
  Report << "taken from mine: " << Result.TakenFromMine << "\n";
  Report << "conflicts: " << Result.ConflictCount() << "\n";

  if (!ConflictsFile.empty()) {
    std::error_code Ignored;
    // Taken before the save: if saving the output then throws, a conflicts file that this run
    // alone created is removed, while a file that was already there, or a standard stream, is left
    // alone.
    const bool ConflictsWereThere =
        NamesStandardStream(ConflictsFile) || std::filesystem::exists(ConflictsFile, Ignored);
    SaveReplacing(Conflicts, ConflictsFile);
    try {
      SaveWithBackup(Result.Content, OutFile);
    } catch (...) {
      if (!ConflictsWereThere) std::filesystem::remove(ConflictsFile, Ignored);
      throw;
    }
  } else {
    SaveWithBackup(Result.Content, OutFile);
  }
  Out << Report.str();
  // Since || binds tighter than ?:, conflicts give ExitDifferent only when no side was preferred
  // explicitly.
  return Result.Conflicts.empty() || Prefer ? ExitSame : ExitDifferent;
}

}  // namespace vellum::cli
