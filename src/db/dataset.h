// TDataSet: the dataset framework. It owns the state, the record buffers, the fields and the
// notification of data sources; a subclass supplies the rows through the hooks below (the
// "Hooks" section, in the order a subclass fills them) and the framework drives them:
//
//   Open:  BeforeOpen, OpenCursor(false) -> InternalOpen, buffers filled from the first row,
//          browse state, AfterOpen, AfterScroll when not empty.
//   Post:  UpdateRecord, BeforePost, UpdateCursorPos, InternalPost, browse, Resync, AfterPost.
//   Cancel and Delete end alike: browse state, Resync, After... events.
//
// Record buffers. The framework keeps a window of BufferCount buffers (the most any data link
// asks for, at least 1) holding consecutive rows, plus one spare: TempBuffer. Each buffer is
// allocated by AllocRecordBuffer and carries a bookmark and a flag (TBookmarkFlag). To align
// the subclass's cursor with a buffer the framework calls InternalSetToRecord (current,
// inserted), InternalFirst (BOF) or InternalLast (EOF). Append flags its buffer EOF; Insert
// gives it the bookmark of the row it precedes (BOF when there is none).
//
// Controls. DisableControls/EnableControls nest; while disabled no data source hears of
// anything, and at zero the sources are told of a state change and then of one dataset change.
//
// A dataset owns its fields and its field definitions; data sources and links are not owned.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/dbtypes.h"
#include "db/fielddefs.h"
#include "db/fields.h"
#include "rtl/component.h"
#include "rtl/stream.h"
#include "rtl/variant.h"

namespace vellum {

class TDataSource;

using TDataSetNotifyEvent = std::function<void(TDataSet& DataSet)>;
using TDataSetErrorEvent =
    std::function<void(TDataSet& DataSet, EDatabaseError& E, TDataAction& Action)>;
using TFilterRecordEvent = std::function<void(TDataSet& DataSet, bool& Accept)>;

enum TResyncMode : uint8_t { rmExact = 1, rmCenter = 2 };
using TResyncModes = uint8_t;

class TDataSet : public TComponent {
 public:
  TDataSet();
  ~TDataSet() override;

  // ---------------------------------------------------------------- state and opening
  TDataSetState State() const noexcept { return FState; }
  bool Active() const noexcept { return FState != dsInactive; }
  void SetActive(bool Value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  // Raises EDatabaseError unless the dataset is open (or, CheckInactive, closed).
  void CheckActive() const;
  void CheckInactive() const;
  bool DefaultFields() const noexcept { return FDefaultFields; }

  // ---------------------------------------------------------------- navigation
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Moves up to Distance rows (back when negative) and answers how far it went.
  int MoveBy(int Distance);
  bool Eof() const noexcept { return FEOF; }
  bool Bof() const noexcept { return FBOF; }
  bool IsEmpty() const noexcept { return FActiveRecord >= FRecordCount; }
  int RecNo() { return GetRecNo(); }
  int RecordCount() { return GetRecordCount(); }
  // The 1-based number of the active row; -1 when the dataset has no numbering.
  virtual int GetRecNo() { return -1; }
  // Goes to row Value; what happens out of range is the subclass's.
  virtual void SetRecNo(int Value) {}
  // The number of rows; -1 when unknown.
  virtual int GetRecordCount() { return -1; }
  // Re-reads the rows around the cursor: the current row, else the next, else the prior (no
  // row at all empties the buffers). rmExact raises "Record not found" when the current row
  // cannot be read; rmCenter puts it in the middle of the window.
  void Resync(TResyncModes Mode);
  // Aligns the subclass's cursor with the active buffer.
  void UpdateCursorPos();
  // Forgets which buffer the cursor is aligned with (the subclass moved it).
  void CursorPosChanged() noexcept { FCurrentRecord = -1; }

  // ---------------------------------------------------------------- editing
  void Append();
  void Insert();
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  // Inserts or appends a row with the given field values in field order (null or empty
  // variants leave a field null) and posts it through InternalAddRecord.
  void InsertRecord(std::initializer_list<Variant> Values) { AddRecord(Values, false); }
  void AppendRecord(std::initializer_list<Variant> Values) { AddRecord(Values, true); }
  // Sets the fields, in field order, to Values (as InsertRecord does) in the current edit.
  void SetFields(std::initializer_list<Variant> Values);
  // Posts a modified pending edit, cancels an unmodified one; tells the data links first.
  void CheckBrowseMode();
  // Lets the data links write their pending values into the fields.
  void UpdateRecord();
  bool Modified() const noexcept { return FModified; }
  void SetModified(bool Value) noexcept { FModified = Value; }
  virtual bool CanModify() const { return !FReadOnly; }
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool Value) noexcept { FReadOnly = Value; }

