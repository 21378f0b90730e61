/*
 * Tests TQtDialogPort, the Qt side that the dialog helpers measure and show through. It covers the
 * work area and reference monitor taken from the screens, the layout direction, one-line and
 * wrapped text extents, the window frame, and the message dialogs shown by CustomDlg, ShowError,
 * Confirm, ShowInfo and ShowErrorAndAbort. The fixture installs the port for each test with
 * TDialogPortScope, so the helpers called in the tests show their dialogs through it. A
 * TModalDriver step reads each shown dialog into a TSeenDialog with Read() and then clicks a
 * button or presses a key to end it. The test then checks the helper's result against what was
 * seen.
 */
#include "ui/qtdialogport.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <ostream>
#include <string>
#include <vector>

#include "modaldriver.h"
#include "rtl/exception.h"
#include "support/commutil.h"
#include "support/custdlg.h"
#include "ui/qtconvert.h"

namespace vellum {
namespace {

using test::Child;
using test::TModalDriver;

// What a shown message dialog held, read before the dialog ended.
struct TSeenDialog {
  QString Caption;
  QString Text;
  // Geometry of the Message label inside the dialog.
  QRect TextRect;
  bool HasImage = false;
  QStringList Buttons;
  // Text of the button marked default, left empty when none is.
  QString DefaultButton;
  // Size of the dialog widget itself, without the window frame.
  QSize Client;
};

class QtDialogPortTest : public ::testing::Test {
 protected:
  TQtDialogPort Port;
  // Declared after Port, so the scope is built once Port exists and is undone before Port is
  // destroyed.
  TDialogPortScope Scope{Port};
  const TDialogFont Font = DialogFont();

  static TSeenDialog Read(QWidget* W) {
    TSeenDialog S;
    S.Caption = W->windowTitle();
    // Child fails the test when there is no Message label but still returns null, so Text and
    // TextRect are filled only when the label exists.
    if (auto* Message = Child<QLabel>(W, "Message")) {
      S.Text = Message->text();
      S.TextRect = Message->geometry();
    }
    S.HasImage = W->findChild<QLabel*>("Image") != nullptr;
    // Reads btn0, btn1 and so on until a name is missing, so Buttons keeps the buttons' order.
    for (int I = 0;; ++I) {
      auto* B = W->findChild<QPushButton*>(QStringLiteral("btn%1").arg(I));
      if (!B) break;
      S.Buttons << B->text();
      if (B->isDefault()) S.DefaultButton = B->text();
    }
    S.Client = W->size();
    return S;
  }

