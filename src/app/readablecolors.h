// Readable message colours. Messages are drawn in their own colour on the grid's dark
// background, and the darkest of them (pure blue, dark red, black) can hardly be read there. A
// cell whose text colour has less than MinReadableContrast with the background gets a lighter
// background of its own, so that the text keeps the game's colour and becomes legible.
//
// Contrast is the usual accessibility measure: (L1 + 0.05) / (L2 + 0.05) of the two colours'
// relative luminances L (sRGB), from 1 (the same) to 21 (black on white). Colours are as the
// Color column holds them, red in the low byte.
#pragma once

#include <cstdint>

namespace vellum {

// Below this a text colour is too close to its background to read.
inline constexpr double MinReadableContrast = 3.0;
// What the lighter background gives the text: the measure's level for ordinary text, so that
// a colour just under the limit is lifted well clear of it.
inline constexpr double ReadableContrast = 4.5;

// The relative luminance of Color, from 0 (black) to 1 (white). Only the low 24 bits count.
double RelativeLuminance(int32_t Color);
// The contrast of two colours, from 1 to 21; the order does not matter.
double ContrastRatio(int32_t A, int32_t B);
// The background for text of colour Text in a cell whose background is Background: Background
// itself when their contrast is at least MinReadableContrast; otherwise the darkest grey,
// lighter than Text, on which Text reaches ReadableContrast (white when none does).
int32_t ReadableBackground(int32_t Text, int32_t Background);

}  // namespace vellum
