/*
 * Builds one message dialog from a finished TMessageDlg. The image, the text and each button are
 * placed at the pixel bounds of the dialog's layout. TMessageLabel paints the text itself with
 * WrapFlags, so the text breaks where it was measured to break. Each button ends the dialog with
 * ButtonResultBase plus its index. Escape and the system close reach reject(), which lets them
 * through only when CloseQuery allows it.
 */
#include "ui/messageform.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

#include <string>

#include "ui/qtconvert.h"

namespace vellum {

namespace {

constexpr int IconSize = 32;

// TBounds carries a width and a height, not a right and bottom edge, which is what this QRect
// constructor takes.
QRect ToQRect(const TBounds& B) {
  return QRect(B.Left, B.Top, B.Width, B.Height);
}

}  // namespace

TMessageLabel::TMessageLabel(QWidget* Parent) : QLabel(Parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

// Drawing replaces QLabel's own painting, so the only flags used are WrapFlags and the alignment.
// visualAlignment swaps left and right when the layout direction is right-to-left.
void TMessageLabel::paintEvent(QPaintEvent*) {
  QPainter Painter(this);
  Painter.setFont(font());
  Painter.setPen(palette().color(foregroundRole()));
  const int Align = QStyle::visualAlignment(layoutDirection(), alignment());
  Painter.drawText(contentsRect(), Align | WrapFlags, text());
}

TMessageForm::TMessageForm(const TMessageDlg& Dlg, QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      FRequireButton(Dlg.RequireButton) {
  setObjectName(QStringLiteral("MessageForm"));
  setWindowTitle(ToQString(Dlg.Caption));
  setFont(ToQFont(Dlg.Font));
  setLayoutDirection(Dlg.RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
  setSizeGripEnabled(false);

  // The background colour only shows because auto-fill is switched on. With clNone the style's own
  // background and text colours stay.
  QPalette Palette = palette();
  if (Dlg.Color != clNone) {
    Palette.setColor(QPalette::Window, ToQColor(Dlg.Color));
    setAutoFillBackground(true);
  }
  if (Dlg.Font.Color != clNone) Palette.setColor(QPalette::WindowText, ToQColor(Dlg.Font.Color));
  setPalette(Palette);

  const TDialogLayout& L = Dlg.Layout;
  // The icon is placed only when the layout left room for it and the kind has one; either alone
  // makes no image.
  if (L.HasImage && Dlg.Icon != TDialogIcon::None) {
    auto* Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setGeometry(ToQRect(L.Image));
    Image->setPixmap(StandardIcon(Dlg.Icon).pixmap(IconSize, IconSize));
  }

  auto* Message = new TMessageLabel(this);
  Message->setObjectName(QStringLiteral("Message"));
  Message->setText(ToQString(Dlg.Text));
  Message->setGeometry(ToQRect(L.Label));

  const int Count = static_cast<int>(Dlg.Buttons.size());
  QPushButton* Focused = nullptr;
  for (int I = 0; I < Count; ++I) {
    auto* Button = new QPushButton(ToQString(Dlg.Buttons[I]), this);
    Button->setObjectName(QStringLiteral("btn%1").arg(I));
    // A layout that is short of a bound for this button leaves it where Qt puts it.
    if (I < static_cast<int>(L.Buttons.size())) Button->setGeometry(ToQRect(L.Buttons[I]));
    Button->setDefault(I == Dlg.DefaultIndex);
    connect(Button, &QPushButton::clicked, this, [this, I] { done(ButtonResultBase + I); });
    // The first button takes the focus unless a later one matches FocusIndex. With three buttons
    // and FocusIndex 1, btn1 has it; with FocusIndex 5, btn0 does.
    if (I == Dlg.FocusIndex || !Focused) Focused = Button;
  }
  if (Focused) Focused->setFocus();

  // The fixed size is the layout's client size; a layout short of bounds leaves its buttons
  // unplaced, but the size still holds.
  setFixedSize(L.Client.cx, L.Client.cy);
  // For a window, move() places the outer frame, which is what the layout's position is.
  move(L.Left, L.Top);
}

QIcon TMessageForm::StandardIcon(TDialogIcon Icon) {
  QStyle* Style = QApplication::style();
  switch (Icon) {
    case TDialogIcon::Exclamation:
      return Style->standardIcon(QStyle::SP_MessageBoxWarning);
    case TDialogIcon::Hand:
      return Style->standardIcon(QStyle::SP_MessageBoxCritical);
    case TDialogIcon::Asterisk:
      return Style->standardIcon(QStyle::SP_MessageBoxInformation);
    case TDialogIcon::Question:
      return Style->standardIcon(QStyle::SP_MessageBoxQuestion);
    case TDialogIcon::None:
      break;
  }
  // TDialogIcon::None and any value not listed give a null icon.
  return QIcon();
}

// Only direct child push buttons count, which are the dialog's own buttons.
bool TMessageForm::CloseQuery() {
  // Without a button to press, refusing would leave a modal window nobody can end.
  return !FRequireButton || !findChild<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
}

// A refused request simply returns, so the dialog stays open with no result.
void TMessageForm::reject() {
  if (CloseQuery()) QDialog::reject();
}

}  // namespace vellum
