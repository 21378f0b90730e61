#include "app/batchports.h"
#include "app/mainform.h"
#include "cli/clicommands.h"
#include "cli/cliio.h"
#include "support/custdlg.h"

namespace vellum::cli {

void RunImport(const std::string& FileName, const std::string& ExportFile, TImportWhat What,
               const std::string& OutFile, std::ostream& Out) {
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
  Form.LoadFile(File.Name());

  Port.Expect(static_cast<int32_t>(What));  // the choice: its buttons are in TImportWhat order
  Form.btnImportClick();

  Port.Expect(0);  // the message that the update succeeded
  Form.btnUpdateClick();

  Out << "lines: " << Form.LastImport().Lines << "\n";
  Out << "rows changed: " << Form.LastImport().ChangedRows << "\n";
  Out << "lines without a row: " << Form.LastImport().Unmatched << "\n";
  if (const TImportStats& Stats = Form.LastImport(); Stats.AmbiguousIds > 0)
    Out << "ambiguous IDs: " << Stats.AmbiguousIds << " (first " << Stats.FirstAmbiguousId
        << "; lines without an occurrence went to that ID's records in file order)\n";
}

}  // namespace vellum::cli
