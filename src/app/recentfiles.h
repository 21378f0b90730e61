// TRecentFiles: the files the editor opened last, newest first, for File -> Open Recent and the
// Open dialog. The list holds absolute names (the file system's bytes), each once, at most
// MaxCount of them. It is read from and written to the user's settings by the desktop layer,
// which may hand it anything a settings file holds: Assign keeps only what makes sense.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vellum {

class TRecentFiles {
 public:
  static constexpr size_t MaxCount = 10;

  // Replaces the list with Names as a settings file gave them: empty and relative names,
  // names with a zero byte and repeats are dropped (the first kept), and the rest cut to
  // MaxCount.
  void Assign(const std::vector<std::string>& Names);
  // Puts FileName (made absolute against the current folder, "." and ".." resolved) first,
  // taking it out of where it was; the oldest goes beyond MaxCount.
  void Add(const std::string& FileName);
  // Takes FileName out of the list; nothing when it is not there.
  void Remove(const std::string& FileName);
  const std::vector<std::string>& Names() const noexcept { return FNames; }

  // Whether Name can be opened from the list now: a regular file (after symbolic links).
  // A missing one stays listed, shown disabled, since its disk or share may come back.
  static bool Available(const std::string& Name);
  // FileName as Add keeps it.
  static std::string AbsoluteName(const std::string& FileName);

 private:
  std::vector<std::string> FNames;
};

}  // namespace vellum
