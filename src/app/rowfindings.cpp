/*
 * Keeps each record's check findings, a worst-severity byte for every record and the counts by
 * severity, updated whenever a record's findings are replaced.
 */
#include "app/rowfindings.h"

#include <algorithm>

namespace vellum {

void TRowFindings::Reset(size_t Records) {
  FWorst.assign(Records, 0);
  FFindings.clear();
  std::fill(std::begin(FCounts), std::end(FCounts), 0);
}

void TRowFindings::Set(size_t Record, std::vector<TCheckFinding> Findings) {
  // Most records have no findings before or after: a load of a million must not look each up.
  if (Findings.empty() && FWorst.at(Record) == 0) return;
  if (auto It = FFindings.find(Record); It != FFindings.end()) {
    // The old findings leave the counts before the new ones enter, so each severity's count stays
    // the total over the table.
    for (const TCheckFinding& F : It->second) --FCounts[static_cast<size_t>(F.Severity)];
    FFindings.erase(It);
  }
  uint8_t Worst = 0;
  for (const TCheckFinding& F : Findings) {
    ++FCounts[static_cast<size_t>(F.Severity)];
    // Stored as severity plus one, so 0 can mean none: findings of severities 0 and 2 store 3.
    Worst = std::max<uint8_t>(Worst, static_cast<uint8_t>(F.Severity) + 1);
  }
  FWorst.at(Record) = Worst;
  if (!Findings.empty()) FFindings.emplace(Record, std::move(Findings));
}

std::span<const TCheckFinding> TRowFindings::Of(size_t Record) const {
  const auto It = FFindings.find(Record);
  if (It == FFindings.end()) return {};
  return It->second;
}

std::optional<TCheckSeverity> TRowFindings::Worst(size_t Record) const noexcept {
  if (!Has(Record)) return std::nullopt;
  return static_cast<TCheckSeverity>(FWorst[Record] - 1);
}

std::vector<size_t> TRowFindings::RecordsWithErrors() const {
  std::vector<size_t> Records;
  // Only records whose worst stored severity is exactly Error are listed.
  const uint8_t Error = static_cast<uint8_t>(TCheckSeverity::Error) + 1;
  for (size_t I = 0; I < FWorst.size(); ++I)
    if (FWorst[I] == Error) Records.push_back(I);
  return Records;
}

}  // namespace vellum
