// Helpers shared by the tests: a scratch folder that cleans up after itself, byte strings, and
// a code page pinned for a scope.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>

#include "rtl/codepage.h"

namespace vellum::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TTempDir {
 public:
  TTempDir() {
    std::string Pattern = (std::filesystem::temp_directory_path() / "vellum-test-XXXXXX").string();
    if (!::mkdtemp(Pattern.data())) throw std::runtime_error("mkdtemp failed");
    FPath = Pattern;
  }
  ~TTempDir() {
    std::error_code Ignored;
    std::filesystem::remove_all(FPath, Ignored);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  std::string File(const std::string& Name) const { return (FPath / Name).string(); }

 private:
  std::filesystem::path FPath;
};

inline std::string Bytes(std::initializer_list<int> Values) {
  std::string Result;
  for (int V : Values) Result.push_back(static_cast<char>(V));
  return Result;
}

inline std::string ReadFileBytes(const std::string& FileName) {
  std::ifstream In(FileName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

inline void WriteFileBytes(const std::string& FileName, const std::string& Content) {
  std::ofstream Out(FileName, std::ios::binary | std::ios::trunc);
  Out.write(Content.data(), static_cast<std::streamsize>(Content.size()));
}

// Makes Name the code page for the scope, then puts back the one before: tests pin their code
// page and never depend on the machine's locale.
class TCodePageScope {
 public:
  explicit TCodePageScope(const std::string& Name) : FPrevious(AnsiCodePageName()) {
    SetAnsiCodePage(Name);
  }
  ~TCodePageScope() { SetAnsiCodePage(FPrevious); }
  TCodePageScope(const TCodePageScope&) = delete;
  TCodePageScope& operator=(const TCodePageScope&) = delete;

 private:
  std::string FPrevious;
};

}  // namespace vellum::test
