/*
 * Writes and reads the tab-separated message export. WriteMsgExport visits the records twice:
 * first to collect IDs and, for a code-page export, to refuse messages that ImportChangesAt says
 * the import would alter; then to write the header and each line with the key TRecordIndex gives
 * its position. TExportLines joins the file lines that a quoted cell spans, then splits a line
 * into fields and unquotes those cells into its own buffer. For a UTF-8 export to come back
 * unchanged, QuotedCell's quoting must agree with what EndsInQuotedCell and Split read.
 */
#include "app/msgexport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "app/recordidentity.h"
#include "app/textscan.h"
#include "rtl/codepage.h"
#include "rtl/convert.h"
#include "rtl/linereader.h"

namespace vellum {

namespace {

// Spaces and control characters (bytes 0 to 31) are trimmed; read as unsigned, bytes from 0x80 up,
// such as non-ASCII text, are kept.
bool IsTrimmed(unsigned char C) {
  return C <= ' ';
}

void Append(TMemoryStream& Out, std::string_view Text) {
  Out.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
}

}  // namespace

// Checks in this order: a trimmed first character gives 0, else the first tab, CR or LF, else a
// trimmed last character; "a b " gives 3 and " a\tb" gives 0.
size_t ImportChangesAt(std::string_view Message) noexcept {
  constexpr size_t None = std::string_view::npos;
  if (Message.empty()) return None;
  if (IsTrimmed(Message.front())) return 0;
  if (const size_t Split = FindAnyOf(Message, 0, '\t', '\r', '\n'); Split != None) return Split;
  if (IsTrimmed(Message.back())) return Message.size() - 1;
  return None;
}

bool SurvivesImport(std::string_view Message) noexcept {
  return ImportChangesAt(Message) == std::string_view::npos;
}

// Every tab ends a field and the line's end ends the last, so "1\t2\tx" gives Count 3; an empty
// line gives Count 0, not one empty field. Fields past KnownFields are counted but not stored, so
// Count may exceed Fields.size().
void SplitExportLine(std::string_view Line, TExportLine& Out) noexcept {
  Out.Count = 0;
  if (Line.empty()) return;
  const char* const Text = Line.data();
  const size_t Size = Line.size();
  constexpr char Tab = msgexport::Separator;
  size_t FieldStart = 0;
  const auto FieldEndsAt = [&](size_t FieldEnd) {
    if (Out.Count < Out.Fields.size())
      Out.Fields[Out.Count] = TrimView(std::string_view(Text + FieldStart, FieldEnd - FieldStart));
    ++Out.Count;
    FieldStart = FieldEnd + 1;
  };
  size_t At = 0;
#ifdef __SSE2__
  // Sixteen characters at a time: a line is a few short fields and a message, and a search
  // call per field would cost more than the fields' characters.
  const __m128i Tabs = _mm_set1_epi8(Tab);
  // The mask has one bit per byte that equals a tab; each inner pass takes the lowest set bit as
  // the next tab and clears it, so tabs are met in order. Bytes past the last full block fall to
  // the loop below.
  for (; At + 16 <= Size; At += 16) {
    const __m128i Block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(Text + At));
    for (unsigned Found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(Block, Tabs)));
         Found != 0; Found &= Found - 1)
      FieldEndsAt(At + static_cast<size_t>(__builtin_ctz(Found)));
  }
#endif
  for (; At < Size; ++At)
    if (Text[At] == Tab) FieldEndsAt(At);
  FieldEndsAt(Size);
}

// a"b becomes "a""b", and " x" is wrapped in quotes because it begins with a trimmed space; a
// message needing neither is returned as it is.
std::string QuotedCell(std::string_view Message) {
  if (SurvivesImport(Message) && Message.find('"') == std::string_view::npos)
    return std::string(Message);
  std::string Cell = "\"";
  for (char C : Message) {
    if (C == '"') Cell += '"';
    Cell += C;
  }
  return Cell + '"';
}

