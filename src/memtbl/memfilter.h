// The two helpers through which a TMemTable filters its rows: TmtFilterExpression, an
// expression over the table's fields and its master's current row, and TmtDataLink, the link
// that tells the table when its master dataset opens, closes, moves or is about to post.
//
// A table owns one TmtFilterExpression for its Filter text, one for its MasterFields condition
// and its TmtDataLink; each of them refers back to the table without owning it and must not
// outlive it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/datasource.h"
#include "memtbl/filtexpr.h"
#include "memtbl/rowlayout.h"

namespace vellum {

class TMemTable;

// Identifiers are the table's own fields (read from the row the table is testing); named
// parameters (":Name") are the fields of the master dataset, the DataSet of the DataSource of
// the table's master link, read from that dataset's current row at the time of each run.
class TmtFilterExpression : public TdsFilterExpression {
 public:
  // Table is not owned and must outlive the expression.
  explicit TmtFilterExpression(TMemTable* Table);

  TMemTable* Table() const noexcept { return FTable; }

  // Discards the remembered field places along with the program (the fields and their places
  // may differ by the next compile).
  void SetActive(bool Flag) override;
  // While the table tests a row in place, a plain field of a simple stored type (the integers,
  // large integers, floats and texts) is read straight from the row's slot, with the value and
  // null the field itself would give (a text is pushed where it lies, as nothing changes the
  // row during the run); every other identifier as TdsFilterExpression reads it.
  bool IsIdentNull(int32_t Index) override;
  void PushIdentValue(int32_t Index) override;
  // The row test: EvaluateAsBoolean's answer. A program that begins by comparing an integer
  // field with an integer literal, and ends at once when they differ (the condition alone, or
  // the first operand of an AND chain that makes up the whole text), answers the rows it ends
  // for from the row in place without running, as nothing it would do there has any effect.
  bool EvaluateRow();
  // Asks the processor to start loading, in Row (a row's data area), the slot this program
  // read first, once it has read one straight from a row.
  void PrefetchSlots(const uint8_t* Row) const noexcept;
  // -1 without a master dataset, or when it has no field of that name; else the field's Index.
  int32_t GetParamIndex(const std::string& Name) override;
  // Both read the master field at Index. A master that is gone or has lost the field since the
  // text was compiled raises EEvalError (SMasterFieldGone).
  void PushParamValue(int32_t Index) override;
  bool IsParamNull(int32_t Index) override;

 private:
  // How one identifier is read from a row's data area.
  enum class TSlotRead : uint8_t { Unknown, Field, Int32, Int16, UInt16, Int64, Float, Text };
  struct TIdentSlot {
    TSlotRead Read = TSlotRead::Unknown;
    const TFieldSlot* Field = nullptr;  // the field's place in the table's rows
    int Limit = 0;                      // texts: the most characters a value has
    bool ByteAfterLimitInSlot = false;  // texts: the byte at Limit still lies within the slot
  };

  // The comparison a program begins with (see EvaluateRow), learnt when it is compiled.
  struct TLeadingTest {
    bool Known = false;   // the program begins so
    bool Whole = false;   // the comparison is the whole program
    uint8_t Ident = 0;    // the field's identifier index
    int32_t Literal = 0;  // the number it is compared with
  };

  void LearnLeadingTest();
  const TRowLayout& Layout() const noexcept;
  TDataSet* MasterDataSet() const;
  TField* MasterField(int32_t Index) const;
  // The row the table is testing in place, nullptr when field reads go through a buffer.
  const uint8_t* RowInPlace() const noexcept;
  const TIdentSlot& IdentSlot(int32_t Index) {
    // Every row of a walk asks again: the slot is learnt at the first ask only.
    const size_t At = static_cast<size_t>(Index);
    if (At < FIdentSlots.size() && FIdentSlots[At].Read != TSlotRead::Unknown)
      return FIdentSlots[At];
    return LearnIdentSlot(Index);
  }
  const TIdentSlot& LearnIdentSlot(int32_t Index);

  TMemTable* FTable;
  std::vector<TIdentSlot> FIdentSlots;  // by identifier index, learnt as the program runs
  std::vector<int> FReadOffsets;        // the cache lines PrefetchSlots loads
  TLeadingTest FLeadingTest;
};

// The master link of a TMemTable (its MasterSource). Keeps the detail table in step with the
// master: a refresh when the master opens, closes or moves to another row (not when one of its
// fields changes), and the detail's pending edit posted or cancelled before the master posts,
// cancels or moves.
class TmtDataLink : public TDetailDataLink {
 public:
  // DetailTable is not owned; the table owns the link.
  explicit TmtDataLink(TMemTable* DetailTable) : FDetailTable(DetailTable) {}

  TMemTable* DetailTable() const noexcept { return FDetailTable; }
  TDataSet* GetDetailDataSet() override;

 protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void RecordChanged(TField* Field) override;

 private:
  TMemTable* FDetailTable;
};

// Raised by a master parameter read after the master dataset or its field went away.
inline constexpr const char* SMasterFieldGone = "master field not available";

}  // namespace vellum
