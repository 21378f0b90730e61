// The conflicts of a merge as a tab-separated file, for a spreadsheet and for the import. Its
// lines begin with the export's columns (msgexport.h), the record as the merge result holds it:
// a message or colour edited there comes back into the result with the import, and a line left
// as it is changes nothing. MINE's and THEIRS's values follow, side by side, for reading.
#pragma once

#include "app/msgfilerecords.h"
#include "app/msgmerge.h"
#include "rtl/memorystream.h"

namespace vellum {

// The header line: the export's header, then the columns of the conflict.
inline constexpr const char* MergeConflictsHeader =
    "id\tgroup\tmessage\tcolor\tb\tg\tr\toccurrence\tconflict\tmine_message\ttheirs_message\t"
    "mine_group\ttheirs_group\tmine_color\ttheirs_color\tmine_carried\ttheirs_carried";

// Writes Result's conflicts (Mine and Theirs the merge's inputs) to Out in UTF-8 with a
// byte-order mark and LF line ends, as the export writes for spreadsheets: the header, then one
// line per conflicting record in key order. Fields 0 to 7 are the record's row in the result, at
// its key there; a record the result lacks has its row in the side that kept it, at a key no
// record of the result has, so that the import passes it by. Then:
//   conflict: "changed on both sides: FIELDS", "added on both sides: FIELDS", or what happened
//     to the record ("removed in theirs, changed in mine", ...);
//   MINE's and THEIRS's message, group and colour, empty on the side that removed the record;
//   MINE's and THEIRS's carried fields in conflict, as "FIELD=VALUE" joined by "; ".
// The texts after field 7 are escaped as EscapedText does, so that a line stays one line. Every
// cell that needs it is quoted as the UTF-8 export quotes its messages (QuotedCell), so that the
// import reads each line's fields whatever its texts hold.
void WriteMergeConflicts(TMemoryStream& Out, const TMergeResult& Result, TMsgFileRecords& Mine,
                         TMsgFileRecords& Theirs);

}  // namespace vellum
