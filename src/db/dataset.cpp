/*
 * Implements a generic record cursor: opening and closing, a window of record buffers that follows
 * the cursor, navigation, the insert, edit, post, cancel and delete states, events to attached
 * data sources, and binding of fields to definitions. The storage comes from subclass hooks such
 * as InternalOpen, GetRecord, InternalFirst and InternalSetToRecord. FBuffers holds up to
 * FBufferCount rows plus one spare at index FRecordCount; FActiveRecord is the row the user sees
 * and FCurrentRecord the row the subclass cursor is on. Most operations first call
 * CheckBrowseMode, so a pending edit is posted or cancelled, and report changes through DataEvent,
 * which DisableControls holds back.
 */
#include "db/dataset.h"

#include <algorithm>

#include "db/datasource.h"
#include "rtl/convert.h"
#include "rtl/finally.h"

namespace vellum {

void DatabaseError(const std::string& Message) {
  throw EDatabaseError(Message);
}

void DatabaseErrorFmt(std::string_view Pattern, std::string_view Arg) {
  throw EDatabaseError(FormatMessage(Pattern, Arg));
}

// The name is the entry at the type's position in the table; the static_assert makes a table that
// does not end at ftDataSet fail to compile, and a value past ftDataSet gives "Unknown".
const char* FieldTypeName(TFieldType T) {
  static constexpr const char* Names[] = {
      "Unknown",    "String",     "Smallint", "Integer",     "Word",      "Boolean",
      "Float",      "Currency",   "BCD",      "Date",        "Time",      "DateTime",
      "Bytes",      "VarBytes",   "AutoInc",  "Blob",        "Memo",      "Graphic",
      "FmtMemo",    "ParadoxOle", "DBaseOle", "TypedBinary", "Cursor",    "FixedChar",
      "WideString", "Largeint",   "ADT",      "Array",       "Reference", "DataSet"};
  static_assert(std::size(Names) == ftDataSet + 1);
  return T <= ftDataSet ? Names[T] : "Unknown";
}

TDataSet::TDataSet() = default;

// A copy of the list is walked, so the loop does not depend on FDataSources staying unchanged
// while sources detach.
TDataSet::~TDataSet() {
  // A subclass closes itself in its own destructor: its hooks are gone by now.
  for (TDataSource* Source : std::vector<TDataSource*>(FDataSources)) Source->SetDataSet(nullptr);
}

// ------------------------------------------------------------------------------ state, opening

void TDataSet::CheckActive() const {
  if (FState == dsInactive) DatabaseError(SDataSetClosed);
}

void TDataSet::CheckInactive() const {
  if (FState != dsInactive) DatabaseError(SDataSetOpen);
}

// Any change of state clears FModified and announces deUpdateState; setting the current state
// again sends nothing.
void TDataSet::SetState(TDataSetState Value) {
  if (FState == Value) return;
  FState = Value;
  FModified = false;
  DataEvent(deUpdateState, 0);
}

// On opening, after-scroll fires only if a row was read. On closing, the state goes to inactive
// before CloseCursor, so the deUpdateState event goes out while the buffers still exist.
void TDataSet::SetActive(bool Value) {
  if (Value == Active()) return;
  if (Value) {
    DoBeforeOpen();
    try {
      OpenCursor(false);
    } catch (...) {
      // Whatever was prepared goes again; the dataset stays closed.
      try {
        CloseCursor();
      } catch (...) {
      }
      throw;
    }
    SetState(dsBrowse);
    DoAfterOpen();
    if (!IsEmpty()) DoAfterScroll();
  } else {
    DoBeforeClose();
    SetState(dsInactive);
    CloseCursor();
    DoAfterClose();
  }
}

// With InfoQuery, only the field definitions are read and nothing is opened.
void TDataSet::OpenCursor(bool InfoQuery) {
  if (InfoQuery) {
    InternalInitFieldDefs();
    return;
  }
  CheckInactive();
  FieldsChanged();
  // True when the dataset opened with no fields of its own; CloseCursor resets it.
  FDefaultFields = FFields.Count() == 0;
  // Each definition, children included, gets its own number: a child numbered within its
  // parent's list alone would share it with a top-level field, and so its value.
  NumberFieldDefs();
  InternalOpen();
  FInternalOpenComplete = true;
  ClearBuffers();
  // UpdateBufferCount returns at once unless FInternalOpenComplete is set. Here it sizes the
  // window, and with no rows yet buffered it reads the first rows.
  UpdateBufferCount();
  FBOF = true;
}

void TDataSet::FreeFieldBuffers() {
  // Every post passes here: the type check first spares the cast for the fields that are no blob.
  for (TField* Field : FieldList())
    if (auto* Blob = Field->IsBlob() ? dynamic_cast<TBlobField*>(Field) : nullptr;
        Blob && Blob->Modified()) {
      CloseBlob(Blob);
      Blob->SetModified(false);
    }
}

void TDataSet::CloseCursor() {
  // Cleared first, so a source that attaches or detaches during the close does not resize the
  // buffers.
  FInternalOpenComplete = false;
  FreeFieldBuffers();
  ClearBuffers();
  SetBufListSize(0);
  FBufferCount = 0;
  InternalClose();
  FDefaultFields = false;
}

// ------------------------------------------------------------------------------ buffers

void TDataSet::ClearBuffers() noexcept {
  FRecordCount = 0;
  FActiveRecord = 0;
  FCurrentRecord = -1;
  FBOF = true;
  FEOF = true;
}

void TDataSet::ActivateBuffers() noexcept {
  FRecordCount = 1;
  FActiveRecord = 0;
  FCurrentRecord = 0;
  FBOF = false;
  FEOF = false;
}

// Moves one buffer to a new index and shifts the ones between by one place. E.g. [A,B,C,D]:
// MoveBuffer(0,3) gives [B,C,D,A] and MoveBuffer(3,0) gives [D,A,B,C].
void TDataSet::MoveBuffer(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  auto At = [this](int I) { return FBuffers.begin() + I; };
  if (CurIndex < NewIndex)
    std::rotate(At(CurIndex), At(CurIndex) + 1, At(NewIndex) + 1);
  else
    std::rotate(At(NewIndex), At(CurIndex), At(CurIndex) + 1);
}

// Removes buffers from the back, freeing each one, then allocates new ones at the end; buffers
// that stay keep their places.
void TDataSet::SetBufListSize(int Value) {
  while (static_cast<int>(FBuffers.size()) > Value) {
    TRecordBuffer B = FBuffers.back();
    FBuffers.pop_back();
    FreeRecordBuffer(B);
  }
  FBuffers.reserve(static_cast<size_t>(Value));
  while (static_cast<int>(FBuffers.size()) < Value) FBuffers.push_back(AllocRecordBuffer());
}

void TDataSet::UpdateBufferCount() {
  if (!FInternalOpenComplete) return;
  // The window is as large as the largest BufferCount asked by any link of any attached source,
  // and at least 1.
  int Wanted = 1;
  for (TDataSource* Source : FDataSources)
    for (TDataLink* Link : Source->DataLinks()) Wanted = std::max(Wanted, Link->BufferCount());
  SetBufferCount(Wanted);
}

void TDataSet::SetBufferCount(int Value) {
  // Returns early only if the size is unchanged and buffers already exist.
  if (Value == FBufferCount && !FBuffers.empty()) return;
  // Keep the active buffer (it may hold an edit) as the first of the new window.
  if (FRecordCount > 0) {
    UpdateCursorPos();
    MoveBuffer(FActiveRecord, 0);
    FActiveRecord = 0;
    FRecordCount = 1;
    FCurrentRecord = 0;
  }
  // One buffer more than the window holds: the spare that the next read goes into. Value 3 gives 4
  // buffers.
  SetBufListSize(Value + 1);
  FBufferCount = Value;
  // A new row's buffer has no row after it to read; the next resync fills the window.
  if (FRecordCount == 0 || GetBookmarkFlag(ActiveBuffer()) == bfCurrent) GetNextRecords();
}

// An index outside the buffered rows is ignored. The previous index is returned so that the caller
// can restore it.
int TDataSet::SetActiveRecord(int Index) {
  const int Previous = FActiveRecord;
  if (Index >= 0 && Index < FRecordCount) FActiveRecord = Index;
  return Previous;
}

// Moves the subclass cursor to the row of the buffer at Index. Stored and inserted rows are found
// by their record; BOF and EOF markers send it to the first or last row. Index is not range
// checked.
void TDataSet::SetCurrentRecord(int Index) {
  if (FCurrentRecord == Index) return;
  TRecordBuffer Buffer = FBuffers[static_cast<size_t>(Index)];
  switch (GetBookmarkFlag(Buffer)) {
    case bfCurrent:
    case bfInserted:
      InternalSetToRecord(Buffer);
      break;
    case bfBOF:
      InternalFirst();
      break;
    case bfEOF:
      InternalLast();
      break;
  }
  FCurrentRecord = Index;
}

void TDataSet::UpdateCursorPos() {
  if (FRecordCount > 0) SetCurrentRecord(FActiveRecord);
}

// Reads the row after the last buffered one into the spare. When the window is full, the first
// buffer moves to the end, so the window slides down by one: with 3 rows [A,B,C] and spare S, D is
// read into S and the list becomes [B,C,D,A], with A now the spare. FActiveRecord is left for the
// caller to adjust.
bool TDataSet::GetNextRecord() {
  if (FRecordCount > 0) SetCurrentRecord(FRecordCount - 1);
  const bool Result = GetRecord(FBuffers[static_cast<size_t>(FRecordCount)], gmNext, true) == grOK;
  if (Result) {
    if (FRecordCount == 0) {
      ActivateBuffers();
    } else {
      if (FRecordCount < FBufferCount)
        ++FRecordCount;
      else
        MoveBuffer(0, FRecordCount);
    }
    FCurrentRecord = FRecordCount - 1;
  } else {
    CursorPosChanged();
  }
  return Result;
}

// Mirror of GetPriorRecord's twin: the row is read into the spare, which then moves to the front.
// While the window still grows, FActiveRecord is raised so that it keeps naming the same buffer.
bool TDataSet::GetPriorRecord() {
  if (FRecordCount > 0) SetCurrentRecord(0);
  const bool Result = GetRecord(FBuffers[static_cast<size_t>(FRecordCount)], gmPrior, true) == grOK;
  if (Result) {
    if (FRecordCount == 0) {
      ActivateBuffers();
    } else {
      MoveBuffer(FRecordCount, 0);
      if (FRecordCount < FBufferCount) {
        ++FRecordCount;
        ++FActiveRecord;
      }
    }
    FCurrentRecord = 0;
  } else {
    CursorPosChanged();
  }
  return Result;
}

// Fills the window until it is full or the subclass has no more rows; returns how many rows were
// read.
int TDataSet::GetNextRecords() {
  int Result = 0;
  while (FRecordCount < FBufferCount && GetNextRecord()) ++Result;
  return Result;
}

int TDataSet::GetPriorRecords() {
  int Result = 0;
  while (FRecordCount < FBufferCount && GetPriorRecord()) ++Result;
  return Result;
}

// ------------------------------------------------------------------------------ navigation

void TDataSet::First() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  {
    // Runs even if a read throws, so BOF is set and sources hear of the change in every case.
    TFinally Done([this] {
      FBOF = true;
      DataEvent(deDataSetChange, 0);
    });
    InternalFirst();
    GetNextRecord();
    GetNextRecords();
  }
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  {
    TFinally Done([this] {
      FEOF = true;
      DataEvent(deDataSetChange, 0);
    });
    InternalLast();
    GetPriorRecord();
    GetPriorRecords();
  }
  DoAfterScroll();
}