  // ---------------------------------------------------------------- controls
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const noexcept { return FDisableCount != 0; }
  // Tells the data sources of Event (and the dataset itself: field changes mark the record
  // modified and recompute calculated fields).
  void DataEvent(TDataEvent Event, intptr_t Info);
  // Whether following DataSource to its dataset, that dataset's master source and so on
  // reaches this dataset (linking it as a master would make a circle).
  bool IsLinkedTo(const TDataSource* DataSource) const;
  // The source this dataset takes its master values from; none by default.
  virtual TDataSource* GetDataSource() const { return nullptr; }

  // ---------------------------------------------------------------- bookmarks
  // The active row's bookmark, empty when there is no row (or the active buffer is a new row).
  TBookmarkStr GetBookmarkStr();
  // Goes to the row of Bookmark (BeforeScroll, InternalGotoBookmark, Resync, AfterScroll).
  void SetBookmarkStr(const TBookmarkStr& Bookmark);
  TBookmarkStr Bookmark() { return GetBookmarkStr(); }
  void GotoBookmark(const TBookmarkStr& Bookmark) { SetBookmarkStr(Bookmark); }
  int BookmarkSize() const noexcept { return FBookmarkSize; }
  virtual bool BookmarkValid(const TBookmarkStr& Bookmark) { return false; }
  // -1, 0 or 1; an empty bookmark is below any other.
  virtual int CompareBookmarks(const TBookmarkStr& Bookmark1, const TBookmarkStr& Bookmark2) {
    return 0;
  }

  // ---------------------------------------------------------------- fields
  TFields& Fields() noexcept { return FFields; }
  const TFields& Fields() const noexcept { return FFields; }
  int FieldCount() const noexcept { return FFields.Count(); }
  // Every field, children of object fields right after their parent.
  const std::vector<TField*>& FieldList();
  // Tells the dataset that the fields or their children changed (FieldList is rebuilt).
  void FieldsChanged() noexcept { FFieldListValid = false; }
  TFieldDefs& FieldDefs() noexcept { return FFieldDefs; }
  // Every field definition, children right after their parent; rebuilt by InitFieldDefs...
  // and at open.
  const std::vector<TFieldDef*>& FieldDefList();
  // Creates a field of type T named Name, owned by this dataset, added to Fields. Not while open.
  template <typename T, typename... Args>
  T* CreateField(std::string Name, TFieldKind Kind = fkData, Args&&... ConstructorArgs) {
    auto Field = std::make_unique<T>(std::forward<Args>(ConstructorArgs)...);
    T* Result = Field.get();
    Field->SetFieldName(std::move(Name));
    Field->SetFieldKind(Kind);
    AddField(std::move(Field));
    return Result;
  }
  // Takes ownership of Field and adds it; a field of the same name raises EDatabaseError.
  TField* AddField(std::unique_ptr<TField> Field);
  // Case-insensitive by full name; nullptr when absent.
  TField* FindField(std::string_view FieldName);
  // As FindField, raising EDatabaseError "Field '%s' not found" when absent.
  TField* FieldByName(std::string_view FieldName);
  // The fields named in FieldNames (separated by semicolons, blanks trimmed), in order; an
  // unknown name raises. A trailing semicolon ends the list quietly.
  void GetFieldList(std::vector<TField*>& List, std::string_view FieldNames);
  // The field's value, or for several names (semicolons) an array of their values.
  Variant GetFieldValue(std::string_view FieldNames);
  void SetFieldValue(std::string_view FieldName, const Variant& Value);
  // Makes FieldDefs describe the data fields (and object fields with their children).
  void InitFieldDefsFromFields();
  // Numbers every definition by its place in FieldDefList (1-based); opening does it too.
  void NumberFieldDefs();
  // Creates a field per definition (children inside object fields); the fields are default.
  void CreateFields();
  void DestroyFields();
  // Binding: gives data fields their FieldNo from the definitions, calculated and lookup
  // fields their Offset in the calculated area (flag byte then DataSize bytes), blob fields
  // their blob index. Unbinding clears FieldNo.
  void BindFields(bool Binding);
  int CalcFieldsSize() const noexcept { return FCalcFieldsSize; }
  int BlobFieldCount() const noexcept { return FBlobFieldCount; }

