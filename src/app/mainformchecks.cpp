// The message checks in the editor: every row checked at a load, each changed row again, the
// findings counted, gone through with F9 and shown alone by the table's filter.
#include <algorithm>
#include <climits>

#include "app/counttext.h"
#include "app/mainform.h"
#include "rtl/finally.h"

namespace vellum {

namespace {

constexpr uint32_t NoReference = UINT32_MAX;

// "error (placeholders): placeholders differ from the reference: missing $s1".
std::string FindingText(const TCheckFinding& F) {
  return std::string(SeverityName(F.Severity)) + " (" + CheckName(F.Check) + "): " + F.Message;
}

}  // namespace

void TForm1::SetCheckOptions(const TCheckOptions& Options) {
  FCheckOptions = Options;
  CheckAllRows();
}

void TForm1::SetCheckReference(std::shared_ptr<const TMsgTextSet> Reference) {
  FCheckReference = std::move(Reference);
  CheckAllRows();
}

std::optional<std::string_view> TForm1::ReferenceOf(size_t Record) const {
  if (!FCheckReference) return FLoadedTexts.WholeOf(Record);
  const uint32_t At = Record < FReferenceOf.size() ? FReferenceOf[Record] : NoReference;
  if (At == NoReference) return std::nullopt;
  // The reference's text as a row would hold it.
  return LoadedMessageText(FCheckReference->WholeOf(At));
}

void TForm1::CheckRow(int RecNo) {
  const size_t Record = KeptIndexOf(RecNo);
  if (Record == SIZE_MAX) return;
  // A row still holding the part of a longer message that it was loaded with is checked with
  // the whole message, which a save writes.
  const std::string_view Text = StoredMessage(RecNo), Cut = PendingCut(RecNo);
  CheckRecord(Record, Text, Cut.empty() ? Text : Cut);
}

void TForm1::CheckRecord(size_t Record, std::string_view Text, std::string_view Whole) {
  // With no check on (batch work), a load pays nothing for them.
  if (Record >= FFindings.Records() || FCheckOptions.Checks == TCheckSet()) return;
  TCheckedRecord Checked;
  Checked.Text = Text;
  Checked.Whole = Whole;
  Checked.Reference = ReferenceOf(Record);
  // Counting a record's ID searches the keys of every record: only for the check that needs it.
  if (FCheckOptions.Checks.Has(TMsgCheck::DuplicateId))
    Checked.RecordsWithId = FRecords.CountOf(FKept.ID(Record));
  std::vector<TCheckFinding> Found;
  TMsgChecker(FCheckOptions).Check(Checked, Found);
  FFindings.Set(Record, std::move(Found));
  ++FRowsChecked;
}

void TForm1::PrepareChecks() {
  FFindings.Reset(FKept.Count());
  FReferenceOf.clear();
  if (FCheckReference) {
    const TRecordIndex& Reference = FCheckReference->Index();
    FReferenceOf.reserve(FKept.Count());
    for (size_t I = 0; I < FKept.Count(); ++I) {
      const size_t At = Reference.Find(FRecords.KeyOf(I));
      FReferenceOf.push_back(At == TRecordIndex::NotFound ? NoReference
                                                          : static_cast<uint32_t>(At));
    }
  }
}

void TForm1::CheckAllRows() {
  PrepareChecks();
  if (mtMsg.Active())
    for (int RecNo = 1; RecNo <= mtMsg.RowCount(); ++RecNo) CheckRow(RecNo);
  // The filter starts afresh from the new findings.
  ChecksLoaded();
}

void TForm1::ChecksLoaded() {
  if (FRowsWithFindings) {
    TakeRowsWithFindings(false);
    RefreshFilter();
  }
  FindingsChanged();
}

void TForm1::CheckRowsOf(const TUndoStep& Step) {
  if (Step.empty()) return;
  for (const TRowChange& Change : Step)
    if (const int RecNo = mtMsg.RecNoOfRecordId(Change.RecordId); RecNo > 0) CheckRow(RecNo);
  // A row that got a finding joins the rows shown; none leaves them.
  if (FRowsWithFindings && TakeRowsWithFindings(true)) RefreshFilter();
  FindingsChanged();
}

void TForm1::FindingsChanged() {
  ShowFindingCounts();
  if (FComponents.qzDBGridEh1) FComponents.qzDBGridEh1->RowMarksChanged();
}

void TForm1::ShowFindingCounts() {
  std::string Text =
      CountText(static_cast<int64_t>(FFindings.Count(TCheckSeverity::Error)), "error", "errors") +
      ", " +
      CountText(static_cast<int64_t>(FFindings.Count(TCheckSeverity::Warning)), "warning",
                "warnings");
  if (const size_t Information = FFindings.Count(TCheckSeverity::Information))
    Text += ", " + GroupedNumber(static_cast<int64_t>(Information)) + " information";
  ShowStatus(TStatusSection::ssFindings, Text);
}

std::span<const TCheckFinding> TForm1::RowFindings(int RecNo) const {
  return FFindings.Of(KeptIndexOf(RecNo));
}

std::optional<TCheckSeverity> TForm1::RowSeverity(int RecNo) const {
  return FFindings.Worst(KeptIndexOf(RecNo));
}

std::string TForm1::RowFindingsNote(int RecNo) const {
  std::string Note;
  for (const TCheckFinding& F : RowFindings(RecNo))
    Note.append(Note.empty() ? "" : "\n").append(FindingText(F));
  return Note;
}

bool TForm1::RowHasFinding(int32_t RowId) const {
  const size_t Index = static_cast<uint32_t>(RowId) - static_cast<uint32_t>(FFirstRowId);
  return Index < FRowsLoaded && FFindings.Has(Index);
}

void TForm1::NextFinding() {
  GoToFinding(1);
}

void TForm1::PreviousFinding() {
  GoToFinding(-1);
}

int TForm1::GoToShownRow(int Step, int& Current, const std::function<bool(int RecNo)>& Wanted) {
  mtMsg.CheckBrowseMode();
  const int Count = mtMsg.Active() ? mtMsg.RowCount() : 0;
  Current = Count > 0 ? mtMsg.RecNo() : 0;
  int Found = 0;
  for (int I = 1; I <= Count && !Found; ++I) {
    const int RecNo = ((Current - 1 + Step * I) % Count + Count) % Count + 1;
    // A row the window's filter hides is no place to go.
    if (Wanted(RecNo) && FViewFilter->Shows(RecNo)) Found = RecNo;
  }
  if (!Found) return 0;
  mtMsg.SetRecNo(Found);
  if (FComponents.qzDBGridEh1) FComponents.qzDBGridEh1->SetSelectedField(mtMsgMessage->FieldName());
  return Found;
}

void TForm1::GoToFinding(int Step) {
  int Current = 0;
  const int Found =
      GoToShownRow(Step, Current, [this](int RecNo) { return FFindings.Has(KeptIndexOf(RecNo)); });
  if (!Found) {
    ShowStatus(TStatusSection::ssMessage, NoFindings);
    return;
  }
  // A finding behind the row the walk started from would pass for a further one: say so.
  if (Step > 0 ? Found <= Current : Found >= Current) {
    ShowStatus(TStatusSection::ssMessage, Step > 0 ? FindingWrappedToFirst : FindingWrappedToLast);
    return;
  }
  const std::span<const TCheckFinding> Findings = RowFindings(Found);
  ShowStatus(
      TStatusSection::ssMessage,
      "ID " + mtMsgID->AsString() + ": " + FindingText(Findings.front()) +
          (Findings.size() > 1 ? " (and " + std::to_string(Findings.size() - 1) + " more)" : ""));
}

void TForm1::SetRowsWithFindings(bool Value) {
  if (Value == FRowsWithFindings) return;
  FRowsWithFindings = Value;
  FFindingRows.clear();
  if (Value) {
    TakeRowsWithFindings(false);
    FViewFilter->SetCondition(TFilterCondition::fcFindings, RowsOfKept(FFindingRows));
  } else {
    FViewFilter->SetCondition(TFilterCondition::fcFindings, {});
  }
  ShowRowCount();
  if (FComponents.qzDBGridEh1) FComponents.qzDBGridEh1->RowMarksChanged();
}

bool TForm1::TakeRowsWithFindings(bool Keep) {
  if (!Keep) FFindingRows.assign(FRowsLoaded, 0);
  bool Joined = false;
  for (size_t Index = 0; Index < FFindingRows.size(); ++Index)
    if (!FFindingRows[Index] && FFindings.Has(Index)) FFindingRows[Index] = Joined = true;
  return Joined;
}

std::string TForm1::ErrorsSaveQuestion() const {
  const std::vector<size_t> Records = FFindings.RecordsWithErrors();
  if (Records.empty()) return {};
  int32_t First = FKept.ID(Records.front());
  for (size_t Record : Records) First = std::min(First, FKept.ID(Record));
  return CountText(static_cast<int64_t>(Records.size()), "message has", "messages have") +
         " errors (first ID " + std::to_string(First) + "): save anyway?";
}

}  // namespace vellum
