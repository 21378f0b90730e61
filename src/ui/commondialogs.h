// The platform's common dialogs on Qt: open file, save file, colour, and the simple message
// box. Each is a plain value holder around one modal run, so that the editor's own component
// interfaces can wrap them without knowing Qt. Texts are UTF-8; file names are the local
// file system's bytes. Every dialog is modal over the active window and runs on the GUI thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/dialogport.h"

namespace vellum {

// Chooses an existing file to read.
class TOpenDialog {
 public:
  std::string Title;
  // The folder the dialog opens in; empty for Qt's choice.
  std::string InitialDir;
  // A file to preselect; after a confirmed Execute, the chosen file's full name.
  std::string FileName;
  // Files listed under the folder's view ("Recent files"), newest first: a double-click or
  // Enter on one chooses it. A file that is not there is listed disabled. Empty: no list.
  std::vector<std::string> RecentFiles;

  // Runs the dialog; true when the user confirmed a file, false (FileName unchanged) when he
  // cancelled.
  bool Execute();
};

// Chooses a file to write. An existing file is taken without an overwrite question.
class TSaveDialog {
 public:
  std::string Title;
  std::string InitialDir;
  // Preset file name (its folder is where the dialog opens when it has one); after a
  // confirmed Execute, the chosen file's full name.
  std::string FileName;

  bool Execute();
};

// Chooses a colour, starting from Color, with the custom-colour part always shown. Named apart
// from TColorDialog, the editor's component interface (app/formports.h) that the main window
// implements with this class: one program cannot hold two classes of one name.
class TQtColorDialog {
 public:
  // The preset colour, and after a confirmed Execute the chosen one, red in the low byte.
  // System colours preset the colour they stand for.
  TColor Color = 0;

  bool Execute();
};

// The simple message box: Text with one OK button, the application's title as caption, no
// icon. Text is shown as it is, without a full stop added.
void ShowMessage(std::string_view Text);

// Object names of the dialogs, by which the desktop's tests find them.
inline constexpr const char* OpenDialogName = "OpenDialog";
inline constexpr const char* SaveDialogName = "SaveDialog";
inline constexpr const char* ColorDialogName = "ColorDialog";
inline constexpr const char* MessageBoxName = "MessageBox";
// The open dialog's list of recent files.
inline constexpr const char* RecentFilesListName = "RecentFiles";

}  // namespace vellum
