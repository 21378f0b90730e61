// TMemTable: a dataset whose rows live only in memory (each a TMemoryRecord, rowstore.h).
//
// The table fills the hooks of TDataSet over RowList, an ordered list of rows that the table
// owns. A row exists from the moment it is posted until it is deleted, the table is emptied
// (ClearAllRows, OpenEmpty), closed or destroyed. With IndexFieldNames set the rows follow the
// order of those fields as they are posted; otherwise they stay where they were inserted.
//
// Row layout. A row's data area holds a flag byte and a value slot per stored field definition
// (rowlayout.h, whose TRowLayout alone reads and writes them); a record buffer holds the data
// area, the calculated area, the bookmark info and one blob slot per blob field, in that order
// (memtbl_internal.h). Code outside this library reads rows through the reads by record number
// below, never their bytes.
//
// Record IDs are the bookmarks: each row entering the table gets LastRecordId + 1, starting at
// -2147483647 after a reset (dropping all rows, or deleting the last one).
//
// Operation rights: Append/Insert need opInsert (Edit on an empty table too), Delete opDelete
// and Edit opEdit; a missing right aborts silently (EAbort). OpenEmpty, ClearAllRows and
// InternalAddRecord ignore them.
//
// Locate fires BeforeScroll, and when it finds a row a dataset change and AfterScroll; the
// scan itself moves no buffers and fires nothing. Lookup fires no scroll events at all. Both
// find the first row in table order that matches; on an unfiltered table ordered by an integer
// key they binary-search for it instead of scanning, with the same answer.
//
// Reads by record number (GetRecordValue and the column operations) never move the cursor:
// while they run DirectRecNo points the field objects straight at one stored row.
//
// The sources, by job: memtbl.cpp (open, close, navigation and posting), memrecord.cpp (rows,
// record buffers and field values) over rowlayout.cpp (the row layout) and rowstore.h (the rows,
// their list and their blocks), memtblorder.cpp (the index fields, record numbers and bookmarks)
// over roworder.cpp (the order itself), memtbllocate.cpp (Locate and Lookup), memtblinplace.cpp
// (work by record number in place, and the access lock), memtblcolumns.cpp (whole-column
// operations), memstored.cpp (stored rows), memfilter.cpp (filtering and the master link),
// memblobstream.cpp (blob streams).
//
// Extension points for later parts: IsFiltering/AcceptsCurrentRow and the rebuild hooks
// (filtering and the master link), LoadPendingRecords (stored records), LockAccess/UnlockAccess
// (the optional lock), CreateBlobStream/CloseBlob with BlobSlot (blob streams).
//
// Single-threaded: everything runs on the thread that owns the table, except that with
// Multithreaded several threads may read by record number at once (see SetMultithreaded).
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/dataset.h"
#include "memtbl/blockpool.h"
#include "memtbl/keyoccurrences.h"
#include "memtbl/memfilter.h"
#include "memtbl/rowlayout.h"
#include "memtbl/rowlist.h"
#include "memtbl/roworder.h"
#include "rtl/filer.h"

