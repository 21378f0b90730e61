// The subcommands of vellum-cli. Each writes its report to Out and throws on failure; main maps
// exceptions to the exit status and the one-line error.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace vellum::cli {

// Decodes FileName as the editor does and reports the record and group counts and whether
// writing it back unchanged gives the same bytes.
void RunCheck(const std::string& FileName, std::ostream& Out);

// Writes a synthetic message file of Records records, the same for the same Seed.
void RunDemo(const std::string& OutFile, int32_t Records, uint64_t Seed);

// Writes the tab-separated export of FileName to OutFile, or to Out when OutFile is empty.
void RunExport(const std::string& FileName, const std::string& OutFile, std::ostream& Out);

// Compiles and runs Expression (UTF-8) with no identifiers or named parameters and prints
// "KIND<TAB>VALUE": KIND one of null, string, boolean, integer, int64, float.
void RunEval(const std::string& Expression, std::ostream& Out);

// Loads FileName as the editor does, filters its table by Expression (UTF-8) and prints every
// visible row in table order as "ID<TAB>Group<TAB>ColorText<TAB>Message" (UTF-8). A row whose
// test fails is left out and reported on Err with its ID; a compile error raises.
void RunFilter(const std::string& FileName, const std::string& Expression, std::ostream& Out,
               std::ostream& Err);

// What an import takes from the export, in the order of the editor's choice dialog.
enum class TImportWhat { Both = 0, Colors = 1, Messages = 2 };

// The editor's import of ExportFile into FileName's table, then the editor's update to OutFile
// (FileName when empty, the previous file kept as ".bak"). Reports the data lines read, the rows
// whose message or colour changed, and the lines whose ID has no row.
void RunImport(const std::string& FileName, const std::string& ExportFile, TImportWhat What,
               const std::string& OutFile, std::ostream& Out);

}  // namespace vellum::cli
