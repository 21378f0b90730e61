// The subcommands of vellum-cli. Each writes its report to Out and throws on failure; main maps
// exceptions to the exit status and the one-line error. "-" as a file name is standard input
// to read and standard output to write (main makes it the standard stream name).
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "app/msgchecks.h"
#include "app/msgdiffreport.h"
#include "app/msgexport.h"
#include "app/msgmerge.h"

namespace vellum::cli {

// Decodes FileName as the editor does and reports the record and group counts and what writing
// it back unchanged does: the same bytes, the same content with strings in the writer's form
// (counted by kind), or a loss, which is ERoundTripError naming the first.
int RunCheck(const std::string& FileName, std::ostream& Out);

// Writes a synthetic message file of Records records, the same for the same Seed, to OutFile
// by a temporary file renamed over it.
void RunDemo(const std::string& OutFile, int32_t Records, uint64_t Seed);

// Writes the tab-separated export of FileName in Encoding to OutFile (by a temporary file
// renamed over it), or to Out when OutFile is empty.
void RunExport(const std::string& FileName, const std::string& OutFile, TExportEncoding Encoding,
               std::ostream& Out);

// Compiles and runs Expression (UTF-8) with no identifiers or named parameters and prints
// "KIND<TAB>VALUE": KIND one of null, string, boolean, integer, int64, float. Text after the
// complete expression, which the evaluator leaves unread, is named on Err.
void RunEval(const std::string& Expression, std::ostream& Out, std::ostream& Err);

// Loads FileName as the editor does, filters its table by Expression (UTF-8) and prints every
// visible row in table order as "ID<TAB>Group<TAB>ColorText<TAB>Message" (UTF-8). A row whose
// test fails is left out; the failures are reported on Err once per distinct error, with the
// count and the first row's ID, and make the result ExitError. A compile error raises.
int RunFilter(const std::string& FileName, const std::string& Expression, std::ostream& Out,
              std::ostream& Err);

// What an import takes from the export, in the order of the editor's choice dialog.
enum class TImportWhat { Both = 0, Colors = 1, Messages = 2 };

// The editor's import of ExportFile, read as Encoding says, into FileName's table, then the
// editor's update to OutFile (FileName when empty, the previous file kept as ".bak"), unless
// the output is FileName and no row changed: then nothing is written, and FileName.bak stays.
// OutFile may not be ExportFile. Reports on Out the data lines read, the rows whose message or
// colour changed, the lines whose ID has no row (and the first IDs), the messages cut to the
// table's field, and whether nothing was written; notes on Err an encoding found from the
// content.
void RunImport(const std::string& FileName, const std::string& ExportFile, TImportWhat What,
               TEncodingChoice Encoding, const std::string& OutFile, std::ostream& Out,
               std::ostream& Err);

// What lint checks and how it prints its findings.
struct TLintOptions {
  std::string Reference;  // the message file to check against; none when empty
  TCheckOptions Checks;
  bool Strict = false;  // warnings make the status ExitError too
  bool Tsv = false;     // "ID<TAB>check<TAB>severity<TAB>occurrence<TAB>message" lines
};

// Runs the message checks on every record of FileName, against the record with the same key
// in Options.Reference when one is named, and prints each finding on Out, by ID then
// occurrence, and a summary line on Err. ExitError when an error was found (or a warning, when
// Strict), else ExitOk; a file that does not decode raises.
int RunLint(const std::string& FileName, const TLintOptions& Options, std::ostream& Out,
            std::ostream& Err);

// The statuses of diff and merge, as diff(1) answers: the same (merged without conflicts),
// different (merged with conflicts), trouble (main answers ExitTrouble for any error of theirs).
inline constexpr int ExitSame = 0;
inline constexpr int ExitDifferent = 1;
inline constexpr int ExitTrouble = 2;

// Compares OldFile with NewFile record by record and writes every difference to Out in Format,
// and the summary line to Err. ExitDifferent when there is any difference.
int RunDiff(const std::string& OldFile, const std::string& NewFile, TMsgDiffFormat Format,
            std::ostream& Out, std::ostream& Err);

// Merges MINE's edits of BASE onto THEIRS and saves the result as OutFile (the previous one kept
// as ".bak"), after every input has been read whole; with ConflictsFile not empty, writes the
// conflicts there first (and removes it again when OutFile cannot be saved, if it is new). Prefer,
// when given, resolves the conflicts. Lists each conflict on Out, then the records, the changes
// taken from MINE and the conflicts. ExitDifferent when there were conflicts and no Prefer.
int RunMerge(const std::string& BaseFile, const std::string& MineFile,
             const std::string& TheirsFile, const std::string& OutFile,
             const std::string& ConflictsFile, std::optional<TMergeSide> Prefer, std::ostream& Out);
// What `replace` was asked: texts as the command line gives them (UTF-8).
struct TReplaceRequest {
  std::string FileName, Find, Replacement;
  bool Regex = false, IgnoreCase = false, WholeWords = false, DryRun = false;
  std::string Where;    // a filter expression limiting the rows; empty for every row
  std::string OutFile;  // empty: FileName, the previous one kept as ".bak"
};

// Replaces in the messages of Request.FileName and writes the table back as the editor's update
// does, unless nothing matched or DryRun. Prints each changed row on Out as
// "ID<TAB>BEFORE<TAB>AFTER". Returns ExitError, writing nothing, when rows are refused (listed
// on Err as "ID<TAB>REASON"); ExitUsage, writing nothing, for a pattern, replacement or
// expression that cannot be used and for a file that cannot be read or written (one line
// "CLASS: MESSAGE" on Err).
int RunReplace(const TReplaceRequest& Request, std::ostream& Out, std::ostream& Err);

}  // namespace vellum::cli
