// The row store: layout, record IDs, record buffers and field values.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "memtbltest.h"

namespace vellum::test {
namespace {

class MemRecordTest : public MemTableTest {};

TEST_F(MemRecordTest, DataAreaHoldsAFlagAndASlotPerStoredDefinition) {
  struct TCase {
    TFieldType Type;
    int Size;
    int Slot;
  } Cases[] = {
      {ftString, 10, 11},    {ftFixedChar, 3, 4}, {ftSmallint, 0, 2}, {ftWord, 0, 2},
      {ftBoolean, 0, 2},     {ftInteger, 0, 4},   {ftDate, 0, 4},     {ftTime, 0, 4},
      {ftAutoInc, 0, 4},     {ftFloat, 0, 8},     {ftCurrency, 0, 8}, {ftDateTime, 0, 8},
      {ftLargeint, 0, 8},    {ftBCD, 4, 34},      {ftBytes, 6, 6},    {ftVarBytes, 6, 8},
      {ftWideString, 5, 12}, {ftADT, 0, 0},       {ftBlob, 0, 0},     {ftMemo, 0, 0},
  };
  for (const TCase& C : Cases) {
    EXPECT_EQ(TRowLayout::SlotSize(C.Type, C.Size), C.Slot) << FieldTypeName(C.Type);
    EXPECT_EQ(TRowLayout::IsStoredType(C.Type), !IsBlobType(C.Type)) << FieldTypeName(C.Type);
  }
  // The editor's table: three integers and a 1024-byte text.
  auto T = MakeMsgTable();
  EXPECT_EQ(T->DataAreaSize(), 5 + 5 + 1026 + 5);
  EXPECT_EQ(T->FieldSlotOffsets(), (std::vector<uint16_t>{0, 5, 10, 1036}));
  EXPECT_EQ(T->GetRecordSize(), T->DataAreaSize());
  EXPECT_EQ(T->BookmarkInfoOffset(), T->DataAreaSize());
}

TEST_F(MemRecordTest, BlobFieldsTakeNoRoomInTheDataAreaButASlotInTheBuffer) {
  TTestMemTable T;
  T.CreateField<TIntegerField>("A");
  T.CreateField<TMemoField>("Notes");
  T.CreateField<TIntegerField>("B");
  T.Open();
  EXPECT_EQ(T.DataAreaSize(), 10);
  EXPECT_EQ(T.FieldSlotOffsets(), (std::vector<uint16_t>{0, 5, 5}));
  EXPECT_EQ(T.BlobFieldCount(), 1);
  EXPECT_GE(T.BlobSlotsOffset(), T.BookmarkInfoOffset() + 5);
  EXPECT_GE(T.BufferSize(), T.BlobSlotsOffset() + static_cast<int>(sizeof(std::string)));
  T.Append();
  T.FieldByName("A")->SetAsInteger(1);
  T.Post();
  EXPECT_EQ(T.Row(0)->BlobValues().size(), 1u);
}

TEST_F(MemRecordTest, ADataAreaOf65536BytesIsRefused) {
  TTestMemTable T;
  T.CreateField<TStringField>("A", fkData, 40000);
  T.CreateField<TStringField>("B", fkData, 30000);
  EXPECT_THROW(T.Open(), EDatabaseError);
  EXPECT_FALSE(T.Active());
}

// Regression: a negative size was taken at open (the data area could even come out negative)
// and the first write crashed. Sizes no row or buffer can hold are refused, naming the field.
TEST_F(MemRecordTest, ImpossibleSizesAreRefusedAtOpenNamingTheField) {
  struct TCase {
    const char* Name;
    std::function<void(TMemTable&)> Define;
    const char* Message;
  } Cases[] = {
      {"NegativeDefinition",
       [](TMemTable& T) {
         T.FieldDefs().Add("ID", ftInteger);
         T.FieldDefs().Add("Name", ftString, -5);
       },
       "Field 'Name' has a negative size"},
      {"NegativeChildDefinition",
       [](TMemTable& T) { T.FieldDefs().Add("Obj", ftADT)->ChildDefs().Add("Raw", ftBytes, -1); },
       "Field 'Obj.Raw' has a negative size"},
      {"NegativeField", [](TMemTable& T) { T.CreateField<TWideStringField>("Wide", fkData, -3); },
       "Field 'Wide' has a negative size"},
      {"NegativeCalculatedField",
       [](TMemTable& T) {
         T.CreateField<TIntegerField>("ID");
         T.CreateField<TStringField>("Label", fkCalculated, -2);
       },
       "Field 'Label' has a negative size"},
      {"DataAreaPastItsBound",
       [](TMemTable& T) {
         T.FieldDefs().Add("A", ftString, 40000);
         T.FieldDefs().Add("B", ftWideString, 2147483647);
       },
       "Field 'B' does not fit: the stored fields of a row take at most 65535 bytes"},
      {"CalculatedAreaPastItsBound",
       [](TMemTable& T) {
         T.CreateField<TIntegerField>("ID");
         T.CreateField<TStringField>("Huge", fkCalculated, 2147483647);
       },
       "Field 'Huge' does not fit: the calculated fields of a row take at most 1073741824 "
       "bytes"},
  };
  for (const TCase& C : Cases) {
    TMemTable T;
    C.Define(T);
    try {
      T.Open();
      ADD_FAILURE() << C.Name << " opened";
    } catch (const EDatabaseError& E) {
      EXPECT_STREQ(E.what(), C.Message) << C.Name;
    }
    EXPECT_FALSE(T.Active()) << C.Name;
  }
}

// Regression: children of an object definition were numbered from 1 again, so a child shared
// its number, and its value, with a top-level field.
TEST_F(MemRecordTest, ObjectDefinitionsNumberTheirChildrenAfterTheirParent) {
  TMemTable T;
  T.FieldDefs().Add("A", ftInteger);
  TFieldDef* Obj = T.FieldDefs().Add("Obj", ftADT);
  Obj->ChildDefs().Add("X", ftInteger);
  Obj->ChildDefs().Add("Y", ftString, 8);
  T.FieldDefs().Add("B", ftInteger);
  T.Open();
  std::vector<int> Numbers;
  for (const TFieldDef* Def : T.FieldDefList()) Numbers.push_back(Def->FieldNo());
  EXPECT_EQ(Numbers, (std::vector<int>{1, 2, 3, 4, 5}));
  T.Append();
  T.FieldByName("A")->SetAsInteger(1);
  T.FieldByName("Obj.X")->SetAsInteger(2);
  T.FieldByName("Obj.Y")->SetAsString("y");
  T.FieldByName("B")->SetAsInteger(4);
  T.Post();
  T.First();
  EXPECT_EQ(T.FieldByName("A")->AsString(), "1");
  EXPECT_EQ(T.FieldByName("Obj.X")->AsString(), "2");
  EXPECT_EQ(T.FieldByName("Obj.Y")->AsString(), "y");
  EXPECT_EQ(T.FieldByName("B")->AsString(), "4");
}

// Regression: a wide text whose first UTF-16 unit has a zero low byte read as null.
TEST_F(MemRecordTest, AWideTextIsNullOnlyWhenItsFirstUnitIsZero) {
  TMemTable T;
  auto* Wide = T.CreateField<TWideStringField>("W", fkData, 8);
  T.Open();
  const std::u16string Texts[] = {u"\u0100", u"\u4E00\u4E8C", u"\u0400x", u"\u3000", u"A"};
  for (const std::u16string& Text : Texts) {
    T.Append();
    Wide->SetAsWideString(Text);
    T.Post();
    EXPECT_FALSE(Wide->IsNull());
    EXPECT_EQ(Wide->AsWideString(), Text);
    Variant V;
    T.GetRecordValue(T.RecNo(), "W", V);
    EXPECT_FALSE(VarIsNull(V));
  }
  T.Append();
  Wide->SetAsWideString(u"");
  T.Post();
  EXPECT_TRUE(Wide->IsNull());
}

TEST_F(MemRecordTest, RecordIdsCountUpAndStartAgainAfterTheLastRowGoes) {
  auto T = MakeMsgTable("");
  EXPECT_EQ(T->LastRecordId(), INT32_MIN);
  Post(*T, 1);
  Post(*T, 2);
  EXPECT_EQ(T->Row(0)->RecordId(), -2147483647);
  EXPECT_EQ(T->Row(1)->RecordId(), -2147483646);
  T->First();
  T->Delete();
  Post(*T, 3);  // IDs keep growing while rows remain
  EXPECT_EQ(T->Row(1)->RecordId(), -2147483645);
  T->First();
  T->Delete();
  T->Delete();
  EXPECT_EQ(T->RowCount(), 0);
  EXPECT_EQ(T->LastRecordId(), INT32_MIN);
  Post(*T, 4);
  EXPECT_EQ(T->Row(0)->RecordId(), -2147483647);
}

TEST_F(MemRecordTest, DetachedAndReattachedRows) {
  auto T = MakeMsgTable("");
  auto* Row = new TMemoryRecord(T.get(), false);  // attached, not placed
  EXPECT_EQ(Row->Table(), T.get());
  EXPECT_NE(Row->Data(), nullptr);
  EXPECT_EQ(Row->Position(), -1);
  Row->AttachTo(nullptr);
  EXPECT_EQ(Row->Table(), nullptr);
  EXPECT_EQ(Row->Data(), nullptr);
  Row->AttachTo(T.get());  // placed at the end with a new ID
  EXPECT_EQ(Row->Position(), 0);
  EXPECT_EQ(Row->RecordId(), -2147483647);
  delete Row;  // a listed row leaves its table when destroyed
  EXPECT_EQ(T->RowCount(), 0);

  // A row attached without a place outlives its table, detached.
  auto Other = MakeMsgTable("");
  std::unique_ptr<TMemoryRecord> Kept(new TMemoryRecord(Other.get(), false));
  Other.reset();
  EXPECT_EQ(Kept->Table(), nullptr);
  EXPECT_EQ(Kept->Data(), nullptr);
}

TEST_F(MemRecordTest, AnEmptyTextReadsAsNull) {
  auto T = MakeMsgTable("");
  Post(*T, 1, "x");
  // Flag 1 and an empty text, as a stored row may hold.
  uint8_t* Slot = T->FieldSlot(T->WideRow(0), T->FieldByName("Message"));
  ASSERT_NE(Slot, nullptr);
  Slot[1] = 0;
  T->Resync(0);
  EXPECT_EQ(Slot[0], 1);
  EXPECT_TRUE(T->FieldByName("Message")->IsNull());
  EXPECT_EQ(T->FieldByName("Message")->AsString(), "");
  EXPECT_TRUE(VarIsNull(T->FieldByName("Message")->AsVariant()));
}

TEST_F(MemRecordTest, ATextSlotIsReadOnlyWithinItsSlot) {
  // A slot filled to its last byte without a terminator, and the bytes after it non-zero.
  TTestMemTable T;
  T.CreateField<TStringField>("S", fkData, 4);
  T.CreateField<TIntegerField>("N");
  T.Open();
  T.Append();
  T.FieldByName("N")->SetAsInteger(0x41414141);
  T.Post();
  uint8_t* Slot = T.FieldSlot(T.WideRow(0), T.FieldByName("S"));
  Slot[0] = 1;
  std::memset(Slot + 1, 'z', 5);
  T.Resync(0);
  EXPECT_EQ(T.FieldByName("S")->AsString(), "zzzz");
  Variant V;
  T.GetRecordValue(1, "S", V);
  EXPECT_EQ(VarToStr(V), "zzzz");
  // Index order over such slots compares the bounded texts.
  T.SetIndexFieldNames("S");
  T.Append();
  T.FieldByName("S")->SetAsString("zzzy");
  T.Post();
  EXPECT_EQ(Column(T, "S"), Strings({"zzzy", "zzzz"}));
}

TEST_F(MemRecordTest, ATextIsReadInPlaceAsACopyWouldReadIt) {
  // AsString and AsVariant read a text where the table keeps it; AsStringView copies it into
  // the field. Both must give the same text in every state that selects a buffer.
  auto T = std::make_unique<TTestMemTable>();
  T->CreateField<TIntegerField>("ID");
  TField* Message = T->CreateField<TStringField>("Message", fkData, 1024);
  TField* Code = T->CreateField<TStringField>("Code", fkData, 4, ftFixedChar);
  TField* Wide = T->CreateField<TWideStringField>("Wide", fkData, 8);
  TField* Seen = T->CreateField<TStringField>("Seen", fkCalculated, 1030);
  T->OnCalcFields = [&](TDataSet&) { Seen->SetAsString("<" + Message->AsString() + ">"); };
  T->SetIndexFieldNames("ID");
  T->Open();
  auto* Text = static_cast<TStringField*>(Message);
  const std::string Long(1024, 'L');
  const std::vector<std::string> Texts = {"", "a", "42", "T", Long, std::string(1023, 'k')};
  for (size_t I = 0; I < Texts.size(); ++I) {
    T->Append();
    T->FieldByName("ID")->SetAsInteger(static_cast<int>(I));
    if (!Texts[I].empty()) Message->SetAsString(Texts[I]);
    Code->SetAsString("ab");
    Wide->SetAsString("wide");
    T->Post();
  }
  int Row = 0;
  for (T->First(); !T->Eof(); T->Next(), ++Row) {
    SCOPED_TRACE(Row);
    const std::string Copied(Text->AsStringView());
    EXPECT_EQ(Message->AsString(), Copied);
    EXPECT_EQ(Message->AsString(), Texts[static_cast<size_t>(Row)]);
    EXPECT_EQ(VarIsNull(Message->AsVariant()), Copied.empty());
    EXPECT_EQ(Seen->AsString(), "<" + Copied + ">");
    EXPECT_EQ(Code->AsString(), "ab");
    EXPECT_EQ(Wide->AsString(), "wide");
  }
  // Conversions read the same text.
  T->Locate("ID", Variant(2), {});
  EXPECT_EQ(Message->AsInteger(), 42);
  T->Locate("ID", Variant(3), {});
  EXPECT_TRUE(Message->AsBoolean());

  // Editing: the edit buffer, not the stored row; inside OnValidate, the value being written.
  std::vector<std::string> Validated;
  Message->OnValidate = [&](TField& F) { Validated.push_back(F.AsString()); };
  T->First();
  T->Edit();
  Message->SetAsString("edited");
  EXPECT_EQ(Message->AsString(), "edited");
  EXPECT_EQ(Seen->AsString(), "<edited>");  // calculated again from the edit buffer
  Variant Stored;
  T->GetRecordValue(1, "Message", Stored);
  EXPECT_TRUE(VarIsNull(Stored));
  T->Post();
  EXPECT_EQ(Validated, Strings({"edited"}));
  EXPECT_EQ(Seen->AsString(), "<edited>");
  T->GetRecordValue(1, "Message", Stored);
  EXPECT_EQ(VarToStr(Stored), "edited");

  // A slot whose text runs to its last byte is cut there, read in place or copied.
  uint8_t* Slot = T->FieldSlot(T->WideRow(1), Code);
  std::memset(Slot + 1, 'z', 5);
  T->Resync(0);
  T->Locate("ID", Variant(1), {});
  EXPECT_EQ(Code->AsString(), "zzzz");
  EXPECT_EQ(std::string(static_cast<TStringField*>(Code)->AsStringView()), "zzzz");
  T->Close();
  EXPECT_TRUE(Message->AsString().empty());
}

TEST_F(MemRecordTest, WritesOutsideTheEditingStatesAreRefused) {
  auto T = MakeMsgTable("");
  Post(*T, 1);
  try {
    T->FieldByName("Group")->SetAsInteger(5);
    FAIL();
  } catch (const EDatabaseError& E) {
    EXPECT_STREQ(E.what(), "Таблица не находится в режиме редактирования или вставки");
  }
  T->FieldByName("Group")->SetReadOnly(true);
  T->FieldByName("Group")->SetDisplayLabel("Группа");
  T->Edit();
  try {
    T->FieldByName("Group")->SetAsInteger(5);
    FAIL();
  } catch (const EDatabaseError& E) {
    EXPECT_STREQ(E.what(), "Поле 'Группа' не может быть изменено");
  }
  T->Cancel();
  // Closed: nothing to read.
  T->Close();
  EXPECT_TRUE(T->FieldByName("ID")->IsNull());
}

TEST_F(MemRecordTest, WritingAFieldValidatesThenAnnouncesTheChange) {
  auto T = MakeMsgTable("");
  int Validated = 0, Changed = 0;
  std::vector<std::string> Seen;
  TField* Group = T->FieldByName("Group");
  Group->OnValidate = [&](TField& F) {
    ++Validated;
    Seen.push_back(F.IsNull() ? "null" : F.AsString());  // the new value, before it is stored
  };
  Group->OnChange = [&](TField&) { ++Changed; };
  T->Append();
  Group->SetAsInteger(9);
  EXPECT_EQ(Validated, 1);
  EXPECT_EQ(Changed, 1);
  EXPECT_TRUE(T->Modified());
  Group->Clear();
  EXPECT_TRUE(Group->IsNull());
  EXPECT_EQ(Seen, Strings({"9", "null"}));
  T->Post();
  EXPECT_EQ(Column(*T, "Group"), Strings({"null"}));
}

TEST_F(MemRecordTest, AutoIncrementAdvancesForEveryInitialisedRowEvenWhenCancelled) {
  TTestMemTable T;
  T.CreateField<TAutoIncField>("Key");
  T.CreateField<TAutoIncField>("Twin");
  T.CreateField<TIntegerField>("N");
  T.Open();
  EXPECT_EQ(T.NextAutoInc(), 1);
  T.Append();
  EXPECT_EQ(T.FieldByName("Key")->AsInteger(), 1);
  EXPECT_EQ(T.FieldByName("Twin")->AsInteger(), 1);  // one value per row
  T.Cancel();
  EXPECT_EQ(T.NextAutoInc(), 2);
  T.Append();
  T.Post();
  EXPECT_EQ(T.FieldByName("Key")->AsInteger(), 2);
  T.Close();
  T.Open();
  EXPECT_EQ(T.NextAutoInc(), 1);
}

TEST_F(MemRecordTest, CalculatedFieldsLiveInTheBufferNotInTheRow) {
  auto T = std::make_unique<TTestMemTable>();
  T->CreateField<TIntegerField>("ID");
  TField* Double = T->CreateField<TIntegerField>("Double", fkCalculated);
  T->OnCalcFields = [&](TDataSet& D) {
    if (!D.FieldByName("ID")->IsNull()) Double->SetAsInteger(2 * D.FieldByName("ID")->AsInteger());
  };
  T->Open();
  EXPECT_EQ(T->DataAreaSize(), 5);
  EXPECT_EQ(T->BookmarkInfoOffset(), 5 + 5);
  T->AppendRecord({21});
  EXPECT_EQ(Double->AsInteger(), 42);
  Variant V;
  EXPECT_THROW(T->GetRecordValue(1, "Double", V), Exception);
}

}  // namespace
}  // namespace vellum::test
