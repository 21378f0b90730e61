// The dialog port: what the message dialogs need of the desktop, as an interface. The desktop
// layer implements it with real windows and text measuring; tests implement it with a script.
// Core code never shows a window itself: CustomDlg measures through the port, lays the dialog
// out, and hands the finished description to the port to show.
//
// Texts crossing the port are UTF-8 (the dialog captions are Russian, which the 8-bit code page
// of the message texts cannot hold); callers convert code-page text with AnsiToUtf8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellum {

// A platform colour value: red in the low byte, or one of the special values below.
using TColor = int32_t;
inline constexpr TColor clNone = 0x1FFFFFFF;
// System colours: the high byte marks them, the low byte names the system colour.
inline constexpr TColor clWindowText = static_cast<TColor>(0xFF000008);
inline constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);

// Pixel rectangle; Right and Bottom lie just outside it.
struct TRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  int32_t Width() const noexcept { return Right - Left; }
  int32_t Height() const noexcept { return Bottom - Top; }
  friend bool operator==(const TRect&, const TRect&) = default;
};

struct TSize {
  int32_t cx = 0, cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

// Position and size of one control in the dialog's client area.
struct TBounds {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  friend bool operator==(const TBounds&, const TBounds&) = default;
};

struct TDialogFont {
  std::string Name;
  int32_t Size = 0;     // points
  int32_t Charset = 0;  // 204 is Cyrillic
  TColor Color = clWindowText;
  friend bool operator==(const TDialogFont&, const TDialogFont&) = default;
};

// The standard system icon a dialog shows.
enum class TDialogIcon { Exclamation, Hand, Asterisk, Question, None };

// Where CustomDlg puts things, in pixels: the outer frame on the screen, the controls in the
// client area.
struct TDialogLayout {
  int32_t Left = 0, Top = 0;  // outer frame, screen coordinates
  TSize Client;
  bool HasImage = false;
  TBounds Image;  // meaningful only with HasImage
  TBounds Label;
  std::vector<TBounds> Buttons;
};

// Everything the port needs to show one message dialog.
struct TMessageDlg {
  std::string Caption;
  std::string Text;  // the label's text, word-wrapped within Layout.Label's width
  TDialogIcon Icon = TDialogIcon::None;
  TDialogFont Font;
  TColor Color = clNone;  // clNone: the form's own default colour
  bool RightToLeft = false;
  // The dialog ends only through one of its buttons: Escape and the system close are refused.
  bool RequireButton = true;
  std::vector<std::string> Buttons;  // button i is named "btn<i>" and answers 100 + i
  int32_t DefaultIndex = -1;         // the button Enter presses, -1 for none
  int32_t FocusIndex = 0;            // the button that has the focus when the dialog opens
  TDialogLayout Layout;
};

// The modal result of the first button; button i answers ButtonResultBase + i.
inline constexpr int32_t ButtonResultBase = 100;

// Implemented by the desktop layer (and by tests). Called on the GUI thread only.
class TDialogPort {
 public:
  virtual ~TDialogPort() = default;

  // The desktop work area: the screen minus the taskbar.
  virtual TRect WorkArea() = 0;
  // The bounds of the monitor that shows the active window; with none, of the first monitor.
  virtual TRect ReferenceMonitor() = 0;
  // Whether the application lays its text out right to left.
  virtual bool RightToLeft() = 0;
  // The size of Text drawn on one line in Font.
  virtual TSize TextExtent(const TDialogFont& Font, std::string_view Text) = 0;
  // The size of Text word-wrapped to at most Width pixels in Font, tabs expanded.
  virtual TSize WrappedTextExtent(const TDialogFont& Font, std::string_view Text,
                                  int32_t Width) = 0;
  // What a dialog border with a caption adds to a client area (outer size - client size).
  virtual TSize FrameExtent() = 0;
  // Shows Dlg modally and answers its modal result: ButtonResultBase + i for button i,
  // anything below ButtonResultBase when it ended without a button. The dialog stays on top,
  // has a dialog border without border icons, is not scaled, and holds the controls "Image"
  // (the icon, when there is one), "Message" (a word-wrapping label) and "btn0", "btn1", ...
  virtual int32_t ShowModal(const TMessageDlg& Dlg) = 0;
};

}  // namespace vellum
