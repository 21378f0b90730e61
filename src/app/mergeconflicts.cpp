/*
 * Writes a merge's conflicts as a tab-separated UTF-8 file: the byte-order mark, the header, then
 * one line per entry of Result.Conflicts, in the order it holds them. Each line starts with the
 * export's fields for the conflict's result key and row, then quoted cells: the conflict text,
 * MINE's and THEIRS's message, group and colour in turn, and each side's carried fields in
 * conflict. Records are decoded into one reused message per side, so the pointers the helpers get
 * hold only until the next conflict is decoded.
 */
#include "app/mergeconflicts.h"

#include <string>
#include <string_view>

#include "app/msgexport.h"
#include "rtl/linereader.h"

namespace vellum {

namespace {

void Append(TMemoryStream& Out, std::string_view Text) {
  Out.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
}

// The row fields of one side's record, or empty columns for a side that lacks it.
std::string RowColumn(const TMsg* Msg, TMsgField Field) {
  // A side without the record still gets its cell, empty, so that the columns after it keep their
  // places.
  return Msg ? EscapedText(MsgFieldText(*Msg, Field)) : std::string();
}

std::string CarriedColumn(const TMsg* Msg, TMsgFieldSet Fields) {
  std::string Text;
  if (!Msg) return Text;
  Fields.ForEach([&](TMsgField Field) {
    // Message, group and colour have columns of their own; only the carried fields in conflict go
    // here, as "FIELD=VALUE; FIELD=VALUE".
    if (IsRowField(Field)) return;
    if (!Text.empty()) Text += "; ";
    Text += MsgFieldName(Field);
    Text += '=';
    Text += EscapedText(MsgFieldText(*Msg, Field));
  });
  return Text;
}

std::string ConflictText(const TMergeConflict& Conflict) {
  std::string Text = MergeConflictReason(Conflict.Kind);
  // A conflict that names no fields is its reason alone, with no colon after it.
  if (Conflict.Fields.Empty()) return Text;
  Text += ": ";
  bool First = true;
  Conflict.Fields.ForEach([&](TMsgField Field) {
    if (!First) Text += ", ";
    First = false;
    Text += MsgFieldName(Field);
  });
  return Text;
}

}  // namespace

void WriteMergeConflicts(TMemoryStream& Out, const TMergeResult& Result, TMsgFileRecords& Mine,
                         TMsgFileRecords& Theirs) {
  TMsg MineMsg, TheirsMsg;
  const auto Sides = [&](const TMergeConflict& Conflict, const TMsg*& OfMine,
                         const TMsg*& OfTheirs) {
    // A side is decoded only when the conflict names a record on it; a NotFound side stays null.
    OfMine = OfTheirs = nullptr;
    if (Conflict.Mine != TRecordIndex::NotFound) {
      Mine.Decode(Conflict.Mine, MineMsg);
      OfMine = &MineMsg;
    }
    if (Conflict.Theirs != TRecordIndex::NotFound) {
      Theirs.Decode(Conflict.Theirs, TheirsMsg);
      OfTheirs = &TheirsMsg;
    }
  };
  // The row a line shows in the export's columns.
  const auto RowOf = [](const TMergeConflict& Conflict, const TMsg* OfMine, const TMsg* OfTheirs) {
    // A record the result keeps shows the result's row; otherwise THEIRS's record as it was read,
    // or MINE's when THEIRS lacks it.
    if (Conflict.InResult)
      return TMsgRowValues{Conflict.Result.Message, Conflict.Result.Group, Conflict.Result.Color};
    return UneditedRowValues(OfTheirs ? *OfTheirs : *OfMine);
  };

  constexpr TExportEncoding Encoding = TExportEncoding::Utf8;
  const std::string_view LineEnd = ExportLineEnd(Encoding);
  Append(Out, Utf8ByteOrderMark);
  Append(Out, MergeConflictsHeader);
  Append(Out, LineEnd);
  for (const TMergeConflict& Conflict : Result.Conflicts) {
    const TMsg *OfMine, *OfTheirs;
    Sides(Conflict, OfMine, OfTheirs);
    AppendExportFields(Out, Conflict.ResultKey, RowOf(Conflict, OfMine, OfTheirs), Encoding);
    std::string Columns;
    // Each a cell the import's reader passes over whole, whatever its text holds.
    const auto Column = [&](const std::string& Text) {
      Columns += msgexport::Separator;
      Columns += QuotedCell(Text);
    };
    Column(ConflictText(Conflict));
    for (TMsgField Field : {TMsgField::Message, TMsgField::Group, TMsgField::Color}) {
      Column(RowColumn(OfMine, Field));
      Column(RowColumn(OfTheirs, Field));
    }
    Column(CarriedColumn(OfMine, Conflict.Fields));
    Column(CarriedColumn(OfTheirs, Conflict.Fields));
    Append(Out, Columns);
    Append(Out, LineEnd);
  }
}

}  // namespace vellum
