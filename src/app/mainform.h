// TForm1: the editor's state and logic behind the main window. It owns the message table mtMsg
// with its four fields and its data source, the kept records of the last load and the group
// set, and reaches buttons, the search box, the dialogs and the application through the
// components of formports.h. The desktop layer creates the widgets and routes their events to
// the handlers below; no editor rule lives anywhere else.
//
// The modified flag FModified is true when the table may differ from the file: set by every
// post outside a load or an import and by every import that changed a row or ran to its end,
// cleared by every load and every successful update; a failed import or update leaves it as it
// was. It shows or hides the Update and Revert buttons. A row in edit whose values changed
// counts as unsaved too, for every question about unsaved changes (Quit, Revert, Import).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/filestore.h"
#include "app/formports.h"
#include "app/journal.h"
#include "app/keptrecords.h"
#include "app/loadedrows.h"
#include "app/msgchecks.h"
#include "app/msgexport.h"
#include "app/msgfile.h"
#include "app/msgmerge.h"
#include "app/msgtextset.h"
#include "app/recordidentity.h"
#include "app/rowcomparison.h"
#include "app/rowfindings.h"
#include "app/textreplace.h"
#include "app/undohistory.h"
#include "app/viewfilter.h"
#include "db/datasource.h"
#include "memtbl/memtbl.h"
#include "rtl/exception.h"
#include "support/iset.h"

namespace vellum {

// What the last import did.
struct TImportStats {
  int Lines = 0;      // data lines read (blank lines and the header not counted)
  int Unmatched = 0;  // lines that name no record: an ID without a row, an occurrence past them
  // IDs of several records that lines without an occurrence named: the k-th such line of an ID
  // went to its k-th record in file order, which is right only when the export's lines are
  // whole and in file order. FirstAmbiguousId is the first of them in the export.
  int AmbiguousIds = 0;
  int32_t FirstAmbiguousId = 0;
  int ChangedPosts = 0;  // posts that changed a row's message or colour
  int ChangedRows = 0;   // rows whose message or colour differ after the import from before
  // The IDs of the first lines without a row, up to MaxNamedIds of them.
  static constexpr size_t MaxNamedIds = 10;
  std::vector<int32_t> UnmatchedIds;
  // Lines whose message the row could take only in part (longer than the table's field), and
  // the ID of the first.
  int CutMessages = 0;
  int32_t FirstCutId = 0;
  // The encoding the export was read in, and whether it was found from the content of a file
  // that does not name it (UTF-8 without a byte-order mark).
  TTextEncoding Encoding = TTextEncoding::CodePage;
  bool EncodingGuessed = false;
};

// What an import did, in one line for the window's status bar: the lines read and the encoding
// they were read in, the rows changed, and what the user should look at (lines without a row,
// IDs whose lines were matched by their order, messages cut).
std::string ImportSummary(const TImportStats& Stats);

// What the last paste did.
struct TPasteStats {
  int Lines = 0;      // data lines read (blank lines and the header not counted)
  int Unmatched = 0;  // lines that name no record
  int Changed = 0;    // rows whose message or colour the paste changed
};

// What a paste did, in one line for the status bar: the lines, the rows changed and the lines
// that found no row.
std::string PasteSummary(const TPasteStats& Stats);

// The rows a replace or a bulk change works on: every row, the rows the filter shows, or the
// rows the user selected.
enum class TRowScope { rsAll, rsShown, rsSelected };

// The message file the editor opens at start, in the current directory.
inline constexpr const char* DefaultMsgFileName = "dec-systemmsg-e.dat";
inline constexpr int KeyReturn = 13;
// The status bar's message after a search that went past an end of the table.
inline constexpr const char* SearchWrappedToFirst =
    "Search passed the last row and went on from the first";
inline constexpr const char* SearchWrappedToLast =
    "Search passed the first row and went on from the last";
// The status bar's message after F9 or Shift+F9 went past an end of the table, and when there
// is no finding to go to.
inline constexpr const char* FindingWrappedToFirst =
    "Passed the last row and went on from the first finding";
inline constexpr const char* FindingWrappedToLast =
    "Passed the first row and went on from the last finding";
inline constexpr const char* NoFindings = "No message has a finding";
// The same for F8 and Shift+F8, the walk over the rows that differ from the reference.
inline constexpr const char* DifferenceWrappedToFirst =
    "Passed the last row and went on from the first difference";
inline constexpr const char* DifferenceWrappedToLast =
    "Passed the first row and went on from the last difference";
inline constexpr const char* NoDifferences = "No row differs from the reference";
inline constexpr const char* NoReferenceOpen =
    "No reference is open: File > Compare with chooses one";
// The grid's column of the reference's messages, which no field of the table holds.
inline constexpr const char* ReferenceColumnName = "Reference";
// The backgrounds of an ID cell whose row differs from the reference: changed, new (the
// reference lacks it), and a conflict of the last merge. Dark, for the grid's light text.
inline constexpr int32_t ChangedRowBackground = 0x004A66;   // red 102, green 74, blue 0
inline constexpr int32_t NewRowBackground = 0x285A00;       // red 0, green 90, blue 40
inline constexpr int32_t ConflictRowBackground = 0x10107A;  // red 122, green 16, blue 16

// The name Update offers for a merge's table, which has no file yet: FileName's with "-merged"
// before its extension ("/data/msg-merged.dat" of "/data/msg.dat").
std::string MergedFileName(const std::string& FileName);

// Which load: the one at start, which may end the program and keeps what a broken file gave;
// a Revert, which changes nothing unless the whole file is read; or an Open of another file
// (File -> Open, Open Recent, a file dropped on the window), which does the same and makes the
// file current only once it is read whole.
// The result of a merge (File -> Merge new edition), which replaces the table as an Open does
// but has no file of its own: it is the current file's table, modified, until saved.
enum class TLoadKind { lkStart, lkRevert, lkOpen, lkMerge };

class TForm1 {
 public:
  // Components must outlive the form. Store is the file layer of updates (tests fail it).
  explicit TForm1(const TForm1Components& Components, TFileStore& Store = DefaultFileStore());
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // ---------------------------------------------------------------- components
  TMemTable mtMsg;
  TIntegerField* mtMsgID;
  TStringField* mtMsgMessage;
  TIntegerField* mtMsgColor;
  TIntegerField* mtMsgGroup;
  TDataSource dsMsg;

