// Helpers shared by the TMemTable tests: tables of the editor's shape and small variations,
// and ways to read the row order without moving the cursor.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/datasource.h"
#include "memtbl/memtbl.h"
#include "memtbl/memtbl_internal.h"
#include "rtl/errordisplay.h"

namespace vellum::test {

// Exposes the protected hooks the tests drive directly.
class TTestMemTable : public TMemTable {
 public:
  using TMemTable::BlobSlot;
  using TMemTable::GetRecordSize;
  using TMemTable::InternalHandleException;
  using TMemTable::RowList;

  // The layout of rows and record buffers, which only the table's sources and tests see.
  int BookmarkInfoOffset() const { return TMemTableLayout(*this).BookmarkInfoOffset(); }
  int BlobSlotsOffset() const { return TMemTableLayout(*this).BlobSlotsOffset(); }
  int BufferSize() const { return TMemTableLayout(*this).BufferSize(); }
  const std::vector<uint16_t>& FieldSlotOffsets() const {
    return TMemTableLayout(*this).FieldSlotOffsets();
  }
  int DataAreaSize() const { return TMemTableLayout(*this).DataAreaSize(); }
  uint8_t* FieldSlot(uint8_t* Buffer, const TField* Field) const {
    return TMemTableLayout(*this).FieldSlot(Buffer, Field);
  }
  const uint8_t* FieldSlot(const uint8_t* Buffer, const TField* Field) const {
    return TMemTableLayout(*this).FieldSlot(Buffer, Field);
  }
  // The stored row at Index of the row list, and a row's whole data area to write.
  TMemoryRecord* Row(int Index) const { return TMemTableRows(*this).At(Index); }
  static uint8_t* WideData(TMemoryRecord* Row) { return TMemTableRows::WritableData(Row); }
  uint8_t* WideRow(int Index) const { return WideData(Row(Index)); }
};

// A table whose rows with an odd Group are hidden, through the row-test extension point.
class THidingTable : public TTestMemTable {
 public:
  bool Hiding = true;

 protected:
  bool IsFiltering() override { return Hiding; }
  bool AcceptsCurrentRow() override {
    if (CursorIndex() < 0 || CursorIndex() >= RowCount()) return false;
    Variant Group;
    GetRecordValue(CursorIndex() + 1, "Group", Group);
    return VarIsNull(Group) || VarToInt(Group) % 2 == 0;
  }
};

// Records the scroll events and the dataset-change announcements a data link hears.
struct TEventLog {
  int BeforeScroll = 0, AfterScroll = 0;
  void Attach(TDataSet& DataSet) {
    DataSet.BeforeScroll = [this](TDataSet&) { ++BeforeScroll; };
    DataSet.AfterScroll = [this](TDataSet&) { ++AfterScroll; };
  }
};

// A data link that counts what a grid would hear.
class TCountingLink : public TDataLink {
 public:
  int Changes = 0;

 protected:
  void RecordChanged(TField*) override { ++Changes; }
};

class MemTableTest : public ::testing::Test {
 protected:
  // ID, Group, Message (string 1024), Color: the editor's table.
  std::unique_ptr<TTestMemTable> MakeMsgTable(const std::string& IndexFieldNames = "ID",
                                              bool Open = true) {
    auto T = std::make_unique<TTestMemTable>();
    T->CreateField<TIntegerField>("ID");
    T->CreateField<TIntegerField>("Group");
    T->CreateField<TStringField>("Message", fkData, 1024);
    T->CreateField<TIntegerField>("Color");
    T->SetIndexFieldNames(IndexFieldNames);
    if (Open) T->Open();
    return T;
  }

  // Appends and posts one row; a null ID leaves the field null.
  static void Post(TMemTable& T, std::optional<int> Id, const std::string& Message = "",
                   int Group = 0) {
    T.Append();
    if (Id) T.FieldByName("ID")->SetAsInteger(*Id);
    T.FieldByName("Group")->SetAsInteger(Group);
    if (!Message.empty()) T.FieldByName("Message")->SetAsString(Message);
    T.Post();
  }

  // A field's values in table order, read by record number ("null" for null).
  static std::vector<std::string> Column(TMemTable& T, const std::string& Field = "ID") {
    std::vector<std::string> Result;
    for (int RecNo = 1; RecNo <= T.RowCount(); ++RecNo) {
      Variant V;
      T.GetRecordValue(RecNo, Field, V);
      Result.push_back(VarIsNull(V) ? "null" : VarToStr(V));
    }
    return Result;
  }

  static std::vector<std::string> Strings(std::initializer_list<const char*> Items) {
    return std::vector<std::string>(Items.begin(), Items.end());
  }

  // Posts IDs in the given order (null for std::nullopt), each with its arrival number as text.
  static void PostAll(TMemTable& T, const std::vector<std::optional<int>>& Ids) {
    int Arrival = 0;
    for (const auto& Id : Ids) Post(T, Id, "#" + std::to_string(Arrival++));
  }

  // The ID of the active row.
  static int CurrentId(TMemTable& T) { return T.FieldByName("ID")->AsInteger(); }
};

}  // namespace vellum::test
