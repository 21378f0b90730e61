// TMemBlobStream and the table's side of blob values: handing out streams, the blob slots of
// record buffers, and dropping a pending blob change.
#include "memtbl/memblobstream.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "memtbl/memtbl.h"
#include "memtbl/rowstore.h"
#include "rtl/errordisplay.h"

namespace vellum {

namespace {

// Field's blob index in Table, -1 when it is not one of the table's bound blob fields.
int BlobIndexOf(const TMemTable& Table, const TField* Field) noexcept {
  if (!Field || Field->DataSet() != &Table || !Field->IsBlob()) return -1;
  const int Index = Field->Offset();
  return Index >= 0 && Index < Table.BlobFieldCount() ? Index : -1;
}

// The largest value a stream writes: positions are 32-bit.
constexpr int64_t MaxBlobLength = INT32_MAX;

}  // namespace

// ------------------------------------------------------------------------------ TMemBlobStream

TMemBlobStream::TMemBlobStream(TBlobField* Field, TMemTable* Table, TBlobStreamMode Mode)
    : FField(Field), FTable(Table), FMode(Mode) {
  uint8_t* Buffer = nullptr;
  if (!FTable->GetActiveRecordBuffer(Buffer)) return;
  FBuffer = Buffer;
  if (!FField->Modified() && FMode != bmRead) {
    if (FField->ReadOnly()) DatabaseErrorFmt(SMemFieldReadOnly, FField->DisplayName());
    if (FTable->State() != dsEdit && FTable->State() != dsInsert) DatabaseError(SMemNotEditing);
    FUsesBuffer = true;
  } else {
    FUsesBuffer = FBuffer == FTable->ActiveBuffer();
  }
  // A row read by record number lends its data area alone, which has no blob slots.
  if (FTable->DirectRecNo() != 0) FUsesBuffer = false;
  FOpen = true;
  if (FMode == bmWrite) ClearValue();
}

TMemBlobStream::~TMemBlobStream() {
  if (!FModified) return;
  if (FOpen) FField->SetModified(true);
  // A destructor must not throw: a failing change handler is reported, not propagated.
  try {
    FTable->DataEvent(deFieldChange, reinterpret_cast<intptr_t>(FField));
  } catch (const std::exception& E) {
    ShowException(E);
  } catch (...) {
    ShowException(Exception("Unknown exception while announcing a blob change"));
  }
}

const std::string* TMemBlobStream::Value() const {
  if (FUsesBuffer) return &FTable->GetBufferBlobValue(FField, FBuffer);
  return FTable->ReadBlobValue(FField, FBuffer);
}

std::string* TMemBlobStream::WritableValue() {
  return CanWrite() ? FTable->BufferBlobSlotForWrite(FField, FBuffer) : nullptr;
}

int64_t TMemBlobStream::Read(void* Buffer, int64_t Count) {
  if (!FOpen || Count <= 0 || FPosition < 0) return 0;
  const std::string* V = Value();
  const int64_t Length = V ? static_cast<int64_t>(V->size()) : 0;
  if (FPosition >= Length) return 0;
  const int64_t N = std::min(Count, Length - FPosition);
  std::memcpy(Buffer, V->data() + FPosition, static_cast<size_t>(N));
  FPosition += N;
  return N;
}

int64_t TMemBlobStream::Write(const void* Buffer, int64_t Count) {
  // A position before the start or an end past the 32-bit range has no place in the value.
  if (Count < 0 || FPosition < 0 || FPosition > MaxBlobLength - Count) return 0;
  std::string* Slot = WritableValue();
  if (!Slot) return 0;
  const size_t End = static_cast<size_t>(FPosition + Count);
  if (Slot->size() < End) Slot->resize(End, '\0');
  if (Count > 0) std::memcpy(Slot->data() + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition += Count;
  FModified = true;
  return Count;
}

int64_t TMemBlobStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case TSeekOrigin::soBeginning:
      FPosition = Offset;
      break;
    case TSeekOrigin::soCurrent:
      FPosition += Offset;
      break;
    case TSeekOrigin::soEnd:
      FPosition = Size() + Offset;
      break;
  }
  return FPosition;
}

