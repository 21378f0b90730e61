// The three-way merge of message files: the edits a modder made to an edition (BASE -> MINE)
// carried onto a new edition of the game's table (THEIRS), record by record and field by field.
//
// Records are matched by identity (ID and occurrence, recordidentity.h: records with one ID are
// matched by their place among them), fields by content (msgfields.h). For each record and field:
//   - changed only in MINE: MINE's value; changed only in THEIRS, or in both alike: THEIRS's;
//     changed in both to different values: a conflict;
//   - a record added on one side only is kept; added on both with different content: a conflict
//     of each field that differs;
//   - a record removed on one side and unchanged on the other is removed; removed on one side and
//     changed on the other: a conflict of the record.
// A conflict takes THEIRS's side (its value, its removal or its record) unless MINE's is
// preferred. The result holds THEIRS's records in THEIRS's order with MINE's changes applied; a
// record only MINE has goes after the last THEIRS record with the highest ID not above its own
// (first when there is none), several there in MINE's order. Every record is written as the
// writer writes it unedited, the carried fields with the rest.
#pragma once

#include <cstddef>
#include <vector>

#include "app/msgfields.h"
#include "app/msgfilerecords.h"
#include "app/recordidentity.h"
#include "support/qzmemstrm.h"

namespace vellum {

enum class TMergeSide { Mine, Theirs };

enum class TMergeConflictKind : uint8_t {
  ChangedOnBoth,    // Fields changed in MINE and THEIRS to different values
  AddedOnBoth,      // a record BASE lacks, whose Fields differ between MINE and THEIRS
  RemovedInTheirs,  // THEIRS removed a record MINE changed
  RemovedInMine,    // MINE removed a record THEIRS changed
};

struct TMergeConflict {
  TMergeConflictKind Kind = TMergeConflictKind::ChangedOnBoth;
  TRecordKey Key;       // in the inputs
  TMsgFieldSet Fields;  // of ChangedOnBoth and AddedOnBoth
  // The record in MINE and in THEIRS (from 0, in file order); NotFound where it was removed.
  size_t Mine = TRecordIndex::NotFound;
  size_t Theirs = TRecordIndex::NotFound;
  // Whether the result holds the record, and its key there: a record removed or added before it
  // may have moved it from Key. For a record the result lacks, a key past the result's records
  // with its ID, which names none.
  bool InResult = false;
  TRecordKey ResultKey;
  TMsgRow Result;  // the record's row values in the result
};

struct TMergeResult {
  TqzMemStream Content;  // the merged file, whole
  size_t Records = 0;
  // MINE's changes the result took without conflict: fields, and records MINE added or removed.
  size_t TakenFromMine = 0;
  std::vector<TMergeConflict> Conflicts;  // by Key
  // The conflicting fields and records.
  size_t ConflictCount() const noexcept;
};

// Merges MINE's edits of Base onto Theirs. Conflicts take Prefer's side.
TMergeResult MergeMsgFiles(TMsgFileRecords& Base, TMsgFileRecords& Mine, TMsgFileRecords& Theirs,
                           TMergeSide Prefer = TMergeSide::Theirs);

// What a conflict is, for a reader: "changed on both sides", "removed in theirs, changed in mine",
// ...
const char* MergeConflictReason(TMergeConflictKind Kind) noexcept;

}  // namespace vellum