std::string RefusedExportText(const std::vector<int32_t>& Ids, const std::string& Source) {
  // With 23 IDs the text names the first 20 and adds " and 3 more".
  constexpr size_t MaxNamed = 20;
  std::string Named;
  for (size_t I = 0; I < Ids.size() && I < MaxNamed; ++I)
    Named += (I ? ", " : "") + std::to_string(Ids[I]);
  if (Ids.size() > MaxNamed) Named += " and " + std::to_string(Ids.size() - MaxNamed) + " more";
  return "Cannot export" + (Source.empty() ? std::string() : " " + Source) +
         ": the messages of IDs " + Named +
         " hold a tab, a line break, or spaces or control characters at an end, which the "
         "import would not bring back";
}

void WriteMsgExport(TMemoryStream& Out, const std::vector<TMsg>& Msgs, TExportEncoding Encoding) {
  WriteMsgExport(
      Out,
      [&](const TMsgVisit& Visit) {
        for (const TMsg& Msg : Msgs) Visit(Msg);
      },
      Encoding);
}

void WriteMsgExport(TMemoryStream& Out, const std::function<void(const TMsgVisit&)>& ForEachRecord,
                    TExportEncoding Encoding, const std::string& Source) {
  std::vector<int32_t> Ids, Refused;
  // A UTF-8 export quotes what the code page's would refuse.
  const bool Refuses = Encoding == TExportEncoding::CodePage;
  // The throw comes before anything is appended to Out, so a refused export leaves Out untouched.
  ForEachRecord([&](const TMsg& Msg) {
    Ids.push_back(Msg.ID);
    if (Refuses && !SurvivesImport(LoadedMessageText(Msg))) Refused.push_back(Msg.ID);
  });
  if (!Refused.empty()) throw EExportError(RefusedExportText(Refused, Source));

  // KeyOf looks a record up by its place among the collected IDs, so the second pass must visit
  // records in the first pass's order.
  const TRecordIndex Records(Ids);
  Ids = {};

  AppendExportHeader(Out, Encoding);
  size_t Index = 0;
  ForEachRecord([&](const TMsg& Msg) {
    AppendExportLine(Out, Records.KeyOf(Index++), UneditedRowValues(Msg), Encoding);
  });
}

void AppendExportHeader(TMemoryStream& Out, TExportEncoding Encoding) {
  const bool Utf8 = Encoding == TExportEncoding::Utf8;
  if (Utf8) Append(Out, Utf8ByteOrderMark);
  Append(Out, msgexport::Header);
  Append(Out, ExportLineEnd(Encoding));
}

void AppendExportLine(TMemoryStream& Out, TRecordKey Key, const TMsgRowValues& Row,
                      TExportEncoding Encoding) {
  AppendExportFields(Out, Key, Row, Encoding);
  Append(Out, ExportLineEnd(Encoding));
}

void AppendExportFields(TMemoryStream& Out, TRecordKey Key, const TMsgRowValues& Row,
                        TExportEncoding Encoding) {
  // Only the message can hold more than ASCII: the rest of a line is the same in both.
  const bool Utf8 = Encoding == TExportEncoding::Utf8;
  char Numbers[96];
  std::snprintf(Numbers, sizeof Numbers, "%d\t%d\t", Key.ID, Row.Group);
  Append(Out, Numbers);
  if (Utf8)
    Append(Out, AnsiToUtf8(QuotedCell(Row.Message)));
  else
    Append(Out, Row.Message);
  // Bits 16 to 23 go first: 0x00FF8000 writes FF, 80 and 00 into fields 4, 5 and 6, which the
  // header names b, g and r.
  uint32_t C = static_cast<uint32_t>(Row.Color);
  std::snprintf(Numbers, sizeof Numbers, "\t%s\t%02X\t%02X\t%02X\t%d",
                ColorDisplayText(Row.Color).c_str(), C >> 16 & 0xFF, C >> 8 & 0xFF, C & 0xFF,
                Key.Occurrence);
  Append(Out, Numbers);
}

const char* ExportLineEnd(TExportEncoding Encoding) noexcept {
  return Encoding == TExportEncoding::Utf8 ? "\n" : "\r\n";
}