// Steps through the window and reads new rows only at its edges. Returns the signed number of rows
// moved: from the next-to-last row, MoveBy(5) moves 1, sets EOF and returns 1. Forward at EOF,
// backward at BOF, or a distance of 0 reads nothing and skips after-scroll.
int TDataSet::MoveBy(int Distance) {
  CheckBrowseMode();
  int Result = 0;
  DoBeforeScroll();
  if ((Distance > 0 && !FEOF) || (Distance < 0 && !FBOF)) {
    FBOF = false;
    FEOF = false;
    {
      // The scroll event carries the distance actually moved and is sent even if a read throws.
      TFinally Done([&] { DataEvent(deDataSetScroll, Result); });
      while (Distance > 0) {
        if (FActiveRecord < FRecordCount - 1) {
          ++FActiveRecord;
        } else if (GetNextRecord()) {
          FActiveRecord = FRecordCount - 1;
        } else {
          FEOF = true;
          break;
        }
        --Distance;
        ++Result;
      }
      while (Distance < 0) {
        if (FActiveRecord > 0) {
          --FActiveRecord;
        } else if (GetPriorRecord()) {
          FActiveRecord = 0;
        } else {
          FBOF = true;
          break;
        }
        ++Distance;
        --Result;
      }
    }
    DoAfterScroll();
  }
  return Result;
}

