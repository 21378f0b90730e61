// The compare of two message files: every record added, removed or changed from the old file to
// the new one, a record known by its identity (ID and occurrence, recordidentity.h) and compared
// field by field by content (msgfields.h).
#pragma once

#include <cstddef>
#include <vector>

#include "app/msgfields.h"
#include "app/msgfilerecords.h"
#include "app/recordidentity.h"

namespace vellum {

enum class TMsgChangeKind : uint8_t { Added, Removed, Changed };

struct TMsgChange {
  TMsgChangeKind Kind = TMsgChangeKind::Changed;
  TRecordKey Key;
  // The record in each file (from 0, in file order); NotFound in the file that lacks it.
  size_t Old = TRecordIndex::NotFound;
  size_t New = TRecordIndex::NotFound;
  TMsgFieldSet Fields;  // of a changed record, those that differ
};

// Every difference from Old to New, by key (ID, then occurrence). Records whose bytes are equal
// are the same without being decoded.
std::vector<TMsgChange> DiffMsgFiles(TMsgFileRecords& Old, TMsgFileRecords& New);

// How many records were added, removed and changed, and of the changed ones how many changed
// their message, group and colour; CarriedFields counts the carried fields that differ.
struct TMsgDiffCounts {
  size_t Added = 0, Removed = 0, Changed = 0;
  size_t Messages = 0, Groups = 0, Colors = 0, CarriedFields = 0;
};
TMsgDiffCounts CountChanges(const std::vector<TMsgChange>& Changes) noexcept;

}  // namespace vellum
