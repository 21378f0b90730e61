#include "ui/componentports.h"

#include "rtl/codepage.h"
#include "ui/application.h"

namespace vellum {

void TWidgetVisibility::SetVisible(bool Value) {
  FWidget.setVisible(Value);
}

std::string TLineEditText::Text() {
  // A search for "?" in place of a character the code page lacks would find the wrong rows.
  return Utf8ToAnsiStrict(FEdit.text().toStdString());
}

bool TColorDialogPort::Execute(int32_t& Color) {
  FDialog.Color = Color;
  if (!FDialog.Execute()) return false;
  Color = FDialog.Color;
  return true;
}

void TDesktopServices::ShowMessage(const std::string& Text) {
  vellum::ShowMessage(AnsiToUtf8(Text));
}

void TDesktopServices::Halt() {
  vellum::Halt(HaltExitCode);
}

}  // namespace vellum
