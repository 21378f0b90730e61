// Merge new edition: the table's edits carried onto a new edition of the file, the result made
// the table, and its conflicts settled row by row.
#include <algorithm>
#include <climits>

#include "app/counttext.h"
#include "app/mainform.h"
#include "rtl/finally.h"
#include "support/commutil.h"

namespace vellum {

namespace {

// Marks a record that has no conflict in ConflictOf. Conflict indices are stored there as
// uint32_t, so the largest value cannot collide with a real index, and ConflictOfRow turns it into
// SIZE_MAX.
constexpr uint32_t NoConflict = UINT32_MAX;

// Compares sizes first, so the byte comparison runs only on streams of equal length; two empty
// streams count as the same.
bool SameBytes(const TqzMemStream& A, const TqzMemStream& B) {
  return A.Size() == B.Size() &&
         std::equal(A.Memory(), A.Memory() + A.Size(), B.Memory(), B.Memory() + B.Size());
}

}  // namespace

// Puts "-merged" before the extension of the last path part: "mods/text.msg" gives
// "mods/text-merged.msg", and "mods.v2/text" gives "mods.v2/text-merged", because its only dot
// lies before the slash.
std::string MergedFileName(const std::string& FileName) {
  const size_t Slash = FileName.rfind('/');
  const size_t Dot = FileName.rfind('.');
  // A dot counts only after the last slash and not right after it, so "dir/.msg" (slash 3, dot 4)
  // gives "dir/.msg-merged" rather than an empty stem.
  const size_t At = Dot != std::string::npos && (Slash == std::string::npos || Dot > Slash + 1)
                        ? Dot
                        : FileName.size();
  return FileName.substr(0, At) + "-merged" + FileName.substr(At);
}

// Asks for BASE, then THEIRS, in the same compare dialog, which starts in the open file's folder.
// Cancelling either leaves the table as it was. An exception from MergeEdition stops the save
// offer from being shown.
void TForm1::actMergeExecute() {
  TFileDialog& Dialog = *FComponents.CompareDialog1;
  Dialog.SetInitialDir(FolderOfFile(FFileName));
  std::string Base;
  Dialog.SetTitle("Merge: the edition the mod started from, as the game shipped it (BASE)");
  if (!Dialog.Execute(Base)) return;
  std::string Theirs;
  Dialog.SetTitle("Merge: the new edition of the game's file (THEIRS)");
  if (!Dialog.Execute(Theirs)) return;
  OfferToSaveMerge(MergeEdition(Base, Theirs));
}

void TForm1::OfferToSaveMerge(const std::string& Summary) {
  // The merged table is held only here, and the journal keeps what follows the merge, not the
  // merge nor the edits made before it: a crash before a save would lose them all. So its file
  // is asked for at once, beside the open file, never the open file or THEIRS.
  TFileDialog& Dialog = *FComponents.SaveDialog1;
  std::string Chosen = MergedFileName(FFileName);
  Dialog.SetTitle("Save the merged table as");
  bool Chose = false;
  {
    // The save dialog is shared, so its title is cleared on every exit from this block, even when
    // Execute throws.
    TFinally Untitled([&Dialog] { Dialog.SetTitle(""); });
    Chose = Dialog.Execute(Chosen);
  }
  // On cancel, the merged table stays in the window, marked modified, and the status warns that it
  // is not yet on disk.
  if (!Chose) {
    ShowStatus(TStatusSection::ssMessage,
               Summary + "; not saved yet: until Save As names a file, a crash loses the merge");
    return;
  }
  SaveTo(Chosen);
  ShowStatus(TStatusSection::ssMessage, Summary + "; saved as " + Chosen);
}

// Returns the summary that OfferToSaveMerge extends. Every read and the merge itself can throw
// before LoadStream, and a throw there leaves the old table, its reference and any earlier review
// untouched.
std::string TForm1::MergeEdition(const std::string& Base, const std::string& Theirs) {
  // Everything is read, and the merge made, before the table changes.
  TMsgFileRecords BaseRecords = TMsgFileRecords::Load(Base);
  // The guard runs only when the open file exists in the store: a table that was never saved has
  // no bytes to compare with BASE.
  if (FStore.FileExists(FFileName)) {
    TqzMemStream Open, BaseBytes;
    Open.LoadFromFile(FFileName);
    BaseBytes.LoadFromFile(Base);
    if (SameBytes(Open, BaseBytes))
      throw Exception(
          "BASE, " + Base + ", is the file open here as it is saved: the merge would " +
          "take the edits saved in it for the game's own and drop every one of them. " +
          "Choose the edition the mod started from, as the game shipped it (if this file is " +
          "that edition and your edits are not saved yet, save them under another name " +
          "first)");
  }
  // THEIRS is read once: the merge's input and the reference of its result.
  auto Reference = std::make_shared<TRowComparison>(TMsgFileRecords::Load(Theirs));
  // Posts any pending edit, so that the serialized MINE holds it.
  mtMsg.CheckBrowseMode();
  TqzMemStream MineBytes;
  WriteTable(MineBytes);
  TMsgFileRecords MineRecords{std::move(MineBytes)};
  // Three-way merge of BASE, the table's rows as MINE, and THEIRS. It yields the merged bytes, the
  // counts and the conflicts.
  TMergeResult Result = MergeMsgFiles(BaseRecords, MineRecords, Reference->ReferenceRecords());
  // The review keeps MINE's records and shares THEIRS with the comparison, so UseSide can later
  // decode either side of a conflict.
  auto Review = std::make_unique<TMergeReview>(std::move(MineRecords), Reference);
  Review->Conflicts = std::move(Result.Conflicts);
  // Settled holds 0 for an unsettled conflict, and 1 plus the side once a side is chosen.
  Review->Settled.assign(Review->Conflicts.size(), 0);

  // THEIRS is the reference of the merged table: the marks show what the mod changes in it.
  FComparison = std::move(Reference);
  FReferenceFileName = Theirs;
  FCheckReference = FComparison->Texts();
  // From here on the table holds the merged content, and the rows read for MINE are gone from it.
  LoadStream(Result.Content, TLoadKind::lkMerge, FFileName);
  FMergeReview = std::move(Review);
  // Indexed by kept record. Only conflicts whose key is in the result, and whose key FRecords
  // finds, get an entry. The others are reached only through the conflict list.
  FMergeReview->ConflictOf.assign(FKept.Count(), NoConflict);
  for (size_t I = 0; I < FMergeReview->Conflicts.size(); ++I) {
    const TMergeConflict& C = FMergeReview->Conflicts[I];
    if (!C.InResult) continue;
    if (const size_t Record = FRecords.Find(C.ResultKey); Record != TRecordIndex::NotFound)
      FMergeReview->ConflictOf[Record] = static_cast<uint32_t>(I);
  }
  // The merged table exists only in memory, so it is flagged modified until saved.
  SetModified(true);
  if (FComponents.qzDBGridEh1) FComponents.qzDBGridEh1->RowMarksChanged();
  const std::string Summary =
      "Merged: " + CountText(static_cast<int64_t>(Result.Records), "record", "records") + ", " +
      GroupedNumber(static_cast<int64_t>(Result.TakenFromMine)) + " taken from mine, " +
      CountText(static_cast<int64_t>(Result.ConflictCount()), "conflict", "conflicts");
  ShowStatus(TStatusSection::ssMessage, Summary + "; Save As names the file to write");
  return Summary;
}

// Returns 0 when no merge is under review, which makes the navigation and settle commands do
// nothing.
size_t TForm1::ConflictCount() const noexcept {
  return FMergeReview ? FMergeReview->Conflicts.size() : 0;
}

// Requires a review. at() throws for an index past the end.
const TMergeConflict& TForm1::Conflict(size_t I) const {
  return FMergeReview->Conflicts.at(I);
}

// Builds "ID 500/2", then the field names if any, the reason, and which side was used once the
// conflict is settled.
std::string TForm1::ConflictText(size_t I) const {
  const TMergeConflict& C = Conflict(I);
  std::string Text = "ID " + std::to_string(C.Key.ID) + "/" + std::to_string(C.Key.Occurrence);
  if (!C.Fields.Empty()) Text += " " + FieldNamesText(C.Fields);
  Text += std::string(": ") + MergeConflictReason(C.Kind);
  // Settled is 1 + Mine for mine, and any other non-zero value means theirs.
  if (const uint8_t Side = FMergeReview->Settled[I])
    Text += Side == 1 + static_cast<uint8_t>(TMergeSide::Mine) ? "; mine used" : "; theirs used";
  return Text;
}

// Settlable in the window only if the conflict is in the result, is of kind ChangedOnBoth or
// AddedOnBoth, and names at least one row field.
bool TForm1::ConflictSettlable(size_t I) const {
  const TMergeConflict& C = Conflict(I);
  if (!C.InResult ||
      (C.Kind != TMergeConflictKind::ChangedOnBoth && C.Kind != TMergeConflictKind::AddedOnBoth))
    return false;
  bool RowField = false;
  C.Fields.ForEach([&](TMsgField Field) { RowField = RowField || IsRowField(Field); });
  return RowField;
}

size_t TForm1::CurrentConflict() const noexcept {
  return FMergeReview ? FMergeReview->Current : 0;
}

// Maps a row to its conflict index through its kept record. Returns SIZE_MAX with no review, with
// a record outside ConflictOf, or with no conflict.
size_t TForm1::ConflictOfRow(int RecNo) const {
  if (!FMergeReview) return SIZE_MAX;
  const size_t Record = KeptIndexOf(RecNo);
  if (Record >= FMergeReview->ConflictOf.size()) return SIZE_MAX;
  const uint32_t I = FMergeReview->ConflictOf[Record];
  return I == NoConflict ? SIZE_MAX : I;
}

// Current moves even when the conflict has no row: the cursor then stays put, and only the status
// names the conflict.
void TForm1::GoToConflict(size_t I) {
  if (I >= ConflictCount()) return;
  FMergeReview->Current = I;
  const TMergeConflict& C = Conflict(I);
  mtMsg.CheckBrowseMode();
  if (const int RecNo = C.InResult ? RecNoOfKey(C.ResultKey) : 0; RecNo > 0) {
    mtMsg.SetRecNo(RecNo);
    if (FComponents.qzDBGridEh1)
      FComponents.qzDBGridEh1->SetSelectedField(mtMsgMessage->FieldName());
  }
  ShowStatus(TStatusSection::ssMessage, "Conflict " + std::to_string(I + 1) + " of " +
                                            std::to_string(ConflictCount()) + ": " +
                                            ConflictText(I));
}

// Wraps around: with 5 conflicts, Current 4 goes to 0.
void TForm1::NextConflict() {
  if (ConflictCount() == 0) return;
  GoToConflict((FMergeReview->Current + 1) % ConflictCount());
}

void TForm1::UseMine() {
  UseSide(TMergeSide::Mine);
}

void TForm1::UseTheirs() {
  UseSide(TMergeSide::Theirs);
}

// Acts on the current conflict. It checks the conflict can be settled, decodes the chosen side's
// record, and writes only the conflicting fields into the row as one undoable step.
void TForm1::UseSide(TMergeSide Side) {
  if (ConflictCount() == 0) return;
  const size_t I = FMergeReview->Current;
  const TMergeConflict& C = Conflict(I);
  const std::string Name = "ID " + std::to_string(C.Key.ID);
  if (!ConflictSettlable(I))
    throw Exception(ConflictText(I) +
                    ": the window settles a conflict of a row's message, group or colour only; "
                    "vellum-cli merge with --prefer settles this one");
  mtMsg.CheckBrowseMode();
  const int RecNo = RecNoOfKey(C.ResultKey);
  if (RecNo == 0) throw Exception(Name + " has no row");
  TMsg Msg;
  if (Side == TMergeSide::Mine)
    FMergeReview->Mine.Decode(C.Mine, Msg);
  else
    FMergeReview->Theirs->DecodeReference(C.Theirs, Msg);
  const char* SideName = Side == TMergeSide::Mine ? "mine" : "theirs";
  // Starts from the row's stored values, so fields outside the conflict keep what the row holds
  // now.
  TRowValues Values = StoredValues(RecNo);
  if (C.Fields.Has(TMsgField::Message)) {
    // If the message does not come back the same after loading into a row, it would be cut or
    // altered, so that side is refused.
    if (LoadedMessageText(Msg) != Msg.Message)
      throw Exception("The message of " + Name + " in " + SideName +
                      " is longer than a row holds, or holds a zero byte: it was not used");
    Values.Message = Msg.Message;
  }
  if (C.Fields.Has(TMsgField::Group)) {
    // A group is accepted only if it is one of the merged file's groups.
    if (!FGroupSet.Contains(Msg.Group))
      throw Exception("The group of " + Name + " in " + SideName + ", " +
                      std::to_string(Msg.Group) + ", is not one of the merged file's groups");
    Values.Group = Msg.Group;
  }
  if (C.Fields.Has(TMsgField::Color)) Values.Color = ColorFromBytes(Msg.ColorBytes);
  // Settled is recorded before the row step, so a conflict whose row already held that side also
  // counts as settled.
  FMergeReview->Settled[I] = static_cast<uint8_t>(1 + static_cast<uint8_t>(Side));
  // A false result from ApplyRowStep is reported as the row holding that side already.
  if (!ApplyRowStep(RecNo, Values, std::string("using ") + SideName + " for " + Name))
    ShowStatus(TStatusSection::ssMessage, Name + " holds " + SideName + " already");
}

}  // namespace vellum