  // ---------------------------------------------------------------- buffers
  TRecordBuffer ActiveBuffer() const noexcept {
    return FBuffers.empty() ? nullptr : FBuffers[FActiveRecord];
  }
  // The spare buffer after the window (filters, key buffers).
  TRecordBuffer TempBuffer() const noexcept {
    return FBuffers.empty() ? nullptr : FBuffers[FRecordCount];
  }
  // The buffer whose calculated fields are being computed.
  TRecordBuffer CalcBuffer() const noexcept { return FCalcBuffer; }
  int BufferCount() const noexcept { return FBufferCount; }
  // Rows in the window (at most BufferCount) and the active one's index in it.
  int WindowRecordCount() const noexcept { return FRecordCount; }
  int ActiveRecord() const noexcept { return FActiveRecord; }
  // Makes buffer Index of the window the active one (grids painting several rows); answers the
  // previous index.
  int SetActiveRecord(int Index);
  // Empties the window: no rows, BOF and EOF.
  void ClearBuffers() noexcept;
  // Re-counts the buffers the data links want, re-reading the window when it changes.
  void UpdateBufferCount();

  // Switches the state for an internal computation (calculating, filtering) and back; the
  // controls hear nothing of it.
  TDataSetState SetTempState(TDataSetState Value);
  void RestoreState(TDataSetState Value);
  // Computes calculated and lookup fields of Buffer (OnCalcFields among them).
  void GetCalcFields(TRecordBuffer Buffer);
  bool AutoCalcFields = true;

  // ---------------------------------------------------------------- filters
  bool Filtered() const noexcept { return FFiltered; }
  const std::string& Filter() const noexcept { return FFilterText; }
  const TFilterRecordEvent& OnFilterRecord() const noexcept { return FOnFilterRecord; }
  virtual void SetFiltered(bool Value) { FFiltered = Value; }
  virtual void SetFilterText(const std::string& Value) { FFilterText = Value; }
  virtual void SetOnFilterRecord(TFilterRecordEvent Value) { FOnFilterRecord = std::move(Value); }

  // ---------------------------------------------------------------- search
  virtual bool Locate(std::string_view KeyFields, const Variant& KeyValues,
                      TLocateOptions Options) {
    return false;
  }
  virtual Variant Lookup(std::string_view KeyFields, const Variant& KeyValues,
                         std::string_view ResultFields) {
    return Variant::Null();
  }

  // ---------------------------------------------------------------- row access for fields
  // The field's native value in the buffer the state selects; false for null. Buffer nullptr
  // only asks whether there is a value.
  virtual bool GetFieldData(TField* Field, void* Buffer) = 0;
  // A text field's value where the dataset keeps it, for a reader done with it before the
  // dataset changes: the same text GetFieldData would copy, without the copy. tpCopy when the
  // dataset keeps no such text.
  virtual TTextPeek PeekFieldText(TField* Field, std::string_view& Text) { return tpCopy; }
  // Stores the field's native value (nullptr = null).
  virtual void SetFieldData(TField* Field, const void* Buffer) = 0;
  // A stream over a blob field's value; nullptr when the dataset has none.
  virtual std::unique_ptr<TStream> CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
    return nullptr;
  }
  // Copies the active row's data into Buffer when the cursor is on a row.
  virtual bool GetCurrentRecord(TRecordBuffer Buffer) { return false; }
  virtual bool IsSequenced() { return true; }
  virtual bool GetIsIndexField(TField* Field) { return false; }

