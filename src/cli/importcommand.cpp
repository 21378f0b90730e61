#include "app/batchports.h"
#include "app/mainform.h"
#include "app/msgchecks.h"
#include "cli/clicommands.h"
#include "cli/cliio.h"
#include "support/custdlg.h"

namespace vellum::cli {

namespace {

// "N" and, when there are any, the IDs named: " (IDs 5, 9 and 3 more)".
std::string CountWithIds(int Count, const std::vector<int32_t>& Ids) {
  std::string Text = std::to_string(Count);
  if (Ids.empty()) return Text;
  Text += " (ID";
  Text += Count > 1 ? "s " : " ";
  for (size_t I = 0; I < Ids.size(); ++I) Text += (I ? ", " : "") + std::to_string(Ids[I]);
  if (static_cast<size_t>(Count) > Ids.size())
    Text += " and " + std::to_string(Count - static_cast<int>(Ids.size())) + " more";
  return Text + ")";
}

}  // namespace

void RunImport(const std::string& FileName, const std::string& ExportFile, TImportWhat What,
               TEncodingChoice Encoding, const std::string& OutFile, std::ostream& Out,
               std::ostream& Err) {
  if (!OutFile.empty()) RefuseOutputOntoInput(OutFile, ExportFile);
  TBatchDialogPort Port;
  TDialogPortScope PortScope(Port);
  TBatchFileDialog Open(ExportFile);
  TBatchFileDialog Save(OutFile.empty() ? FileName : OutFile);
  TBatchApplication Application;
  TForm1Components Components;
  Components.OpenDialog1 = &Open;
  Components.SaveDialog1 = &Save;
  Components.Application = &Application;

  const TMsgFileForForm File(FileName);
  TForm1 Form(Components);
  // A script's import writes what it was given: the message checks are lint's, not a question.
  Form.SetCheckOptions(NoMessageChecks());
  Form.LoadFile(File.Name());
  Form.SetImportEncoding(Encoding);

  const auto NoteEncoding = [&] {
    if (Form.LastImport().EncodingGuessed)
      Err << "Note: " << ReadFileDisplayName(ExportFile)
          << " has no byte-order mark and is valid UTF-8 throughout: read as UTF-8 "
             "(--encoding codepage reads it in the code page)\n";
  };
  Port.Expect(static_cast<int32_t>(What));  // the choice: its buttons are in TImportWhat order
  try {
    Form.btnImportClick();
  } catch (...) {
    NoteEncoding();
    throw;
  }
  NoteEncoding();

  const TImportStats& Stats = Form.LastImport();
  // Writing the file back unchanged would replace FILE.bak, the only copy of the version
  // before, with a copy of FILE.
  const bool Unchanged = Stats.ChangedRows == 0 && (OutFile.empty() || SameFile(OutFile, FileName));
  if (!Unchanged) {
    Port.Expect(0);  // the message that the update succeeded
    Form.btnUpdateClick();
  }

  Out << "lines: " << Stats.Lines << "\n";
  Out << "rows changed: " << Stats.ChangedRows << "\n";
  Out << "lines without a row: " << CountWithIds(Stats.Unmatched, Stats.UnmatchedIds) << "\n";
  if (Stats.AmbiguousIds > 0)
    Out << "ambiguous IDs: " << Stats.AmbiguousIds << " (first " << Stats.FirstAmbiguousId
        << "; lines without an occurrence went to that ID's records in file order)\n";
  if (Stats.CutMessages > 0)
    Out << "messages cut to " << Form.mtMsgMessage->Size()
        << " characters: " << CountWithIds(Stats.CutMessages, {Stats.FirstCutId}) << "\n";
  if (Unchanged) Out << "written: nothing, since no row changed\n";
}

}  // namespace vellum::cli
