#include <unordered_map>
#include <utility>

#include "app/batchports.h"
#include "app/mainform.h"
#include "cli/clicommands.h"
#include "support/custdlg.h"

namespace vellum::cli {

namespace {

struct TRowValues {
  std::string Message;
  Variant Color;
};

// Every row's message and colour, by record ID.
std::unordered_map<int32_t, TRowValues> Snapshot(TForm1& Form) {
  std::unordered_map<int32_t, TRowValues> Rows;
  Rows.reserve(static_cast<size_t>(Form.mtMsg.RowCount()));
  Variant Message, Color;
  for (int I = 0; I < Form.mtMsg.RowCount(); ++I) {
    Form.mtMsg.GetRecordValue(I + 1, "Message", Message);
    Form.mtMsg.GetRecordValue(I + 1, "Color", Color);
    Rows.emplace(Form.mtMsg.Rows(I)->RecordId(), TRowValues{VarToStr(Message), Color});
  }
  return Rows;
}

}  // namespace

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

  TForm1 Form(Components);
  Form.LoadFile(FileName);
  const auto Before = Snapshot(Form);

  Port.Expect(static_cast<int32_t>(What));  // the choice: its buttons are in TImportWhat order
  Form.btnImportClick();
  const auto After = Snapshot(Form);
  size_t Changed = 0;
  for (const auto& [RecordId, Row] : After) {
    const TRowValues& Old = Before.at(RecordId);
    if (Row.Message != Old.Message || !VarEquals(Row.Color, Old.Color)) ++Changed;
  }

  Port.Expect(0);  // the message that the update succeeded
  Form.btnUpdateClick();

  Out << "lines: " << Form.LastImport().Lines << "\n";
  Out << "rows changed: " << Changed << "\n";
  Out << "lines without a row: " << Form.LastImport().Unmatched << "\n";
}

}  // namespace vellum::cli
