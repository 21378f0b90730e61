#include "app/mainform.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <exception>

#include "app/counttext.h"
#include "app/msgformat.h"
#include "app/readablecolors.h"
#include "rtl/convert.h"
#include "rtl/exception.h"
#include "rtl/finally.h"
#include "support/commutil.h"

namespace vellum {

TForm1::TForm1(const TForm1Components& Components, TFileStore& Store)
    : FComponents(Components), FStore(Store) {
  mtMsgID = mtMsg.CreateField<TIntegerField>("ID");
  mtMsgGroup = mtMsg.CreateField<TIntegerField>("Group");
  mtMsgMessage = mtMsg.CreateField<TStringField>("Message", fkData, msgformat::MaxTableMessage);
  mtMsgColor = mtMsg.CreateField<TIntegerField>("Color");
  mtMsgColor->OnGetText = [this](TField& Sender, std::string& Text, bool DisplayText) {
    mtMsgColorGetText(Sender, Text, DisplayText);
  };
  mtMsgMessage->OnSetText = [this](TField& Sender, const std::string& Text) {
    mtMsgMessageSetText(Sender, Text);
  };
  mtMsg.SetIndexFieldNames("ID");
  FSortField = mtMsgID;
  mtMsg.SetAllowedOperations({TAllowedOperation::opEdit});
  mtMsg.BeforePost = [this](TDataSet& DataSet) { mtMsgBeforePost(DataSet); };
  mtMsg.AfterPost = [this](TDataSet& DataSet) { mtMsgAfterPost(DataSet); };
  dsMsg.SetDataSet(&mtMsg);
  FViewFilter = std::make_unique<TViewFilter>(mtMsg, mtMsgID, mtMsgMessage);
}

TForm1::~TForm1() {
  FViewFilter.reset();
  // The data source goes before the table it watches.
  dsMsg.SetDataSet(nullptr);
}

void TForm1::FormCreate(const std::string& FileName) {
  SetFileName(FileName);
  LoadMessages();
}

void TForm1::LoadFile(const std::string& FileName) {
  SetFileName(FileName);
  LoadMessages();
}

void TForm1::LoadMessages() {
  LoadMessages(TLoadKind::lkStart);
}

void TForm1::LoadMessages(TLoadKind Kind) {
  LoadMessages(Kind, FFileName);
}

void TForm1::LoadMessages(TLoadKind Kind, const std::string& FileName) {
  const bool AtStart = Kind == TLoadKind::lkStart;
  if (AtStart && FileName != FFileName) SetFileName(FileName);
  // Whatever happens at start, the window gets an open table to search and import into, and
  // Revert to try again.
  if (AtStart) {
    if (!mtMsg.Active()) mtMsg.OpenEmpty();
    FLoadComplete = false;
    FRecordsDeclared = -1;
    SetModified(false);
  }
  if (!FStore.FileExists(FileName)) {
    ShowError("Can not find " + FileName +
                  ". Decrypt systemmsg-e.dat with l2encdec using -s switch and put decoded file "
                  "to this program folder",
              SCaptionError);
    if (AtStart) FComponents.Application->Halt();
    Abort();
  }

  // The file is read before the table, the kept records and the group set are touched, so that
  // a Revert of a file that cannot be read keeps the user's table as it was. At start there is
  // nothing to keep: the records read before a fault are loaded, and the fault is thrown after.
  TqzMemStream S;
  S.LoadFromFile(FileName);
  LoadStream(S, Kind, FileName);
}

void TForm1::LoadStream(TqzMemStream& S, TLoadKind Kind, const std::string& FileName) {
  const bool AtStart = Kind == TLoadKind::lkStart;
  S.SetPosition(0);
  // A fault names the file and the record, and says what became of the table.
  const std::string Where = "Cannot read file \"" + FileName + "\": ";
  int32_t Count;
  try {
    Count = ReadMsgCount(S);
  } catch (const EReadError& E) {
    throw EReadError(Where + "the record count: " + E.Message() + " at byte offset " +
                     std::to_string(S.Position()));
  } catch (const ERangeError& E) {
    throw ERangeError(Where + E.Message());
  }
  // What the rows do not hold is kept compactly; the rows' values are noted where they lie in
  // the file's bytes, and the table is filled from there once the file is read, so that nothing
  // holds a second copy of them meanwhile and no record is decoded twice.
  TKeptRecords Kept;
  TLoadedRows Rows;
  TISet Groups;
  const size_t Fits = MsgRecordsThatFit(S, Count);
  Kept.Reserve(Fits);
  Rows.Reserve(Fits);
  std::exception_ptr Fault;
  int32_t Read = 0;
  try {
    TMsg Msg;
    for (; Read < Count; ++Read) {
      // The row first: whatever Kept holds has its row, should keeping fail.
      const int64_t MessageAt =
          ReadMsgRecordInto(S, Msg, [&Groups](int32_t Group) { Groups.Add(Group); });
      Rows.Add(S, MessageAt, Msg);
      Kept.Add(Msg);
    }
  } catch (const EReadError& E) {
    const std::string Text =
        Where + "record " + std::to_string(Read + 1) + " of " + std::to_string(Count) + ": " +
        E.Message() +
        (AtStart ? ". The " + std::to_string(Read) + " records before it were loaded"
                 : ". The table was left as it was");
    if (!AtStart) throw EReadError(Text);
    Fault = std::make_exception_ptr(EReadError(Text));
  } catch (...) {
    if (!AtStart) throw;
    Fault = std::current_exception();
  }
  // Read whole (or at start): from here on the table is replaced. The row in edit stays in
  // edit until now, so that a file that could not be read leaves it as the user had it.
  if (!AtStart) mtMsg.Cancel();
  if (FileName != FFileName) SetFileName(FileName);
  FLoadedBytes = S.Size();
  FRecordsDeclared = Count;
  FLoadComplete = !Fault;
  // A merge's table has no file of its own until it is saved; every other load is its file's.
  FSaveTarget = Kind != TLoadKind::lkMerge;
  FMergeReview.reset();
  FillTable(S, std::move(Kept), Rows, Groups);
  ChecksLoaded();
  CompareAllRows();
  JournalLoaded(S, Kind);
  RefreshFilter();
  if (Fault) std::rethrow_exception(Fault);
}

void TForm1::FillTable(TqzMemStream& S, TKeptRecords Kept, const TLoadedRows& Rows,
                       const TISet& Groups) {
  FGroupSet.Clear();
  for (int32_t I = 0; I < Groups.Count(); ++I) FGroupSet.Add(Groups[I]);
  FKept = std::move(Kept);
  FRecords = TRecordIndex(FKept.Count(), [this](size_t I) { return FKept.ID(I); });
  FHistory.Clear();
  FRowsLoaded = 0;
  // The rows as loaded are what the checks compare an edit with.
  FLoadedTexts = TMsgTextSet();
  FLoadedTexts.Reserve(FKept.Count(), static_cast<size_t>(S.Size()));
  PrepareChecks();
  // The rows to come are all new: the filter lets go of the old ones, and the load tests the
  // new ones once they are all in.
  FViewFilter->Suspend();
  // A selection names rows of the table being dropped.
  if (FComponents.qzDBGridEh1) FComponents.qzDBGridEh1->ClearSelectedRecords();

  const std::string ViewOrder = mtMsg.IndexFieldNames();
  const bool ViewTies = mtMsg.IndexArrivalTies();
  mtMsg.DisableControls();
  TFinally Done([this, &ViewOrder, ViewTies] {
    if (mtMsg.State() == dsInsert) mtMsg.Cancel();
    // The view's order back, in one sort (nothing when it stayed).
    mtMsg.SetIndexOrder(ViewOrder, ViewTies);
    TAllowedOperations Rights = mtMsg.AllowedOperations();
    Rights.Exclude(TAllowedOperation::opInsert);
    mtMsg.SetAllowedOperations(Rights);
    mtMsg.EnableControls();
    mtMsg.First();
    FLoading = false;
    SetModified(false);
    ShowRowCount();
  });
  mtMsg.OpenEmpty();
  // A view sorted by anything but the ID gets its rows in file order and sorts them once at the
  // end, instead of finding each row's place among the rows before it.
  if (FSortField && FSortField != mtMsgID) mtMsg.SetIndexOrder("", true);
  TAllowedOperations Rights = mtMsg.AllowedOperations();
  Rights.Include(TAllowedOperation::opInsert);
  mtMsg.SetAllowedOperations(Rights);
  SetModified(false);
  FLoading = true;
  // Each record becomes a row as an Append and a Post would make it, the post's rule checked,
  // but written straight into the new row: a million records must not pay for the buffer
  // copies and the events of a post each.
  std::string Message;  // the field takes a string: its room serves every row
  for (size_t I = 0; I < FKept.Count(); ++I) {
    const TMsgRowValues Row = Rows.Row(S, I);
    const int32_t RowId = mtMsg.AppendInPlace([&] {
      mtMsgID->SetAsInteger(FKept.ID(I));
      mtMsgMessage->SetAsString(Message.assign(Row.Message));
      mtMsgColor->SetAsInteger(Row.Color);
      mtMsgGroup->SetAsInteger(Row.Group);
      CheckGroup(Row.Group);
    });
    if (FRowsLoaded++ == 0) FFirstRowId = RowId;
    FLoadedTexts.Add(FKept.ID(I), Row.Message);
    // Checked while its text is at hand: a second walk over a million rows would wait on
    // memory for each.
    const std::string_view Whole = FKept.WholeMessage(I);
    CheckRecord(I, Row.Message, Whole.empty() ? Row.Message : Whole);
  }
}

TForm1::TStoredRow TForm1::StoredRow(int RecNo) const {
  return {StoredMessage(RecNo), StoredInteger(RecNo, mtMsgGroup).value_or(0),
          StoredInteger(RecNo, mtMsgColor).value_or(0)};
}

std::optional<int32_t> TForm1::StoredInteger(int RecNo, const TIntegerField* Field) const {
  const std::optional<int64_t> Value = mtMsg.RecordInteger(RecNo, Field);
  if (!Value) return std::nullopt;
  return static_cast<int32_t>(*Value);  // an integer field holds 32 bits
}

bool TForm1::StoredMessageIs(int RecNo, std::string_view Text) const {
  // The field keeps what fits, and reads a text only up to its zero byte.
  Text = Text.substr(0, static_cast<size_t>(mtMsgMessage->Size()));
  return Text.substr(0, Text.find('\0')) == StoredMessage(RecNo);
}

void TForm1::SetModified(bool Value) {
  FModified = Value;
  if (FComponents.btnUpdate) FComponents.btnUpdate->SetVisible(Value);
  // Revert also stays at hand while the file has not been read whole.
  if (FComponents.btnReload) FComponents.btnReload->SetVisible(Value || !FLoadComplete);
  if (FComponents.Window) FComponents.Window->DocumentChanged(FFileName, FModified);
}

void TForm1::SetFileName(const std::string& FileName) {
  FFileName = FileName;
  if (FComponents.Window) FComponents.Window->DocumentChanged(FFileName, FModified);
  // Exports are usually kept beside the message file, wherever the program was started from
  // (a file manager starts it in "/" or the home folder).
  if (FComponents.OpenDialog1) FComponents.OpenDialog1->SetInitialDir(FolderOfFile(FileName));
}

std::string TForm1::FolderOfFile(const std::string& FileName) {
  std::string Folder;
  const size_t Slash = FileName.rfind('/');
  if (Slash != std::string::npos) Folder = FileName.substr(0, std::max<size_t>(Slash, 1));
  if (Folder.empty() || Folder.front() != '/') {
    char Current[PATH_MAX];
    if (::getcwd(Current, sizeof Current))
      Folder = Folder.empty() ? std::string(Current) : std::string(Current) + '/' + Folder;
  }
  return Folder;
}

void TForm1::ShowStatus(TStatusSection Section, const std::string& Text) {
  if (FComponents.StatusBar) FComponents.StatusBar->SetStatusText(Section, Text);
}

void TForm1::ShowRowCount() {
  ShowStatus(TStatusSection::ssRows,
             FViewFilter->Active()
                 ? FViewFilter->StatusText()
                 : CountText(mtMsg.Active() ? mtMsg.RowCount() : 0, "row", "rows"));
}

void TForm1::RefreshFilter() {
  FViewFilter->Refresh();
  ShowRowCount();
}

bool TForm1::PendingChange() {
  if (!mtMsg.Active() || (mtMsg.State() != dsEdit && mtMsg.State() != dsInsert)) return false;
  // What the grid's cell editor holds is part of the row: it is written into its field first
  // (a text the field cannot take stops the caller here).
  mtMsg.UpdateRecord();
  return mtMsg.Modified();
}

bool TForm1::HasUnsavedChanges() {
  return PendingChange() || FModified;
}

void TForm1::mtMsgBeforePost(TDataSet&) {
  CheckGroup(mtMsgGroup->IsNull() ? std::nullopt : std::optional(mtMsgGroup->AsInteger()));
  // The row as stored, before the post writes it: what an undo gives back.
  FPosting.reset();
  if (FLoading || mtMsg.State() != dsEdit) return;
  const int RecNo = mtMsg.RecNo();
  if (RecNo <= 0) return;
  FPosting = TRowChange{mtMsg.GetRecordId(RecNo), StoredValues(RecNo), {}};
}

TRowValues TForm1::StoredValues(int RecNo) {
  const TStoredRow Row = StoredRow(RecNo);
  return {std::string(Row.Message), Row.Group, Row.Color};
}

size_t TForm1::KeptIndexOf(int RecNo) const {
  if (RecNo < 1 || RecNo > mtMsg.RowCount()) return SIZE_MAX;
  // The load gave the rows their record IDs in file order, one apart.
  const size_t Index =
      static_cast<uint32_t>(mtMsg.GetRecordId(RecNo)) - static_cast<uint32_t>(FFirstRowId);
  return Index < FRowsLoaded ? Index : SIZE_MAX;
}

std::string_view TForm1::PendingCut(int RecNo) const {
  const size_t Index = KeptIndexOf(RecNo);
  if (Index == SIZE_MAX) return {};
  const std::string_view Whole = FKept.WholeMessage(Index);
  // Once the row holds another text, the file's whole message is no longer what a save writes.
  if (Whole.empty() || !StoredMessageIs(RecNo, Whole)) return {};
  return Whole;
}

std::string TForm1::CutMessageNote(int RecNo) const {
  const std::string_view Whole = PendingCut(RecNo);
  if (Whole.empty()) return {};
  const size_t Shown = StoredMessage(RecNo).size();
  const size_t Zero = Whole.find('\0');
  const std::string Holds =
      Zero != std::string_view::npos && Zero < static_cast<size_t>(mtMsgMessage->Size())
          ? "a zero byte after character " + std::to_string(Zero) + " and goes on past it (" +
                std::to_string(Whole.size()) + " characters in all)"
          : std::to_string(Whole.size()) + " characters, more than a row holds";
  return "The file's message holds " + Holds + "; the row shows the first " +
         std::to_string(Shown) +
         ". Saving keeps the whole message unless you change it: a change keeps only what the "
         "row shows.";
}

std::string TForm1::CellNote(int RecNo, const TField* Field) const {
  return Field == mtMsgMessage ? CutMessageNote(RecNo) : std::string();
}

void TForm1::mtMsgMessageSetText(TField& Sender, const std::string& Text) {
  const size_t Limit = static_cast<size_t>(Sender.Size());
  if (Text.size() > Limit)
    throw EConvertError("A message holds at most " + std::to_string(Limit) +
                        " characters; this text has " + std::to_string(Text.size()));
  if (Text != Sender.AsString() && mtMsg.State() == dsEdit) {
    const std::string Note = CutMessageNote(mtMsg.RecNo());
    if (!Note.empty() && !Confirm(Note + "\n\nChange the message of ID " + mtMsgID->AsString() +
                                      " and cut the rest?",
                                  SCaptionConfirm, true))
      Abort();
  }
  Sender.SetAsString(Text);
}

namespace {

std::string EditDescription(int32_t Id) {
  return "edit of ID " + std::to_string(Id);
}

std::string Caption(const char* Command, const std::string& Description) {
  return Description.empty() ? std::string(Command) : Command + (" " + Description);
}

}  // namespace

bool TForm1::EditedRowChanged() const {
  return mtMsg.Active() && mtMsg.State() == dsEdit && mtMsg.Modified();
}

bool TForm1::UndoEnabled() const {
  return EditedRowChanged() || CanUndo();
}

std::string TForm1::UndoCaption() const {
  if (EditedRowChanged()) return Caption("Undo", EditDescription(mtMsgID->AsInteger()));
  return Caption("Undo", FHistory.UndoDescription());
}

std::string TForm1::RedoCaption() const {
  return Caption("Redo", FHistory.RedoDescription());
}

void TForm1::Undo() {
  if (PendingChange()) {
    const int32_t Id = mtMsgID->AsInteger();
    mtMsg.Cancel();
    ShowStatus(TStatusSection::ssMessage, "Undone: " + EditDescription(Id));
    return;
  }
  mtMsg.CheckBrowseMode();
  if (!FHistory.CanUndo()) return;
  const std::string Done = FHistory.UndoDescription();
  const TUndoStep& Step = FHistory.Undo();
  ApplyStep(Step, true);
  JournalStep(TJournalStepKind::jkUndo, Step, true);
  SetModified(!FHistory.AtSavedPoint());
  ShowStatus(TStatusSection::ssMessage, "Undone: " + Done);
}

void TForm1::Redo() {
  // Posting a changed row would make it the newest step and drop every step to redo: the row
  // stays in edit, and its changes are put back over the redone values.
  if (FHistory.CanRedo() && PendingChange()) {
    struct TTyped {
      TField* Field;
      Variant Value;
    };
    std::vector<TTyped> Typed;
    const int RecNo = mtMsg.RecNo();
    const int32_t RowId = mtMsg.GetRecordId(RecNo);
    for (TField* Field : {static_cast<TField*>(mtMsgMessage), static_cast<TField*>(mtMsgGroup),
                          static_cast<TField*>(mtMsgColor)}) {
      Variant Stored;
      mtMsg.GetRecordValue(RecNo, Field->FieldName(), Stored);
      const Variant Value = Field->AsVariant();
      if (VarIsClear(Value) != VarIsClear(Stored) ||
          (!VarIsClear(Value) && VarToStr(Value) != VarToStr(Stored)))
        Typed.push_back({Field, Value});
    }
    mtMsg.Cancel();
    const std::string Done = FHistory.RedoDescription();
    const TUndoStep& Step = FHistory.Redo();
    ApplyStep(Step, false);
    JournalStep(TJournalStepKind::jkRedo, Step);
    SetModified(!FHistory.AtSavedPoint());
    // A view sorted by message or colour may have moved the row.
    mtMsg.SetRecNo(mtMsg.RecNoOfRecordId(RowId));
    mtMsg.Edit();
    for (const TTyped& T : Typed) {
      if (VarIsClear(T.Value))
        T.Field->Clear();
      else
        T.Field->SetAsVariant(T.Value);
    }
    ShowStatus(TStatusSection::ssMessage,
               "Redone: " + Done + "; the row in edit keeps its changes");
    return;
  }
  mtMsg.CheckBrowseMode();
  if (!FHistory.CanRedo()) return;
  const std::string Done = FHistory.RedoDescription();
  const TUndoStep& Step = FHistory.Redo();
  ApplyStep(Step, false);
  JournalStep(TJournalStepKind::jkRedo, Step);
  SetModified(!FHistory.AtSavedPoint());
  ShowStatus(TStatusSection::ssMessage, "Redone: " + Done);
}

void TForm1::ApplyStep(const TUndoStep& Step, bool Undoing) {
  mtMsg.DisableControls();
  TFinally Done([this, &Step] {
    mtMsg.EnableControls();
    RefreshFilter();
    // The ID decides a row's place and is never edited: the rows stay where they were.
    if (const int First = mtMsg.RecNoOfRecordId(Step.front().RecordId); First > 0)
      mtMsg.SetRecNo(First);
  });
  auto Apply = [this, Undoing](const TRowChange& Change) {
    const int RecNo = mtMsg.RecNoOfRecordId(Change.RecordId);
    if (RecNo == 0) return;
    const TRowValues& Values = Undoing ? Change.Before : Change.After;
    mtMsg.EditInPlace(RecNo, [&] {
      mtMsgMessage->SetAsString(Values.Message);
      mtMsgGroup->SetAsInteger(Values.Group);
      mtMsgColor->SetAsInteger(Values.Color);
    });
  };
  // An undo reverts the changes last first, so that a row changed twice gets its oldest values.
  if (Undoing)
    for (auto It = Step.rbegin(); It != Step.rend(); ++It) Apply(*It);
  else
    for (const TRowChange& Change : Step) Apply(Change);
  RowsChanged(Step);
}

void TForm1::CheckGroup(std::optional<int32_t> Group) {
  if (!Group) ShowErrorAndAbort("Please enter group", SCaptionError);
  if (!FGroupSet.Contains(*Group)) ShowErrorAndAbort("Invalid group", SCaptionError);
}

void TForm1::mtMsgAfterPost(TDataSet&) {
  if (FLoading) return;
  if (FPosting) {
    TRowChange Change = std::move(*FPosting);
    FPosting.reset();
    // The cursor is on the posted row; the record ID makes sure of it.
    int RecNo = mtMsg.RecNo();
    if (RecNo <= 0 || mtMsg.GetRecordId(RecNo) != Change.RecordId)
      RecNo = mtMsg.RecNoOfRecordId(Change.RecordId);
    if (RecNo > 0) Change.After = StoredValues(RecNo);
    if (Change.After != Change.Before) {
      JournalStep(TJournalStepKind::jkPost, {Change});
      // A finding never stops a post: the row is checked once it holds its new text.
      RowsChanged({Change});
      FHistory.Add({std::move(Change)}, EditDescription(mtMsgID->AsInteger()));
    }
  }
  SetModified(true);
}

void TForm1::mtMsgColorGetText(TField& Sender, std::string& Text, bool) {
  Text = Sender.IsNull() ? std::string() : ColorDisplayText(Sender.AsInteger());
}

void TForm1::qzDBGridEh1GetCellParams(const TField* ColumnField, const Variant& RowColor,
                                      int32_t& FontColor, int32_t& Background) {
  if (ColumnField != mtMsgMessage) return;
  FontColor = VarIsClear(RowColor) ? 0 : VarToInt(RowColor);
  if (FReadableDarkColours) Background = ReadableBackground(FontColor, Background);
}

void TForm1::qzDBGridEh1Columns1EditButtonClick(bool& Handled) {
  Handled = true;
  int32_t Color = mtMsgColor->IsNull() ? 0 : mtMsgColor->AsInteger();
  if (!FComponents.ColorDialog1->Execute(Color)) return;
  mtMsg.Edit();
  mtMsgColor->SetAsInteger(Color);
}

void TForm1::BtnReloadClick() {
  // A changed row not yet posted counts as a change; on "Нет" it stays as the user left it.
  if (HasUnsavedChanges() && !Confirm("Changes will be lost. Revert changes?", SCaptionConfirm))
    return;
  LoadMessages(TLoadKind::lkRevert);
}

bool TForm1::OpenFile(const std::string& FileName) {
  if (HasUnsavedChanges() &&
      !Confirm("Changes will be lost. Open " + FileName + " instead?", SCaptionConfirm))
    return false;
  LoadMessages(TLoadKind::lkOpen, FileName);
  return true;
}

void TForm1::FormCloseQuery(bool& CanClose) {
  // A text the grid refused is in no field: asking the row for its changes would only refuse it
  // again, and the window could never close.
  TGridControl* Grid = FComponents.qzDBGridEh1;
  if (Grid && Grid->HasRefusedEdit()) {
    CanClose = Confirm(
        "The text typed into the cell was refused and is not in the table. Discard it and quit?",
        SCaptionConfirm, true);
    if (!CanClose) return;
    Grid->DiscardRefusedEdit();
    // The user has just agreed to quit: ask again only for what else would be lost.
    if (HasUnsavedChanges())
      CanClose = Confirm("There is unsaved changes. Really quit?", SCaptionConfirm);
  } else {
    CanClose =
        Confirm(HasUnsavedChanges() ? "There is unsaved changes. Really quit?" : "Really quit?",
                SCaptionConfirm);
  }
  // What the user agreed to lose needs no recovery.
  if (CanClose && FJournal) FJournal->Remove();
}

void TForm1::SetFilterBarText(const std::string& Text) {
  mtMsg.CheckBrowseMode();
  FViewFilter->SetBarText(Text);
  ShowRowCount();
}

void TForm1::edtSearchKeyDown(int& Key) {
  if (Key == KeyReturn) SearchNext();
}

}  // namespace vellum