  // ---------------------------------------------------------------- handlers
  // Makes FileName (the program's argument, by default the editor's own file) the current file
  // and loads it.
  void FormCreate(const std::string& FileName = DefaultMsgFileName);
  // Makes FileName the current file and loads it: FormCreate for batch work on any file.
  void LoadFile(const std::string& FileName);
  // Reads FFileName into the kept records, the table and the group set: LoadMessages(lkStart).
  void LoadMessages();
  // At start, the table is opened empty first; a missing file shows the error and ends the
  // program; a file that breaks off loads the records before the fault, and the fault is thrown.
  // On Revert, a missing file shows the error and aborts, and a file that cannot be read whole
  // throws: either way the table, the kept records, the group set and the flag stay as they
  // were. Until a load reads its file whole, Revert stays visible and Update asks first.
  void LoadMessages(TLoadKind Kind);
  // LoadMessages(Kind) of FileName, which becomes the current file once the load has read it
  // (at start, before the load).
  void LoadMessages(TLoadKind Kind, const std::string& FileName);
  void SetModified(bool Value);
  // Refuses a post without a group or with a group the last loaded file does not have.
  void mtMsgBeforePost(TDataSet& DataSet);
  void mtMsgAfterPost(TDataSet& DataSet);
  // "#" and six uppercase hexadecimal digits of Color; empty for null.
  void mtMsgColorGetText(TField& Sender, std::string& Text, bool DisplayText);
  // Before a cell is drawn: a Message cell takes its row's Color (null draws as 0, black) as its
  // font colour, and with readable dark colours on, a background of its own where that colour
  // can hardly be read on Background (readablecolors.h); other cells keep FontColor and
  // Background.
  void qzDBGridEh1GetCellParams(const TField* ColumnField, const Variant& RowColor,
                                int32_t& FontColor, int32_t& Background);
  // View -> Readable dark colours; on at start. The Color column and the file are untouched.
  bool ReadableDarkColours() const noexcept { return FReadableDarkColours; }
  void SetReadableDarkColours(bool Value) noexcept { FReadableDarkColours = Value; }
  // The Message field's text from the grid's cell editor. A text longer than the field is
  // refused (EConvertError saying how to get out of the cell) instead of cut; a change to a
  // message whose loaded text the row holds only in part (CutMessageNote) asks first whether
  // to cut it, "Нет" the default, and aborts on "Нет".
  void mtMsgMessageSetText(TField& Sender, const std::string& Text);
  // For a row whose message the file holds longer than the row can (past 1024 characters, or
  // beyond a zero byte) while the row still holds the loaded text: what the row lacks and that
  // a change keeps only what it shows. Empty for every other row.
  std::string CutMessageNote(int RecNo) const;
  // The note a cell's tooltip adds to its text: CutMessageNote for a Message cell.
  std::string CellNote(int RecNo, const TField* Field) const;
  // The Color column's edit button: picks a colour and sets it in an edit, without posting.
  void qzDBGridEh1Columns1EditButtonClick(bool& Handled);
  // Revert: asks first when there are unsaved changes, then reloads the file.
  void BtnReloadClick();
  // Open: asks first when there are unsaved changes ("Нет" keeps them and returns false), then
  // loads FileName as LoadMessages(lkOpen) does: a file that is missing or cannot be read whole
  // is refused with its message, and the current file, the table, its row in edit, the flag and
  // the undo history stay as they were. On success FileName is the current file, the journal
  // of the one before is removed (the user gave its changes up) and FileName's is attached, what
  // an earlier session left there offered as at start. True when the file was opened.
  bool OpenFile(const std::string& FileName);
  // Whether the window may close: the quit confirmation.
  void FormCloseQuery(bool& CanClose);
  // Update: writes the table back to a file the user picks, keeping the previous as ".bak".
  // After a load that broke off it asks first ("Нет" the default). The chosen name becomes the
  // current file only when the save succeeded.
  void btnUpdateClick();
  // Import of texts and colours from a message export.
  void btnImportClick();
  // Enter in the search box searches; other keys go on to the box.
  void edtSearchKeyDown(int& Key);
  // Moves to the next row whose message contains the search box's text, wrapping around.
  void SearchNext();
  // The same backwards: the previous match before the current row, wrapping past the first.
  void SearchPrevious();
  // Undo and redo of the posted row changes and imports, each one step: the values come back,
  // the cursor goes to the (first) row of the step, the modified flag tells whether the table
  // is back where the file is, and the status bar says what was undone or redone. A changed
  // row in edit is first cancelled, and that is Undo's whole work then. Redo keeps such a row
  // as it is: the step is redone, and the cursor stays on the row, still in edit with the
  // user's changes over the redone values, so that neither the redo steps nor the typing are
  // lost. Nothing happens at either end of the history.
  void Undo();
  void Redo();
  bool CanUndo() const noexcept { return FHistory.CanUndo(); }
  bool CanRedo() const noexcept { return FHistory.CanRedo(); }
  // Whether Undo and Redo would do anything: a changed row in edit counts for Undo.
  bool UndoEnabled() const;
  bool RedoEnabled() const { return CanRedo(); }
  // The Edit menu's texts: "Undo" and "Redo", each followed by what its step did ("Undo edit
  // of ID 1005", "Redo import of 312 rows"), alone when there is nothing to undo or redo.
  std::string UndoCaption() const;
  std::string RedoCaption() const;