namespace vellum {

class TMemTable;
class TMemoryRecord;  // a stored row (rowstore.h): only the table's own sources know one
class TBlockPool;

// The table's own message texts.
inline constexpr const char* SMemNotEditing =
    "Таблица не находится в режиме редактирования или вставки";
inline constexpr const char* SMemFieldReadOnly = "Поле '%s' не может быть изменено";
inline constexpr const char* SMemIndexFieldCalculated = "Поле %s не должно быть вычисляемым";
inline constexpr const char* SMemCalcFieldValue =
    "Невозможно получить значение калькулируемого или lookup-поля";
inline constexpr const char* SMemSumTypeUnsupported =
    "Нельзя провести рассчёт суммы по столбцу с индексом %d: для типа данных столбца рассчёт не "
    "реализован";
inline constexpr const char* SMemSumNotData =
    "Нельзя провести рассчёт суммы по столбцу с индексом %d: в столбце есть не-fkData поле";
inline constexpr const char* SMemExtremeNotData =
    "Нельзя найти минимум или максимум по столбцу с индексом %d: в столбце есть не-fkData поле";
inline constexpr const char* SMemUnknownFieldType = "Field '%s' is of an unknown type";
inline constexpr const char* SMemNoDataFound = "No data found";
inline constexpr const char* SMemNotIntegerField = "Field '%s' is not an integer data field";
inline constexpr const char* SMemNotTextField = "Field '%s' is not a text data field";
inline constexpr const char* SMemForeignField = "Field '%s' does not belong to this table";
inline constexpr const char* SMemNestedEditInPlace =
    "A row is already being read or edited in place";
inline constexpr const char* SMemFieldSizeNegative = "Field '%s' has a negative size";
inline constexpr const char* SMemDataAreaTooLarge =
    "Field '%s' does not fit: the stored fields of a row take at most 65535 bytes";
inline constexpr const char* SMemCalcAreaTooLarge =
    "Field '%s' does not fit: the calculated fields of a row take at most 1073741824 bytes";

// The operations a TMemTable allows. Scoped because TOperation (rtl/component.h) already has
// an opInsert.
enum class TAllowedOperation : uint8_t { opInsert = 1, opDelete = 2, opEdit = 4 };

// A set of TAllowedOperation kept in one byte (bits 1, 2 and 4).
class TAllowedOperations {
 public:
  constexpr TAllowedOperations() noexcept = default;
  constexpr TAllowedOperations(std::initializer_list<TAllowedOperation> Ops) noexcept {
    for (TAllowedOperation Op : Ops) FBits |= static_cast<uint8_t>(Op);
  }
  static constexpr TAllowedOperations FromBits(uint8_t Bits) noexcept {
    TAllowedOperations S;
    S.FBits = Bits & 7;
    return S;
  }
  static constexpr TAllowedOperations All() noexcept { return FromBits(7); }
  constexpr uint8_t Bits() const noexcept { return FBits; }
  constexpr bool Contains(TAllowedOperation Op) const noexcept {
    return (FBits & static_cast<uint8_t>(Op)) != 0;
  }
  constexpr void Include(TAllowedOperation Op) noexcept { FBits |= static_cast<uint8_t>(Op); }
  constexpr void Exclude(TAllowedOperation Op) noexcept {
    FBits &= static_cast<uint8_t>(~static_cast<uint8_t>(Op));
  }
  friend constexpr bool operator==(TAllowedOperations, TAllowedOperations) noexcept = default;

 private:
  uint8_t FBits = 0;
};

class TMemTable : public TDataSet {
 public:
  TMemTable();
  ~TMemTable() override;

  // ---------------------------------------------------------------- properties
  const std::string& IndexFieldNames() const noexcept { return FIndexFieldNames; }
  // Trimmed; on an open table a pending edit is posted or cancelled first (for a non-empty
  // text), then the index fields are rebuilt and every row sorted, stably; the cursor stays on
  // the row the active buffer shows, the buffers are re-read and a dataset change is announced.
  // Unknown or unusable fields raise after the text is stored; the fields accepted before stay
  // and nothing is sorted. An empty text keeps the current order.
  void SetIndexFieldNames(const std::string& Value);
  // Whether rows the index fields find equal follow the order they entered the table (their
  // record IDs, which a load gives in the order it reads), reversed with the rest of the order
  // when descending, instead of the order they happened to have; with no IndexFieldNames the
  // rows then follow their record IDs alone. Off by default: a row posted among its equals goes
  // before them. On an open table the rows are sorted again as for SetIndexFieldNames.
  bool IndexArrivalTies() const noexcept { return FIndexArrivalTies; }
  void SetIndexArrivalTies(bool Value);
  // IndexFieldNames and IndexArrivalTies at once, the rows sorted once.
  void SetIndexOrder(const std::string& FieldNames, bool ArrivalTies);
  int Capacity() const noexcept { return FRows.Capacity(); }
  void SetCapacity(int Value) { FRows.SetCapacity(Value); }
  TAllowedOperations AllowedOperations() const noexcept { return FAllowedOperations; }
  void SetAllowedOperations(TAllowedOperations Value) noexcept { FAllowedOperations = Value; }

  // Filtering (memfilter.cpp). Filter is stored trimmed; on an open table the setters rebuild
  // FilterExpression and go to the first visible row when Filtered is (or becomes) true, and a
  // Filter that does not compile raises with the text and Filtered kept and no text filter in
  // force. SetFiltered and SetOnFilterRecord first post or cancel a pending edit.
  void SetFiltered(bool Value) override;
  void SetFilterText(const std::string& Value) override;
  void SetOnFilterRecord(TFilterRecordEvent Value) override;
  // The master link. Setting a source this table already leads to raises EDatabaseError
  // "Name: Circular datalinks are not allowed" and changes nothing; none drops the link. The
  // table hears when the source is destroyed and drops the link then. On an open table both
  // setters rebuild MasterCondition and re-read the rows (in browse state; a pending edit's
  // post or cancel does it), and a MasterFields text that does not compile raises and hides
  // every row until the condition is rebuilt. MasterFields is stored trimmed; its named
  // parameters are the master's fields.
  TDataSource* MasterSource() const noexcept;
  void SetMasterSource(TDataSource* Value);
  const std::string& MasterFields() const noexcept { return FMasterFields; }
  void SetMasterFields(const std::string& Value);
  TDataSource* GetDataSource() const override { return MasterSource(); }
  TmtDataLink* MasterLink() const noexcept { return FMasterLink.get(); }
  // Present only while the Filter text, or MasterFields, is in force (after the last rebuild).
  TmtFilterExpression* FilterExpression() const noexcept { return FFilterExpression.get(); }
  TmtFilterExpression* MasterCondition() const noexcept { return FMasterCondition.get(); }
  // Re-reads the rows around the cursor after the master moved, opened or closed; only in
  // browse state, so that a pending edit keeps its buffer.
  void ResyncWithMaster();

