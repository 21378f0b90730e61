// The recovery decision: what the editor does, when it loads a file, with the steps an earlier
// session left unsaved in the file's journal (journal.h). They come back only into the file they
// were made on, unchanged since, and only through the editor's own paths (a posted row through
// the post and its group rule, an import as one step), so that they are undone and journalled
// as if the user had just made them. For a file that changed since, they are offered as an
// export instead, never replayed onto rows they were not made on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/journal.h"
#include "app/journalcodec.h"
#include "rtl/memorystream.h"

namespace vellum {

class TForm1;
class TFileDialog;

// Attaches Journal to the file Form has just loaded, whose bytes are Content, and deals with
// what an earlier session left in its journal:
//   - the file unchanged since: asks whether to bring back the N rows it changed ("Да" the
//     default) and replays its steps (ReplayJournal); the journal then holds them again. On
//     "Нет" the journal starts afresh. A step that cannot be replayed stops the replay, keeps a
//     copy of the old journal aside and says so; the steps before it stay.
//   - the file changed since: offers to save the changed rows as an export ("Да" the default)
//     through SaveDialog, its group edits listed, since the import takes no group. The journal
//     then starts afresh.
//   - a journal that cannot be read: says why and under what name it was kept aside; another
//     instance holding the journal: says that nothing is journalled here.
// Throws EJournalError when the journal cannot be made or read; the table is as loaded then.
void RecoverJournal(TForm1& Form, TJournal& Journal, TFileDialog* SaveDialog,
                    std::string_view Content);

// Replays Steps into Form in order: a post through TForm1::PostValues, an import through
// ApplyValues, an undo or redo through Undo or Redo when the replayed history has that step (else
// its values through ApplyValues). After each step the rows it changed must hold its values.
// EJournalError names the first step that fails; the steps before it stay replayed.
void ReplayJournal(TForm1& Form, const std::vector<TJournalStep>& Steps);

// The changed rows Net (NetChanges) as a message export in UTF-8 (msgexport.h), each line with
// the row's values after the changes; Import reads every message back as it was.
void WriteJournalExport(TMemoryStream& Out, const std::vector<TJournalChange>& Net);

// What the user is told of the export: the rows whose group changed, which the import does not
// take. Empty when none.
std::string JournalExportNotes(const std::vector<TJournalChange>& Net);

}  // namespace vellum
