/*
 * Checks that TMessageForm turns a TMessageDlg description into a dialog: each control at its
 * layout rectangle, the caption, font, colours and window flags, the icon by kind, text shown
 * without markup, and how Escape, closing and Enter end a modal run. Question() builds one
 * two-button description that each test copies and alters. Run() queues one TModalDriver step
 * before calling exec(), because exec() blocks and only the driver's timer can act on the shown
 * form. Results are read as ButtonResultBase plus the index of the button pressed, or
 * QDialog::Rejected when no button ends the run.
 */
#include "ui/messageform.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <ostream>
#include <string>
#include <vector>

#include "modaldriver.h"

namespace vellum {
namespace {

using test::Child;
using test::TModalDriver;

class MessageFormTest : public ::testing::Test {
 protected:
  // A question with an icon and two buttons, at given places.
  static TMessageDlg Question() {
    TMessageDlg Dlg;
    Dlg.Caption = "Подтвердите";
    Dlg.Text = "Really quit?";
    Dlg.Icon = TDialogIcon::Question;
    Dlg.Font = {"Arial", 12, 204, clWindowText};
    // Colours keep red in the low byte, so 0x336699 shows as RGB(0x99, 0x66, 0x33), as the colours
    // test expects.
    Dlg.Color = 0x336699;
    Dlg.Buttons = {"Да", "Нет"};
    // Both indexes point at the second button, so the placement test expects only btn1 to be the
    // default.
    Dlg.DefaultIndex = 1;
    Dlg.FocusIndex = 1;
    TDialogLayout& L = Dlg.Layout;
    // Left and Top place the form on the screen and Client is its inner size; the image, label and
    // button rectangles are compared with child geometry, which is relative to the form.
    L.Left = 300;
    L.Top = 200;
    L.Client = {278, 128};
    L.HasImage = true;
    L.Image = {14, 16, 32, 32};
    L.Label = {64, 16, 200, 48};
    // One rectangle per caption in Buttons, in the same order; the no-buttons test clears both
    // lists together.
    L.Buttons = {{47, 84, 88, 28}, {142, 84, 88, 28}};
    return Dlg;
  }

  // TBounds holds left, top, width and height, the order QRect's constructor takes.
  static QRect Rect(const TBounds& B) { return QRect(B.Left, B.Top, B.Width, B.Height); }

