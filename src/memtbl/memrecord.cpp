// TMemTable, first stage: rows and record IDs, the row layout, record buffers and field values.
#include <algorithm>
#include <cstring>
#include <new>

#include "memtbl/memtbl.h"
#include "memtbl/rowlayout.h"
#include "rtl/convert.h"

namespace vellum {

namespace {

// Calculated texts in slots larger than this are read only up to their terminating zero.
constexpr int LongTextSlot = 8192;
// Text slots at least this long are copied up to their terminator: between rows and buffers
// with the rest of the slot zeroed (the same bytes as a whole copy of a slot whose text ends in
// zeros, without reading them), into a field's own buffer without.
constexpr int BoundedTextSlot = 64;

// Copies N bytes without a call into the C library when they are few: the slots of numbers,
// dates and flags, and the stretches between long texts, are 1 to 16 bytes, and a walk copies
// several of them for every row it visits.
inline void CopyFew(void* Dst, const void* Src, size_t N) noexcept {
  auto* D = static_cast<uint8_t*>(Dst);
  const auto* S = static_cast<const uint8_t*>(Src);
  if (N > 16) {
    std::memcpy(D, S, N);
  } else if (N >= 8) {  // two eight-byte moves, overlapping when N < 16
    uint64_t Head, Tail;
    std::memcpy(&Head, S, 8);
    std::memcpy(&Tail, S + N - 8, 8);
    std::memcpy(D, &Head, 8);
    std::memcpy(D + N - 8, &Tail, 8);
  } else if (N >= 4) {
    uint32_t Head, Tail;
    std::memcpy(&Head, S, 4);
    std::memcpy(&Tail, S + N - 4, 4);
    std::memcpy(D, &Head, 4);
    std::memcpy(D + N - 4, &Tail, 4);
  } else {
    for (size_t I = 0; I < N; ++I) D[I] = S[I];
  }
}

using rowlayout::IsTextType;
using rowlayout::TextLength;

// Copies a text slot of Size bytes: the text up to its first zero (within the slot), then
// zeros.
inline void CopyTextSlot(uint8_t* Dst, const uint8_t* Src, size_t Size) noexcept {
  const size_t N = TextLength(Src, Size);
  std::memcpy(Dst, Src, N);
  std::memset(Dst + N, 0, Size - N);
}

// The same into a slot known to hold zeros past its text, as every slot of a record buffer and
// of a row does (every write leaves them so, and rows start all zero): only the bytes of the
// old text past the new one need clearing. The old text is longer exactly when a byte is left
// where the new one ends, so only that excess is measured.
inline void CopyTextSlotToClean(uint8_t* Dst, const uint8_t* Src, size_t Size) noexcept {
  const size_t N = TextLength(Src, Size);
  std::memcpy(Dst, Src, N);
  if (N < Size && Dst[N] != 0) std::memset(Dst + N, 0, TextLength(Dst + N, Size - N));
}
constexpr int BookmarkInfoSize = 5;  // record ID and flag

}  // namespace

// ------------------------------------------------------------------------------ TMemoryRecord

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

uint8_t* TMemoryRecord::Data() noexcept {
  if (FTable) FTable->FKeysExact = false;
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
  SetRowLayout(Active() ? FDataAreaSize : ComputeDataAreaSize());
  // All zero: every value null, and no text slot holds anything past its text.
  Row->FData = FDataPool.Allocate();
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
  if (Row->FListSlot != TMemoryRecord::NotListed) {
    const int Index = FRows.IndexOf(Row);
    if (Index >= 0) FRows.Remove(Index);
  } else {
    auto It = std::find(FUnlistedRows.begin(), FUnlistedRows.end(), Row);
    if (It != FUnlistedRows.end()) FUnlistedRows.erase(It);
  }
  if (!FBlobValues.empty()) FBlobValues.erase(Row);
  FDataPool.Release(Row->FData);
  Row->FData = nullptr;
  Row->FTable = nullptr;
}

void TMemTable::SetRowLayout(int DataAreaSize) {
  if (DataAreaSize == FRowDataSize && FDataPool.BlockSize() >= static_cast<size_t>(DataAreaSize))
    return;
  // Only rows attached while the table was closed can hold areas of another size; their
  // content is undefined anyway, so they get fresh areas of the new size.
  std::vector<TMemoryRecord*> Rows = FRows.ToVector();
  Rows.insert(Rows.end(), FUnlistedRows.begin(), FUnlistedRows.end());
  for (TMemoryRecord* R : Rows) FDataPool.Release(R->FData);
  if (FDataPool.Live() == 0) FDataPool.Reset(static_cast<size_t>(DataAreaSize));
  for (TMemoryRecord* R : Rows) R->FData = FDataPool.Allocate();
  FRowDataSize = DataAreaSize;
}

int TMemTable::ComputeDataAreaSize() {
  // In 64 bits: a size near the int range must be refused, not wrap into a small area.
  int64_t Size = 0;
  for (const TFieldDef* Def : FieldDefList()) {
    if (Def->Size() < 0) DatabaseErrorFmt(SMemFieldSizeNegative, Def->FullName());
    if (!IsStoredType(Def->DataType())) continue;
    Size += SlotBytes(Def->DataType(), Def->Size()) + 1;
    if (Size > UINT16_MAX) DatabaseErrorFmt(SMemDataAreaTooLarge, Def->FullName());
  }
  return static_cast<int>(Size);
}

void TMemTable::CheckFieldSizes() {
  int64_t CalcArea = 0;
  for (TField* F : FieldList()) {
    if (F->Size() < 0) DatabaseErrorFmt(SMemFieldSizeNegative, F->DisplayName());
    if (F->FieldKind() != fkCalculated && F->FieldKind() != fkLookup) continue;
    // What the framework reserves for it: a flag byte and its value, as a slot holds it.
    CalcArea += SlotBytes(F->DataType(), F->Size()) + 1;
    if (CalcArea > MaxCalcArea) DatabaseErrorFmt(SMemCalcAreaTooLarge, F->DisplayName());
  }
}

int32_t TMemTable::IssueRecordId() noexcept {
  // Wraps instead of overflowing; four billion rows later IDs repeat.
  FLastRecordId = static_cast<int32_t>(static_cast<uint32_t>(FLastRecordId) + 1u);
  return FLastRecordId;
}

void TMemTable::PlaceRow(TMemoryRecord* Row, int Index, bool IssueId) {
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
  FKeysExact = true;
  for (auto It = Rows.rbegin(); It != Rows.rend(); ++It) delete *It;
  FLastRecordId = INT32_MIN;
  FCursorIndex = -1;
}

TMemoryRecord* TMemTable::FindRowById(int32_t Id) const noexcept {
  return FRows.FindById(Id);
}

// ------------------------------------------------------------------------------ layout

bool TMemTable::IsStoredType(TFieldType T) noexcept {
  return (T >= ftString && T <= ftAutoInc) || (T >= ftFixedChar && T <= ftADT);
}

int TMemTable::SlotSize(TFieldType T, int Size) noexcept {
  return static_cast<int>(SlotBytes(T, Size));
}

int64_t TMemTable::SlotBytes(TFieldType T, int64_t Size) noexcept {
  switch (T) {
    case ftString:
    case ftFixedChar:
      return Size + 1;
    case ftSmallint:
    case ftWord:
    case ftBoolean:
      return 2;
    case ftInteger:
    case ftDate:
    case ftTime:
    case ftAutoInc:
      return 4;
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
    case ftLargeint:
      return 8;
    case ftBCD:
      return 34;
    case ftBytes:
      return Size;
    case ftVarBytes:
      return Size + 2;
    case ftWideString:
      return (Size + 1) * 2;
    default:
      return 0;
  }
}

void TMemTable::BuildSlotInfo() {
  FSlots.clear();
  const std::vector<TFieldDef*>& Defs = FieldDefList();
  for (TField* F : FieldList()) {
    if (F->FieldNo() <= 0) continue;
    const size_t No = static_cast<size_t>(F->FieldNo());
    if (FSlots.size() <= No) FSlots.resize(No + 1);
    TSlotInfo& S = FSlots[No];
    S = TSlotInfo{F, -1, ftUnknown, 0};
    const std::string Name = F->FullName();
    for (size_t I = 0; I < Defs.size(); ++I) {
      if (!SameFieldName(Defs[I]->FullName(), Name)) continue;
      if (IsStoredType(Defs[I]->DataType()) && I < FFieldSlotOffsets.size()) {
        S.Offset = FFieldSlotOffsets[I];
        S.DataType = Defs[I]->DataType();
        S.Size = Defs[I]->Size();
        S.ReadSize = std::min(SlotSize(S.DataType, S.Size), F->DataSize());
        S.Text = IsTextType(S.DataType);
        S.Wide = S.DataType == ftWideString;
        S.LongText =
            (S.DataType == ftString || S.DataType == ftFixedChar) && S.ReadSize >= BoundedTextSlot;
      }
      break;
    }
  }
}

void TMemTable::BuildCopyPlan() {
  FCopyPlan.clear();
  std::vector<std::pair<int, int>> Texts;  // value offset, slot size
  for (const TSlotInfo& S : FSlots)
    if (S.Field && S.Offset >= 0 && (S.DataType == ftString || S.DataType == ftFixedChar) &&
        SlotSize(S.DataType, S.Size) >= BoundedTextSlot)
      Texts.emplace_back(S.Offset + 1, SlotSize(S.DataType, S.Size));
  std::sort(Texts.begin(), Texts.end());
  int At = 0;
  for (const auto& [Offset, Size] : Texts) {
    if (Offset < At || Offset + Size > FDataAreaSize) continue;
    if (Offset > At) FCopyPlan.push_back({At, Offset - At, false});
    FCopyPlan.push_back({Offset, Size, true});
    At = Offset + Size;
  }
  if (At < FDataAreaSize) FCopyPlan.push_back({At, FDataAreaSize - At, false});
  FPrefetchOffsets.clear();
  auto AddLine = [this](int Offset) {
    if (Offset < FDataAreaSize &&
        (FPrefetchOffsets.empty() || Offset / 64 != FPrefetchOffsets.back() / 64))
      FPrefetchOffsets.push_back(Offset);
  };
  for (const TCopySegment& S : FCopyPlan) {
    AddLine(S.Offset);
    // The text of a long slot usually fits its first two lines; a plain stretch is read whole.
    const int End = S.Text ? std::min(S.Offset + 128, S.Offset + S.Length) : S.Offset + S.Length;
    for (int Line = (S.Offset / 64 + 1) * 64; Line < End; Line += 64) AddLine(Line);
  }
}

void TMemTable::PrefetchRow(int Index, const TSlotInfo* Slot) const noexcept {
  if (Index < 0 || Index >= FRows.Count()) return;
  const uint8_t* Data = FRows.At(Index)->FData;
  if (!Data) return;
  if (Slot) {
    __builtin_prefetch(Data + Slot->Offset);
    if (Slot->Offset + 64 < FDataAreaSize) __builtin_prefetch(Data + Slot->Offset + 64);
    return;
  }
  for (int Offset : FPrefetchOffsets) __builtin_prefetch(Data + Offset);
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

void TMemTable::CopyDataArea(uint8_t* Dst, const uint8_t* Src, bool DstClean) const noexcept {
  for (const TCopySegment& S : FCopyPlan) {
    if (S.Text && DstClean)
      CopyTextSlotToClean(Dst + S.Offset, Src + S.Offset, static_cast<size_t>(S.Length));
    else if (S.Text)
      CopyTextSlot(Dst + S.Offset, Src + S.Offset, static_cast<size_t>(S.Length));
    else
      CopyFew(Dst + S.Offset, Src + S.Offset, static_cast<size_t>(S.Length));
  }
}

void TMemTable::ClearPastTexts(uint8_t* Data) const noexcept {
  for (const TCopySegment& S : FCopyPlan) {
    if (!S.Text) continue;
    const size_t N = TextLength(Data + S.Offset, static_cast<size_t>(S.Length));
    std::memset(Data + S.Offset + N, 0, static_cast<size_t>(S.Length) - N);
  }
}

const TMemTable::TSlotInfo* TMemTable::SlotInfo(const TField* Field) const noexcept {
  const size_t No = static_cast<size_t>(std::max(Field->FieldNo(), 0));
  if (No < FSlots.size() && FSlots[No].Field == Field)
    return FSlots[No].Offset >= 0 ? &FSlots[No] : nullptr;
  return nullptr;
}

uint8_t* TMemTable::FieldSlot(uint8_t* Buffer, const TField* Field) {
  if (!Buffer || !Field) return nullptr;
  const TSlotInfo* S = SlotInfo(Field);
  return S ? Buffer + S->Offset : nullptr;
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
  for (const TCopySegment& S : FCopyPlan)
    std::memset(Buffer + S.Offset, 0,
                S.Text ? TextLength(Buffer + S.Offset, static_cast<size_t>(S.Length))
                       : static_cast<size_t>(S.Length));
  std::memset(Buffer + FDataAreaSize, 0,
              static_cast<size_t>(FBookmarkInfoOffset + BookmarkInfoSize - FDataAreaSize));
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
  std::memset(Buffer + FDataAreaSize, 0, static_cast<size_t>(CalcFieldsSize()));
}

uint16_t TMemTable::GetRecordSize() {
  return static_cast<uint16_t>(FDataAreaSize);
}

void TMemTable::FillAutoIncFields(TRecordBuffer Buffer) {
  bool Filled = false;
  for (TField* F : FieldList()) {
    if (F->FieldKind() != fkData || F->DataType() != ftAutoInc) continue;
    uint8_t* Slot = FieldSlot(Buffer, F);
    if (!Slot) continue;
    Slot[0] = 1;
    std::memcpy(Slot + 1, &FNextAutoInc, sizeof FNextAutoInc);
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
  CopyDataArea(Buffer, Row->FData, true);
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
  CopyDataArea(Row->FData, Buffer, true);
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
    Buffer = FRows.At(FDirectRecNo - 1)->FData;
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
      Buffer = FFilterRow ? FFilterRow : TempBuffer();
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
  return rowlayout::HoldsValue(Slot, S->Text, S->Wide) ? Slot : nullptr;
}

bool TMemTable::GetFieldData(TField* Field, void* Buffer) {
  if (Field->FieldNo() > 0) {
    const TSlotInfo* S = nullptr;
    const uint8_t* Slot = DataFieldValue(Field, S);
    if (!Slot) return false;
    if (Buffer) {
      const size_t Size = static_cast<size_t>(S->ReadSize);
      // A text's value ends at its zero: a long slot is copied that far, the rest of the
      // caller's buffer left as it is (a read of every row would clear a kilobyte each time).
      if (S->LongText) {
        const void* Zero = std::memchr(Slot + 1, 0, Size);
        std::memcpy(
            Buffer, Slot + 1,
            Zero ? static_cast<size_t>(static_cast<const uint8_t*>(Zero) - (Slot + 1)) + 1 : Size);
      } else {
        CopyFew(Buffer, Slot + 1, Size);
      }
    }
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
  const uint8_t* Slot = Record + FDataAreaSize + Field->Offset();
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
  const TSlotInfo* S = nullptr;
  const uint8_t* Slot = DataFieldValue(Field, S);
  if (!Slot) return tpNull;
  if (S->DataType != ftString && S->DataType != ftFixedChar) return tpCopy;
  // What GetFieldData would copy, cut where the field cuts what it reads.
  const int Size = std::min(S->ReadSize, Field->Size());
  Text = std::string_view(reinterpret_cast<const char*>(Slot + 1),
                          TextLength(Slot + 1, static_cast<size_t>(std::max(Size, 0))));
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
    uint8_t* Slot = Record + FDataAreaSize + Field->Offset();
    Slot[0] = Buffer ? 1 : 0;
    if (Buffer) std::memcpy(Slot + 1, Buffer, static_cast<size_t>(Field->DataSize()));
  } else {
    if (FDirectRecNo == 0 && (St == dsCalcFields || St == dsFilter)) DatabaseError(SMemNotEditing);
    if (Field->ReadOnly() && (FDirectRecNo == 0 ? St != dsSetKey : FEditingInPlace))
      DatabaseErrorFmt(SMemFieldReadOnly, Field->DisplayName());
    Field->Validate(Buffer);
    if (Field->FieldKind() != fkInternalCalc) {
      if (const TSlotInfo* S = SlotInfo(Field)) {
        uint8_t* Slot = Record + S->Offset;
        const int Size = SlotSize(S->DataType, S->Size);
        Slot[0] = Buffer ? 1 : 0;
        if (Buffer) {
          const int N = std::min(Size, Field->DataSize());
          if ((S->DataType == ftString || S->DataType == ftFixedChar) && N >= BoundedTextSlot &&
              N == Size)
            CopyTextSlotToClean(Slot + 1, static_cast<const uint8_t*>(Buffer),
                                static_cast<size_t>(N));
          else if ((S->DataType == ftString || S->DataType == ftFixedChar) && N >= BoundedTextSlot)
            CopyTextSlot(Slot + 1, static_cast<const uint8_t*>(Buffer), static_cast<size_t>(N));
          else
            std::memcpy(Slot + 1, Buffer, static_cast<size_t>(N));
          if (N < Size) std::memset(Slot + 1 + N, 0, static_cast<size_t>(Size - N));
        } else {
          std::memset(Slot + 1, 0, static_cast<size_t>(Size));
        }
      }
    }
  }
  // A write straight into a stored row is no change of the record being edited: no field
  // change is announced (an edit in place answers for its own events). Such an edit renews the
  // row's key once, when it ends.
  if (FDirectRecNo != 0) {
    if (!FEditingInPlace) FRows.RefreshKey(FDirectRecNo - 1);
  } else if (St != dsCalcFields && St != dsFilter && St != dsNewValue) {
    DataEvent(deFieldChange, reinterpret_cast<intptr_t>(Field));
  }
}

}  // namespace vellum
