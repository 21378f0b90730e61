// Update: the table written back, in file order, to a file the user picks.
#include <algorithm>

#include "app/mainform.h"
#include "rtl/finally.h"
#include "support/commutil.h"

namespace vellum {

void TForm1::btnUpdateClick() {
  // A file read only in part would be written back without its tail: the user decides.
  if (!FLoadComplete && !Confirm(PartialSaveQuestion(), SCaptionConfirm, true)) return;
  // Errors the checks found are the user's to weigh, once for all messages: a row in edit is
  // posted first, so that it is counted as it would be saved.
  mtMsg.CheckBrowseMode();
  if (const std::string Question = ErrorsSaveQuestion();
      !Question.empty() && !Confirm(Question, SCaptionConfirm, true))
    return;
  // A merge's table has no file yet: the dialog offers a new name beside the open file, never
  // the open file or the new edition the merge read.
  std::string Chosen = FSaveTarget ? FFileName : MergedFileName(FFileName);
  if (!FComponents.SaveDialog1->Execute(Chosen)) return;
  SaveTo(Chosen);
  ShowInfo("File " + FFileName +
               " successfully updated. Encrypt it with l2encdec and put back to game system "
               "folder renamed as systemmsg-e.dat",
           SCaptionInformation);
}

void TForm1::SaveTo(const std::string& FileName) {
  TqzMemStream S;
  // Room for the whole file at once (edits may make it somewhat longer): growing a buffer of a
  // hundred megabytes step by step would copy it again and again.
  S.Reserve(FLoadedBytes + FLoadedBytes / 8);
  {
    const int RecNo = mtMsg.RecNo();
    mtMsg.DisableControls();
    TFinally Done([this, RecNo] {
      if (RecNo > 0 && mtMsg.Active() && mtMsg.State() == dsBrowse) mtMsg.SetRecNo(RecNo);
      mtMsg.EnableControls();
    });
    mtMsg.CheckBrowseMode();
    WriteTable(S);
  }
  SaveWithBackup(S, FileName, FStore);
  // The chosen file becomes current once it holds the table: a failed save leaves Revert
  // reading the file the user had.
  SetFileName(FileName);
  FSaveTarget = true;
  FHistory.MarkSaved();
  JournalSaved(S);
  // The file now holds the table whole, whatever part of the file before it was read: Revert
  // has nothing more to bring back, and a later save nothing to warn of.
  FLoadComplete = true;
  FRecordsDeclared = static_cast<int32_t>(FKept.Count());
  SetModified(false);
}

void TForm1::actUpdateExecute() {
  if (!HasUnsavedChanges()) return;
  mtMsg.CheckBrowseMode();
  btnUpdateClick();
}

void TForm1::actSaveExecute() {
  if (!HasUnsavedChanges()) return;
  mtMsg.CheckBrowseMode();
  // Nothing to write in place: Save asks for a name as Save As does.
  if (!FSaveTarget) {
    btnUpdateClick();
    return;
  }
  if (!FLoadComplete && !Confirm(PartialSaveQuestion(), SCaptionConfirm, true)) return;
  if (const std::string Question = ErrorsSaveQuestion();
      !Question.empty() && !Confirm(Question, SCaptionConfirm, true))
    return;
  ShowStatus(TStatusSection::ssMessage, "");
  SaveTo(FFileName);
  ShowStatus(TStatusSection::ssMessage,
             "Saved " + FFileName + "; the previous file is kept as " + FFileName + ".bak");
}

std::string TForm1::PartialSaveQuestion() const {
  const std::string Read = std::to_string(FKept.Count());
  const std::string Of =
      FRecordsDeclared >= 0 ? Read + " of " + std::to_string(FRecordsDeclared) : Read;
  return "The file was read only in part: " + Of + " records. Saving keeps only those " + Read +
         ". Save anyway?";
}

void TForm1::WriteTable(TqzMemStream& S) {
  // Rows stay in ID order, records go out in file order: each row's record is the one it was
  // loaded from (KeptIndexOf).
  std::vector<int> RecNoOfRecord(FKept.Count(), 0);
  for (int RecNo = 1; RecNo <= mtMsg.RowCount(); ++RecNo)
    if (const size_t Record = KeptIndexOf(RecNo); Record < RecNoOfRecord.size())
      RecNoOfRecord[Record] = RecNo;
  WriteMsgFile(S, FKept, [&](size_t I) {
    if (!RecNoOfRecord[I])
      throw Exception("The row of message " + std::to_string(FKept.ID(I)) + " is missing");
    TStoredRow Row = StoredRow(RecNoOfRecord[I]);
    return TMsgRowValues{Row.Message, Row.Group, Row.Color};
  });
}

}  // namespace vellum