// Rebuilds the window around the subclass's current row. With rmExact that row must exist, or
// SRecordNotFound is raised; otherwise the next row, then the prior one, stands in, and with none
// the dataset is left empty.
void TDataSet::Resync(TResyncModes Mode) {
  TRecordBuffer Spare = FBuffers[static_cast<size_t>(FRecordCount)];
  if (Mode & rmExact) {
    CursorPosChanged();
    if (GetRecord(Spare, gmCurrent, true) != grOK) DatabaseError(SRecordNotFound);
  } else if (GetRecord(Spare, gmCurrent, false) != grOK &&
             GetRecord(Spare, gmNext, false) != grOK && GetRecord(Spare, gmPrior, false) != grOK) {
    ClearBuffers();
    DataEvent(deDataSetChange, 0);
    return;
  }
  // Rows to read before the current one: with rmCenter and 5 buffers, 2; otherwise FActiveRecord,
  // so the row keeps its place in the window.
  int Count = (Mode & rmCenter) ? (FBufferCount - 1) / 2 : FActiveRecord;
  // The row just read, in the spare, moves to the front and becomes the only buffered row; prior
  // rows are then read before it, and the rest of the window is filled.
  MoveBuffer(FRecordCount, 0);
  ActivateBuffers();
  TFinally Done([this] { DataEvent(deDataSetChange, 0); });
  while (Count > 0 && GetPriorRecord()) --Count;
  GetNextRecords();
  GetPriorRecords();
}

