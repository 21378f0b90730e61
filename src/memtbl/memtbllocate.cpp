// TMemTable: Locate and Lookup, which find the first row in table order whose fields match the
// keys, by a binary search on the leading integer index field where the order allows it, else
// by a scan that reads each row in place.
#include <algorithm>
#include <vector>

#include "memtbl/memtbl.h"
#include "memtbl/rowstore.h"
#include "rtl/codepage.h"
#include "rtl/convert.h"
#include "rtl/finally.h"
#include "rtl/localecompare.h"

namespace vellum {

bool TMemTable::RowMatches(const std::vector<TField*>& Fields, const Variant& KeyValues,
                           TLocateOptions Options) {
  auto Matches = [Options](TField* Field, const Variant& Key) {
    // A wide field against a text key: the two compare as wide texts, which the code page
    // would make equal wherever both hold characters it lacks.
    if (const auto* Wide = dynamic_cast<const TWideStringField*>(Field); Wide && VarIsStr(Key)) {
      std::u16string Text = Wide->AsWideString();
      const std::u16string KeyText =
          Key.Type() == varOleStr ? Key.WideValue() : AnsiToWide(Key.StrValue());
      if (Options & loPartialKey) Text.resize(std::min(Text.size(), KeyText.size()));
      return ((Options & loCaseInsensitive) ? WideCompareText(Text, KeyText)
                                            : WideCompareStr(Text, KeyText)) == 0;
    }
    if (Field->DataType() == ftString) {
      std::string Text = Field->AsString();
      const std::string KeyText = VarToStr(Key);
      if (Options & loPartialKey) Text.resize(std::min(Text.size(), KeyText.size()));
      return ((Options & loCaseInsensitive) ? AnsiCompareText(Text, KeyText)
                                            : AnsiCompareStr(Text, KeyText)) == 0;
    }
    return VarEquals(Field->AsVariant(), Key);
  };
  if (Fields.empty()) return true;
  if (Fields.size() == 1) return Matches(Fields[0], KeyValues);
  for (size_t I = 0; I < Fields.size(); ++I) {
    if (!KeyValues.IsArray() || I >= KeyValues.Elements().size())
      throw EVariantError("Variant array index out of bounds");
    if (!Matches(Fields[I], KeyValues.Elements()[I])) return false;
  }
  return true;
}

int TMemTable::FindByIndex(const TField* Field, const Variant& Key, bool& Usable) {
  // Binary search for the first row with Key, on an unfiltered list known to be sorted by a
  // leading integer index field: the first such row in table order is the one a scan from the
  // first row would find.
  Usable = false;
  if (IsFiltering() || !LeadsKnownOrder(Field) || !VarIsOrdinal(Key)) return -1;
  const TSlotInfo* S = SlotInfo(Field);
  if (!S || !TRowLayout::IsIntegerType(S->DataType) || Field->FieldKind() != fkData) return -1;
  Usable = true;
  const int64_t K = Key.IntValue();
  const int Low = FOrder.FirstHolding(*S, K, -1);
  return Low < RowCount() && FOrder.Holds(Low, *S, K) ? Low : -1;
}

// The first visible row in table order that matches, -1 when none does. Moves nothing.
int TMemTable::FindMatch(const std::vector<TField*>& Fields, const Variant& KeyValues,
                         TLocateOptions Options) {
  if (Fields.size() == 1) {
    bool Usable;
    const int Index = FindByIndex(Fields[0], KeyValues, Usable);
    if (Usable) return Index;
  }
  const bool DataOnly =
      std::all_of(Fields.begin(), Fields.end(), [](const TField* F) { return F->FieldNo() > 0; });
  // Key fields of the data area are read straight from each row; others need a buffer with
  // the calculated fields computed.
  TRecordBuffer Copy = DataOnly ? nullptr : AllocRecordBuffer();
  TFinally Restore([this, &Copy, SavedCursor = FCursorIndex] {
    FScanBuffer = nullptr;
    FScanIsRowData = false;
    FScanRow = nullptr;
    FCursorIndex = SavedCursor;
    if (Copy) FreeRecordBuffer(Copy);
  });
  const bool Filtering = IsFiltering();
  for (int I = 0; I < RowCount(); ++I) {
    if (Filtering) {
      FCursorIndex = I;
      if (!AcceptsCurrentRow()) continue;
    }
    TMemoryRecord* Row = FRows.At(I);
    if (DataOnly) {
      FScanBuffer = const_cast<uint8_t*>(RowArea(Row, FScanView));
      FScanIsRowData = true;
      FScanRow = Row;
    } else {
      FScanBuffer = nullptr;
      CopyRowToBuffer(Row, Copy);
      FScanBuffer = Copy;
    }
    if (RowMatches(Fields, KeyValues, Options)) return I;
  }
  return -1;
}

bool TMemTable::LocateByScan(std::string_view KeyFields, const Variant& KeyValues,
                             TLocateOptions Options) {
  CheckBrowseMode();
  if (Bof() && Eof()) return false;
  std::vector<TField*> Fields;
  GetFieldList(Fields, KeyFields);
  if (RowMatches(Fields, KeyValues, Options)) return true;
  DisableControls();
  TFinally Enable([this] { EnableControls(); });
  const int Index = FindMatch(Fields, KeyValues, Options);
  if (Index < 0) return false;  // the cursor never left its row
  FCursorIndex = Index;
  Resync(0);
  return true;
}

bool TMemTable::Locate(std::string_view KeyFields, const Variant& KeyValues,
                       TLocateOptions Options) {
  DoBeforeScroll();
  const bool Found = LocateByScan(KeyFields, KeyValues, Options);
  if (Found) {
    DataEvent(deDataSetChange, 0);
    DoAfterScroll();
  }
  return Found;
}

Variant TMemTable::Lookup(std::string_view KeyFields, const Variant& KeyValues,
                          std::string_view ResultFields) {
  Variant Result = Variant::Null();
  DisableControls();
  TFinally Enable([this] { EnableControls(); });
  CheckBrowseMode();
  if (Bof() && Eof()) return Result;
  std::vector<TField*> Fields;
  GetFieldList(Fields, KeyFields);
  if (RowMatches(Fields, KeyValues, 0)) return GetFieldValue(ResultFields);
  const int Index = FindMatch(Fields, KeyValues, 0);
  if (Index < 0) return Result;
  // The values are read from a copy of the row: the cursor would come straight back anyway.
  TRecordBuffer Copy = AllocRecordBuffer();
  TFinally Restore([this, &Copy] {
    FScanBuffer = nullptr;
    FreeRecordBuffer(Copy);
  });
  CopyRowToBuffer(FRows.At(Index), Copy);
  FScanBuffer = Copy;
  return GetFieldValue(ResultFields);
}

}  // namespace vellum
