// The table compared with a reference edition of its file: the rows' marks, the Reference
// column, F8, Take reference.
#include "app/counttext.h"
#include "app/mainform.h"
#include "rtl/finally.h"
#include "support/commutil.h"

namespace vellum {

namespace {

std::string RowName(int32_t Id) {
  return "ID " + std::to_string(Id);
}

}  // namespace

void TForm1::actCompareWithExecute() {
  std::string Name = FReferenceFileName;
  // Editions are usually kept beside one another.
  FComponents.CompareDialog1->SetInitialDir(
      FolderOfFile(Name.empty() ? FFileName : FReferenceFileName));
  FComponents.CompareDialog1->SetTitle("Compare with another edition of the message file");
  if (!FComponents.CompareDialog1->Execute(Name)) return;
  CompareWith(Name);
}

void TForm1::CompareWith(const std::string& FileName) {
  // Read whole before anything changes: a file that breaks off leaves the compare as it was.
  auto Comparison = std::make_unique<TRowComparison>(TMsgFileRecords::Load(FileName));
  FComparison = std::move(Comparison);
  FReferenceFileName = FileName;
  // The checks compare a message with the reference's record from now on.
  SetCheckReference(FComparison->Texts());
  CompareAllRows();
  if (FDifferencesOnly) RefreshFilter();
  ShowStatus(TStatusSection::ssMessage, "Compared with " + FileName);
}

void TForm1::CloseReference() {
  if (!FComparison) return;
  // Without a reference no row differs: the switch would hide every row.
  SetDifferencesOnly(false);
  FComparison.reset();
  FReferenceFileName.clear();
  SetCheckReference(nullptr);
  ShowCompareCounts();
  if (FComponents.qzDBGridEh1) FComponents.qzDBGridEh1->RowMarksChanged();
}

void TForm1::CompareAllRows() {
  if (!FComparison) return;
  FComparison->Match(FRecords);
  TqzMemStream Scratch;
  if (mtMsg.Active())
    for (int RecNo = 1; RecNo <= mtMsg.RowCount(); ++RecNo) CompareRow(RecNo, Scratch);
  // The switch starts afresh from the new marks; the caller tests the rows again.
  if (FDifferencesOnly) TakeRowsThatDiffer();
  ShowCompareCounts();
  if (FComponents.qzDBGridEh1) FComponents.qzDBGridEh1->RowMarksChanged();
}

void TForm1::CompareRow(int RecNo, TqzMemStream& Scratch) {
  const size_t Record = KeptIndexOf(RecNo);
  if (Record == SIZE_MAX || FComparison->ReferenceOf(Record) == TRecordIndex::NotFound) return;
  // The record as a save would write it: the carried fields with it, and a message the row
  // holds only in part whole while the row still holds the part it was loaded with.
  const TStoredRow Row = StoredRow(RecNo);
  Scratch.Clear();
  FKept.Write(Scratch, Record, TMsgRowValues{Row.Message, Row.Group, Row.Color});
  FComparison->Compare(Record, Scratch);
}

void TForm1::CompareRowsOf(const TUndoStep& Step) {
  if (!FComparison || Step.empty()) return;
  TqzMemStream Scratch;
  bool Joined = false;
  for (const TRowChange& Change : Step)
    if (const int RecNo = mtMsg.RecNoOfRecordId(Change.RecordId); RecNo > 0) {
      CompareRow(RecNo, Scratch);
      // A row that comes to differ joins the rows shown; none leaves them.
      const size_t Record = KeptIndexOf(RecNo);
      if (FDifferencesOnly && Record < FDifferenceRows.size() && !FDifferenceRows[Record] &&
          FComparison->Of(Record) != TRowDifference::rdSame)
        FDifferenceRows[Record] = Joined = true;
    }
  if (Joined) RefreshFilter();
  ShowCompareCounts();
}

void TForm1::SetDifferencesOnly(bool Value) {
  if (Value == FDifferencesOnly) return;
  if (Value && !FComparison) {
    ShowStatus(TStatusSection::ssMessage, NoReferenceOpen);
    return;
  }
  FDifferencesOnly = Value;
  FDifferenceRows.clear();
  if (Value) {
    TakeRowsThatDiffer();
    FViewFilter->SetCondition(TFilterCondition::fcDifferences, RowsOfKept(FDifferenceRows));
  } else {
    FViewFilter->SetCondition(TFilterCondition::fcDifferences, {});
  }
  ShowRowCount();
  if (FComponents.qzDBGridEh1) FComponents.qzDBGridEh1->RowMarksChanged();
}

void TForm1::TakeRowsThatDiffer() {
  FDifferenceRows.assign(FRowsLoaded, 0);
  for (size_t Record = 0; Record < FRowsLoaded; ++Record)
    FDifferenceRows[Record] = FComparison->Of(Record) != TRowDifference::rdSame;
}

void TForm1::RowsChanged(const TUndoStep& Step) {
  CompareRowsOf(Step);
  // The checks tell the grid its marks changed, the compare's among them.
  CheckRowsOf(Step);
}

void TForm1::ShowCompareCounts() {
  if (!FComparison) {
    ShowStatus(TStatusSection::ssCompare, "");
    return;
  }
  ShowStatus(
      TStatusSection::ssCompare,
      "Against the reference: " + GroupedNumber(static_cast<int64_t>(FComparison->Changed())) +
          " changed, " + GroupedNumber(static_cast<int64_t>(FComparison->New())) + " new, " +
          GroupedNumber(static_cast<int64_t>(FComparison->Missing())) + " missing");
}

TRowDifference TForm1::RowDifference(int RecNo) const {
  if (!FComparison) return TRowDifference::rdSame;
  return FComparison->Of(KeptIndexOf(RecNo));
}

TMsgFieldSet TForm1::RowDifferingFields(int RecNo) const {
  if (!FComparison) return {};
  return FComparison->FieldsOf(KeptIndexOf(RecNo));
}

size_t TForm1::ReferenceRecordOf(int RecNo) const {
  return FComparison ? FComparison->ReferenceOf(KeptIndexOf(RecNo)) : TRecordIndex::NotFound;
}

std::string TForm1::ReferenceText(int RecNo) const {
  const size_t At = ReferenceRecordOf(RecNo);
  if (At == TRecordIndex::NotFound) return {};
  return std::string(LoadedMessageText(FComparison->Texts()->WholeOf(At)));
}

void TForm1::CompareCellParams(std::string_view ColumnName, int RecNo, int32_t& Background) const {
  // A conflict of the last merge outweighs what the compare says of the row.
  if (ColumnName == mtMsgID->FieldName() && ConflictOfRow(RecNo) != SIZE_MAX) {
    Background = ConflictRowBackground;
    return;
  }
  if (!FComparison) return;
  // Only the ID and Reference cells are tinted: the others need not look the row up.
  const bool IdCell = ColumnName == mtMsgID->FieldName();
  if (!IdCell && ColumnName != ReferenceColumnName) return;
  const TRowDifference Difference = RowDifference(RecNo);
  if (Difference == TRowDifference::rdNew) Background = NewRowBackground;
  if (IdCell && Difference == TRowDifference::rdChanged) Background = ChangedRowBackground;
}

std::string TForm1::CompareCellNote(std::string_view ColumnName, int RecNo) const {
  std::string Conflict;
  if (const size_t I = ConflictOfRow(RecNo); I != SIZE_MAX && ColumnName == mtMsgID->FieldName())
    Conflict = "Conflict: " + ConflictText(I) + "\n";
  if (!FComparison) return Conflict.empty() ? Conflict : Conflict.substr(0, Conflict.size() - 1);
  const TRowDifference Difference = RowDifference(RecNo);
  if (ColumnName == mtMsgID->FieldName()) {
    if (Difference == TRowDifference::rdChanged)
      return Conflict + "Differs from the reference in " +
             FieldNamesText(RowDifferingFields(RecNo));
    if (Difference == TRowDifference::rdNew)
      return Conflict + "New: the reference has no such record";
    return Conflict + "The same as the reference";
  }
  if (ColumnName == ReferenceColumnName && Difference == TRowDifference::rdNew)
    return "The reference has no such record";
  return {};
}

void TForm1::NextDifference() {
  GoToDifference(1);
}

void TForm1::PreviousDifference() {
  GoToDifference(-1);
}

void TForm1::GoToDifference(int Step) {
  if (!FComparison) {
    ShowStatus(TStatusSection::ssMessage, NoReferenceOpen);
    return;
  }
  int Current = 0;
  const int Found = GoToShownRow(
      Step, Current, [this](int RecNo) { return RowDifference(RecNo) != TRowDifference::rdSame; });
  if (!Found) {
    ShowStatus(TStatusSection::ssMessage, NoDifferences);
    return;
  }
  // A difference behind the row the walk started from would pass for a further one: say so.
  if (Step > 0 ? Found <= Current : Found >= Current) {
    ShowStatus(TStatusSection::ssMessage,
               Step > 0 ? DifferenceWrappedToFirst : DifferenceWrappedToLast);
    return;
  }
  ShowStatus(TStatusSection::ssMessage,
             RowName(mtMsgID->AsInteger()) + ": " + CompareCellNote(mtMsgID->FieldName(), Found));
}

TRowValues TForm1::ReferenceValuesOf(size_t Record, size_t At) const {
  const std::string Name = RowName(FKept.ID(Record));
  TMsg Reference;
  FComparison->DecodeReference(At, Reference);
  if (LoadedMessageText(Reference) != Reference.Message)
    throw Exception("The reference's message of " + Name +
                    " is longer than a row holds, or holds a zero byte: it was not taken");
  if (!FGroupSet.Contains(Reference.Group))
    throw Exception("The reference's group of " + Name + ", " + std::to_string(Reference.Group) +
                    ", is not one of this file's groups: the reference was not taken");
  return {Reference.Message, Reference.Group, ColorFromBytes(Reference.ColorBytes)};
}

void TForm1::TakeReference() {
  if (!FComparison) {
    ShowStatus(TStatusSection::ssMessage, NoReferenceOpen);
    return;
  }
  mtMsg.CheckBrowseMode();
  const std::vector<int> RecNos = SelectedRecNos();
  if (RecNos.empty()) return;
  if (RecNos.size() == 1) {
    const int RecNo = RecNos[0];
    const size_t Record = KeptIndexOf(RecNo);
    if (Record == SIZE_MAX) return;
    const std::string Name = RowName(FKept.ID(Record));
    const size_t At = FComparison->ReferenceOf(Record);
    if (At == TRecordIndex::NotFound)
      throw Exception(Name + " has no record in the reference: there is nothing to take");
    if (!ApplyRowStep(RecNo, ReferenceValuesOf(Record, At), "taking the reference for " + Name))
      ShowStatus(TStatusSection::ssMessage, Name + " holds the reference's values already");
    return;
  }
  // Many rows: one step, taken whole or not at all when a row cannot take its reference's
  // values; a row the reference lacks has nothing to take and is only counted.
  TUndoStep Step;
  std::vector<int> Hints;
  int64_t Lacking = 0;
  for (const int RecNo : RecNos) {
    const size_t Record = KeptIndexOf(RecNo);
    if (Record == SIZE_MAX) continue;
    const size_t At = FComparison->ReferenceOf(Record);
    if (At == TRecordIndex::NotFound) {
      ++Lacking;
      continue;
    }
    Step.push_back({mtMsg.GetRecordId(RecNo), StoredValues(RecNo), ReferenceValuesOf(Record, At)});
    Hints.push_back(RecNo);
  }
  const int Changed = ApplyChanges(std::move(Step), Hints, "taking the reference for");
  std::string Text = "The reference taken for " + CountText(Changed, "row", "rows");
  if (const int64_t Same = static_cast<int64_t>(Hints.size()) - Changed; Same > 0)
    Text += ", " + CountText(Same, "row holds", "rows hold") + " its values already";
  if (Lacking > 0)
    Text += ", " + CountText(Lacking, "row has", "rows have") + " no record in the reference";
  ShowStatus(TStatusSection::ssMessage, Text);
}

bool TForm1::ApplyRowStep(int RecNo, const TRowValues& Values, const std::string& Description) {
  TRowChange Change{mtMsg.GetRecordId(RecNo), StoredValues(RecNo), {}};
  {
    mtMsg.DisableControls();
    TFinally Done([this] { mtMsg.EnableControls(); });
    mtMsg.EditInPlace(RecNo, [&] {
      mtMsgMessage->SetAsString(Values.Message);
      mtMsgGroup->SetAsInteger(Values.Group);
      mtMsgColor->SetAsInteger(Values.Color);
    });
    Change.After = StoredValues(RecNo);
  }
  if (Change.After == Change.Before) return false;
  mtMsg.SetRecNo(RecNo);
  TUndoStep Step{std::move(Change)};
  JournalStep(TJournalStepKind::jkPost, Step);
  RowsChanged(Step);
  FHistory.Add(std::move(Step), Description);
  SetModified(true);
  ShowStatus(TStatusSection::ssMessage, "Done: " + Description);
  return true;
}

}  // namespace vellum