// ------------------------------------------------------------------------------ editing

void TDataSet::CheckOperation(void (TDataSet::*Operation)(), const TDataSetErrorEvent& Handler) {
  for (;;) {
    try {
      (this->*Operation)();
      return;
    } catch (EDatabaseError& E) {
      if (!Handler) throw;
      TDataAction Action = daFail;
      Handler(*this, E, Action);
      if (Action == daFail) throw;
      if (Action == daAbort) Abort();
    }
  }
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode, 0);
  // A pending edit is posted if some field changed and otherwise cancelled, so a row that was not
  // touched is not written.
  switch (FState) {
    case dsEdit:
    case dsInsert:
      UpdateRecord();
      if (FModified)
        Post();
      else
        Cancel();
      break;
    case dsSetKey:
      SetState(dsBrowse);
      break;
    default:
      break;
  }
}

void TDataSet::UpdateRecord() {
  if (FState != dsEdit && FState != dsInsert && FState != dsSetKey) DatabaseError(SNotEditing);
  DataEvent(deUpdateRecord, 0);
}

void TDataSet::BeginInsertAppend(bool Append) {
  CheckBrowseMode();
  if (!CanModify()) DatabaseError(SDataSetReadOnly);
  DoBeforeInsert();
  DoBeforeScroll();
  if (Append) {
    // An appended row follows the last one: the window is rebuilt backwards from the end,
    // the new row at its bottom.
    ClearBuffers();
    // The new row goes in buffer 0 marked bfEOF. GetPriorRecord then puts the subclass at its last
    // row and reads rows in front of it, raising FActiveRecord each time, so the new row stays
    // active at the bottom.
    InitRecord(FBuffers[0]);
    SetBookmarkFlag(FBuffers[0], bfEOF);
    FRecordCount = 1;
    FBOF = false;
    GetPriorRecords();
    return;
  }
  // An inserted row goes before the current one, whose bookmark it keeps so that the subclass
  // knows where to put it; with no current row it goes first.
  const TBookmarkStr OldCurrent = GetBookmarkStr();
  ShiftForInsert();
  TRecordBuffer Buffer = ActiveBuffer();
  InitRecord(Buffer);
  if (FRecordCount == 0 || OldCurrent.empty())
    SetBookmarkFlag(Buffer, bfBOF);
  else
    SetBookmarkData(Buffer, OldCurrent.data());
  // When the window is full the window does not grow: its last row was shifted into the spare.
  if (FRecordCount < FBufferCount) ++FRecordCount;
}

// Resync(0) keeps the active position and falls back to a neighbouring row when the current one is
// gone, e.g. after a delete.
void TDataSet::ReturnToBrowse() {
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync(0);
}

