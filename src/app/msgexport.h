// The message export: tab-separated text with a header line, then one line per record. The
// import reads field 0 (the ID), field 2 (the message), fields 4, 5 and 6 (blue, green and red
// as hexadecimal digits) and, when the header names it "occurrence" and a line has it, field 7:
// the record's occurrence, its place among the records with its ID in file order (from 1),
// which tells records with one ID apart (recordidentity.h). This writer also puts the group in
// field 1 and the colour text in field 3 for the reader's sake.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/msgfile.h"
#include "app/recordidentity.h"
#include "rtl/exception.h"
#include "rtl/linereader.h"
#include "rtl/memorystream.h"

namespace vellum {

VELLUM_EXCEPTION_CLASS(EExportError, Exception);
// A message export that cannot be imported as it stands.
VELLUM_EXCEPTION_CLASS(EImportError, Exception);

namespace msgexport {
inline constexpr int IdField = 0;
inline constexpr int MessageField = 2;
inline constexpr int BlueField = 4;
inline constexpr int GreenField = 5;
inline constexpr int RedField = 6;
inline constexpr int OccurrenceField = 7;
inline constexpr char Separator = '\t';
inline constexpr const char* OccurrenceTitle = "occurrence";  // field 7's title in the header
inline constexpr const char* Header = "id\tgroup\tmessage\tcolor\tb\tg\tr\toccurrence";
inline constexpr int ReadFields = RedField + 1;          // the fields every line needs: 0 to 6
inline constexpr int KnownFields = OccurrenceField + 1;  // and the one it may have
}  // namespace msgexport

// The fields of one export line as the import reads them: split at tabs, each trimmed of
// spaces and control characters at both ends (views into the line). Fields holds the first
// msgexport::KnownFields of them; Count is how many the line has.
struct TExportLine {
  std::array<std::string_view, msgexport::KnownFields> Fields;
  size_t Count = 0;
};
void SplitExportLine(std::string_view Line, TExportLine& Out) noexcept;

// True when a line can carry Message through the import unchanged: no tab or line break, and
// nothing the import trims (spaces and control characters) at either end.
bool SurvivesImport(std::string_view Message) noexcept;
// Where the import would change Message: the place (from 0) of the first character it would
// trim at an end or split the line at; std::string_view::npos when Message survives. The
// export refuses by this rule, and the message checks report by it.
size_t ImportChangesAt(std::string_view Message) noexcept;

// How an export is written: in the code page with CR LF line ends, as the import has always
// read it, or for spreadsheets in UTF-8 with a byte-order mark and LF line ends (the import
// knows such a file by its mark). The UTF-8 export quotes a message cell as spreadsheets do
// (see QuotedCell), so that it carries every message; the code-page export writes every cell
// as it is.
enum class TExportEncoding { CodePage, Utf8 };

// Message as a spreadsheet's cell: between double quotes, each of its quotes doubled, when it
// holds a double quote, a tab or a line break or begins or ends with a character the import
// trims; otherwise as it is.
std::string QuotedCell(std::string_view Message);
// Appends one export line: the record Key with the row values Row, ended as Encoding ends lines.
// A UTF-8 line quotes its message (QuotedCell); a code-page line writes it as it is, and
// whether it survives the import is the caller's to check.
void AppendExportLine(TMemoryStream& Out, TRecordKey Key, const TMsgRowValues& Row,
                      TExportEncoding Encoding);
// The same without the line end: fields 0 to msgexport::KnownFields - 1, for a listing that adds
// columns of its own after them.
void AppendExportFields(TMemoryStream& Out, TRecordKey Key, const TMsgRowValues& Row,
                        TExportEncoding Encoding);
// What ends a line in Encoding: CR LF in the code page, LF in UTF-8.
const char* ExportLineEnd(TExportEncoding Encoding) noexcept;
// The header line that begins every export, with the byte-order mark of a UTF-8 one.
void AppendExportHeader(TMemoryStream& Out, TExportEncoding Encoding);
// The refusal of a code-page export whose messages of Ids would not survive the import, naming
// the first of them and Source when given ("file \"a.dat\"").
std::string RefusedExportText(const std::vector<int32_t>& Ids, const std::string& Source = {});

// Writes the export of Msgs, in file order, with each record's unedited row values. When any
// message of a code-page export would not survive the import, writes nothing and throws
// EExportError naming the IDs.
// Both encodings hold the same row texts.
void WriteMsgExport(TMemoryStream& Out, const std::vector<TMsg>& Msgs,
                    TExportEncoding Encoding = TExportEncoding::CodePage);
// The same for records that are not kept: ForEachRecord calls its argument with each record in
// file order (the record need live only for the call), and is called twice, once to check every
// message and once to write. Source, when given, is how the refusal names what was exported
// ("file \"a.dat\"").
using TMsgVisit = std::function<void(const TMsg&)>;
void WriteMsgExport(TMemoryStream& Out, const std::function<void(const TMsgVisit&)>& ForEachRecord,
                    TExportEncoding Encoding = TExportEncoding::CodePage,
                    const std::string& Source = {});

// The lines of an export as the import reads them from Lines (which must outlive this): the
// header kept as it is, neither converted nor checked, whatever it holds; then each line. A file
// that names its encoding (a byte-order mark of UTF-8 or UTF-16, or UTF-8 chosen for it) is a
// spreadsheet's: a field that begins with a double quote is a quoted cell, running to the next
// quote that is not doubled (across tabs and line breaks, which join the lines it spans with their
// own breaks), its doubled quotes read as one and its text taken as it is, not trimmed; what
// follows the closing quote up to the tab is added as it is. Other files are read as written.
class TExportLines {
 public:
  explicit TExportLines(TLineReader& Lines);
  // The next line, the lines of its quoted cells joined; valid until the next call. Throws
  // EImportError when the file ends inside a quoted cell.
  bool Next(std::string_view& Line);
  // The number of the file line the line given last began on.
  int LineNo() const noexcept { return FLineNo; }
  bool Quoted() const noexcept { return FQuoted; }
  // The fields of Line (given last) as SplitExportLine gives them, quoted cells read as above.
  // Out's views are valid until the next call of Next or Split.
  void Split(std::string_view Line, TExportLine& Out);
  // "line N of \"FILE\"" (or "of standard input"), for messages about line LineNo.
  std::string Place(int LineNo) const;
  // The header line as the file holds it (empty when the file is).
  std::string_view Header() const noexcept { return FHeader; }

 private:
  TLineReader& FLines;
  bool FQuoted;
  int FLineNo = 0;
  std::string FHeader;
  std::string FJoined;    // the lines of a quoted cell that spans several
  std::string FUnquoted;  // the texts of the quoted cells of the line split last
};

}  // namespace vellum
