// Conversions at the Qt boundary: texts, colours, fonts and rectangles between Vellum's own
// values and Qt's. Nothing inside Vellum holds a Qt value; everything crosses here.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <string>
#include <string_view>

#include "support/dialogport.h"

namespace vellum {

// Text that mixes UTF-8 with the message texts' code page, as MixedToUtf8 reads it: an exception
// message may carry bytes of a message text beside the program's own UTF-8, and neither may
// turn into garbage.
QString ToQString(std::string_view Text);
std::string ToUtf8(const QString& Text);
// A text in the message texts' code page, and back. The way back refuses a text with
// characters the code page lacks (EConvertError naming them): nothing the user typed turns
// into "?".
QString AnsiToQString(std::string_view Text);
std::string QStringToAnsi(const QString& Text);

// A platform colour as a Qt colour. System colours take the colour of the matching role of
// the application's palette; clNone gives an invalid QColor.
QColor ToQColor(TColor Color);
// The platform colour value of a Qt colour: red in the low byte, then green, then blue.
TColor FromQColor(const QColor& Color);

// The Qt font for a dialog font. "MS Shell Dlg 2" is the system's sans font, "Arial" the
// metric-compatible sans font installed beside it when Arial itself is absent. The character
// set needs no mapping: Qt chooses glyphs by Unicode, and the chosen families cover Cyrillic.
// Size is in points; a size of 0 or less keeps the default size.
QFont ToQFont(const TDialogFont& Font);

TRect ToTRect(const QRect& Rect);

}  // namespace vellum
