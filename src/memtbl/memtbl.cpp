// TMemTable: creation and destruction, opening and closing, stepping over the rows, posting,
// deleting and the operation rights.
#include <algorithm>
#include <cstring>
#include <memory>

#include "memtbl/memtbl.h"
#include "memtbl/rowstore.h"
#include "rtl/errordisplay.h"

namespace vellum {

TMemTable::TMemTable() = default;

TMemTable::~TMemTable() {
  // The framework's destructor cannot reach these hooks any more, so the table closes here.
  try {
    Close();
  } catch (const std::exception& E) {
    ShowException(E);
  }
  DropAllRows();
  // Rows attached without a place outlive the table as detached rows.
  for (TMemoryRecord* Row : std::vector<TMemoryRecord*>(FUnlistedRows)) Row->AttachTo(nullptr);
  DropSharedNullRow();
}

// ------------------------------------------------------------------------------ open and close

void TMemTable::OpenCursor(bool InfoQuery) {
  if (!InfoQuery) {
    if (FieldCount() > 0) FieldDefs().Clear();
    if (FieldDefs().IsEmpty()) {
      for (TField* F : FieldList()) {
        if (F->FieldKind() != fkData) continue;
        const TFieldType T = F->DataType();
        if (!((T >= ftString && T <= ftTypedBinary) || (T >= ftFixedChar && T <= ftADT)))
          DatabaseErrorFmt(SMemUnknownFieldType, F->DisplayName());
      }
      InitFieldDefsFromFields();
    }
    // Refuses sizes no row or buffer can hold, and a layout the 16-bit offsets cannot address.
    CheckFieldSizes();
    FLayout.LayOut(FieldDefList());
  }
  FCursorIsOpen = true;
  TDataSet::OpenCursor(InfoQuery);
}

void TMemTable::InternalOpen() {
  FLastValueField = nullptr;
  SetBookmarkSize(4);
  if (DefaultFields()) CreateFields();
  BindFields(true);
  FLayout.LayOut(FieldDefList());
  FBookmarkInfoOffset = DataAreaSize() + CalcFieldsSize();
  const int Align = static_cast<int>(alignof(std::string));
  FBlobSlotsOffset = (FBookmarkInfoOffset + 5 + Align - 1) / Align * Align;
  FBufferSize = FBlobSlotsOffset + BlobFieldCount() * static_cast<int>(sizeof(std::string));
  FLayout.Bind(FieldList(), FieldDefList());
  for (std::vector<uint8_t>* View : {&FFilterView, &FScanView, &FDirectView, &FEditArea})
    View->assign(static_cast<size_t>(DataAreaSize()), 0);
  RenewRowBlocks();
  LoadPendingRecords();
  RebuildMasterCondition();
  RebuildFilterExpression();
  FCursorIndex = -1;
  FOrder.SetSorted(RowCount() <= 1);
  if (!FIndexFieldNames.empty()) FIndexCaseInsensitive = true;
  ApplyIndexFieldNames();
}

void TMemTable::InternalClose() {
  DropAllRows();
  FNextAutoInc = 1;
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  DropIndexFields();
  FLayout.Unbind();
  FLastValueField = nullptr;
  FCursorIsOpen = false;
}

void TMemTable::InternalInitFieldDefs() {}

bool TMemTable::IsCursorOpen() {
  return FCursorIsOpen;
}

void TMemTable::InternalHandleException(const std::exception& E) {
  ShowException(E);
}

void TMemTable::ClearAllRows() {
  if (!Active()) return;
  Cancel();
  DropAllRows();
  ClearBuffers();
  DataEvent(deDataSetChange, 0);
}

void TMemTable::OpenEmpty() {
  if (Active())
    ClearAllRows();
  else
    Open();
}

// ------------------------------------------------------------------------------ navigation

void TMemTable::InternalFirst() {
  FCursorIndex = -1;
}

void TMemTable::InternalLast() {
  FCursorIndex = RowCount();
}

TGetResult TMemTable::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) {
  const int Count = RowCount();
  const bool Filtering = IsFiltering();
  auto Passes = [&] { return !Filtering || AcceptsCurrentRow(); };
  TGetResult Result = grOK;
  switch (GetMode) {
    case gmCurrent:
      if (FCursorIndex < 0 || FCursorIndex >= Count || !Passes()) Result = grError;
      break;
    case gmNext:
      if (FCursorIndex >= Count - 1) {
        Result = grEOF;
      } else {
        do {
          ++FCursorIndex;
        } while (FCursorIndex < Count && !Passes());
        if (FCursorIndex >= Count) {
          Result = grEOF;
          FCursorIndex = Count - 1;
        }
      }
      break;
    case gmPrior:
      if (FCursorIndex <= 0) {
        Result = grBOF;
        FCursorIndex = -1;
      } else {
        do {
          --FCursorIndex;
        } while (FCursorIndex >= 0 && !Passes());
        if (FCursorIndex < 0) {
          Result = grBOF;
          FCursorIndex = -1;
        }
      }
      break;
  }
  // A walk meets rows in its order, not in the order they lie in memory (by size and by
  // arrival): loading the ones it reaches next hides the wait. The rows of a small table stay
  // in the processor's cache, where asking costs more than it saves.
  constexpr int PrefetchDistance = 4;
  constexpr int CachedRows = 1 << 16;
  if (Result == grOK && GetMode != gmCurrent && Count > CachedRows) {
    const int Step = GetMode == gmNext ? PrefetchDistance : -PrefetchDistance;
    PrefetchRow(FCursorIndex + Step);
    // The row object itself is loaded before its data: further ahead.
    const int Ahead = FCursorIndex + 2 * Step;
    if (Ahead >= 0 && Ahead < RowCount()) __builtin_prefetch(FRows.At(Ahead));
  }
  if (Result == grOK)
    CopyRowToBuffer(FRows.At(FCursorIndex), Buffer);
  else if (Result == grError && DoCheck)
    DatabaseError(SMemNoDataFound);
  return Result;
}

