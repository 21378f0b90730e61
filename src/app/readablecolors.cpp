/*
 * Computes sRGB relative luminance and contrast, and for a cell under the limit searches a table
 * of grey luminances for the darkest grey that lifts the text to ReadableContrast.
 */
#include "app/readablecolors.h"

#include <array>
#include <cmath>

namespace vellum {

namespace {

// One sRGB channel as linear light.
double LinearChannel(int Value) {
  const double C = Value / 255.0;
  return C <= 0.04045 ? C / 12.92 : std::pow((C + 0.055) / 1.055, 2.4);
}

int32_t Grey(int Level) {
  return Level | Level << 8 | Level << 16;
}

// The luminance of every grey, darkest first: a cell's background is looked up for every cell
// painted.
const std::array<double, 256>& GreyLuminances() {
  static const std::array<double, 256> Table = [] {
    std::array<double, 256> T{};
    // A grey's three channels are equal and the weights 0.2126, 0.7152 and 0.0722 sum to 1, so its
    // luminance is one channel's linear value.
    for (int Level = 0; Level < 256; ++Level) T[static_cast<size_t>(Level)] = LinearChannel(Level);
    return T;
  }();
  return Table;
}

}  // namespace

double RelativeLuminance(int32_t Color) {
  const int Red = Color & 0xFF, Green = Color >> 8 & 0xFF, Blue = Color >> 16 & 0xFF;
  return 0.2126 * LinearChannel(Red) + 0.7152 * LinearChannel(Green) + 0.0722 * LinearChannel(Blue);
}

double ContrastRatio(int32_t A, int32_t B) {
  const double La = RelativeLuminance(A), Lb = RelativeLuminance(B);
  return (std::max(La, Lb) + 0.05) / (std::min(La, Lb) + 0.05);
}

int32_t ReadableBackground(int32_t Text, int32_t Background) {
  if (ContrastRatio(Text, Background) >= MinReadableContrast) return Background;
  // Solving (Lg + 0.05) / (Lt + 0.05) >= ReadableContrast for the grey's luminance Lg; black text
  // (Lt 0) needs 4.5 × 0.05 − 0.05 = 0.175, and the table ascends, so the first grey reaching it
  // is the darkest.
  const double Needed = ReadableContrast * (RelativeLuminance(Text) + 0.05) - 0.05;
  const std::array<double, 256>& Greys = GreyLuminances();
  for (int Level = 0; Level < 256; ++Level)
    if (Greys[static_cast<size_t>(Level)] >= Needed) return Grey(Level);
  // Grey 255 has luminance 1, so this is reached only when Needed exceeds 1, for text above about
  // 0.183.
  return Grey(255);
}

}  // namespace vellum
