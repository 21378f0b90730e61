// TMemoryRecord and TMemTable's rows, record IDs, record buffers and field values: rows attach
// to the table with data areas laid out by the table's TRowLayout, and field access reads and
// writes the values of the buffer it works on through that layout.
#include <algorithm>
#include <cstring>
#include <new>

#include "memtbl/blockpool.h"
#include "memtbl/memtbl.h"
#include "memtbl/rowstore.h"
#include "rtl/convert.h"

namespace vellum {

namespace {

// Calculated texts in slots larger than this are read only up to their terminating zero.
constexpr int LongTextSlot = 8192;
constexpr int BookmarkInfoSize = 5;  // record ID and flag

}  // namespace

// ------------------------------------------------------------------------------ TMemoryRecord

namespace {

// Never destroyed: a row may outlive any other static object.
TSharedBlockPool& RowObjects() {
  static TSharedBlockPool& Pool = *new TSharedBlockPool(sizeof(TMemoryRecord));
  return Pool;
}

}  // namespace

void* TMemoryRecord::operator new(size_t) {
  return RowObjects().Allocate();  // the class is final: every row has its size
}

void TMemoryRecord::operator delete(void* Row) noexcept {
  RowObjects().Release(Row);
}

TMemoryRecord::TMemoryRecord(TMemTable* Table, bool Attach) {
  AttachTo(Table, Attach);
}

TMemoryRecord::~TMemoryRecord() {
  AttachTo(nullptr);
}

std::vector<std::string>& TMemoryRecord::BlobValues() {
  static thread_local std::vector<std::string> None;
  None.clear();
  const int Count = FTable ? FTable->BlobFieldCount() : 0;
  if (Count == 0) return None;
  // A row attached while its table was closed (no blob fields bound then) gets its values on
  // first use, so that what is posted to it is kept.
  std::vector<std::string>& Values = FTable->FBlobValues[this];
  if (Values.size() < static_cast<size_t>(Count)) Values.resize(static_cast<size_t>(Count));
  return Values;
}

int TMemoryRecord::Position() const noexcept {
  return FTable ? FTable->FRows.IndexOf(this) : -1;
}

uint8_t* TMemoryRecord::WritableData() noexcept {
  if (FTable) {
    FTable->FOrder.KeysMayBeStale();
    FTable->FOccurrences.Forget();
    // Whoever writes the bytes writes the whole data area.
    if (FData && !TRowLayout::IsWide(FData)) FTable->WidenRow(this);
  }
  return FData;
}

void TMemoryRecord::MoveTo(int Index) {
  const int Current = Position();
  if (Current < 0 || Current == Index) return;
  if (Index < 0 || Index >= FTable->FRows.Count())
    throw EListError(FormatMessage(SListIndexError, Index));
  FTable->FRows.Remove(Current);
  FTable->FRows.Insert(Index, this);
  FTable->SetRowsUnsorted();
}

void TMemoryRecord::AttachTo(TMemTable* NewTable, bool Attach) {
  if (NewTable == FTable) return;
  if (FTable) FTable->DetachRow(this);
  if (NewTable) NewTable->AttachRow(this, Attach);
}

// ------------------------------------------------------------------------------ rows

void TMemTable::AttachRow(TMemoryRecord* Row, bool Attach) {
  // All zero: every value null, and no text slot holds anything past its text. A row attached
  // while the table is closed keeps a whole data area of the definitions, its content
  // undefined: it gets a fresh row when the table opens.
  Row->FData =
      FLayout.Bound()
          ? SharedNullRow()
          : NewRowBlock(static_cast<size_t>(TRowLayout::ComputeDataAreaSize(FieldDefList())), true);
  Row->FTable = this;
  Row->FListSlot = TMemoryRecord::NotListed;
  if (BlobFieldCount() > 0) FBlobValues[Row].assign(static_cast<size_t>(BlobFieldCount()), {});
  FUnlistedRows.push_back(Row);
  if (Attach) {
    try {
      PlaceRow(Row, -1, true);
    } catch (...) {
      DetachRow(Row);
      throw;
    }
    // Placed at the end whatever its values (the caller fills its data afterwards).
    if (RowCount() > 1) SetRowsUnsorted();
  }
}

void TMemTable::DetachRow(TMemoryRecord* Row) noexcept {
  FOccurrences.Forget();
  if (Row->FListSlot != TMemoryRecord::NotListed) {
    const int Index = FRows.IndexOf(Row);
    if (Index >= 0) FRows.Remove(Index);
  } else {
    auto It = std::find(FUnlistedRows.begin(), FUnlistedRows.end(), Row);
    if (It != FUnlistedRows.end()) FUnlistedRows.erase(It);
  }
  if (!FBlobValues.empty()) FBlobValues.erase(Row);
  FreeRowBlock(Row->FData);
  Row->FData = nullptr;
  Row->FTable = nullptr;
}

void TMemTable::RenewRowBlocks() {
  FOccurrences.Forget();
  std::vector<TMemoryRecord*> Rows = FRows.ToVector();
  Rows.insert(Rows.end(), FUnlistedRows.begin(), FUnlistedRows.end());
  for (TMemoryRecord* R : Rows) {
    FreeRowBlock(R->FData);
    R->FData = nullptr;
  }
  // The null row of the layout before, which rows attached while the table was open kept.
  DropSharedNullRow();
  for (TMemoryRecord* R : Rows) R->FData = SharedNullRow();
}

uint8_t* TMemTable::SharedNullRow() {
  // Not from a pool: a block kept there for the table's life would keep a whole slab lent.
  if (!FNullRow) {
    const size_t Units = TRowLayout::BlockUnits(std::max<size_t>(FLayout.NullRowSize(), 1));
    FNullBlock.assign(Units * TRowLayout::BlockUnit, 0);
    const uint16_t Header = static_cast<uint16_t>(Units);
    std::memcpy(FNullBlock.data(), &Header, sizeof Header);
    FNullRow = FNullBlock.data() + TRowLayout::HeaderBytes;
  }
  return FNullRow;
}

void TMemTable::DropSharedNullRow() noexcept {
  FNullRow = nullptr;
  FNullBlock.clear();
  FNullBlock.shrink_to_fit();
}

uint8_t* TMemTable::NewRowBlock(size_t Bytes, bool Wide) {
  const size_t Units = TRowLayout::BlockUnits(std::max<size_t>(Bytes, 1));
  if (FRowPools.size() <= Units) FRowPools.resize(Units + 1);
  std::unique_ptr<TBlockPool>& Pool = FRowPools[Units];
  if (!Pool) Pool = std::make_unique<TBlockPool>(Units * TRowLayout::BlockUnit);
  uint8_t* Block = Pool->Allocate();
  const uint16_t Header = static_cast<uint16_t>(Units | (Wide ? TRowLayout::WideBit : 0));
  std::memcpy(Block, &Header, sizeof Header);
  return Block + TRowLayout::HeaderBytes;
}

void TMemTable::FreeRowBlock(uint8_t* Row) noexcept {
  if (!Row || Row == FNullRow) return;
  const size_t Units = TRowLayout::Header(Row) & static_cast<uint16_t>(~TRowLayout::WideBit);
  FRowPools[Units]->Release(Row - TRowLayout::HeaderBytes);
}

void TMemTable::StoreArea(TMemoryRecord* Row, const uint8_t* Area) {
  uint8_t* Data = Row->FData;
  FOccurrences.Storing(FLayout, Data, Area);
  if (TRowLayout::IsWide(Data)) {
    FLayout.CopyArea(Data, Area, true);
    return;
  }
  // A row whose values need another block size moves: a grown text needs the room, and a
  // shrunk one gives it back. A row on the shared null row gets a block of its own.
  const size_t Size = FLayout.CompactSize(Area);
  if (Data == FNullRow ||
      TRowLayout::BlockUnits(Size) * TRowLayout::BlockUnit - TRowLayout::HeaderBytes !=
          TRowLayout::Capacity(Data)) {
    uint8_t* Moved = NewRowBlock(Size, false);
    FreeRowBlock(Data);
    Row->FData = Data = Moved;
  }
  FLayout.Compact(Data, Area);
}

void TMemTable::WidenRow(TMemoryRecord* Row) {
  uint8_t* Wide = NewRowBlock(static_cast<size_t>(DataAreaSize()), true);
  FLayout.Expand(Wide, Row->FData, true);
  FreeRowBlock(Row->FData);
  Row->FData = Wide;
}

const uint8_t* TMemTable::RowArea(const TMemoryRecord* Row,
                                  std::vector<uint8_t>& View) const noexcept {
  if (TRowLayout::IsWide(Row->FData)) return Row->FData;
  FLayout.Expand(View.data(), Row->FData, true);
  return View.data();
}

void TMemTable::CheckFieldSizes() {
  int64_t CalcArea = 0;
  for (TField* F : FieldList()) {
    if (F->Size() < 0) DatabaseErrorFmt(SMemFieldSizeNegative, F->DisplayName());
    if (F->FieldKind() != fkCalculated && F->FieldKind() != fkLookup) continue;
    // What the framework reserves for it: a flag byte and its value, as a slot holds it.
    CalcArea += TRowLayout::SlotBytes(F->DataType(), F->Size()) + 1;
    if (CalcArea > MaxCalcArea) DatabaseErrorFmt(SMemCalcAreaTooLarge, F->DisplayName());
  }
}

int32_t TMemTable::IssueRecordId() noexcept {
  // Wraps instead of overflowing; four billion rows later IDs repeat.
  FLastRecordId = static_cast<int32_t>(static_cast<uint32_t>(FLastRecordId) + 1u);
  return FLastRecordId;
}

void TMemTable::PlaceRow(TMemoryRecord* Row, int Index, bool IssueId) {
  FOccurrences.Forget();
  if (IssueId) Row->FRecordId = IssueRecordId();
  if (Index < 0 || Index >= FRows.Count())
    FRows.Add(Row);
  else
    FRows.Insert(Index, Row);
  if (!FUnlistedRows.empty()) {
    auto It = std::find(FUnlistedRows.begin(), FUnlistedRows.end(), Row);
    if (It != FUnlistedRows.end()) FUnlistedRows.erase(It);
  }
}

TMemoryRecord* TMemTable::AppendRow() {
  return new TMemoryRecord(this);
}

TMemoryRecord* TMemTable::InsertRow(int Index) {
  TMemoryRecord* Row = AppendRow();
  Row->MoveTo(Index);
  return Row;
}

void TMemTable::DropAllRows() {
  // Last to first, as destroying them one by one would, without searching for each.
  std::vector<TMemoryRecord*> Rows = FRows.ToVector();
  FRows.Clear();
  // No row is left that a pointer handed out could still reach.
  FOrder.RowsDropped();
  FOccurrences.Forget();
  for (auto It = Rows.rbegin(); It != Rows.rend(); ++It) delete *It;
  FLastRecordId = INT32_MIN;
  FCursorIndex = -1;
}

TMemoryRecord* TMemTable::FindRowById(int32_t Id) const noexcept {
  return FRows.FindById(Id);
}

// ------------------------------------------------------------------------------ slots

void TMemTable::PrefetchRow(int Index, const TSlotInfo* Slot) const noexcept {
  if (Index < 0 || Index >= FRows.Count()) return;
  const uint8_t* Data = FRows.At(Index)->FData;
  if (!Data) return;
  // A compact row is short: its first lines hold the fixed values and the start of its texts.
  const uint8_t* At = Slot && TRowLayout::IsWide(Data) ? Data + Slot->Offset : Data;
  __builtin_prefetch(At);
  __builtin_prefetch(At + 64);
}

// ------------------------------------------------------------------------------ record buffers

std::string& TMemTable::BlobSlot(TRecordBuffer Buffer, int BlobIndex) const {
  return reinterpret_cast<std::string*>(Buffer + FBlobSlotsOffset)[BlobIndex];
}

TRecordBuffer TMemTable::AllocRecordBuffer() {
  auto* Buffer = static_cast<uint8_t*>(
      ::operator new(static_cast<size_t>(FBufferSize), std::align_val_t(alignof(std::string))));
  std::memset(Buffer, 0, static_cast<size_t>(FBlobSlotsOffset));
  for (int I = 0; I < BlobFieldCount(); ++I) new (&BlobSlot(Buffer, I)) std::string();
  return Buffer;
}

void TMemTable::FreeRecordBuffer(TRecordBuffer& Buffer) {
  if (!Buffer) return;
  for (int I = 0; I < BlobFieldCount(); ++I) BlobSlot(Buffer, I).~basic_string();
  ::operator delete(Buffer, std::align_val_t(alignof(std::string)));
  Buffer = nullptr;
}

void TMemTable::InternalInitRecord(TRecordBuffer Buffer) {
  // The data area zeroed; a buffer's text slots are zero past their text already.
  FLayout.ClearArea(Buffer);
  std::memset(Buffer + DataAreaSize(), 0,
              static_cast<size_t>(FBookmarkInfoOffset + BookmarkInfoSize - DataAreaSize()));
  for (int I = 0; I < BlobFieldCount(); ++I) BlobSlot(Buffer, I).clear();
  FillAutoIncFields(Buffer);
}

void TMemTable::InitRecord(TRecordBuffer Buffer) {
  TDataSet::InitRecord(Buffer);
  const int32_t NoRow = INT32_MIN;
  SetBookmarkData(Buffer, &NoRow);
  SetBookmarkFlag(Buffer, bfInserted);
}

void TMemTable::ClearCalcFields(TRecordBuffer Buffer) {
  std::memset(Buffer + DataAreaSize(), 0, static_cast<size_t>(CalcFieldsSize()));
}

uint16_t TMemTable::GetRecordSize() {
  return static_cast<uint16_t>(DataAreaSize());
}

void TMemTable::FillAutoIncFields(TRecordBuffer Buffer) {
  if (!Buffer) return;
  bool Filled = false;
  for (TField* F : FieldList()) {
    if (F->FieldKind() != fkData || F->DataType() != ftAutoInc) continue;
    const TSlotInfo* S = SlotInfo(F);
    if (!S) continue;
    TRowLayout::WriteInt32(Buffer + S->Offset, FNextAutoInc);
    Filled = true;
  }
  if (Filled) ++FNextAutoInc;
}

void TMemTable::GetBookmarkData(TRecordBuffer Buffer, void* Data) {
  std::memcpy(Data, Buffer + FBookmarkInfoOffset, 4);
}

void TMemTable::SetBookmarkData(TRecordBuffer Buffer, const void* Data) {
  std::memcpy(Buffer + FBookmarkInfoOffset, Data, 4);
}

TBookmarkFlag TMemTable::GetBookmarkFlag(TRecordBuffer Buffer) {
  return static_cast<TBookmarkFlag>(Buffer[FBookmarkInfoOffset + 4]);
}

void TMemTable::SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) {
  Buffer[FBookmarkInfoOffset + 4] = Value;
}