  // ---------------------------------------------------------------- events
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent OnCalcFields, OnNewRecord;
  TDataSetErrorEvent OnDeleteError, OnEditError, OnPostError;

  // The data sources of this dataset; used by TDataSource.
  void AddDataSource(TDataSource* Source);
  void RemoveDataSource(TDataSource* Source);
  const std::vector<TDataSource*>& DataSources() const noexcept { return FDataSources; }

 protected:
  // ---------------------------------------------------------------- hooks
  virtual void ClearCalcFields(TRecordBuffer Buffer) {}
  virtual void CloseBlob(TField* Field) {}
  virtual void DoBeforeDelete() { Fire(BeforeDelete); }
  virtual void DoBeforeEdit() { Fire(BeforeEdit); }
  virtual void DoBeforeInsert() { Fire(BeforeInsert); }
  // Initialises a new row's buffer: InternalInitRecord, then the calculated area cleared.
  virtual void InitRecord(TRecordBuffer Buffer);
  // Prepares the rows: InfoQuery only asks for the field definitions.
  virtual void OpenCursor(bool InfoQuery);
  virtual TRecordBuffer AllocRecordBuffer() = 0;
  virtual void FreeRecordBuffer(TRecordBuffer& Buffer) = 0;
  virtual void GetBookmarkData(TRecordBuffer Buffer, void* Data) {}
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) { return bfCurrent; }
  virtual uint16_t GetRecordSize() { return 0; }
  virtual void InternalAddRecord(TRecordBuffer Buffer, bool Append) = 0;
  virtual void InternalDelete() = 0;
  virtual void InternalFirst() = 0;
  virtual void InternalGotoBookmark(const void* Bookmark) = 0;
  virtual void InternalInitRecord(TRecordBuffer Buffer) {}
  virtual void InternalLast() = 0;
  virtual void InternalPost() = 0;
  virtual void InternalSetToRecord(TRecordBuffer Buffer) = 0;
  virtual void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) {}
  virtual void SetBookmarkData(TRecordBuffer Buffer, const void* Data) {}
  // Reads the row at, after or before the cursor into Buffer and moves the cursor there.
  // DoCheck: raise instead of answering grError.
  virtual TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) = 0;
  virtual void InternalClose() = 0;
  // Hands an exception to the application's error display, for a subclass that meets one it
  // cannot pass on. The framework itself never calls it: an error of Open or Close always
  // reaches the caller.
  virtual void InternalHandleException(const std::exception& E) {}
  virtual void InternalInitFieldDefs() = 0;
  virtual void InternalOpen() = 0;
  virtual bool IsCursorOpen() = 0;

  // Further hooks with defaults.
  virtual void InternalEdit() {}
  virtual void InternalInsert() {}
  virtual void InternalCancel() {}
  virtual void DoAfterOpen() { Fire(AfterOpen); }
  virtual void DoBeforeOpen() { Fire(BeforeOpen); }
  virtual void DoBeforeClose() { Fire(BeforeClose); }
  virtual void DoAfterClose() { Fire(AfterClose); }
  virtual void DoAfterInsert() { Fire(AfterInsert); }
  virtual void DoAfterEdit() { Fire(AfterEdit); }
  virtual void DoBeforePost() { Fire(BeforePost); }
  virtual void DoAfterPost() { Fire(AfterPost); }
  virtual void DoBeforeCancel() { Fire(BeforeCancel); }
  virtual void DoAfterCancel() { Fire(AfterCancel); }
  virtual void DoAfterDelete() { Fire(AfterDelete); }
  virtual void DoBeforeScroll() { Fire(BeforeScroll); }
  virtual void DoAfterScroll() { Fire(AfterScroll); }
  virtual void DoOnCalcFields() { Fire(OnCalcFields); }
  virtual void DoOnNewRecord() { Fire(OnNewRecord); }
  virtual void CloseCursor();
  // Computes lookup fields, then OnCalcFields (when AutoCalcFields or not editing).
  virtual void CalculateFields(TRecordBuffer Buffer);

  void SetBookmarkSize(int Size) noexcept { FBookmarkSize = Size; }
  void SetState(TDataSetState Value);
  // The ring of buffers, for subclasses that walk the window.
  TRecordBuffer BufferAt(int Index) const { return FBuffers[static_cast<size_t>(Index)]; }

 private:
  void Fire(const TDataSetNotifyEvent& Event) {
    if (Event) Event(*this);
  }
  // Runs Operation; on EDatabaseError asks Handler whether to fail, abort silently or retry.
  void CheckOperation(void (TDataSet::*Operation)(), const TDataSetErrorEvent& Handler);
  // The subclass works at its cursor, so it is aligned with the active buffer first.
  void DoInternalPost() {
    UpdateCursorPos();
    InternalPost();
  }
  void DoInternalEdit() { InternalEdit(); }
  void DoInternalDelete() {
    UpdateCursorPos();
    InternalDelete();
  }
  // The one preparation of a new row, for Insert, Append and AddRecord alike: checks that the
  // dataset may take one, fires BeforeInsert and BeforeScroll, and makes an initialized buffer
  // the active one, at the end of the rows (Append) or before the current row (else).
  void BeginInsertAppend(bool Append);
  // The end of an edit or insert, kept or dropped: field buffers freed, browse state, the
  // window re-read.
  void ReturnToBrowse();
  void EndInsertAppend();
  void AddRecord(std::initializer_list<Variant> Values, bool Append);
  // Makes the active place free for a new row's buffer.
  void ShiftForInsert();
  void SetCurrentRecord(int Index);
  bool GetNextRecord();
  bool GetPriorRecord();
  int GetNextRecords();
  int GetPriorRecords();
  void ActivateBuffers() noexcept;
  void MoveBuffer(int CurIndex, int NewIndex);
  void SetBufListSize(int Value);
  void SetBufferCount(int Value);
  void NotifySources(TDataEvent Event, intptr_t Info);
  // Drops the pending changes of modified blob fields (CloseBlob) once a row is done with.
  void FreeFieldBuffers();
  void RebuildFieldList();
  // Makes Field, and the children of an object field at every depth, fields of this dataset.
  void AttachField(TField* Field);

  TDataSetState FState = dsInactive;
  TDataSetState FDisableState = dsInactive;
  TDataEvent FEnableEvent = deDataSetChange;
  int FDisableCount = 0;
  bool FBOF = true, FEOF = true;
  bool FModified = false;
  bool FReadOnly = false;
  bool FDefaultFields = false;
  bool FFiltered = false;
  bool FInternalOpenComplete = false;
  std::string FFilterText;
  TFilterRecordEvent FOnFilterRecord;

  std::vector<TRecordBuffer> FBuffers;  // FBufferCount + 1 while open
  int FBufferCount = 0;
  int FRecordCount = 0;
  int FActiveRecord = 0;
  int FCurrentRecord = -1;
  TRecordBuffer FCalcBuffer = nullptr;
  int FBookmarkSize = 0;
  int FCalcFieldsSize = 0;
  int FBlobFieldCount = 0;
  bool FHasCalcFields = false;

  TFields FFields;
  std::vector<TField*> FFieldList;
  bool FFieldListValid = false;
  TFieldDefs FFieldDefs;
  std::vector<TFieldDef*> FFieldDefList;
  std::vector<TDataSource*> FDataSources;
};

// Puts a dataset in a temporary state for the scope.
class TTempStateGuard {
 public:
  TTempStateGuard(TDataSet& DataSet, TDataSetState State)
      : FDataSet(DataSet), FSaved(DataSet.SetTempState(State)) {}
  ~TTempStateGuard() { FDataSet.RestoreState(FSaved); }
  TTempStateGuard(const TTempStateGuard&) = delete;
  TTempStateGuard& operator=(const TTempStateGuard&) = delete;

 private:
  TDataSet& FDataSet;
  TDataSetState FSaved;
};

}  // namespace vellum
