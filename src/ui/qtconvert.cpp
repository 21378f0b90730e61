/*
 * Converts texts, colours, fonts and rectangles between Vellum's values and Qt's. A TColor keeps
 * red, green and blue in its low three bytes. A top byte of all ones marks a system colour, whose
 * low byte picks a role of the application palette. Rectangles get exclusive right and bottom
 * edges.
 */
#include "ui/qtconvert.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>

#include "rtl/codepage.h"

namespace vellum {

namespace {

// The low byte of a system colour names it as the system's colour indexes do.
QPalette::ColorRole RoleOfSystemColor(int32_t Index) {
  // Any index not listed falls back to the Window role.
  switch (Index) {
    case 5:  // window background
      return QPalette::Base;
    case 8:  // window text
      return QPalette::WindowText;
    case 13:
      return QPalette::Highlight;
    case 14:
      return QPalette::HighlightedText;
    case 15:  // button face, the background of forms and dialogs
      return QPalette::Button;
    case 18:
      return QPalette::ButtonText;
    default:
      return QPalette::Window;
  }
}

bool IsSystemColor(TColor Color) {
  return (static_cast<uint32_t>(Color) & 0xFF000000u) == 0xFF000000u;
}

}  // namespace

QString ToQString(std::string_view Text) {
  return QString::fromStdString(MixedToUtf8(Text));
}

std::string ToUtf8(const QString& Text) {
  return Text.toStdString();
}

QString AnsiToQString(std::string_view Text) {
  return QString::fromStdString(AnsiToUtf8(Text));
}

std::string QStringToAnsi(const QString& Text) {
  return Utf8ToAnsiStrict(Text.toStdString());
}

QColor ToQColor(TColor Color) {
  if (Color == clNone) return QColor();
  // clNone is tested first. A system colour such as 0xFF00000F has low byte 15 and takes the
  // palette's Button colour.
  if (IsSystemColor(Color)) return QApplication::palette().color(RoleOfSystemColor(Color & 0xFF));
  const uint32_t V = static_cast<uint32_t>(Color);
  // Red is the low byte: 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
  return QColor(V & 0xFF, (V >> 8) & 0xFF, (V >> 16) & 0xFF);
}

TColor FromQColor(const QColor& Color) {
  const QColor Rgb = Color.toRgb();
  // Alpha is dropped and the top byte stays zero, so the result is never read back as a system
  // colour.
  return static_cast<TColor>(uint32_t(Rgb.red()) | uint32_t(Rgb.green()) << 8 |
                             uint32_t(Rgb.blue()) << 16);
}

QFont ToQFont(const TDialogFont& Font) {
  QFont Result;
  if (Font.Name == "MS Shell Dlg 2") {
    Result = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  } else {
    // When a family is absent, Qt takes the next one in this list.
    Result.setFamilies({QString::fromStdString(Font.Name), QStringLiteral("Liberation Sans"),
                        QStringLiteral("DejaVu Sans")});
    Result.setStyleHint(QFont::SansSerif);
  }
  if (Font.Size > 0) Result.setPointSize(Font.Size);
  return Result;
}

TRect ToTRect(const QRect& Rect) {
  // Right and bottom are left plus width and top plus height: QRect(10, 20, 100, 50) gives {10,
  // 20, 110, 70}.
  return {Rect.left(), Rect.top(), Rect.left() + Rect.width(), Rect.top() + Rect.height()};
}

}  // namespace vellum
