// Find and replace over message texts: one pattern, plain or an ICU regular expression, and a
// replacement, applied to every match in a text. The editor's Replace dialog and `vellum-cli
// replace` share it; TForm1 applies its results to the table as one undo step.
//
// Texts are code-page bytes; the pattern and the replacement are UTF-16, as the user typed them
// (they may hold characters the code page lacks: such a pattern simply never matches, and a
// result holding such characters is refused). Matching works on the texts decoded from the
// code page, so "ignoring case" follows ICU's case folding of the decoded characters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/exception.h"

namespace vellum {

// A pattern or a replacement that cannot be used: the message says why and, for a pattern that
// does not compile, at which character (from 1).
VELLUM_EXCEPTION_CLASS(EReplaceError, Exception);

struct TReplaceOptions {
  std::u16string Find;
  // In a regular expression's replacement $0 to $9 stand for the match and its capture groups
  // and $$ for a dollar sign; every other character, and every character of a plain
  // replacement, stands for itself.
  std::u16string Replacement;
  bool Regex = false;
  bool MatchCase = true;
  // A match must have no letter, digit or underscore right before or after it.
  bool WholeWords = false;
};

// Why a row's result cannot be taken.
enum class TReplaceRefusal : uint8_t { rfNone, rfTooLong, rfNotInCodePage };

// A compiled pattern and replacement.
class TTextReplace {
 public:
  // Throws EReplaceError for an empty pattern, a regular expression that does not compile (its
  // message and the position), a pattern that matches empty text ("x*", "^"), and a replacement
  // that names a capture group the pattern lacks.
  explicit TTextReplace(const TReplaceOptions& Options);
  ~TTextReplace();
  TTextReplace(const TTextReplace&) = delete;
  TTextReplace& operator=(const TTextReplace&) = delete;

  // Every match in Text replaced; false (Result unspecified) when nothing matched. Throws
  // EReplaceError when a match is empty, which only lookarounds and word boundaries reach, as
  // the check at construction tries the pattern on empty text alone. Not thread-safe: one
  // matcher serves every call.
  bool Replace(std::string_view Text, std::u16string& Result);

 private:
  struct TState;
  std::unique_ptr<TState> F;
};

// One row whose message the pattern matched.
struct TReplaceRow {
  int32_t RowId = 0;  // the table's record ID of the row (TMemTable::GetRecordId)
  int32_t ID = 0;     // the message ID
  std::string Before;
  // The result in the code page; for a row refused for characters the code page lacks, those
  // characters show as AnsiReplacementChar.
  std::string After;
  TReplaceRefusal Refusal = TReplaceRefusal::rfNone;
  // Why the row is refused, for the user; empty for a row that is taken.
  std::string Reason;
};

// The rows a replace would change, in the order they were tried, before anything changes.
struct TReplacePreview {
  std::vector<TReplaceRow> Rows;
  size_t RefusedRows = 0;
  bool Empty() const noexcept { return Rows.empty(); }
};

// Adds the row of Text to Preview when Replacer matches it: converted to the code page and
// refused when that loses characters or gives more than MaxLength of them.
void PreviewReplace(TTextReplace& Replacer, int32_t RowId, int32_t ID, std::string_view Text,
                    size_t MaxLength, TReplacePreview& Preview);

}  // namespace vellum