void TDataSet::EndInsertAppend() {
  SetState(dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    UpdateCursorPos();
    ReturnToBrowse();
    throw;
  }
  // Values set by the new-record handler count as defaults: with FModified cleared,
  // CheckBrowseMode cancels an untouched new row rather than posting it.
  FModified = false;
  DataEvent(deDataSetChange, 0);
  DoAfterInsert();
  DoAfterScroll();
}

// The spare moves to the active index, and the buffers from there on move up by one. With 3 rows,
// active 1 and current 2, current becomes 3, which is past the window, so it is set to -1.
void TDataSet::ShiftForInsert() {
  MoveBuffer(FRecordCount, FActiveRecord);
  // The buffers from the active one on moved one place up; the last may have left the window.
  if (FCurrentRecord >= FActiveRecord && ++FCurrentRecord >= FBufferCount) FCurrentRecord = -1;
}

void TDataSet::Insert() {
  BeginInsertAppend(false);
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend(true);
  InternalInsert();
  EndInsertAppend();
}

// Inserts and posts in one step, without InternalInsert or the new-record handler; on any failure
// the dataset returns to browse and the error is rethrown.
void TDataSet::AddRecord(std::initializer_list<Variant> Values, bool Append) {
  BeginInsertAppend(Append);
  SetState(dsInsert);
  try {
    SetFields(Values);
    DoBeforePost();
    UpdateCursorPos();
    InternalAddRecord(ActiveBuffer(), Append);
  } catch (...) {
    UpdateCursorPos();
    ReturnToBrowse();
    throw;
  }
  ReturnToBrowse();
  DoAfterPost();
}

// Values match fields by position. An empty Variant leaves its field untouched: {Empty, 5} sets
// only the second field.
void TDataSet::SetFields(std::initializer_list<Variant> Values) {
  if (FState != dsEdit && FState != dsInsert) DatabaseError(SNotEditing);
  int I = 0;
  for (const Variant& V : Values) {
    TField* Field = FFields.Fields(I++);
    if (!VarIsEmpty(V)) Field->SetAsVariant(V);
  }
}

