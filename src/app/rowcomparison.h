// TRowComparison: the editor's table held against a reference edition of its file, record by
// record. Records are matched by identity (ID and occurrence, recordidentity.h), whatever order
// the table shows its rows in, and compared field by field by content with the compare's own
// comparison (msgfields.h): a record is the same as its reference record, changed (and which
// fields differ), or new (the reference has no record with its key). The reference's records
// the table lacks are counted as missing.
//
// The state of each record is kept, a few bytes a record, so that the grid reads it for every
// cell it paints without comparing anything; a record is compared again only when its row
// changes (Compare).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/msgfields.h"
#include "app/msgfilerecords.h"
#include "app/msgtextset.h"
#include "app/recordidentity.h"

namespace vellum {

enum class TRowDifference : uint8_t { rdSame, rdChanged, rdNew };

class TRowComparison {
 public:
  // Takes Reference, a whole file read by TMsgFileRecords, and keeps its messages at hand.
  explicit TRowComparison(TMsgFileRecords Reference);

  // The reference's messages, whole, in its file order: what the checks compare a row with and
  // what the grid's Reference column shows. Shared, so that the checks may keep it.
  const std::shared_ptr<const TMsgTextSet>& Texts() const noexcept { return FTexts; }
  size_t ReferenceCount() const noexcept { return FReference.Count(); }

  // Matches the records of Table (the table's file, by index in file order) with the
  // reference's by key. A matched record counts as the same until compared.
  void Match(const TRecordIndex& Table);
  // Compares record Record of the table with its reference record. Row holds the record alone,
  // as a save would write it; its position is moved. Equal bytes are the same without being
  // decoded.
  void Compare(size_t Record, TqzMemStream& Row);

  size_t Records() const noexcept { return FReferenceOf.size(); }
  // The reference record (from 0, in its file order) of the table's record Record;
  // TRecordIndex::NotFound when the reference has none.
  size_t ReferenceOf(size_t Record) const noexcept;
  TRowDifference Of(size_t Record) const noexcept;
  // The fields that differ from the reference: empty unless changed.
  TMsgFieldSet FieldsOf(size_t Record) const noexcept {
    return Record < FFields.size() ? FFields[Record] : TMsgFieldSet();
  }
  // Decodes the reference record At into Msg.
  void DecodeReference(size_t At, TMsg& Msg) { FReference.Decode(At, Msg); }
  // The reference's records, for a merge whose THEIRS is the reference: read once for both.
  TMsgFileRecords& ReferenceRecords() noexcept { return FReference; }

  // The table's records that differ from their reference record, those the reference lacks,
  // and the reference's records the table lacks.
  size_t Changed() const noexcept { return FChanged; }
  size_t New() const noexcept { return FNew; }
  size_t Missing() const noexcept { return FReference.Count() - (FReferenceOf.size() - FNew); }

 private:
  static constexpr uint32_t NoReference = UINT32_MAX;
  TMsgFileRecords FReference;
  std::shared_ptr<const TMsgTextSet> FTexts;
  std::vector<uint32_t> FReferenceOf;  // by table record
  std::vector<TMsgFieldSet> FFields;   // by table record, of a changed one
  size_t FChanged = 0, FNew = 0;
  // Room reused by Compare.
  TMsg FRow, FRef;
};

// "Message, Color": the names of Fields, as the codec names them.
std::string FieldNamesText(TMsgFieldSet Fields);

}  // namespace vellum
