// TQtDialogPort: the dialog port on Qt. The desktop comes from QScreen, text is measured with
// the font metrics of the dialog font as ToQFont maps it, and dialogs are TMessageForm windows.
#pragma once

#include <optional>

#include "support/dialogport.h"

namespace vellum {

// Needs a QApplication for its whole life; GUI thread only.
class TQtDialogPort : public TDialogPort {
 public:
  // The primary screen's available geometry.
  TRect WorkArea() override;
  // The geometry of the active window's screen, or of the first screen without one.
  TRect ReferenceMonitor() override;
  bool RightToLeft() override;
  // Width and line height of Text laid out on one line.
  TSize TextExtent(const TDialogFont& Font, std::string_view Text) override;
  // The bounding size of Text wrapped at word breaks to Width pixels with tabs expanded, as
  // TMessageLabel draws it; a word longer than Width makes it wider.
  TSize WrappedTextExtent(const TDialogFont& Font, std::string_view Text, int32_t Width) override;
  // The frame of the last dialog shown; before the first one, an estimate from the style.
  TSize FrameExtent() override;
  // Shows a TMessageForm for Dlg without a parent, and frees it in every case.
  int32_t ShowModal(const TMessageDlg& Dlg) override;

 private:
  // Only a window manager knows the real frame, and only once a window has been shown.
  std::optional<TSize> FFrame;
};

}  // namespace vellum
