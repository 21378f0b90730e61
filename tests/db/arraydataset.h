// TArrayDataSet: a small dataset over a vector of rows, for testing the framework. Each row is a
// record ID (its bookmark) and a data area laid out as one flag byte and DataSize bytes per
// field definition; a record buffer is the data area, the calculated area and the bookmark info
// (record ID and flag). Blob fields keep one value per field for the whole dataset, which is
// enough to test the blob field class.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "db/dataset.h"
#include "rtl/finally.h"
#include "rtl/stream.h"

namespace vellum::test {

// A stream over a string it does not own.
class TStringRefStream : public TStream {
 public:
  // The stream keeps a reference to Data, so that string must outlive the stream.
  explicit TStringRefStream(std::string& Data) : FData(Data) {}
  int64_t Read(void* Buffer, int64_t Count) override {
    // The count is clamped to what lies between the position and the end, and to 0 when the
    // position is past the end. For example, with a size of 10 and a position of 12, nothing is
    // read.
    const int64_t N = std::max<int64_t>(0, std::min<int64_t>(Count, Size() - FPos));
    std::memcpy(Buffer, FData.data() + FPos, static_cast<size_t>(N));
    FPos += N;
    return N;
  }
  int64_t Write(const void* Buffer, int64_t Count) override {
    // A write past the end grows the string first, and any gap is filled with zero bytes.
    if (FPos + Count > Size()) FData.resize(static_cast<size_t>(FPos + Count));
    std::memcpy(FData.data() + FPos, Buffer, static_cast<size_t>(Count));
    FPos += Count;
    return Count;
  }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    // The position is not clamped, so seeking past the end is allowed and the next write fills the
    // gap.
    FPos = Origin == TSeekOrigin::soBeginning ? Offset
           : Origin == TSeekOrigin::soCurrent ? FPos + Offset
                                              : Size() + Offset;
    return FPos;
  }
  int64_t Size() override { return static_cast<int64_t>(FData.size()); }
  // Changing the size leaves the position where it was.
  void SetSize(int64_t NewSize) override { FData.resize(static_cast<size_t>(NewSize)); }

 private:
  std::string& FData;
  int64_t FPos = 0;
};

// The cursor is a row index: -1 before the first row and the row count after the last. Record
// buffers are copied from rows in GetRecord and copied back by Store on post.
class TArrayDataSet : public TDataSet {
 public:
  struct TRow {
    int32_t Id;
    std::vector<uint8_t> Data;
  };

  // Closing here releases the record buffers while the overrides that free them still exist.
  ~TArrayDataSet() override { Close(); }

  // Tests fill and inspect the rows through this reference. InternalClose clears them.
  std::vector<TRow>& Records() { return FRows; }
  int Cursor() const { return FCursor; }
  // How often the framework asked to align the cursor (InternalSetToRecord).
  int SetToRecordCalls = 0;
  // The blob fields whose changes the framework dropped (CloseBlob), in order.
  std::vector<std::string> ClosedBlobs;
  // While above zero, each post fails with an EDatabaseError and counts down.
  int FailingPosts = 0;

  // --- the framework's hooks
  bool GetFieldData(TField* Field, void* Buffer) override {
    TRecordBuffer Record = CurrentBuffer();
    if (!Record) return false;
    const uint8_t* Slot = SlotOf(Field, Record);
    if (!Slot || Slot[0] == 0) return false;
    if (Buffer) std::memcpy(Buffer, Slot + 1, static_cast<size_t>(Field->DataSize()));
    return true;
  }

