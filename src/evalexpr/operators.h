// Helpers of the operators that other stages and the tests use. The operators themselves are
// instructions (program.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace vellum {

// Whether the whole Text matches the whole Pattern: "%" any run of characters (none included),
// "_" exactly one character, any other byte itself (case-sensitive, no escape). Gives the
// results of a left-to-right backtracking match, in at most O(text length x pattern length).
bool LikeMatch(const char* Text, size_t TextLength, const char* Pattern, size_t PatternLength);

// A LIKE pattern taken apart once, so that testing many texts against one pattern does the
// pattern's share of the work once. The forms that filters mostly use (a plain text, or one
// with "%" only at its start, its end or both) are answered by a comparison or a substring
// search; any other pattern by LikeMatch. Results are LikeMatch's in every case.
class TLikePattern {
 public:
  TLikePattern() { Assign(""); }

  // Takes apart Pattern, a zero-terminated text (as PopText gives it).
  void Assign(const char* Pattern);
  // Whether Pattern has the characters of the pattern taken apart.
  bool Holds(const char* Pattern) const noexcept {
    return std::strcmp(Pattern, FText.c_str()) == 0;
  }
  // Whether the zero-terminated Text matches the whole pattern.
  bool Matches(const char* Text) const;

 private:
  enum class TForm : uint8_t {
    General,   // LikeMatch
    Exact,     // no "%" nor "_": the text equals the pattern
    Prefix,    // literal then "%"...
    Suffix,    // "%"... then literal
    Contains,  // "%"... literal "%"...
    Any,       // only "%"
  };
  std::string FText;
  std::string FLiteral;  // the pattern without its leading and trailing "%" (not General)
  TForm FForm = TForm::General;
};

// Checks a float result: a NaN raises EInvalidOp; an infinity from finite operands EOverflow.
double CheckFloat(double Result, double A, double B);
double CheckFloat(double Result, double A);

}  // namespace vellum
