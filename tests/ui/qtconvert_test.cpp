/*
 * Checks the conversions between the program's colour, text and font types and Qt's. TColor and
 * QColor convert both ways with red in the low byte. System colours follow the application palette
 * and clNone gives an invalid colour. Byte strings are read as UTF-8 when they are valid and
 * otherwise in the code page, while message texts always cross in the pinned code page. ToQFont
 * must find a Cyrillic-capable Arial and map MS Shell Dlg 2 to the system font.
 */
#include "ui/qtconvert.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPalette>

#include <ostream>
#include <string>

#include "rtl/exception.h"
#include "testutil.h"

namespace vellum {
namespace {

struct TColorCase {
  TColor Color;
  QColor Expected;
  // Prints the colour in hex, so a failing case reads like the constants in the list.
  friend void PrintTo(const TColorCase& C, std::ostream* Os) { *Os << std::hex << C.Color; }
};

class QtConvertColorTest : public ::testing::TestWithParam<TColorCase> {};

TEST_P(QtConvertColorTest, RedIsTheLowByteBothWays) {
  const TColorCase& C = GetParam();
  EXPECT_EQ(ToQColor(C.Color), C.Expected);
  EXPECT_EQ(FromQColor(C.Expected), C.Color);
}

// Worked case: 0x563412 splits into low byte 0x12 as red, 0x34 as green and 0x56 as blue; 2302755
// is 0x232323, which is grey 35.
INSTANTIATE_TEST_SUITE_P(Colors, QtConvertColorTest,
                         ::testing::Values(TColorCase{0x000000, QColor(0, 0, 0)},
                                           TColorCase{0x0000FF, QColor(255, 0, 0)},
                                           TColorCase{0x00FF00, QColor(0, 255, 0)},
                                           TColorCase{0xFF0000, QColor(0, 0, 255)},
                                           TColorCase{0x563412, QColor(0x12, 0x34, 0x56)},
                                           TColorCase{2302755, QColor(35, 35, 35)}));

TEST(QtConvertTest, SystemColorsFollowThePaletteAndNoneIsInvalid) {
  const QPalette Palette = QApplication::palette();
  EXPECT_EQ(ToQColor(clWindowText), Palette.color(QPalette::WindowText));
  EXPECT_EQ(ToQColor(clBtnFace), Palette.color(QPalette::Button));
  EXPECT_FALSE(ToQColor(clNone).isValid());
}

TEST(QtConvertTest, TextIsUtf8AndOtherBytesAreTheCodePage) {
  EXPECT_EQ(ToQString("Подтвердите"), QString::fromUtf8("Подтвердите"));
  // 0xE9 alone is no UTF-8; in the code page it is e with an acute accent.
  EXPECT_EQ(ToQString("caf\xE9"), QString::fromUtf8("café"));
  // 0x80 is not valid UTF-8 either, so it is also read in the code page.
  EXPECT_EQ(ToQString("\x80 5"), QString::fromUtf8("€ 5"));
  // The other way, ToUtf8 gives the UTF-8 bytes of the Cyrillic word back unchanged.
  EXPECT_EQ(ToUtf8(QString::fromUtf8("Нет")), "Нет");
}

// Message texts cross in the code page in use, whatever bytes they hold, and what the user typed
// comes back only when the code page holds it.
TEST(QtConvertTest, MessageTextsCrossInTheCodePage) {
  {
    // TCodePageScope pins the code page for its block; the inner block ends before the second pin
    // is made.
    test::TCodePageScope Pinned("windows-1252");
    // Valid UTF-8 bytes are still code-page text here: "\xC3\xA9" is two letters.
    EXPECT_EQ(AnsiToQString("\xC3\xA9"), QString::fromUtf8("Ã©"));
    EXPECT_EQ(QStringToAnsi(QString::fromUtf8("Ã©")), "\xC3\xA9");
    // A character the pinned code page lacks is refused with EConvertError instead of being
    // replaced.
    EXPECT_THROW(QStringToAnsi(QString::fromUtf8("Ж")), EConvertError);
  }
  // The same letter converts both ways once a Cyrillic code page is pinned.
  test::TCodePageScope Pinned("windows-1251");
  EXPECT_EQ(AnsiToQString("\xC6"), QString::fromUtf8("Ж"));
  EXPECT_EQ(QStringToAnsi(QString::fromUtf8("Ж")), "\xC6");
}

TEST(QtConvertTest, ArialIsASansFontWithCyrillicAtItsPointSize) {
  const QFont Font = ToQFont({"Arial", 12, 204, clWindowText});
  const QFontInfo Info(Font);
  EXPECT_TRUE(Info.family() == "Arial" || Info.family() == "Liberation Sans")
      << Info.family().toStdString();
  EXPECT_EQ(Info.pointSize(), 12);
  const QFontMetrics Metrics(Font);
  // Each letter of the button and caption words must have a glyph of its own in the chosen font.
  for (char32_t C : std::u32string(U"ОКДаНетОшибка")) EXPECT_TRUE(Metrics.inFontUcs4(C));
}

TEST(QtConvertTest, MsShellDlgIsTheSystemFont) {
  // Size 0 is passed, and the result must take both the family and the point size of the system
  // font.
  const QFont Font = ToQFont({"MS Shell Dlg 2", 0, 0, clWindowText});
  const QFont System = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  EXPECT_EQ(QFontInfo(Font).family(), QFontInfo(System).family());
  EXPECT_EQ(Font.pointSize(), System.pointSize());
}

}  // namespace
}  // namespace vellum
