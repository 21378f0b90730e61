/*
 * Tests field conversions, storage sizes, range and format checks, null handling, field events and
 * blob closing on the in-memory test dataset, plus object fields, field definitions and
 * SameFieldName. The fixture creates one field of each kind, opens the dataset and appends a row,
 * so each test works on a fresh null row in insert state and can set values without calling Edit.
 * The table-driven tests pair a field with input and expected output, and stream the field name so
 * a failure names its case.
 */
#include "db/fields.h"

#include <gtest/gtest.h>

#include <cstring>

#include "arraydataset.h"
#include "rtl/convert.h"

namespace vellum {
namespace {

using test::TArrayDataSet;

// One dataset with a field of every kind, open and editing its only row.
class FieldsTest : public ::testing::Test {
 protected:
  FieldsTest() {
    // Str holds 8 characters; Fixed has size 4 and passes ftFixedChar as its type.
    Str = DS.CreateField<TStringField>("Str", fkData, 8);
    Fixed = DS.CreateField<TStringField>("Fixed", fkData, 4, ftFixedChar);
    Wide = DS.CreateField<TWideStringField>("Wide", fkData, 6);
    Small = DS.CreateField<TSmallintField>("Small");
    Int = DS.CreateField<TIntegerField>("Int");
    Word = DS.CreateField<TWordField>("Word");
    Auto = DS.CreateField<TAutoIncField>("Auto");
    Large = DS.CreateField<TLargeintField>("Large");
    Bool = DS.CreateField<TBooleanField>("Bool");
    Float = DS.CreateField<TFloatField>("Float");
    Curr = DS.CreateField<TCurrencyField>("Curr");
    Bcd = DS.CreateField<TBCDField>("Bcd");
    DateF = DS.CreateField<TDateField>("DateF");
    TimeF = DS.CreateField<TTimeField>("TimeF");
    Stamp = DS.CreateField<TDateTimeField>("Stamp");
    // Bytes is fixed at 3 bytes, while VarBytes holds up to 5 bytes behind a length prefix.
    Bytes = DS.CreateField<TBytesField>("Bytes", fkData, 3);
    VarBytes = DS.CreateField<TVarBytesField>("VarBytes", fkData, 5);
    Memo = DS.CreateField<TMemoField>("Memo");
    DS.Open();
    // Append leaves the only row in insert state with every field null.
    DS.Append();
  }