  // A step that notes the dialog into Seen, then presses Key on it, or clicks button Click.
  static TModalDriver::TStep ReadAndClick(TSeenDialog& Seen, int Click) {
    // Seen is captured by reference, so the caller's TSeenDialog must outlive the modal run; each
    // test keeps it as a local that does.
    return [&Seen, Click](QWidget* W) {
      Seen = Read(W);
      QTest::mouseClick(Child<QPushButton>(W, ("btn" + std::to_string(Click)).c_str()),
                        Qt::LeftButton);
    };
  }
  static TModalDriver::TStep ReadAndPress(TSeenDialog& Seen, Qt::Key Key) {
    return [&Seen, Key](QWidget* W) {
      Seen = Read(W);
      QTest::keyClick(W, Key);
    };
  }
};

TEST_F(QtDialogPortTest, TheScreenGivesTheWorkAreaAndTheReferenceMonitor) {
  QScreen* Primary = QGuiApplication::primaryScreen();
  ASSERT_NE(Primary, nullptr);
  // The work area is the primary screen's available geometry, converted to TRect.
  EXPECT_EQ(Port.WorkArea(), ToTRect(Primary->availableGeometry()));
  EXPECT_GT(Port.WorkArea().Width(), 0);
  // No window is active here.
  EXPECT_EQ(Port.ReferenceMonitor(), ToTRect(QGuiApplication::screens().first()->geometry()));
}

TEST_F(QtDialogPortTest, RightToLeftFollowsTheApplication) {
  EXPECT_FALSE(Port.RightToLeft());
  // The direction is set back at the end because it is application-wide and would otherwise stay
  // for later tests.
  QGuiApplication::setLayoutDirection(Qt::RightToLeft);
  EXPECT_TRUE(Port.RightToLeft());
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST_F(QtDialogPortTest, OneLineExtentsGrowWithTheTextAndTheFont) {
  const TSize Narrow = Port.TextExtent(Font, "iiii");
  const TSize Wide = Port.TextExtent(Font, "WWWW");
  const TSize Both = Port.TextExtent(Font, "iiiiWWWW");
  EXPECT_GT(Narrow.cx, 0);
  EXPECT_GT(Wide.cx, Narrow.cx);
  // The widths add up within 2 pixels, so the extent follows the whole string.
  EXPECT_NEAR(Both.cx, Narrow.cx + Wide.cx, 2);
  EXPECT_EQ(Narrow.cy, Wide.cy);
  EXPECT_EQ(Port.TextExtent(Font, "").cx, 0);

  TDialogFont Large = Font;
  Large.Size = 2 * Font.Size;
  const TSize Doubled = Port.TextExtent(Large, "WWWW");
  // Doubling Size roughly doubles the width, within a quarter, and makes the height grow by more
  // than half.
  EXPECT_NEAR(Doubled.cx, 2 * Wide.cx, Wide.cx / 4);
  EXPECT_GT(Doubled.cy, Wide.cy * 3 / 2);
  // Cyrillic has glyphs of its own width, not replacement boxes of one width.
  EXPECT_NE(Port.TextExtent(Font, "ШШШШ").cx, Port.TextExtent(Font, "ііІІ").cx);
}

TEST_F(QtDialogPortTest, WrappedExtentsBreakAtWordsWithinTheWidth) {
  // The height of one line, the unit for counting wrapped lines.
  const int32_t Line = Port.TextExtent(Font, "word").cy;
  const std::string Words = "many words that together are far wider than the width given";
  // A width of a third of the one-line width forces at least three lines; the 2-pixel slack allows
  // for rounding.
  const int32_t Width = Port.TextExtent(Font, Words).cx / 3;
  const TSize Wrapped = Port.WrappedTextExtent(Font, Words, Width);
  EXPECT_LE(Wrapped.cx, Width);
  EXPECT_GE(Wrapped.cy, 3 * Line - 2);

  // A short text keeps its own width and one line.
  EXPECT_EQ(Port.WrappedTextExtent(Font, "Short", 500), Port.TextExtent(Font, "Short"));
  // Line breaks start lines of their own.
  EXPECT_NEAR(Port.WrappedTextExtent(Font, "one\ntwo\nthree", 500).cy, 3 * Line, 2);
  // A word longer than the width is not broken and makes the text wider.
  const std::string Long(60, 'W');
  // A 60-letter word cannot be broken, so the extent comes out wider than the 100 asked for.
  EXPECT_GT(Port.WrappedTextExtent(Font, Long, 100).cx, 100);
  // A tab expands to a tab stop, wider than one space.
  EXPECT_GT(Port.WrappedTextExtent(Font, "a\tb", 500).cx, Port.TextExtent(Font, "a b").cx);
}

TEST_F(QtDialogPortTest, TheFrameExtentIsTheFrameOfTheLastDialogShown) {
  // Before any dialog only the style can tell: a title bar above, borders all round.
  const TSize Estimate = Port.FrameExtent();
  // Before any dialog has shown, the estimate comes from the style, and the title bar makes its
  // height larger than its width.
  EXPECT_GT(Estimate.cy, Estimate.cx);
  EXPECT_GE(Estimate.cx, 0);

  QSize Frame;
  TModalDriver Driver;
  Driver.Then([&](QWidget* W) {
    // The frame is the frame geometry's size minus the client size, measured on the real dialog.
    Frame = W->frameGeometry().size() - W->size();
    QTest::mouseClick(Child<QPushButton>(W, "btn0"), Qt::LeftButton);
  });
  ShowInfo("Measured", SCaptionInformation);
  // On a platform that reports no window frames, the difference is null and the check is skipped
  // rather than failed.
  if (Frame.isNull()) GTEST_SKIP() << "the platform reports no window frames";
  // After a dialog has shown, FrameExtent must equal the measured frame rather than the style
  // estimate.
  EXPECT_EQ(Port.FrameExtent(), (TSize{Frame.width(), Frame.height()}));
}

struct TClickCase {
  std::vector<std::string> Buttons;
  int32_t DefaultIndex;
  int Click;
  friend void PrintTo(const TClickCase& C, std::ostream* Os) {
    *Os << C.Buttons.size() << " buttons, click " << C.Click;
  }
};

class QtDialogPortClickTest : public QtDialogPortTest,
                              public ::testing::WithParamInterface<TClickCase> {};

TEST_P(QtDialogPortClickTest, CustomDlgAnswersOnePlusTheClickedButton) {
  const TClickCase& C = GetParam();
  TSeenDialog Seen;
  TModalDriver Driver;
  Driver.Then(ReadAndClick(Seen, C.Click));
  // The result is 1 plus the clicked index; clicking the fourth of four buttons (Click 3) gives 4.
  // dkNoIcon leaves out the image.
  EXPECT_EQ(CustomDlg(dkNoIcon, "Choose", "Выбор", C.Buttons, C.DefaultIndex), 1 + C.Click);
  EXPECT_EQ(Seen.Caption, QString::fromUtf8("Выбор"));
  EXPECT_FALSE(Seen.HasImage);
  ASSERT_EQ(Seen.Buttons.size(), static_cast<qsizetype>(C.Buttons.size()));
  for (size_t I = 0; I < C.Buttons.size(); ++I)
    EXPECT_EQ(Seen.Buttons[I], QString::fromStdString(C.Buttons[I]));
}

// The last case passes DefaultIndex -1, outside the button range, and the click still decides the
// result.
INSTANTIATE_TEST_SUITE_P(
    Buttons, QtDialogPortClickTest,
    ::testing::Values(TClickCase{{"ОК"}, 0, 0}, TClickCase{{"Да", "Нет"}, 0, 1},
                      TClickCase{{"Messages", "Colors", "Both", "Cancel"}, 2, 0},
                      TClickCase{{"Messages", "Colors", "Both", "Cancel"}, -1, 3}));

TEST_F(QtDialogPortTest, TheDialogIsLaidOutFromTheRealMetrics) {
  // 400 letters in groups of 8, each followed by a space, make 50 words, enough to wrap at the
  // wrap width.
  const std::string Text(400, 'x');
  std::string Spaced;
  for (size_t I = 0; I < Text.size(); I += 8) Spaced += Text.substr(I, 8) + " ";
  TSeenDialog Seen;
  TModalDriver Driver;
  Driver.Then(ReadAndClick(Seen, 0));
  CustomDlg(dkInformation, Spaced, "Информация", {SButtonOK}, 0);

  // The metrics are rebuilt from the port, and LayoutCustomDlg must give exactly the geometry the
  // dialog showed.
  TDialogMetrics M;
  M.Alphabet = Port.TextExtent(Font, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  M.WidestCaption = Port.TextExtent(Font, SButtonOK).cx;
  // The text is wrapped at TextWrapWidth of the work area, as the dialog's is.
  M.Text = Port.WrappedTextExtent(Font, Spaced, TextWrapWidth(Port.WorkArea()));
  M.HasIcon = true;
  M.Frame = Port.FrameExtent();
  M.WorkArea = Port.WorkArea();
  M.Reference = Port.ReferenceMonitor();
  const TDialogLayout L = LayoutCustomDlg(M);
  EXPECT_TRUE(Seen.HasImage);
  EXPECT_EQ(Seen.Client, QSize(L.Client.cx, L.Client.cy));
  EXPECT_EQ(Seen.TextRect, QRect(L.Label.Left, L.Label.Top, L.Label.Width, L.Label.Height));
  // The long text wraps at half the work area.
  EXPECT_LE(Seen.TextRect.width(), TextWrapWidth(Port.WorkArea()));
  // A label taller than one line shows that the text was wrapped.
  EXPECT_GT(Seen.TextRect.height(), M.Alphabet.cy);
}

TEST_F(QtDialogPortTest, ShowErrorShowsTheRussianCaptionAndAFullStop) {
  TSeenDialog Seen;
  TModalDriver Driver;
  Driver.Then(ReadAndPress(Seen, Qt::Key_Return));
  // Leading and trailing spaces are trimmed and a full stop is added, so "  Please enter group "
  // shows as "Please enter group.".
  ShowError("  Please enter group ", SCaptionError);
  EXPECT_EQ(Seen.Caption, QString::fromUtf8("Ошибка"));
  EXPECT_EQ(Seen.Text, "Please enter group.");
  EXPECT_TRUE(Seen.HasImage);
  EXPECT_EQ(Seen.Buttons, QStringList{QString::fromUtf8("ОК")});
  EXPECT_EQ(Seen.DefaultButton, QString::fromUtf8("ОК"));
}

struct TConfirmCase {
  bool DefaultNo;
  bool UseEnter;  // Enter on the default button; else a click on Click
  int Click;
  bool Expected;
  friend void PrintTo(const TConfirmCase& C, std::ostream* Os) {
    *Os << (C.DefaultNo ? "default no, " : "default yes, ")
        << (C.UseEnter ? "Enter" : "click " + std::to_string(C.Click));
  }
};

class QtDialogPortConfirmTest : public QtDialogPortTest,
                                public ::testing::WithParamInterface<TConfirmCase> {};

TEST_P(QtDialogPortConfirmTest, ConfirmIsTrueExactlyForYes) {
  const TConfirmCase& C = GetParam();
  TSeenDialog Seen;
  bool SurvivedEscape = false;
  TModalDriver Driver;
  Driver.Then([&](QWidget* W) {
    // Escape and close() are tried first and the dialog must survive both, so Confirm can only end
    // through one of its two buttons.
    QTest::keyClick(W, Qt::Key_Escape);
    W->close();
    SurvivedEscape = W->isVisible();
    Seen = Read(W);
    if (C.UseEnter)
      QTest::keyClick(W, Qt::Key_Return);
    else
      QTest::mouseClick(Child<QPushButton>(W, ("btn" + std::to_string(C.Click)).c_str()),
                        Qt::LeftButton);
  });
  EXPECT_EQ(Confirm("Really quit?", SCaptionConfirm, C.DefaultNo), C.Expected);
  EXPECT_TRUE(SurvivedEscape);
  EXPECT_EQ(Seen.Caption, QString::fromUtf8("Подтвердите"));
  EXPECT_EQ(Seen.Text, "Really quit?");
  EXPECT_EQ(Seen.Buttons, (QStringList{QString::fromUtf8("Да"), QString::fromUtf8("Нет")}));
  EXPECT_EQ(Seen.DefaultButton, QString::fromUtf8(C.DefaultNo ? "Нет" : "Да"));
}

// Enter with yes as default gives true, and Enter with no as default gives false. Clicking btn0
// gives true even when no is the default, and clicking btn1 gives false.
INSTANTIATE_TEST_SUITE_P(Answers, QtDialogPortConfirmTest,
                         ::testing::Values(TConfirmCase{false, true, 0, true},
                                           TConfirmCase{true, true, 0, false},
                                           TConfirmCase{true, false, 0, true},
                                           TConfirmCase{false, false, 1, false}));

TEST_F(QtDialogPortTest, ShowInfoKeepsATextEndingInAnExclamationMark) {
  TSeenDialog Seen;
  TModalDriver Driver;
  Driver.Then(ReadAndClick(Seen, 0));
  // A text that already ends in '!' gets no full stop added.
  ShowInfo("Saved!", SCaptionInformation);
  EXPECT_EQ(Seen.Caption, QString::fromUtf8("Информация"));
  EXPECT_EQ(Seen.Text, "Saved!");
}

TEST_F(QtDialogPortTest, ShowErrorAndAbortEndsWithTheSilentAbort) {
  TSeenDialog Seen;
  TModalDriver Driver;
  Driver.Then(ReadAndClick(Seen, 0));
  // The dialog is shown and ended by the click before EAbort is thrown, and its text still gets
  // the full stop.
  EXPECT_THROW(ShowErrorAndAbort("Invalid group", SCaptionError), EAbort);
  EXPECT_EQ(Seen.Text, "Invalid group.");
}

}  // namespace
}  // namespace vellum
