/*
 * Wraps CustomDlg in the editor's message helpers and holds the import's text splitter. ShowError,
 * ShowInfo and Confirm all go through ShowDialog, which tidies the text and passes the button-face
 * colour; ShowErrorAndAbort shows the error before raising the silent abort.
 */
#include "support/commutil.h"

#include "rtl/convert.h"
#include "rtl/exception.h"
#include "support/custdlg.h"

namespace vellum {

std::string TidyDialogText(std::string_view Text) {
  std::string Result = Trim(Text);
  if (!Result.empty()) {
    char Last = Result.back();
    if (Last != '.' && Last != '!' && Last != '?') Result += '.';
  }
  return Result;
}

int32_t ShowDialog(std::string_view Text, std::string_view Caption, int32_t Kind,
                   const std::vector<std::string>& Buttons, int32_t DefaultIndex) {
  return CustomDlg(Kind, TidyDialogText(Text), Caption, Buttons, DefaultIndex, clBtnFace);
}

void ShowError(std::string_view Text, std::string_view Caption) {
  ShowDialog(Text, Caption, dkError, {SButtonOK}, 0);
}

void ShowInfo(std::string_view Text, std::string_view Caption) {
  ShowDialog(Text, Caption, dkInformation, {SButtonOK}, 0);
}

bool Confirm(std::string_view Text, std::string_view Caption, bool DefaultNo) {
  // CustomDlg answers 1 + the button index, so only 1 ("Да") is true; 2 ("Нет") and 0 (no button)
  // are both false.
  return ShowDialog(Text, Caption, dkQuestion, {SButtonYes, SButtonNo}, DefaultNo ? 1 : 0) == 1;
}

void ShowErrorAndAbort(std::string_view Text, std::string_view Caption) {
  ShowError(Text, Caption);
  Abort();
}

void SplitText(std::vector<std::string>& List, std::string_view Text, std::string_view Delimiter,
               bool TrimParts) {
  // Written counts the parts placed so far; entries below it are overwritten in place instead of
  // the list being cleared.
  size_t Written = 0;
  auto AddPart = [&](std::string_view Part) {
    std::string Entry = TrimParts ? Trim(Part) : std::string(Part);
    if (Written < List.size())
      List[Written] = std::move(Entry);
    else
      List.push_back(std::move(Entry));
    ++Written;
  };
  std::string_view Rest = Text;
  if (!Delimiter.empty()) {
    // Text "a,,b" with "," yields "a" and "" here, and the loop ends with Rest holding "b".
    for (size_t At; (At = Rest.find(Delimiter)) != std::string_view::npos;) {
      AddPart(Rest.substr(0, At));
      Rest.remove_prefix(At + Delimiter.size());
    }
  }
  // A text that ended in the delimiter ends in an empty part.
  if (!Rest.empty() || !Text.empty()) AddPart(Rest);
}

}  // namespace vellum