  // ---------------------------------------------------------------- state
  int CursorIndex() const noexcept { return FCursorIndex; }
  int RowCount() const noexcept { return FRows.Count(); }
  int32_t LastRecordId() const noexcept { return FLastRecordId; }
  int32_t NextAutoInc() const noexcept { return FNextAutoInc; }
  int DirectRecNo() const noexcept { return FDirectRecNo; }
  const std::vector<TField*>& IndexFields() const noexcept { return FIndexFields; }
  bool HasIndexFields() const noexcept { return FHasIndexFields; }
  bool IndexDescending() const noexcept { return FIndexDescending; }
  bool IndexCaseInsensitive() const noexcept { return FIndexCaseInsensitive; }

  // ---------------------------------------------------------------- public operations
  // Empties an open table (a pending edit cancelled), or opens a closed one.
  void OpenEmpty();
  // On an open table: cancel a pending edit, drop every row, clear the buffers, announce a
  // dataset change. NextAutoInc stays.
  void ClearAllRows();
  // Value = FieldName's value in the row at RecNo (1-based; 0 = the active buffer). A field
  // that is not a data field raises Exception(SMemCalcFieldValue); RecNo outside the rows
  // raises EListError. Filters play no part; the cursor does not move.
  void GetRecordValue(int RecNo, std::string_view FieldName, Variant& Value);
  // The same for a field of this table (else EDatabaseError SMemForeignField), without looking
  // it up by name: a grid reads every cell so.
  void GetRecordValue(int RecNo, TField* Field, Variant& Value);

  // ---------------------------------------------------------------- reads by record number
  // What an editor, its search, its import and a grid read of a stored row, without moving the
  // cursor, copying the row into a buffer, changing the state or firing any event. RecNo is
  // 1-based and counts every row in table order (filters play no part); outside the rows it
  // raises EListError. Every read follows the null rule of the row layout (rowlayout.h): a value
  // is null when its flag says so or, for a text, when the text is empty.
  //
  // GetRecordId: the record ID (the bookmark) of the row at RecNo.
  int32_t GetRecordId(int RecNo) const;
  // GetRecordText: Field's text in the row at RecNo as the field gives it, for display
  // (DisplayText, what TField::DisplayText answers) or for editing (TField::Text): through its
  // OnGetText handler when one is assigned, else the field's own text. While it runs, every
  // field of the table reads the row at RecNo, so a handler may read other fields too; a
  // calculated or lookup field reads as null there (a stored row has no calculated area). RecNo
  // 0 reads the active buffer, as the field itself does. Field must be one of this table's
  // fields (else EDatabaseError SMemForeignField). Holds the access lock as GetRecordValue does.
  std::string GetRecordText(int RecNo, TField* Field, bool DisplayText);
  // RecordText: the bytes of Field's text in the row at RecNo, where the row keeps them, cut
  // where the field cuts what it reads (at the text's zero byte, and no longer than
  // Field->Size()); empty for a null. The view stays valid until that row is changed, deleted
  // or moved to another table, or the table's rows are dropped: do not keep it across an edit
  // or a post. Field must be an 8-bit text data field of this table (ftString, ftFixedChar),
  // else EDatabaseError SMemNotTextField. Takes no lock: it reads nothing but the row.
  std::string_view RecordText(int RecNo, const TField* Field) const;
  // RecordInteger: the value of Field, an integer data field of this table (ftSmallint,
  // ftInteger, ftWord, ftAutoInc or ftLargeint; else EDatabaseError SMemNotIntegerField), in the
  // row at RecNo; nullopt for a null. Takes no lock.
  std::optional<int64_t> RecordInteger(int RecNo, const TField* Field) const;
  // RecNoOfRecordId: the record number of the row whose record ID (bookmark) is RecordId, 0
  // when no row has it; from the table's record-ID index, in logarithmic time.
  int RecNoOfRecordId(int32_t RecordId) const noexcept;
  // RecNoOfOccurrence: the record number of the Occurrence-th row (from 1) holding Key in the
  // integer data field Field, counted in the order the rows entered the table (their record
  // IDs: for a table filled from a file, file order), whatever the table's order now; 0 when
  // fewer rows hold Key. Field as for RecordInteger. On rows in order of an index led by Field
  // only the rows holding Key are read, and the record number Hint (0: none) and the one after
  // it are tried first as the first of them; otherwise the rows' values of Field are read once
  // into an index by value (keyoccurrences.h) that serves every later question until a row comes
  // or goes or a row's value of Field changes. Hint never changes the answer. Work that asks for
  // keys mostly in table order (an import of an export) passes the record number after the last
  // answer: the rows after the answer are loaded meanwhile.
  int RecNoOfOccurrence(const TField* Field, int64_t Key, int Occurrence, int Hint = 0);
  // FindText: visits up to Count rows from record number Start, going by Step (1 or -1) and
  // wrapping around past either end, with the text of Field as RecordText gives it, and answers
  // the record number of the first whose text Match accepts; 0 when none does (or the table has
  // no rows). Rows further on are loaded while the ones before them are read, so that a walk
  // over a large table does not wait on memory for each row. Start outside the rows raises
  // EListError. Match must not change the table.
  template <typename TMatch>
  int FindText(const TField* Field, int Start, int Step, int Count, TMatch&& Match) const {
    const int Rows = RowCount();
    if (Rows == 0) return 0;
    FRows.At(Start - 1);       // the list's range error for a start outside the rows
    RecordText(Start, Field);  // the field's error before any row is read
    const TSlotInfo* S = SlotInfo(Field);
    auto RecNoAt = [&](int I) {
      const int64_t At = (int64_t{Start} - 1 + int64_t{Step} * I) % Rows;
      return static_cast<int>(At < 0 ? At + Rows : At) + 1;
    };
    Count = std::min(Count, Rows);
    for (int I = 0; I < Count; ++I) {
      // First a row's record, then (once that has arrived) its text.
      if (I + ScanRowAhead < Count) __builtin_prefetch(FRows.At(RecNoAt(I + ScanRowAhead) - 1));
      if (I + ScanTextAhead < Count) PrefetchRow(RecNoAt(I + ScanTextAhead) - 1, S);
      const int RecNo = RecNoAt(I);
      if (Match(RecordText(RecNo, Field))) return RecNo;
    }
    return 0;
  }

