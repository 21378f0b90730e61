// The form and its recovery journal: what each load, step and save tells the journal, and the
// edits a recovery replays through.
#include <algorithm>
#include <unordered_map>

#include "app/mainform.h"
#include "app/recovery.h"
#include "rtl/finally.h"
#include "support/commutil.h"

namespace vellum {

namespace {

std::string_view Bytes(const TqzMemStream& S) {
  return {reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size())};
}

std::string NoRecordText(TRecordKey Key) {
  return "The file has no record with ID " + std::to_string(Key.ID) + " and occurrence " +
         std::to_string(Key.Occurrence);
}

}  // namespace

int TForm1::RecNoOfKey(TRecordKey Key) {
  if (FRecords.Find(Key) == TRecordIndex::NotFound) return 0;
  // The load made the rows in file order: the k-th row of an ID in arrival order is the k-th
  // record of that ID.
  return mtMsg.RecNoOfOccurrence(mtMsgID, Key.ID, Key.Occurrence);
}

TRecordKey TForm1::KeyOfRow(int32_t RecordId) const {
  const size_t Index = static_cast<uint32_t>(RecordId) - static_cast<uint32_t>(FFirstRowId);
  if (Index >= FRowsLoaded) throw EJournalError("A row of the table has no record of the file");
  return FRecords.KeyOf(Index);
}

std::optional<TRowValues> TForm1::RecordValues(TRecordKey Key) {
  const int RecNo = RecNoOfKey(Key);
  if (RecNo == 0) return std::nullopt;
  return StoredValues(RecNo);
}

void TForm1::PostValues(TRecordKey Key, const TRowValues& Values) {
  mtMsg.CheckBrowseMode();
  const int RecNo = RecNoOfKey(Key);
  if (RecNo == 0) throw EJournalError(NoRecordText(Key));
  mtMsg.SetRecNo(RecNo);
  mtMsg.Edit();
  mtMsgMessage->SetAsString(Values.Message);
  mtMsgGroup->SetAsInteger(Values.Group);
  mtMsgColor->SetAsInteger(Values.Color);
  mtMsg.Post();
}

void TForm1::ApplyValues(const std::vector<TJournalChange>& Changes) {
  mtMsg.CheckBrowseMode();
  // Every row found and every group checked before the first row changes: a step comes back
  // whole or not at all.
  std::vector<int> RecNos;
  RecNos.reserve(Changes.size());
  for (const TJournalChange& C : Changes) {
    const int RecNo = RecNoOfKey(C.Key);
    if (RecNo == 0) throw EJournalError(NoRecordText(C.Key));
    CheckGroup(C.After.Group);
    RecNos.push_back(RecNo);
  }
  TUndoStep Step;
  Step.reserve(Changes.size());
  {
    mtMsg.DisableControls();
    TFinally Done([this] {
      mtMsg.EnableControls();
      RefreshFilter();
    });
    // A view sorted by message or colour moves each row it changes: the rows are found by
    // their record IDs as they go.
    std::vector<int32_t> RowIds;
    RowIds.reserve(RecNos.size());
    for (const int RecNo : RecNos) RowIds.push_back(mtMsg.GetRecordId(RecNo));
    for (size_t I = 0; I < Changes.size(); ++I) {
      const TRowValues& Values = Changes[I].After;
      const int RecNo = mtMsg.RecNoOfRecordId(RowIds[I]);
      TRowChange Change{RowIds[I], StoredValues(RecNo), {}};
      mtMsg.EditInPlace(RecNo, [&] {
        mtMsgMessage->SetAsString(Values.Message);
        mtMsgGroup->SetAsInteger(Values.Group);
        mtMsgColor->SetAsInteger(Values.Color);
      });
      Change.After = StoredValues(mtMsg.RecNoOfRecordId(RowIds[I]));
      Step.push_back(std::move(Change));
    }
  }
  if (!Step.empty()) mtMsg.SetRecNo(mtMsg.RecNoOfRecordId(Step.front().RecordId));
  JournalStep(TJournalStepKind::jkImport, Step);
  RowsChanged(Step);
  FHistory.Add(std::move(Step));
  SetModified(true);
}

void TForm1::JournalStep(TJournalStepKind Kind, const TUndoStep& Step, bool Undoing) {
  if (!FJournal || !FJournal->Active() || Step.empty()) return;
  try {
    TJournalStep Entry{Kind, {}};
    Entry.Changes.reserve(Step.size());
    auto Add = [&](const TRowChange& C, const TRowValues& Before, const TRowValues& After) {
      Entry.Changes.push_back({KeyOfRow(C.RecordId), Before, After});
    };
    // An undo writes each change's Before back, last change first (ApplyStep).
    if (Undoing)
      for (auto It = Step.rbegin(); It != Step.rend(); ++It) Add(*It, It->After, It->Before);
    else
      for (const TRowChange& C : Step) Add(C, C.Before, C.After);
    FJournal->Append(Entry);
  } catch (const Exception& E) {
    FJournal->Detach();
    ShowError(E.Message(), SCaptionError);
  }
}

void TForm1::JournalLoaded(const TqzMemStream& S, TLoadKind Kind) {
  if (!FJournal) return;
  try {
    // A Revert reads the file the journal is for; a merge's table starts afresh on what the
    // merge made, the steps before it no longer applying.
    if (Kind == TLoadKind::lkRevert || Kind == TLoadKind::lkMerge) {
      FJournal->Restart(Bytes(S));
      return;
    }
    // Another file opened: the user gave up the changes of the one before, whose journal has
    // nothing left to keep.
    if (Kind == TLoadKind::lkOpen) FJournal->Remove();
    RecoverJournal(*this, *FJournal, FComponents.SaveDialog1, Bytes(S));
  } catch (const EJournalError& E) {
    FJournal->Detach();
    ShowError(E.Message() + ". Changes are not kept for recovery", SCaptionError);
  }
}

void TForm1::JournalSaved(const TqzMemStream& S) {
  if (!FJournal) return;
  try {
    if (FJournal->Active() && FJournal->FileName() == FJournal->NameFor(FFileName)) {
      FJournal->Restart(Bytes(S));
      return;
    }
    // Saved under another name: the old file's journal has nothing left to keep, and the new
    // file's journal begins. What an earlier session left in that one was made on the content
    // just replaced: it is kept aside, never replayed here.
    FJournal->Remove();
    const TJournalFound Found = FJournal->Attach(FFileName, Bytes(S));
    if (!Found.Left.Steps.empty()) FJournal->KeepCopyAside();
    FJournal->Start();
  } catch (const EJournalError& E) {
    FJournal->Detach();
    ShowError(E.Message() + ". Changes are not kept for recovery", SCaptionError);
  }
}

}  // namespace vellum
