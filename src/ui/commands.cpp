/*
 * Holds the one table of menu commands and the table of keys that work in a single place, and
 * builds the plain-text key list from both. Each TCommand row holds constant texts and captureless
 * lambdas that take the main window and reach the editor through it or through its form. Commands
 * and ContextKeys are spans over the two arrays, so both the menus and the key list follow table
 * order. KeyListText skips commands without keys and formats every other row with AppendKeyLine,
 * which pads the keys to a fixed column and hands the description to AppendWrapped.
 */
#include "ui/commands.h"

#include <string_view>

#include "ui/mainwindow.h"

namespace vellum {

namespace {

// Returns the reference the window gives, so every row that calls into the form reaches the same
// TForm1.
TForm1& Form(TMainWindow& W) {
  return W.Form();
}

// A row in edit, whose changes Update and Revert deal with before anything else.
bool RowInEdit(TMainWindow& W) {
  // dsInsert counts as well as dsEdit: a new row not yet posted has pending changes too, so Save,
  // Save As and Revert stay enabled for it.
  const TDataSetState State = Form(W).mtMsg.State();
  return State == dsEdit || State == dsInsert;
}

// Rows are grouped by menu in the order their items appear, and SeparatorBefore draws a line above
// the first item of a group. Fields left out take TCommand's defaults: no Enabled means always
// enabled, no Caption means the fixed Text, and no Checked means a plain item. Every lambda is
// captureless, which lets it convert to the function pointers the struct holds and keeps the whole
// table constexpr. Keys = {} leaves both slots nullptr, so the command gets no line in the key
// list.
constexpr TCommand CommandTable[] = {
    // ------------------------------------------------------------------ File
    {.Name = "actOpen",
     .Menu = TMenu::mnFile,
     .Text = "&Open\u2026",
     .Keys = {"Ctrl+O"},
     .Help = "open another message file (asks first when there are unsaved changes)",
     .Execute = [](TMainWindow& W) { W.ChooseFileToOpen(); }},
    {.Name = "actOpenRecent",
     .Menu = TMenu::mnFile,
     .Text = "Open &Recent",
     .Keys = {},
     .Help = "the last ten files opened; one no longer there is disabled",
     .Execute = [](TMainWindow& W) { W.ShowRecentFiles(); },
     .Enabled = [](TMainWindow& W) { return !W.RecentFiles().Names().empty(); }},
    {.Name = "actSave",
     .Menu = TMenu::mnFile,
     .Text = "&Save",
     .Keys = {"Ctrl+S"},
     .Help = "write the open file in place, keeping the previous as .bak",
     .Execute = [](TMainWindow& W) { Form(W).actSaveExecute(); },
     .Enabled = [](TMainWindow& W) { return Form(W).Modified() || RowInEdit(W); },
     .SeparatorBefore = true},
    {.Name = "actSaveAs",
     .Menu = TMenu::mnFile,
     .Text = "Save &As\u2026",
     .Keys = {"Ctrl+Shift+S"},
     .Help = "save to a file you choose, keeping the previous as .bak",
     .Execute = [](TMainWindow& W) { Form(W).actUpdateExecute(); },
     .Enabled = [](TMainWindow& W) { return Form(W).Modified() || RowInEdit(W); }},
    {.Name = "actImport",
     .Menu = TMenu::mnFile,
     .Text = "&Import\u2026",
     .Keys = {},
     .Help = "import texts and colours from a message export",
     .Execute = [](TMainWindow& W) { Form(W).btnImportClick(); },
     .SeparatorBefore = true},
    {.Name = "actCompareWith",
     .Menu = TMenu::mnFile,
     .Text = "Compare &with\u2026",
     .Keys = {},
     .Help = "mark each row against another edition of the file, its messages in a column",
     .Execute = [](TMainWindow& W) { W.CompareWith(); },
     .SeparatorBefore = true},
    {.Name = "actCloseReference",
     .Menu = TMenu::mnFile,
     .Text = "Close re&ference",
     .Keys = {},
     .Help = "stop comparing with the other edition",
     .Execute = [](TMainWindow& W) { W.CloseReference(); },
     .Enabled = [](TMainWindow& W) { return Form(W).HasReference(); }},
    {.Name = "actMergeEdition",
     .Menu = TMenu::mnFile,
     .Text = "&Merge new edition\u2026",
     .Keys = {},
     .Help = "carry the table's edits onto a new edition of the file (asks for BASE and THEIRS)",
     .Execute = [](TMainWindow& W) { W.MergeNewEdition(); }},
    {.Name = "actMergeConflicts",
     .Menu = TMenu::mnFile,
     .Text = "Merge &conflicts\u2026",
     .Keys = {},
     .Help = "the list of the last merge's conflicts, to settle them",
     .Execute = [](TMainWindow& W) { W.ShowMergeConflicts(); },
     .Enabled = [](TMainWindow& W) { return Form(W).ConflictCount() > 0; }},
    {.Name = "actRevert",
     .Menu = TMenu::mnFile,
     .Text = "&Revert",
     .Keys = {},
     .Help = "discard the changes and read the file again",
     .Execute = [](TMainWindow& W) { Form(W).BtnReloadClick(); },
     .Enabled =
         [](TMainWindow& W) {
           // Revert also stays offered while LoadComplete is false, so the file can be read again
           // with nothing modified.
           return Form(W).Modified() || !Form(W).LoadComplete() || RowInEdit(W);
         }},
    {.Name = "actQuit",
     .Menu = TMenu::mnFile,
     .Text = "&Quit",
     .Keys = {"Ctrl+Q", "Ctrl+W"},
     .Help = "close the window (asks first)",
     .Execute = [](TMainWindow& W) { W.close(); },
     .SeparatorBefore = true},
    // ------------------------------------------------------------------ Edit
    {.Name = "actUndo",
     .Menu = TMenu::mnEdit,
     .Text = "&Undo",
     .Keys = {"Ctrl+Z"},
     .Help = "undo the last row change or import (a row in edit: its changes)",
     .Execute = [](TMainWindow& W) { Form(W).Undo(); },
     .Enabled = [](TMainWindow& W) { return Form(W).UndoEnabled(); },
     .Caption = [](TMainWindow& W) { return Form(W).UndoCaption(); }},
    {.Name = "actRedo",
     .Menu = TMenu::mnEdit,
     .Text = "&Redo",
     .Keys = {"Ctrl+Shift+Z", "Ctrl+Y"},
     .Help = "redo what was undone",
     .Execute = [](TMainWindow& W) { Form(W).Redo(); },
     .Enabled = [](TMainWindow& W) { return Form(W).RedoEnabled(); },
     .Caption = [](TMainWindow& W) { return Form(W).RedoCaption(); }},
    {.Name = "actCopy",
     .Menu = TMenu::mnEdit,
     .Text = "&Copy",
     .Keys = {"Ctrl+C"},
     .Help = "copy the selected rows as lines of the export, else the text of the current cell",
     .Execute = [](TMainWindow& W) { Form(W).actCopyExecute(); },
     .SeparatorBefore = true},
    {.Name = "actPaste",
     .Menu = TMenu::mnEdit,
     .Text = "Pa&ste",
     .Keys = {"Ctrl+V"},
     .Help = "paste lines of the export onto the rows with their ID and occurrence",
     .Execute = [](TMainWindow& W) { Form(W).actPasteExecute(); }},
    {.Name = "actSelectAll",
     .Menu = TMenu::mnEdit,
     .Text = "Select &All",
     .Keys = {"Ctrl+A"},
     .Help = "select every row shown",
     .Execute = [](TMainWindow& W) { W.qzDBGridEh1->SelectAllRows(); }},
    {.Name = "actSetGroup",
     .Menu = TMenu::mnEdit,
     .Text = "Set &Group\u2026",
     .Keys = {},
     .Help = "give one group to the selected rows",
     .Execute = [](TMainWindow& W) { Form(W).actSetGroupExecute(); },
     .SeparatorBefore = true},
    {.Name = "actSetColour",
     .Menu = TMenu::mnEdit,
     .Text = "Set Co&lour\u2026",
     .Keys = {},
     .Help = "give one colour to the selected rows",
     .Execute = [](TMainWindow& W) { Form(W).actSetColorExecute(); }},
    {.Name = "actFind",
     .Menu = TMenu::mnEdit,
     .Text = "&Find",
     .Keys = {"Ctrl+F"},
     .Help = "to the search box, its text selected",
     .Execute = [](TMainWindow& W) { W.FocusSearch(); },
     .SeparatorBefore = true},
    {.Name = "actFindNext",
     .Menu = TMenu::mnEdit,
     .Text = "Find &Next",
     .Keys = {"F3"},
     .Help = "next row whose message holds the search text, wrapping around",
     .Execute = [](TMainWindow& W) { Form(W).SearchNext(); }},
    {.Name = "actFindPrevious",
     .Menu = TMenu::mnEdit,
     .Text = "Find &Previous",
     .Keys = {"Shift+F3"},
     .Help = "the same backwards",
     .Execute = [](TMainWindow& W) { Form(W).SearchPrevious(); }},
    {.Name = "actReplace",
     .Menu = TMenu::mnEdit,
     .Text = "Find and R&eplace\u2026",
     .Keys = {"Ctrl+H"},
     .Help = "replace a text or a regular expression in the messages, after a preview",
     .Execute = [](TMainWindow& W) { W.ShowReplaceDialog(); }},
    {.Name = "actNextFinding",
     .Menu = TMenu::mnEdit,
     .Text = "Next F&inding",
     .Keys = {"F9"},
     .Help = "next row with a message check finding, wrapping around",
     .Execute = [](TMainWindow& W) { Form(W).NextFinding(); },
     .SeparatorBefore = true},
    {.Name = "actPreviousFinding",
     .Menu = TMenu::mnEdit,
     .Text = "Previous Fin&ding",
     .Keys = {"Shift+F9"},
     .Help = "the same backwards",
     .Execute = [](TMainWindow& W) { Form(W).PreviousFinding(); }},
    {.Name = "actFilter",
     .Menu = TMenu::mnEdit,
     .Text = "Fi&lter Rows",
     .Keys = {"Ctrl+L"},
     .Help = "the filter bar: rows whose message holds its text, or = and an expression",
     .Execute = [](TMainWindow& W) { W.ShowFilterBar(); }},
    {.Name = "actNextDifference",
     .Menu = TMenu::mnEdit,
     .Text = "Next Diff&erence",
     .Keys = {"F8"},
     .Help = "next row that differs from the reference, wrapping around",
     .Execute = [](TMainWindow& W) { Form(W).NextDifference(); },
     .Enabled = [](TMainWindow& W) { return Form(W).HasReference(); },
     .SeparatorBefore = true},
    {.Name = "actPreviousDifference",
     .Menu = TMenu::mnEdit,
     .Text = "Previous Differen&ce",
     .Keys = {"Shift+F8"},
     .Help = "the same backwards",
     .Execute = [](TMainWindow& W) { Form(W).PreviousDifference(); },
     .Enabled = [](TMainWindow& W) { return Form(W).HasReference(); }},
    {.Name = "actTakeReference",
     .Menu = TMenu::mnEdit,
     .Text = "&Take Reference",
     .Keys = {},
     .Help = "the reference's message, group and colour into the selected rows (one undo step)",
     .Execute = [](TMainWindow& W) { Form(W).TakeReference(); },
     .Enabled = [](TMainWindow& W) { return Form(W).HasReference(); }},
    // ------------------------------------------------------------------ View
    {.Name = "actReadableDarkColours",
     .Menu = TMenu::mnView,
     .Text = "&Readable dark colours",
     .Keys = {},
     .Help = "a lighter background behind messages too dark to read on the grid",
     .Execute = [](TMainWindow& W) { W.SetReadableDarkColours(!Form(W).ReadableDarkColours()); },
     .Checked = [](TMainWindow& W) { return Form(W).ReadableDarkColours(); }},
    {.Name = "actRowsWithFindings",
     .Menu = TMenu::mnView,
     .Text = "Rows with &findings",
     .Keys = {},
     .Help = "show only the rows whose messages the checks found something in",
     .Execute = [](TMainWindow& W) { W.SetRowsWithFindings(!Form(W).RowsWithFindings()); },
     .Checked = [](TMainWindow& W) { return Form(W).RowsWithFindings(); }},
    {.Name = "actDifferencesOnly",
     .Menu = TMenu::mnView,
     .Text = "&Differences only",
     .Keys = {},
     .Help = "show only the rows that differ from the reference",
     .Execute = [](TMainWindow& W) { W.SetDifferencesOnly(!Form(W).DifferencesOnly()); },
     .Enabled = [](TMainWindow& W) { return Form(W).HasReference(); },
     .Checked = [](TMainWindow& W) { return Form(W).DifferencesOnly(); }},
    {.Name = "actSortByFileOrder",
     .Menu = TMenu::mnView,
     .Text = "Sort by File &Order",
     .Keys = {},
     .Help = "the rows in the file's own order (a click on a column's title sorts by it)",
     .Execute = [](TMainWindow& W) { W.SortByFileOrder(); },
     .Checked = [](TMainWindow& W) { return Form(W).SortField() == nullptr; },
     .SeparatorBefore = true},
    // ------------------------------------------------------------------ Help
    {.Name = "actKeys",
     .Menu = TMenu::mnHelp,
     .Text = "&Keys",
     .Keys = {"F1"},
     .Help = "list the keys",
     .Execute = [](TMainWindow& W) { W.ShowKeys(); }},
    {.Name = "actAbout",
     .Menu = TMenu::mnHelp,
     .Text = "&About Vellum",
     .Keys = {},
     .Help = "the version and the code page of the message texts",
     .Execute = [](TMainWindow& W) { W.ShowAbout(); }},
};

// Each row is Keys, Where and Help. An empty Where, as in the Tab row, makes KeyListText print the
// Help without a place in front. These keys belong to no menu and have no handler here.
constexpr TContextKey ContextKeyTable[] = {
    {"Enter", "in the search box", "find next, as F3"},
    {"Escape", "in the grid", "cancel the changes of the row in edit"},
    {"Ctrl+click", "in the grid", "add a row to the selection of rows, or take it out"},
    {"Shift+click", "in the grid", "select the rows from the last one clicked to this one"},
    {"Shift+Up, Shift+Down", "in the grid", "stretch the selection of rows"},
    {"Escape", "in the filter bar", "clear the filter and hide the bar"},
    {"Ctrl+Enter", "in the Color column", "open the colour dialog"},
    {"Tab, Shift+Tab", "", "through the grid, the buttons and the search box"},
    {"Space", "on a button", "press it"},
};

// Appends Text to Out after Indent columns, its words wrapped at Width with the same indent.
void AppendWrapped(std::string& Out, std::string_view Text, size_t Indent, size_t Width) {
  // Column starts at Indent because the caller has already written the line up to that column.
  size_t Column = Indent;
  // First marks the first word of a line: it gets no leading space and is never wrapped, so a word
  // longer than Width minus Indent still goes on a line of its own.
  bool First = true;
  while (!Text.empty()) {
    // Words are split at single spaces, so two spaces in a row yield an empty word, which is
    // written as one extra space.
    const size_t End = Text.find(' ');
    const std::string_view Word = Text.substr(0, End);
    // With no space left the rest is the last word and Text becomes empty, which ends the loop. A
    // trailing space likewise leaves an empty remainder.
    Text = End == std::string_view::npos ? std::string_view() : Text.substr(End + 1);
    // With Indent 24 and Width 79: after a word ending at column 70, a 9-character word needs 70 +
    // 1 + 9 = 80 > 79 and starts a new line at column 24. An 8-character word ends at exactly 79
    // and stays.
    if (!First && Column + 1 + Word.size() > Width) {
      Out += '\n' + std::string(Indent, ' ');
      Column = Indent;
      First = true;
    }
    if (!First) {
      Out += ' ';
      ++Column;
    }
    Out += Word;
    Column += Word.size();
    First = false;
  }
  // Every call ends its line, so an empty Text still gives a bare newline after the caller's
  // padding.
  Out += '\n';
}

// Writes the keys two columns in and starts their description at column 24, wrapped at column 79.
void AppendKeyLine(std::string& Out, const std::string& Keys, const std::string& Text) {
  constexpr size_t KeyColumn = 2, TextColumn = 24, Width = 79;
  std::string Line(KeyColumn, ' ');
  Line += Keys;
  // The keys must leave at least one space before column 24, so with the two-column indent up to
  // 20 characters fit. "Ctrl+Shift+Z, Ctrl+Y" gives a line of 22 and 23 < 24, so it is padded.
  // Keys of 21 characters or more push the description to the next line, indented to column 24.
  if (Line.size() + 1 < TextColumn)
    Line.resize(TextColumn, ' ');
  else
    Line += '\n' + std::string(TextColumn, ' ');
  Out += Line;
  // Both branches leave the line at exactly column 24, which is what AppendWrapped is told.
  AppendWrapped(Out, Text, TextColumn, Width);
}

}  // namespace

// The arrays sit in the unnamed namespace, so other code reaches the rows only through these
// spans, in table order.
const std::span<const TCommand> Commands(CommandTable);
const std::span<const TContextKey> ContextKeys(ContextKeyTable);

std::string PlainMenuText(const char* Text) {
  std::string Plain;
  for (const char* P = Text; *P; ++P) {
    // A '&' marks the next character as the access key and is dropped, so "Find &Next" gives "Find
    // Next". "&&" keeps one '&' as text, and a '&' at the very end is kept because nothing follows
    // it.
    if (*P == '&' && P[1] != '\0') ++P;
    Plain += *P;
  }
  // The ellipsis says a dialog follows; the lists name the command alone.
  const std::string Ellipsis = "\u2026";
  // Shrinking by Ellipsis.size() removes the whole encoded character, however many bytes it takes,
  // so "&Open…" becomes "Open".
  if (Plain.ends_with(Ellipsis)) Plain.resize(Plain.size() - Ellipsis.size());
  return Plain;
}

std::string KeysText(const TCommand& Command) {
  std::string Text;
  for (const char* Key : Command.Keys) {
    // Unused slots hold nullptr and are skipped, so a command with only "Ctrl+O" gets no trailing
    // comma.
    if (!Key) continue;
    if (!Text.empty()) Text += ", ";
    Text += Key;
  }
  return Text;
}

std::string KeyListText() {
  std::string Out;
  // Commands come first, in table order and so in menu order, and the context keys follow all of
  // them.
  for (const TCommand& C : Commands) {
    const std::string Keys = KeysText(C);
    if (Keys.empty()) continue;
    // The text is menu, item and help with access marks removed, as in "Edit > Undo: undo the last
    // row change…" for actUndo.
    AppendKeyLine(Out, Keys,
                  PlainMenuText(MenuTitles[static_cast<size_t>(C.Menu)]) + " > " +
                      PlainMenuText(C.Text) + ": " + C.Help);
  }
  for (const TContextKey& K : ContextKeys)
    AppendKeyLine(Out, K.Keys, *K.Where ? std::string(K.Where) + ": " + K.Help : K.Help);
  return Out;
}

}  // namespace vellum
