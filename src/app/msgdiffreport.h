// The compare's listing: its differences as text for reading or as tab-separated lines for
// scripts and spreadsheets, and its one-line summary. Everything is UTF-8.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/msgdiff.h"

namespace vellum {

enum class TMsgDiffFormat { Text, Tsv };

// The header line of the tab-separated listing (without its line end).
inline constexpr const char* MsgDiffTsvHeader = "change\tid\toccurrence\tfield\told\tnew";

// Writes Changes, as DiffMsgFiles(Old, New) found them, to Out, in their order:
//   Text: "added ID/OCCURRENCE: MESSAGE", "removed ID/OCCURRENCE: MESSAGE", and for each field
//         that differs "changed ID/OCCURRENCE FIELD: ..." with, for a text, the words that differ
//         marked (MarkWordChanges), and for a number, colour or block "OLD -> NEW";
//   Tsv:  MsgDiffTsvHeader, then "added"/"removed" lines with the field "record" and the message
//         in its column, and one "changed" line per field that differs.
// Texts are escaped (EscapedText); the values are those of MsgFieldText.
void WriteMsgDiff(std::ostream& Out, const std::vector<TMsgChange>& Changes, TMsgFileRecords& Old,
                  TMsgFileRecords& New, TMsgDiffFormat Format);

// New beside Old word by word, as word diffs show it: what both hold once, a run of words only
// Old holds as "[-WORDS-]", one only New holds as "{+WORDS+}" (the removed run first). Words are
// runs of characters other than blanks, and runs of blanks; both texts are escaped (EscapedText).
// Texts too long to match word by word are shown as one run each.
std::string MarkWordChanges(std::string_view Old, std::string_view New);

// "added A, removed R, changed C (messages M, groups G, colours K, carried fields X)".
std::string MsgDiffSummary(const TMsgDiffCounts& Counts);

}  // namespace vellum
