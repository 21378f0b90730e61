// Locale text comparison and case mapping of 8-bit texts in the code page. Comparisons decode
// the texts and use an ICU collator of the user's default locale, one per thread (collators are
// not thread-safe); texts of plain ASCII skip the decoding. The "C" (POSIX) locale, whose
// collation is in code point order, is read as the root locale. Results are below 0, 0 or above 0.
#pragma once

#include <string>
#include <string_view>

namespace vellum {

// Case-sensitive: texts equal only when the collator sees no difference at all.
int AnsiCompareStr(std::string_view A, std::string_view B);
// Ignoring case (and nothing else): "abc" and "ABC" are equal, "a" and "b" are not.
int AnsiCompareText(std::string_view A, std::string_view B);
// The same on UTF-16 texts (wide fields): no code page stands between them, so characters it
// lacks stay apart.
int WideCompareStr(std::u16string_view A, std::u16string_view B);
int WideCompareText(std::u16string_view A, std::u16string_view B);
// The collation key of Text, appended to Out: keys compare byte by byte (a key that begins a
// longer one below it) as their texts do by AnsiCompareStr (WithCase) or AnsiCompareText. A sort
// of many texts makes each key once, then compares bytes that lie side by side in memory.
void AnsiCollationKey(std::string_view Text, bool WithCase, std::string& Out);
inline bool AnsiSameStr(std::string_view A, std::string_view B) {
  return AnsiCompareStr(A, B) == 0;
}
inline bool AnsiSameText(std::string_view A, std::string_view B) {
  return AnsiCompareText(A, B) == 0;
}

// Byte by byte upper and lower case of the code page: a character changes only when its case
// partner is a character of the code page too, so the length never changes.
std::string AnsiUpperCase(std::string_view Text);
std::string AnsiLowerCase(std::string_view Text);
char AnsiUpperChar(char C) noexcept;
char AnsiLowerChar(char C) noexcept;

}  // namespace vellum
