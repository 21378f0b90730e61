#include "app/counttext.h"

#include <algorithm>

namespace vellum {

std::string GroupedNumber(int64_t Value) {
  // Digits of the magnitude, least significant first; unsigned, so that the most negative
  // value has a magnitude too.
  uint64_t Magnitude = Value < 0 ? 0 - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
  std::string Text;
  int Digits = 0;
  do {
    if (Digits > 0 && Digits % 3 == 0) Text += ',';
    Text += static_cast<char>('0' + Magnitude % 10);
    Magnitude /= 10;
    ++Digits;
  } while (Magnitude > 0);
  if (Value < 0) Text += '-';
  std::reverse(Text.begin(), Text.end());
  return Text;
}

std::string CountText(int64_t Count, std::string_view One, std::string_view Many) {
  return GroupedNumber(Count) + ' ' + std::string(Count == 1 ? One : Many);
}

}  // namespace vellum
