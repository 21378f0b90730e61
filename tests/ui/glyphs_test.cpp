/*
 * Checks that the button glyphs are 16-pixel icons with a partly drawn picture, and that the
 * application icon drawn at 256 pixels matches the packaged PNG within a small tolerance.
 */
#include "ui/glyphs.h"

#include <gtest/gtest.h>

#include <QPixmap>

#include <cstdlib>
#include <string>

namespace vellum {
namespace {

// Pixels of Image that are not fully transparent.
int PaintedPixels(const QImage& Image) {
  // A pixel counts when its alpha is above zero, however faint.
  int Count = 0;
  for (int Y = 0; Y < Image.height(); ++Y)
    for (int X = 0; X < Image.width(); ++X)
      if (qAlpha(Image.pixel(X, Y)) != 0) ++Count;
  return Count;
}

class GlyphTest : public ::testing::TestWithParam<TGlyph> {};

TEST_P(GlyphTest, IsSixteenPixelsSquareAndDrawn) {
  const QIcon Icon = ButtonGlyph(GetParam());
  ASSERT_EQ(Icon.availableSizes(), QList<QSize>{QSize(16, 16)});
  const QImage Image = Icon.pixmap(16, 16).toImage();
  // Something drawn, and not a filled square.
  EXPECT_GT(PaintedPixels(Image), 30);
  EXPECT_LT(PaintedPixels(Image), 16 * 16);
}

INSTANTIATE_TEST_SUITE_P(All, GlyphTest,
                         ::testing::Values(TGlyph::Import, TGlyph::Update, TGlyph::Revert,
                                           TGlyph::Quit));

TEST(ApplicationIconTest, ThePackagedIconIsTheDrawnOne) {
  const QImage Packaged(QStringLiteral(VELLUM_SOURCE_DIR "/packaging/vellum.png"));
  ASSERT_FALSE(Packaged.isNull());
  const QImage Drawn = DrawApplicationIcon(256);
  ASSERT_EQ(Packaged.size(), Drawn.size());
  // Antialiasing may differ by a shade between Qt versions; the picture may not.
  int Different = 0;
  // A pixel differs when any channel, alpha included, is off by more than 8; 256 * 256 / 200
  // allows at most 327 such pixels, about half a percent.
  for (int Y = 0; Y < 256; ++Y)
    for (int X = 0; X < 256; ++X) {
      const QRgb A = Packaged.pixel(X, Y), B = Drawn.pixel(X, Y);
      if (std::abs(qRed(A) - qRed(B)) > 8 || std::abs(qGreen(A) - qGreen(B)) > 8 ||
          std::abs(qBlue(A) - qBlue(B)) > 8 || std::abs(qAlpha(A) - qAlpha(B)) > 8)
        ++Different;
    }
  EXPECT_LT(Different, 256 * 256 / 200);
  // More than 21845 painted pixels, a third of the image, keeps a blank or nearly transparent
  // drawing from matching a blank file.
  EXPECT_GT(PaintedPixels(Drawn), 256 * 256 / 3);
}

}  // namespace
}  // namespace vellum