void TDataSet::Edit() {
  if (FState == dsEdit || FState == dsInsert) return;
  // An empty dataset has nothing to edit, so a new row is inserted instead.
  if (FRecordCount == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  if (!CanModify()) DatabaseError(SDataSetReadOnly);
  DoBeforeEdit();
  CheckOperation(&TDataSet::DoInternalEdit, OnEditError);
  GetCalcFields(ActiveBuffer());
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
  DoAfterEdit();
}

void TDataSet::Post() {
  UpdateRecord();
  // UpdateRecord also accepts dsSetKey; that state returns here without posting.
  if (FState != dsEdit && FState != dsInsert) return;
  DataEvent(deCheckBrowseMode, 0);
  DoBeforePost();
  CheckOperation(&TDataSet::DoInternalPost, OnPostError);
  ReturnToBrowse();
  DoAfterPost();
}

void TDataSet::Cancel() {
  if (FState != dsEdit && FState != dsInsert) return;
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeCancel();
  // Only cancelling an insert removes a row from the view, so only then are scroll events sent.
  const bool ScrollEvents = FState == dsInsert;
  if (ScrollEvents) DoBeforeScroll();
  UpdateCursorPos();
  InternalCancel();
  ReturnToBrowse();
  DoAfterCancel();
  if (ScrollEvents) DoAfterScroll();
}

void TDataSet::Delete() {
  CheckActive();
  // A row being inserted, or a key being set, is cancelled rather than deleted.
  if (FState == dsInsert || FState == dsSetKey) {
    Cancel();
    return;
  }
  if (FRecordCount == 0) DatabaseError(SDataSetEmpty);
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeDelete();
  DoBeforeScroll();
  CheckOperation(&TDataSet::DoInternalDelete, OnDeleteError);
  ReturnToBrowse();
  DoAfterDelete();
  DoAfterScroll();
}

// Every new buffer is marked bfInserted; BeginInsertAppend may then replace the mark with bfEOF,
// bfBOF or a bookmark.
void TDataSet::InitRecord(TRecordBuffer Buffer) {
  InternalInitRecord(Buffer);
  ClearCalcFields(Buffer);
  SetBookmarkFlag(Buffer, bfInserted);
}

// ------------------------------------------------------------------------------ controls, events

void TDataSet::DisableControls() {
  // The first of nested calls records the state and queues deDataSetChange; DataEvent upgrades the
  // queued event to deLayoutChange.
  if (FDisableCount == 0) {
    FDisableState = FState;
    FEnableEvent = deDataSetChange;
  }
  ++FDisableCount;
}

// Extra calls are ignored. At the last one, sources hear deUpdateState if the state changed, then
// the queued event unless the dataset was or is closed.
void TDataSet::EnableControls() {
  if (FDisableCount == 0) return;
  if (--FDisableCount == 0) {
    if (FDisableState != FState) NotifySources(deUpdateState, 0);
    if (FDisableState != dsInactive && FState != dsInactive) NotifySources(FEnableEvent, 0);
  }
}

void TDataSet::DataEvent(TDataEvent Event, intptr_t Info) {
  switch (Event) {
    case deFieldChange: {
      // For deFieldChange, Info carries the changed field.
      TField* Field = reinterpret_cast<TField*>(Info);
      if (Field->FieldKind() == fkData || Field->FieldKind() == fkInternalCalc) FModified = true;
      if (FState != dsSetKey) {
        // While editing, a change to a data field recomputes the calculated fields when
        // AutoCalcFields is set.
        if (FHasCalcFields && AutoCalcFields && (FState == dsEdit || FState == dsInsert) &&
            Field->FieldKind() == fkData)
          GetCalcFields(ActiveBuffer());
        Field->Change();
      }
      break;
    }
    case deLayoutChange:
      if (FDisableCount != 0) FEnableEvent = deLayoutChange;
      break;
    default:
      break;
  }
  // While controls are disabled, nothing reaches the sources; EnableControls sends one summary
  // event.
  if (FDisableCount == 0) NotifySources(Event, Info);
}

void TDataSet::NotifySources(TDataEvent Event, intptr_t Info) {
  // By index, without a copy: this runs for every step of the cursor. A source that detaches
  // while it is told only shortens the list.
  for (size_t I = 0; I < FDataSources.size(); ++I) FDataSources[I]->DataEvent(Event, Info);
}

bool TDataSet::IsLinkedTo(const TDataSource* DataSource) const {
  // A bounded walk: a circle already present must not hang the check.
  for (int Steps = 0; DataSource && Steps < 1000; ++Steps) {
    const TDataSet* DS = DataSource->DataSet();
    if (!DS) break;
    if (DS == this) return true;
    DataSource = DS->GetDataSource();
  }
  return false;
}

// Attaching or detaching a source resizes the window to the largest request of the links that
// remain.
void TDataSet::AddDataSource(TDataSource* Source) {
  FDataSources.push_back(Source);
  UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* Source) {
  FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), Source),
                     FDataSources.end());
  UpdateBufferCount();
}

// Also raises FDisableCount, so no events reach sources during the temporary state; each call must
// be paired with RestoreState.
TDataSetState TDataSet::SetTempState(TDataSetState Value) {
  const TDataSetState Result = FState;
  FState = Value;
  ++FDisableCount;
  return Result;
}

void TDataSet::RestoreState(TDataSetState Value) {
  FState = Value;
  if (FDisableCount > 0) --FDisableCount;
}

// FCalcBuffer points at the buffer being computed. Both it and the state are restored even if a
// calculation throws, so nested calls restore the outer values.
void TDataSet::GetCalcFields(TRecordBuffer Buffer) {
  if (!FHasCalcFields) return;
  const TRecordBuffer SavedBuffer = FCalcBuffer;
  FCalcBuffer = Buffer;
  const TDataSetState Saved = SetTempState(dsCalcFields);
  TFinally Restore([&] {
    RestoreState(Saved);
    FCalcBuffer = SavedBuffer;
  });
  CalculateFields(Buffer);
}

void TDataSet::CalculateFields(TRecordBuffer Buffer) {
  ClearCalcFields(Buffer);
  for (TField* Field : FieldList()) {
    if (Field->FieldKind() != fkLookup) continue;
    TDataSet* Source = Field->LookupDataSet();
    // A lookup field without a dataset, key fields or result field is an error; an inactive
    // dataset or a null key leaves the value cleared.
    if (!Source || Field->KeyFields.empty() || Field->LookupKeyFields.empty() ||
        Field->LookupResultField.empty())
      DatabaseErrorFmt(SLookupInfoError, Field->DisplayName());
    if (!Source->Active()) continue;
    const Variant Keys = GetFieldValue(Field->KeyFields);
    if (VarIsNull(Keys)) continue;
    Field->SetAsVariant(Source->Lookup(Field->LookupKeyFields, Keys, Field->LookupResultField));
  }
  DoOnCalcFields();
}