namespace {

// Whether Text ends inside a quoted cell, cells quoted as TExportLines reads them.
bool EndsInQuotedCell(std::string_view Text) {
  // A quote opens a cell only as a field's first character; inside, a doubled quote is skipped and
  // a single one closes the cell. 1\t"a\tb ends inside a cell, x"y does not.
  bool InQuotes = false, FieldStart = true;
  for (size_t I = 0; I < Text.size(); ++I) {
    const char C = Text[I];
    if (InQuotes) {
      if (C != '"') continue;
      if (I + 1 < Text.size() && Text[I + 1] == '"')
        ++I;
      else
        InQuotes = false;
    } else if (C == msgexport::Separator) {
      FieldStart = true;
      continue;
    } else if (C == '"' && FieldStart) {
      InQuotes = true;
    }
    FieldStart = false;
  }
  return InQuotes;
}

}  // namespace

// Only a file the reader decodes as UTF-8 without guessing reads quoted cells; the header is taken
// first, unconverted.
TExportLines::TExportLines(TLineReader& Lines)
    : FLines(Lines), FQuoted(Lines.Utf8() && !Lines.EncodingGuessed()) {
  if (std::string_view Header; FLines.NextUnconverted(Header)) FHeader = Header;
}

bool TExportLines::Next(std::string_view& Line) {
  if (!FLines.Next(Line)) return false;
  // Taken before joining, so Place names the line a quoted cell began on.
  FLineNo = FLines.LineNo();
  if (!FQuoted || !EndsInQuotedCell(Line)) return true;
  FJoined.assign(Line);
  do {
    // Each joined line is preceded by the break the reader saw, so the cell keeps its own line
    // ends.
    FJoined += FLines.LineBreak();
    std::string_view More;
    if (!FLines.Next(More))
      throw EImportError("A quoted cell begins on " + Place(FLineNo) +
                         " and the file ends before its closing quote");
    FJoined += More;
  } while (EndsInQuotedCell(FJoined));
  Line = FJoined;
  return true;
}

void TExportLines::Split(std::string_view Line, TExportLine& Out) {
  SplitExportLine(Line, Out);
  if (!FQuoted || Line.find('"') == std::string_view::npos) return;
  // Room for every unquoted text at once: Out's views must not move.
  FUnquoted.clear();
  // Unquoting only drops characters, so the texts never outgrow Line's size; with that room
  // reserved no append reallocates, and views into FUnquoted for earlier fields stay valid.
  FUnquoted.reserve(Line.size());
  Out.Count = 0;
  size_t At = 0;
  for (;;) {
    const char* const Start = FUnquoted.data() + FUnquoted.size();
    std::string_view Field;
    // "a""b"x\t5 gives a"bx, the text after the closing quote appended untrimmed, then 5; a quote
    // that never closes runs the cell to the line's end.
    if (At < Line.size() && Line[At] == '"') {
      for (++At; At < Line.size(); ++At) {
        if (Line[At] == '"') {
          if (At + 1 < Line.size() && Line[At + 1] == '"')
            ++At;
          else
            break;
        }
        FUnquoted += Line[At];
      }
      // Searching from the closing quote keeps tabs inside the cell from ending it.
      size_t End = Line.find(msgexport::Separator, At);
      if (End == std::string_view::npos) End = Line.size();
      if (At + 1 < End) FUnquoted.append(Line.substr(At + 1, End - At - 1));
      At = End;
      Field =
          std::string_view(Start, static_cast<size_t>(FUnquoted.data() + FUnquoted.size() - Start));
    } else {
      size_t End = Line.find(msgexport::Separator, At);
      if (End == std::string_view::npos) End = Line.size();
      Field = TrimView(Line.substr(At, End - At));
      At = End;
    }
    if (Out.Count < Out.Fields.size()) Out.Fields[Out.Count] = Field;
    ++Out.Count;
    // A line ending in a tab still gets an empty last field on the next pass.
    if (At >= Line.size()) break;
    ++At;  // the tab
  }
}

std::string TExportLines::Place(int LineNo) const {
  const std::string& Name = FLines.FileName();
  return "line " + std::to_string(LineNo) + " of " +
         (NamesStandardStream(Name) ? std::string("standard input") : "\"" + Name + "\"");
}

}  // namespace vellum
