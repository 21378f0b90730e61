// TMemBlobStream: the stream through which a blob field of a TMemTable is read and written.
//
// A TMemTable keeps blob values apart from the data area: each stored row holds one byte
// string per blob field and each record buffer one blob slot per blob field. A stream never
// owns the value: it works on the slot of the record buffer the table named when the stream
// was created (UsesBuffer), or reads the value that buffer shows: its own slot, or, for a
// stored row the table lends in place (a row read by record number or tested by a search), that
// row's value. Writes reach only a buffer's slot; the stored row takes the value when the
// framework posts the buffer.
//
// Lifetime: the stream refers to its field, the field's table and the record buffer without
// owning them; the holder must drop the stream before any of them goes (the framework creates
// one stream per blob access and drops it at once).
#pragma once

#include <cstdint>
#include <string>

#include "db/dbtypes.h"
#include "db/fields.h"
#include "rtl/stream.h"

namespace vellum {

class TMemTable;

class TMemBlobStream final : public TStream {
 public:
  // A stream over Field's value in Table's active record buffer. Without such a buffer the
  // stream is closed and empty. A stream that may write (Mode not bmRead) on a field without a
  // pending change raises EDatabaseError "Поле '%s' не может быть изменено" for a ReadOnly
  // field and "Таблица не находится в режиме редактирования или вставки" outside the edit and
  // insert states. bmWrite empties the value at once.
  TMemBlobStream(TBlobField* Field, TMemTable* Table, TBlobStreamMode Mode);
  // Announces a change of the field when something was written or cleared; an exception from
  // that announcement goes to the application's error display.
  ~TMemBlobStream() override;

  TBlobField* BlobField() const noexcept { return FField; }
  TMemTable* Table() const noexcept { return FTable; }
  // The record buffer named at creation, or nullptr.
  TRecordBuffer Buffer() const noexcept { return FBuffer; }
  TBlobStreamMode Mode() const noexcept { return FMode; }
  bool IsOpen() const noexcept { return FOpen; }
  bool IsModified() const noexcept { return FModified; }
  bool UsesBuffer() const noexcept { return FUsesBuffer; }

  // Copies up to Count bytes from the position and advances; 0 at or past the end, before the
  // start, or on a closed stream.
  int64_t Read(void* Buffer, int64_t Count) override;
  // Writes Count bytes at the position, lengthening the value first when it is shorter (the
  // gap is zero bytes), and advances. Answers 0 and writes nothing unless the stream is open
  // on a usable buffer in a writing mode, and for a position before the start or an end past
  // 2147483647.
  int64_t Write(const void* Buffer, int64_t Count) override;
  // Origins from the start, the position or the end; the result is not clamped.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  // The value's length (0 when closed).
  int64_t Size() override;
  // Cuts or lengthens (with zero bytes) the value when the stream may write; else nothing.
  void SetSize(int64_t NewSize) override;
  // Empties the whole value, wherever the position is, when the stream may write.
  void ClearValue();

 private:
  bool CanWrite() const noexcept { return FOpen && FUsesBuffer && FMode != bmRead; }
  // The value as it reads now: the buffer's slot, or the value of the row the buffer shows.
  const std::string* Value() const;
  // The slot to write into, or nullptr when the table refuses the buffer.
  std::string* WritableValue();

  TBlobField* FField;
  TMemTable* FTable;
  TRecordBuffer FBuffer = nullptr;
  TBlobStreamMode FMode;
  bool FOpen = false;
  bool FModified = false;
  bool FUsesBuffer = false;
  int64_t FPosition = 0;
};

}  // namespace vellum
