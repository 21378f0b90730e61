#include <unicode/unistr.h>

#include "app/batchports.h"
#include "app/mainform.h"
#include "cli/clicommands.h"
#include "cli/cliio.h"
#include "rtl/codepage.h"
#include "rtl/errordisplay.h"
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

void ReportError(const std::exception& E, std::ostream& Err) {
  Err << ExceptionClassName(E) << ": " << ExceptionMessageUtf8(E) << "\n";
}

}  // namespace

int RunReplace(const TReplaceRequest& Request, std::ostream& Out, std::ostream& Err) {
  TReplaceOptions Options;
  Options.Find = Utf8ToUtf16(Request.Find);
  Options.Replacement = Utf8ToUtf16(Request.Replacement);
  Options.Regex = Request.Regex;
  Options.MatchCase = !Request.IgnoreCase;
  Options.WholeWords = Request.WholeWords;

  TBatchDialogPort Port;
  TDialogPortScope PortScope(Port);
  TBatchFileDialog Save(Request.OutFile.empty() ? Request.FileName : Request.OutFile);
  TBatchApplication Application;
  TForm1Components Components;
  Components.SaveDialog1 = &Save;
  Components.Application = &Application;
  TReplacePreview Preview;
  std::unique_ptr<TMsgFileForForm> File;
  std::unique_ptr<TForm1> Form;
  // Whatever stops the work before anything is written is trouble, not a refusal.
  try {
    // The pattern first: a pattern that cannot be used needs no file read.
    TTextReplace Check(Options);
    File = std::make_unique<TMsgFileForForm>(Request.FileName);
    Form = std::make_unique<TForm1>(Components);
    Form->LoadFile(File->Name());
    size_t Undecided = 0;
    std::string FirstUndecided;
    TErrorDisplayScope ErrorScope([&](const std::exception&) {
      if (Undecided++ == 0) FirstUndecided = Form->mtMsgID->AsString();
    });
    if (!Request.Where.empty()) {
      Form->mtMsg.SetFilterText(Utf8ToAnsiStrict(Request.Where));
      Form->mtMsg.SetFiltered(true);
      // The preview walks every row again: each undecided row is counted there once.
      Undecided = 0;
    }
    Preview = Form->ReplacePreview(Options,
                                   Request.Where.empty() ? TRowScope::rsAll : TRowScope::rsShown);
    if (Undecided > 0)
      Err << "--where could not decide " << Undecided << (Undecided == 1 ? " row" : " rows")
          << " (the first ID " << FirstUndecided << "); they were left out\n";
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& E) {
    ReportError(E, Err);
    return ExitUsage;
  }

  if (Preview.RefusedRows > 0) {
    for (const TReplaceRow& Row : Preview.Rows)
      if (Row.Refusal != TReplaceRefusal::rfNone)
        Err << Row.ID << '\t' << MixedToUtf8(Row.Reason) << '\n';
    Err << "EReplaceError: " << Preview.RefusedRows << " of " << Preview.Rows.size()
        << " rows refused; nothing was written\n";
    return ExitError;
  }
  for (const TReplaceRow& Row : Preview.Rows)
    Out << Row.ID << '\t' << Field(Row.Before) << '\t' << Field(Row.After) << '\n';
  if (Preview.Empty() || Request.DryRun) return ExitOk;

  try {
    Form->ApplyReplace(Preview);
    Port.Expect(0);  // the message that the update succeeded
    Form->btnUpdateClick();
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& E) {
    ReportError(E, Err);
    return ExitUsage;
  }
  return ExitOk;
}

}  // namespace vellum::cli
