// TViewFilter: the window's one filter over the message table. The filter bar's text and the
// conditions other features set (the checks' "Rows with findings", and any later one) may hold
// it; a row shows when every one that is set holds for it. The conditions combine here instead
// of each replacing the others' Filter.
//
// The bar's text is either plain text, shown rows being those whose message contains it
// ignoring case by the code page's rules, or "=" and an evaluator expression over the table's
// fields (ID, Group, Color, Message), applied as the table's own Filter. A row on which the
// expression cannot be decided (an error while testing it) does not show; the filter counts
// such rows and keeps the first one's ID instead of reporting each. Whichever conditions are
// set, the table is Filtered, its OnFilterRecord hides exactly the rows the filter does not
// show, and ShownRecNos lists the rest.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "memtbl/memtbl.h"
#include "rtl/exception.h"

namespace vellum {

// A bar text that does not compile. Position is the character (from 1) in the bar's text
// where compiling stopped.
class EFilterError : public Exception {
 public:
  EFilterError(const std::string& Message, int32_t Position)
      : Exception(Message), FPosition(Position) {}
  int32_t Position() const noexcept { return FPosition; }
  const char* ClassName() const noexcept override { return "EFilterError"; }

 private:
  int32_t FPosition;
};

// E as the filter bar shows it: where compiling stopped, then why.
std::string FilterErrorText(const EFilterError& E);

// The conditions other features set, each a test of a row by the record ID the table gave it
// (TMemTable::GetRecordId); an empty test is no condition. A new condition is a value here
// (before fcCount, which counts them) and the feature's call of SetCondition.
enum class TFilterCondition { fcFindings, fcDifferences, fcCount };
using TRowTest = std::function<bool(int32_t RowId)>;

class TViewFilter {
 public:
  // Table, and its ID and Message fields, must outlive the filter; the filter must be cleared
  // (or destroyed) before the table closes. It owns the table's Filter, Filtered and
  // OnFilterRecord while any condition is set.
  TViewFilter(TMemTable& Table, TField* IdField, TField* MessageField);
  ~TViewFilter();
  TViewFilter(const TViewFilter&) = delete;
  TViewFilter& operator=(const TViewFilter&) = delete;

  // The bar's text; blank clears the bar's condition. A text beginning with "=" that does not
  // compile throws EFilterError, leaving the table, the shown rows and the bar's condition as
  // they were.
  void SetBarText(const std::string& Text);
  const std::string& BarText() const noexcept { return FBarText; }
  void SetCondition(TFilterCondition Which, TRowTest Test);
  // Tests every row again (after the rows' values changed, or a condition's test answers
  // otherwise) and shows the result.
  void Refresh();
  // The rows took another order (their values unchanged): the same rows show, at their new
  // record numbers, without testing any row again.
  void Reordered();
  // Lets the table show every row, its Filter and handler taken back, until the next Refresh,
  // the conditions kept: for a load, whose new rows the last result knows nothing of.
  void Suspend();

  // Whether any condition is set.
  bool Active() const noexcept;
  // While a condition is set: the record numbers of the shown rows, in table order.
  const std::vector<int>& ShownRecNos() const noexcept { return FShown; }
  bool Shows(int RecNo) const;
  int TotalRows() const noexcept { return FTable.RowCount(); }
  // The rows the bar's expression could not decide at the last test, and the first one's ID.
  size_t UndecidedRows() const noexcept { return FUndecided; }
  const std::string& FirstUndecidedId() const noexcept { return FFirstUndecidedId; }
  // "N of M rows", and when rows could not be decided, how many and the first ID.
  std::string StatusText() const;

 private:
  // The rows the bar's expression keeps (set as the table's Filter), by row index; every row
  // when there is no expression.
  std::vector<uint8_t> ExpressionKeeps();
  void Apply();
  bool PlainMatch(std::string_view Message) const;
  bool ConditionsHold(int32_t Id) const;
  // The table unfiltered, its Filter and handler taken back.
  void Release();
  bool ShowsRecordId(int32_t Id) const noexcept;

  TMemTable& FTable;
  TField* FIdField;
  TField* FMessageField;
  std::string FBarText;
  std::string FExpression;  // the bar's expression, without its "="
  std::string FFolded;      // the bar's plain text, case folded
  std::array<TRowTest, static_cast<size_t>(TFilterCondition::fcCount)> FConditions;
  // By the row's record ID, from FFirstId: whether it shows.
  std::vector<uint8_t> FShownById;
  int32_t FFirstId = 0;
  std::vector<int> FShown;
  size_t FUndecided = 0;
  std::string FFirstUndecidedId;
};

}  // namespace vellum