  // ---------------------------------------------------------------- message checks
  // The checks (msgchecks.h) run on every row when a file or a reference loads and when the
  // options change, and on each row a post, an import, an undo or a redo changes; a finding
  // never stops a post. Each row is checked against its reference: by default the text the
  // row was loaded with, else the record with the same key in the reference given.
  //
  // Which checks run and the length factor: the window's settings, the defaults until set.
  const TCheckOptions& CheckOptions() const noexcept { return FCheckOptions; }
  void SetCheckOptions(const TCheckOptions& Options);
  // The texts the rows are checked against, each record against the reference's record with
  // its key (ID and occurrence); a record the reference lacks has no reference. Null: the
  // texts as loaded. The next load keeps the reference.
  void SetCheckReference(std::shared_ptr<const TMsgTextSet> Reference);
  // The findings of the row at RecNo, in check order; empty for a row without any.
  std::span<const TCheckFinding> RowFindings(int RecNo) const;
  // The most severe of them; none for a row without findings.
  std::optional<TCheckSeverity> RowSeverity(int RecNo) const;
  // The row indicator's tooltip: one line per finding ("error (placeholders): ...").
  std::string RowFindingsNote(int RecNo) const;
  // Whether the row with record ID RowId (TMemTable::GetRecordId) has a finding: the test of
  // "Rows with findings".
  bool RowHasFinding(int32_t RowId) const;
  const TRowFindings& Findings() const noexcept { return FFindings; }
  // How many times a row was checked since the form was made.
  size_t RowsChecked() const noexcept { return FRowsChecked; }
  // F9 and Shift+F9: to the next (previous) row with a finding after (before) the current
  // one, wrapping around past the ends as the search does, the status bar saying so or naming
  // the row's first finding.
  void NextFinding();
  void PreviousFinding();
  // View -> Rows with findings, a condition of the window's filter (viewfilter.h): the rows
  // that had a finding when it was switched on, and the rows that get one later; a row mended
  // stays shown until it is switched on again.
  bool RowsWithFindings() const noexcept { return FRowsWithFindings; }
  void SetRowsWithFindings(bool Value);
  // The record numbers of the rows the window's filter shows, in table order; null when it
  // shows every row.
  const std::vector<int>* ShownRecNos() const noexcept {
    return FViewFilter->Active() ? &FViewFilter->ShownRecNos() : nullptr;
  }
  // The question Update asks when messages have errors; empty when none has.
  std::string ErrorsSaveQuestion() const;

  // Find and replace (mainformreplace.cpp). ReplacePreview: every row of Scope whose message
  // Options match, with its message before and after, and the rows refused (a result the code
  // page cannot hold or longer than a message holds); nothing changes. Selected are the record
  // numbers of the selected rows, for rsSelected. A row in edit is posted first. Throws
  // EReplaceError for a pattern or replacement that cannot be used.
  TReplacePreview ReplacePreview(const TReplaceOptions& Options, TRowScope Scope,
                                 const std::vector<int>& Selected = {});
  // Writes the rows of Preview that are not refused and still hold their message as previewed,
  // as one undo step; the cursor stays where it is. Returns the rows changed.
  int ApplyReplace(const TReplacePreview& Preview);

