/*
 * Converts the UTF-8 expression to the code page, compiles and runs it, then prints the result's
 * kind name and its value, separated by a tab.
 */
#include "cli/clicommands.h"
#include "cli/cliio.h"
#include "evalexpr/evalexpr.h"
#include "rtl/codepage.h"
#include "rtl/convert.h"

namespace vellum::cli {

namespace {

// The kind names of the report, indexed by TValueKind.
constexpr const char* KindNames[ValueKindCount] = {"null",    "string", "boolean",
                                                   "integer", "int64",  "float"};

}  // namespace

void RunEval(const std::string& ExpressionText, std::ostream& Out, std::ostream& Err) {
  // The command line is UTF-8; the evaluator works on texts of the code page.
  bool Lost = false;
  std::string Text = Utf8ToAnsi(ExpressionText, &Lost);
  // A character the code page cannot hold is refused rather than silently replaced.
  if (Lost) throw EConvertError("the expression has characters outside the code page");

  TEvaluableExpression Expression;
  Expression.SetExpression(Text);
  Expression.Prepare();
  // The note is written before Execute, so it appears even when running the expression throws.
  NoteUnreadText(Expression.UnreadText(), Err);
  Expression.Execute();
  TStackValue Result = Expression.Stack()->Pop();

  std::string Value;
  switch (Result.Kind) {
    case vkNull:
      break;
    case vkString:
      Value = AnsiToUtf8(Result.Str);
      break;
    case vkBoolean:
      Value = BoolText[Result.Bool != 0];
      break;
    case vkInteger:
    case vkInt64:
      // Both integer kinds print from Result.Int.
      Value = IntToStr(Result.Int);
      break;
    case vkFloat: {
      TFormatSettings Settings = FormatSettings();
      // The separator is forced to '.', so the printed value does not depend on the format
      // settings; 2.5 prints as 2.5, not 2,5.
      Settings.DecimalSeparator = '.';
      Value = FloatToStr(Result.Float, Settings);
      break;
    }
  }
  // KindNames is indexed by the kind, so a null result prints "null", a tab and an empty value.
  Out << KindNames[Result.Kind] << '\t' << Value << '\n';
}

}  // namespace vellum::cli
