// Import: texts and colours of a message export written into the rows with the same ID.
#include <algorithm>
#include <array>
#include <climits>

#include "app/counttext.h"
#include "app/mainform.h"
#include "app/msgexport.h"
#include "app/msgformat.h"
#include "rtl/convert.h"
#include "rtl/finally.h"
#include "rtl/linereader.h"
#include "support/commutil.h"
#include "support/custdlg.h"

namespace vellum {

namespace {

enum TImportChoice : int32_t { icBoth = 1, icColors = 2, icMessages = 3 };

// A colour field: hexadecimal digits without prefix, of which only the low eight bits count.
int32_t ColorComponent(std::string_view Field, const TExportLines& Lines, int LineNo) {
  uint32_t Value = 0;
  bool Valid = !Field.empty() && Field.size() <= 8;
  for (char C : Field) {
    int Digit = C >= '0' && C <= '9'   ? C - '0'
                : C >= 'a' && C <= 'f' ? C - 'a' + 10
                : C >= 'A' && C <= 'F' ? C - 'A' + 10
                                       : -1;
    if (Digit < 0) Valid = false;
    Value = Value << 4 | static_cast<uint32_t>(Digit & 0xF);
  }
  if (!Valid)
    throw EConvertError("'$" + std::string(Field) + "' is not a valid integer value (" +
                        Lines.Place(LineNo) + ")");
  return static_cast<int32_t>(Value & 0xFF);
}

// Whether an export's header line names field 7 the occurrence: only then is that field read as
// one, since older exports stop at field 6 and a spreadsheet may have added a column of its own.
bool HeaderNamesOccurrence(std::string_view Header) {
  TExportLine Fields;
  SplitExportLine(Header, Fields);
  if (Fields.Count <= static_cast<size_t>(msgexport::OccurrenceField)) return false;
  const std::string_view Title = Fields.Fields[msgexport::OccurrenceField];
  const std::string_view Wanted = msgexport::OccurrenceTitle;
  return std::equal(Title.begin(), Title.end(), Wanted.begin(), Wanted.end(),
                    [](char A, char B) { return (A | 0x20) == B; });
}

std::string Capitalized(std::string Text) {
  if (!Text.empty() && Text[0] >= 'a' && Text[0] <= 'z') Text[0] = static_cast<char>(Text[0] - 32);
  return Text;
}

bool IsBlankLine(std::string_view Line) {
  return std::all_of(Line.begin(), Line.end(), [](unsigned char C) { return C <= ' '; });
}

}  // namespace

void TForm1::btnImportClick() {
  std::string ExportFile;
  if (!FComponents.OpenDialog1->Execute(ExportFile)) return;
  const int32_t Choice =
      CustomDlg(dkNoIcon, "What to import?", "Choose",
                {"Messages and colors", "Colors only", "Messages only"}, 0, clBtnFace);
  if (Choice == 0) return;
  if (HasUnsavedChanges() && !Confirm("Cancel changes?", SCaptionConfirm)) return;

  // The flag stays as it is until the import changes a row or ends: an export that cannot be
  // opened or read leaves the posted changes counted as unsaved.
  mtMsg.Cancel();
  mtMsg.CheckBrowseMode();

  TLineReader Lines = TLineReader::FromFile(ExportFile, FImportEncoding);
  // The current row, by its record ID: a view sorted by message or colour moves rows the import
  // changes.
  const int32_t RowId = mtMsg.RecNo() > 0 ? mtMsg.GetRecordId(mtMsg.RecNo()) : 0;
  TFinally NoteEncoding([&] { NoteImportEncoding(Lines); });
  {
    TFinally Filter([this] { RefreshFilter(); });
    ImportLines(Lines, Choice);
  }
  if (const int RecNo = RowId ? mtMsg.RecNoOfRecordId(RowId) : 0; RecNo > 0) mtMsg.SetRecNo(RecNo);
  SetModified(true);
  ShowStatus(TStatusSection::ssMessage, ImportSummary(FLastImport));
}

std::string ImportSummary(const TImportStats& Stats) {
  const auto WithIds = [](const std::vector<int32_t>& Ids, int Count) {
    std::string Text;
    for (size_t I = 0; I < Ids.size(); ++I) Text += (I ? ", " : "") + std::to_string(Ids[I]);
    if (static_cast<size_t>(Count) > Ids.size()) Text += ", …";
    return " (ID" + std::string(Ids.size() > 1 ? "s " : " ") + Text + ")";
  };
  std::string Text = "Imported " + CountText(Stats.Lines, "line", "lines") + " (" +
                     TextEncodingName(Stats.Encoding) +
                     (Stats.EncodingGuessed ? ", found from the text" : "") +
                     "): " + CountText(Stats.ChangedRows, "row", "rows") + " changed";
  if (Stats.Unmatched > 0)
    Text += "; " + CountText(Stats.Unmatched, "line", "lines") + " without a row" +
            WithIds(Stats.UnmatchedIds, Stats.Unmatched);
  if (Stats.AmbiguousIds > 0)
    Text += "; " + CountText(Stats.AmbiguousIds, "repeated ID", "repeated IDs") +
            " matched by line order, as the export names no occurrence (first " +
            std::to_string(Stats.FirstAmbiguousId) + ")";
  if (Stats.CutMessages > 0)
    Text += "; " + CountText(Stats.CutMessages, "message", "messages") + " cut to " +
            std::to_string(msgformat::MaxTableMessage) + " characters" +
            WithIds({Stats.FirstCutId}, Stats.CutMessages);
  return Text;
}

namespace {

// The rows of an import's step whose values at the end differ from those at the start: a row
// that two lines changed, the second back again, did not change.
int CountChangedRows(const TUndoStep& Step) {
  std::vector<uint32_t> Order(Step.size());
  for (uint32_t I = 0; I < Order.size(); ++I) Order[I] = I;
  std::stable_sort(Order.begin(), Order.end(),
                   [&](uint32_t A, uint32_t B) { return Step[A].RecordId < Step[B].RecordId; });
  int Rows = 0;
  for (size_t First = 0; First < Order.size();) {
    size_t Last = First;
    while (Last + 1 < Order.size() && Step[Order[Last + 1]].RecordId == Step[Order[First]].RecordId)
      ++Last;
    if (!(Step[Order[First]].Before == Step[Order[Last]].After)) ++Rows;
    First = Last + 1;
  }
  return Rows;
}

// What an import's undo step did, as the Edit menu names it.
std::string ImportDescription(const TImportStats& Stats) {
  return "import of " + CountText(Stats.ChangedRows, "row", "rows");
}

}  // namespace

// Each line names its record by ID and occurrence (recordidentity.h): field 7 when the header
// names it and the line has it, else the k-th line of an ID names the k-th record with that ID in
// file order. The record's row is found near where the line before led, and changed as an Edit and
// a Post would, with the post's rule checked. The rows are found and changed in place: an import of
// a million lines must not pay for a cursor move and a post with their buffer copies for each, nor
// for the strings of a line list.
void TForm1::ImportLines(TLineReader& Lines, int32_t Choice) {
  FLastImport = {};
  const bool TakeMessages = Choice == icBoth || Choice == icMessages;
  const bool TakeColors = Choice == icBoth || Choice == icColors;
  bool Changed = false;
  // Every row the import changes, as one step of the undo history, even when it fails part way.
  TUndoStep Step;
  // The row of the last line that found one.
  int Current = mtMsg.RecNo();
  // Where the next line's row most likely is: export lines mostly follow the rows' ID order.
  int Expected = Current + 1;
  // For each ID (by its slot), how many lines without an occurrence named it so far.
  std::vector<int32_t> LinesOfId;
  try {
    mtMsg.DisableControls();
    FLoading = true;
    TFinally Done([this] {
      mtMsg.EnableControls();
      FLoading = false;
    });

    TExportLines Reader(Lines);
    const bool WithOccurrence = HeaderNamesOccurrence(Reader.Header());
    TExportLine Line;
    // Groups found valid, by their low bits: the group set does not change during an import,
    // and a file holds a few dozen groups.
    std::array<int64_t, 64> ValidGroups;
    ValidGroups.fill(INT64_MIN);
    for (std::string_view LineText; Reader.Next(LineText);) {
      const int LineNo = Reader.LineNo();
      if (IsBlankLine(LineText)) continue;
      // Each line stands on its own: nothing is left over from a longer line before it.
      Reader.Split(LineText, Line);
      if (Line.Count < static_cast<size_t>(msgexport::ReadFields))
        throw EImportError(Capitalized(Reader.Place(LineNo)) + " has " +
                           std::to_string(Line.Count) +
                           " fields; the import needs fields 0, 2, 4, 5 and 6 of every line");
      ++FLastImport.Lines;

      int32_t Id;
      const std::string_view IdText = Line.Fields[msgexport::IdField];
      if (!TryStrToInt(IdText, Id))
        throw EConvertError("'" + std::string(IdText) + "' is not a valid integer value (" +
                            Reader.Place(LineNo) + ")");
      const std::string_view Message = Line.Fields[msgexport::MessageField];
      const int32_t Blue = ColorComponent(Line.Fields[msgexport::BlueField], Reader, LineNo);
      const int32_t Green = ColorComponent(Line.Fields[msgexport::GreenField], Reader, LineNo);
      const int32_t Red = ColorComponent(Line.Fields[msgexport::RedField], Reader, LineNo);
      const int32_t Color = Red + Green * 256 + Blue * 65536;

      TRecordKey Key{Id, 0};
      const std::string_view OccurrenceText =
          WithOccurrence && Line.Count > static_cast<size_t>(msgexport::OccurrenceField)
              ? Line.Fields[msgexport::OccurrenceField]
              : std::string_view();
      if (!OccurrenceText.empty()) {
        if (!TryStrToInt(OccurrenceText, Key.Occurrence) || Key.Occurrence < 1)
          throw EConvertError("'" + std::string(OccurrenceText) +
                              "' is not a valid occurrence (a whole number from 1; " +
                              Reader.Place(LineNo) + ")");
      } else if (const size_t Slot = FRecords.SlotOf(Id); Slot != TRecordIndex::NotFound) {
        if (LinesOfId.empty()) LinesOfId.assign(FRecords.Count(), 0);
        Key.Occurrence = ++LinesOfId[Slot];
        if (Key.Occurrence == 1 && FRecords.CountOf(Id) > 1 && FLastImport.AmbiguousIds++ == 0)
          FLastImport.FirstAmbiguousId = Id;
      }
      const int Found =
          Key.Occurrence < 1 ? 0 : mtMsg.RecNoOfOccurrence(mtMsgID, Id, Key.Occurrence, Expected);
      if (Found == 0) {
        NoteUnmatched(Id);
        continue;
      }
      if (TakeMessages) NoteMessageLength(Id, Message);
      // A line out of order leaves the run where it was; two rows in a row start a new run.
      if ((Found >= Expected && Found <= Expected + 1) || Found == Current + 1)
        Expected = Found + 1;
      Current = Found;
      const std::optional<int32_t> Group = StoredInteger(Found, mtMsgGroup);
      int64_t& Valid = ValidGroups[static_cast<uint32_t>(Group.value_or(0)) % ValidGroups.size()];
      if (!Group || Valid != *Group) {
        CheckGroup(Group);
        Valid = *Group;
      }
      const bool NewMessage = TakeMessages && !StoredMessageIs(Found, Message);
      const bool NewColor = TakeColors && StoredInteger(Found, mtMsgColor) != Color;
      if (!NewMessage && !NewColor) continue;
      TRowChange Change{mtMsg.GetRecordId(Found), StoredValues(Found), {}};
      mtMsg.EditInPlace(Found, [&] {
        if (NewMessage) mtMsgMessage->SetAsString(std::string(Message));
        if (NewColor) mtMsgColor->SetAsInteger(Color);
      });
      // A view sorted by message or colour has moved the row to its new place.
      if (mtMsg.GetRecordId(Found) != Change.RecordId)
        Current = mtMsg.RecNoOfRecordId(Change.RecordId);
      Change.After = StoredValues(Current);
      Step.push_back(std::move(Change));
      Changed = true;
      ++FLastImport.ChangedPosts;
    }
  } catch (...) {
    // The rows changed before the failure stay changed; the flag must say so, or quitting
    // would lose them without a question. The cursor goes where the lines led it.
    FLastImport.ChangedRows = CountChangedRows(Step);
    JournalStep(TJournalStepKind::jkImport, Step);
    RowsChanged(Step);
    FHistory.Add(std::move(Step), ImportDescription(FLastImport));
    if (Changed) SetModified(true);
    if (Current > 0) mtMsg.SetRecNo(Current);
    throw;
  }
  FLastImport.ChangedRows = CountChangedRows(Step);
  JournalStep(TJournalStepKind::jkImport, Step);
  RowsChanged(Step);
  FHistory.Add(std::move(Step), ImportDescription(FLastImport));
}

void TForm1::NoteUnmatched(int32_t Id) {
  ++FLastImport.Unmatched;
  if (FLastImport.UnmatchedIds.size() < TImportStats::MaxNamedIds)
    FLastImport.UnmatchedIds.push_back(Id);
}

void TForm1::NoteMessageLength(int32_t Id, std::string_view Message) {
  if (Message.size() <= static_cast<size_t>(mtMsgMessage->Size())) return;
  if (FLastImport.CutMessages++ == 0) FLastImport.FirstCutId = Id;
}

void TForm1::NoteImportEncoding(const TLineReader& Lines) {
  FLastImport.Encoding = Lines.Encoding();
  FLastImport.EncodingGuessed = Lines.EncodingGuessed();
}

}  // namespace vellum
