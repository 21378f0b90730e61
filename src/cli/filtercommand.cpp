#include "app/batchports.h"
#include "app/mainform.h"
#include "cli/clicommands.h"
#include "rtl/codepage.h"
#include "rtl/errordisplay.h"
#include "support/custdlg.h"

namespace vellum::cli {

void RunFilter(const std::string& FileName, const std::string& ExpressionText, std::ostream& Out,
               std::ostream& Err) {
  // The command line is UTF-8; the table's texts and the evaluator's are in the code page.
  bool Lost = false;
  const std::string Text = Utf8ToAnsi(ExpressionText, &Lost);
  if (Lost) throw EConvertError("the expression has characters outside the code page");

  TBatchDialogPort Port;
  TDialogPortScope PortScope(Port);
  TBatchApplication Application;
  TForm1Components Components;
  Components.Application = &Application;
  TForm1 Form(Components);
  Form.LoadFile(FileName);

  // A row whose test fails is left out and reported here; while the test runs the fields read
  // that row, so the report can name it.
  TErrorDisplayScope Errors([&](const std::exception& E) {
    Err << "ID " << Form.mtMsgID->AsString() << ": " << ExceptionClassName(E) << ": " << E.what()
        << '\n';
  });
  TMemTable& Table = Form.mtMsg;
  Table.SetFilterText(Text);
  // Filtering goes to the first visible row; going there again would test the rows before it
  // twice and report their errors twice.
  Table.SetFiltered(true);
  for (; !Table.Eof(); Table.Next()) {
    Out << Form.mtMsgID->AsString() << '\t' << Form.mtMsgGroup->AsString() << '\t'
        << Form.mtMsgColor->DisplayText() << '\t' << AnsiToUtf8(Form.mtMsgMessage->AsString())
        << '\n';
  }
}

}  // namespace vellum::cli