void TMemTable::CopyRowToBuffer(TMemoryRecord* Row, TRecordBuffer Buffer) {
  FLayout.RowToArea(Buffer, Row->FData, true);
  const int32_t Id = Row->RecordId();
  SetBookmarkData(Buffer, &Id);
  SetBookmarkFlag(Buffer, bfCurrent);
  if (BlobFieldCount() > 0) {
    std::vector<std::string>& Blobs = Row->BlobValues();
    for (int I = 0; I < BlobFieldCount(); ++I)
      BlobSlot(Buffer, I) =
          static_cast<size_t>(I) < Blobs.size() ? Blobs[static_cast<size_t>(I)] : std::string();
  }
  GetCalcFields(Buffer);
}

void TMemTable::CopyBufferToRow(TMemoryRecord* Row, TRecordBuffer Buffer) {
  StoreArea(Row, Buffer);
  if (BlobFieldCount() > 0) {
    std::vector<std::string>& Blobs = Row->BlobValues();
    Blobs.resize(static_cast<size_t>(BlobFieldCount()));
    for (int I = 0; I < BlobFieldCount(); ++I) Blobs[static_cast<size_t>(I)] = BlobSlot(Buffer, I);
  }
}

void TMemTable::StoreBuffer(TRecordBuffer Buffer, int Index) {
  if (State() == dsFilter) DatabaseError(SMemNotEditing);
  CopyBufferToRow(FRows.At(Index), Buffer);
  FRows.RefreshKey(Index);
}

