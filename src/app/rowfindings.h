// TRowFindings: what the message checks found in each record the editor loaded, by record (its
// index in file order, as the kept records number them), with the counts the window shows. A
// record's findings are replaced whole each time it is checked again, so the counts always
// describe the table as it is. Most records have none: a file of a million records keeps a byte
// for each, and the findings themselves only for the records that have some.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "app/msgchecks.h"

namespace vellum {

class TRowFindings {
 public:
  // Records records, none with a finding.
  void Reset(size_t Records);
  size_t Records() const noexcept { return FWorst.size(); }
  // Record's findings become Findings, replacing those it had (an empty list clears them).
  // Record must be below Records().
  void Set(size_t Record, std::vector<TCheckFinding> Findings);
  // Record's findings in check order; empty when it has none or is not a record.
  std::span<const TCheckFinding> Of(size_t Record) const;
  // The most severe of Record's findings; none when it has no finding or is not a record.
  std::optional<TCheckSeverity> Worst(size_t Record) const noexcept;
  bool Has(size_t Record) const noexcept { return Record < FWorst.size() && FWorst[Record]; }
  // The findings of Severity over all records.
  size_t Count(TCheckSeverity Severity) const noexcept {
    return FCounts[static_cast<size_t>(Severity)];
  }
  // The records with at least one error, in file order.
  std::vector<size_t> RecordsWithErrors() const;

 private:
  // By record: 0 without findings, else the worst severity plus one.
  std::vector<uint8_t> FWorst;
  std::unordered_map<size_t, std::vector<TCheckFinding>> FFindings;
  size_t FCounts[3] = {};
};

}  // namespace vellum
