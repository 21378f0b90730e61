// TStringList: an indexed list of 8-bit texts, loaded from a text file as lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vellum {

class TStringList {
 public:
  int Count() const noexcept { return static_cast<int>(FStrings.size()); }
  // ERangeError "List index out of bounds (N)" when Index is not below Count.
  const std::string& Strings(int Index) const;
  std::string& Strings(int Index);
  void Add(std::string Text) { FStrings.push_back(std::move(Text)); }
  void Clear() noexcept { FStrings.clear(); }

  // Splits Text into lines at CR LF, CR or LF; a line break at the very end makes no empty
  // last line. The list's old content is replaced.
  void SetText(std::string_view Text);
  // SetText of the file's bytes; EFOpenError names a file that cannot be read.
  void LoadFromFile(const std::string& FileName);

  auto begin() const noexcept { return FStrings.begin(); }
  auto end() const noexcept { return FStrings.end(); }

 private:
  std::vector<std::string> FStrings;
};

}  // namespace vellum
