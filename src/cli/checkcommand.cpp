/*
 * Reads a message file and writes each record straight back into a memory stream with its unedited
 * row values. It then compares the written bytes with the original and reports the record count,
 * the distinct groups, and whether the round trip is identical, only changes string forms, or
 * loses content, which throws.
 */
#include <unordered_set>

#include "app/roundtrip.h"
#include "cli/clicommands.h"
#include "cli/cliio.h"
#include "rtl/filedescriptor.h"

namespace vellum::cli {

int RunCheck(const std::string& FileName, std::ostream& Out) {
  TMsgFileBytes Original(FileName);
  const TqzMemStream& Bytes = Original.Bytes();
  // Each record is written back as soon as it is read: no copy of the records is kept.
  std::unordered_set<int32_t> Groups;
  TqzMemStream Written;
  Written.Reserve(Bytes.Size());
  size_t Records = 0;
  // The first callback writes the count it is given as an Int32, and the second writes each record
  // as it is read.
  Original.ReadRecords([&](int32_t Count) { Written.WriteInt32(Count); },
                       [&](TMsg& Msg) {
                         // Groups are counted distinct: records in groups 1, 1 and 4 report
                         // "groups: 2".
                         Groups.insert(Msg.Group);
                         const TMsgRowValues Row = UneditedRowValues(Msg);
                         WriteMsgRecord(Written, Msg, Row.Message, Row.Group, Row.Color);
                         ++Records;
                       });
  WriteMsgTrailer(Written);

  const TRoundTrip Trip = CompareRoundTrip(Bytes, Written);
  Out << "records: " << Records << "\n";
  Out << "groups: " << Groups.size() << "\n";
  if (Trip.Identical()) {
    Out << "round trip: identical\n";
  } else if (Trip.Losses == 0) {
    Out << "round trip: same content, " << Trip.FormChanges()
        << " strings change form (wide to 8-bit: " << Trip.WideTo8Bit
        << ", shortest length: " << Trip.ShortestLength << ", one-byte empty: " << Trip.OneByteEmpty
        << (Trip.OtherForm ? ", terminator cut by the end: " + std::to_string(Trip.OtherForm) : "")
        << (Trip.TrailerAdded ? "; trailer added" : "") << ")\n";
  } else {
    Out << "round trip: differs at offset " << Trip.FirstDifference << "\n";
    // Only the first loss is named; with Losses at 3 the message ends "(and 2 more)".
    throw ERoundTripError(
        "Writing " + ReadFileDisplayName(FileName) + " back would lose " + Trip.FirstLoss +
        (Trip.Losses > 1 ? " (and " + std::to_string(Trip.Losses - 1) + " more)" : ""));
  }
  return ExitOk;
}

}  // namespace vellum::cli
