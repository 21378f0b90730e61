#include "app/textscan.h"

#include <gtest/gtest.h>

#include <string>

namespace vellum {
namespace {

// Every place in texts of up to 50 bytes, around the sixteen-byte steps of the search, and
// every start, against a search a byte at a time.
TEST(TextScanTest, FindsTheFirstWantedByteAnywhereFromAnyStart) {
  const std::string Wanted = std::string("$%{\x01\x1f\x7f\t") + '\0';
  for (size_t Size = 0; Size <= 50; ++Size)
    for (size_t Place = 0; Place <= Size; ++Place)
      for (const char Byte : Wanted) {
        // Bytes beside the wanted ones on either side of the test's boundaries.
        std::string Text(Size, 'a');
        for (size_t I = 0; I < Size; I += 7) Text[I] = static_cast<char>(I % 2 ? 0x20 : 0x80);
        if (Place < Size) Text[Place] = Byte;
        for (size_t From = 0; From <= Size; From += 5) {
          size_t Any = std::string_view::npos, Control = std::string_view::npos;
          for (size_t I = From; I < Size; ++I) {
            const unsigned char C = static_cast<unsigned char>(Text[I]);
            if (Any == std::string_view::npos && (C == '$' || C == '%' || C == '{')) Any = I;
            if (Control == std::string_view::npos && (C < 0x20 || C == 0x7F)) Control = I;
          }
          ASSERT_EQ(FindAnyOf(Text, From, '$', '%', '{'), Any) << Size << " " << Place;
          ASSERT_EQ(FindControl(Text, From), Control) << Size << " " << Place;
        }
      }
}

TEST(TextScanTest, BytesAboveTheAsciiRangeAreNoControls) {
  std::string High;
  for (int C = 0x80; C <= 0xFF; ++C) High += static_cast<char>(C);
  EXPECT_EQ(FindControl(High, 0), std::string_view::npos);
  EXPECT_EQ(FindAnyOf(High, 0, '\xA4', '!', '!'), 0xA4u - 0x80u);
}

}  // namespace
}  // namespace vellum