  // Work on the selected rows (mainformrows.cpp, mainformpaste.cpp); Selected are record
  // numbers. A row in edit is posted first. SetGroup and SetColor set one value on every row of
  // Selected as one undo step; a group the file does not have refuses the step whole, with the
  // post's error, and nothing changes. Each returns the rows changed.
  int SetGroup(const std::vector<int>& Selected, int32_t Group);
  int SetColor(const std::vector<int>& Selected, int32_t Color);
  // The rows of Selected in table order as lines of the export (msgexport.h): its header first,
  // then a line for each row with its current values and its record's occurrence, each line
  // ended by CR LF. Throws EExportError naming the IDs of messages that a paste would not bring
  // back (a tab, a line break, blanks at an end), copying nothing.
  std::string CopyRows(const std::vector<int>& Selected);
  // The lines of Text, export lines as CopyRows writes them, onto the records with the same ID
  // and occurrence, as the import finds them (messages and colours, one undo step). The header
  // is optional; field 7 is the occurrence when a line has it (without it, the k-th line of an
  // ID goes to the k-th record with that ID in file order). A line that is not in the export's
  // format (too few fields, an ID, colour or occurrence that is no number, a message longer
  // than a row holds) refuses the paste whole: EImportError naming the first such line, nothing
  // changed.
  TPasteStats PasteRows(std::string_view Text);

  // The window's commands on the selected rows (mainformselection.cpp). SelectedRecNos: the
  // record numbers, in table order, of the rows the grid has selected that the window's filter
  // shows (a row the filter hides is never acted on); the current row when there is none, and
  // nothing on an empty table. RowsSelected: whether the grid has such a selection at all.
  std::vector<int> SelectedRecNos();
  bool RowsSelected();
  // Edit -> Set Group: asks for a group (preset to the current row's) and gives it to the
  // selected rows as one undo step. A text that is no whole number, or a group the file does
  // not have, refuses the step whole with the error box saying why, and nothing changes.
  void actSetGroupExecute();
  // Edit -> Set Colour: the colour dialog, preset to the current row's colour, and the colour
  // chosen given to the selected rows as one undo step.
  void actSetColorExecute();
  // Edit -> Copy: the selected rows as CopyRows writes them when rows are selected, else the
  // current cell's text (the grid's).
  void actCopyExecute();
  // Edit -> Paste: the clipboard's text through PasteRows.
  void actPasteExecute();
  // Replace All's last step: when Preview has refused rows, asks first whether to change the
  // others without them ("Нет" the default); then ApplyReplace. Returns the rows changed, 0
  // when the user declined. Each of these commands says in the status bar what it did.
  int ReplaceAll(const TReplacePreview& Preview);

  // The filter bar (viewfilter.h): blank clears it. A text that does not compile throws
  // EFilterError with its position, and nothing changes. The table's rows are tested again
  // after every change of many rows (undo, redo, import, replace, paste, a bulk change) and
  // every load; a posted row stays shown until then.
  void SetFilterBarText(const std::string& Text);
  TViewFilter& ViewFilter() noexcept { return *FViewFilter; }

  // The view's order (mainformsort.cpp). SortBy orders the rows by Field (ID, Group, Message
  // ignoring case by the code page's rules, or Color), then by ID, then in file order, all of it
  // reversed when Descending; any other field throws Exception. SortByFileOrder shows the rows
  // in the file's own order. Both go through the table's index (mtMsg's IndexFieldNames, ties
  // broken by arrival): a row in edit is posted first, the current row stays current, and the
  // window's filter shows the same rows. A load keeps the order. At start the rows are in order
  // of ID, rows with the same ID the later in the file first (as posted one by one).
  void SortBy(const TField* Field, bool Descending);
  void SortByFileOrder();
  // The field the rows are sorted by, null in file order, and whether descending.
  const TField* SortField() const noexcept { return FSortField; }
  bool SortDescending() const noexcept { return FSortDescending; }

  // Save As (Ctrl+Shift+S): Update while anything would be lost; a changed row in edit is
  // posted first, and a post its rule refuses stops it there.
  void actUpdateExecute();
  // Save (Ctrl+S): while anything would be lost, writes the table to the current file in place,
  // the previous kept as ".bak", without a name dialog, and says so in the status bar. A changed
  // row in edit is posted first; after a load that broke off, and when messages have errors,
  // it asks first, as Update does. A
  // failure throws (the error box shows it) and leaves the file, the flag and the journal as
  // they were.
  void actSaveExecute();