  // Values are accepted only in the editing, calculating and key states. Read-only and validation
  // checks apply only to data fields.
  void SetFieldData(TField* Field, const void* Buffer) override {
    const TDataSetState S = State();
    if (S != dsEdit && S != dsInsert && S != dsCalcFields && S != dsSetKey)
      DatabaseError("not editing");
    if (Field->FieldKind() == fkData && Field->ReadOnly()) DatabaseError("read-only");
    if (Field->FieldKind() == fkData) Field->Validate(Buffer);
    uint8_t* Slot = SlotOf(Field, CurrentBuffer());
    // Writing null clears the flag and zeroes the value bytes, so a stale value is never left in
    // the buffer.
    Slot[0] = Buffer ? 1 : 0;
    if (Buffer)
      std::memcpy(Slot + 1, Buffer, static_cast<size_t>(Field->DataSize()));
    else
      std::memset(Slot + 1, 0, static_cast<size_t>(Field->DataSize()));
    // Field changes made while calculating fields send no deFieldChange.
    if (S != dsCalcFields) DataEvent(deFieldChange, reinterpret_cast<intptr_t>(Field));
  }

  // Reading always works; writing needs dsEdit or dsInsert and otherwise gets nullptr. Every row
  // shares one string per field offset, which operator[] creates empty on first use.
  std::unique_ptr<TStream> CreateBlobStream(TField* Field, TBlobStreamMode Mode) override {
    if (Mode != bmRead && State() != dsEdit && State() != dsInsert) return nullptr;
    return std::make_unique<TStringRefStream>(FBlobs[Field->Offset()]);
  }

  int GetRecNo() override {
    CheckActive();
    UpdateCursorPos();
    // A cursor at -1 on a non-empty set counts as row 1. On an empty set the result is 0.
    return FCursor < 0 && !FRows.empty() ? 1 : FCursor + 1;
  }
  void SetRecNo(int Value) override {
    // A number outside 1 to the row count is ignored. Resync(0) reloads the buffers around the new
    // cursor.
    if (Value >= 1 && Value <= static_cast<int>(FRows.size())) {
      FCursor = Value - 1;
      Resync(0);
    }
  }
  int GetRecordCount() override { return static_cast<int>(FRows.size()); }
  bool BookmarkValid(const TBookmarkStr& B) override {
    // A bookmark is the 4-byte record ID, and it is valid only while a row with that ID exists.
    return B.size() == 4 && IndexOfId(Id(B.data())) >= 0;
  }
  // A plain scan from the first row; the cursor comes back to where it was.
  Variant Lookup(std::string_view KeyFields, const Variant& KeyValues,
                 std::string_view ResultFields) override {
    // TFinally re-enables controls even if a field read throws. The saved bookmark takes the
    // cursor back after the scan, and the result stays Null when no row matches.
    DisableControls();
    TFinally Enable([this] { EnableControls(); });
    const TBookmarkStr Saved = GetBookmarkStr();
    Variant Result = Variant::Null();
    for (First(); !Eof(); Next())
      if (VarEquals(GetFieldValue(KeyFields), KeyValues)) {
        Result = GetFieldValue(ResultFields);
        break;
      }
    SetBookmarkStr(Saved);
    return Result;
  }
  int CompareBookmarks(const TBookmarkStr& A, const TBookmarkStr& B) override {
    // An empty bookmark sorts before any other, and two empty ones are equal. For example, A empty
    // and B not gives 0 - 1 = -1.
    if (A.empty() || B.empty()) return int(!A.empty()) - int(!B.empty());
    return (Id(A.data()) > Id(B.data())) - (Id(A.data()) < Id(B.data()));
  }

