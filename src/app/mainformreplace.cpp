// Find and replace over the rows of a scope: a preview first, then one undo step.
#include "app/mainform.h"
#include "app/msgformat.h"

namespace vellum {

TReplacePreview TForm1::ReplacePreview(const TReplaceOptions& Options, TRowScope Scope,
                                       const std::vector<int>& Selected) {
  TTextReplace Replacer(Options);
  mtMsg.CheckBrowseMode();
  TReplacePreview Preview;
  const size_t Limit = static_cast<size_t>(mtMsgMessage->Size());
  for (const int RecNo : ScopeRecNos(Scope, Selected))
    PreviewReplace(Replacer, mtMsg.GetRecordId(RecNo), StoredInteger(RecNo, mtMsgID).value_or(0),
                   StoredMessage(RecNo), Limit, Preview);
  return Preview;
}

int TForm1::ApplyReplace(const TReplacePreview& Preview) {
  mtMsg.CheckBrowseMode();
  TUndoStep Step;
  std::vector<int> Hints;
  Step.reserve(Preview.Rows.size() - Preview.RefusedRows);
  Hints.reserve(Step.capacity());
  for (const TReplaceRow& Row : Preview.Rows) {
    if (Row.Refusal != TReplaceRefusal::rfNone) continue;
    const int RecNo = mtMsg.RecNoOfRecordId(Row.RowId);
    if (RecNo == 0) continue;
    // A row changed since the preview keeps its change: the user saw another text replaced.
    if (StoredMessage(RecNo) != Row.Before) continue;
    TRowChange Change{Row.RowId, StoredValues(RecNo), {}};
    Change.After = Change.Before;
    Change.After.Message = Row.After;
    Step.push_back(std::move(Change));
    Hints.push_back(RecNo);
  }
  return ApplyChanges(std::move(Step), Hints, "replace in");
}

}  // namespace vellum
