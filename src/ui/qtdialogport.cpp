/*
 * Implements the dialog port with Qt. The screens give the work area and the reference monitor,
 * and QFontMetrics measures text in the font that ToQFont maps. ShowModal runs a TMessageForm, and
 * the frame it measures after each dialog is cached. That cached frame then replaces the style's
 * estimate in FrameExtent.
 */
#include "ui/qtdialogport.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <climits>

#include "ui/messageform.h"
#include "ui/qtconvert.h"

namespace vellum {

TRect TQtDialogPort::WorkArea() {
  QScreen* Screen = QGuiApplication::primaryScreen();
  // Without a primary screen the result is an empty rectangle.
  return Screen ? ToTRect(Screen->availableGeometry()) : TRect{};
}

TRect TQtDialogPort::ReferenceMonitor() {
  if (QWidget* Active = QApplication::activeWindow())
    if (QScreen* Screen = Active->screen()) return ToTRect(Screen->geometry());
  const QList<QScreen*> Screens = QGuiApplication::screens();
  return Screens.isEmpty() ? TRect{} : ToTRect(Screens.first()->geometry());
}

bool TQtDialogPort::RightToLeft() {
  return QGuiApplication::layoutDirection() == Qt::RightToLeft;
}

TSize TQtDialogPort::TextExtent(const TDialogFont& Font, std::string_view Text) {
  // Laid out as the wrapped extent lays out one line, so that the two agree on a short text.
  const QSize Size = QFontMetrics(ToQFont(Font)).size(Qt::TextSingleLine, ToQString(Text));
  return {Size.width(), Size.height()};
}

TSize TQtDialogPort::WrappedTextExtent(const TDialogFont& Font, std::string_view Text,
                                       int32_t Width) {
  const QFontMetrics Metrics(ToQFont(Font));
  // The height bound is large enough that only Width limits the layout.
  const QRect Bounds = Metrics.boundingRect(QRect(0, 0, Width, INT_MAX / 2),
                                            TMessageLabel::WrapFlags, ToQString(Text));
  return {Bounds.width(), Bounds.height()};
}

TSize TQtDialogPort::FrameExtent() {
  if (FFrame) return *FFrame;
  QStyle* Style = QApplication::style();
  const int Border = Style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
  const int Title = Style->pixelMetric(QStyle::PM_TitleBarHeight);
  // The border counts on both sides of each axis, and the title bar adds to the height. A border
  // of 4 and a title of 20 give {8, 28}.
  return {2 * Border, Title + 2 * Border};
}

int32_t TQtDialogPort::ShowModal(const TMessageDlg& Dlg) {
  TMessageForm Form(Dlg);
  const int32_t Result = Form.exec();
  const QSize Frame = Form.frameGeometry().size() - Form.size();
  // A frame of zero on both axes keeps the earlier measurement, or the estimate if there is none.
  if (Frame.width() > 0 || Frame.height() > 0) FFrame = TSize{Frame.width(), Frame.height()};
  return Result;
}

}  // namespace vellum
