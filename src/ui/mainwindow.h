// TMainWindow: the editor's main window, Form1. It creates the components with their
// positions, sizes, captions, hints, fonts and colours, implements the editor's component
// interfaces with them, and routes every event to the editor logic, TForm1, which it owns.
// No editor rule lives here.
#pragma once

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

#include <memory>
#include <string>

#include "app/mainform.h"
#include "ui/commondialogs.h"
#include "ui/componentports.h"
#include "ui/qzdbgrideh.h"

class QFrame;

namespace vellum {

inline constexpr const char* MainWindowCaption =
    "Vellum message file editor \u2014 made by the Vellum team for everyone who edits game "
    "client messages";

class TMainWindow : public QWidget {
  Q_OBJECT

 public:
  // Creates the window and runs FormCreate, which loads FileName (by default the message file
  // of the current directory) before the window first shows. A missing file shows its error
  // and ends the program through Services (Halt); a file that loads only in part shows its
  // error and the window opens with the rows read. Services must outlive the window; nullptr
  // means the desktop's own. Journal, when given, keeps the edits for recovery after a crash
  // (journal.h) and must outlive the window.
  explicit TMainWindow(TApplicationServices* Services = nullptr,
                       const std::string& FileName = DefaultMsgFileName,
                       TJournal* Journal = nullptr);
  ~TMainWindow() override;

  TForm1& Form() noexcept { return *FForm; }

  // The outer size at design time; the client area is this less a standard frame.
  static constexpr int DesignWidth = 861, DesignHeight = 640;
  static constexpr int ClientWidth = 853, ClientHeight = 611;
  static constexpr int PanelHeight = 41;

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

  // The window's keys.
  QAction* actUpdate;        // Ctrl+S: Update while anything is unsaved
  QAction* actFind;          // Ctrl+F: to the search box
  QAction* actFindNext;      // F3
  QAction* actFindPrevious;  // Shift+F3
  QAction* actQuit;          // Ctrl+Q, Ctrl+W
  QAction* actUndo;          // Ctrl+Z
  QAction* actRedo;          // Ctrl+Shift+Z, Ctrl+Y

 protected:
  // The system's close and Quit both ask FormCloseQuery.
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void CreateComponents();
  void CreateGridColumns();
  void RouteEvents();
  // The window's keys, each a QAction named in the tooltip of its button.
  void CreateActions();
  QAction* AddAction(const char* Name, const QList<QKeySequence>& Keys);
  void CentreOnScreen();

  // The dialogs and the adapters that the editor reaches them and the widgets through; they
  // outlive FForm, declared after them.
  TOpenDialog FOpenDialog1;
  TSaveDialog FSaveDialog1;
  TQtColorDialog FColorDialog1;
  std::unique_ptr<TWidgetVisibility> FUpdatePort, FReloadPort;
  std::unique_ptr<TLineEditText> FSearchPort;
  std::unique_ptr<TFileDialogPort<TOpenDialog>> FOpenPort;
  std::unique_ptr<TFileDialogPort<TSaveDialog>> FSavePort;
  std::unique_ptr<TColorDialogPort> FColorPort;
  std::unique_ptr<TWindowTitle> FTitlePort;
  std::unique_ptr<TGridSelection> FGridPort;
  TDesktopServices FDesktopServices;
  std::unique_ptr<TForm1> FForm;
};

}  // namespace vellum
