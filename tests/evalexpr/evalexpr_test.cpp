// The expression object: its states, compiling on demand, the unnamed parameters, the name
// hooks of the base object and the boolean result.
#include <gtest/gtest.h>

#include <string>

#include "evalexpr/evalerrors.h"
#include "evaltest.h"

namespace vellum {
namespace {

// Counts the compilations through the name lookups they make.
class TCountingExpression : public test::TTestExpression {
 public:
  // Grows by one per GetIdentIndex call; 'Group = 2' names one identifier, so each compile of it
  // adds exactly one.
  int Lookups = 0;
  // Counts the lookup, then lets the test base find the name by its position in Idents.
  int32_t GetIdentIndex(const std::string& Name) override {
    ++Lookups;
    return TTestExpression::GetIdentIndex(Name);
  }
};

class EvalExprTest : public ::testing::Test {
 protected:
  // Group sits at index 0 with the value 2 in every test, so 'Group = 2' is true and 'Group - 2'
  // is zero.
  EvalExprTest() { E.SetIdent("Group", Variant(int32_t{2})); }
  TCountingExpression E;
};

// Trimming takes spaces, tabs and CR/LF from both ends, and a new text drops the compiled program,
// so the object falls back to inactive.
TEST_F(EvalExprTest, SetExpressionTrimsAndDeactivates) {
  E.SetExpression("Group = 1");
  E.Prepare();
  ASSERT_TRUE(E.Active());
  E.SetExpression(" \t Group = 2 \r\n");
  EXPECT_EQ(E.Expression(), "Group = 2");
  EXPECT_FALSE(E.Active());
  EXPECT_EQ(E.Program(), nullptr);
  EXPECT_EQ(E.ProgramSize(), 0);
}

// Lookups traces the compiles: a repeated SetActive(true) and an Execute on an active expression
// add none, and SetExpression forces a new compile on the next activation. SetActive(false) clears
// the literals, and the count reaches 3 on the next evaluation.
TEST_F(EvalExprTest, CompilesOncePerActivation) {
  E.SetExpression("Group = 2");
  E.SetActive(true);
  E.SetActive(true);
  E.Execute();
  EXPECT_EQ(E.Lookups, 1);
  E.SetExpression("Group = 2");
  E.SetActive(true);
  EXPECT_EQ(E.Lookups, 2);
  E.SetActive(false);
  EXPECT_EQ(E.Literals().size(), 0u);
  EXPECT_TRUE(E.EvaluateAsBoolean());  // Execute compiles an inactive expression
  EXPECT_EQ(E.Lookups, 3);
}

// A failed compile keeps no program or literals, so every later run compiles again and raises the
// same error.
TEST_F(EvalExprTest, ACompileErrorLeavesItInactiveAndRecurs) {
  E.SetExpression("Group = 'x' AND nobody");
  EXPECT_THROW(E.SetActive(true), EParseError);
  EXPECT_FALSE(E.Active());
  EXPECT_EQ(E.Program(), nullptr);
  EXPECT_TRUE(E.Literals().empty());
  EXPECT_EQ(test::Run(E), "EParseError: unknown identifier: nobody");
  EXPECT_EQ(test::Run(E), "EParseError: unknown identifier: nobody");
}

// The offset names the token where compiling stopped; an unknown name is placed at itself, not
// at the token after it.
TEST_F(EvalExprTest, ACompileErrorKeepsTheOffsetWhereItStopped) {
  // Each offset is the 0-based start of the failing token: AND at 8, where an operand was due, and
  // the end of the text at 6 and 3, where ')' or an operand was missing.
  const struct {
    const char* Text;
    size_t Offset;
  } Cases[] = {
      {"Group = 'x' AND nobody = 1", 16},
      {"Group = AND 1", 8},
      {"(1 + 2", 6},
      {"1 +", 3},
  };
  for (const auto& Case : Cases) {
    E.SetExpression(Case.Text);
    EXPECT_THROW(E.SetActive(true), EParseError) << Case.Text;
    EXPECT_EQ(E.ErrorOffset(), Case.Offset) << Case.Text;
  }
}

// With Group 2 the run divides 1 by 0; the expression stays active, and after Group becomes 3 the
// run gives 1 / 1 = 1 with nothing left below it.
TEST_F(EvalExprTest, ARunErrorKeepsItActiveAndTheNextRunStartsClean) {
  E.SetExpression("1 / (Group - 2)");
  EXPECT_EQ(test::Run(E), "EDivByZero: Division by zero");
  EXPECT_TRUE(E.Active());
  E.SetIdent("Group", Variant(int32_t{3}));
  E.Execute();
  EXPECT_EQ(test::Describe(E.Stack()->Pop()), "integer 1");
  EXPECT_TRUE(E.Stack()->Empty());
}

TEST_F(EvalExprTest, TheTextAfterTheCompleteExpressionIsUnreadAndNamed) {
  const struct {
    const char* Text;
    const char* Unread;
    const char* Result;
  } Cases[] = {
      {"Group = 2", "", "boolean TRUE"},
      {"Group = 41 Group = 2", "Group = 2", "boolean FALSE"},
      {"1 2", "2", "integer 1"},
      {"(1) )", ")", "integer 1"},
      {"'a' 'b'", "'b'", "string a"},
      {"Group IS NOT NULL  junk", "junk", "boolean TRUE"},
      {"Group IN (1, 2) , 3", ", 3", "boolean TRUE"},
  };
  // Compiling stops after one complete expression: 'Group = 41 Group = 2' runs only Group = 41,
  // which is false, and leaves 'Group = 2' unread.
  for (const auto& Case : Cases) {
    E.SetExpression(Case.Text);
    EXPECT_EQ(E.UnreadText(), "") << "nothing is known before compiling";
    E.Execute();
    EXPECT_EQ(test::Describe(E.Stack()->Pop()), Case.Result) << Case.Text;
    EXPECT_EQ(E.UnreadText(), Case.Unread) << Case.Text;
  }
}

// Two placeholders need exactly two values: none fails, '10' and 3 give 10 + 3 * 2 = 16 with the
// text read as a number, and a third value fails again.
TEST_F(EvalExprTest, UnnamedParametersMustAllBeSet) {
  E.SetExpression("? + ? * Group");
  E.Prepare();
  EXPECT_EQ(E.UnnamedParamCount(), 2);
  EXPECT_EQ(test::Run(E), "EEvalError: unnamed parameters not set");
  std::string Text = "10";
  E.UnnamedParams() = {TVarRec(Text), TVarRec(int32_t{3})};
  EXPECT_EQ(test::Run(E), "integer 16");
  E.UnnamedParams().push_back(TVarRec(true));
  EXPECT_EQ(test::Run(E), "EEvalError: unnamed parameters not set");
}

// Nonzero integers, int64s and floats read as TRUE, 'True' as TRUE and 'yes' as FALSE; NULL cannot
// be coerced and the empty text fails to compile.
TEST_F(EvalExprTest, EvaluateAsBooleanTakesTheResultAsABoolean) {
  struct TCase {
    const char* Text;
    const char* Expected;
  } Cases[] = {
      {"Group", "TRUE"},
      {"Group - 2", "FALSE"},
      {"'True'", "TRUE"},
      {"'yes'", "FALSE"},
      {"0.5", "TRUE"},
      {"5000000000", "TRUE"},
      {"Group = 2", "TRUE"},
      {"Group IN (1, 3)", "FALSE"},
      {"NULL", "EEvalError: unable to coerce values"},
      {"", "EParseError: misplaced \"\""},
  };
  for (const TCase& C : Cases) {
    E.SetExpression(C.Text);
    std::string Got;
    try {
      // The bool result indexes BoolText as 0 or 1; an exception is described instead.
      Got = BoolText[E.EvaluateAsBoolean()];
    } catch (const std::exception& X) {
      Got = test::Describe(X);
    }
    EXPECT_EQ(Got, C.Expected) << C.Text;
  }
}

// Knows only k, at index 7; every other name gets -1, as Find in the test helper returns for a
// missing name.
int32_t IndexOfName(const std::string& Name) {
  return Name == "k" ? 7 : -1;
}
// Reports index 7, that of k, as null.
bool SevenIsNull(int32_t Index) {
  return Index == 7;
}

TEST(EvalExprBaseTest, TheBaseKnowsNoNamesUnlessHooksAreInstalled) {
  TEvaluableExpression E;
  EXPECT_EQ(test::Run(E, "k"), "EParseError: unknown identifier: k");
  EXPECT_EQ(test::Run(E, ":k"), "EParseError: unknown parameter: k");
  // With only the index hook installed, k compiles and runs.
  E.SetIdentIndexFunc(IndexOfName);
  // Identifiers have null values; the null test asks IsIdentNull.
  EXPECT_EQ(test::Run(E, "k"), "null");
  EXPECT_EQ(test::Run(E, "k IS NULL"), "boolean TRUE");
  // Now IS NOT NULL asks this hook, which calls k null, and COALESCE skips k for its second
  // argument.
  E.SetIdentNullFunc(SevenIsNull);
  EXPECT_EQ(test::Run(E, "k IS NOT NULL"), "boolean FALSE");
  EXPECT_EQ(test::Run(E, "COALESCE(k, 'none')"), "string none");
}

// Accepts any name as index 0 and gives an empty Variant as its value.
class TUnassignedExpression : public TEvaluableExpression {
 public:
  int32_t GetIdentIndex(const std::string&) override { return 0; }
  Variant GetIdentValue(int32_t) override { return Variant(); }
};

TEST(EvalExprBaseTest, AnUnassignedValueIsNullToTheTestButCannotBePushed) {
  TUnassignedExpression E;
  EXPECT_EQ(test::Run(E, "v IS NULL"), "boolean TRUE");
  EXPECT_EQ(test::Run(E, "v"), "EEvalError: unsupported variant type");
}

TEST(EvalExprBaseTest, AnEmptyProgramIsNeverCompiledButRunsToNull) {
  // Compiling always emits something; a stack runs an empty program to one null.
  TExecutionStack S;
  S.Run(nullptr, 0);
  EXPECT_EQ(test::Describe(S.Pop()), "null");
}

}  // namespace
}  // namespace vellum
