// TMemTable, third stage: index order, record numbers, bookmarks, Locate and Lookup, and the
// work by record number (GetRecordValue, the whole-column operations and edits in place).
#include <algorithm>
#include <cstring>

#include "memtbl/memtbl.h"
#include "memtbl/rowlayout.h"
#include "rtl/codepage.h"
#include "rtl/convert.h"
#include "rtl/localecompare.h"

namespace vellum {

namespace {

using rowlayout::IsIntegerType;
using rowlayout::Load;
using rowlayout::SlotInteger;

template <typename T>
int Order(T A, T B) noexcept {
  return A < B ? -1 : (B < A ? 1 : 0);
}

}  // namespace

// Sets DirectRecNo for the scope, then puts back the one it found and gives the lock back. A
// read by record number inside an edit in place must leave the edited row's number in force.
class TMemTable::TDirectRecNoScope {
 public:
  explicit TDirectRecNoScope(TMemTable& Table) : FTable(Table) {
    FTable.LockAccess();
    FSaved = FTable.FDirectRecNo;
  }
  ~TDirectRecNoScope() {
    FTable.FDirectRecNo = FSaved;
    FTable.UnlockAccess();
  }
  void Set(int RecNo) noexcept { FTable.FDirectRecNo = RecNo; }
  TDirectRecNoScope(const TDirectRecNoScope&) = delete;
  TDirectRecNoScope& operator=(const TDirectRecNoScope&) = delete;