// ------------------------------------------------------------------------------ field values

bool TMemTable::GetActiveRecordBuffer(uint8_t*& Buffer) {
  Buffer = nullptr;
  if (FDirectRecNo != 0) {
    // The row edited in place is its whole data area until the edit ends; another row is read
    // as a whole data area (a wide row's own, else the row expanded).
    if (FEditingInPlace && FDirectRecNo == FEditRecNo) {
      Buffer = FEditArea.data();
      return true;
    }
    const TMemoryRecord* Row = FRows.At(FDirectRecNo - 1);
    if (Row->FData) Buffer = const_cast<uint8_t*>(RowArea(Row, FDirectView));
    return Buffer != nullptr;
  }
  switch (State()) {
    case dsBrowse:
      if (FScanBuffer)
        Buffer = FScanBuffer;
      else if (!IsEmpty())
        Buffer = ActiveBuffer();
      break;
    case dsEdit:
    case dsInsert:
      Buffer = ActiveBuffer();
      break;
    case dsSetKey:
      Buffer = TempBuffer();
      break;
    case dsFilter:
      // A row test that reads the row in place (see AcceptsCurrentRow) copies nothing.
      if (!FFilterRow) {
        Buffer = TempBuffer();
      } else if (TRowLayout::IsWide(FFilterRow)) {
        Buffer = const_cast<uint8_t*>(FFilterRow);
      } else {
        // Expanded only when a read needs the whole area: a program that reads plain fields
        // reads the row as it is stored (see TmtFilterExpression).
        if (!FFilterViewReady) FLayout.Expand(FFilterView.data(), FFilterRow, true);
        FFilterViewReady = true;
        Buffer = FFilterView.data();
      }
      break;
    case dsCalcFields:
      Buffer = CalcBuffer();
      break;
    default:
      break;
  }
  return Buffer != nullptr;
}

