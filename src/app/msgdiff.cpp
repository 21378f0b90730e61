/*
 * Compares two message files record by record in key order, with one cursor over each file's index
 * advanced in step as in a merge. A key only Old has is Removed, a key only New has is Added, and
 * a key in both whose decoded fields differ is Changed with those fields. CountChanges tallies
 * such a list by kind and, for changes, by field.
 */
#include "app/msgdiff.h"

namespace vellum {

std::vector<TMsgChange> DiffMsgFiles(TMsgFileRecords& Old, TMsgFileRecords& New) {
  std::vector<TMsgChange> Changes;
  TKeyOrderCursor A(Old.Index()), B(New.Index());
  TMsg OldMsg, NewMsg;
  while (!A.AtEnd() || !B.AtEnd()) {
    // The smaller key goes first; once one cursor is at its end, every key left on the other side
    // goes out alone.
    if (B.AtEnd() || (!A.AtEnd() && A.Key() < B.Key())) {
      Changes.push_back({TMsgChangeKind::Removed, A.Key(), A.Record(), TRecordIndex::NotFound, {}});
      A.Next();
    } else if (A.AtEnd() || B.Key() < A.Key()) {
      Changes.push_back({TMsgChangeKind::Added, B.Key(), TRecordIndex::NotFound, B.Record(), {}});
      B.Next();
    } else {
      // Equal bytes are passed by without decoding; bytes that differ but decode to the same
      // fields give no change.
      if (Old.RecordBytes(A.Record()) != New.RecordBytes(B.Record())) {
        Old.Decode(A.Record(), OldMsg);
        New.Decode(B.Record(), NewMsg);
        if (const TMsgFieldSet Fields = DifferingFields(OldMsg, NewMsg); !Fields.Empty())
          Changes.push_back({TMsgChangeKind::Changed, A.Key(), A.Record(), B.Record(), Fields});
      }
      A.Next();
      B.Next();
    }
  }
  return Changes;
}

TMsgDiffCounts CountChanges(const std::vector<TMsgChange>& Changes) noexcept {
  TMsgDiffCounts Counts;
  for (const TMsgChange& Change : Changes) {
    switch (Change.Kind) {
      case TMsgChangeKind::Added:
        ++Counts.Added;
        break;
      case TMsgChangeKind::Removed:
        ++Counts.Removed;
        break;
      case TMsgChangeKind::Changed:
        ++Counts.Changed;
        // A change to the message and a carried field counts once in Changed, once in Messages and
        // once in CarriedFields; each carried field counts on its own.
        Counts.Messages += Change.Fields.Has(TMsgField::Message);
        Counts.Groups += Change.Fields.Has(TMsgField::Group);
        Counts.Colors += Change.Fields.Has(TMsgField::Color);
        Change.Fields.ForEach([&](TMsgField Field) { Counts.CarriedFields += !IsRowField(Field); });
        break;
    }
  }
  return Counts;
}

}  // namespace vellum