  // ---------------------------------------------------------------- compare with a reference
  // (mainformcompare.cpp) Another edition of the file held beside the table: each row is the
  // same as the reference's record with its key (ID and occurrence), changed, or new; the
  // marks follow every post, import, undo and redo, and the next load keeps the reference.
  // While one is open, the checks compare each message with the reference's record.
  //
  // File -> Compare with...: the file chosen in CompareDialog1 becomes the reference.
  void actCompareWithExecute();
  // Reads FileName whole and makes it the reference. A file that cannot be read whole throws,
  // and the table, its row in edit, its undo history and the reference before stay as they were.
  void CompareWith(const std::string& FileName);
  // File -> Close reference: the rows are no longer compared, the checks go back to the texts
  // as loaded.
  void CloseReference();
  bool HasReference() const noexcept { return FComparison != nullptr; }
  const std::string& ReferenceFileName() const noexcept { return FReferenceFileName; }
  const TRowComparison* Comparison() const noexcept { return FComparison.get(); }
  // The row at RecNo against the reference: rdSame without one.
  TRowDifference RowDifference(int RecNo) const;
  TMsgFieldSet RowDifferingFields(int RecNo) const;
  // The reference's message of the row at RecNo as a row would show it; empty for a row the
  // reference lacks, or without a reference.
  std::string ReferenceText(int RecNo) const;
  // The reference's record (from 0, in its file order) of the row at RecNo;
  // TRecordIndex::NotFound for a row the reference lacks, or without a reference.
  size_t ReferenceRecordOf(int RecNo) const;
  // Before a cell of the grid column ColumnName (a field's name, or ReferenceColumnName) of the
  // row at RecNo is drawn: the ID cell of a row that differs (or that a merge left in conflict)
  // takes that background, and so does the Reference cell of a row the reference lacks.
  void CompareCellParams(std::string_view ColumnName, int RecNo, int32_t& Background) const;
  // The note of such a cell's tooltip: what differs, what the reference lacks, the conflict.
  std::string CompareCellNote(std::string_view ColumnName, int RecNo) const;
  // F8 and Shift+F8: to the next (previous) row that differs from the reference, wrapping
  // around as the search does, the status bar saying so or naming what differs.
  void NextDifference();
  void PreviousDifference();
  // View -> Differences only, a condition of the window's filter (viewfilter.h): the rows that
  // differed from the reference when it was switched on, and the rows that come to differ
  // later; a row made the same stays shown until it is switched on again. A load, a new
  // reference or a merge takes the rows afresh; closing the reference switches it off. It
  // cannot be switched on without a reference: the status bar says so and it stays off.
  bool DifferencesOnly() const noexcept { return FDifferencesOnly; }
  void SetDifferencesOnly(bool Value);
  // Edit -> Take reference: the reference's message, group and colour into the selected rows
  // (SelectedRecNos: the current row when none is selected), as one step of the undo history (a
  // row in edit is posted first). The reference file is only read. Values a row cannot take (a
  // longer message than a row holds, a group the file does not have) refuse the step whole,
  // with the reason; a single row the reference lacks is refused too, while among many rows
  // those are passed over and counted in the status bar.
  void TakeReference();

  // ---------------------------------------------------------------- merge a new edition
  // (mainformmerge.cpp)
  // File -> Merge new edition...: asks in CompareDialog1 for BASE, the edition the mod started
  // from, then THEIRS, the new edition, and merges (MergeEdition); cancelling either asks no
  // more and changes nothing.
  void actMergeExecute();
  // After a merge from the menu: asks at once in SaveDialog1 for the file the merged table goes
  // to (a new name beside the open file preset) and saves it there, the checks' question aside
  // since no file the game reads is replaced; a user who cancels is told that until a save a
  // crash loses the merge. Summary is the merge's, which the status bar goes on showing.
  void OfferToSaveMerge(const std::string& Summary);
  // Carries the table's edits (MINE: the table as it is, a changed row in edit posted first)
  // of the edition Base onto the edition Theirs (msgmerge.h). A Base identical to the current
  // file is refused (the merge would take its saved edits for the game's and drop them), and so
  // is a file that cannot be read whole: the table, its edits and its undo history stay as they
  // were. The result becomes the table, modified, its undo history empty, its groups the
  // result's, the journal started afresh on it, and Theirs the reference; it has no file of its
  // own (HasSaveTarget) until Save As or Update names one. The status bar sums it up; the sum
  // is returned.
  std::string MergeEdition(const std::string& Base, const std::string& Theirs);
  // Whether Save writes the current file in place; false after a merge until a save names a
  // file.
  bool HasSaveTarget() const noexcept { return FSaveTarget; }
  // The last merge's conflicts, by key (none after any other load).
  size_t ConflictCount() const noexcept;
  const TMergeConflict& Conflict(size_t I) const;
  // "ID 1200/1 Message: changed on both sides", and what settled it ("; mine used").
  std::string ConflictText(size_t I) const;
  // Whether Use mine and Use theirs can settle conflict I: a conflict of the row's message,
  // group or colour in a record the table holds. The others are listed for reading.
  bool ConflictSettlable(size_t I) const;
  // The conflict the dialog is on, and going to one: its row made current, the status bar
  // naming it.
  size_t CurrentConflict() const noexcept;
  void GoToConflict(size_t I);
  // The next conflict after the current one, wrapping around.
  void NextConflict();
  // The current conflict's message, group and colour (those in conflict) set to MINE's or
  // THEIRS's values, one undo step; a conflict that cannot be settled so is refused with why.
  void UseMine();
  void UseTheirs();

