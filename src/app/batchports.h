// The editor's components for batch work (the command-line tool, benchmarks, fuzzers): no
// window, every answer given in advance. The dialog port answers dialogs from a queue and, unless
// told otherwise, reports any other dialog as an error, so that a question nobody planned for can
// never be answered by guess.
#pragma once

#include <deque>
#include <string>

#include "app/formports.h"
#include "support/dialogport.h"

namespace vellum {

class TBatchDialogPort : public TDialogPort {
 public:
  // Answers the next dialog with button Index (0 is the first button).
  void Expect(int32_t Index) { FAnswers.push_back(ButtonResultBase + Index); }
  // Answers every dialog beyond the queue with button Index instead of failing.
  void AnswerOthersWith(int32_t Index) { FOthers = ButtonResultBase + Index; }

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
  int32_t FOthers = -1;
};

// A file dialog that confirms with FileName.
class TBatchFileDialog : public TFileDialog {
 public:
  explicit TBatchFileDialog(std::string Name = {}) : FileName(std::move(Name)) {}
  void SetInitialDir(const std::string&) override {}
  bool Execute(std::string& Chosen) override {
    Chosen = FileName;
    return true;
  }
  std::string FileName;
};

// A search box holding a fixed text.
class TBatchTextControl : public TTextControl {
 public:
  std::string Value;
  std::string Text() override { return Value; }
};

// Halt as an error: batch work must not end the process behind its caller's back. The simple
// message box ("Not found") is an error too unless QuietMessages is set.
class TBatchApplication : public TApplicationServices {
 public:
  bool QuietMessages = false;
  void ShowMessage(const std::string& Text) override;
  void Halt() override;
};

}  // namespace vellum
