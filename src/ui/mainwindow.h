// TMainWindow: the editor's main window, Form1. It creates the components with their
// positions, sizes, captions, hints, fonts and colours, implements the editor's component
// interfaces with them, and routes every event to the editor logic, TForm1, which it owns.
// No editor rule lives here.
//
// The Part's grid and panel of buttons fill the central area; around them, the menu bar made
// from the table of commands (commands.h) and the status bar whose sections TForm1 fills.
#pragma once

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QToolButton>

#include <memory>
#include <string>

#include "app/mainform.h"
#include "app/recentfiles.h"
#include "ui/commondialogs.h"
#include "ui/componentports.h"
#include "ui/displaytexts.h"
#include "ui/mergeconflictsdialog.h"
#include "ui/qzdbgrideh.h"
#include "ui/windowsettings.h"

class QFrame;
class QMenu;

namespace vellum {

inline constexpr const char* MainWindowCaption =
    "Vellum message file editor \u2014 made by the Vellum team for everyone who edits game "
    "client messages";

class TMainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Creates the window and runs FormCreate, which loads FileName (by default the message file
  // of the current directory) before the window first shows. A missing file shows its error
  // and ends the program through Services (Halt); a file that loads only in part shows its
  // error and the window opens with the rows read. Services must outlive the window; nullptr
  // means the desktop's own. Journal, when given, keeps the edits for recovery after a crash
  // (journal.h) and must outlive the window. Settings, when given, are what the window
  // remembers between sessions (windowsettings.h): read as the window is made, each change of
  // the recent files or of a dialog's folder written at once, the rest when the window closes;
  // they must outlive the window. Without them the window starts with the design's defaults
  // and remembers nothing.
  explicit TMainWindow(TApplicationServices* Services = nullptr,
                       const std::string& FileName = DefaultMsgFileName,
                       TJournal* Journal = nullptr, TWindowSettings* Settings = nullptr);
  ~TMainWindow() override;

  TForm1& Form() noexcept { return *FForm; }

  // The outer size of the grid and the panel at design time; the client area is this less a
  // standard frame, and the menu bar and the status bar come above and below it. The window
  // is never narrower than the panel's controls, nor lower than the panel and a few rows.
  static constexpr int DesignWidth = 861, DesignHeight = 640;
  static constexpr int ClientWidth = 853, ClientHeight = 611;
  static constexpr int PanelHeight = 41;
  static constexpr int StatusBarHeight = 22;
  static constexpr int MinimumGridHeight = 120;
  // The Message column's width at design time, which it keeps at the design's width of the
  // window and to which it adds the width the window gains.
  static constexpr int MessageColumnWidth = 656;

  // The command of the table named Name ("actUndo"), nullptr when there is none.
  QAction* Action(const char* Name) const;
  // The label of a section of the status bar.
  QLabel* StatusSection(TStatusSection Section) const;
  // Brings every command's enabled state, text and check mark up to date. The window does it
  // whenever the table, the history or the file changes, and before a menu opens.
  void UpdateCommands();

  // The commands that belong to the window rather than to TForm1.
  void FocusSearch();
  // Shows the filter bar above the grid and puts the cursor in it, its text selected.
  void ShowFilterBar();
  void CopyCell();
  // Edit -> Find and Replace: the dialog (replacedialog.h), modal.
  void ShowReplaceDialog();
  void ShowKeys();
  void ShowAbout();
  void SetReadableDarkColours(bool Value);
  // File -> Open: the Open dialog, the recent files listed in it, then OpenFile.
  void ChooseFileToOpen();
  // Opens FileName through TForm1::OpenFile (its question and its refusals); once opened, the
  // file is the newest of the recent files. True when it opened.
  bool OpenFile(const std::string& FileName);
  // File -> Open Recent's menu, popped up where the mouse is (for its command's key).
  void ShowRecentFiles();
  const TRecentFiles& RecentFiles() const noexcept { return FRecent; }
  // Writes the settings now, as the window does when it closes; nothing without settings.
  void SaveSettings();
  void SetRowsWithFindings(bool Value);
  void SetDifferencesOnly(bool Value);
  // File -> Compare with...: TForm1's, then the Reference column shown beside the messages;
  // File -> Close reference: TForm1's, the column gone.
  void CompareWith();
  // Compares with FileName as File -> Compare with does once its dialog has named it.
  void CompareWith(const std::string& FileName);
  void CloseReference();
  // File -> Merge new edition...: TForm1's, then the Reference column, and the conflicts'
  // dialog when there are any.
  void MergeNewEdition();
  // The dialog of the last merge's conflicts (made once, shown again), nullptr before.
  void ShowMergeConflicts();
  TMergeConflictsDialog* MergeConflictsDialog() const noexcept { return FConflictsDialog; }
  // A click on the grid's header at Column: the rows sorted by its field, ascending, or the
  // other way round when they are sorted by it already; the header's arrow shows the order and
  // the current row stays in sight.
  void SortByColumn(int Column);
  // View -> Sort by File Order: the rows in the file's own order, no arrow.
  void SortByFileOrder();

  // The components, named as the window's design names them.
  TqzDBGridEh* qzDBGridEh1;
  QFrame* Panel1;
  QToolButton* btnImport;
  QToolButton* btnUpdate;
  QToolButton* btnReload;
  QLabel* Label1;
  QLineEdit* edtSearch;
  QLabel* Label2;
  QToolButton* SpeedButton1;

  QWidget* Central;
  // The filter bar, hidden until asked for: its line, and beside it what the line does (a
  // compile error in red).
  QWidget* FilterBar;
  QLineEdit* edtFilter;
  QLabel* lblFilter;

 protected:
  // The system's close and Quit both ask FormCloseQuery.
  void closeEvent(QCloseEvent* Event) override;
  // A message file dropped from a file manager opens as File -> Open opens it.
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  class TDocumentPort;
  class TCommandsLink;

  void CreateComponents();
  void CreateGridColumns();
  // Shows the Reference column after the messages while the form has a reference, taking half
  // the Message column's width, and hides it (the width given back) while it has none.
  void ShowReferenceColumn();
  // The columns' widths as the window has them without the Reference column.
  std::vector<int> FieldColumnWidths() const;
  // The header's arrow on the column the rows are sorted by, and the current row in sight.
  void ShowSortOrder();
  void RouteEvents();
  // The menu bar, an action for each command of the table; the buttons' tooltips name their
  // keys.
  void CreateMenus();
  void CreateStatusBar();
  // The file's name in the tooltips of the buttons that act on it.
  void NameFileInToolTips(const std::string& FileName);
  void CentreOnScreen();
  // The settings' values put into the window, and the window's taken into them.
  void ApplySettings();
  void TakeSettings();
  // The Open Recent menu made anew from the recent files.
  void FillRecentMenu();
  // The file dropped by Event: one local file, the file system's bytes; empty otherwise.
  static std::string DroppedFile(const QDropEvent& Event);
  // The filter bar's text applied; a text that does not compile shown in red, nothing changed.
  void ApplyFilterText();
  // Esc in the filter bar: the filter cleared, the bar hidden, the grid given the keys.
  void CloseFilterBar();

  // The dialogs and the adapters that the editor reaches them and the widgets through; they
  // outlive FForm, declared after them.
  TOpenDialog FOpenDialog1;
  TOpenDialog FCompareDialog1;
  TSaveDialog FSaveDialog1;
  TQtColorDialog FColorDialog1;
  std::unique_ptr<TWidgetVisibility> FUpdatePort, FReloadPort;
  std::unique_ptr<TLineEditText> FSearchPort;
  std::unique_ptr<TFileDialogPort<TOpenDialog>> FOpenPort, FComparePort;
  std::unique_ptr<TFileDialogPort<TSaveDialog>> FSavePort;
  std::unique_ptr<TColorDialogPort> FColorPort;
  std::unique_ptr<TWindowTitle> FTitlePort;
  std::unique_ptr<TDocumentPort> FDocumentPort;
  std::unique_ptr<TGridSelection> FGridPort;
  std::unique_ptr<TStatusBarSections> FStatusPort;
  TQtClipboard FClipboardPort;
  std::unique_ptr<TQtInputQuery> FGroupQueryPort;
  std::unique_ptr<TCommandsLink> FCommandsLink;
  TDesktopServices FDesktopServices;
  TWindowSettings* FSettings;
  TRecentFiles FRecent;
  // The Reference column's texts as its cells show them, by reference record; cleared whenever
  // the reference may have changed (ShowReferenceColumn).
  TDisplayTexts FReferenceTexts;
  QMenu* FRecentMenu = nullptr;
  TMergeConflictsDialog* FConflictsDialog = nullptr;
  std::unique_ptr<TForm1> FForm;
};

// The Open dialog of a start with --choose: in the folder of the last Open, the recent files
// listed in it (both from Settings when given). True, and FileName the chosen file, when the
// user chose one; false when he cancelled.
bool ChooseStartFile(TWindowSettings* Settings, std::string& FileName);

}  // namespace vellum