const uint8_t* TMemTable::DataFieldValue(TField* Field, const TSlotInfo*& S) {
  uint8_t* Record;
  if (!GetActiveRecordBuffer(Record)) return nullptr;
  S = SlotInfo(Field);
  if (!S) return nullptr;
  const uint8_t* Slot = Record + S->Offset;
  return TRowLayout::HoldsValue(Slot, *S) ? Slot : nullptr;
}

const uint8_t* TMemTable::DirectRow() const {
  if (FDirectRecNo == 0 || (FEditingInPlace && FDirectRecNo == FEditRecNo)) return nullptr;
  return FRows.At(FDirectRecNo - 1)->FData;
}

bool TMemTable::GetFieldData(TField* Field, void* Buffer) {
  if (Field->FieldNo() > 0) {
    // A read by record number takes the value where the row keeps it.
    if (const uint8_t* Row = DirectRow()) {
      const TSlotInfo* S = SlotInfo(Field);
      if (!S || !FLayout.RowHoldsValue(Row, *S)) return false;
      if (Buffer) FLayout.ReadRowValue(Row, *S, Buffer);
      return true;
    }
    const TSlotInfo* S = nullptr;
    const uint8_t* Slot = DataFieldValue(Field, S);
    if (!Slot) return false;
    if (Buffer) TRowLayout::ReadValue(Slot, *S, Buffer);
    return true;
  }
  uint8_t* Record;
  if (!GetActiveRecordBuffer(Record)) return false;
  // A stored row read by record number, or a row under a scan, has no calculated area.
  if (FDirectRecNo != 0 || (FScanBuffer && FScanIsRowData && Record == FScanBuffer)) return false;
  const TDataSetState St = State();
  if (St != dsBrowse && St != dsEdit && St != dsInsert && St != dsCalcFields) return false;
  if (Field->Offset() < 0 || Field->Offset() + Field->DataSize() + 1 > CalcFieldsSize())
    return false;
  const uint8_t* Slot = Record + DataAreaSize() + Field->Offset();
  if (Slot[0] == 0) return false;
  if (Buffer) {
    const int Size = Field->DataSize();
    if (Field->DataType() == ftString && Size >= LongTextSlot) {
      const void* Zero = std::memchr(Slot + 1, 0, static_cast<size_t>(Size));
      std::memcpy(Buffer, Slot + 1,
                  Zero ? static_cast<size_t>(static_cast<const uint8_t*>(Zero) - (Slot + 1)) + 1
                       : static_cast<size_t>(Size));
    } else {
      std::memcpy(Buffer, Slot + 1, static_cast<size_t>(Size));
    }
  }
  return true;
}