  // ---------------------------------------------------------------- recovery
  // The journal the form records its steps in (journal.h); none by default. It must outlive
  // the form. A load at start attaches it to the file and offers what an earlier session left
  // there (recovery.h); every posted row, import, undo and redo is journalled; a save or a
  // Revert starts it afresh, and a quit the user agreed to removes it.
  void SetJournal(TJournal* Journal) noexcept { FJournal = Journal; }
  // The edits of a recovery, each one step of the undo history and journalled as such, with the
  // group rule checked. PostValues changes the row of Key as the grid does (Edit, the values,
  // Post); ApplyValues writes each change's After values in place, as an import does, all as
  // one step, after finding every row and checking every group first. EJournalError when a key
  // names no record.
  void PostValues(TRecordKey Key, const TRowValues& Values);
  void ApplyValues(const std::vector<TJournalChange>& Changes);
  // The stored values of the record with Key; nullopt when there is none.
  std::optional<TRowValues> RecordValues(TRecordKey Key);

  // ---------------------------------------------------------------- state
  const std::string& FileName() const noexcept { return FFileName; }
  bool Modified() const noexcept { return FModified; }
  // Whether the last load read its whole file.
  bool LoadComplete() const noexcept { return FLoadComplete; }
  // Whether anything would be lost by a reload: the modified flag, or a row in edit whose
  // values changed (the grid's cell editor written into its field first). Throws what that
  // write throws (a text the code page cannot hold, refused with its message).
  bool HasUnsavedChanges();
  bool Loading() const noexcept { return FLoading; }
  const TKeptRecords& KeptRecords() const noexcept { return FKept; }
  // The keys (ID and occurrence) of the kept records, in file order.
  const TRecordIndex& Records() const noexcept { return FRecords; }
  const TISet& GroupSet() const noexcept { return FGroupSet; }
  const TImportStats& LastImport() const noexcept { return FLastImport; }
  // How imports read their export (TEncodingChoice::Auto unless set).
  void SetImportEncoding(TEncodingChoice Choice) noexcept { FImportEncoding = Choice; }