// ------------------------------------------------------------------------------ bookmarks

TBookmarkStr TDataSet::GetBookmarkStr() {
  // Returns empty if bookmarks are not supported, outside browse, edit or insert, for an empty
  // dataset, or when the active row is not a stored row (an inserted one has no bookmark).
  if (FBookmarkSize <= 0 || (FState != dsBrowse && FState != dsEdit && FState != dsInsert) ||
      IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != bfCurrent)
    return TBookmarkStr();
  TBookmarkStr Result(static_cast<size_t>(FBookmarkSize), '\0');
  GetBookmarkData(ActiveBuffer(), Result.data());
  return Result;
}

void TDataSet::SetBookmarkStr(const TBookmarkStr& Bookmark) {
  if (Bookmark.empty()) return;
  CheckBrowseMode();
  DoBeforeScroll();
  // Aligned first, so that a bookmark the subclass cannot find leaves the active row.
  UpdateCursorPos();
  InternalGotoBookmark(Bookmark.data());
  // Not finding the row raises SRecordNotFound; when found, it is centred in the window.
  Resync(rmExact | rmCenter);
  DoAfterScroll();
}

// ------------------------------------------------------------------------------ fields

const std::vector<TField*>& TDataSet::FieldList() {
  // Cached until AddField, CreateFields or DestroyFields mark it stale.
  if (!FFieldListValid) RebuildFieldList();
  return FFieldList;
}

// Depth first, each parent before its children: object field A with children A1 and A2, then B,
// gives A, A1, A2, B.
void TDataSet::RebuildFieldList() {
  FFieldList.clear();
  auto Add = [this](auto& Self, const TFields& Fields) -> void {
    for (const auto& F : Fields) {
      FFieldList.push_back(F.get());
      if (auto* Object = dynamic_cast<TObjectField*>(F.get())) Self(Self, Object->Fields());
    }
  };
  Add(Add, FFields);
  FFieldListValid = true;
}

const std::vector<TFieldDef*>& TDataSet::FieldDefList() {
  // Rebuilt from the definitions on every call.
  FFieldDefList = FFieldDefs.FlatList();
  return FFieldDefList;
}

TField* TDataSet::AddField(std::unique_ptr<TField> Field) {
  CheckInactive();
  // A duplicate name raises before ownership passes to FFields.
  if (FindField(Field->FieldName())) DatabaseErrorFmt(SDuplicateFieldName, Field->FieldName());
  AttachField(Field.get());
  FFieldListValid = false;
  return FFields.Add(std::move(Field));
}

void TDataSet::AttachField(TField* Field) {
  Field->SetDataSet(this);
  if (auto* Object = dynamic_cast<TObjectField*>(Field))
    for (const auto& Child : Object->Fields()) AttachField(Child.get());
}

// Top-level names are tried first, then nested fields by their full name.
TField* TDataSet::FindField(std::string_view FieldName) {
  if (TField* F = FFields.FindField(FieldName)) return F;
  for (TField* F : FieldList())
    if (F->ParentField() && SameFieldName(F->FullName(), FieldName)) return F;
  return nullptr;
}

TField* TDataSet::FieldByName(std::string_view FieldName) {
  TField* F = FindField(FieldName);
  if (!F) DatabaseErrorFmt(SFieldNotFound, FieldName);
  return F;
}

// Names are separated by ';' and trimmed: "ID; Name" gives ID, then Name. Any unknown name raises;
// an empty string gives an empty list.
void TDataSet::GetFieldList(std::vector<TField*>& List, std::string_view FieldNames) {
  List.clear();
  size_t Pos = 0;
  while (Pos < FieldNames.size()) {
    size_t End = FieldNames.find(';', Pos);
    if (End == std::string_view::npos) End = FieldNames.size();
    List.push_back(FieldByName(Trim(FieldNames.substr(Pos, End - Pos))));
    Pos = End + 1;
  }
}

Variant TDataSet::GetFieldValue(std::string_view FieldNames) {
  // One name returns that field's value; several return a Variant array in the order given.
  if (FieldNames.find(';') == std::string_view::npos) return FieldByName(FieldNames)->AsVariant();
  std::vector<TField*> List;
  GetFieldList(List, FieldNames);
  std::vector<Variant> Values;
  Values.reserve(List.size());
  for (TField* F : List) Values.push_back(F->AsVariant());
  return VarArrayOf(std::move(Values));
}