 protected:
  void OpenCursor(bool InfoQuery) override {
    // When fields already exist, their definitions are built from them before the cursor opens,
    // except for an info query.
    if (!InfoQuery && FieldCount() > 0) InitFieldDefsFromFields();
    TDataSet::OpenCursor(InfoQuery);
  }
  void InternalOpen() override {
    // Bookmarks are the 4-byte record IDs kept after the calculated area.
    SetBookmarkSize(4);
    if (DefaultFields()) CreateFields();
    BindFields(true);
    FOffsets.clear();
    FDataSize = 0;
    // Each definition's slot is one flag byte plus the DataSize of a probe field, which is then
    // discarded. ADT and blob definitions take no bytes. For example, sizes 4 and 8 give offsets 0
    // and 5 and a data area of 14. With 6 bytes of calculated fields the bookmark sits at 20 and a
    // buffer is 25 bytes.
    for (TFieldDef* Def : FieldDefList()) {
      FOffsets.push_back(FDataSize);
      std::unique_ptr<TField> Probe = Def->DataType() == ftADT || IsBlobType(Def->DataType())
                                          ? nullptr
                                          : CreateFieldOfType(Def->DataType(), Def->Size());
      FDataSize += Probe ? Probe->DataSize() + 1 : 0;
    }
    FBookmarkOffset = FDataSize + CalcFieldsSize();
    FBufferSize = FBookmarkOffset + 5;
    FCursor = -1;
  }
  // Only records which blob field was dropped, for the tests to check.
  void CloseBlob(TField* Field) override { ClosedBlobs.push_back(Field->FieldName()); }
  void InternalClose() override {
    FRows.clear();
    BindFields(false);
    if (DefaultFields()) DestroyFields();
  }
  void InternalInitFieldDefs() override {}
  bool IsCursorOpen() override { return FBufferSize > 0; }
  // The trailing () zero-fills the buffer, so every null flag starts cleared.
  TRecordBuffer AllocRecordBuffer() override { return new uint8_t[FBufferSize](); }
  void FreeRecordBuffer(TRecordBuffer& Buffer) override {
    delete[] Buffer;
    Buffer = nullptr;
  }
  void InternalInitRecord(TRecordBuffer Buffer) override {
    std::memset(Buffer, 0, static_cast<size_t>(FBufferSize));
  }
  void ClearCalcFields(TRecordBuffer Buffer) override {
    // The calculated area starts right after the data area.
    std::memset(Buffer + FDataSize, 0, static_cast<size_t>(CalcFieldsSize()));
  }
  void GetBookmarkData(TRecordBuffer Buffer, void* Data) override {
    std::memcpy(Data, Buffer + FBookmarkOffset, 4);
  }
  void SetBookmarkData(TRecordBuffer Buffer, const void* Data) override {
    std::memcpy(Buffer + FBookmarkOffset, Data, 4);
  }
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) override {
    return static_cast<TBookmarkFlag>(Buffer[FBookmarkOffset + 4]);
  }
  void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) override {
    Buffer[FBookmarkOffset + 4] = Value;
  }
  // gmNext from -1 fetches row 0. gmPrior first pulls a cursor at the row count back to it, so
  // with 3 rows after InternalLast it fetches row 2. From row 0 it goes to -1 and reports BOF.
  TGetResult GetRecord(TRecordBuffer Buffer, TGetMode Mode, bool DoCheck) override {
    const int Count = static_cast<int>(FRows.size());
    switch (Mode) {
      case gmCurrent:
        if (FCursor < 0 || FCursor >= Count) {
          if (DoCheck) DatabaseError("No data found");
          return grError;
        }
        break;
      case gmNext:
        if (FCursor >= Count - 1) return grEOF;
        ++FCursor;
        break;
      case gmPrior:
        FCursor = std::min(FCursor, Count);
        if (FCursor <= 0) {
          FCursor = -1;
          return grBOF;
        }
        --FCursor;
        break;
    }
    const TRow& Row = FRows[static_cast<size_t>(FCursor)];
    // Only the data area is copied from the row; calculated fields are computed afresh by
    // GetCalcFields on every fetch.
    std::memcpy(Buffer, Row.Data.data(), static_cast<size_t>(FDataSize));
    std::memcpy(Buffer + FBookmarkOffset, &Row.Id, 4);
    Buffer[FBookmarkOffset + 4] = bfCurrent;
    GetCalcFields(Buffer);
    return grOK;
  }
  // An insert goes at the cursor, clamped to 0 to the row count: a cursor of -1 inserts at 0 and
  // one at the end appends. The new row takes FLastId plus one as its ID.
  void InternalPost() override {
    if (FailingPosts > 0) {
      --FailingPosts;
      DatabaseError("post failed");
    }
    if (State() == dsEdit) {
      // An edit overwrites the current row's data area in place.
      Store(ActiveBuffer(), FCursor);
      return;
    }
    const int Count = static_cast<int>(FRows.size());
    const int At = FCursor < Count ? std::max(FCursor, 0) : Count;
    FRows.insert(FRows.begin() + At, TRow{++FLastId, {}});
    Store(ActiveBuffer(), At);
    FCursor = At;
  }
  void InternalAddRecord(TRecordBuffer Buffer, bool Append) override {
    // Append puts the row at the end; otherwise it goes at the cursor, or at 0 when the cursor is
    // -1.
    const int At = Append ? static_cast<int>(FRows.size()) : std::max(FCursor, 0);
    FRows.insert(FRows.begin() + At, TRow{++FLastId, {}});
    Store(Buffer, At);
    FCursor = At;
  }
  void InternalDelete() override {
    FRows.erase(FRows.begin() + FCursor);
    // Deleting the last row moves the cursor to the new last row, or to -1 when no rows are left.
    if (FCursor >= static_cast<int>(FRows.size())) --FCursor;
  }
  void InternalFirst() override { FCursor = -1; }
  void InternalLast() override { FCursor = static_cast<int>(FRows.size()); }
  void InternalGotoBookmark(const void* Bookmark) override {
    // A bookmark whose ID is not found leaves the cursor where it was.
    const int I = IndexOfId(Id(Bookmark));
    if (I >= 0) FCursor = I;
  }
  void InternalSetToRecord(TRecordBuffer Buffer) override {
    ++SetToRecordCalls;
    InternalGotoBookmark(Buffer + FBookmarkOffset);
  }

 private:
  // memcpy reads the 4 bytes whatever their alignment in the buffer.
  static int32_t Id(const void* P) {
    int32_t V;
    std::memcpy(&V, P, 4);
    return V;
  }
  // A linear scan that returns the first row with the ID, or -1.
  int IndexOfId(int32_t Id) const {
    for (size_t I = 0; I < FRows.size(); ++I)
      if (FRows[I].Id == Id) return static_cast<int>(I);
    return -1;
  }
  // Stores only the data area; the calculated area and the bookmark are not kept in the row.
  void Store(TRecordBuffer Buffer, int At) {
    FRows[static_cast<size_t>(At)].Data.assign(Buffer, Buffer + FDataSize);
  }
  // Chooses the buffer that field access uses in each state. Browsing an empty set gives nullptr,
  // so GetFieldData reports no value.
  TRecordBuffer CurrentBuffer() const {
    switch (State()) {
      case dsBrowse:
        return IsEmpty() ? nullptr : ActiveBuffer();
      case dsEdit:
      case dsInsert:
        return ActiveBuffer();
      case dsCalcFields:
        return CalcBuffer();
      case dsFilter:
      case dsSetKey:
        return TempBuffer();
      default:
        return nullptr;
    }
  }
  // A field with a positive FieldNo lives in the data area at its definition's offset. Any other
  // field lives in the calculated area at its own Offset.
  uint8_t* SlotOf(TField* Field, TRecordBuffer Record) const {
    if (!Record) return nullptr;
    if (Field->FieldNo() > 0) return Record + FOffsets[static_cast<size_t>(Field->FieldNo() - 1)];
    return Record + FDataSize + Field->Offset();
  }

  std::vector<TRow> FRows;
  std::vector<int> FOffsets;
  // One blob value per field offset, shared by all rows.
  std::map<int, std::string> FBlobs;
  int FDataSize = 0, FBookmarkOffset = 0, FBufferSize = 0;
  int FCursor = -1;
  int32_t FLastId = 0;
};

}  // namespace vellum::test
