// The window's commands on the selected rows: which rows they are, Set Group, Set Colour, Copy,
// Paste and Replace All's last step.
#include <algorithm>

#include "app/counttext.h"
#include "app/mainform.h"
#include "rtl/convert.h"
#include "support/commutil.h"

namespace vellum {

namespace {

// Strips bytes up to and including space from both ends, control characters too; an all-blank text
// becomes empty.
std::string_view Trimmed(std::string_view Text) {
  while (!Text.empty() && static_cast<unsigned char>(Text.front()) <= ' ') Text.remove_prefix(1);
  while (!Text.empty() && static_cast<unsigned char>(Text.back()) <= ' ') Text.remove_suffix(1);
  return Text;
}

}  // namespace

// Counts of 3 lines, 2 changed and 1 unmatched report three lines pasted, two rows changed and one
// line without a row. The unmatched part appears only when some line had no row.
std::string PasteSummary(const TPasteStats& Stats) {
  std::string Text = "Pasted " + CountText(Stats.Lines, "line", "lines") + ": " +
                     CountText(Stats.Changed, "row", "rows") + " changed";
  if (Stats.Unmatched > 0)
    Text += ", " + CountText(Stats.Unmatched, "line", "lines") + " without a row";
  return Text;
}

// Maps the grid's selected record ids to row numbers, drops rows that are gone or hidden by the
// filter, and falls back to the current row. The result is sorted and free of duplicates.
std::vector<int> TForm1::SelectedRecNos() {
  std::vector<int> RecNos;
  if (TGridControl* Grid = FComponents.qzDBGridEh1) {
    // A null list means no filter limits the rows.
    const std::vector<int>* Shown = ShownRecNos();
    for (const int32_t Id : Grid->SelectedRecords()) {
      const int RecNo = mtMsg.RecNoOfRecordId(Id);
      if (RecNo == 0) continue;
      // The shown rows are in ascending record numbers.
      if (Shown && !std::binary_search(Shown->begin(), Shown->end(), RecNo)) continue;
      RecNos.push_back(RecNo);
    }
  }
  if (RecNos.empty() && mtMsg.RecNo() > 0) RecNos.push_back(mtMsg.RecNo());
  std::sort(RecNos.begin(), RecNos.end());
  RecNos.erase(std::unique(RecNos.begin(), RecNos.end()), RecNos.end());
  return RecNos;
}

// True only if some selected record still has a row that the filter shows, matching the rows
// SelectedRecNos would take.
bool TForm1::RowsSelected() {
  TGridControl* Grid = FComponents.qzDBGridEh1;
  if (!Grid) return false;
  const std::vector<int>* Shown = ShownRecNos();
  for (const int32_t Id : Grid->SelectedRecords()) {
    const int RecNo = mtMsg.RecNoOfRecordId(Id);
    if (RecNo != 0 && (!Shown || std::binary_search(Shown->begin(), Shown->end(), RecNo)))
      return true;
  }
  return false;
}

void TForm1::actSetGroupExecute() {
  const std::vector<int> RecNos = SelectedRecNos();
  if (RecNos.empty()) return;
  // The prompt starts from the current row's group, or from the first selected row's group when
  // there is no current row.
  std::string Text = std::to_string(StoredRow(mtMsg.RecNo() > 0 ? mtMsg.RecNo() : RecNos[0]).Group);
  if (!FComponents.GroupQuery->Execute(
          "Set group", "Group of " + CountText(static_cast<int64_t>(RecNos.size()), "row", "rows"),
          Text))
    return;
  int32_t Group = 0;
  if (!TryStrToInt(Trimmed(Text), Group))
    ShowErrorAndAbort("\"" + std::string(Trimmed(Text)) + "\" is no group number. No row changed",
                      SCaptionError);
  // Only groups the file defines are accepted.
  if (!FGroupSet.Contains(Group))
    ShowErrorAndAbort(
        "Invalid group: the file has no group " + std::to_string(Group) + ". No row changed",
        SCaptionError);
  // Rows that had the group already are no change, but they too have it now.
  SetGroup(RecNos, Group);
  ShowStatus(TStatusSection::ssMessage,
             "Group " + std::to_string(Group) + " given to " +
                 CountText(static_cast<int64_t>(RecNos.size()), "row", "rows"));
}

void TForm1::actSetColorExecute() {
  const std::vector<int> RecNos = SelectedRecNos();
  if (RecNos.empty()) return;
  int32_t Color = StoredRow(mtMsg.RecNo() > 0 ? mtMsg.RecNo() : RecNos[0]).Color;
  if (!FComponents.ColorDialog1->Execute(Color)) return;
  SetColor(RecNos, Color);
  ShowStatus(TStatusSection::ssMessage,
             "Colour " + ColorDisplayText(Color) + " given to " +
                 CountText(static_cast<int64_t>(RecNos.size()), "row", "rows"));
}

// With no shown row selected, Copy copies just the current cell.
void TForm1::actCopyExecute() {
  if (!RowsSelected()) {
    if (FComponents.qzDBGridEh1) FComponents.qzDBGridEh1->CopyCurrentCell();
    return;
  }
  const std::vector<int> RecNos = SelectedRecNos();
  // CopyRows throws on a refused message before the clipboard is touched.
  FComponents.Clipboard->SetText(CopyRows(RecNos));
  ShowStatus(TStatusSection::ssMessage,
             "Copied " + CountText(static_cast<int64_t>(RecNos.size()), "row", "rows") +
                 " as lines of the export");
}

void TForm1::actPasteExecute() {
  const TPasteStats Stats = PasteRows(FComponents.Clipboard->Text());
  ShowStatus(TStatusSection::ssMessage, PasteSummary(Stats));
}

// With 10 rows and 3 refused, 7 can be taken, and the user is asked whether to replace in those 7.
// Declining, or having nothing to take, returns 0.
int TForm1::ReplaceAll(const TReplacePreview& Preview) {
  const size_t Taken = Preview.Rows.size() - Preview.RefusedRows;
  if (Taken == 0) {
    ShowStatus(TStatusSection::ssMessage, "Nothing replaced: no row can take its result");
    return 0;
  }
  if (Preview.RefusedRows > 0 &&
      !Confirm(CountText(static_cast<int64_t>(Preview.RefusedRows), "row is", "rows are") +
                   " refused. Replace in the other " +
                   CountText(static_cast<int64_t>(Taken), "row", "rows") + " without them?",
               SCaptionConfirm, true))
    return 0;
  // The count can be below Taken, because rows changed since the preview are skipped.
  const int Changed = ApplyReplace(Preview);
  ShowStatus(TStatusSection::ssMessage, "Replaced in " + CountText(Changed, "row", "rows"));
  return Changed;
}

}  // namespace vellum
