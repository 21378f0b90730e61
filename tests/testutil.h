// Helpers shared by the tests: a scratch folder that cleans up after itself, byte strings, and
// running a program as a user would, and a code page pinned for a scope.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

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

// Arg quoted for the shell: it reaches the program as it is.
inline std::string ShellQuote(const std::string& Arg) {
  std::string Quoted = "'";
  for (char C : Arg) {
    if (C == '\'')
      Quoted += "'\\''";
    else
      Quoted += C;
  }
  return Quoted + "'";
}

// What a program run by RunProgram did: its exit status (-1 when it did not exit, killed by a
// signal or aborted) and what it wrote.
struct TRunResult {
  int Status = -1;
  std::string Out, Err;
};

// Runs Args (the program, then its arguments) with standard input read from Input and standard
// output captured, or written to Output when one is given; its standard error goes through the
// scratch file ErrFile. A program that waits for what never comes is stopped after a minute and
// reported with status -1.
inline TRunResult RunProgram(const std::vector<std::string>& Args, const std::string& ErrFile,
                             const std::string& Input = "/dev/null",
                             const std::string& Output = "") {
  std::string Command = "timeout 60 ";
  for (const std::string& Arg : Args) Command += ShellQuote(Arg) + " ";
  Command += "2>" + ShellQuote(ErrFile) + " <" + ShellQuote(Input);
  if (!Output.empty()) Command += " >" + ShellQuote(Output);
  TRunResult Result;
  FILE* Pipe = ::popen(Command.c_str(), "r");
  if (!Pipe) return Result;
  std::array<char, 4096> Buffer;
  size_t Got;
  while ((Got = std::fread(Buffer.data(), 1, Buffer.size(), Pipe)) > 0)
    Result.Out.append(Buffer.data(), Got);
  const int Raw = ::pclose(Pipe);
  constexpr int TimedOut = 124;  // timeout's status for a program it stopped
  Result.Status = WIFEXITED(Raw) && WEXITSTATUS(Raw) != TimedOut ? WEXITSTATUS(Raw) : -1;
  Result.Err = ReadFileBytes(ErrFile);
  return Result;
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