  virtual TMemoryRecord* AppendRow();
  virtual TMemoryRecord* InsertRow(int Index);
  // The buffer field access works on now (see the .cpp); false when there is none.
  virtual bool GetActiveRecordBuffer(uint8_t*& Buffer);
  virtual void StoreBuffer(TRecordBuffer Buffer, int Index);
  virtual void FillAutoIncFields(TRecordBuffer Buffer);
  // Negative, 0 or positive as Row1 sorts before, with or after Row2 by the index fields, by
  // the table's one order (roworder.h: nulls and empty texts first, equal to each other).
  int CompareRows(const TMemoryRecord* Row1, const TMemoryRecord* Row2) const {
    return FOrder.Compare(Row1, Row2);
  }
  // Sorts RowList[L..R] by CompareRows, stably (rows comparing equal keep their order), in the
  // list itself; the cursor stays on its row. EListError for a range outside the rows.
  void SortRows(int L, int R) { FOrder.Sort(L, R, FCursorIndex); }

  // Edits in place, for bulk work (an import writing thousands of rows): rows found by key and
  // changed where they are stored, with no cursor move, no buffer copy and no event for each.
  // Record numbers count every row, as for GetRecordValue: filters play no part.
  //
  // FindRecNo: the row Locate(Field, Key) makes current on an unfiltered table whose cursor
  // stands at record number Current (0: nowhere): Current itself when its row holds Key, else
  // the first row in table order that does; 0 when none does. Field must be an integer data
  // field (else EDatabaseError SMemNotIntegerField). On rows in order of an index led by Field
  // it is a binary search that first tries the record number Hint and the one after (0: the
  // row after Current), so that keys arriving mostly in order cost almost nothing; otherwise a
  // scan. Hint never changes the answer.
  int FindRecNo(const TField* Field, int64_t Key, int Current = 0, int Hint = 0);
  // EditInPlace: Change runs with the field objects reading and writing the row at RecNo
  // directly. A pending edit is posted or cancelled first; without the opEdit right it aborts
  // silently (EAbort), as Edit; RecNo outside the rows raises EListError; edits do not nest.
  // Read-only fields refuse writes, OnValidate is heard, and nothing else: no dataset event
  // fires, so the caller answers for what its BeforePost would check. Afterwards a row whose
  // index fields changed goes to its place in index order (the cursor stays on its own row),
  // and when the buffers showed the row, or a filter may now show or hide it, they are re-read
  // and a dataset change is announced. What Change wrote before an exception stays written.
  // PrefetchRecord: asks the processor to start loading, in the row at RecNo, the first two
  // cache lines of each of Fields' slots, for work that knows which rows it reads soon. Finding
  // a row's data reads its record, which may itself have to come from memory: work that reads
  // rows in order asks for the records alone (no Fields) a few rows further ahead. RecNo
  // outside the rows: nothing.
  void PrefetchRecord(int RecNo, std::initializer_list<const TField*> Fields = {});
  template <typename TChange>
  void EditInPlace(int RecNo, TChange&& Change) {
    BeginEditInPlace(RecNo);
    try {
      Change();
    } catch (...) {
      EndEditInPlace();
      throw;
    }
    EndEditInPlace();
  }
  // AppendInPlace: a new row, every value null but auto-increment fields filled, whose fields
  // Fill writes as EditInPlace's Change does; the row then goes to its place in index order.
  // Needs the opInsert right (EAbort without it, as Append); a pending edit is posted or
  // cancelled first; no event fires and the cursor stays, but on a table that showed no row the
  // cursor comes to the new one. If Fill raises, the row is dropped. Answers its record ID.
  template <typename TFill>
  int32_t AppendInPlace(TFill&& Fill) {
    BeginAppendInPlace();
    try {
      Fill();
    } catch (...) {
      DropAppendedRow();
      throw;
    }
    const int32_t Id = GetRecordId(FDirectRecNo);
    EndEditInPlace(true);
    return Id;
  }

