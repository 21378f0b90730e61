/*
 * Brings back unsaved edits from the recovery journal after a crash. RecoverJournal attaches the
 * journal to the open file, reduces its steps to net row changes, and replays them into the form,
 * offers them as a UTF-8 export when the file has changed since, or just starts a fresh journal.
 * Each replayed step is checked against the rows it should leave.
 */
#include "app/recovery.h"

#include <map>

#include "app/filestore.h"
#include "app/mainform.h"
#include "app/msgexport.h"
#include "support/commutil.h"

namespace vellum {

namespace {

// How many rows a note names before it says how many more there are.
constexpr size_t MaxNamed = 20;

std::string KeyText(TRecordKey Key) {
  // Occurrence 1 is left out, so a lone ID reads "ID 7" and its second record "ID 7 (occurrence
  // 2)".
  return "ID " + std::to_string(Key.ID) +
         (Key.Occurrence > 1 ? " (occurrence " + std::to_string(Key.Occurrence) + ")" : "");
}

std::string RowsText(size_t Count) {
  return std::to_string(Count) + (Count == 1 ? " changed row" : " changed rows");
}

// Whether every row Step changed holds the values the step left it with.
bool Replayed(TForm1& Form, const TJournalStep& Step) {
  // A step may change one row more than once; the map keeps each key's last After, which is what
  // the row must hold.
  std::map<TRecordKey, const TRowValues*> Last;
  for (const TJournalChange& C : Step.Changes) Last[C.Key] = &C.After;
  for (const auto& [Key, Values] : Last)
    if (Form.RecordValues(Key) != *Values) return false;
  return true;
}

void ExportChanges(TFileDialog* SaveDialog, const std::string& FileName,
                   const std::vector<TJournalChange>& Net) {
  // The dialog starts from the file's name with ".recovered.txt" added; a cancel, or no dialog,
  // exports nothing.
  std::string Name = FileName + ".recovered.txt";
  if (!SaveDialog || !SaveDialog->Execute(Name)) return;
  TMemoryStream Out;
  WriteJournalExport(Out, Net);
  SaveReplacing(Out, Name);
  const std::string Notes = JournalExportNotes(Net);
  ShowInfo("The " + RowsText(Net.size()) + " were saved as \"" + Name +
               "\"; Import reads them back." + (Notes.empty() ? "" : "\n\n" + Notes),
           SCaptionInformation);
}

}  // namespace

void ReplayJournal(TForm1& Form, const std::vector<TJournalStep>& Steps) {
  for (size_t N = 0; N < Steps.size(); ++N) {
    const TJournalStep& Step = Steps[N];
    try {
      switch (Step.Kind) {
        case TJournalStepKind::jkPost:
          // A post writes one row, so a step with any other count is taken as damaged.
          if (Step.Changes.size() != 1) throw EJournalError("a post of several rows");
          Form.PostValues(Step.Changes[0].Key, Step.Changes[0].After);
          break;
        case TJournalStepKind::jkImport:
          Form.ApplyValues(Step.Changes);
          break;
        // The step undone or redone may lie before the journal (a save started it afresh, and
        // undo went on past it): its values come back as a step of their own then.
        case TJournalStepKind::jkUndo:
          Form.CanUndo() ? Form.Undo() : Form.ApplyValues(Step.Changes);
          break;
        case TJournalStepKind::jkRedo:
          Form.CanRedo() ? Form.Redo() : Form.ApplyValues(Step.Changes);
          break;
      }
      // Checking after each step stops the replay at the first step that left other values, so no
      // later step builds on them.
      if (!Replayed(Form, Step)) throw EJournalError("the rows do not hold the values it made");
    } catch (const EAbort&) {
      // The group rule refused it, and has said so.
      if (Form.mtMsg.Active()) Form.mtMsg.Cancel();
      // N counts from 0, so the message numbers steps from 1, as in "Step 3 of 5".
      throw EJournalError("Step " + std::to_string(N + 1) + " of " + std::to_string(Steps.size()) +
                          " could not be brought back");
    } catch (const Exception& E) {
      if (Form.mtMsg.Active()) Form.mtMsg.Cancel();
      throw EJournalError("Step " + std::to_string(N + 1) + " of " + std::to_string(Steps.size()) +
                          " could not be brought back: " + E.Message());
    }
  }
}

void RecoverJournal(TForm1& Form, TJournal& Journal, TFileDialog* SaveDialog,
                    std::string_view Content) {
  const std::string& FileName = Form.FileName();
  const TJournalFound Found = Journal.Attach(FileName, Content);
  // Another window holds the journal: this one neither replays it nor starts its own.
  if (Found.Busy) {
    ShowInfo("\"" + FileName +
                 "\" is open in another Vellum window, which keeps its recovery journal. Changes "
                 "made in this window are not kept for recovery after a crash",
             SCaptionInformation);
    return;
  }
  // A refusal does not return: the code goes on with Found.Left, and Journal.Start still runs when
  // it nets to nothing.
  if (!Found.Refusal.empty())
    ShowError("The recovery journal of \"" + FileName + "\" was refused: " + Found.Refusal +
                  ". Nothing was brought back from it; it was kept as \"" + Found.SetAsideAs + "\"",
              SCaptionError);
  const std::vector<TJournalChange> Net = NetChanges(Found.Left.Steps);
  if (Net.empty()) {
    Journal.Start();
    return;
  }
  // The file differs from the one the journal was kept against, so its changes can only leave as
  // an export.
  if (!Found.Unchanged) {
    if (Confirm("A session on \"" + FileName + "\" ended without saving " + RowsText(Net.size()) +
                    ", but the file has changed since, so they cannot be brought back into it. "
                    "Save them as an export that Import can read?",
                SCaptionConfirm))
      ExportChanges(SaveDialog, FileName, Net);
    Journal.Start();
    return;
  }
  if (!Confirm("A session on \"" + FileName + "\" ended without saving " + RowsText(Net.size()) +
                   " (" + std::to_string(Found.Left.Steps.size()) +
                   (Found.Left.Steps.size() == 1 ? " step" : " steps") + "). Bring them back?",
               SCaptionConfirm)) {
    Journal.Start();
    return;
  }
  // The replay's own edits are journaled between BeginReplace and CommitReplace, and both the
  // failing and the succeeding path commit.
  Journal.BeginReplace();
  try {
    // ReplayJournal turns every step's failure into an EJournalError naming the step, the one type
    // caught here.
    ReplayJournal(Form, Found.Left.Steps);
  } catch (const EJournalError& E) {
    // The old journal keeps what could not come back; the new one, what did.
    const std::string Aside = Journal.KeepCopyAside();
    Journal.CommitReplace();
    ShowError(E.Message() +
                  ". The steps before it were brought back; the whole journal was kept "
                  "as \"" +
                  Aside + "\"",
              SCaptionError);
    return;
  }
  Journal.CommitReplace();
}

void WriteJournalExport(TMemoryStream& Out, const std::vector<TJournalChange>& Net) {
  // UTF-8, whose quoted cells carry every message (a tab, a line break) through the import.
  AppendExportHeader(Out, TExportEncoding::Utf8);
  // Only Message, Group and Color of each row's After go out, under its key; Before is left out.
  for (const TJournalChange& C : Net)
    AppendExportLine(Out, C.Key, {C.After.Message, C.After.Group, C.After.Color},
                     TExportEncoding::Utf8);
}

std::string JournalExportNotes(const std::vector<TJournalChange>& Net) {
  std::string Groups;
  size_t Count = 0;
  // Count takes every group change, but only the first MaxNamed are named: with 25, twenty are
  // listed and "and 5 more" follows.
  for (const TJournalChange& C : Net)
    if (C.Before.Group != C.After.Group && ++Count <= MaxNamed)
      Groups += "\n" + KeyText(C.Key) + ": group " + std::to_string(C.Before.Group) + " to " +
                std::to_string(C.After.Group);
  // No group changed: an empty note, which ExportChanges leaves out of its message.
  if (Count == 0) return {};
  if (Count > MaxNamed) Groups += "\nand " + std::to_string(Count - MaxNamed) + " more";
  return "The import takes no group; these group changes must be made again by hand:" + Groups;
}

}  // namespace vellum
