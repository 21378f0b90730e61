#include "app/viewfilter.h"

#include <algorithm>
#include <climits>

#include "app/counttext.h"
#include "memtbl/memfilter.h"
#include "rtl/codepage.h"
#include "rtl/convert.h"
#include "rtl/errordisplay.h"
#include "rtl/finally.h"

namespace vellum {

namespace {

bool IsBlank(char C) {
  return static_cast<unsigned char>(C) <= ' ';
}

}  // namespace

TViewFilter::TViewFilter(TMemTable& Table, TField* IdField, TField* MessageField)
    : FTable(Table), FIdField(IdField), FMessageField(MessageField) {}

TViewFilter::~TViewFilter() {
  // The table's handler refers to this object.
  try {
    if (Active()) Release();
  } catch (...) {
    // A table that cannot take its handler back is going away with the form.
  }
}

void TViewFilter::Release() {
  if (!FTable.Active()) return;
  // Unfiltered first: without the handler, the expression alone would walk the rows and report
  // every row it cannot decide.
  FTable.SetFiltered(false);
  FTable.SetOnFilterRecord(nullptr);
  FTable.SetFilterText("");
}

bool TViewFilter::Active() const noexcept {
  return !FBarText.empty() ||
         std::any_of(FConditions.begin(), FConditions.end(),
                     [](const TRowTest& Test) { return static_cast<bool>(Test); });
}

void TViewFilter::SetBarText(const std::string& Text) {
  std::string Expression, Folded;
  const size_t Start =
      static_cast<size_t>(std::find_if_not(Text.begin(), Text.end(), IsBlank) - Text.begin());
  if (Start < Text.size() && Text[Start] == '=') {
    // The expression is compiled on its own first: a text that does not compile must leave the
    // table's Filter as it was.
    size_t ExprStart = Start + 1;
    while (ExprStart < Text.size() && IsBlank(Text[ExprStart])) ++ExprStart;
    auto PositionOf = [&](size_t Offset) {
      return static_cast<int32_t>(std::min(ExprStart + Offset, Text.size()) + 1);
    };
    TmtFilterExpression Test(&FTable);
    Test.SetExpression(Text.substr(Start + 1));
    if (Test.Expression().empty())
      throw EFilterError("An expression is expected after \"=\"", PositionOf(0));
    try {
      Test.SetActive(true);
    } catch (const Exception& E) {
      throw EFilterError(E.Message(), PositionOf(Test.ErrorOffset()));
    }
    if (const std::string_view Unread = Test.UnreadText(); !Unread.empty())
      throw EFilterError("Unexpected text after the expression: \"" + std::string(Unread) + "\"",
                         PositionOf(Test.Expression().size() - Unread.size()));
    Expression = Test.Expression();
  } else {
    Folded = Trim(Text);
    const auto& Lower = AnsiCodePage().Lower;
    for (char& C : Folded) C = Lower[static_cast<uint8_t>(C)];
  }
  std::string OldText = std::move(FBarText), OldExpression = std::move(FExpression),
              OldFolded = std::move(FFolded);
  FBarText = Start < Text.size() ? Text : std::string();
  FExpression = std::move(Expression);
  FFolded = std::move(Folded);
  try {
    Apply();
  } catch (...) {
    FBarText = std::move(OldText);
    FExpression = std::move(OldExpression);
    FFolded = std::move(OldFolded);
    Apply();
    throw;
  }
}

void TViewFilter::SetCondition(TFilterCondition Which, TRowTest Test) {
  FConditions[static_cast<int>(Which)] = std::move(Test);
  Apply();
}

void TViewFilter::Refresh() {
  if (Active()) Apply();
}

void TViewFilter::Reordered() {
  if (!Active() || FShownById.empty()) return;
  FShown.clear();
  for (int RecNo = 1, Rows = FTable.RowCount(); RecNo <= Rows; ++RecNo)
    if (ShowsRecordId(FTable.GetRecordId(RecNo))) FShown.push_back(RecNo);
}

void TViewFilter::Suspend() {
  FShown.clear();
  FShownById.clear();
  FUndecided = 0;
  FFirstUndecidedId.clear();
  Release();
}

bool TViewFilter::PlainMatch(std::string_view Text) const {
  const size_t Length = FFolded.size();
  if (Length > Text.size()) return false;
  const auto& Lower = AnsiCodePage().Lower;
  const char First = FFolded[0];
  for (size_t At = 0, Last = Text.size() - Length; At <= Last; ++At) {
    if (Lower[static_cast<uint8_t>(Text[At])] != First) continue;
    size_t K = 1;
    while (K < Length && Lower[static_cast<uint8_t>(Text[At + K])] == FFolded[K]) ++K;
    if (K == Length) return true;
  }
  return false;
}

std::vector<uint8_t> TViewFilter::ExpressionKeeps() {
  const int Rows = FTable.RowCount();
  if (FExpression.empty()) {
    FTable.SetFilterText("");
    return std::vector<uint8_t>(static_cast<size_t>(Rows), 1);
  }
  // The expression alone decides this walk: the handler of the last result would hide rows.
  Release();
  FTable.SetFilterText(FExpression);
  FTable.SetFiltered(true);
  // Going to the first row tested the rows before it, which the walk tests again.
  FUndecided = 0;
  FFirstUndecidedId.clear();
  std::vector<uint8_t> Keeps(static_cast<size_t>(Rows), 0);
  for (FTable.First(); !FTable.Eof(); FTable.Next())
    Keeps[static_cast<size_t>(FTable.CursorIndex())] = 1;
  return Keeps;
}

void TViewFilter::Apply() {
  FUndecided = 0;
  FFirstUndecidedId.clear();
  FShown.clear();
  FShownById.clear();
  if (!FTable.Active()) return;
  FTable.CheckBrowseMode();
  const int Rows = FTable.RowCount();
  const int Current = FTable.RecNo();
  const int32_t CurrentId = Current >= 1 && Current <= Rows ? FTable.GetRecordId(Current) : 0;
  FTable.DisableControls();
  TFinally Enable([this] { FTable.EnableControls(); });
  // A row the expression cannot decide is counted here instead of reported row by row; while
  // it is tested, the fields read that row.
  TErrorDisplayScope Undecided([this](const std::exception&) {
    if (FUndecided++ == 0) FFirstUndecidedId = FIdField->AsString();
  });
  if (!Active()) {
    Release();
    if (Current >= 1) FTable.SetRecNo(Current);
    return;
  }
  const std::vector<uint8_t> Keeps = ExpressionKeeps();
  // Record IDs are issued one apart from some first one; the bounds are taken as they are.
  int32_t MinId = INT32_MAX, MaxId = INT32_MIN;
  for (int RecNo = 1; RecNo <= Rows; ++RecNo) {
    MinId = std::min(MinId, FTable.GetRecordId(RecNo));
    MaxId = std::max(MaxId, FTable.GetRecordId(RecNo));
  }
  FFirstId = MinId;
  FShownById.assign(Rows > 0 ? static_cast<size_t>(int64_t(MaxId) - MinId + 1) : 0, 0);
  for (int RecNo = 1; RecNo <= Rows; ++RecNo) {
    if (!Keeps[static_cast<size_t>(RecNo - 1)]) continue;
    const int32_t Id = FTable.GetRecordId(RecNo);
    if (!FFolded.empty() && !PlainMatch(FTable.RecordText(RecNo, FMessageField))) continue;
    if (!ConditionsHold(Id)) continue;
    FShownById[static_cast<size_t>(int64_t(Id) - FFirstId)] = 1;
    FShown.push_back(RecNo);
  }
  // The table hides what the filter does not show; the expression stays its Filter and runs
  // again only on rows it kept.
  FTable.SetOnFilterRecord([this](TDataSet&, bool& Accept) {
    Accept = ShowsRecordId(FTable.GetRecordId(FTable.CursorIndex() + 1));
  });
  FTable.SetFiltered(true);
  // The current row stays current while it shows.
  if (CurrentId != 0 && Shows(Current)) FTable.SetRecNo(Current);
}

bool TViewFilter::ConditionsHold(int32_t Id) const {
  for (const TRowTest& Test : FConditions)
    if (Test && !Test(Id)) return false;
  return true;
}

bool TViewFilter::Shows(int RecNo) const {
  if (RecNo < 1 || RecNo > FTable.RowCount()) return false;
  if (!Active()) return true;
  return ShowsRecordId(FTable.GetRecordId(RecNo));
}

bool TViewFilter::ShowsRecordId(int32_t Id) const noexcept {
  const int64_t At = int64_t(Id) - FFirstId;
  return At >= 0 && static_cast<uint64_t>(At) < FShownById.size() && FShownById[At];
}

std::string FilterErrorText(const EFilterError& E) {
  return "At character " + std::to_string(E.Position()) + ": " + E.Message();
}

std::string TViewFilter::StatusText() const {
  const size_t Shown = Active() ? FShown.size() : static_cast<size_t>(FTable.RowCount());
  std::string Text = GroupedNumber(static_cast<int64_t>(Shown)) + " of " +
                     CountText(FTable.RowCount(), "row", "rows");
  if (FUndecided > 0)
    Text += "; " +
            (FUndecided == 1
                 ? std::string("1 row could not be tested and is hidden")
                 : std::to_string(FUndecided) + " rows could not be tested and are hidden") +
            " (the first ID " + FFirstUndecidedId + ")";
  return Text;
}

}  // namespace vellum
