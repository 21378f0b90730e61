/*
 * Builds and shows the modal message dialog through one installed port, held in a static together
 * with the work area that was read when the port was installed. CustomDlg checks the buttons and
 * the kind, fills a TMessageDlg, and measures the alphabet, the button captions and the wrapped
 * text through the port. LayoutCustomDlg then turns those metrics into pixel bounds by plain
 * arithmetic. The port shows the dialog, and its modal result is mapped back to 1 + the button
 * index, or 0. SetDialogPort must run before any CustomDlg call.
 */
#include "support/custdlg.h"

#include <algorithm>
#include <cstdlib>

#include "rtl/exception.h"

namespace vellum {

namespace {

constexpr int32_t IconSize = 32;
// Keeps a dialog pushed back from the work area's edges.
constexpr int32_t EdgeGap = 2;
constexpr std::string_view Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

struct TPortState {
  TDialogPort* Port = nullptr;
  TRect WorkArea;
};

TPortState& PortState() {
  // Created on the first call and shared by SetDialogPort, DialogPort and CustomDlg.
  static TPortState State;
  return State;
}

TDialogIcon IconOfKind(int32_t Kind) {
  switch (Kind) {
    case dkExclamation:
      return TDialogIcon::Exclamation;
    case dkError:
      return TDialogIcon::Hand;
    case dkInformation:
      return TDialogIcon::Asterisk;
    case dkQuestion:
      return TDialogIcon::Question;
    case dkNoIcon:
      return TDialogIcon::None;
  }
  // A kind outside dkExclamation to dkNoIcon falls through the switch and raises here, before the
  // port is touched.
  throw Exception("Invalid dialog kind in CustomDlg: " + std::to_string(Kind));
}

// The outer edge along one axis: centred on the reference, then pushed back inside the work
// area, the near edge winning when the dialog is larger than the work area.
int32_t PlaceAxis(int32_t RefLow, int32_t RefHigh, int32_t Extent, int32_t AreaLow,
                  int32_t AreaHigh) {
  // The midpoint is taken in 64 bits so that the sum cannot overflow. With reference 0..1920,
  // extent 400 and area 0..1000, Pos is 760; 1160 passes 1000, so Pos becomes 598. The near-edge
  // test runs last, so it wins.
  int32_t Pos = static_cast<int32_t>((int64_t(RefLow) + RefHigh) / 2) - Extent / 2;
  if (Pos + Extent > AreaHigh) Pos = AreaHigh - Extent - EdgeGap;
  if (Pos < AreaLow) Pos = AreaLow + EdgeGap;
  return Pos;
}

}  // namespace

TDialogPort* SetDialogPort(TDialogPort* Port) {
  TPortState& State = PortState();
  TDialogPort* Previous = State.Port;
  State.Port = Port;
  // The work area is read only here; uninstalling leaves an empty TRect.
  State.WorkArea = Port ? Port->WorkArea() : TRect{};
  return Previous;
}

TDialogPort* DialogPort() noexcept {
  return PortState().Port;
}

const TDialogFont& DialogFont() {
  static const TDialogFont Font{"Arial", 12, 204, clWindowText};
  return Font;
}

int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator) noexcept {
  if (Denominator == 0) return -1;
  int64_t Product = int64_t(Number) * Numerator;
  int64_t Half = std::llabs(Denominator) / 2;
  bool Negative = (Product < 0) != (Denominator < 0);
  // Half the divisor is added to the magnitude before truncating, so halves round away from zero:
  // MulDiv(5, 1, 2) gives 3 and MulDiv(-5, 1, 2) gives -3.
  int64_t Quotient = (std::llabs(Product) + Half) / std::llabs(Denominator);
  return static_cast<int32_t>(Negative ? -Quotient : Quotient);
}

int32_t TextWrapWidth(const TRect& WorkArea) noexcept {
  return WorkArea.Width() / 2;
}

