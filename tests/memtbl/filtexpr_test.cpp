// The dataset filter expression: fields as identifiers, read by data type from the current
// record, with the dataset's own errors for unknown names.
#include "memtbl/filtexpr.h"

#include <gtest/gtest.h>

#include "db/arraydataset.h"
#include "evalexpr/evaltest.h"

namespace vellum {
namespace {

// Fixture: a two-row dataset with fields of several types and a filter expression bound to it;
// Memo and Wide are never set, so both rows hold null there.
class FiltExprTest : public ::testing::Test {
 protected:
  FiltExprTest() {
    Group = DS.CreateField<TIntegerField>("Group");
    Message = DS.CreateField<TStringField>("Message", fkData, 40);
    Big = DS.CreateField<TLargeintField>("Big");
    Flag = DS.CreateField<TBooleanField>("Flag");
    Price = DS.CreateField<TFloatField>("Price");
    Stamp = DS.CreateField<TDateTimeField>("Stamp");
    Small = DS.CreateField<TSmallintField>("Small");
    Memo = DS.CreateField<TMemoField>("Memo");
    Wide = DS.CreateField<TWideStringField>("Wide", fkData, 8);
    DS.Open();
    // Stamp 45351.5 is a date-time serial whose year reads 2024 and, through its half day, hour
    // 12; the second row's serial 0 reads as year 1899, hour 0.
    AddRow(5, "enemy attack!", 5000000001, true, 2.5, 45351.5, -3);
    AddRow(0, "Quiet", 7, false, 0, 0, 0);
    DS.First();
  }
  void AddRow(int32_t G, const std::string& M, int64_t B, bool F, double P, double S, int32_t Sm) {
    DS.Append();
    Group->SetAsInteger(G);
    Message->SetAsString(M);
    Big->SetAsLargeInt(B);
    Flag->SetAsBoolean(F);
    Price->SetAsFloat(P);
    Stamp->SetAsDateTime(S);
    Small->SetAsInteger(Sm);
    DS.Post();
  }

  test::TArrayDataSet DS;
  TField *Group, *Message, *Big, *Flag, *Price, *Stamp, *Small, *Memo, *Wide;
  TdsFilterExpression E{&DS};
};

TEST_F(FiltExprTest, ReadsTheCurrentRecordByDataType) {
  // Each text is compiled on the first row; the second run passes no text and reuses the compiled
  // expression after the cursor moves, so results must follow the current record.
  struct TCase {
    const char* Text;
    const char* First;
    const char* Second;
  } Cases[] = {
      {"Group = 5 AND Message LIKE '%attack%'", "boolean TRUE", "boolean FALSE"},
      {"Message", "string enemy attack!", "string Quiet"},
      {"Big", "int64 5000000001", "int64 7"},
      {"Flag", "boolean TRUE", "boolean FALSE"},
      {"Price * 2", "float 5", "float 0"},
      {"YEAR(Stamp) || '-' || HOUR(Stamp)", "string 2024-12", "string 1899-0"},
      {"Small", "integer -3", "integer 0"},
      {"\"Group\" + 1", "integer 6", "integer 1"},
      {"group", "integer 5", "integer 0"},  // the dataset finds fields ignoring case
      {"Memo IS NULL AND Wide IS NULL", "boolean TRUE", "boolean TRUE"},
      {"COALESCE(Memo, Wide, 'none')", "string none", "string none"},
  };
  for (const TCase& C : Cases) {
    DS.First();
    EXPECT_EQ(test::Run(E, C.Text), C.First) << C.Text;
    DS.Next();
    EXPECT_EQ(test::Run(E), C.Second) << C.Text;
  }
}

// Memo and Wide compile and their null tests work, but reading their value raises; after the error
// the expression stays active and can run again.
TEST_F(FiltExprTest, AFieldOfAnotherTypeFailsOnlyWhenItsValueIsRead) {
  DS.Edit();
  Memo->SetAsString("notes");
  Wide->SetAsString("wide");
  DS.Post();
  EXPECT_EQ(test::Run(E, "Memo = 'notes'"), "EEvalError: Unsupprted field type");
  EXPECT_TRUE(E.Active());
  EXPECT_EQ(test::Run(E, "Wide"), "EEvalError: Unsupprted field type");
  EXPECT_EQ(test::Run(E, "Memo IS NOT NULL"), "boolean TRUE");
}

TEST_F(FiltExprTest, NamesTheDatasetLacksFailToCompile) {
  // An unknown field is found when the expression is activated, raising the dataset's
  // EDatabaseError that names it and leaving the expression inactive.
  E.SetExpression("Group = 1 OR Nope = 2");
  try {
    E.SetActive(true);
    ADD_FAILURE() << "compiled";
  } catch (const Exception& X) {
    EXPECT_STREQ(X.ClassName(), "EDatabaseError");
    EXPECT_NE(X.Message().find("Nope"), std::string::npos) << X.Message();
  }
  EXPECT_FALSE(E.Active());
  // Named parameters are refused by the parser here, since the filter expression has none.
  EXPECT_EQ(test::Run(E, ":Name"), "EParseError: unknown parameter: Name");
}

TEST_F(FiltExprTest, AFieldNullTestAsksTheFieldWithoutReadingIt) {
  // Null tests compile to opIdentIsNull and opIdentIsNotNull with the field index in creation
  // order (Memo 7, Big 2), so the field is asked about null without its value being read, which is
  // why Memo IS NOT NULL works above.
  EXPECT_EQ(test::Listing(E, "Memo IS NULL OR Big IS NOT NULL"),
            "0 opIdentIsNull 7\n1 opJumpIfTrue -> end\n2 opIdentIsNotNull 2\n");
  EXPECT_EQ(test::Run(E, "? = 1"), "EEvalError: unnamed parameters not set");
}

}  // namespace
}  // namespace vellum
