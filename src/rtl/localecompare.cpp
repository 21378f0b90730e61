#include "rtl/localecompare.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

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

// The collation weights of the ASCII characters: primary, secondary and tertiary, all zero for a
// character the collator ignores. Usable only when every ASCII character has at most one
// collation element and comparing by these weights, level after level, agrees with the
// collator (checked when the table is built); otherwise ASCII texts go to the collator too.
struct TAsciiWeights {
  uint32_t Primary[128];
  uint16_t Secondary[128];
  uint16_t Tertiary[128];
  bool Usable = false;
};

TCollatorPtr OpenCollator(UColAttributeValue Strength);

// The two collators of this thread: with case (tertiary) and without it (secondary: accents
// still count, case does not).
struct TThreadCollators {
  TCollatorPtr WithCase = OpenCollator(UCOL_TERTIARY);
  TCollatorPtr IgnoringCase = OpenCollator(UCOL_SECONDARY);
  // Decoding room, kept between calls so that comparing allocates nothing once it has grown.
  std::u16string WideA, WideB;
  TAsciiWeights Ascii;
  TThreadCollators();
};

TThreadCollators& Collators() {
  thread_local TThreadCollators Instance;
  return Instance;
}

// The weights of a level for the characters the collator does not ignore, compared in order;
// a text that runs out first is below.
template <typename T>
int CompareLevel(const TAsciiWeights& W, const T* Weights, std::string_view A, std::string_view B) {
  size_t I = 0, J = 0;
  for (;;) {
    while (I < A.size() && W.Primary[static_cast<unsigned char>(A[I])] == 0) ++I;
    while (J < B.size() && W.Primary[static_cast<unsigned char>(B[J])] == 0) ++J;
    if (I == A.size() || J == B.size()) return (I < A.size()) - (J < B.size());
    const T X = Weights[static_cast<unsigned char>(A[I++])];
    const T Y = Weights[static_cast<unsigned char>(B[J++])];
    if (X != Y) return X < Y ? -1 : 1;
  }
}

int CompareAscii(const TAsciiWeights& W, std::string_view A, std::string_view B, bool WithCase) {
  // A common prefix adds the same weights to both texts at every level.
  const size_t Common = static_cast<size_t>(
      std::mismatch(A.begin(), A.begin() + std::min(A.size(), B.size()), B.begin()).first -
      A.begin());
  A.remove_prefix(Common);
  B.remove_prefix(Common);
  if (int R = CompareLevel(W, W.Primary, A, B)) return R;
  if (int R = CompareLevel(W, W.Secondary, A, B)) return R;
  return WithCase ? CompareLevel(W, W.Tertiary, A, B) : 0;
}

bool IsAscii(std::string_view Text) {
  // Eight bytes at a time: any high bit means a character outside ASCII.
  const char* P = Text.data();
  const char* End = P + Text.size();
  uint64_t Bits = 0;
  for (; End - P >= 8; P += 8) {
    uint64_t Word;
    std::memcpy(&Word, P, 8);
    Bits |= Word;
  }
  for (; P < End; ++P) Bits |= static_cast<unsigned char>(*P);
  return (Bits & 0x8080808080808080ULL) == 0;
}

// Through the collator itself, on the texts decoded into WideA and WideB.
int CollatorCompare(UCollator* Collator, std::string_view A, std::string_view B,
                    std::u16string& WideA, std::u16string& WideB);

// Whether the collator treats some sequence of ASCII characters as one unit (as Czech does
// "ch"), which per-character weights cannot express.
bool HasAsciiContractions(const UCollator* Collator) {
  UErrorCode Status = U_ZERO_ERROR;
  USet* Contractions = uset_openEmpty();
  ucol_getContractionsAndExpansions(Collator, Contractions, nullptr, true, &Status);
  bool Found = U_FAILURE(Status);
  UChar Item[64];
  for (int32_t I = 0, N = uset_getItemCount(Contractions); I < N && !Found; ++I) {
    UChar32 Start, End;
    Status = U_ZERO_ERROR;
    const int32_t Length = uset_getItem(Contractions, I, &Start, &End, Item, 64, &Status);
    if (U_FAILURE(Status)) {
      Found = true;
    } else if (Length > 1) {
      // Only a sequence made of ASCII characters alone can occur in an ASCII text.
      Found = true;
      for (int32_t J = 0; J < Length; ++J) Found = Found && Item[J] < 0x80;
    }
  }
  uset_close(Contractions);
  return Found;
}

