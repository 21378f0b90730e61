// Work on many rows at once: the rows of a scope, and changes to many rows as one undo step.
#include <algorithm>

#include "app/counttext.h"
#include "app/mainform.h"
#include "rtl/finally.h"

namespace vellum {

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
  if (Scope == TRowScope::rsShown && mtMsg.Filtered()) {
    // The table's own walk decides which rows show; the cursor comes back where it was.
    const int Current = mtMsg.RecNo();
    mtMsg.DisableControls();
    TFinally Back([this, Current] {
      if (Current > 0) mtMsg.SetRecNo(Current);
      mtMsg.EnableControls();
    });
    for (mtMsg.First(); !mtMsg.Eof(); mtMsg.Next()) RecNos.push_back(mtMsg.RecNo());
    return RecNos;
  }
  RecNos.resize(static_cast<size_t>(Rows));
  for (int I = 0; I < Rows; ++I) RecNos[static_cast<size_t>(I)] = I + 1;
  return RecNos;
}

int TForm1::ApplyChanges(TUndoStep Step, const std::vector<int>& RecNoHints,
                         std::string_view What) {
  TUndoStep Done;
  // The rows changed before a failure stay changed, and undo must be able to give them back.
  auto Record = [this, &Done, What] {
    if (Done.empty()) return 0;
    const int Changed = static_cast<int>(Done.size());
    JournalStep(TJournalStepKind::jkImport, Done);
    FHistory.Add(std::move(Done), std::string(What) + " " + CountText(Changed, "row", "rows"));
    SetModified(true);
    return Changed;
  };
  try {
    mtMsg.DisableControls();
    TFinally Enable([this] { mtMsg.EnableControls(); });
    for (size_t I = 0; I < Step.size(); ++I) {
      TRowChange& Change = Step[I];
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
      Done.push_back(std::move(Change));
    }
  } catch (...) {
    Record();
    throw;
  }
  return Record();
}

}  // namespace vellum
