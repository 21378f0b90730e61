// TWindowSettings: what the main window remembers between sessions, in the user's settings
// through QSettings: the window's geometry and state, the columns' widths, the last folders of
// the Open, Import and Save dialogs, the search text, the recent files and View -> Readable
// dark colours. A settings file that cannot be read, or a value that makes no sense, is
// ignored: that value (or every value, for a file that cannot be read) keeps its default, and
// the next Write puts a sound file in its place.
#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace vellum {

class TWindowSettings {
 public:
  // The desktop's usual place: $XDG_CONFIG_HOME/vellum/vellum.conf (~/.config by default).
  TWindowSettings();
  // The settings file FileName, in the same format (for tests, and for a second profile).
  explicit TWindowSettings(const QString& FileName);
  ~TWindowSettings();
  TWindowSettings(const TWindowSettings&) = delete;
  TWindowSettings& operator=(const TWindowSettings&) = delete;

  // The values, read at construction; each at its default when missing or unsound.
  QByteArray Geometry, State;  // QMainWindow's own; empty: the design's
  // One per column of the grid, as TqzDBGridEh::SetColumns takes them; empty: the design's.
  std::vector<int> ColumnWidths;
  // Absolute names of folders that were there when read; empty: the editor's choice.
  std::string OpenFolder, ImportFolder, SaveFolder;
  QString SearchText;
  std::vector<std::string> RecentFiles;  // newest first, as TRecentFiles keeps them
  bool ReadableDarkColours = true;

  // Whether the file could be read when the settings were made; false: every value is its
  // default.
  bool Readable() const noexcept { return FReadable; }
  QString FileName() const;

  // Writes every value and flushes the file. A file that cannot be written is left alone:
  // remembering is never worth an error box.
  void Write();

  // The number of columns ColumnWidths must have, and the widths a column may take.
  static constexpr size_t ColumnCount = 4;
  static constexpr int MinColumnWidth = 16, MaxColumnWidth = 4000;
  static constexpr int MaxSearchLength = 1024;

 private:
  void Read();

  std::unique_ptr<QSettings> FSettings;
  bool FReadable = true;
};

}  // namespace vellum
