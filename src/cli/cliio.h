// What the command line reads and writes: standard output checked to its last byte, texts
// made printable as UTF-8, and message files read whole before any work starts.
#pragma once

#include <functional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "app/msgfile.h"

namespace vellum::cli {

// The exit statuses.
inline constexpr int ExitOk = 0;
inline constexpr int ExitError = 1;  // an error or a partial result
inline constexpr int ExitUsage = 2;

// Standard output through a buffer that remembers the first write that failed, so that output
// that does not reach its reader completely is an error that says why.
class TStandardOutput : public std::streambuf {
 public:
  TStandardOutput() { setp(FBuffer, FBuffer + sizeof FBuffer); }
  TStandardOutput(const TStandardOutput&) = delete;
  TStandardOutput& operator=(const TStandardOutput&) = delete;
  ~TStandardOutput() override { Flush(); }

  // Writes what is buffered. Throws EWriteError naming the reason when any write failed; a
  // reader that went away (EPIPE) is EAbort, ending the program quietly with status 1.
  void Finish();

 protected:
  int_type overflow(int_type C) override;
  int sync() override { return Flush() ? 0 : -1; }

 private:
  bool Flush();
  char FBuffer[64 * 1024];
  int FError = 0;
};

// Whether A and B name the same existing file (the same device and inode, links followed).
// The standard stream name names no file here.
bool SameFile(const std::string& A, const std::string& B);
// Refuses, as cp does, to write Output when it is the same file as Input: the output would
// replace what it is made from. EFCreateError names both.
void RefuseOutputOntoInput(const std::string& Output, const std::string& Input);

// Says on Err that Unread (text of the code page), which the evaluator left after the
// complete expression, was not read; nothing when it is empty.
void NoteUnreadText(std::string_view Unread, std::ostream& Err);

// A message file's bytes, read whole ("-" reads standard input), and its records decoded from
// them one at a time, as the subcommands need them: none keeps a copy of every record. A file
// that does not decode completely is EReadError (or ERangeError) naming the file, the record and
// the byte offset where reading stopped.
class TMsgFileBytes {
 public:
  explicit TMsgFileBytes(const std::string& FileName);
  const TqzMemStream& Bytes() const noexcept { return FBytes; }
  // Decodes every record from the start, as ReadMsgRecords does (OnCount and OnRecord may be
  // empty); it may be called again.
  void ReadRecords(const std::function<void(int32_t Count)>& OnCount,
                   const std::function<void(TMsg& Msg)>& OnRecord);

 private:
  std::string FFileName;
  TqzMemStream FBytes;
};

// A message file for the editor's form, which loads by name: FileName itself, or for standard
// input (which cannot be read twice) a private copy of its bytes, removed with this object.
// Either way decoded once first, so that a file that does not decode completely fails as
// TMsgFileBytes says and the form never works on a partial load.
class TMsgFileForForm {
 public:
  explicit TMsgFileForForm(const std::string& FileName);
  ~TMsgFileForForm();
  TMsgFileForForm(const TMsgFileForForm&) = delete;
  TMsgFileForForm& operator=(const TMsgFileForForm&) = delete;
  const std::string& Name() const noexcept { return FName; }

 private:
  std::string FName;
  std::string FCopyFolder;  // empty unless a copy was made
};

}  // namespace vellum::cli