  // Whole-column operations (Value null for no rows / no values).
  virtual void GetColumnSum(std::string_view FieldName, Variant& Value);
  virtual void GetColumnSumAt(int FieldIndex, Variant& Value);
  virtual void GetExtremeValue(std::string_view FieldName, bool WantMax, Variant& Value);
  void GetColumnMin(std::string_view FieldName, Variant& Value) {
    GetExtremeValue(FieldName, false, Value);
  }
  void GetColumnMax(std::string_view FieldName, Variant& Value) {
    GetExtremeValue(FieldName, true, Value);
  }

  // ---------------------------------------------------------------- blobs (memblobstream.h)
  // A TMemBlobStream over Field, which must be a blob field of this table (else EDatabaseError
  // "Type mismatch for field '%s'").
  std::unique_ptr<TStream> CreateBlobStream(TField* Field, TBlobStreamMode Mode) override;
  // Field's blob slot in a record buffer (empty for a field that is not one of the table's
  // blob fields). Buffer must be a whole record buffer, not a row's data area.
  const std::string& GetBufferBlobValue(const TField* Field, TRecordBuffer Buffer) const;
  // Writes Field's blob slot in Buffer when Buffer is the active buffer (else nothing); raises
  // SMemNotEditing in the filtering state.
  void SetBufferBlobValue(const TField* Field, TRecordBuffer Buffer, std::string Value);
  // Field's value as field access reads it from Buffer, a buffer GetActiveRecordBuffer
  // answered: its blob slot, or the stored value of a row lent in place (read by record number,
  // or tested by a Locate, Lookup or row test). nullptr when there is none.
  const std::string* ReadBlobValue(const TField* Field, const uint8_t* Buffer);
  // The slot SetBufferBlobValue would write, for writing in place; nullptr when it would write
  // nothing. Raises as SetBufferBlobValue does.
  std::string* BufferBlobSlotForWrite(const TField* Field, TRecordBuffer Buffer);

  // ---------------------------------------------------------------- stored rows, access lock
  // The binary property "Records", written only while the table is active: NextAutoInc
  // (int32), the row count N (int32), then N data areas in table order. Nothing else is kept;
  // the reading table must have the same field definitions.
  void DefineProperties(TFiler& Filer) override;
  void WriteRecords(TMemoryStream& Stream);
  // Keeps a copy of the whole of Stream as PendingRecords (replacing any), loaded at the next
  // open: rows appended in stored order with new record IDs, NextAutoInc as stored, not
  // sorted, blobs empty. A payload shorter than its row count fails that open with EReadError;
  // the copy is gone either way.
  void ReadRecords(TMemoryStream& Stream);
  const TMemoryStream* PendingRecords() const noexcept { return FPendingRecords.get(); }
  // With Multithreaded the reads by record number (GetRecordValue, the column sums and
  // extremes) hold AccessLock, a recursive lock the table owns, so that threads calling them
  // never share DirectRecNo. Nothing else takes it: no thread may move, edit or read the
  // table's fields otherwise while another reads by record number, nor switch it off then.
  bool Multithreaded() const noexcept { return FAccessLock != nullptr; }
  void SetMultithreaded(bool Value);
  std::recursive_mutex* AccessLock() const noexcept { return FAccessLock.get(); }