TTextPeek TMemTable::PeekFieldText(TField* Field, std::string_view& Text) {
  if (Field->FieldNo() <= 0) return tpCopy;
  if (const uint8_t* Row = DirectRow()) {
    const TSlotInfo* S = SlotInfo(Field);
    if (!S || !FLayout.RowHoldsValue(Row, *S)) return tpNull;
    if (!TRowLayout::IsNarrowTextType(S->DataType)) return tpCopy;
    Text = FLayout.RowText(Row, *S, std::min(S->ReadSize, Field->Size()));
    return tpText;
  }
  const TSlotInfo* S = nullptr;
  const uint8_t* Slot = DataFieldValue(Field, S);
  if (!Slot) return tpNull;
  if (S->DataType != ftString && S->DataType != ftFixedChar) return tpCopy;
  // What GetFieldData would copy, cut where the field cuts what it reads.
  Text = TRowLayout::SlotText(Slot, std::min(S->ReadSize, Field->Size()));
  return tpText;
}

void TMemTable::SetFieldData(TField* Field, const void* Buffer) {
  const TDataSetState St = State();
  if (FDirectRecNo == 0 && St != dsEdit && St != dsInsert && St != dsSetKey && St != dsCalcFields &&
      St != dsFilter && St != dsNewValue && St != dsInternalCalc)
    DatabaseError(SMemNotEditing);
  uint8_t* Record;
  // No buffer to write to (a state that has none): refused like a write outside editing.
  if (!GetActiveRecordBuffer(Record)) DatabaseError(SMemNotEditing);
  if (Field->FieldNo() <= 0) {
    if (FDirectRecNo != 0) return;
    if (Field->Offset() < 0 || Field->Offset() + Field->DataSize() + 1 > CalcFieldsSize()) return;
    uint8_t* Slot = Record + DataAreaSize() + Field->Offset();
    Slot[0] = Buffer ? 1 : 0;
    if (Buffer) std::memcpy(Slot + 1, Buffer, static_cast<size_t>(Field->DataSize()));
  } else {
    if (FDirectRecNo == 0 && (St == dsCalcFields || St == dsFilter)) DatabaseError(SMemNotEditing);
    if (Field->ReadOnly() && (FDirectRecNo == 0 ? St != dsSetKey : FEditingInPlace))
      DatabaseErrorFmt(SMemFieldReadOnly, Field->DisplayName());
    Field->Validate(Buffer);
    if (Field->FieldKind() != fkInternalCalc) {
      if (const TSlotInfo* S = SlotInfo(Field))
        TRowLayout::WriteValue(Record + S->Offset, *S, Buffer, Field->DataSize());
    }
  }
  // A write straight into a stored row is no change of the record being edited: no field
  // change is announced (an edit in place answers for its own events). Such an edit renews the
  // row's key once, when it ends.
  if (FDirectRecNo != 0) {
    // Written into a whole data area standing for the row (see GetActiveRecordBuffer): a
    // compact row takes it back now, the row edited in place when the edit ends.
    if (!(FEditingInPlace && FDirectRecNo == FEditRecNo)) {
      TMemoryRecord* Row = FRows.At(FDirectRecNo - 1);
      if (Record == FDirectView.data()) StoreArea(Row, Record);
    }
    if (!FEditingInPlace) FRows.RefreshKey(FDirectRecNo - 1);
  } else if (St != dsCalcFields && St != dsFilter && St != dsNewValue) {
    DataEvent(deFieldChange, reinterpret_cast<intptr_t>(Field));
  }
}

}  // namespace vellum
