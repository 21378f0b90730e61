#include "rtl/localecompare.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>

#include <array>
#include <cstring>
#include <memory>

#include "rtl/codepage.h"
#include "rtl/exception.h"

namespace vellum {

namespace {

struct TCollatorCloser {
  void operator()(UCollator* C) const { ucol_close(C); }
};
using TCollatorPtr = std::unique_ptr<UCollator, TCollatorCloser>;

TCollatorPtr OpenCollator(UColAttributeValue Strength) {
  UErrorCode Status = U_ZERO_ERROR;
  // The "C" locale maps to a collation in code point order, where case is a primary difference
  // and ignoring case would be impossible; the root collation stands in for it.
  const icu::Locale& Default = icu::Locale::getDefault();
  const bool Posix = std::strcmp(Default.getVariant(), "POSIX") == 0;
  TCollatorPtr C(ucol_open(Posix ? "" : Default.getName(), &Status));
  if (U_FAILURE(Status))
    throw Exception(std::string("Cannot open the locale collator: ") + u_errorName(Status));
  ucol_setStrength(C.get(), Strength);
  return C;
}

// The two collators of this thread: with case (tertiary) and without it (secondary: accents
// still count, case does not).
struct TThreadCollators {
  TCollatorPtr WithCase = OpenCollator(UCOL_TERTIARY);
  TCollatorPtr IgnoringCase = OpenCollator(UCOL_SECONDARY);
  // Decoding room, kept between calls so that comparing allocates nothing once it has grown.
  std::u16string WideA, WideB;
};

TThreadCollators& Collators() {
  thread_local TThreadCollators Instance;
  return Instance;
}

// The UTF-16 character of each code page byte, read once from the code page converter.
const std::array<char16_t, 256>& WideOfByte() {
  static const std::array<char16_t, 256> Table = [] {
    std::array<char16_t, 256> T{};
    for (int B = 0; B < 256; ++B) {
      const char C = static_cast<char>(B);
      const std::u16string W = AnsiToWide(std::string_view(&C, 1));
      T[B] = W.size() == 1 ? W[0] : u'?';
    }
    return T;
  }();
  return Table;
}

bool IsAscii(std::string_view Text) {
  for (char C : Text)
    if (static_cast<unsigned char>(C) >= 0x80) return false;
  return true;
}

void Decode(std::string_view Text, std::u16string& Out) {
  const auto& Table = WideOfByte();
  Out.resize(Text.size());
  for (size_t I = 0; I < Text.size(); ++I) Out[I] = Table[static_cast<unsigned char>(Text[I])];
}

int Compare(UCollator* Collator, std::string_view A, std::string_view B) {
  UCollationResult Result;
  if (IsAscii(A) && IsAscii(B)) {
    // Plain ASCII is valid UTF-8 as it is: no decoding, and ICU's Latin fast path applies.
    UErrorCode Status = U_ZERO_ERROR;
    Result = ucol_strcollUTF8(Collator, A.data(), static_cast<int32_t>(A.size()), B.data(),
                              static_cast<int32_t>(B.size()), &Status);
    if (U_FAILURE(Status)) throw Exception(std::string("Collation failed: ") + u_errorName(Status));
  } else {
    TThreadCollators& C = Collators();
    Decode(A, C.WideA);
    Decode(B, C.WideB);
    Result = ucol_strcoll(Collator, reinterpret_cast<const UChar*>(C.WideA.data()),
                          static_cast<int32_t>(C.WideA.size()),
                          reinterpret_cast<const UChar*>(C.WideB.data()),
                          static_cast<int32_t>(C.WideB.size()));
  }
  return Result == UCOL_LESS ? -1 : (Result == UCOL_GREATER ? 1 : 0);
}

// The case partner of each code page byte that has one in the code page.
struct TCaseTables {
  std::array<char, 256> Upper, Lower;
};

const TCaseTables& CaseTables() {
  static const TCaseTables Tables = [] {
    TCaseTables T;
    const auto& Wide = WideOfByte();
    for (int B = 0; B < 256; ++B) {
      T.Upper[B] = T.Lower[B] = static_cast<char>(B);
      auto Partner = [&](UChar32 Mapped, char& Slot) {
        if (Mapped == Wide[B] || Mapped > 0xFFFF) return;
        bool Lost = false;
        const std::u16string W(1, static_cast<char16_t>(Mapped));
        const std::string A = WideToAnsi(W, &Lost);
        if (!Lost && A.size() == 1) Slot = A[0];
      };
      Partner(u_toupper(Wide[B]), T.Upper[B]);
      Partner(u_tolower(Wide[B]), T.Lower[B]);
    }
    return T;
  }();
  return Tables;
}

}  // namespace

int AnsiCompareStr(std::string_view A, std::string_view B) {
  // Equal bytes are equal to the collator too; the grid's searches meet this case often.
  if (A == B) return 0;
  return Compare(Collators().WithCase.get(), A, B);
}

int AnsiCompareText(std::string_view A, std::string_view B) {
  if (A == B) return 0;
  return Compare(Collators().IgnoringCase.get(), A, B);
}

char AnsiUpperChar(char C) noexcept { return CaseTables().Upper[static_cast<unsigned char>(C)]; }
char AnsiLowerChar(char C) noexcept { return CaseTables().Lower[static_cast<unsigned char>(C)]; }

std::string AnsiUpperCase(std::string_view Text) {
  const auto& Table = CaseTables().Upper;
  std::string Result(Text);
  for (char& C : Result) C = Table[static_cast<unsigned char>(C)];
  return Result;
}

std::string AnsiLowerCase(std::string_view Text) {
  const auto& Table = CaseTables().Lower;
  std::string Result(Text);
  for (char& C : Result) C = Table[static_cast<unsigned char>(C)];
  return Result;
}

}  // namespace vellum