  // ---------------------------------------------------------------- framework services
  int GetRecordCount() override;
  int GetRecNo() override;
  void SetRecNo(int Value) override;
  bool BookmarkValid(const TBookmarkStr& Bookmark) override;
  int CompareBookmarks(const TBookmarkStr& Bookmark1, const TBookmarkStr& Bookmark2) override;
  bool Locate(std::string_view KeyFields, const Variant& KeyValues,
              TLocateOptions Options) override;
  Variant Lookup(std::string_view KeyFields, const Variant& KeyValues,
                 std::string_view ResultFields) override;
  bool GetFieldData(TField* Field, void* Buffer) override;
  TTextPeek PeekFieldText(TField* Field, std::string_view& Text) override;
  void SetFieldData(TField* Field, const void* Buffer) override;
  bool GetCurrentRecord(TRecordBuffer Buffer) override;
  bool IsSequenced() override;
  bool GetIsIndexField(TField* Field) override;

 protected:
  // ---------------------------------------------------------------- framework hooks
  void ClearCalcFields(TRecordBuffer Buffer) override;
  // Drops Field's pending blob change: in the edit state the active buffer's slot gets the
  // stored row's value back; otherwise the slot is emptied.
  void CloseBlob(TField* Field) override;
  void DoBeforeDelete() override;
  void DoBeforeEdit() override;
  void DoBeforeInsert() override;
  void InitRecord(TRecordBuffer Buffer) override;
  void OpenCursor(bool InfoQuery) override;
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& Buffer) override;
  void GetBookmarkData(TRecordBuffer Buffer, void* Data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) override;
  uint16_t GetRecordSize() override;
  void InternalAddRecord(TRecordBuffer Buffer, bool Append) override;
  void InternalDelete() override;
  void InternalFirst() override;
  void InternalGotoBookmark(const void* Bookmark) override;
  void InternalInitRecord(TRecordBuffer Buffer) override;
  void InternalLast() override;
  void InternalPost() override;
  void InternalSetToRecord(TRecordBuffer Buffer) override;
  void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) override;
  void SetBookmarkData(TRecordBuffer Buffer, const void* Data) override;
  TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) override;
  void InternalClose() override;
  void InternalHandleException(const std::exception& E) override;
  void InternalInitFieldDefs() override;
  void InternalOpen() override;
  bool IsCursorOpen() override;

  void Notification(TComponent* Component, TOperation Operation) override;

  // ---------------------------------------------------------------- extension points
  // Whether a row test applies: a master condition, or Filtered with a Filter expression or an
  // OnFilterRecord handler.
  virtual bool IsFiltering();
  // The row test of the row at the cursor: the master condition (a closed or missing master
  // hides every row), then while Filtered the handler and the Filter expression. An exception
  // goes to the application's error display and hides the row.
  virtual bool AcceptsCurrentRow();
  // Called by InternalOpen before the cursor is reset: master condition, then filter. Each
  // raises a compile error; the filter expression is released then, the condition kept.
  virtual void RebuildMasterCondition();
  virtual void RebuildFilterExpression();
  // RebuildFilterExpression, then the rows the test now hides or shows: from the first visible
  // row when it compiles; when it does not (its error goes on to the caller) the window is
  // re-read where it stands, as the rest of the row test is still in force.
  void RebuildFilterAndShow();
  // Called by InternalOpen after the layout is known: rows stored with the component.
  virtual void LoadPendingRecords();
  // Around the reads by record number: take and give back AccessLock when there is one.
  virtual void LockAccess();
  virtual void UnlockAccess() noexcept;

  // The blob slot BlobIndex of a record buffer.
  std::string& BlobSlot(TRecordBuffer Buffer, int BlobIndex) const;
  void CopyRowToBuffer(TMemoryRecord* Row, TRecordBuffer Buffer);
  void CopyBufferToRow(TMemoryRecord* Row, TRecordBuffer Buffer);
  // Appends (Index < 0 or >= the row count) or inserts Row; IssueId gives it a new record ID.
  void PlaceRow(TMemoryRecord* Row, int Index, bool IssueId);
  // Drops every row and resets record IDs and the cursor.
  void DropAllRows();
  void SetCursorIndex(int Value) noexcept { FCursorIndex = Value; }
  // Marks RowList as not known to be in index order: rows placed by position (AppendRow,
  // InsertRow, MoveTo) or loaded as stored.
  void SetRowsUnsorted() noexcept { FOrder.SetSorted(false); }
  TRowList& RowList() noexcept { return FRows; }

 private:
  friend class TMemoryRecord;
  friend class TmtFilterExpression;  // reads rows in place while they are tested
  friend class TMemTableLayout;      // the layout's view for the table's tests (memtbl_internal.h)
  friend class TMemTableRows;        // the rows' view for the table's tests (memtbl_internal.h)

  using TSlotInfo = TFieldSlot;
  // The scope of a read by record number (memtbl_internal.h): takes the access lock; the
  // returned clean-up puts back the DirectRecNo it found and gives the lock back.
  auto EnterDirectRecNo();

  // Row attachment (TMemoryRecord).
  void AttachRow(TMemoryRecord* Row, bool Attach);
  void DetachRow(TMemoryRecord* Row) noexcept;
  // Refuses fields the record buffer cannot hold: a negative size, or calculated fields past
  // the calculated area's bound.
  void CheckFieldSizes();
  static constexpr int64_t MaxCalcArea = int64_t{1} << 30;
  // Gives every row a fresh block of the table's layout, all null (rows attached while the
  // table was closed, whose content is undefined), at open.
  void RenewRowBlocks();
  // Stored rows' blocks (see TRowLayout::Header): a block for Bytes of row, all zero, compact
  // or wide; and its release.
  uint8_t* NewRowBlock(size_t Bytes, bool Wide);
  void FreeRowBlock(uint8_t* Row) noexcept;
  // The one all-null compact row that every row attached while the table is open points at
  // until its values are first stored (StoreArea gives it a block of its own then, sized for
  // them): a new row takes one block, not a null one first and then another. Nothing writes into
  // it, and FreeRowBlock leaves it alone; it goes with the layout it was made for.
  uint8_t* SharedNullRow();
  void DropSharedNullRow() noexcept;
  // Writes the data area Area into Row, compacted (a wide row keeps its form); a row whose
  // values no longer fit its block moves to a new one.
  void StoreArea(TMemoryRecord* Row, const uint8_t* Area);
  // Makes Row keep its whole data area (its block handed out to write).
  void WidenRow(TMemoryRecord* Row);
  // The data area of a row to read in place: a wide row's own, else the row expanded into
  // View (a clean area of the layout's size).
  const uint8_t* RowArea(const TMemoryRecord* Row, std::vector<uint8_t>& View) const noexcept;

  int DataAreaSize() const noexcept { return FLayout.DataAreaSize(); }
  const TSlotInfo* SlotInfo(const TField* Field) const noexcept { return FLayout.Slot(Field); }
  // The slot (its flag byte) of a data field's value in the active record buffer, with the
  // field's slot info in S; nullptr when there is no buffer or slot, or the value is null (a
  // null flag, or an empty text).
  const uint8_t* DataFieldValue(TField* Field, const TSlotInfo*& S);
  // The stored row a read by record number reads in place: nullptr when none is read so, or
  // when it is the row edited in place (its values are in FEditArea until the edit ends).
  const uint8_t* DirectRow() const;
  // Asks the processor to start loading the row at Index (a few rows ahead of a walk), all of
  // its copied stretches or just one field's slot.
  void PrefetchRow(int Index, const TSlotInfo* Slot = nullptr) const noexcept;
  // How far ahead a walk by record number asks for rows: a row's record, and its data.
  static constexpr int ScanRowAhead = 16, ScanTextAhead = 8;
  // How far ahead of a row found by key, with a hint, the rows are loaded: work going through
  // keys in order reads them next.
  static constexpr int KeyRowAhead = 3, KeyRecordAhead = 8;
  int32_t IssueRecordId() noexcept;
  void ParseIndexFieldNames(const std::string& Text);
  // Makes IndexFieldNames (and the arrival ties) the order in force, on an open table; the
  // rows are not sorted. Raises as ParseIndexFieldNames.
  void ApplyIndexFieldNames();
  // Sorts every row by the order in force, the cursor on the row the user sees, and shows
  // them.
  void SortAllRows();
  // Gives the order the slots of the index fields accepted so far.
  void ApplyIndexFields();
  // Whether Field leads the index and the rows are known to follow it, so that a search by its
  // key may bisect. A refused index text can leave the index without fields: nothing leads it.
  bool LeadsKnownOrder(const TField* Field) const noexcept {
    return FHasIndexFields && FOrder.LeadsKnownOrder(SlotInfo(Field));
  }
  void DropIndexFields() noexcept;
  TMemoryRecord* FindRowById(int32_t Id) const noexcept;
  // Notes whether a row test may read rows in place (no calculated or blob fields).
  void NoteFieldKinds();
  // Loads the rows a walk will test next (InPlace: just the slots the expressions read).
  void PrefetchForRowTest(bool InPlace) noexcept;

  bool LocateByScan(std::string_view KeyFields, const Variant& KeyValues, TLocateOptions Options);
  bool RowMatches(const std::vector<TField*>& Fields, const Variant& KeyValues,
                  TLocateOptions Options);
  int FindByIndex(const TField* Field, const Variant& Key, bool& Usable);
  // The slot of Field for the in-place readers: a data field of this table stored in the row,
  // whose type Accept admits; else EDatabaseError Message naming the field.
  const TSlotInfo& ReadableSlot(const TField* Field, bool (*Accept)(TFieldType),
                                const char* Message) const;
  void BeginEditInPlace(int RecNo);
  // A row filled in place keeps its old key copy until the fill ends: the order must not trust
  // the keys alone meanwhile.
  void SetEditingInPlace(bool Value) noexcept {
    FEditingInPlace = Value;
    FOrder.SetFillingRow(Value);
  }
  void BeginAppendInPlace();
  void DropAppendedRow() noexcept;
  // Puts the row edited in place (Appended: new) in order and re-reads what shows it.
  void EndEditInPlace(bool Appended = false);
  // Puts the cursor on the row the active buffer shows, whether or not a row test hides it now,
  // so that a re-read settles there or on the nearest row shown; nothing without a window.
  void CursorToActiveRow();
  // Whether the window must be re-read to show a row newly placed at Index of RowList: it
  // falls between the rows shown, or the window reaches an end of the rows.
  bool WindowTakesNewRow(int Index);
  int FindMatch(const std::vector<TField*>& Fields, const Variant& KeyValues,
                TLocateOptions Options);

  // Layout: the data area's (rows and the head of record buffers), then the rest of a buffer.
  TRowLayout FLayout;
  int FBookmarkInfoOffset = 0;
  int FBlobSlotsOffset = 0;
  int FBufferSize = 0;

  // Rows and cursor.
  int FCursorIndex = -1;
  int32_t FLastRecordId = INT32_MIN;
  int32_t FNextAutoInc = 1;
  bool FCursorIsOpen = false;
  TRowList FRows;
  TRowOrder FOrder{FLayout, FRows};                    // the rows' order by the index fields
  std::vector<std::unique_ptr<TBlockPool>> FRowPools;  // by block size in TRowLayout units
  std::vector<TMemoryRecord*> FUnlistedRows;           // attached, not in RowList
  uint8_t* FNullRow = nullptr;                         // see SharedNullRow
  std::vector<uint8_t> FNullBlock;                     // its block, header first
  std::unordered_map<const TMemoryRecord*, std::vector<std::string>> FBlobValues;

  // Index order.
  std::string FIndexFieldNames;
  std::vector<TField*> FIndexFields;
  bool FHasIndexFields = false;
  bool FIndexCaseInsensitive = false;
  bool FIndexDescending = false;  // as parsed, given to the order with the fields
  bool FIndexArrivalTies = false;
  // The rows by their values of one integer field, for RecNoOfOccurrence while the rows are in
  // another order.
  TKeyOccurrences FOccurrences;

  int FDirectRecNo = 0;
  bool FEditingInPlace = false;  // DirectRecNo's row is being edited (EditInPlace)
  int FEditRecNo = 0;            // the row edited in place, whose data area FEditArea holds
  std::vector<uint8_t> FEditArea;
  // Clean data areas that rows are expanded into to be read in place: by a row test, a
  // Locate scan, and a field access by record number that needs a whole area.
  std::vector<uint8_t> FFilterView, FScanView, FDirectView;
  // Filtering and the master link.
  std::unique_ptr<TmtFilterExpression> FFilterExpression;
  std::unique_ptr<TmtFilterExpression> FMasterCondition;
  std::unique_ptr<TmtDataLink> FMasterLink;
  std::string FMasterFields;
  TDataSource* FNotifySource = nullptr;  // the master source that tells the table it goes
  // The row under test read in place (filtering state): its stored bytes, and whether
  // FFilterView holds it expanded yet (for reads through a whole data area).
  const uint8_t* FFilterRow = nullptr;
  bool FFilterViewReady = false;
  int FLastTestedRow = -1;            // the direction of a walk, for loading rows early
  bool FRowsReadableInPlace = false;  // no field needs a row copied (see NoteFieldKinds)
  // The field GetRecordValue found last, by its name as given: a search asks for one field
  // over and over. Reset whenever the fields may change (open and close).
  std::string FLastValueFieldName;
  TField* FLastValueField = nullptr;
  uint8_t* FScanBuffer = nullptr;     // the row a Locate scan is testing (browse state)
  bool FScanIsRowData = false;        // FScanBuffer is a row's data area (no calculated area)
  TMemoryRecord* FScanRow = nullptr;  // whose data area it is
  TAllowedOperations FAllowedOperations = TAllowedOperations::All();

  std::unique_ptr<TMemoryStream> FPendingRecords;
  std::unique_ptr<std::recursive_mutex> FAccessLock;  // goes with the table
};

}  // namespace vellum