  TArrayDataSet DS;
  TField *Str, *Fixed, *Wide, *Small, *Int, *Word, *Auto, *Large, *Bool, *Float, *Curr, *Bcd,
      *DateF, *TimeF, *Stamp, *Bytes, *VarBytes, *Memo;
};

TEST_F(FieldsTest, NativeSizesAndTypes) {
  // DataSize adds one byte to 8-bit strings (Str 8 needs 9, Fixed 4 needs 5). Wide 6 needs 14,
  // that is seven 2-byte units. VarBytes 5 needs 7, with a 2-byte length before the data. BCD
  // needs 34, and the memo takes no bytes in the record.
  struct {
    TField* F;
    TFieldType Type;
    int DataSize;
  } const Cases[] = {
      {Str, ftString, 9},     {Fixed, ftFixedChar, 5},   {Wide, ftWideString, 14},
      {Small, ftSmallint, 2}, {Int, ftInteger, 4},       {Word, ftWord, 2},
      {Auto, ftAutoInc, 4},   {Large, ftLargeint, 8},    {Bool, ftBoolean, 2},
      {Float, ftFloat, 8},    {Curr, ftCurrency, 8},     {Bcd, ftBCD, 34},
      {DateF, ftDate, 4},     {TimeF, ftTime, 4},        {Stamp, ftDateTime, 8},
      {Bytes, ftBytes, 3},    {VarBytes, ftVarBytes, 7}, {Memo, ftMemo, 0},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(C.F->DataType(), C.Type) << C.F->FieldName();
    EXPECT_EQ(C.F->DataSize(), C.DataSize) << C.F->FieldName();
    // A field built from its type and size alone must report the same DataSize as the one created
    // on the dataset.
    EXPECT_EQ(CreateFieldOfType(C.Type, C.F->Size())->DataSize(), C.DataSize) << C.F->FieldName();
  }
  EXPECT_EQ(Memo->Offset(), 0);  // the first blob field
  // Data fields are numbered from 1 in creation order, and VarBytes is the 17th.
  EXPECT_EQ(VarBytes->FieldNo(), 17);
}

TEST_F(FieldsTest, EveryFieldStartsNull) {
  for (TField* F : DS.FieldList()) {
    EXPECT_TRUE(F->IsNull()) << F->FieldName();
    EXPECT_TRUE(VarIsNull(F->AsVariant())) << F->FieldName();
    EXPECT_EQ(F->AsString(), "") << F->FieldName();
  }
  // Typed accessors on a null field read zero or false instead of throwing.
  EXPECT_EQ(Int->AsInteger(), 0);
  EXPECT_EQ(Float->AsFloat(), 0.0);
  EXPECT_FALSE(Bool->AsBoolean());
}

TEST_F(FieldsTest, TextInTextOutAndTheVariantType) {
  // Str cuts "much too long" to its 8 characters, Bool reads "t" back as "True", Float prints
  // 2.5e3 as "2500", and a time given without seconds gains ":00". Dates are day.month.year.
  struct {
    TField* F;
    const char* In;
    const char* Out;
    TVarType Type;
  } const Cases[] = {
      {Str, "hello", "hello", varString},
      {Str, "much too long", "much too", varString},
      {Fixed, "ab", "ab", varString},
      {Wide, "caf\xE9", "caf\xE9", varOleStr},
      {Small, "-32768", "-32768", varInteger},
      {Int, "2147483647", "2147483647", varInteger},
      {Word, "65535", "65535", varInteger},
      {Large, "-9000000000", "-9000000000", varInt64},
      {Bool, "t", "True", varBoolean},
      {Bool, "False", "False", varBoolean},
      {Float, "2.5e3", "2500", varDouble},
      {Curr, "1.25", "1.25", varDouble},
      {Bcd, "-12.3456", "-12.3456", varDouble},
      {Bcd, "0.5", "0.5", varDouble},
      {DateF, "07.03.2026", "07.03.2026", varDate},
      {TimeF, "13:45:10", "13:45:10", varDate},
      {Stamp, "07.03.2026 13:45:10", "07.03.2026 13:45:10", varDate},
      {Stamp, "29.12.1899 06:00", "29.12.1899 06:00:00", varDate},
      {VarBytes, "ab\x01", "ab\x01", varString},
      {Memo, "a long memo text", "a long memo text", varString},
  };
  for (const auto& C : Cases) {
    C.F->SetAsString(C.In);
    EXPECT_EQ(C.F->AsString(), C.Out) << C.F->FieldName() << " " << C.In;
    // Text matches AsString because no OnGetText handler is set here.
    EXPECT_EQ(C.F->Text(), C.Out) << C.F->FieldName();
    EXPECT_FALSE(C.F->IsNull()) << C.F->FieldName();
    EXPECT_EQ(VarType(C.F->AsVariant()), C.Type) << C.F->FieldName();
  }
}

// A wide text through a Variant keeps every character in a wide field; an 8-bit field takes
// what the code page holds and refuses the rest, keeping its value.
TEST_F(FieldsTest, WideTextThroughAVariant) {
  auto* WideField = static_cast<TWideStringField*>(Wide);
  struct {
    TField* F;
    std::u16string In;
    const char* Stored;  // the 8-bit field's text; nullptr: refused
  } const Cases[] = {
      {Wide, u"\u4E00\u0100x", ""},   {Wide, u"\u0400\u0401", ""},     {Wide, u"caf\u00E9", ""},
      {Str, u"caf\u00E9", "caf\xE9"}, {Str, u"\u0400\u0401", nullptr}, {Memo, u"x\u4E00", nullptr},
  };
  for (const auto& C : Cases) {
    // Each case first stores "before" so that a refused value can be seen to leave it in place.
    C.F->SetAsString("before");
    if (!C.Stored) {
      EXPECT_THROW(C.F->SetAsVariant(Variant(C.In)), EConvertError) << C.F->FieldName();
      EXPECT_EQ(C.F->AsString(), "before") << C.F->FieldName();
      continue;
    }
    C.F->SetAsVariant(Variant(C.In));
    // For the wide field, Stored is unused; the check compares the 16-bit text directly instead.
    if (C.F == Wide) {
      EXPECT_EQ(WideField->AsWideString(), C.In);
      EXPECT_EQ(C.F->AsVariant().WideValue(), C.In);
    } else {
      EXPECT_EQ(C.F->AsString(), C.Stored);
    }
  }
}

TEST_F(FieldsTest, NumbersAcrossAccessors) {
  Int->SetAsFloat(2.5);
  EXPECT_EQ(Int->AsInteger(), 2);  // half to even
  Int->SetAsVariant(Variant("41"));
  EXPECT_EQ(Int->AsLargeInt(), 41);
  EXPECT_EQ(Int->AsFloat(), 41.0);
  Large->SetAsInteger(-7);
  EXPECT_EQ(VarToInt64(Large->AsVariant()), -7);
  Float->SetAsInteger(3);
  EXPECT_EQ(Float->AsFloat(), 3.0);
  Float->SetAsFloat(-2.5);
  // -2.5 rounds to -2, again to the even neighbour.
  EXPECT_EQ(Float->AsInteger(), -2);
  Bool->SetAsInteger(5);
  // Any nonzero integer stored in a boolean field reads as true.
  EXPECT_TRUE(Bool->AsBoolean());
  Str->SetAsInteger(12);
  EXPECT_EQ(Str->AsInteger(), 12);
  Str->SetAsBoolean(true);
  EXPECT_TRUE(Str->AsBoolean());
  Wide->SetAsInteger(-31);
  EXPECT_EQ(Wide->AsInteger(), -31);
  EXPECT_EQ(static_cast<TStringField*>(Wide)->AsStringView(), "-31");
  // 29 February 2000 is a valid leap day, and the 999 milliseconds round-trip exactly.
  Stamp->SetAsDateTime(EncodeDate(2000, 2, 29) + EncodeTime(23, 59, 59, 999));
  int Y, M, D, H, N, S, Z;
  DecodeDateTime(Stamp->AsDateTime(), Y, M, D, H, N, S, Z);
  EXPECT_EQ((std::vector<int>{Y, M, D, H, N, S, Z}),
            (std::vector<int>{2000, 2, 29, 23, 59, 59, 999}));
  DateF->SetAsDateTime(EncodeDate(1, 1, 1));
  int32_t Native;
  // GetData fills Native with the 4-byte value stored for the date and returns true because the
  // field is not null.
  ASSERT_TRUE(DateF->GetData(&Native));
  EXPECT_EQ(Native, 1);  // days count from the first day of year 1
}

TEST_F(FieldsTest, ValuesOutOfRangeOrMalformedAreRefused) {
  // 40000 exceeds the smallint range, -1 is below the word range, and 2^32 does not fit a 32-bit
  // integer.
  EXPECT_THROW(Small->SetAsInteger(40000), EDatabaseError);
  EXPECT_THROW(Word->SetAsInteger(-1), EDatabaseError);
  EXPECT_THROW(Int->SetAsLargeInt(int64_t{1} << 32), EDatabaseError);
  EXPECT_THROW(Int->SetAsString("12x"), EConvertError);
  EXPECT_THROW(Float->SetAsString("1e+"), EConvertError);
  EXPECT_THROW(Bool->SetAsString("maybe"), EDatabaseError);
  // 31 February does not exist, so the date text fails to convert.
  EXPECT_THROW(Stamp->SetAsString("31.02.2026"), EConvertError);
  EXPECT_THROW(Int->SetAsBoolean(true), EDatabaseError);
  EXPECT_THROW(Bool->AsDateTime(), EDatabaseError);
  Large->SetAsLargeInt(int64_t{1} << 40);
  // 2^40 is stored in the large field but cannot be read back as a 32-bit integer.
  EXPECT_THROW(Large->AsInteger(), EDatabaseError);
  EXPECT_TRUE(Small->IsNull()) << "a refused value leaves the field as it was";
}

TEST_F(FieldsTest, EmptyTextAndNullVariantClear) {
  Int->SetAsInteger(5);
  // Empty text and a null Variant both clear the field instead of storing an empty value.
  Int->SetAsString("");
  EXPECT_TRUE(Int->IsNull());
  Float->SetAsFloat(1);
  Float->SetAsVariant(Variant::Null());
  EXPECT_TRUE(Float->IsNull());
  Str->SetAsString("x");
  Str->Clear();
  EXPECT_TRUE(Str->IsNull());
}

TEST_F(FieldsTest, StringViewNeverRunsPastTheField) {
  // A slot whose text has no zero byte reads as the field's size at the most.
  uint8_t Full[9];
  std::memset(Full, 'z', sizeof Full);
  // SetData copies raw bytes into the slot, here nine 'z' bytes with no terminator.
  Str->SetData(Full);
  EXPECT_EQ(static_cast<TStringField*>(Str)->AsStringView(), "zzzzzzzz");
  EXPECT_EQ(Str->AsString().size(), 8u);
  // A length prefix beyond the field's size is cut to the size.
  uint8_t Bytes[7] = {0xFF, 0xFF, 'a', 'b', 'c', 'd', 'e'};
  VarBytes->SetData(Bytes);
  // The two 0xFF bytes form a length prefix far larger than the field's size of 5.
  EXPECT_EQ(VarBytes->AsString(), "abcde");
  // A BCD whose digit count is out of range reads no further than its 32 digit bytes.
  uint8_t Bcd34[34];
  std::memset(Bcd34, 0x99, sizeof Bcd34);
  Bcd->SetData(Bcd34);
  EXPECT_EQ(Bcd->AsString().size(), 66u);  // the sign (bit 7 of 0x99), 64 digits and the point
}

TEST_F(FieldsTest, ValidateSeesTheNewValueAndCanRefuseIt) {
  Int->SetAsInteger(1);
  std::vector<std::string> Seen;
  // OnValidate sees the new value before it is stored. For 7 and Clear it lets the value through;
  // for -3 it throws, so the null from Clear stays.
  Int->OnValidate = [&](TField& F) {
    Seen.push_back(F.IsNull() ? "null" : F.AsString());
    if (!F.IsNull() && F.AsInteger() < 0) throw EDatabaseError("negative");
  };
  Int->SetAsInteger(7);
  Int->Clear();
  EXPECT_THROW(Int->SetAsInteger(-3), EDatabaseError);
  EXPECT_EQ(Seen, (std::vector<std::string>{"7", "null", "-3"}));
  EXPECT_TRUE(Int->IsNull());  // the refused value was not stored
}

TEST_F(FieldsTest, DisplayTextGoesThroughOnGetText) {
  Int->SetAsInteger(255);
  // Display is true for DisplayText and false for Text; AsString bypasses the handler, so 255
  // doubled gives "#510" and "510" but AsString stays "255".
  Int->OnGetText = [](TField& F, std::string& Text, bool Display) {
    Text = (Display ? "#" : "") + IntToStr(F.AsInteger() * 2);
  };
  EXPECT_EQ(Int->DisplayText(), "#510");
  EXPECT_EQ(Int->Text(), "510");
  EXPECT_EQ(Int->AsString(), "255");
  // SetText goes through OnSetText, so "100" is halved to 50.
  Int->OnSetText = [](TField& F, const std::string& Text) { F.SetAsInteger(StrToInt(Text) / 2); };
  Int->SetText("100");
  EXPECT_EQ(Int->AsInteger(), 50);
  EXPECT_EQ(Memo->DisplayText(), "");
  EXPECT_EQ(DS.FieldByName("Bytes")->DisplayText(), "");
}

TEST_F(FieldsTest, NamesAndChangeEvents) {
  EXPECT_EQ(Int->DisplayName(), "Int");
  Int->SetDisplayLabel("Integer value");
  EXPECT_EQ(Int->DisplayName(), "Integer value");
  EXPECT_EQ(Int->FullName(), "Int");
  // Index counts from 0, so Int, the fifth field created, is 4.
  EXPECT_EQ(Int->Index(), 4);
  EXPECT_THROW(Int->SetFieldName("Other"), EDatabaseError) << "not while open";
  int Changes = 0;
  Int->OnChange = [&](TField&) { ++Changes; };
  Int->SetAsInteger(1);
  Int->SetAsInteger(2);
  // OnChange fires on each assignment, and each one marks the row as modified.
  EXPECT_EQ(Changes, 2);
  EXPECT_TRUE(DS.Modified());
}

TEST_F(FieldsTest, ChangedBlobsAreClosedWhenTheRowIsDoneWith) {
  Int->SetAsInteger(1);
  DS.Post();
  // Posting a row whose memo was never changed closes no blobs.
  EXPECT_TRUE(DS.ClosedBlobs.empty());
  DS.Edit();
  Memo->SetAsString("draft");
  EXPECT_TRUE(static_cast<TBlobField*>(Memo)->Modified());
  DS.Cancel();
  // Cancel closes the changed memo once and resets its Modified flag.
  EXPECT_EQ(DS.ClosedBlobs, (std::vector<std::string>{"Memo"}));
  EXPECT_FALSE(static_cast<TBlobField*>(Memo)->Modified());
  DS.Edit();
  Memo->SetAsString("final");
  DS.Post();
  DS.Edit();
  Int->SetAsInteger(2);
  DS.Post();
  // The post of "final" closes the memo a second time; the later post changes only Int and adds
  // nothing.
  EXPECT_EQ(DS.ClosedBlobs, (std::vector<std::string>{"Memo", "Memo"}));
}

TEST(ObjectFieldTest, ChildrenHaveFullNamesDefinitionsAndValues) {
  TArrayDataSet DS;
  DS.CreateField<TIntegerField>("ID");
  auto* Address = DS.CreateField<TADTField>("Address");
  EXPECT_EQ(DS.FieldList().size(), 2u);
  // The child fields added here appear in the dataset's FieldList, which grows from 2 to 4.
  Address->AddField([] {
    auto F = std::make_unique<TStringField>(10);
    F->SetFieldName("City");
    return F;
  }());
  Address->AddField([] {
    auto F = std::make_unique<TIntegerField>();
    F->SetFieldName("Zip");
    return F;
  }());
  EXPECT_EQ(DS.FieldList().size(), 4u);
  // Children are found by their dotted full name, and later by a name differing only in case.
  EXPECT_NE(DS.FindField("Address.Zip"), nullptr);
  DS.Open();
  // FieldDefList is flat and includes the children, while FieldDefs counts only the two top-level
  // definitions.
  const auto& Defs = DS.FieldDefList();
  ASSERT_EQ(Defs.size(), 4u);
  EXPECT_EQ(Defs[2]->FullName(), "Address.City");
  EXPECT_EQ(Defs[3]->FieldNo(), 4);
  EXPECT_EQ(DS.FieldDefs().Count(), 2);
  TField* City = DS.FieldByName("address.city");
  EXPECT_EQ(City->FullName(), "Address.City");
  // City's FieldNo is 3, while the fourth flat definition, Zip, has FieldNo 4.
  EXPECT_EQ(City->FieldNo(), 3);
  DS.AppendRecord({Variant(1)});
  DS.Edit();
  City->SetAsString("Oslo");
  DS.FieldByName("Address.Zip")->SetAsInteger(150);
  DS.Post();
  // An object field's value is a Variant array of its children's values in the order they were
  // added.
  const Variant V = Address->AsVariant();
  ASSERT_TRUE(VarIsArray(V));
  EXPECT_EQ(VarToStr(V.Elements()[0]), "Oslo");
  EXPECT_EQ(VarToInt(V.Elements()[1]), 150);
  EXPECT_EQ(DS.FieldList().size(), 4u);
}

TEST(FieldDefsTest, DefinitionsAreUniqueAndFound) {
  TFieldDefs Defs;
  Defs.Add("ID", ftInteger);
  TFieldDef* Obj = Defs.Add("Obj", ftADT);
  Obj->ChildDefs().Add("X", ftFloat);
  // Definition names must be unique regardless of case and must not be empty.
  EXPECT_THROW(Defs.Add("id", ftString, 4), EDatabaseError);
  EXPECT_THROW(Defs.Add("", ftString, 4), EDatabaseError);
  EXPECT_EQ(Defs.IndexOf("OBJ"), 1);
  EXPECT_EQ(Defs.Find("obj"), Obj);
  // Find throws for an unknown name instead of returning null.
  EXPECT_THROW(Defs.Find("nope"), EDatabaseError);
  EXPECT_EQ(Obj->ChildDefs()[0]->ParentDef(), Obj);
  std::vector<std::string> Names;
  // FlatList lists each parent before its children, with the full names joined by dots.
  for (TFieldDef* D : Defs.FlatList()) Names.push_back(D->FullName());
  EXPECT_EQ(Names, (std::vector<std::string>{"ID", "Obj", "Obj.X"}));
}

TEST(SameFieldNameTest, CaseInsensitiveAndLocaleAware) {
  EXPECT_TRUE(SameFieldName("Group", "GROUP"));
  EXPECT_FALSE(SameFieldName("Group", "Groups"));
  // Accented letters in the 8-bit code page also match regardless of case.
  EXPECT_TRUE(SameFieldName("\xC9t\xE9", "\xE9T\xC9"));
  // Underscore and hyphen are different characters and do not match.
  EXPECT_FALSE(SameFieldName("a_b", "a-b"));
}

}  // namespace
}  // namespace vellum
