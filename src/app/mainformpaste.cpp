// Paste: export lines onto the records with the same ID and occurrence, as one undo step.
#include <algorithm>

#include "app/mainform.h"
#include "app/msgexport.h"
#include "rtl/convert.h"

namespace vellum {

namespace {

// One pasted line, read and checked.
struct TPastedLine {
  TRecordKey Key;  // Occurrence 0: the line has none
  std::string_view Message;
  int32_t Color = 0;
};

bool IsBlank(std::string_view Line) {
  return std::all_of(Line.begin(), Line.end(), [](unsigned char C) { return C <= ' '; });
}

bool SameIgnoringAsciiCase(std::string_view A, std::string_view B) {
  return std::equal(A.begin(), A.end(), B.begin(), B.end(),
                    [](char X, char Y) { return (X | 0x20) == (Y | 0x20); });
}

// The export's header, as CopyRows and the export write it: its first field names the ID.
bool IsHeader(const TExportLine& Line) {
  return Line.Count > 0 && SameIgnoringAsciiCase(Line.Fields[msgexport::IdField], "id");
}

[[noreturn]] void Refuse(int LineNo, const std::string& Why) {
  throw EImportError("Line " + std::to_string(LineNo) + " of the pasted text is not a line of " +
                     "the export: " + Why + ". Nothing was pasted");
}

bool HexByte(std::string_view Field, int32_t& Value) {
  if (Field.empty() || Field.size() > 2) return false;
  Value = 0;
  for (const char C : Field) {
    const int Digit = C >= '0' && C <= '9'   ? C - '0'
                      : C >= 'a' && C <= 'f' ? C - 'a' + 10
                      : C >= 'A' && C <= 'F' ? C - 'A' + 10
                                             : -1;
    if (Digit < 0) return false;
    Value = Value * 16 + Digit;
  }
  return true;
}

TPastedLine ReadLine(const TExportLine& Line, int LineNo, size_t MaxMessage) {
  if (Line.Count < static_cast<size_t>(msgexport::ReadFields))
    Refuse(LineNo, "it has " + std::to_string(Line.Count) + " fields, and a line needs " +
                       std::to_string(msgexport::ReadFields) + " or more");
  TPastedLine Result;
  const std::string_view IdText = Line.Fields[msgexport::IdField];
  if (!TryStrToInt(IdText, Result.Key.ID))
    Refuse(LineNo, "its ID \"" + std::string(IdText) + "\" is not a whole number");
  Result.Message = Line.Fields[msgexport::MessageField];
  if (Result.Message.size() > MaxMessage)
    Refuse(LineNo, "its message has " + std::to_string(Result.Message.size()) +
                       " characters, more than the " + std::to_string(MaxMessage) +
                       " a message holds");
  int32_t Blue, Green, Red;
  if (!HexByte(Line.Fields[msgexport::BlueField], Blue) ||
      !HexByte(Line.Fields[msgexport::GreenField], Green) ||
      !HexByte(Line.Fields[msgexport::RedField], Red))
    Refuse(LineNo, "its colour fields 4 to 6 are not two hexadecimal digits each");
  Result.Color = Red + Green * 256 + Blue * 65536;
  Result.Key.Occurrence = 0;
  if (Line.Count > static_cast<size_t>(msgexport::OccurrenceField)) {
    const std::string_view Text = Line.Fields[msgexport::OccurrenceField];
    if (!Text.empty() && (!TryStrToInt(Text, Result.Key.Occurrence) || Result.Key.Occurrence < 1))
      Refuse(LineNo, "its occurrence \"" + std::string(Text) + "\" is not a whole number from 1");
  }
  return Result;
}

}  // namespace

TPasteStats TForm1::PasteRows(std::string_view Text) {
  mtMsg.CheckBrowseMode();
  // Every line is read and checked before any row changes.
  std::vector<TPastedLine> Lines;
  const size_t MaxMessage = static_cast<size_t>(mtMsgMessage->Size());
  TExportLine Fields;
  int LineNo = 0;
  for (size_t Start = 0; Start <= Text.size();) {
    size_t End = Text.find('\n', Start);
    if (End == std::string_view::npos) End = Text.size();
    std::string_view Line = Text.substr(Start, End - Start);
    if (!Line.empty() && Line.back() == '\r') Line.remove_suffix(1);
    Start = End + 1;
    ++LineNo;
    if (IsBlank(Line)) continue;
    SplitExportLine(Line, Fields);
    if (Lines.empty() && LineNo == 1 && IsHeader(Fields)) continue;
    Lines.push_back(ReadLine(Fields, LineNo, MaxMessage));
  }

  TPasteStats Stats;
  Stats.Lines = static_cast<int>(Lines.size());
  TUndoStep Step;
  std::vector<int> Hints;
  // For each ID (by its slot), how many lines without an occurrence named it so far.
  std::vector<int32_t> LinesOfId;
  // The row after the last line's: pasted lines mostly follow the rows' order.
  int Hint = 0;
  for (const TPastedLine& Line : Lines) {
    TRecordKey Key = Line.Key;
    if (Key.Occurrence == 0) {
      const size_t Slot = FRecords.SlotOf(Key.ID);
      if (Slot == TRecordIndex::NotFound) {
        ++Stats.Unmatched;
        continue;
      }
      if (LinesOfId.empty()) LinesOfId.assign(FRecords.Count(), 0);
      Key.Occurrence = ++LinesOfId[Slot];
    }
    // The load made the rows in file order: the k-th row of an ID in arrival order is the k-th
    // record of that ID, whatever the table's order.
    const int RecNo = mtMsg.RecNoOfOccurrence(mtMsgID, Key.ID, Key.Occurrence, Hint);
    if (RecNo == 0) {
      ++Stats.Unmatched;
      continue;
    }
    Hint = RecNo + 1;
    TRowChange& Change =
        Step.emplace_back(TRowChange{mtMsg.GetRecordId(RecNo), StoredValues(RecNo), {}});
    Change.After = Change.Before;
    Change.After.Message = std::string(Line.Message);
    Change.After.Color = Line.Color;
    Hints.push_back(RecNo);
  }
  Stats.Changed = ApplyChanges(std::move(Step), Hints, "paste of");
  return Stats;
}

}  // namespace vellum
