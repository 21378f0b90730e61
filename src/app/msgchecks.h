// Message checks: what may be wrong with a message text that the group rule lets pass, for the
// command line's lint and the window's markers. A message is a template the game fills in, so
// the checks compare each text with its reference (the same record in another file, or the
// text as it was loaded) as well as look at the text alone. Each check has a short name, a
// severity and a message that says what is wrong and where; a record gets at most one finding
// from each check, the most severe. No check changes a text or stops a post.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/msgtextset.h"
#include "app/recordidentity.h"

namespace vellum {

enum class TCheckSeverity : uint8_t { Information, Warning, Error };
// "information", "warning" or "error".
const char* SeverityName(TCheckSeverity Severity) noexcept;

// The checks, in the order a record's findings are listed: identifier, name, on by default.
#define VELLUM_MSG_CHECKS(X)            \
  X(Placeholders, "placeholders", true) \
  X(Length, "length", true)             \
  X(Blanks, "blanks", true)             \
  X(Empty, "empty", true)               \
  X(DuplicateId, "duplicate-id", false)

enum class TMsgCheck : uint8_t {
#define VELLUM_CHECK_IDENTIFIER(Identifier, Name, On) Identifier,
  VELLUM_MSG_CHECKS(VELLUM_CHECK_IDENTIFIER)
#undef VELLUM_CHECK_IDENTIFIER
};
#define VELLUM_CHECK_ONE(Identifier, Name, On) +1
inline constexpr size_t MsgCheckCount = 0 VELLUM_MSG_CHECKS(VELLUM_CHECK_ONE);
#undef VELLUM_CHECK_ONE

// The check's name as the user gives it ("duplicate-id").
const char* CheckName(TMsgCheck Check) noexcept;
// Every check's name, in check order, separated by ", ".
std::string CheckNameList();

class TCheckSet {
 public:
  // The checks that run unless the user says otherwise (all but duplicate-id).
  static TCheckSet Defaults() noexcept;
  bool Has(TMsgCheck Check) const noexcept { return FBits >> static_cast<unsigned>(Check) & 1; }
  void Add(TMsgCheck Check) noexcept { FBits |= 1u << static_cast<unsigned>(Check); }
  friend bool operator==(TCheckSet, TCheckSet) = default;

 private:
  uint32_t FBits = 0;
  static_assert(MsgCheckCount <= 32);
};

// The checks named in Names, a list separated by commas (blanks around a name are ignored).
// An unknown or missing name is EConvertError naming it and listing the known ones.
TCheckSet ParseCheckNames(std::string_view Names);

struct TCheckOptions {
  static constexpr double DefaultLengthFactor = 2.0;
  // A reference shorter than this says too little of how long a text should be.
  static constexpr size_t LengthFactorMinReference = 20;

  TCheckSet Checks = TCheckSet::Defaults();
  // A text longer than its reference by more than this factor is a warning.
  double LengthFactor = DefaultLengthFactor;
};

// Options under which no check runs: for batch work, which leaves the checks to lint.
inline TCheckOptions NoMessageChecks() noexcept {
  TCheckOptions Options;
  Options.Checks = TCheckSet();
  return Options;
}

struct TCheckFinding {
  TMsgCheck Check;
  TCheckSeverity Severity;
  std::string Message;  // what is wrong and where in the text, in English (ASCII)
};

// The placeholders of Text, in order: "$" followed by letters and digits, up to the last digit
// of the run ("$s1", "$s10", "$c2"); printf conversions with the flags "-+0#" only, a width, a
// precision and a size ("%d", "%5.2f", "%-3ld"; "%%" is a plain "%", and "100% sure" holds
// none); and indexes in braces ("{0}"). The views point into Text.
std::vector<std::string_view> PlaceholdersOf(std::string_view Text);

// One record's texts under check.
struct TCheckedRecord {
  // The message as its row holds it: at most 1,024 characters, no zero byte.
  std::string_view Text;
  // The record's message as its file holds it: longer than Text when the row shows it cut
  // (over 1,024 characters, or a zero byte). Equal to Text once an edit has cut it.
  std::string_view Whole;
  // The reference's text as its row holds it; none when there is no reference record.
  std::optional<std::string_view> Reference;
  // How many records have this record's ID (duplicate-id).
  int32_t RecordsWithId = 1;
};

class TMsgChecker {
 public:
  explicit TMsgChecker(const TCheckOptions& Options = {}) : FOptions(Options) {}
  const TCheckOptions& Options() const noexcept { return FOptions; }

  // Appends the findings of Record to Findings, in check order, and answers how many.
  size_t Check(const TCheckedRecord& Record, std::vector<TCheckFinding>& Findings) const;

 private:
  TCheckOptions FOptions;
};

struct TRecordFinding {
  TRecordKey Key;
  TCheckFinding Finding;
};

struct TCheckReport {
  // By ID, then occurrence, then check order.
  std::vector<TRecordFinding> Findings;
  size_t Records = 0;        // checked
  size_t WithReference = 0;  // of them, those the reference has a record for
};

// Checks every record of Texts, each against the record of Reference with the same key (none
// when Reference is null or has no such record).
TCheckReport CheckMsgTexts(const TMsgTextSet& Texts, const TMsgTextSet* Reference,
                           const TCheckOptions& Options);

}  // namespace vellum