TThreadCollators::TThreadCollators() {
  bool Usable = true;
  for (int C = 0; C < 128 && Usable; ++C) {
    const UChar Char = static_cast<UChar>(C);
    UErrorCode Status = U_ZERO_ERROR;
    UCollationElements* It = ucol_openElements(WithCase.get(), &Char, 1, &Status);
    if (U_FAILURE(Status)) return;
    int Count = 0;
    int32_t Element = 0;
    for (int32_t E; (E = ucol_next(It, &Status)) != UCOL_NULLORDER && U_SUCCESS(Status);)
      if (E != 0) {
        ++Count;
        Element = E;
      }
    ucol_closeElements(It);
    Usable = Count <= 1 && U_SUCCESS(Status);
    Ascii.Primary[C] = Count ? static_cast<uint32_t>(ucol_primaryOrder(Element)) : 0;
    Ascii.Secondary[C] = Count ? static_cast<uint16_t>(ucol_secondaryOrder(Element)) : 0;
    Ascii.Tertiary[C] = Count ? static_cast<uint16_t>(ucol_tertiaryOrder(Element)) : 0;
    // A character with no primary weight but other weights would need more than this table.
    if (Count && Ascii.Primary[C] == 0) Usable = false;
  }
  if (!Usable || HasAsciiContractions(WithCase.get())) return;
  // Checked against the collator on every pair of single characters and on pairs of short
  // texts mixing case, punctuation, blanks, digits and ignored characters.
  std::vector<std::string> Samples;
  for (int C = 0; C < 128; ++C) Samples.push_back(std::string(1, static_cast<char>(C)));
  const char Mix[] = {'a', 'A', 'b', 'B', '-', ' ', '1', '_', '\x01', 'z', '.', '\''};
  for (char X : Mix)
    for (char Y : Mix) Samples.push_back(std::string{X, Y});
  for (const std::string& X : Samples)
    for (const std::string& Y : Samples)
      for (UCollator* Coll : {WithCase.get(), IgnoringCase.get()})
        if (CompareAscii(Ascii, X, Y, Coll == WithCase.get()) !=
            CollatorCompare(Coll, X, Y, WideA, WideB))
          return;
  Ascii.Usable = true;
}

void Decode(std::string_view Text, std::u16string& Out) {
  const auto& Table = AnsiCodePage().Wide;
  Out.resize(Text.size());
  for (size_t I = 0; I < Text.size(); ++I) Out[I] = Table[static_cast<unsigned char>(Text[I])];
}

int CollatorCompare(UCollator* Collator, std::string_view A, std::string_view B,
                    std::u16string& WideA, std::u16string& WideB) {
  Decode(A, WideA);
  Decode(B, WideB);
  const UCollationResult Result = ucol_strcoll(
      Collator, reinterpret_cast<const UChar*>(WideA.data()), static_cast<int32_t>(WideA.size()),
      reinterpret_cast<const UChar*>(WideB.data()), static_cast<int32_t>(WideB.size()));
  return Result == UCOL_LESS ? -1 : (Result == UCOL_GREATER ? 1 : 0);
}

int Compare(bool WithCase, std::string_view A, std::string_view B) {
  TThreadCollators& C = Collators();
  if (C.Ascii.Usable && IsAscii(A) && IsAscii(B)) return CompareAscii(C.Ascii, A, B, WithCase);
  return CollatorCompare(WithCase ? C.WithCase.get() : C.IgnoringCase.get(), A, B, C.WideA,
                         C.WideB);
}

}  // namespace

int AnsiCompareStr(std::string_view A, std::string_view B) {
  // Equal bytes are equal to the collator too; the grid's searches meet this case often.
  if (A == B) return 0;
  return Compare(true, A, B);
}

int AnsiCompareText(std::string_view A, std::string_view B) {
  if (A == B) return 0;
  return Compare(false, A, B);
}

void AnsiCollationKey(std::string_view Text, bool WithCase, std::string& Out) {
  TThreadCollators& C = Collators();
  Decode(Text, C.WideA);
  const UCollator* Collator = WithCase ? C.WithCase.get() : C.IgnoringCase.get();
  const size_t Start = Out.size();
  int32_t Room = static_cast<int32_t>(std::min<size_t>(Text.size() * 3 + 16, INT32_MAX / 2));
  for (;;) {
    Out.resize(Start + static_cast<size_t>(Room));
    const int32_t Length = ucol_getSortKey(Collator, reinterpret_cast<const UChar*>(C.WideA.data()),
                                           static_cast<int32_t>(C.WideA.size()),
                                           reinterpret_cast<uint8_t*>(Out.data() + Start), Room);
    if (Length <= 0) throw Exception("Cannot make the collation key of a text");
    if (Length <= Room) {
      // The closing zero byte adds nothing to a byte comparison that puts shorter keys first.
      Out.resize(Start + static_cast<size_t>(Length) - 1);
      return;
    }
    Room = Length;
  }
}

namespace {

int CompareWide(UCollator* Collator, std::u16string_view A, std::u16string_view B) {
  if (A == B) return 0;
  const UCollationResult Result = ucol_strcoll(
      Collator, reinterpret_cast<const UChar*>(A.data()), static_cast<int32_t>(A.size()),
      reinterpret_cast<const UChar*>(B.data()), static_cast<int32_t>(B.size()));
  return Result == UCOL_LESS ? -1 : (Result == UCOL_GREATER ? 1 : 0);
}

}  // namespace

int WideCompareStr(std::u16string_view A, std::u16string_view B) {
  return CompareWide(Collators().WithCase.get(), A, B);
}

int WideCompareText(std::u16string_view A, std::u16string_view B) {
  return CompareWide(Collators().IgnoringCase.get(), A, B);
}

char AnsiUpperChar(char C) noexcept {
  return AnsiCodePage().Upper[static_cast<unsigned char>(C)];
}
char AnsiLowerChar(char C) noexcept {
  return AnsiCodePage().Lower[static_cast<unsigned char>(C)];
}

std::string AnsiUpperCase(std::string_view Text) {
  const auto& Table = AnsiCodePage().Upper;
  std::string Result(Text);
  for (char& C : Result) C = Table[static_cast<unsigned char>(C)];
  return Result;
}

std::string AnsiLowerCase(std::string_view Text) {
  const auto& Table = AnsiCodePage().Lower;
  std::string Result(Text);
  for (char& C : Result) C = Table[static_cast<unsigned char>(C)];
  return Result;
}

}  // namespace vellum