int64_t TMemBlobStream::Size() {
  if (!FOpen) return 0;
  const std::string* V = Value();
  return V ? static_cast<int64_t>(V->size()) : 0;
}

void TMemBlobStream::SetSize(int64_t NewSize) {
  if (NewSize < 0 || NewSize > MaxBlobLength) return;
  if (std::string* Slot = WritableValue()) {
    Slot->resize(static_cast<size_t>(NewSize), '\0');
    FModified = true;
  }
}

void TMemBlobStream::ClearValue() {
  if (std::string* Slot = WritableValue()) {
    Slot->clear();
    FModified = true;
  }
}

// ------------------------------------------------------------------------------ TMemTable

std::unique_ptr<TStream> TMemTable::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
  auto* Blob = dynamic_cast<TBlobField*>(Field);
  if (!Blob || Blob->DataSet() != this)
    DatabaseErrorFmt(SFieldTypeMismatch, Field ? Field->DisplayName() : std::string());
  return std::make_unique<TMemBlobStream>(Blob, this, Mode);
}

const std::string& TMemTable::GetBufferBlobValue(const TField* Field, TRecordBuffer Buffer) const {
  static const std::string Empty;
  const int Index = BlobIndexOf(*this, Field);
  return Index >= 0 && Buffer ? BlobSlot(Buffer, Index) : Empty;
}

const std::string* TMemTable::ReadBlobValue(const TField* Field, const uint8_t* Buffer) {
  const int Index = BlobIndexOf(*this, Field);
  if (Index < 0 || !Buffer) return nullptr;
  // A stored row lent in place has no blob slots: its value is the row's own. Any other buffer
  // is a whole record buffer holding the value of the row it was filled from, which need not
  // be the row at the cursor (a Locate or Lookup tests rows without moving it).
  TMemoryRecord* Row = nullptr;
  if (FDirectRecNo != 0)
    Row = FRows.At(FDirectRecNo - 1);
  else if (Buffer == FScanBuffer && FScanIsRowData)
    Row = FScanRow;
  else if (FFilterRow && (Buffer == FFilterRow || Buffer == FFilterView.data()) &&
           FCursorIndex >= 0 && FCursorIndex < RowCount())
    Row = FRows.At(FCursorIndex);
  else if (FFilterRow && (Buffer == FFilterRow || Buffer == FFilterView.data()))
    return nullptr;
  else
    return &BlobSlot(const_cast<uint8_t*>(Buffer), Index);
  if (!Row) return nullptr;
  std::vector<std::string>& Blobs = Row->BlobValues();
  return static_cast<size_t>(Index) < Blobs.size() ? &Blobs[static_cast<size_t>(Index)] : nullptr;
}

std::string* TMemTable::BufferBlobSlotForWrite(const TField* Field, TRecordBuffer Buffer) {
  if (!Buffer || Buffer != ActiveBuffer()) return nullptr;
  if (State() == dsFilter) DatabaseError(SMemNotEditing);
  const int Index = BlobIndexOf(*this, Field);
  return Index >= 0 ? &BlobSlot(Buffer, Index) : nullptr;
}

void TMemTable::SetBufferBlobValue(const TField* Field, TRecordBuffer Buffer, std::string Value) {
  if (std::string* Slot = BufferBlobSlotForWrite(Field, Buffer)) *Slot = std::move(Value);
}

void TMemTable::CloseBlob(TField* Field) {
  const int Index = BlobIndexOf(*this, Field);
  TRecordBuffer Buffer = ActiveBuffer();
  if (Index < 0 || !Buffer) return;
  std::string& Slot = BlobSlot(Buffer, Index);
  if (FCursorIndex >= 0 && FCursorIndex < RowCount() && State() == dsEdit) {
    std::vector<std::string>& Blobs = FRows.At(FCursorIndex)->BlobValues();
    Slot = static_cast<size_t>(Index) < Blobs.size() ? Blobs[static_cast<size_t>(Index)]
                                                     : std::string();
  } else {
    Slot.clear();
  }
}

}  // namespace vellum
