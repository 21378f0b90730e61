// The window's commands and keys, declared once. The main window makes every QAction of its
// menu bar from Commands, the Help -> Keys dialog lists Commands and ContextKeys, and so does
// "vellum --help", from which the manual page is made; the README's keys table is checked
// against them. A feature adds its command as one row of the table in commands.cpp (its
// handler a member of TMainWindow or TForm1 that the row's functions call).
//
// The table holds only constants and plain function pointers, so that the command line can
// list the keys before any Qt object exists.
#pragma once

#include <array>
#include <span>
#include <string>

namespace vellum {

class TMainWindow;

// The menus of the menu bar, in their order there.
enum class TMenu { mnFile, mnEdit, mnView, mnHelp };
inline constexpr std::array<const char*, 4> MenuTitles = {"&File", "&Edit", "&View", "&Help"};

struct TCommand {
  // The QAction's object name, by which tests and the window find it: "actUndo".
  const char* Name;
  TMenu Menu;
  // The menu item, "&" before its access key ("&Undo").
  const char* Text;
  // The keys in Qt's portable text ("Ctrl+Shift+Z"), the one the menu shows first; the rest
  // empty (nullptr).
  std::array<const char*, 2> Keys;
  // What it does, in one short line: the item's tooltip and its line in the key lists.
  const char* Help;
  // Runs the command. Exceptions go to the error display.
  void (*Execute)(TMainWindow& Window);
  // Whether it can run now; nullptr: always.
  bool (*Enabled)(TMainWindow& Window) = nullptr;
  // The item's text when it names what it would do now ("Undo edit of ID 1005"); nullptr:
  // Text.
  std::string (*Caption)(TMainWindow& Window) = nullptr;
  // For an item that is on or off: whether it is on now; nullptr: a plain item.
  bool (*Checked)(TMainWindow& Window) = nullptr;
  // A line above the item in its menu.
  bool SeparatorBefore = false;
};

// Every command, in menu order.
extern const std::span<const TCommand> Commands;

// Keys that work in one place of the window only, handled by the widget there rather than by a
// command: listed with the commands' keys.
struct TContextKey {
  const char* Keys;   // as the lists show them: "Enter"
  const char* Where;  // "in the search box"
  const char* Help;
};
extern const std::span<const TContextKey> ContextKeys;

// The menu item's text without its access-key marks: "Find Next" of "Find &Next".
std::string PlainMenuText(const char* Text);
// The keys of a command as the lists show them: "Ctrl+Shift+Z, Ctrl+Y"; empty without keys.
std::string KeysText(const TCommand& Command);

// The key list of "vellum --help": one line (or more, wrapped at 79 columns) per command with
// keys and per context key.
std::string KeyListText();

}  // namespace vellum