 private:
  TMemTable& FTable;
  int FSaved = 0;
};

// ------------------------------------------------------------------------------ index order

void TMemTable::DropIndexFields() noexcept {
  FIndexFields.clear();
  FHasIndexFields = false;
  FRowsSorted = false;
  FKeySlotOffset = -1;
  FRows.SetKeyOf(nullptr);
}

int32_t TMemTable::RowKey(const TMemoryRecord* Row) const noexcept {
  const uint8_t* Slot = Row->Data() + FKeySlotOffset;
  // Nulls first, or last; they share their key with the extreme value, which the check of the
  // answer against the rows sorts out.
  if (!rowlayout::HoldsValue(Slot, FKeySlotType)) return NullKey();
  return ValueKey(static_cast<int32_t>(SlotInteger(Slot + 1, FKeySlotType)));
}

void TMemTable::UpdateRowKeys() {
  FKeySlotOffset = -1;
  const TSlotInfo* S =
      FHasIndexFields && !FIndexFields.empty() ? SlotInfo(FIndexFields[0]) : nullptr;
  if (S && S->DataType != ftLargeint && IsIntegerType(S->DataType)) {
    FKeySlotOffset = S->Offset;
    FKeySlotType = S->DataType;
    FRows.SetKeyOf([this](const TMemoryRecord* Row) { return RowKey(Row); });
  } else {
    FRows.SetKeyOf(nullptr);
  }
}

void TMemTable::SetIndexFieldNames(const std::string& Value) {
  const std::string Text(Trim(Value));
  if (Text == FIndexFieldNames) return;
  // The rows are re-read in their new order below, which a pending edit would not survive: it
  // is posted or cancelled first, as for a change of the filter.
  if (Active() && !Text.empty()) CheckBrowseMode();
  DropIndexFields();
  FIndexFieldNames = Text;
  if (!Active()) return;
  if (!Text.empty()) ParseIndexFieldNames(Text);
  if (!FHasIndexFields) return;
  // The cursor follows the row the user sees (the active buffer's, whatever rows a grid read
  // since), so that Delete, Edit, Locate and stepping act on it and not on whichever row comes
  // to stand at its old index. The buffers are then re-read and a dataset change announced: the
  // controls show the new order.
  if (WindowRecordCount() > 0) UpdateCursorPos();
  TMemoryRecord* Current =
      FCursorIndex >= 0 && FCursorIndex < RowCount() ? FRows.At(FCursorIndex) : nullptr;
  SortRows(0, RowCount() - 1);
  if (Current) FCursorIndex = FRows.IndexOf(Current);
  CursorPosChanged();
  if (State() == dsBrowse) Resync(0);
}

void TMemTable::ParseIndexFieldNames(const std::string& Text) {
  FIndexFields.clear();
  FHasIndexFields = true;
  FRowsSorted = false;
  std::string Part = Text;
  const std::string Upper = AnsiUpperCase(Text);
  const size_t Desc = Upper.find(" DESC");
  if (Desc != std::string::npos && Desc + 5 == Upper.size()) {
    Part = Trim(std::string_view(Text).substr(0, Text.size() - 5));
    FIndexDescending = true;
  } else {
    FIndexDescending = false;
  }
  size_t Pos = 0;
  try {
    while (Pos < Part.size()) {
      size_t End = Part.find(';', Pos);
      if (End == std::string::npos) End = Part.size();
      TField* Field = FieldByName(Trim(std::string_view(Part).substr(Pos, End - Pos)));
      if (Field->FieldKind() != fkData || !IsStoredType(Field->DataType()))
        DatabaseErrorFmt(SMemIndexFieldCalculated, Field->DisplayName());
      FIndexFields.push_back(Field);
      Pos = End + 1;
    }
  } catch (...) {
    FRowsSorted = RowCount() <= 1;
    UpdateRowKeys();
    throw;
  }
  FRowsSorted = RowCount() <= 1;
  UpdateRowKeys();
}

bool TMemTable::GetIsIndexField(TField* Field) {
  return FHasIndexFields &&
         std::find(FIndexFields.begin(), FIndexFields.end(), Field) != FIndexFields.end();
}

int TMemTable::CompareSlotValues(const uint8_t* V1, const uint8_t* V2, TFieldType DataType,
                                 int Size, bool CaseInsensitive) {
  switch (DataType) {
    case ftString:
    case ftFixedChar: {
      // A slot holds at most Size text bytes, whatever it contains.
      const auto* S1 = reinterpret_cast<const char*>(V1);
      const auto* S2 = reinterpret_cast<const char*>(V2);
      const std::string_view A(S1, strnlen(S1, static_cast<size_t>(std::max(Size, 0))));
      const std::string_view B(S2, strnlen(S2, static_cast<size_t>(std::max(Size, 0))));
      const int R = CaseInsensitive ? AnsiCompareText(A, B) : AnsiCompareStr(A, B);
      return Order(R, 0);
    }
    case ftWideString: {
      auto Wide = [Size](const uint8_t* V) {
        std::u16string W;
        for (int I = 0; I < Size; ++I) {
          const char16_t C = Load<char16_t>(V + 2 * I);
          if (C == 0) break;
          W.push_back(C);
        }
        return WideToAnsi(W);
      };
      const std::string A = Wide(V1), B = Wide(V2);
      return Order(CaseInsensitive ? AnsiCompareText(A, B) : AnsiCompareStr(A, B), 0);
    }
    case ftSmallint:
      return Order(Load<int16_t>(V1), Load<int16_t>(V2));
    case ftInteger:
    case ftDate:
    case ftTime:
    case ftAutoInc:
      return Order(Load<int32_t>(V1), Load<int32_t>(V2));
    case ftWord:
      return Order(Load<uint16_t>(V1), Load<uint16_t>(V2));
    case ftBoolean:
      return Order(Load<uint16_t>(V1) != 0, Load<uint16_t>(V2) != 0);
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
      return Order(Load<double>(V1), Load<double>(V2));
    case ftLargeint:
      return Order(Load<int64_t>(V1), Load<int64_t>(V2));
    default:
      return 0;
  }
}

int TMemTable::CompareRows(const TMemoryRecord* Row1, const TMemoryRecord* Row2) {
  if (!FHasIndexFields || !Row1->Data() || !Row2->Data()) return 0;
  for (const TField* Field : FIndexFields) {
    const TSlotInfo* S = SlotInfo(Field);
    if (!S) continue;
    const uint8_t* P1 = Row1->Data() + S->Offset;
    const uint8_t* P2 = Row2->Data() + S->Offset;
    int R;
    // By the flags, not the null rule: an empty text that was set sorts after the nulls, where
    // it was posted.
    if (P1[0] && P2[0])
      R = CompareSlotValues(P1 + 1, P2 + 1, S->DataType, S->Size, FIndexCaseInsensitive);
    else
      R = P1[0] ? 1 : (P2[0] ? -1 : 0);
    if (FIndexDescending) R = -R;
    if (R != 0) return R;
  }
  return 0;
}

int TMemTable::SearchRowPosition(const TMemoryRecord* Row) {
  int Low = 0, High = RowCount() - 1;
  // On a list known to be sorted, the binary search below ends at the one lower bound, however
  // it probes: find that bound chunk by chunk. Float keys are left out (NaN orders nothing), and
  // a listed row may be found at its own place.
  if (RowsKnownSorted() && High >= 0 && Row->FListSlot == TMemoryRecord::NotListed) {
    bool Exact = true;
    for (const TField* F : FIndexFields)
      if (const TSlotInfo* S = SlotInfo(F);
          S && (S->DataType == ftFloat || S->DataType == ftCurrency || S->DataType == ftDateTime))
        Exact = false;
    if (Exact) {
      // Rows arriving in key order go to the end after one comparison.
      if (CompareRows(FRows.At(High), Row) < 0) return High + 1;
      auto Before = [&](const TMemoryRecord* R) { return CompareRows(R, Row) < 0; };
      if (FRows.Keyed()) {
        // The keys point at the run of rows with the same leading value; the rows decide
        // within it, and the answer is checked against the rows before it is trusted.
        const int32_t Key = RowKey(Row);
        int Position = FRows.LowerBoundByKey(Key);
        if (FIndexFields.size() > 1) {
          const int RunEnd = Key == INT32_MAX ? RowCount() : FRows.LowerBoundByKey(Key + 1);
          Position = FRows.LowerBoundIn(Position, std::max(Position, RunEnd), Before);
        }
        if (KeysDecide(Key) || IsLowerBound(Position, Before)) return Position;
      }
      return FRows.LowerBound(Before);
    }
  }
  while (Low <= High) {
    const int Mid =
        static_cast<int>((static_cast<unsigned>(Low) + static_cast<unsigned>(High)) / 2);
    const TMemoryRecord* R = FRows.At(Mid);
    if (R == Row) return Mid;
    if (CompareRows(R, Row) < 0)
      Low = Mid + 1;
    else
      High = Mid - 1;
  }
  return Low;
}

void TMemTable::SortRows(int L, int R) {
  if (R < L) return;
  // Stable: rows with equal keys keep the order they had, so that changing the order back and
  // forth, or sorting rows already in order, moves none of them.
  FRows.Sort(L, R, [this](const TMemoryRecord* A, const TMemoryRecord* B) {
    return CompareRows(A, B) < 0;
  });
  if (L == 0 && R == RowCount() - 1) FRowsSorted = true;
}

// ------------------------------------------------------------------------------ record numbers

int TMemTable::GetRecordCount() {
  return IsFiltering() ? -1 : RowCount();
}

int TMemTable::GetRecNo() {
  CheckActive();
  if (FDirectRecNo != 0) return FDirectRecNo;
  UpdateCursorPos();
  if (FCursorIndex == -1 && RowCount() > 0) return 1;
  return FCursorIndex + 1;
}

void TMemTable::SetRecNo(int Value) {
  if (Value < 1 || Value > RowCount()) return;
  // A pending edit is posted or cancelled first; re-reading the buffers would drop it unseen.
  CheckBrowseMode();
  FCursorIndex = Value - 1;
  Resync(0);
}

bool TMemTable::IsSequenced() {
  return !IsFiltering();
}

// ------------------------------------------------------------------------------ bookmarks

bool TMemTable::BookmarkValid(const TBookmarkStr& Bookmark) {
  if (!FCursorIsOpen || Bookmark.size() < 4) return false;
  const int32_t Id = Load<int32_t>(reinterpret_cast<const uint8_t*>(Bookmark.data()));
  return Id > INT32_MIN && Id <= FLastRecordId;
}

int TMemTable::CompareBookmarks(const TBookmarkStr& Bookmark1, const TBookmarkStr& Bookmark2) {
  const bool Has1 = Bookmark1.size() >= 4, Has2 = Bookmark2.size() >= 4;
  if (!Has1 || !Has2) return Has1 ? 1 : (Has2 ? -1 : 0);
  return Order(Load<int32_t>(reinterpret_cast<const uint8_t*>(Bookmark1.data())),
               Load<int32_t>(reinterpret_cast<const uint8_t*>(Bookmark2.data())));
}

void TMemTable::InternalGotoBookmark(const void* Bookmark) {
  const int32_t Id = Load<int32_t>(static_cast<const uint8_t*>(Bookmark));
  // The cursor usually stands on the row already.
  if (FCursorIndex >= 0 && FCursorIndex < RowCount() && FRows.At(FCursorIndex)->RecordId() == Id)
    return;
  TMemoryRecord* Row = FindRowById(Id);
  if (!Row) return;
  const int Saved = FCursorIndex;
  FCursorIndex = FRows.IndexOf(Row);
  if (IsFiltering() && !AcceptsCurrentRow()) FCursorIndex = Saved;
}

void TMemTable::InternalSetToRecord(TRecordBuffer Buffer) {
  InternalGotoBookmark(Buffer + FBookmarkInfoOffset);
}

// ------------------------------------------------------------------------------ Locate, Lookup

bool TMemTable::RowMatches(const std::vector<TField*>& Fields, const Variant& KeyValues,
                           TLocateOptions Options) {
  auto Matches = [Options](TField* Field, const Variant& Key) {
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

int TMemTable::IntegerKeyLowerBound(const TSlotInfo& Slot, int64_t Key, int Hint) {
  const int Offset = Slot.Offset;
  const TFieldType Type = Slot.DataType;
  // Whether a row sorts before every row holding Key.
  auto Before = [&](const TMemoryRecord* Row) {
    const uint8_t* Value = Row->Data() + Offset;
    if (!rowlayout::HoldsValue(Value, Type)) return !FIndexDescending;
    const int64_t V = SlotInteger(Value + 1, Type);
    return FIndexDescending ? V > Key : V < Key;
  };
  // The hint, and the place after it: a row between the last answer and this one is common
  // when keys arrive mostly in order.
  if (Hint >= 0 && Hint <= RowCount()) {
    if (IsLowerBound(Hint, Before)) return Hint;
    if (Hint < RowCount() && IsLowerBound(Hint + 1, Before)) return Hint + 1;
  }
  if (FRows.Keyed() && FKeySlotOffset == Offset && Key >= INT32_MIN && Key <= INT32_MAX) {
    const int32_t Sought = ValueKey(static_cast<int32_t>(Key));
    const int Low = FRows.LowerBoundByKey(Sought);
    if (KeysDecide(Sought) || IsLowerBound(Low, Before)) return Low;
  }
  return FRows.LowerBound(Before);
}

bool TMemTable::RowHoldsInteger(int Index, const TSlotInfo& Slot, int64_t Key) const {
  const uint8_t* Value = FRows.At(Index)->FData + Slot.Offset;
  return rowlayout::HoldsValue(Value, Slot.DataType) &&
         SlotInteger(Value + 1, Slot.DataType) == Key;
}

int TMemTable::FindByIndex(const TField* Field, const Variant& Key, bool& Usable) {
  // Binary search for the first row with Key, on an unfiltered list known to be sorted by a
  // leading integer index field: the first such row in table order is the one a scan from the
  // first row would find.
  Usable = false;
  if (IsFiltering() || !FHasIndexFields || !RowsKnownSorted() || FIndexFields.empty() ||
      FIndexFields[0] != Field || !VarIsOrdinal(Key))
    return -1;
  const TSlotInfo* S = SlotInfo(Field);
  if (!S || !IsIntegerType(S->DataType) || Field->FieldKind() != fkData) return -1;
  Usable = true;
  const int64_t K = Key.IntValue();
  const int Low = IntegerKeyLowerBound(*S, K, -1);
  return Low < RowCount() && RowHoldsInteger(Low, *S, K) ? Low : -1;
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
  const int SavedCursor = FCursorIndex;
  struct TRestore {
    TMemTable& T;
    TRecordBuffer& Copy;
    int Cursor;
    ~TRestore() {
      T.FScanBuffer = nullptr;
      T.FScanIsRowData = false;
      T.FScanRow = nullptr;
      T.FCursorIndex = Cursor;
      if (Copy) T.FreeRecordBuffer(Copy);
    }
  } Restore{*this, Copy, SavedCursor};
  const bool Filtering = IsFiltering();
  for (int I = 0; I < RowCount(); ++I) {
    if (Filtering) {
      FCursorIndex = I;
      if (!AcceptsCurrentRow()) continue;
    }
    TMemoryRecord* Row = FRows.At(I);
    if (DataOnly) {
      FScanBuffer = Row->FData;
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
  TDisableControlsGuard Guard(*this);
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
  TDisableControlsGuard Guard(*this);
  CheckBrowseMode();
  if (Bof() && Eof()) return Result;
  std::vector<TField*> Fields;
  GetFieldList(Fields, KeyFields);
  if (RowMatches(Fields, KeyValues, 0)) return GetFieldValue(ResultFields);
  const int Index = FindMatch(Fields, KeyValues, 0);
  if (Index < 0) return Result;
  // The values are read from a copy of the row: the cursor would come straight back anyway.
  TRecordBuffer Copy = AllocRecordBuffer();
  struct TRestore {
    TMemTable& T;
    TRecordBuffer& Copy;
    ~TRestore() {
      T.FScanBuffer = nullptr;
      T.FreeRecordBuffer(Copy);
    }
  } Restore{*this, Copy};
  CopyRowToBuffer(FRows.At(Index), Copy);
  FScanBuffer = Copy;
  return GetFieldValue(ResultFields);
}

// ------------------------------------------------------------------------------ by record number

void TMemTable::GetRecordValue(int RecNo, std::string_view FieldName, Variant& Value) {
  TDirectRecNoScope Scope(*this);
  if (RecNo != 0) FRows.At(RecNo - 1);  // the list's range error, before any field is read
  Scope.Set(RecNo);
  TField* Field = FLastValueField;
  if (!Field || FieldName != FLastValueFieldName) {
    Field = FieldByName(FieldName);
    FLastValueFieldName = FieldName;
    FLastValueField = Field;
  }
  if (Field->FieldKind() != fkData) throw Exception(SMemCalcFieldValue);
  // A search reads every row in turn: start loading a few rows ahead.
  if (RecNo > 0) {
    if (const TSlotInfo* S = SlotInfo(Field)) PrefetchRow(RecNo - 1 + 4, S);
    if (RecNo + 7 < RowCount()) __builtin_prefetch(FRows.At(RecNo + 7));
  }
  Field->AsVariantInto(Value);
}

std::string TMemTable::GetRecordText(int RecNo, TField* Field, bool DisplayText) {
  if (!Field || Field->DataSet() != this)
    DatabaseErrorFmt(SMemForeignField, Field ? Field->DisplayName() : std::string());
  TDirectRecNoScope Scope(*this);
  if (RecNo != 0) FRows.At(RecNo - 1);  // the list's range error, before any field is read
  Scope.Set(RecNo);
  return DisplayText ? Field->DisplayText() : Field->Text();
}

const TMemTable::TSlotInfo& TMemTable::ReadableSlot(const TField* Field, bool (*Accept)(TFieldType),
                                                    const char* Message) const {
  const TSlotInfo* S =
      Field && Field->DataSet() == this && Field->FieldKind() == fkData ? SlotInfo(Field) : nullptr;
  if (!S || !Accept(S->DataType))
    DatabaseErrorFmt(Message, Field ? Field->DisplayName() : std::string());
  return *S;
}

std::string_view TMemTable::RecordText(int RecNo, const TField* Field) const {
  const TSlotInfo& S = ReadableSlot(Field, rowlayout::IsNarrowTextType, SMemNotTextField);
  const uint8_t* Slot = FRows.At(RecNo - 1)->FData + S.Offset;
  if (!rowlayout::HoldsValue(Slot, S.DataType)) return {};
  // What a read of the field would copy, cut where the field cuts it.
  const size_t Limit = static_cast<size_t>(std::max(std::min(S.ReadSize, Field->Size()), 0));
  return std::string_view(reinterpret_cast<const char*>(Slot + 1),
                          rowlayout::TextLength(Slot + 1, Limit));
}

std::optional<int64_t> TMemTable::RecordInteger(int RecNo, const TField* Field) const {
  const TSlotInfo& S = ReadableSlot(Field, IsIntegerType, SMemNotIntegerField);
  const uint8_t* Slot = FRows.At(RecNo - 1)->FData + S.Offset;
  if (!rowlayout::HoldsValue(Slot, S.DataType)) return std::nullopt;
  return SlotInteger(Slot + 1, S.DataType);
}

int TMemTable::FindRecNo(const TField* Field, int64_t Key, int Current, int Hint) {
  CheckActive();
  const TSlotInfo* S = &ReadableSlot(Field, IsIntegerType, SMemNotIntegerField);
  const int Count = RowCount();
  if (Current >= 1 && Current <= Count && RowHoldsInteger(Current - 1, *S, Key)) return Current;
  if (FHasIndexFields && RowsKnownSorted() && FIndexFields[0] == Field) {
    if (Hint < 1 || Hint > Count) Hint = Current + 1;
    const int Low = IntegerKeyLowerBound(*S, Key, Hint >= 1 && Hint <= Count ? Hint - 1 : -1);
    return Low < Count && RowHoldsInteger(Low, *S, Key) ? Low + 1 : 0;
  }
  for (int Index = 0; Index < Count; ++Index) {
    PrefetchRow(Index + 8, S);
    if (RowHoldsInteger(Index, *S, Key)) return Index + 1;
  }
  return 0;
}

void TMemTable::BeginEditInPlace(int RecNo) {
  CheckActive();
  // A pending edit is posted or cancelled first, as by a move; it would hide the change.
  CheckBrowseMode();
  if (!FAllowedOperations.Contains(TAllowedOperation::opEdit)) Abort();
  if (FDirectRecNo != 0) DatabaseError(SMemNestedEditInPlace);
  FRows.At(RecNo - 1);  // the list's range error, before anything changes
  LockAccess();
  FDirectRecNo = RecNo;
  FEditingInPlace = true;
}

void TMemTable::BeginAppendInPlace() {
  CheckActive();
  CheckBrowseMode();
  if (!FAllowedOperations.Contains(TAllowedOperation::opInsert)) Abort();
  if (FDirectRecNo != 0) DatabaseError(SMemNestedEditInPlace);
  // Listed at the end with a new record ID, all null; EndEditInPlace puts it in order, so the
  // order stays known.
  const bool Sorted = FRowsSorted;
  TMemoryRecord* Row = AppendRow();
  FRowsSorted = Sorted;
  FillAutoIncFields(Row->FData);
  FRows.RefreshKey(RowCount() - 1);
  LockAccess();
  FDirectRecNo = RowCount();
  FEditingInPlace = true;
}

void TMemTable::DropAppendedRow() noexcept {
  TMemoryRecord* Row = FRows.At(FDirectRecNo - 1);
  FDirectRecNo = 0;
  FEditingInPlace = false;
  UnlockAccess();
  // The row was the last to get an ID: the ID goes back, as a cancelled insert never took one.
  const int32_t Id = Row->RecordId();
  delete Row;
  FLastRecordId = RowCount() == 0 ? INT32_MIN : Id - 1;
}

void TMemTable::EndEditInPlace(bool Appended) {
  const int Index = FDirectRecNo - 1;
  FDirectRecNo = 0;
  FEditingInPlace = false;
  UnlockAccess();
  TMemoryRecord* Row = FRows.At(Index);
  FRows.RefreshKey(Index);
  bool Reread = IsFiltering();
  // A new row goes where a post puts it, before the rows with an equal key; an edited one
  // moves only when it breaks the order, as an edit's post moves it.
  if (FHasIndexFields && (Appended ? Index > 0 && CompareRows(FRows.At(Index - 1), Row) >= 0
                                   : RowIsOutOfOrder(Index))) {
    // The row goes to its place in index order; the cursor stays on its own row (the one the
    // active buffer shows: reading the window may have left the cursor elsewhere).
    if (WindowRecordCount() > 0) UpdateCursorPos();
    TMemoryRecord* CursorRow =
        FCursorIndex >= 0 && FCursorIndex < RowCount() ? FRows.At(FCursorIndex) : nullptr;
    FRows.Remove(Index);
    const int Place = SearchRowPosition(Row);
    PlaceRow(Row, Place == RowCount() ? -1 : Place, false);
    if (CursorRow) FCursorIndex = FRows.IndexOf(CursorRow);
    CursorPosChanged();
    Reread = true;
  }
  // Buffers that show the row are re-read; under a filter the row may have come or gone. A
  // window that shows no row gets the cursor on this one.
  if (WindowRecordCount() == 0) {
    FCursorIndex = FRows.IndexOf(Row);
    Reread = true;
  }
  for (int I = 0; !Reread && I < WindowRecordCount(); ++I) {
    int32_t Id;
    GetBookmarkData(BufferAt(I), &Id);
    Reread = Id == Row->RecordId();
  }
  // Resync announces the dataset change itself.
  if (Reread && State() == dsBrowse) Resync(0);
}

void TMemTable::GetColumnSumAt(int FieldIndex, Variant& Value) {
  CheckActive();
  TField* Field = Fields()[FieldIndex];
  const TFieldType T = Field->DataType();
  const bool IsFloat = T == ftFloat || T == ftCurrency;
  if (!IsFloat && T != ftSmallint && T != ftInteger && T != ftWord && T != ftLargeint)
    throw EDatabaseError(FormatMessage(SMemSumTypeUnsupported, FieldIndex));
  if (RowCount() == 0) {
    Value = Variant::Null();
    return;
  }
  int64_t IntSum = 0;
  long double FloatSum = 0;
  bool IntOverflow = false;
  {
    TDirectRecNoScope Scope(*this);
    for (int RecNo = 1; RecNo <= RowCount(); ++RecNo) {
      Scope.Set(RecNo);
      if (Field->FieldKind() != fkData)
        throw EDatabaseError(FormatMessage(SMemSumNotData, FieldIndex));
      if (Field->IsNull()) continue;
      if (IsFloat) {
        FloatSum += Field->AsFloat();
      } else {
        const int64_t V = Field->AsLargeInt();
        // Past the 64-bit range the sum goes on as a float.
        int64_t Next;
        if (IntOverflow || __builtin_add_overflow(IntSum, V, &Next)) {
          if (!IntOverflow) FloatSum = static_cast<long double>(IntSum);
          IntOverflow = true;
          FloatSum += static_cast<long double>(V);
        } else {
          IntSum = Next;
        }
      }
    }
  }
  if (IsFloat || IntOverflow)
    Value = Variant(static_cast<double>(IsFloat ? FloatSum : FloatSum));
  else if (IntSum >= INT32_MIN && IntSum <= INT32_MAX)
    Value = Variant(static_cast<int32_t>(IntSum));
  else
    Value = Variant(static_cast<double>(IntSum));
}

void TMemTable::GetColumnSum(std::string_view FieldName, Variant& Value) {
  CheckActive();
  GetColumnSumAt(FieldByName(FieldName)->Index(), Value);
}

void TMemTable::GetExtremeValue(std::string_view FieldName, bool WantMax, Variant& Value) {
  CheckActive();
  TField* Field = FieldByName(FieldName);
  Value = Variant::Null();
  TDirectRecNoScope Scope(*this);
  for (int RecNo = 1; RecNo <= RowCount(); ++RecNo) {
    Scope.Set(RecNo);
    // A stored row has no calculated area to read such a field from.
    if (Field->FieldKind() != fkData)
      throw EDatabaseError(FormatMessage(SMemExtremeNotData, Field->Index()));
    if (Field->IsNull()) continue;
    Variant V = Field->AsVariant();
    if (VarIsNull(Value))
      Value = std::move(V);
    else if (WantMax ? VarCompare(Value, V) == vrLessThan : VarCompare(Value, V) == vrGreaterThan)
      Value = std::move(V);
  }
}

}  // namespace vellum
