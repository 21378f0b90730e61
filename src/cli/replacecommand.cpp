#include <unicode/unistr.h>

#include "app/batchports.h"
#include "app/mainform.h"
#include "app/msgchecks.h"
#include "cli/clicommands.h"
#include "cli/cliio.h"
#include "rtl/codepage.h"
#include "support/custdlg.h"

namespace vellum::cli {

namespace {

std::u16string Utf8ToUtf16(const std::string& Text) {
  const icu::UnicodeString Unicode = icu::UnicodeString::fromUTF8(Text);
  return std::u16string(Unicode.getBuffer(), static_cast<size_t>(Unicode.length()));
}

// A message as one field of a printed line: UTF-8, with what would break the line escaped.
std::string Field(std::string_view Text) {
  std::string Out;
  for (const char C : AnsiToUtf8(Text)) {
    switch (C) {
      case '\t':
        Out += "\\t";
        break;
      case '\n':
        Out += "\\n";
        break;
      case '\r':
        Out += "\\r";
        break;
      case '\\':
        Out += "\\\\";
        break;
      default:
        Out.push_back(C);
    }
  }
  return Out;
}

}  // namespace

int RunReplace(const TReplaceRequest& Request, std::ostream& Out, std::ostream& Err) {
  TReplaceOptions Options;
  Options.Find = Utf8ToUtf16(Request.Find);
  Options.Replacement = Utf8ToUtf16(Request.Replacement);
  Options.Regex = Request.Regex;
  Options.MatchCase = !Request.IgnoreCase;
  Options.WholeWords = Request.WholeWords;
  // The pattern first: a pattern that cannot be used needs no file read.
  TTextReplace Check(Options);

  TBatchDialogPort Port;
  TDialogPortScope PortScope(Port);
  TBatchFileDialog Save(Request.OutFile.empty() ? Request.FileName : Request.OutFile);
  TBatchApplication Application;
  TForm1Components Components;
  Components.SaveDialog1 = &Save;
  Components.Application = &Application;
  const TMsgFileForForm File(Request.FileName);
  TForm1 Form(Components);
  // A script's replace writes what it was asked: the message checks are lint's, not a question.
  Form.SetCheckOptions(NoMessageChecks());
  Form.LoadFile(File.Name());
  if (!Request.Where.empty()) {
    // The window's filter, as its bar takes an expression after "=".
    try {
      Form.SetFilterBarText("=" + Utf8ToAnsiStrict(Request.Where));
    } catch (const EFilterError& E) {
      throw EFilterError(
          "--where, at character " + std::to_string(E.Position() - 1) + ": " + E.Message(),
          E.Position() - 1);
    }
    const TViewFilter& Filter = Form.ViewFilter();
    if (Filter.UndecidedRows() > 0)
      Err << "--where could not decide " << Filter.UndecidedRows()
          << (Filter.UndecidedRows() == 1 ? " row" : " rows") << " (the first ID "
          << Filter.FirstUndecidedId() << "); they were left out\n";
  }
  const TReplacePreview Preview =
      Form.ReplacePreview(Options, Request.Where.empty() ? TRowScope::rsAll : TRowScope::rsShown);

  if (Preview.RefusedRows > 0) {
    for (const TReplaceRow& Row : Preview.Rows)
      if (Row.Refusal != TReplaceRefusal::rfNone)
        Err << Row.ID << '\t' << MixedToUtf8(Row.Reason) << '\n';
    // A refusal is the answer to what was asked, not trouble: status 1, as lint's findings.
    Err << "EReplaceError: " << Preview.RefusedRows << " of " << Preview.Rows.size()
        << " rows refused; nothing was written\n";
    return ExitError;
  }
  for (const TReplaceRow& Row : Preview.Rows)
    Out << Row.ID << '\t' << Field(Row.Before) << '\t' << Field(Row.After) << '\n';
  if (Preview.Empty() || Request.DryRun) return ExitOk;

  Form.ApplyReplace(Preview);
  Port.Expect(0);  // the message that the update succeeded
  Form.btnUpdateClick();
  return ExitOk;
}

}  // namespace vellum::cli