TDialogLayout LayoutCustomDlg(const TDialogMetrics& M) {
  // Dialog units: a quarter of the average letter width, an eighth of the line height.
  const int32_t cx = M.Alphabet.cx / 52, cy = M.Alphabet.cy;
  // MulDiv(n, cx, 4) gives n horizontal dialog units and MulDiv(n, cy, 8) n vertical ones; with cx
  // 7 and cy 16, both margins come to 14 and 16 pixels.
  const int32_t HorzMargin = MulDiv(8, cx, 4), VertMargin = MulDiv(8, cy, 8);
  const int32_t HorzSpacing = MulDiv(10, cx, 4), VertSpacing = MulDiv(10, cy, 8);
  // A button is at least 50 dialog units wide, or its widest caption plus 8 pixels.
  const int32_t ButtonWidth = std::max(MulDiv(50, cx, 4), M.WidestCaption + 8);
  const int32_t ButtonHeight = MulDiv(14, cy, 8), ButtonSpacing = MulDiv(4, cx, 4);

  int32_t BlockWidth = M.Text.cx, BlockHeight = M.Text.cy;
  if (M.HasIcon) {
    // The icon sits left of the text with HorzSpacing between them, and the block is as tall as
    // the taller of the two.
    BlockWidth += HorzSpacing + IconSize;
    BlockHeight = std::max(BlockHeight, IconSize);
  }
  // Three buttons 70 wide with spacing 7 make a row of 3*70 + 2*7 = 224.
  const int32_t RowWidth = M.ButtonCount * ButtonWidth + (M.ButtonCount - 1) * ButtonSpacing;

  TDialogLayout L;
  L.Client.cx = std::max(BlockWidth, RowWidth) + 2 * HorzMargin;
  L.Client.cy = BlockHeight + ButtonHeight + VertSpacing + 2 * VertMargin;
  const int32_t OuterWidth = L.Client.cx + M.Frame.cx, OuterHeight = L.Client.cy + M.Frame.cy;
  L.Left =
      PlaceAxis(M.Reference.Left, M.Reference.Right, OuterWidth, M.WorkArea.Left, M.WorkArea.Right);
  L.Top = PlaceAxis(M.Reference.Top, M.Reference.Bottom, OuterHeight, M.WorkArea.Top,
                    M.WorkArea.Bottom);

  L.HasImage = M.HasIcon;
  if (M.HasIcon) L.Image = {HorzMargin, VertMargin, IconSize, IconSize};
  // After the icon, or at the margin without one.
  int32_t LabelLeft = BlockWidth - M.Text.cx + HorzMargin;
  // Right to left mirrors the label within the client: with client 300 and a label at 50 that is
  // 100 wide, it moves to 150.
  if (M.RightToLeft) LabelLeft = L.Client.cx - LabelLeft - M.Text.cx;
  L.Label = {LabelLeft, VertMargin, M.Text.cx, M.Text.cy};

  // The button row is centred in the client and placed below the icon-and-text block plus
  // VertSpacing.
  int32_t X = (L.Client.cx - RowWidth) / 2;
  const int32_t ButtonTop = BlockHeight + VertMargin + VertSpacing;
  for (int32_t I = 0; I < M.ButtonCount; ++I) {
    L.Buttons.push_back({X, ButtonTop, ButtonWidth, ButtonHeight});
    X += ButtonWidth + ButtonSpacing;
  }
  return L;
}

int32_t CustomDlg(int32_t Kind, std::string_view Text, std::string_view Caption,
                  const std::vector<std::string>& Buttons, int32_t DefaultIndex, TColor Color,
                  const TDialogFont* Font) {
  // This is checked before the kind and the port, so a bad button list raises SInvalidButtons even
  // when no port is installed.
  if (Buttons.empty() || Buttons.size() > size_t(MaxDialogButtons))
    throw Exception(SInvalidButtons);
  const TDialogIcon Icon = IconOfKind(Kind);
  const TPortState& State = PortState();
  TDialogPort* Port = State.Port;
  if (!Port) throw Exception("No dialog port is installed");

  TMessageDlg Dlg;
  Dlg.Caption = Caption;
  Dlg.Text = Text;
  Dlg.Icon = Icon;
  Dlg.Font = Font ? *Font : DialogFont();
  Dlg.Color = Color;
  Dlg.RightToLeft = Port->RightToLeft();
  Dlg.RequireButton = true;
  Dlg.Buttons = Buttons;
  const int32_t Count = static_cast<int32_t>(Buttons.size());
  // A DefaultIndex outside the buttons leaves no default button and puts the focus on the first
  // one.
  const bool DefaultMatches = DefaultIndex >= 0 && DefaultIndex < Count;
  Dlg.DefaultIndex = DefaultMatches ? DefaultIndex : -1;
  Dlg.FocusIndex = DefaultMatches ? DefaultIndex : 0;

  TDialogMetrics M;
  // All 52 letters are measured so that LayoutCustomDlg can divide by 52 for the average letter
  // width.
  M.Alphabet = Port->TextExtent(Dlg.Font, Alphabet);
  for (const std::string& B : Buttons)
    M.WidestCaption = std::max(M.WidestCaption, Port->TextExtent(Dlg.Font, B).cx);
  M.ButtonCount = Count;
  M.WorkArea = State.WorkArea;
  // The text is wrapped at half the work area stored at installation.
  M.Text = Port->WrappedTextExtent(Dlg.Font, Text, TextWrapWidth(M.WorkArea));
  M.HasIcon = Icon != TDialogIcon::None;
  M.RightToLeft = Dlg.RightToLeft;
  M.Frame = Port->FrameExtent();
  M.Reference = Port->ReferenceMonitor();
  Dlg.Layout = LayoutCustomDlg(M);

  const int32_t Result = Port->ShowModal(Dlg);
  // A port that answers beyond the last button has no button to name.
  if (Result < ButtonResultBase || Result >= ButtonResultBase + Count) return 0;
  // Result 100 (button 0) becomes 1 and 101 becomes 2.
  return Result - (ButtonResultBase - 1);
}

}  // namespace vellum
