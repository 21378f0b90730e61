/*
 * Checks the custom dialog. LayoutCustomDlg turns measured metrics into pixel bounds for the icon,
 * the label and the buttons, and into a window position. CustomDlg checks its arguments, measures
 * and shows through the installed dialog port, and maps the modal result to a button number.
 * Spacing comes from dialog units scaled by the average letter width and the letter height. The
 * window is centred on a reference rectangle and kept inside the work area, and the scripted port
 * records each dialog and every wrap width it is asked for.
 */
#include "support/custdlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/exception.h"
#include "support/scripteddialogport.h"

namespace vellum {
namespace {

// Measured values of a dialog with an icon, a 200 x 48 text and two narrow buttons, in a font
// of 7 x 16 pixel letters, on a 1920 x 1080 monitor whose work area ends at 1040.
TDialogMetrics IconMetrics() {
  TDialogMetrics M;
  // The width of 52 letters, from which the average letter width is 364 / 52 = 7 pixels.
  M.Alphabet = {52 * 7, 16};
  M.WidestCaption = 30;
  M.ButtonCount = 2;
  M.Text = {200, 48};
  M.HasIcon = true;
  // Added to the client size to give the outer window: 278 + 8 = 286 wide and 128 + 30 = 158 high.
  M.Frame = {8, 30};
  M.WorkArea = {0, 0, 1920, 1040};
  M.Reference = {0, 0, 1920, 1080};
  return M;
}

TEST(CustomDlgLayoutTest, IconTextAndTwoButtons) {
  // Margins 14 x 16, spacing 18 x 20, buttons 88 x 28 four dialog units (7 px) apart.
  TDialogLayout L = LayoutCustomDlg(IconMetrics());
  // Width 14 + 32 + 18 + 200 + 14 = 278; height 16 + 48 + 20 + 28 + 16 = 128. The buttons' row, 88
  // + 7 + 88 = 183, is centred in 278 at (278 - 183) / 2 = 47, so the second button starts at 47 +
  // 95 = 142.
  EXPECT_EQ(L.Client, (TSize{278, 128}));
  // The reference centre 960 minus half the outer width 143 gives 817; likewise 540 - 79 = 461.
  EXPECT_EQ(L.Left, 960 - 286 / 2);
  EXPECT_EQ(L.Top, 540 - 158 / 2);
  ASSERT_TRUE(L.HasImage);
  EXPECT_EQ(L.Image, (TBounds{14, 16, 32, 32}));
  EXPECT_EQ(L.Label, (TBounds{64, 16, 200, 48}));
  ASSERT_EQ(L.Buttons.size(), 2u);
  EXPECT_EQ(L.Buttons[0], (TBounds{47, 84, 88, 28}));
  EXPECT_EQ(L.Buttons[1], (TBounds{142, 84, 88, 28}));
}

TEST(CustomDlgLayoutTest, ShortTextWithoutIconIsAsWideAsItsButton) {
  TDialogMetrics M = IconMetrics();
  M.HasIcon = false;
  M.Text = {30, 16};
  M.ButtonCount = 1;
  TDialogLayout L = LayoutCustomDlg(M);
  // The 30-pixel text is narrower than the 88-pixel button, so the button sets the width, and the
  // single button starts at the left margin, below the text at 16 + 16 + 20 = 52.
  EXPECT_EQ(L.Client, (TSize{88 + 2 * 14, 16 + 28 + 20 + 2 * 16}));
  EXPECT_FALSE(L.HasImage);
  EXPECT_EQ(L.Label, (TBounds{14, 16, 30, 16}));
  ASSERT_EQ(L.Buttons.size(), 1u);
  EXPECT_EQ(L.Buttons[0], (TBounds{14, 52, 88, 28}));
}

TEST(CustomDlgLayoutTest, AWideCaptionWidensEveryButton) {
  TDialogMetrics M = IconMetrics();
  M.HasIcon = false;
  M.Text = {30, 16};
  M.ButtonCount = 3;
  M.WidestCaption = 100;
  TDialogLayout L = LayoutCustomDlg(M);
  // A caption 100 pixels wide makes every button 108 wide instead of 88, so the next buttons start
  // at 14 + 108 + 7 = 129 and 129 + 115 = 244.
  EXPECT_EQ(L.Client.cx, 3 * 108 + 2 * 7 + 2 * 14);
  ASSERT_EQ(L.Buttons.size(), 3u);
  EXPECT_EQ(L.Buttons[0], (TBounds{14, 52, 108, 28}));
  EXPECT_EQ(L.Buttons[1].Left, 129);
  EXPECT_EQ(L.Buttons[2].Left, 244);
}

TEST(CustomDlgLayoutTest, RightToLeftMirrorsTheLabel) {
  TDialogMetrics M = IconMetrics();
  M.RightToLeft = true;
  TDialogLayout L = LayoutCustomDlg(M);
  // The label moves to 278 - 64 - 200 = 14, while the icon stays at the left margin.
  EXPECT_EQ(L.Label, (TBounds{278 - 64 - 200, 16, 200, 48}));
  EXPECT_EQ(L.Image, (TBounds{14, 16, 32, 32}));
}

// Dialog units convert with rounding to the nearest pixel (halves up).
TEST(CustomDlgLayoutTest, DialogUnitsRoundToTheNearestPixel) {
  const struct {
    TSize Alphabet;
    int32_t HorzMargin, VertMargin, HorzSpacing, VertSpacing;
    int32_t ButtonWidth, ButtonHeight, ButtonSpacing;
  } Cases[] = {
      {{364, 16}, 14, 16, 18, 20, 88, 28, 7},
      {{415, 15}, 14, 15, 18, 19, 88, 26, 7},  // 415 / 52 truncates to 7
      {{312, 13}, 12, 13, 15, 16, 75, 23, 6},
      {{468, 20}, 18, 20, 23, 25, 113, 35, 9},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Alphabet.cx << " x " << C.Alphabet.cy);
    TDialogMetrics M = IconMetrics();
    M.Alphabet = C.Alphabet;
    M.WidestCaption = 0;
    TDialogLayout L = LayoutCustomDlg(M);
    // Horizontal pixels equal MulDiv(units, average width, 4) and vertical ones MulDiv(units,
    // letter height, 8). In 7 x 16, 10 units of spacing give 17.5, rounded to 18. In the second
    // case 415 / 52 gives 7 and the height 15 makes the buttons MulDiv(14, 15, 8) = 26.25, which
    // rounds to 26.
    EXPECT_EQ(L.Image.Left, C.HorzMargin);
    EXPECT_EQ(L.Image.Top, C.VertMargin);
    EXPECT_EQ(L.Label.Left, C.HorzMargin + 32 + C.HorzSpacing);
    EXPECT_EQ(L.Buttons[0].Top, 48 + C.VertMargin + C.VertSpacing);
    EXPECT_EQ(L.Buttons[0].Width, C.ButtonWidth);
    EXPECT_EQ(L.Buttons[0].Height, C.ButtonHeight);
    EXPECT_EQ(L.Buttons[1].Left - L.Buttons[0].Left, C.ButtonWidth + C.ButtonSpacing);
  }
}

TEST(CustomDlgLayoutTest, CentresOnTheReferenceAndStaysInsideTheWorkArea) {
  // The outer size is 286 x 158.
  const struct {
    const char* Name;
    TRect Reference, WorkArea;
    int32_t Left, Top;
  } Cases[] = {
      {"centred", {0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 817, 461},
      {"past the right", {1000, 0, 3000, 1080}, {0, 0, 1920, 1040}, 1920 - 286 - 2, 461},
      {"past the left", {-2000, 0, 0, 1080}, {0, 0, 1920, 1040}, 2, 461},
      {"past the bottom", {0, 1000, 1920, 1200}, {0, 0, 1920, 1040}, 817, 1040 - 158 - 2},
      {"past the top", {0, -600, 1920, 0}, {0, 0, 1920, 1040}, 817, 2},
      {"offset work area", {0, 0, 200, 100}, {100, 50, 1920, 1040}, 102, 52},
      {"larger than the work area", {0, 0, 200, 100}, {0, 0, 200, 100}, 2, 2},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TDialogMetrics M = IconMetrics();
    M.Reference = C.Reference;
    M.WorkArea = C.WorkArea;
    TDialogLayout L = LayoutCustomDlg(M);
    // A window pushed past an edge is moved back to 2 pixels inside the work area. Past the right,
    // the centred left 2000 - 143 = 1857 would end at 2143, so it becomes 1920 - 286 - 2 = 1632.
    // When the window is larger than the work area, the left and top edges win.
    EXPECT_EQ(L.Left, C.Left);
    EXPECT_EQ(L.Top, C.Top);
  }
}

TEST(CustomDlgLayoutTest, MulDivRoundsHalvesAwayFromZero) {
  // 10 * 7 / 4 = 17.5 rounds to 18, and the negative results round away from zero to -18.
  EXPECT_EQ(MulDiv(10, 7, 4), 18);
  EXPECT_EQ(MulDiv(14, 15, 8), 26);
  EXPECT_EQ(MulDiv(-10, 7, 4), -18);
  EXPECT_EQ(MulDiv(10, 7, -4), -18);
  // 2^30 * 4 overflows 32 bits, so the product must be held wider before the division.
  EXPECT_EQ(MulDiv(1 << 30, 4, 8), 1 << 29);  // no overflow in between
  // A zero divisor returns -1 and raises nothing.
  EXPECT_EQ(MulDiv(5, 5, 0), -1);
}

class CustomDlgTest : public ::testing::Test {
 protected:
  // Captions B0, B1 and so on, so every button has a distinct caption.
  std::vector<std::string> Buttons(int Count) {
    std::vector<std::string> Result;
    for (int I = 0; I < Count; ++I) Result.push_back("B" + std::to_string(I));
    return Result;
  }
  const TMessageDlg& LastShown() {
    EXPECT_FALSE(Port.Shown.empty());
    return Port.Shown.back();
  }
  test::TScriptedDialogPort Port;
};

TEST_F(CustomDlgTest, ButtonCountOutsideOneToSixteenIsRefusedBeforeAnyWindow) {
  TDialogPortScope Scope(Port);
  for (int Count : {0, 17}) {
    try {
      // Counts of 0 and 17 raise a plain Exception before the port is asked to measure or show
      // anything.
      CustomDlg(dkError, "text", "caption", Buttons(Count), 0);
      ADD_FAILURE() << Count << " buttons accepted";
    } catch (const Exception& E) {
      EXPECT_STREQ(E.ClassName(), "Exception");
      EXPECT_EQ(E.Message(), "Invalid buttons descriptor in CustomDlg");
    }
  }
  EXPECT_TRUE(Port.Shown.empty());
  EXPECT_TRUE(Port.WrapWidths.empty());
  Port.Answers = {115};
  // 16 is the largest count allowed, and its last button answers 100 + 15 = 115, giving 16.
  EXPECT_EQ(CustomDlg(dkError, "text", "caption", Buttons(16), 0), 16);
  EXPECT_EQ(LastShown().Layout.Buttons.size(), 16u);
}

TEST_F(CustomDlgTest, ResultIsOnePlusTheButtonIndexOrZero) {
  TDialogPortScope Scope(Port);
  const struct {
    int32_t ModalResult, Result;
  } Cases[] = {{100, 1}, {101, 2}, {102, 3}, {103, 0}, {99, 0}, {2, 0}, {0, 0}, {-5, 0}};
  for (const auto& C : Cases) {
    // Results from 100 up map to result - 99 while they stay within the button count; 103 lies
    // past the third button and, like 99, 2, 0 and -5, gives 0.
    Port.Answers = {C.ModalResult};
    EXPECT_EQ(CustomDlg(dkQuestion, "q", "c", Buttons(3), 0), C.Result) << C.ModalResult;
  }
}

TEST_F(CustomDlgTest, KindChoosesTheIcon) {
  TDialogPortScope Scope(Port);
  const struct {
    int32_t Kind;
    TDialogIcon Icon;
  } Cases[] = {{dkExclamation, TDialogIcon::Exclamation},
               {dkError, TDialogIcon::Hand},
               {dkInformation, TDialogIcon::Asterisk},
               {dkQuestion, TDialogIcon::Question},
               {dkNoIcon, TDialogIcon::None}};
  for (const auto& C : Cases) {
    Port.Answers = {100};
    CustomDlg(C.Kind, "t", "c", Buttons(1), 0);
    EXPECT_EQ(LastShown().Icon, C.Icon) << C.Kind;
    EXPECT_EQ(LastShown().Layout.HasImage, C.Icon != TDialogIcon::None) << C.Kind;
  }
  size_t ShownBefore = Port.Shown.size();
  // Kinds outside the five known ones raise before any dialog is shown.
  EXPECT_THROW(CustomDlg(5, "t", "c", Buttons(1), 0), Exception);
  EXPECT_THROW(CustomDlg(-1, "t", "c", Buttons(1), 0), Exception);
  EXPECT_EQ(Port.Shown.size(), ShownBefore);
}

TEST_F(CustomDlgTest, HandsOverTextsFontColourAndButtons) {
  TDialogPortScope Scope(Port);
  Port.Answers = {100, 100};
  CustomDlg(dkInformation, "Hello", "Caption", {"One", "Two"}, 1);
  const TMessageDlg& D = LastShown();
  EXPECT_EQ(D.Text, "Hello");
  EXPECT_EQ(D.Caption, "Caption");
  EXPECT_EQ(D.Buttons, (std::vector<std::string>{"One", "Two"}));
  // Without a font or colour argument the dialog gets this default font and the colour clNone; the
  // second call passes both.
  EXPECT_EQ(D.Font, (TDialogFont{"Arial", 12, 204, clWindowText}));
  EXPECT_EQ(D.Color, clNone);
  EXPECT_TRUE(D.RequireButton);

  const TDialogFont Mono{"Courier New", 9, 0, 0};
  CustomDlg(dkInformation, "Hello", "Caption", {"One"}, 0, clBtnFace, &Mono);
  EXPECT_EQ(LastShown().Font, Mono);
  EXPECT_EQ(LastShown().Color, clBtnFace);
}

TEST_F(CustomDlgTest, TheDefaultButtonTakesTheFocusElseTheFirstDoes) {
  TDialogPortScope Scope(Port);
  const struct {
    int32_t DefaultIndex, Default, Focus;
  } Cases[] = {{0, 0, 0}, {2, 2, 2}, {3, -1, 0}, {-1, -1, 0}};
  for (const auto& C : Cases) {
    Port.Answers = {100};
    CustomDlg(dkQuestion, "q", "c", Buttons(3), C.DefaultIndex);
    // A default index outside 0..2 leaves no default button (-1), and the focus goes to the first
    // button.
    EXPECT_EQ(LastShown().DefaultIndex, C.Default) << C.DefaultIndex;
    EXPECT_EQ(LastShown().FocusIndex, C.Focus) << C.DefaultIndex;
  }
}

TEST_F(CustomDlgTest, MeasuresThroughThePortAndWrapsAtHalfTheWorkArea) {
  TDialogPortScope Scope(Port);
  // The work area is read when the port is installed and not again.
  Port.Work = {0, 0, 800, 600};
  Port.Answers = {100, 100};
  CustomDlg(dkError, std::string(300, 'x'), "c", {"ОК"}, 0);
  ASSERT_EQ(Port.WrapWidths.size(), 1u);
  // Port.Work changed after the scope installed the port, so the 800-wide area is ignored; 960 is
  // half the 1920-wide area read at install.
  EXPECT_EQ(Port.WrapWidths[0], 960);
  // 300 letters of 7 pixels wrap to 960 pixels on three lines.
  const TDialogLayout& Long = LastShown().Layout;
  // 300 letters of 7 pixels make 2100 pixels, more than 960, so the label is 960 wide and three
  // 16-pixel lines high.
  EXPECT_EQ(Long.Label, (TBounds{14 + 32 + 18, 16, 960, 48}));
  EXPECT_EQ(Long.Client.cx, 960 + 18 + 32 + 2 * 14);

  CustomDlg(dkNoIcon, "Hi", "c", {"ОК"}, 0);
  // "Hi" measures 14 pixels, narrower than the single 88-pixel button, so the client width is the
  // button plus both margins.
  EXPECT_EQ(LastShown().Layout.Client.cx, 88 + 2 * 14);
  EXPECT_EQ(LastShown().Layout.Label, (TBounds{14, 16, 14, 16}));
}

TEST_F(CustomDlgTest, FailsWithoutAPort) {
  // No scope is active in this test, so no port is installed and CustomDlg raises.
  ASSERT_EQ(DialogPort(), nullptr);
  EXPECT_THROW(CustomDlg(dkError, "t", "c", Buttons(1), 0), Exception);
}

TEST_F(CustomDlgTest, ScopeRestoresThePreviousPort) {
  test::TScriptedDialogPort Inner;
  {
    TDialogPortScope Outer(Port);
    {
      TDialogPortScope Scope(Inner);
      EXPECT_EQ(DialogPort(), &Inner);
    }
    // Scopes nest, and each one restores the port that was installed when it was created.
    EXPECT_EQ(DialogPort(), &Port);
  }
  EXPECT_EQ(DialogPort(), nullptr);
}

}  // namespace
}  // namespace vellum
