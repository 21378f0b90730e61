/*
 * Matches the table's records with a reference file's by key, keeping for each table record its
 * reference record and the fields that differ, with running counts of changed and new records. The
 * constructor decodes every reference message once into a shared text set. Match must run before
 * Compare, which updates one record at a time as its row changes.
 */
#include "app/rowcomparison.h"

#include "support/qzmemstrm.h"

namespace vellum {

TRowComparison::TRowComparison(TMsgFileRecords Reference) : FReference(std::move(Reference)) {
  auto Texts = std::make_shared<TMsgTextSet>();
  Texts->Reserve(FReference.Count(), static_cast<size_t>(FReference.Size()));
  TMsg Msg;
  for (size_t I = 0; I < FReference.Count(); ++I) {
    FReference.Decode(I, Msg);
    Texts->Add(Msg.ID, Msg.Message);
  }
  FTexts = std::move(Texts);
}

void TRowComparison::Match(const TRecordIndex& Table) {
  // Each record starts unmatched and with no differing fields, and the counts restart, so Match
  // can run again on a changed table.
  FReferenceOf.assign(Table.Count(), NoReference);
  FFields.assign(Table.Count(), TMsgFieldSet());
  FChanged = 0;
  FNew = 0;
  const TRecordIndex& Reference = FReference.Index();
  // Both walked in key order side by side: equal keys meet at the same step.
  TKeyOrderCursor Ours(Table), Theirs(Reference);
  // A merge of two sorted walks: the reference cursor skips smaller keys, and a table record
  // without an equal key counts as new.
  while (!Ours.AtEnd()) {
    while (!Theirs.AtEnd() && Theirs.Key() < Ours.Key()) Theirs.Next();
    if (!Theirs.AtEnd() && Theirs.Key() == Ours.Key())
      FReferenceOf[Ours.Record()] = static_cast<uint32_t>(Theirs.Record());
    else
      ++FNew;
    Ours.Next();
  }
}

size_t TRowComparison::ReferenceOf(size_t Record) const noexcept {
  const uint32_t At = Record < FReferenceOf.size() ? FReferenceOf[Record] : NoReference;
  return At == NoReference ? TRecordIndex::NotFound : At;
}

TRowDifference TRowComparison::Of(size_t Record) const noexcept {
  if (ReferenceOf(Record) == TRecordIndex::NotFound) return TRowDifference::rdNew;
  return FFields[Record].Empty() ? TRowDifference::rdSame : TRowDifference::rdChanged;
}

void TRowComparison::Compare(size_t Record, TqzMemStream& Row) {
  const size_t At = ReferenceOf(Record);
  if (At == TRecordIndex::NotFound) return;
  TMsgFieldSet Fields;
  const std::string_view Bytes(reinterpret_cast<const char*>(Row.Memory()),
                               static_cast<size_t>(Row.Size()));
  // Byte-equal rows skip decoding; otherwise both records are decoded into the reused FRow and
  // FRef and compared field by field.
  if (Bytes != FReference.RecordBytes(At)) {
    Row.SetPosition(0);
    ReadMsgRecordInto(Row, FRow);
    FReference.Decode(At, FRef);
    Fields = DifferingFields(FRow, FRef);
  }
  // FChanged moves by this record's change of state: same to changed adds one, changed to same
  // takes one away, and changed to changed leaves it as it was.
  FChanged += static_cast<size_t>(!Fields.Empty()) - static_cast<size_t>(!FFields[Record].Empty());
  FFields[Record] = Fields;
}

std::string FieldNamesText(TMsgFieldSet Fields) {
  std::string Text;
  Fields.ForEach([&](TMsgField Field) {
    if (!Text.empty()) Text += ", ";
    Text += MsgFieldName(Field);
  });
  return Text;
}

}  // namespace vellum