  // Runs the form modally, Step acting on it once it shows; answers exec()'s result.
  static int Run(TMessageForm& Form, TModalDriver::TStep Step) {
    // The driver lives only for this call, and its destructor fails the test if the step never ran
    // because the form did not show modally.
    TModalDriver Driver;
    Driver.Then(std::move(Step));
    return Form.exec();
  }
};

TEST_F(MessageFormTest, PlacesEveryControlWhereTheLayoutSays) {
  const TMessageDlg Dlg = Question();
  TMessageForm Form(Dlg);
  // Shown without exec(), so the checks run directly and no driver step is needed.
  Form.show();
  EXPECT_EQ(Form.windowTitle(), QString::fromUtf8("Подтвердите"));
  EXPECT_EQ(Form.size(), QSize(278, 128));
  EXPECT_EQ(Form.pos(), QPoint(300, 200));

  auto* Image = Child<QLabel>(&Form, "Image");
  ASSERT_NE(Image, nullptr);
  EXPECT_EQ(Image->geometry(), Rect(Dlg.Layout.Image));
  EXPECT_FALSE(Image->pixmap().isNull());

  auto* Message = Child<QLabel>(&Form, "Message");
  ASSERT_NE(Message, nullptr);
  EXPECT_EQ(Message->geometry(), Rect(Dlg.Layout.Label));
  EXPECT_EQ(Message->text(), "Really quit?");
  EXPECT_TRUE(Message->wordWrap());

  for (int I = 0; I < 2; ++I) {
    // Buttons are found by the names btn0, btn1 and so on, in list order.
    const std::string Name = "btn" + std::to_string(I);
    auto* Button = Child<QPushButton>(&Form, Name.c_str());
    ASSERT_NE(Button, nullptr);
    EXPECT_EQ(Button->geometry(), Rect(Dlg.Layout.Buttons[I]));
    EXPECT_EQ(Button->text(), QString::fromStdString(Dlg.Buttons[I]));
    // Only index 1, the DefaultIndex set by Question(), may be the default button.
    EXPECT_EQ(Button->isDefault(), I == 1);
  }
}

TEST_F(MessageFormTest, StaysOnTopWithoutBorderIconsInItsFontAndColours) {
  TMessageDlg Dlg = Question();
  // 0x0000FF has red in the low byte, so WindowText must come out pure red.
  Dlg.Font.Color = 0x0000FF;
  TMessageForm Form(Dlg);
  const Qt::WindowFlags Flags = Form.windowFlags();
  // The form keeps a title bar but has no close button, system menu or min/max buttons.
  EXPECT_TRUE(Flags & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(Flags & Qt::WindowTitleHint);
  EXPECT_FALSE(Flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(Flags & Qt::WindowSystemMenuHint);
  EXPECT_FALSE(Flags & Qt::WindowMinMaxButtonsHint);
  EXPECT_EQ(Form.palette().color(QPalette::Window), QColor(0x99, 0x66, 0x33));
  EXPECT_EQ(Form.palette().color(QPalette::WindowText), QColor(255, 0, 0));
  const QFontInfo Font(Form.font());
  EXPECT_EQ(Font.pointSize(), 12);
  // Either family passes, so the test also holds where Liberation Sans is used in place of Arial.
  EXPECT_TRUE(Font.family() == "Arial" || Font.family() == "Liberation Sans");
}

TEST_F(MessageFormTest, TheKindsShowTheirStandardIconsAndNoneShowsNoImage) {
  // StandardIcon must give a pixmap for each of the four kinds and a null one for None.
  for (TDialogIcon Icon :
       {TDialogIcon::Exclamation, TDialogIcon::Hand, TDialogIcon::Asterisk, TDialogIcon::Question})
    EXPECT_FALSE(TMessageForm::StandardIcon(Icon).isNull());
  EXPECT_TRUE(TMessageForm::StandardIcon(TDialogIcon::None).isNull());

  TMessageDlg Dlg = Question();
  Dlg.Icon = TDialogIcon::None;
  // With HasImage false no Image label is created at all, rather than an empty one.
  Dlg.Layout.HasImage = false;
  TMessageForm Form(Dlg);
  EXPECT_EQ(Form.findChild<QLabel*>("Image"), nullptr);
}

TEST_F(MessageFormTest, MarkupInTheTextIsShownAsItIs) {
  TMessageDlg Dlg = Question();
  Dlg.Text = "<b>bold</b> & <i>more</i>";
  TMessageForm Form(Dlg);
  auto* Message = Child<QLabel>(&Form, "Message");
  ASSERT_NE(Message, nullptr);
  // PlainText makes the label show the tags and the ampersand as literal characters instead of
  // formatting them.
  EXPECT_EQ(Message->textFormat(), Qt::PlainText);
  EXPECT_EQ(Message->text(), "<b>bold</b> & <i>more</i>");
}

TEST_F(MessageFormTest, EscapeAndCloseAreRefusedUntilAButtonIsPressed) {
  TMessageForm Form(Question());
  bool StillOpen = false;
  const int Result = Run(Form, [&](QWidget* W) {
    // Escape and close() are both tried first and the form must still be visible; only the click
    // on btn0 ends it, giving ButtonResultBase + 0.
    QTest::keyClick(W, Qt::Key_Escape);
    W->close();
    StillOpen = W->isVisible();
    QTest::mouseClick(Child<QPushButton>(W, "btn0"), Qt::LeftButton);
  });
  EXPECT_TRUE(StillOpen);
  EXPECT_EQ(Result, ButtonResultBase);
}

TEST_F(MessageFormTest, WithoutRequireButtonEscapeEndsItWithoutAResult) {
  TMessageDlg Dlg = Question();
  // With RequireButton off, Escape rejects the form, so the result is QDialog::Rejected rather
  // than a button result.
  Dlg.RequireButton = false;
  TMessageForm Form(Dlg);
  EXPECT_FALSE(Form.RequireButton());
  const int Result = Run(Form, [](QWidget* W) { QTest::keyClick(W, Qt::Key_Escape); });
  EXPECT_EQ(Result, QDialog::Rejected);
}

TEST_F(MessageFormTest, ADialogWithoutButtonsCanStillBeClosed) {
  TMessageDlg Dlg = Question();
  // With no buttons there is nothing to press, so Escape must end the run even with RequireButton
  // left on from Question().
  Dlg.Buttons.clear();
  Dlg.Layout.Buttons.clear();
  TMessageForm Form(Dlg);
  const int Result = Run(Form, [](QWidget* W) { QTest::keyClick(W, Qt::Key_Escape); });
  EXPECT_EQ(Result, QDialog::Rejected);
}

struct TEnterCase {
  int DefaultIndex;
  int FocusIndex;
  int Expected;  // the modal result Enter gives
  // Names a case in gtest output by its default index only.
  friend void PrintTo(const TEnterCase& C, std::ostream* Os) {
    *Os << "default " << C.DefaultIndex;
  }
};

class MessageFormEnterTest : public MessageFormTest,
                             public ::testing::WithParamInterface<TEnterCase> {};

TEST_P(MessageFormEnterTest, EnterPressesTheDefaultButton) {
  TMessageDlg Dlg = Question();
  Dlg.Buttons = {"One", "Two", "Three"};
  // Three buttons, so each index from 0 to 2 can be the default.
  Dlg.Layout.Buttons = {{10, 84, 80, 28}, {95, 84, 80, 28}, {180, 84, 80, 28}};
  Dlg.DefaultIndex = GetParam().DefaultIndex;
  Dlg.FocusIndex = GetParam().FocusIndex;
  TMessageForm Form(Dlg);
  QWidget* Focused = nullptr;
  const int Result = Run(Form, [&](QWidget* W) {
    // Focus is read before Enter to check that FocusIndex put it on the matching button.
    Focused = W->focusWidget();
    QTest::keyClick(W, Qt::Key_Return);
  });
  ASSERT_NE(Focused, nullptr);
  EXPECT_EQ(Focused->objectName().toStdString(), "btn" + std::to_string(GetParam().FocusIndex));
  EXPECT_EQ(Result, GetParam().Expected);
}

// Each case sets default and focus to the same index i and expects ButtonResultBase + i; {2, 2,
// ...} makes Enter answer ButtonResultBase + 2.
INSTANTIATE_TEST_SUITE_P(Defaults, MessageFormEnterTest,
                         ::testing::Values(TEnterCase{0, 0, ButtonResultBase},
                                           TEnterCase{1, 1, ButtonResultBase + 1},
                                           TEnterCase{2, 2, ButtonResultBase + 2}));

}  // namespace
}  // namespace vellum
