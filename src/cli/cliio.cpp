/*
 * Routes standard output through a fixed buffer that writes straight to descriptor 1 and keeps the
 * errno of the first failed write, so that Finish turns incomplete output into an error, or into a
 * quiet abort when the reader went away. The other functions serve the subcommands. SameFile and
 * RefuseOutputOntoInput compare files by device and inode. NoteUnreadText warns about expression
 * text the evaluator left. TMsgFileBytes holds a file's bytes and decodes its records, prefixing
 * any failure with the file's display name. TMsgFileForForm decodes a file once to check it, and
 * for standard input saves the bytes in a private temporary folder so the form can load by name;
 * the destructor removes that folder.
 */
#include "cli/cliio.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "app/filestore.h"
#include "rtl/codepage.h"
#include "rtl/exception.h"
#include "rtl/filedescriptor.h"

namespace vellum::cli {

// Flush resets the put area to the whole empty buffer, so after it succeeds there is room for C;
// when it fails, eof tells the stream to set badbit.
TStandardOutput::int_type TStandardOutput::overflow(int_type C) {
  if (!Flush()) return traits_type::eof();
  // An eof argument only asks for a flush, so nothing is stored.
  if (!traits_type::eq_int_type(C, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(C);
    pbump(1);
  }
  // not_eof keeps a successful call from returning eof even when C was eof.
  return traits_type::not_eof(C);
}

bool TStandardOutput::Flush() {
  const char* Data = pbase();
  size_t Left = static_cast<size_t>(pptr() - pbase());
  // The put area is reset before writing, but Data still points into FBuffer, and nothing is put
  // until this call returns.
  setp(FBuffer, FBuffer + sizeof FBuffer);
  // After a failure the rest is dropped: the output is incomplete already.
  while (Left > 0 && FError == 0) {
    const ssize_t Put = ::write(STDOUT_FILENO, Data, Left);
    if (Put < 0) {
      // EINTR retries the same write; any other errno ends the loop through its FError condition.
      if (errno != EINTR) FError = errno;
      continue;
    }
    Data += Put;
    Left -= static_cast<size_t>(Put);
  }
  return FError == 0;
}

void TStandardOutput::Finish() {
  Flush();
  // EPIPE becomes EAbort, which main turns into its trouble status without printing a message.
  if (FError == EPIPE) Abort();
  if (FError != 0) throw EWriteError("Cannot write to standard output. " + SystemErrorText(FError));
}

bool SameFile(const std::string& A, const std::string& B) {
  // "-" is standard input or output, so it never counts as the same file as anything, even as
  // another "-".
  if (NamesStandardStream(A) || NamesStandardStream(B)) return false;
  struct stat InfoA, InfoB;
  // Both names must exist. stat follows links, so a symbolic link to the input counts as the same
  // file.
  return ::stat(A.c_str(), &InfoA) == 0 && ::stat(B.c_str(), &InfoB) == 0 &&
         InfoA.st_dev == InfoB.st_dev && InfoA.st_ino == InfoB.st_ino;
}

void RefuseOutputOntoInput(const std::string& Output, const std::string& Input) {
  // When the two names are spelled the same, the message says "the input" rather than repeating
  // the name.
  if (SameFile(Output, Input))
    throw EFCreateError("Cannot write \"" + Output + "\": it is the same file as " +
                        (Output == Input ? std::string("the input") : "\"" + Input + "\"") +
                        ", which it is made from");
}

void NoteUnreadText(std::string_view Unread, std::ostream& Err) {
  if (Unread.empty()) return;
  Err << "Note: the expression ends before \"" << MixedToUtf8(Unread) << "\", which was not read\n";
}

TMsgFileBytes::TMsgFileBytes(const std::string& FileName) : FFileName(FileName) {
  FBytes.LoadFromFile(FileName);
}

void TMsgFileBytes::ReadRecords(const std::function<void(int32_t Count)>& OnCount,
                                const std::function<void(TMsg& Msg)>& OnRecord) {
  // A lambda, so the display name is only built when decoding fails.
  const auto Where = [&] { return "Cannot read " + ReadFileDisplayName(FFileName) + ": "; };
  // Rewinds, so that a second call decodes from the first record again.
  FBytes.SetPosition(0);
  try {
    ReadMsgRecords(FBytes, OnCount, OnRecord);
  } catch (const EReadError& E) {
    throw EReadError(Where() + E.Message());
  } catch (const ERangeError& E) {
    throw ERangeError(Where() + E.Message());
  }
}

TMsgFileForForm::TMsgFileForForm(const std::string& FileName) : FName(FileName) {
  // The records are only checked: the form keeps what it needs when it loads the file.
  TMsgFileBytes File(FileName);
  // Empty callbacks: the records are decoded only to prove the whole file decodes.
  File.ReadRecords({}, {});
  // For an ordinary file FName stays FileName, no copy is made, and FCopyFolder stays empty.
  if (!NamesStandardStream(FileName)) return;

  // mkdtemp replaces the XXXXXX in place, so it needs the writable buffer of Folder.
  std::string Folder = (std::filesystem::temp_directory_path() / "vellum-cli-XXXXXX").string();
  if (!::mkdtemp(Folder.data()))
    throw EFCreateError("Cannot make a folder for a copy of standard input. " +
                        SystemErrorText(errno));
  // It is recorded before the save. If the constructor throws, the destructor never runs, so the
  // catch below removes the folder instead.
  FCopyFolder = Folder;
  FName = Folder + "/standard-input.dat";
  try {
    SaveReplacing(File.Bytes(), FName);
  } catch (...) {
    // The error_code overload keeps cleanup from throwing over the exception being rethrown.
    std::error_code Ignored;
    std::filesystem::remove_all(FCopyFolder, Ignored);
    throw;
  }
}

TMsgFileForForm::~TMsgFileForForm() {
  // An empty FCopyFolder means no copy was made, so there is nothing to remove.
  if (FCopyFolder.empty()) return;
  std::error_code Ignored;
  std::filesystem::remove_all(FCopyFolder, Ignored);
}

}  // namespace vellum::cli
