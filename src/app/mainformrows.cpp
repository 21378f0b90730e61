// Work on many rows at once: the rows of a scope, and changes to many rows as one undo step.
#include <algorithm>

#include "app/counttext.h"
#include "app/mainform.h"
#include "app/msgexport.h"
#include "rtl/finally.h"
#include "support/commutil.h"

namespace vellum {

// For rsSelected, drops out-of-range numbers, then sorts and removes duplicates: {5,2,5,0} over 4
// rows gives {2}. rsShown under an active filter gives the filter's rows. Every other case gives 1
// to RowCount.
std::vector<int> TForm1::ScopeRecNos(TRowScope Scope, const std::vector<int>& Selected) {
  std::vector<int> RecNos;
  const int Rows = mtMsg.RowCount();
  if (Scope == TRowScope::rsSelected) {
    for (const int RecNo : Selected)
      if (RecNo >= 1 && RecNo <= Rows) RecNos.push_back(RecNo);
    std::sort(RecNos.begin(), RecNos.end());
    RecNos.erase(std::unique(RecNos.begin(), RecNos.end()), RecNos.end());
    return RecNos;
  }
  if (Scope == TRowScope::rsShown && FViewFilter->Active()) return FViewFilter->ShownRecNos();
  RecNos.resize(static_cast<size_t>(Rows));
  for (int I = 0; I < Rows; ++I) RecNos[static_cast<size_t>(I)] = I + 1;
  return RecNos;
}

// Applies each change that differs from its Before. RecNoHints[I] is used when it still names the
// same record id; otherwise the row is looked up, and a row that is gone is skipped. Returns the
// number of rows written.
int TForm1::ApplyChanges(TUndoStep Step, const std::vector<int>& RecNoHints,
                         std::string_view What) {
  TUndoStep Done;
  // The rows changed before a failure stay changed, and undo must be able to give them back.
  // The step goes the way of every change of rows: journalled, checked, into the history.
  auto Record = [this, &Done, What] {
    // Runs on every exit from Record, even with nothing done or on rethrow, because edited rows
    // may now pass or fail the filter.
    TFinally Filter([this] { RefreshFilter(); });
    // With no row changed there is no journal entry, no history entry and no modified flag.
    if (Done.empty()) return 0;
    const int Changed = static_cast<int>(Done.size());
    JournalStep(TJournalStepKind::jkImport, Done);
    RowsChanged(Done);
    FHistory.Add(std::move(Done), std::string(What) + " " + CountText(Changed, "row", "rows"));
    SetModified(true);
    return Changed;
  };
  try {
    mtMsg.DisableControls();
    // Enable is destroyed while the exception unwinds, so the controls are back on before the
    // catch records the partial step.
    TFinally Enable([this] { mtMsg.EnableControls(); });
    for (size_t I = 0; I < Step.size(); ++I) {
      TRowChange& Change = Step[I];
      // Unchanged rows are neither written nor counted, and they do not enter the undo step.
      if (Change.After == Change.Before) continue;
      int RecNo = I < RecNoHints.size() ? RecNoHints[I] : 0;
      if (RecNo < 1 || RecNo > mtMsg.RowCount() || mtMsg.GetRecordId(RecNo) != Change.RecordId)
        RecNo = mtMsg.RecNoOfRecordId(Change.RecordId);
      if (RecNo == 0) continue;
      mtMsg.EditInPlace(RecNo, [&] {
        mtMsgMessage->SetAsString(Change.After.Message);
        mtMsgGroup->SetAsInteger(Change.After.Group);
        mtMsgColor->SetAsInteger(Change.After.Color);
      });
      // A change joins Done only after its edit succeeded, so a row whose edit threw is not in the
      // undo step.
      Done.push_back(std::move(Change));
    }
  } catch (...) {
    Record();
    throw;
  }
  return Record();
}

// Hints are the normalized RecNos in the same order as the step, so each hint matches its change
// by index.
int TForm1::ChangeRows(const std::vector<int>& Selected,
                       const std::function<void(TRowValues&)>& Change, std::string_view What) {
  mtMsg.CheckBrowseMode();
  const std::vector<int> RecNos = ScopeRecNos(TRowScope::rsSelected, Selected);
  TUndoStep Step;
  Step.reserve(RecNos.size());
  for (const int RecNo : RecNos) {
    TRowChange& Row =
        Step.emplace_back(TRowChange{mtMsg.GetRecordId(RecNo), StoredValues(RecNo), {}});
    Row.After = Row.Before;
    Change(Row.After);
  }
  return ApplyChanges(std::move(Step), RecNos, What);
}

// A group CheckGroup rejects throws before any row is read, so no row changes.
int TForm1::SetGroup(const std::vector<int>& Selected, int32_t Group) {
  // The post's rule, once for every row: the step is taken whole or not at all.
  CheckGroup(Group);
  return ChangeRows(
      Selected, [Group](TRowValues& Values) { Values.Group = Group; }, "group of");
}

int TForm1::SetColor(const std::vector<int>& Selected, int32_t Color) {
  return ChangeRows(
      Selected, [Color](TRowValues& Values) { Values.Color = Color; }, "colour of");
}

// Every message is checked first: if any one fails, an error lists those IDs and nothing is
// written.
std::string TForm1::CopyRows(const std::vector<int>& Selected) {
  mtMsg.CheckBrowseMode();
  const std::vector<int> RecNos = ScopeRecNos(TRowScope::rsSelected, Selected);
  std::vector<int32_t> Refused;
  for (const int RecNo : RecNos)
    if (!SurvivesImport(StoredMessage(RecNo)))
      Refused.push_back(StoredInteger(RecNo, mtMsgID).value_or(0));
  if (!Refused.empty()) throw EExportError(RefusedExportText(Refused));
  TMemoryStream Out;
  AppendExportHeader(Out, TExportEncoding::CodePage);
  for (const int RecNo : RecNos) {
    const TStoredRow Row = StoredRow(RecNo);
    const int32_t Id = StoredInteger(RecNo, mtMsgID).value_or(0);
    const size_t Record = KeptIndexOf(RecNo);
    // Rows without a kept record are written as occurrence 1 of their ID.
    const TRecordKey Key = Record == SIZE_MAX ? TRecordKey{Id, 1} : FRecords.KeyOf(Record);
    AppendExportLine(Out, Key, {Row.Message, Row.Group, Row.Color}, TExportEncoding::CodePage);
  }
  return std::string(reinterpret_cast<const char*>(Out.Memory()), static_cast<size_t>(Out.Size()));
}

}  // namespace vellum
