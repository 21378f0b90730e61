/*
 * Reads FILE, and the reference when one is given, into text sets that keep only IDs and messages.
 * It then runs the chosen checks and prints one line for each finding, as a sentence or as TSV. A
 * count of records and findings by severity goes to Err. The status is 1 on errors, or on warnings
 * under --strict.
 */
#include "app/msgchecks.h"
#include "app/msgtextset.h"
#include "cli/clicommands.h"
#include "cli/cliio.h"
#include "rtl/codepage.h"

namespace vellum::cli {

namespace {

// The messages of FileName's records, decoded one at a time: only the texts are kept.
TMsgTextSet ReadTexts(const std::string& FileName) {
  TMsgFileBytes File(FileName);
  TMsgTextSet Texts;
  File.ReadRecords(
      [&](int32_t Count) {
        // Reserves room ahead of decoding, bounding the count the file announces by
        // MsgRecordsThatFit over its bytes, and passing the byte size along.
        Texts.Reserve(MsgRecordsThatFit(File.Bytes(), Count),
                      static_cast<size_t>(File.Bytes().Size()));
      },
      [&](TMsg& Msg) { Texts.Add(Msg.ID, Msg.Message); });
  return Texts;
}

// "1 error", "2 warnings", "0 information".
std::string Counted(size_t Count, const char* One, const char* Many) {
  // For example, Counted(1, "error", "errors") gives "1 error", and a count of 0 takes the plural:
  // "0 errors".
  return std::to_string(Count) + " " + (Count == 1 ? One : Many);
}

}  // namespace

int RunLint(const std::string& FileName, const TLintOptions& Options, std::ostream& Out,
            std::ostream& Err) {
  const TMsgTextSet Texts = ReadTexts(FileName);
  TMsgTextSet Reference;
  // Without a reference, a null pointer is passed at the next step, and the checks that need one
  // find nothing.
  if (!Options.Reference.empty()) Reference = ReadTexts(Options.Reference);
  const TCheckReport Report =
      CheckMsgTexts(Texts, Options.Reference.empty() ? nullptr : &Reference, Options.Checks);

  // One slot for each severity, indexed by the severity's numeric value.
  size_t BySeverity[3] = {};
  for (const TRecordFinding& Found : Report.Findings) {
    const TCheckFinding& F = Found.Finding;
    ++BySeverity[static_cast<size_t>(F.Severity)];
    const std::string Message = AnsiToUtf8(F.Message);
    if (Options.Tsv) {
      Out << Found.Key.ID << '\t' << CheckName(F.Check) << '\t' << SeverityName(F.Severity) << '\t'
          << Found.Key.Occurrence << '\t' << Message << '\n';
      // TSV always prints the occurrence, so every line has the same columns.
      continue;
    }
    Out << "ID " << Found.Key.ID;
    // The occurrence is shown only when FILE has the ID more than once, for example "ID 5,
    // occurrence 2: error (...)".
    if (Texts.Index().CountOf(Found.Key.ID) > 1) Out << ", occurrence " << Found.Key.Occurrence;
    Out << ": " << SeverityName(F.Severity) << " (" << CheckName(F.Check) << "): " << Message
        << '\n';
  }

  const size_t Errors = BySeverity[static_cast<size_t>(TCheckSeverity::Error)];
  const size_t Warnings = BySeverity[static_cast<size_t>(TCheckSeverity::Warning)];
  Err << Counted(Report.Records, "record", "records") << " checked";
  if (Options.Reference.empty())
    Err << " without a reference";
  else
    Err << ", " << Report.WithReference << " against a reference record";
  // "information" is printed with its bare count because the word has no plural.
  Err << ": " << Counted(Errors, "error", "errors") << ", "
      << Counted(Warnings, "warning", "warnings") << ", "
      << BySeverity[static_cast<size_t>(TCheckSeverity::Information)] << " information\n";
  // For example, 0 errors and 2 warnings give ExitOk, and ExitError under --strict.
  return Errors > 0 || (Options.Strict && Warnings > 0) ? ExitError : ExitOk;
}

}  // namespace vellum::cli
