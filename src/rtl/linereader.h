// TLineReader: the lines of a text one at a time, split at CR LF, CR or LF, without copying
// them. The text is in memory, or read from a file through a buffer that holds a few lines at
// a time: a file of any length is read in one pass, with no buffer of its size to allocate and
// fault in. A line break at the very end makes no empty last line.
//
// A file may be in the code page or in UTF-8, as spreadsheets save text, or in UTF-16 (a
// spreadsheet's "Unicode text"); lines of UTF-8 or UTF-16 come converted to the code page. The
// conversion is strict, so that no character turns into a substitute unseen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "rtl/filedescriptor.h"

namespace vellum {

// What begins a UTF-8 text file that says what it is.
inline constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

// The encodings a text file is read in.
enum class TTextEncoding { CodePage, Utf8, Utf16LE, Utf16BE };
// How a reader is told to read a file:
//   Auto: by its byte-order mark (UTF-8, UTF-16 little- or big-endian); without one, as UTF-8
//         when the whole file is valid UTF-8 with at least one character beyond ASCII, else in
//         the code page;
//   CodePage, Utf8: so, whatever the file holds (a UTF-8 mark is skipped when reading UTF-8);
//         a file with a UTF-16 mark is refused, naming its encoding.
enum class TEncodingChoice { Auto, CodePage, Utf8 };

// The name of an encoding as messages give it: "UTF-8", "UTF-16LE", "UTF-16BE", or the name of
// the code page in use.
std::string TextEncodingName(TTextEncoding Encoding);

class TLineReader {
 public:
  // The lines of Text, in the code page, which must outlive the reader.
  explicit TLineReader(std::string_view Text) noexcept;
  // The lines of a file (see OpenForReading for what is opened), read as Choice says:
  // EFOpenError names a file that cannot be opened, and a failed read raises EReadError. A line
  // of UTF-8 or UTF-16 with characters the code page lacks, or not in its encoding at all, makes
  // Next raise EConvertError naming the file and the line's number; a file with the UTF-16 mark
  // that Choice does not allow is EConvertError naming the file and its encoding. Standard input
  // that is not a file is read whole first when Choice is Auto: the choice may need all of it.
  static TLineReader FromFile(const std::string& FileName,
                              TEncodingChoice Choice = TEncodingChoice::Auto);

  // The next line, valid until the next call; false after the last.
  bool Next(std::string_view& Line);
  // The next line as the file holds it (after a byte-order mark, and from UTF-16 in UTF-8),
  // neither converted nor checked: a header that may hold anything. Valid until the next call;
  // false after the last.
  bool NextUnconverted(std::string_view& Line);
  // The number of the line Next or NextUnconverted gave last, from 1.
  int LineNo() const noexcept { return FLineNo; }
  // The break that ended that line: "\r\n", "\r", "\n", or empty at the end of the text.
  std::string_view LineBreak() const noexcept { return FBreak; }
  // The name of the file read (empty for a text in memory).
  const std::string& FileName() const noexcept { return FFileName; }
  // The encoding the lines are read in. With TEncodingChoice::Auto and no mark it is known
  // once a line beyond ASCII was read (until then both rules read the same).
  TTextEncoding Encoding() const noexcept { return FEncoding; }
  // Whether Encoding was found from the content of a file without a mark (Auto only).
  bool EncodingGuessed() const noexcept { return FGuessed; }
  // Whether the lines are converted from UTF-8 or UTF-16.
  bool Utf8() const noexcept { return FEncoding != TTextEncoding::CodePage; }

 private:
  TLineReader(TFileDescriptor File, std::string FileName, TEncodingChoice Choice);
  bool NextLine(std::string_view& Line, bool Convert);
  // The next line as the bytes hold it.
  bool NextBytes(std::string_view& Line);
  // Keeps the unread bytes, makes room (the buffer doubles when a line fills it) and reads
  // more; false once the file has no more.
  bool Fill();
  // Reads the rest of the file into the buffer.
  void ReadWhole();
  // The choice of the mark, taken before the first line.
  void ReadMark();
  // Makes the UTF-16 file in the buffer UTF-8 there.
  void ConvertUtf16();
  // Whether the file from Line's first byte to its end is valid UTF-8 (Line in the buffer).
  bool RestIsUtf8(std::string_view Line);

  static constexpr size_t ChunkSize = 256 * 1024;

  TFileDescriptor FFile;
  std::string FFileName;
  std::unique_ptr<char[]> FBuffer;
  size_t FCapacity = 0;
  const char* FBegin = nullptr;  // the unread bytes
  const char* FEnd = nullptr;
  // The first LF at or after FBegin, or FEnd when the bytes up to FEnd hold none: found once,
  // so that a text broken by CRs alone is not searched again for every line.
  const char* FLf = nullptr;
  bool FFinal = true;  // no bytes follow FEnd
  int64_t FRead = 0;   // the bytes read from the file: the file offset of FEnd
  int FLineNo = 0;
  std::string_view FBreak;
  TEncodingChoice FChoice = TEncodingChoice::CodePage;
  TTextEncoding FEncoding = TTextEncoding::CodePage;
  bool FDecided = true;  // whether FEncoding is final
  bool FGuessed = false;
  bool FSeekable = false;  // a regular file, which can be read again at any offset
  std::string FConverted;  // the last line converted from UTF-8
};

}  // namespace vellum