 private:
  // The editable values of the row at RecNo, read in place through the table's readers: the
  // cursor does not move and nothing is copied (Message views the row until the row changes).
  // A null group or colour reads as 0, a null message as empty.
  struct TStoredRow {
    std::string_view Message;
    int32_t Group, Color;
  };
  TStoredRow StoredRow(int RecNo) const;
  std::string_view StoredMessage(int RecNo) const { return mtMsg.RecordText(RecNo, mtMsgMessage); }
  // Whether the row's message is what the Message field keeps of Text (what fits, up to a zero
  // byte).
  bool StoredMessageIs(int RecNo, std::string_view Text) const;
  std::optional<int32_t> StoredInteger(int RecNo, const TIntegerField* Field) const;
  // LoadMessages(Kind, FileName) of the file's bytes, read whole into S.
  void LoadStream(TqzMemStream& S, TLoadKind Kind, const std::string& FileName);
  // The records read and the groups they use, made the kept records, the group set and the
  // rows of the table (emptied first). Each row's values are those Rows noted for its record
  // as it was read from S (at least one row for each kept record).
  void FillTable(TqzMemStream& S, TKeptRecords Kept, const TLoadedRows& Rows, const TISet& Groups);
  // The values of the row at RecNo as stored, copied.
  TRowValues StoredValues(int RecNo);
  // The kept record the row at RecNo was loaded from; SIZE_MAX when none.
  size_t KeptIndexOf(int RecNo) const;
  // The whole loaded message of the row at RecNo while the row holds only part of it and still
  // the part it was loaded with; empty otherwise.
  std::string_view PendingCut(int RecNo) const;
  // The record numbers of Scope's rows in table order (Selected for rsSelected, sorted).
  std::vector<int> ScopeRecNos(TRowScope Scope, const std::vector<int>& Selected);
  // The changes of Values(Before) on every row of Selected as one undo step, described as What
  // and its count of rows.
  int ChangeRows(const std::vector<int>& Selected, const std::function<void(TRowValues&)>& Change,
                 std::string_view What);
  // Writes the changes' After values into their rows, in place, as one undo step, and sets the
  // modified flag when any row changed; the cursor stays. Each change's RecNo hint is tried
  // before a search by its record ID. The step is journalled and described as What followed by
  // its count of rows ("replace in 300 rows").
  int ApplyChanges(TUndoStep Step, const std::vector<int>& RecNoHints, std::string_view What);
  // Writes each change's Before (Undo) or After values into its row, in place, and moves the
  // cursor to the step's first row.
  void ApplyStep(const TUndoStep& Step, bool Undoing);
  // The table's IndexFieldNames for the view sorted by Field (null: file order).
  std::string SortIndexText(const TField* Field, bool Descending) const;
  void ApplySortOrder(const TField* Field, bool Descending);
  // The search of SearchNext (Step 1) and SearchPrevious (Step -1).
  void Search(int Step);
  // Makes FileName the current file, tells the window, and has the open dialog start in its
  // folder.
  void SetFileName(const std::string& FileName);
  // The absolute folder of FileName (relative names from the current directory).
  static std::string FolderOfFile(const std::string& FileName);
  // Whether the row in edit holds changes, without asking the grid for its cell editor's text.
  bool EditedRowChanged() const;
  // Shows Text in the status bar's section, when the form has a status bar.
  void ShowStatus(TStatusSection Section, const std::string& Text);
  // The row count, in the status bar.
  // The status bar's count of rows: "N of M rows" while the window's filter holds.
  void ShowRowCount();
  // Tests the rows against the window's filter again and shows the count.
  void RefreshFilter();
  // Whether the row in edit, if any, holds a change not yet posted.
  bool PendingChange();
  // The rule of every post: a group, and one the last loaded file has.
  void CheckGroup(std::optional<int32_t> Group);
  // The question an update asks after a load that broke off.
  std::string PartialSaveQuestion() const;
  // Writes the table to FileName with its backup; once written, FileName is the current file,
  // the history's saved point and the journal's start.
  void SaveTo(const std::string& FileName);
  // Writes every kept record, in file order, with the values of the row loaded from it.
  void WriteTable(TqzMemStream& S);
  // The record number of the row of Key; 0 when it has none.
  int RecNoOfKey(TRecordKey Key);
  // The key of the record the row with record ID RecordId was loaded from.
  TRecordKey KeyOfRow(int32_t RecordId) const;
  // The checks (mainformchecks.cpp). The reference each record is checked against: the
  // reference's record with its key, else the text as loaded.
  std::optional<std::string_view> ReferenceOf(size_t Record) const;
  // Checks the row at RecNo again; a row loaded from no record of the file has no findings.
  void CheckRow(int RecNo);
  // Checks record Record, whose row holds Text, of the whole message Whole.
  void CheckRecord(size_t Record, std::string_view Text, std::string_view Whole);
  // Every record without findings, and each one's reference found: before a load checks each
  // record as its row is made, or before CheckAllRows.
  void PrepareChecks();
  void CheckAllRows();
  // After every row was checked: the filter of rows with findings afresh, and the counts.
  void ChecksLoaded();
  // The rows of Step, checked again.
  void CheckRowsOf(const TUndoStep& Step);
  // After findings changed: the status bar's counts, the grid's marks and the filter's rows.
  void FindingsChanged();
  void ShowFindingCounts();
  // Makes the rows of "Rows with findings" those with a finding, keeping the ones taken before
  // when Keep; true when a row joined them.
  bool TakeRowsWithFindings(bool Keep);
  // Walks the rows from the current one by Step (1 or -1), wrapping, to the first the window's
  // filter shows that Wanted takes, makes it current with its message selected and returns its
  // record number; 0 when there is none. Current: the row the walk started from. What F8 and F9
  // share.
  int GoToShownRow(int Step, int& Current, const std::function<bool(int RecNo)>& Wanted);
  void GoToFinding(int Step);

  // The rows of Step changed: checked and compared again.
  void RowsChanged(const TUndoStep& Step);
  // The compare (mainformcompare.cpp): every row matched and compared afresh (after a load, or
  // a new reference), or the row at RecNo alone; the status bar's counts and the grid's marks.
  void CompareAllRows();
  void CompareRow(int RecNo, TqzMemStream& Scratch);
  void CompareRowsOf(const TUndoStep& Step);
  void ShowCompareCounts();
  void GoToDifference(int Step);
  // Makes the rows of "Differences only" those that differ from the reference now.
  void TakeRowsThatDiffer();
  // The reference record At's row values for the table's record Record; throws, naming the
  // row, when the row cannot take them.
  TRowValues ReferenceValuesOf(size_t Record, size_t At) const;
  // Writes Values into the row at RecNo as one step of the undo history named Description,
  // journalled, checked and compared: what Take reference and the merge's choices do. False
  // when the row holds them already.
  bool ApplyRowStep(int RecNo, const TRowValues& Values, const std::string& Description);