void TDataSet::SetFieldValue(std::string_view FieldName, const Variant& Value) {
  FieldByName(FieldName)->SetAsVariant(Value);
}

void TDataSet::InitFieldDefsFromFields() {
  FFieldDefs.Clear();
  auto Add = [](auto& Self, TFieldDefs& Defs, const TFields& Fields) -> void {
    for (const auto& F : Fields) {
      // Only data and internal calculated fields get definitions, with the same nesting as the
      // fields.
      if (F->FieldKind() != fkData && F->FieldKind() != fkInternalCalc) continue;
      TFieldDef* Def = Defs.Add(F->FieldName(), F->DataType(), F->Size(), F->Required());
      if (auto* Object = dynamic_cast<TObjectField*>(F.get()))
        Self(Self, Def->ChildDefs(), Object->Fields());
    }
  };
  Add(Add, FFieldDefs, FFields);
  NumberFieldDefs();
}

void TDataSet::NumberFieldDefs() {
  int FieldNo = 0;
  // Numbers run from 1 through the whole flat list, children included.
  for (TFieldDef* Def : FieldDefList()) Def->SetFieldNo(++FieldNo);
}

void TDataSet::CreateFields() {
  auto Create = [](auto& Self, const TFieldDefs& Defs) -> std::vector<std::unique_ptr<TField>> {
    std::vector<std::unique_ptr<TField>> Result;
    for (int I = 0; I < Defs.Count(); ++I) {
      const TFieldDef* Def = Defs[I];
      // Definitions of unknown type get no field; children are created before their parent field
      // is attached.
      if (Def->DataType() == ftUnknown) continue;
      std::unique_ptr<TField> F = CreateFieldOfType(Def->DataType(), Def->Size());
      F->SetFieldName(Def->Name());
      F->SetRequired(Def->Required());
      if (auto* Object = dynamic_cast<TObjectField*>(F.get()); Object && Def->ChildDefsIfAny())
        for (auto& Child : Self(Self, *Def->ChildDefsIfAny())) Object->AddField(std::move(Child));
      Result.push_back(std::move(F));
    }
    return Result;
  };
  for (auto& F : Create(Create, FFieldDefs)) {
    AttachField(F.get());
    FFields.Add(std::move(F));
  }
  FFieldListValid = false;
}

void TDataSet::DestroyFields() {
  FFields.Clear();
  FFieldListValid = false;
}

void TDataSet::BindFields(bool Binding) {
  FCalcFieldsSize = 0;
  FBlobFieldCount = 0;
  FHasCalcFields = false;
  const std::vector<TFieldDef*>& Defs = FieldDefList();
  for (TField* F : FieldList()) {
    // Unbinding resets every field number to 0.
    if (!Binding) {
      F->SetFieldNo(0);
      continue;
    }
    if (F->FieldKind() == fkCalculated || F->FieldKind() == fkLookup) {
      // Calculated and lookup fields take the number -1 and an offset in the calc area, DataSize
      // plus one byte each: sizes 4 and 10 give offsets 0 and 5 and a total of 16.
      F->SetFieldNo(-1);
      F->SetOffset(FCalcFieldsSize);
      FCalcFieldsSize += F->DataSize() + 1;
      FHasCalcFields = true;
      continue;
    }
    const std::string Name = F->FullName();
    const TFieldDef* Def = nullptr;
    for (const TFieldDef* D : Defs)
      if (SameFieldName(D->FullName(), Name)) {
        Def = D;
        break;
      }
    if (!Def) DatabaseErrorFmt(SFieldNotFound, F->DisplayName());
    // The definition must match the field's type, except that an autoinc definition may back an
    // integer field and a fixed-char definition a string field.
    const bool SameType = Def->DataType() == F->DataType() ||
                          (Def->DataType() == ftAutoInc && F->DataType() == ftInteger) ||
                          (Def->DataType() == ftFixedChar && F->DataType() == ftString);
    if (!SameType) DatabaseErrorFmt(SFieldTypeMismatch, F->DisplayName());
    F->SetFieldNo(Def->FieldNo());
    // Blob fields get indices in order: 0, 1, 2 and so on.
    if (F->IsBlob()) F->SetOffset(FBlobFieldCount++);
    if (F->FieldKind() == fkInternalCalc) FHasCalcFields = true;
  }
}

}  // namespace vellum
