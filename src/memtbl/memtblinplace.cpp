// TMemTable: work on stored rows by record number, in place: the reads (GetRecordValue, a
// field's text, a text's bytes, an integer), the prefetch ahead of them, finding a row by an
// integer key and editing or appending a row where it is stored; and the access lock that
// serialises the reads of several threads.
#include <algorithm>
#include <memory>
#include <mutex>

#include "memtbl/memtbl.h"
#include "memtbl/memtbl_internal.h"
#include "memtbl/rowstore.h"

namespace vellum {

// ------------------------------------------------------------------------------ reads by record
// number

void TMemTable::GetRecordValue(int RecNo, std::string_view FieldName, Variant& Value) {
  const auto Restore = EnterDirectRecNo();
  if (RecNo != 0) FRows.At(RecNo - 1);  // the list's range error, before any field is read
  FDirectRecNo = RecNo;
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

void TMemTable::GetRecordValue(int RecNo, TField* Field, Variant& Value) {
  if (!Field || Field->DataSet() != this)
    DatabaseErrorFmt(SMemForeignField, Field ? Field->DisplayName() : std::string());
  const auto Restore = EnterDirectRecNo();
  if (RecNo != 0) FRows.At(RecNo - 1);  // the list's range error, before any field is read
  FDirectRecNo = RecNo;
  if (Field->FieldKind() != fkData) throw Exception(SMemCalcFieldValue);
  Field->AsVariantInto(Value);
}

std::string TMemTable::GetRecordText(int RecNo, TField* Field, bool DisplayText) {
  if (!Field || Field->DataSet() != this)
    DatabaseErrorFmt(SMemForeignField, Field ? Field->DisplayName() : std::string());
  const auto Restore = EnterDirectRecNo();
  if (RecNo != 0) FRows.At(RecNo - 1);  // the list's range error, before any field is read
  FDirectRecNo = RecNo;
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
  const TSlotInfo& S = ReadableSlot(Field, TRowLayout::IsNarrowTextType, SMemNotTextField);
  const uint8_t* Row = FRows.At(RecNo - 1)->FData;
  if (!FLayout.RowHoldsValue(Row, S)) return {};
  // What a read of the field would copy, cut where the field cuts it.
  return FLayout.RowText(Row, S, std::min(S.ReadSize, Field->Size()));
}

std::optional<int64_t> TMemTable::RecordInteger(int RecNo, const TField* Field) const {
  const TSlotInfo& S = ReadableSlot(Field, TRowLayout::IsIntegerType, SMemNotIntegerField);
  const uint8_t* Row = FRows.At(RecNo - 1)->FData;
  if (!FLayout.RowHoldsValue(Row, S)) return std::nullopt;
  return FLayout.RowInteger(Row, S);
}

int32_t TMemTable::GetRecordId(int RecNo) const {
  return FRows.At(RecNo - 1)->RecordId();
}

int TMemTable::RecNoOfRecordId(int32_t RecordId) const noexcept {
  const TMemoryRecord* Row = FindRowById(RecordId);
  return Row ? FRows.IndexOf(Row) + 1 : 0;
}

int TMemTable::RecNoOfOccurrence(const TField* Field, int64_t Key, int Occurrence, int Hint) {
  const TSlotInfo& S = ReadableSlot(Field, TRowLayout::IsIntegerType, SMemNotIntegerField);
  if (Occurrence < 1) return 0;
  // The record IDs of the rows holding Key, with their places.
  std::vector<std::pair<int32_t, int>> Holding;
  const int Count = RowCount();
  if (!LeadsKnownOrder(Field)) {
    // Rows in another order: every row would be read for each question.
    if (!FOccurrences.Knows(&S)) {
      FOccurrences.Start(static_cast<size_t>(Count));
      for (int Index = 0; Index < Count; ++Index) {
        if (Index + ScanRowAhead < Count) __builtin_prefetch(FRows.At(Index + ScanRowAhead));
        PrefetchRow(Index + ScanTextAhead, &S);
        const TMemoryRecord* Row = FRows.At(Index);
        if (FLayout.RowHoldsValue(Row->FData, S))
          FOccurrences.Add(FLayout.RowInteger(Row->FData, S), Row->RecordId());
      }
      FOccurrences.Finish(&S);
    }
    const std::optional<int32_t> Id = FOccurrences.Nth(Key, Occurrence);
    return Id ? RecNoOfRecordId(*Id) : 0;
  }
  int From = FOrder.FirstHolding(S, Key, Hint >= 1 && Hint <= Count ? Hint - 1 : -1);
  int To = From;
  while (To < Count && FOrder.Holds(To, S, Key)) ++To;
  for (int Index = From; Index < To; ++Index) {
    if (To - From > ScanTextAhead) PrefetchRow(Index + ScanTextAhead, &S);
    if (FOrder.Holds(Index, S, Key)) Holding.emplace_back(FRows.At(Index)->RecordId(), Index);
  }
  if (static_cast<size_t>(Occurrence) > Holding.size()) return 0;
  const auto Nth = Holding.begin() + (Occurrence - 1);
  std::nth_element(Holding.begin(), Nth, Holding.end());
  if (Hint > 0) {
    PrefetchRow(To + KeyRowAhead);
    if (To + KeyRecordAhead < Count) __builtin_prefetch(FRows.At(To + KeyRecordAhead));
  }
  return Nth->second + 1;
}

void TMemTable::PrefetchRecord(int RecNo, std::initializer_list<const TField*> Fields) {
  if (RecNo < 1 || RecNo > FRows.Count()) return;
  const TMemoryRecord* Row = FRows.At(RecNo - 1);
  if (Fields.size() == 0) {
    __builtin_prefetch(Row);
    return;
  }
  for (const TField* Field : Fields)
    if (const TSlotInfo* S = Field ? SlotInfo(Field) : nullptr) PrefetchRow(RecNo - 1, S);
}

// ------------------------------------------------------------------------------ edits in place

int TMemTable::FindRecNo(const TField* Field, int64_t Key, int Current, int Hint) {
  CheckActive();
  const TSlotInfo* S = &ReadableSlot(Field, TRowLayout::IsIntegerType, SMemNotIntegerField);
  const int Count = RowCount();
  if (Current >= 1 && Current <= Count && FOrder.Holds(Current - 1, *S, Key)) return Current;
  if (LeadsKnownOrder(Field)) {
    if (Hint < 1 || Hint > Count) Hint = Current + 1;
    const int Low = FOrder.FirstHolding(*S, Key, Hint >= 1 && Hint <= Count ? Hint - 1 : -1);
    return Low < Count && FOrder.Holds(Low, *S, Key) ? Low + 1 : 0;
  }
  for (int Index = 0; Index < Count; ++Index) {
    PrefetchRow(Index + 8, S);
    if (FOrder.Holds(Index, *S, Key)) return Index + 1;
  }
  return 0;
}

void TMemTable::BeginEditInPlace(int RecNo) {
  CheckActive();
  // A pending edit is posted or cancelled first, as by a move; it would hide the change.
  CheckBrowseMode();
  if (!FAllowedOperations.Contains(TAllowedOperation::opEdit)) Abort();
  if (FDirectRecNo != 0) DatabaseError(SMemNestedEditInPlace);
  const TMemoryRecord* Row = FRows.At(RecNo - 1);  // the list's range error, before anything
  LockAccess();
  // The fields write the row's whole data area, which goes back into the row when the edit
  // ends.
  FLayout.RowToArea(FEditArea.data(), Row->FData, true);
  FDirectRecNo = FEditRecNo = RecNo;
  SetEditingInPlace(true);
}

void TMemTable::BeginAppendInPlace() {
  CheckActive();
  CheckBrowseMode();
  if (!FAllowedOperations.Contains(TAllowedOperation::opInsert)) Abort();
  if (FDirectRecNo != 0) DatabaseError(SMemNestedEditInPlace);
  // Listed at the end with a new record ID, all null; EndEditInPlace puts it in order, so the
  // order stays known.
  const bool Sorted = FOrder.Sorted();
  TMemoryRecord* Row = AppendRow();
  FOrder.SetSorted(Sorted);
  FLayout.ClearArea(FEditArea.data());
  const int32_t AutoInc = FNextAutoInc;
  FillAutoIncFields(FEditArea.data());
  if (FNextAutoInc != AutoInc) {
    StoreArea(Row, FEditArea.data());
    FRows.RefreshKey(RowCount() - 1);
  }
  LockAccess();
  FDirectRecNo = FEditRecNo = RowCount();
  SetEditingInPlace(true);
}

void TMemTable::DropAppendedRow() noexcept {
  TMemoryRecord* Row = FRows.At(FDirectRecNo - 1);
  FDirectRecNo = 0;
  SetEditingInPlace(false);
  UnlockAccess();
  // The row was the last to get an ID: the ID goes back, as a cancelled insert never took one.
  const int32_t Id = Row->RecordId();
  delete Row;
  FLastRecordId = RowCount() == 0 ? INT32_MIN : Id - 1;
}

void TMemTable::EndEditInPlace(bool Appended) {
  const int Index = FDirectRecNo - 1;
  FDirectRecNo = 0;
  SetEditingInPlace(false);
  UnlockAccess();
  TMemoryRecord* Row = FRows.At(Index);
  StoreArea(Row, FEditArea.data());
  FRows.RefreshKey(Index);
  bool Reread = IsFiltering();
  // A new row goes where a post puts it, before the rows with an equal key; an edited one
  // moves only when it breaks the order, as an edit's post moves it.
  if (FHasIndexFields && FOrder.OutOfPlace(Index, Appended)) {
    // The row goes to its place in index order; the cursor stays on its own row (the one the
    // active buffer shows: reading the window may have left the cursor elsewhere).
    if (WindowRecordCount() > 0) UpdateCursorPos();
    FOrder.Settle(Index, Appended, FCursorIndex);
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
  if (!Reread && Appended) Reread = WindowTakesNewRow(FRows.IndexOf(Row));
  // Resync re-reads around the cursor, which reading the window may have left on another row
  // than the one shown; it announces the dataset change itself.
  if (Reread && State() == dsBrowse) {
    CursorToActiveRow();
    Resync(0);
  }
}

void TMemTable::CursorToActiveRow() {
  if (WindowRecordCount() == 0) return;
  int32_t Id;
  GetBookmarkData(ActiveBuffer(), &Id);
  if (const TMemoryRecord* Row = FindRowById(Id)) FCursorIndex = FRows.IndexOf(Row);
}

bool TMemTable::WindowTakesNewRow(int Index) {
  // A window with room to spare, or standing at an end, has shown every row up to that end;
  // a new row past the end belongs in it, and Eof or Bof would otherwise keep a walk from it.
  if (WindowRecordCount() < BufferCount() || Eof() || Bof()) return true;
  auto PositionOf = [this](int Buffer) {
    int32_t Id;
    GetBookmarkData(BufferAt(Buffer), &Id);
    const TMemoryRecord* Shown = FindRowById(Id);
    return Shown ? FRows.IndexOf(Shown) : -1;
  };
  const int First = PositionOf(0), Last = PositionOf(WindowRecordCount() - 1);
  return First < 0 || Last < 0 || (First < Index && Index < Last);
}

// ------------------------------------------------------------------------------ access lock

void TMemTable::SetMultithreaded(bool Value) {
  if (Value && !FAccessLock)
    FAccessLock = std::make_unique<std::recursive_mutex>();
  else if (!Value && FAccessLock)
    FAccessLock.reset();
}

void TMemTable::LockAccess() {
  if (FAccessLock) FAccessLock->lock();
}

void TMemTable::UnlockAccess() noexcept {
  if (FAccessLock) FAccessLock->unlock();
}

}  // namespace vellum
