// A dialog port for tests: fixed text metrics, a scripted screen, and a queue of answers. It
// records every dialog shown and every wrap width asked for.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "support/dialogport.h"

namespace vellum::test {

class TScriptedDialogPort : public TDialogPort {
 public:
  // Letters are CharWidth pixels wide (a UTF-8 sequence counts once), a line is LineHeight
  // high, and every one-line extent gets ExtentPad extra pixels.
  int32_t CharWidth = 7, LineHeight = 16, ExtentPad = 3;
  TRect Work{0, 0, 1920, 1040};
  TRect Monitor{0, 0, 1920, 1080};
  TSize Frame{8, 30};
  bool RTL = false;
  // Modal results to answer, first first; a dialog with none left fails the test.
  std::deque<int32_t> Answers;

  std::vector<TMessageDlg> Shown;
  std::vector<int32_t> WrapWidths;

  static int32_t Letters(std::string_view Text) {
    return static_cast<int32_t>(std::count_if(Text.begin(), Text.end(), [](char C) {
      return (static_cast<unsigned char>(C) & 0xC0) != 0x80;
    }));
  }

  TRect WorkArea() override { return Work; }
  TRect ReferenceMonitor() override { return Monitor; }
  bool RightToLeft() override { return RTL; }
  TSize TextExtent(const TDialogFont&, std::string_view Text) override {
    return {Letters(Text) * CharWidth + ExtentPad, LineHeight};
  }
  // Breaks anywhere, which is all the layout needs to see.
  TSize WrappedTextExtent(const TDialogFont&, std::string_view Text, int32_t Width) override {
    WrapWidths.push_back(Width);
    int32_t Total = Letters(Text) * CharWidth;
    int32_t Lines = std::max(1, (Total + Width - 1) / Width);
    return {std::min(Total, Width), Lines * LineHeight};
  }
  TSize FrameExtent() override { return Frame; }
  int32_t ShowModal(const TMessageDlg& Dlg) override {
    Shown.push_back(Dlg);
    if (Answers.empty()) {
      ADD_FAILURE() << "unexpected dialog: " << Dlg.Text;
      return 0;
    }
    int32_t Answer = Answers.front();
    Answers.pop_front();
    return Answer;
  }
};

}  // namespace vellum::test
