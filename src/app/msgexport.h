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
#include "rtl/exception.h"
#include "rtl/memorystream.h"

namespace vellum {

VELLUM_EXCEPTION_CLASS(EExportError, Exception);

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

// How an export is written: in the code page with CR LF line ends, as the import has always
// read it, or for spreadsheets in UTF-8 with a byte-order mark and LF line ends (the import
// knows such a file by its mark).
enum class TExportEncoding { CodePage, Utf8 };

// Writes the export of Msgs, in file order, with each record's unedited row values. When any
// message would not survive the import, writes nothing and throws EExportError naming the IDs.
// Both encodings hold the same row texts.
void WriteMsgExport(TMemoryStream& Out, const std::vector<TMsg>& Msgs,
                    TExportEncoding Encoding = TExportEncoding::CodePage);
// The same for records that are not kept: ForEachRecord calls its argument with each record in
// file order (the record need live only for the call), and is called twice, once to check every
// message and once to write.
using TMsgVisit = std::function<void(const TMsg&)>;
void WriteMsgExport(TMemoryStream& Out, const std::function<void(const TMsgVisit&)>& ForEachRecord,
                    TExportEncoding Encoding = TExportEncoding::CodePage);

}  // namespace vellum
