// The editor's components for batch work: no window, every answer given in advance. The
// dialog port answers dialogs from a queue and reports any other dialog as an error, so that a
// question nobody planned for can never be answered by guess.
#pragma once

#include <deque>
#include <string>

#include "app/formports.h"
#include "support/dialogport.h"

namespace vellum::cli {

class TBatchDialogPort : public TDialogPort {
 public:
  // Answers the next dialog with button Index (0 is the first button).
  void Expect(int32_t Index) { FAnswers.push_back(ButtonResultBase + Index); }

  TRect WorkArea() override { return {0, 0, 1920, 1040}; }
  TRect ReferenceMonitor() override { return {0, 0, 1920, 1080}; }
  bool RightToLeft() override { return false; }
  TSize TextExtent(const TDialogFont& Font, std::string_view Text) override;
  TSize WrappedTextExtent(const TDialogFont& Font, std::string_view Text, int32_t Width) override;
  TSize FrameExtent() override { return {8, 30}; }
  // Exception carrying the dialog's text when no answer is left for it.
  int32_t ShowModal(const TMessageDlg& Dlg) override;

 private:
  std::deque<int32_t> FAnswers;
};

// A file dialog that confirms with a fixed name.
class TBatchFileDialog : public TFileDialog {
 public:
  explicit TBatchFileDialog(std::string FileName) : FFileName(std::move(FileName)) {}
  void SetInitialDir(const std::string&) override {}
  bool Execute(std::string& FileName) override {
    FileName = FFileName;
    return true;
  }

 private:
  std::string FFileName;
};

// The simple message box and Halt as errors: batch work has no one to tell and must not end the
// process behind its caller's back.
class TBatchApplication : public TApplicationServices {
 public:
  void ShowMessage(const std::string& Text) override;
  void Halt() override;
};

}  // namespace vellum::cli