  // The journal's hooks (mainformjournal.cpp). A failure of the journal never fails the edit:
  // it is shown, and journalling stops.
  void JournalLoaded(const TqzMemStream& S, TLoadKind Kind);
  // Step as made; Undoing: the step undone, its Before values written back, last change first.
  void JournalStep(TJournalStepKind Kind, const TUndoStep& Step, bool Undoing = false);
  void JournalSaved(const TqzMemStream& S);
  // The lines of an export (the first is the header) applied to the rows; Choice as the choice
  // dialog answered it.
  void ImportLines(TLineReader& Lines, int32_t Choice);
  // The import's notes in FLastImport: a line whose ID has no row, a line's message (which the
  // row may take only in part), and the encoding the export was read in.
  void NoteUnmatched(int32_t Id);
  void NoteMessageLength(int32_t Id, std::string_view Message);
  void NoteImportEncoding(const TLineReader& Lines);

  TForm1Components FComponents;
  TFileStore& FStore;
  std::string FFileName;
  bool FLoading = false;
  bool FModified = false;
  // Whether the last load read its file whole, and how many records the file announced
  // (-1 when its count could not be read).
  bool FLoadComplete = false;
  int32_t FRecordsDeclared = -1;
  // One per record of the last load, in file order. The load gives the rows it makes record IDs
  // one apart from FFirstRowId, in file order: the row of record I has FFirstRowId + I, for the
  // FRowsLoaded records that got a row (rows stay in ID order, records go out in file order).
  TKeptRecords FKept;
  TRecordIndex FRecords;
  int32_t FFirstRowId = 0;
  size_t FRowsLoaded = 0;
  // The record ID the row of kept record Index has.
  int32_t RowIdOfKept(size_t Index) const {
    return static_cast<int32_t>(static_cast<uint32_t>(FFirstRowId) + static_cast<uint32_t>(Index));
  }
  // A condition of the window's filter that shows the rows whose kept record is set in Rows
  // (which must outlive the condition).
  TRowTest RowsOfKept(const std::vector<uint8_t>& Rows) const {
    return [this, &Rows](int32_t RowId) {
      const size_t Index = static_cast<uint32_t>(RowId) - static_cast<uint32_t>(FFirstRowId);
      return Index < Rows.size() && Rows[Index];
    };
  }
  int64_t FLoadedBytes = 0;  // the size of the file last loaded: an update writes about as much
  TISet FGroupSet;
  TImportStats FLastImport;
  TEncodingChoice FImportEncoding = TEncodingChoice::Auto;
  TUndoHistory FHistory;
  bool FReadableDarkColours = true;
  const TField* FSortField = nullptr;  // set to the ID field once it exists
  bool FSortDescending = false;
  // The window's one filter over mtMsg; made once the fields are.
  std::unique_ptr<TViewFilter> FViewFilter;
  // The row being posted and its stored values before the post, from BeforePost to AfterPost.
  std::optional<TRowChange> FPosting;
  TJournal* FJournal = nullptr;
  // The message checks: their settings, the reference, the texts as loaded (in file order) and
  // what was found.
  TCheckOptions FCheckOptions;
  std::shared_ptr<const TMsgTextSet> FCheckReference;
  std::vector<uint32_t> FReferenceOf;  // by record: its reference record, or UINT32_MAX
  TMsgTextSet FLoadedTexts;
  TRowFindings FFindings;
  size_t FRowsChecked = 0;
  bool FRowsWithFindings = false;
  std::vector<uint8_t> FFindingRows;  // by kept record: whether "Rows with findings" shows it
  // The reference of the compare, and its file. Shared with the last merge's review, whose
  // THEIRS it is, so that another reference opened after the merge leaves THEIRS to the review.
  std::shared_ptr<TRowComparison> FComparison;
  std::string FReferenceFileName;
  bool FDifferencesOnly = false;
  std::vector<uint8_t> FDifferenceRows;  // by kept record: whether "Differences only" shows it
  // The last merge: its conflicts, the two sides they are settled from, what settled each and
  // which the dialog is on. Null after any other load.
  struct TMergeReview {
    TMergeReview(TMsgFileRecords MineRecords, std::shared_ptr<TRowComparison> TheirsRecords)
        : Mine(std::move(MineRecords)), Theirs(std::move(TheirsRecords)) {}
    TMsgFileRecords Mine;
    std::shared_ptr<TRowComparison> Theirs;  // THEIRS, the reference the merge made
    std::vector<TMergeConflict> Conflicts;
    std::vector<uint8_t> Settled;      // by conflict: 0, else the side used plus 1
    std::vector<uint32_t> ConflictOf;  // by record of the table: its conflict, or UINT32_MAX
    size_t Current = 0;
  };
  std::unique_ptr<TMergeReview> FMergeReview;
  bool FSaveTarget = true;
  // The conflict of the row at RecNo; SIZE_MAX when none.
  size_t ConflictOfRow(int RecNo) const;
  // Sets the current conflict's fields to Side's values.
  void UseSide(TMergeSide Side);
};

}  // namespace vellum
