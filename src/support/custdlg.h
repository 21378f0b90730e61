// CustomDlg: the modal message dialog that every question and message of the editor goes
// through, laid out in dialog units of its own font and centred on the monitor of the active
// window, and shown through the installed dialog port.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/dialogport.h"

namespace vellum {

// Dialog kinds, which choose the icon.
inline constexpr int32_t dkExclamation = 0;
inline constexpr int32_t dkError = 1;
inline constexpr int32_t dkInformation = 2;
inline constexpr int32_t dkQuestion = 3;
inline constexpr int32_t dkNoIcon = 4;

inline constexpr int32_t MaxDialogButtons = 16;
inline constexpr const char* SInvalidButtons = "Invalid buttons descriptor in CustomDlg";

// Installs Port as the desktop that CustomDlg measures and shows on, and reads its work area
// once; it is not read again while this port stays installed. Port must outlive its
// installation; nullptr uninstalls. Returns the previous port. GUI thread only.
TDialogPort* SetDialogPort(TDialogPort* Port);
TDialogPort* DialogPort() noexcept;

// Installs a port for the lifetime of the scope, then puts the previous one back.
class TDialogPortScope {
 public:
  explicit TDialogPortScope(TDialogPort& Port) : FPrevious(SetDialogPort(&Port)) {}
  ~TDialogPortScope() { SetDialogPort(FPrevious); }
  TDialogPortScope(const TDialogPortScope&) = delete;
  TDialogPortScope& operator=(const TDialogPortScope&) = delete;

 private:
  TDialogPort* FPrevious;
};

// The dialogs' default font: "Arial", 12 points, Cyrillic character set, window-text colour.
const TDialogFont& DialogFont();

// Shows a dialog of Kind (dkExclamation .. dkNoIcon) with Text, Caption and one button per
// entry of Buttons, button DefaultIndex being the default; Color clNone keeps the form's own
// colour, a null Font means DialogFont(). Returns 1 + the index of the button pressed, or 0
// when the dialog ended without one. Buttons must hold 1 to MaxDialogButtons captions
// (Exception SInvalidButtons otherwise) and Kind must be a known kind; both are checked before
// the port is used. Exception when no port is installed.
int32_t CustomDlg(int32_t Kind, std::string_view Text, std::string_view Caption,
                  const std::vector<std::string>& Buttons, int32_t DefaultIndex,
                  TColor Color = clNone, const TDialogFont* Font = nullptr);

// The measured values the layout depends on.
struct TDialogMetrics {
  TSize Alphabet;             // the 52 letters A to Z and a to z on one line, in the dialog's font
  int32_t WidestCaption = 0;  // the widest button caption on one line
  int32_t ButtonCount = 1;
  TSize Text;  // the text word-wrapped at TextWrapWidth(WorkArea)
  bool HasIcon = false;
  bool RightToLeft = false;
  TSize Frame;  // outer size - client size
  TRect WorkArea;
  TRect Reference;  // the monitor the dialog centres on
};

// The width the text is wrapped at: half the work area.
int32_t TextWrapWidth(const TRect& WorkArea) noexcept;
// Lays the dialog out from measured values; pure arithmetic.
TDialogLayout LayoutCustomDlg(const TDialogMetrics& M);

// Number * Numerator / Denominator through 64 bits, rounded to the nearest integer, halves away
// from zero; -1 when Denominator is 0.
int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator) noexcept;

}  // namespace vellum
