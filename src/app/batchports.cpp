/*
 * Batch ports measure text as one 8-by-16 cell per character, answer dialogs from the queue or
 * else the fallback, and turn the message box and Halt into exceptions.
 */
#include "app/batchports.h"

#include "rtl/exception.h"

namespace vellum {

TSize TBatchDialogPort::TextExtent(const TDialogFont&, std::string_view Text) {
  return {static_cast<int32_t>(Text.size()) * 8, 16};
}

TSize TBatchDialogPort::WrappedTextExtent(const TDialogFont&, std::string_view Text,
                                          int32_t Width) {
  int32_t Total = static_cast<int32_t>(Text.size()) * 8;
  // Lines round up: 10 characters, 80 wide, in Width 30 make 3 lines, 48 high. Empty text, or no
  // width, still counts as one line.
  int32_t Lines = Width > 0 ? (Total + Width - 1) / Width : 1;
  return {Total < Width ? Total : Width, (Lines > 0 ? Lines : 1) * 16};
}

int32_t TBatchDialogPort::ShowModal(const TMessageDlg& Dlg) {
  if (FAnswers.empty()) {
    if (FOthers >= 0) return FOthers;
    throw Exception(Dlg.Text);
  }
  int32_t Answer = FAnswers.front();
  FAnswers.pop_front();
  return Answer;
}

void TBatchApplication::ShowMessage(const std::string& Text) {
  if (!QuietMessages) throw Exception(Text);
}

void TBatchApplication::Halt() {
  throw Exception("The message file cannot be loaded");
}

}  // namespace vellum
