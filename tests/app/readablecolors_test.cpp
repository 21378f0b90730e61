#include "app/readablecolors.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vellum {
namespace {

// Colours as the Color column holds them: red in the low byte.
constexpr int32_t Black = 0x000000, White = 0xFFFFFF, PureBlue = 0xFF0000, PureRed = 0x0000FF,
                  DarkRed = 0x000080, Yellow = 0x00FFFF, Silver = 0xC0C0C0;
// The grid's background: red, green and blue each 35.
constexpr int32_t GridBackground = 0x232323;

TEST(ReadableColorsTest, ContrastFollowsTheAccessibilityMeasure) {
  EXPECT_DOUBLE_EQ(ContrastRatio(Black, White), 21.0);
  EXPECT_DOUBLE_EQ(ContrastRatio(White, Black), 21.0);
  EXPECT_DOUBLE_EQ(ContrastRatio(Silver, Silver), 1.0);
  // Published values: mid grey #777777 on white just under 4.5, pure blue on white 8.59, and
  // the channels weigh differently (red in the low byte, blue in the high one).
  EXPECT_NEAR(ContrastRatio(0x777777, White), 4.48, 0.01);
  EXPECT_NEAR(ContrastRatio(PureBlue, White), 8.59, 0.01);
  EXPECT_NEAR(ContrastRatio(PureRed, White), 4.00, 0.01);
  EXPECT_NEAR(RelativeLuminance(PureBlue), 0.0722, 1e-4);
  EXPECT_NEAR(RelativeLuminance(PureRed), 0.2126, 1e-4);
  EXPECT_DOUBLE_EQ(RelativeLuminance(0x7F000000 | White), 1.0) << "only the low 24 bits count";
}

// The dark colours of the demo file get a lighter background of their own, on which they read
// at the measure's level for ordinary text; it is the darkest grey that gives that, so that the
// cell stands out no more than it must.
TEST(ReadableColorsTest, ADarkColourGetsTheDarkestGreyOnWhichItReads) {
  for (int32_t Text : {PureBlue, DarkRed, Black, 0x202020, 0x400000}) {
    ASSERT_LT(ContrastRatio(Text, GridBackground), MinReadableContrast) << std::hex << Text;
    const int32_t Background = ReadableBackground(Text, GridBackground);
    const int Level = Background & 0xFF;
    EXPECT_EQ(Background, Level * 0x010101) << "a grey";
    EXPECT_GE(ContrastRatio(Text, Background), ReadableContrast) << std::hex << Text;
    EXPECT_LT(ContrastRatio(Text, (Level - 1) * 0x010101), ReadableContrast) << std::hex << Text;
    EXPECT_GT(RelativeLuminance(Background), RelativeLuminance(GridBackground));
  }
}

TEST(ReadableColorsTest, AColourThatReadsKeepsTheBackground) {
  for (int32_t Text : {White, Yellow, Silver, PureRed, 0x00FF00})
    EXPECT_EQ(ReadableBackground(Text, GridBackground), GridBackground) << std::hex << Text;
  // Just either side of the limit: a grey of contrast 3 and more keeps the background.
  int Level = 0;
  while (ContrastRatio(Level * 0x010101, GridBackground) < MinReadableContrast) ++Level;
  EXPECT_EQ(ReadableBackground(Level * 0x010101, GridBackground), GridBackground);
  EXPECT_NE(ReadableBackground((Level - 1) * 0x010101, GridBackground), GridBackground);
}

// On a light background a light text is what cannot be read; no grey lighter than it reaches
// the level, and the cell turns white, the best there is.
TEST(ReadableColorsTest, WithNoGreyLightEnoughTheBackgroundIsWhite) {
  EXPECT_EQ(ReadableBackground(0xE0E0E0, White), White);
  EXPECT_EQ(ReadableBackground(Yellow, 0xF0F0F0), White);
}

}  // namespace
}  // namespace vellum
