#include <map>
#include <vector>

#include "app/batchports.h"
#include "app/mainform.h"
#include "app/msgchecks.h"
#include "cli/clicommands.h"
#include "cli/cliio.h"
#include "rtl/codepage.h"
#include "rtl/errordisplay.h"
#include "support/custdlg.h"

namespace vellum::cli {

namespace {

// The errors of the rows whose test failed, each distinct one once, in the order first seen.
class TRowErrors {
 public:
  void Add(const std::exception& E, const std::string& Id) {
    std::string Text = std::string(ExceptionClassName(E)) + ": " + E.what();
    auto [At, New] = FIndex.try_emplace(Text, FErrors.size());
    if (New) FErrors.push_back({std::move(Text), 0, Id});
    ++FErrors[At->second].Count;
  }
  bool Empty() const noexcept { return FErrors.empty(); }
  void Report(std::ostream& Err) const {
    for (const TError& E : FErrors) {
      Err << MixedToUtf8(E.Text) << " (";
      if (E.Count == 1)
        Err << "1 row, ID " << E.FirstId << ")\n";
      else
        Err << E.Count << " rows, the first ID " << E.FirstId << ")\n";
    }
  }

 private:
  struct TError {
    std::string Text;
    size_t Count;
    std::string FirstId;
  };
  std::vector<TError> FErrors;
  std::map<std::string, size_t> FIndex;
};

}  // namespace

int RunFilter(const std::string& FileName, const std::string& ExpressionText, std::ostream& Out,
              std::ostream& Err) {
  // The command line is UTF-8; the table's texts and the evaluator's are in the code page.
  bool Lost = false;
  const std::string Text = Utf8ToAnsi(ExpressionText, &Lost);
  if (Lost) throw EConvertError("the expression has characters outside the code page");

  const TMsgFileForForm File(FileName);
  TBatchDialogPort Port;
  TDialogPortScope PortScope(Port);
  TBatchApplication Application;
  TForm1Components Components;
  Components.Application = &Application;
  TForm1 Form(Components);
  // The rows are only read here: the window's message checks would be work for nothing.
  Form.SetCheckOptions(NoMessageChecks());
  Form.LoadFile(File.Name());

  // A row whose test fails is left out; while the test runs the fields read that row, so the
  // report can name it.
  TRowErrors Errors;
  TErrorDisplayScope ErrorScope(
      [&](const std::exception& E) { Errors.Add(E, Form.mtMsgID->AsString()); });
  TMemTable& Table = Form.mtMsg;
  Table.SetFilterText(Text);
  // Filtering goes to the first visible row; going there again would test the rows before it
  // twice and count their errors twice.
  Table.SetFiltered(true);
  if (const TEvaluableExpression* Expression = Table.FilterExpression())
    NoteUnreadText(Expression->UnreadText(), Err);
  // Once the output fails, the rest would fail too.
  for (; !Table.Eof() && Out; Table.Next()) {
    Out << Form.mtMsgID->AsString() << '\t' << Form.mtMsgGroup->AsString() << '\t'
        << Form.mtMsgColor->DisplayText() << '\t' << AnsiToUtf8(Form.mtMsgMessage->AsString())
        << '\n';
  }
  Errors.Report(Err);
  return Errors.Empty() ? ExitOk : ExitError;
}

}  // namespace vellum::cli
