// The Help menu's windows: the keys, listed from the table of commands (commands.h), and the
// About box.
#pragma once

#include <string>

class QWidget;

namespace vellum {

inline constexpr const char* KeysDialogName = "KeysDialog";
inline constexpr const char* AboutBoxName = "AboutBox";

// Runs the Keys dialog modally over Parent: a table of every command's keys, its menu item and
// what it does, then the keys of one place of the window. Its table is named "KeysTable".
void ShowKeysDialog(QWidget* Parent);

// The About box's text (UTF-8): the program and its version, and the code page in which the
// message texts are read and written, with where that choice came from.
std::string AboutText();
// Runs the About box modally over Parent.
void ShowAboutBox(QWidget* Parent);

}  // namespace vellum