bool TMemTable::GetCurrentRecord(TRecordBuffer Buffer) {
  if (RowCount() == 0 || IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return false;
  UpdateCursorPos();
  if (FCursorIndex < 0 || FCursorIndex >= RowCount()) return false;
  FLayout.RowToArea(Buffer, FRows.At(FCursorIndex)->FData, false);
  return true;
}

// ------------------------------------------------------------------------------ posting

void TMemTable::InternalPost() {
  // The framework posts the active buffer; the cursor must stand on its row (a grid may have
  // read other rows since).
  UpdateCursorPos();
  if (State() == dsEdit) {
    // The edit belongs to the row whose record ID the buffer carries. Aligning the cursor keeps
    // it off a row the filter now hides, which would leave it on another row: storing there
    // would overwrite that row with this one's values.
    int32_t Id;
    std::memcpy(&Id, ActiveBuffer() + FBookmarkInfoOffset, sizeof Id);
    if (FCursorIndex < 0 || FCursorIndex >= RowCount() ||
        FRows.At(FCursorIndex)->RecordId() != Id) {
      TMemoryRecord* Edited = FindRowById(Id);
      if (!Edited) DatabaseError(SMemNoDataFound);
      FCursorIndex = FRows.IndexOf(Edited);
    }
    StoreBuffer(ActiveBuffer(), FCursorIndex);
    const int Edited = FCursorIndex;
    if (FHasIndexFields && FOrder.Settle(Edited, false, FCursorIndex) != Edited) CursorPosChanged();
  } else {
    // A new row: at the cursor, or at the end when the cursor stands past the last row.
    InternalAddRecord(ActiveBuffer(), FCursorIndex >= RowCount());
  }
}

void TMemTable::InternalAddRecord(TRecordBuffer Buffer, bool Append) {
  if (FHasIndexFields) {
    // As a posted insert: the new row goes before the rows with an equal key and every other
    // row keeps its place. Sorting all of them for each row added would cost a sort per row,
    // and an unstable one would reorder rows that already share a key.
    std::unique_ptr<TMemoryRecord> Row(new TMemoryRecord(this, false));
    CopyBufferToRow(Row.get(), Buffer);
    FCursorIndex = FOrder.PlaceOf(Row.get());
    PlaceRow(Row.get(), FCursorIndex, true);
    Row.release();
    CursorPosChanged();
    return;
  }
  if (Append) {
    AppendRow();
    FCursorIndex = RowCount() - 1;
  } else {
    const int Index = std::max(FCursorIndex, 0);
    InsertRow(Index);
    FCursorIndex = Index;
  }
  StoreBuffer(Buffer, FCursorIndex);
}

void TMemTable::InternalDelete() {
  UpdateCursorPos();
  if (FCursorIndex < 0 || FCursorIndex >= RowCount()) return;
  delete FRows.At(FCursorIndex);
  if (FCursorIndex >= RowCount()) --FCursorIndex;
  if (IsFiltering())
    while (FCursorIndex >= 0 && !AcceptsCurrentRow()) --FCursorIndex;
  if (RowCount() == 0) FLastRecordId = INT32_MIN;
}

// ------------------------------------------------------------------------------ operation rights

void TMemTable::DoBeforeInsert() {
  if (!FAllowedOperations.Contains(TAllowedOperation::opInsert)) Abort();
  TDataSet::DoBeforeInsert();
}

void TMemTable::DoBeforeEdit() {
  if (!FAllowedOperations.Contains(TAllowedOperation::opEdit)) Abort();
  TDataSet::DoBeforeEdit();
}

void TMemTable::DoBeforeDelete() {
  if (!FAllowedOperations.Contains(TAllowedOperation::opDelete)) Abort();
  TDataSet::DoBeforeDelete();
}

}  // namespace vellum
