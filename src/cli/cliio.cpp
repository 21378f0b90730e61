#include "cli/cliio.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "app/filestore.h"
#include "rtl/codepage.h"
#include "rtl/exception.h"
#include "rtl/filedescriptor.h"

namespace vellum::cli {

namespace {

// The length of the valid UTF-8 sequence at the start of Text (0 when there is none): no
// overlong forms, no surrogates, nothing beyond U+10FFFF.
size_t Utf8SequenceLength(std::string_view Text) {
  const auto Byte = [&](size_t I) { return static_cast<unsigned char>(Text[I]); };
  const unsigned char Lead = Byte(0);
  size_t Length;
  unsigned char Low = 0x80, High = 0xBF;  // the range of the second byte
  if (Lead >= 0xC2 && Lead <= 0xDF) {
    Length = 2;
  } else if (Lead >= 0xE0 && Lead <= 0xEF) {
    Length = 3;
    if (Lead == 0xE0) Low = 0xA0;
    if (Lead == 0xED) High = 0x9F;
  } else if (Lead >= 0xF0 && Lead <= 0xF4) {
    Length = 4;
    if (Lead == 0xF0) Low = 0x90;
    if (Lead == 0xF4) High = 0x8F;
  } else {
    return 0;
  }
  if (Text.size() < Length || Byte(1) < Low || Byte(1) > High) return 0;
  for (size_t I = 2; I < Length; ++I)
    if (Byte(I) < 0x80 || Byte(I) > 0xBF) return 0;
  return Length;
}

}  // namespace

TStandardOutput::int_type TStandardOutput::overflow(int_type C) {
  if (!Flush()) return traits_type::eof();
  if (!traits_type::eq_int_type(C, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(C);
    pbump(1);
  }
  return traits_type::not_eof(C);
}

bool TStandardOutput::Flush() {
  const char* Data = pbase();
  size_t Left = static_cast<size_t>(pptr() - pbase());
  setp(FBuffer, FBuffer + sizeof FBuffer);
  // After a failure the rest is dropped: the output is incomplete already.
  while (Left > 0 && FError == 0) {
    const ssize_t Put = ::write(STDOUT_FILENO, Data, Left);
    if (Put < 0) {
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
  if (FError == EPIPE) Abort();
  if (FError != 0) throw EWriteError("Cannot write to standard output. " + SystemErrorText(FError));
}

std::string PrintableUtf8(std::string_view Text) {
  std::string Result;
  Result.reserve(Text.size());
  while (!Text.empty()) {
    size_t Length = static_cast<unsigned char>(Text[0]) < 0x80 ? 1 : Utf8SequenceLength(Text);
    if (Length > 0)
      Result.append(Text.substr(0, Length));
    else
      Result += AnsiToUtf8(Text.substr(0, Length = 1));
    Text.remove_prefix(Length);
  }
  return Result;
}

void NoteUnreadText(std::string_view Unread, std::ostream& Err) {
  if (Unread.empty()) return;
  Err << "Note: the expression ends before \"" << PrintableUtf8(Unread)
      << "\", which was not read\n";
}

TMsgFileBytes::TMsgFileBytes(const std::string& FileName) : FFileName(FileName) {
  FBytes.LoadFromFile(FileName);
}

void TMsgFileBytes::ReadRecords(const std::function<void(int32_t Count)>& OnCount,
                                const std::function<void(TMsg& Msg)>& OnRecord) {
  const auto Where = [&] { return "Cannot read " + ReadFileDisplayName(FFileName) + ": "; };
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
  File.ReadRecords({}, {});
  if (!NamesStandardStream(FileName)) return;

  std::string Folder = (std::filesystem::temp_directory_path() / "vellum-cli-XXXXXX").string();
  if (!::mkdtemp(Folder.data()))
    throw EFCreateError("Cannot make a folder for a copy of standard input. " +
                        SystemErrorText(errno));
  FCopyFolder = Folder;
  FName = Folder + "/standard-input.dat";
  try {
    SaveReplacing(File.Bytes(), FName);
  } catch (...) {
    std::error_code Ignored;
    std::filesystem::remove_all(FCopyFolder, Ignored);
    throw;
  }
}

TMsgFileForForm::~TMsgFileForForm() {
  if (FCopyFolder.empty()) return;
  std::error_code Ignored;
  std::filesystem::remove_all(FCopyFolder, Ignored);
}

}  // namespace vellum::cli
