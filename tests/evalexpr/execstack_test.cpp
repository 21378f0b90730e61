// The execution stack: byte layout round trips, growth, the text pool, the run loop and its
// jumps on hand-made programs, and the guard against reading below the start.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "evalexpr/evalerrors.h"
#include "evalexpr/execstack.h"
#include "evalexpr/program.h"
#include "evaltest.h"

namespace vellum {
namespace {

class ExecStackTest : public ::testing::Test {
 protected:
  // Appends an instruction with its operand bytes to Code.
  template <class... TOperand>
  void Emit(THandler Handler, TOperand... Operands) {
    Append(&Handler, sizeof Handler);
    (Append(&Operands, sizeof Operands), ...);
  }
  void Append(const void* Bytes, size_t Size) {
    auto* P = static_cast<const uint8_t*>(Bytes);
    Code.insert(Code.end(), P, P + Size);
  }
  std::string RunCode() {
    S.Reset();
    try {
      S.Run(Code.data(), Code.size());
      std::string Result = test::Describe(S.Pop());
      return S.Empty() ? Result : Result + " (and more)";
    } catch (const std::exception& E) {
      return test::Describe(E);
    }
  }
  std::vector<uint8_t> Code;
  TExecutionStack S;
};

TEST_F(ExecStackTest, EveryKindRoundTripsThroughTheBuffer) {
  static const char Text[] = "text";
  TStackValue Values[] = {TStackValue::OfNull(),           TStackValue::OfString(Text),
                          TStackValue::OfBoolean(true),    TStackValue::OfInteger(-2147483647 - 1),
                          TStackValue::OfInt64(INT64_MIN), TStackValue::OfFloat(-0.5)};
  for (const TStackValue& V : Values) S.PushValue(V);
  EXPECT_EQ(S.BytesInUse(), 0 + 1 + sizeof(const char*) + 1 + 2 + 5 + 9 + 9);
  EXPECT_EQ(S.TopKind(), vkFloat);
  for (int I = 5; I >= 0; --I) {
    TStackValue Got = S.Pop();
    EXPECT_EQ(test::Describe(Got), test::Describe(Values[I]));
    if (Got.Kind == vkString) {
      EXPECT_EQ(Got.Str, Text);  // a reference, not a copy
    }
  }
  EXPECT_TRUE(S.Empty());
}

TEST_F(ExecStackTest, DropStepsOverValuesOfEveryWidth) {
  S.PushInteger(1);
  S.PushInt64(2);
  S.PushNull();
  S.PushBoolean(true);
  S.Drop(3);
  EXPECT_EQ(test::Describe(S.PeekTop()), "integer 1");
  EXPECT_EQ(S.BytesInUse(), 5u);
}

TEST_F(ExecStackTest, ReadingBelowTheStartIsRefused) {
  EXPECT_THROW(S.Pop(), EEvalError);
  EXPECT_THROW(S.PeekTop(), EEvalError);
  EXPECT_THROW(S.Drop(1), EEvalError);
  // A program that takes more values than it pushed stops with an error, not a wild read.
  Emit(opPushInteger, int32_t{1});
  Emit(opAdd);
  EXPECT_EQ(RunCode(), std::string("EEvalError: ") + SStackUnderflow);
}

TEST_F(ExecStackTest, AnEmptyProgramLeavesOneNull) {
  EXPECT_EQ(RunCode(), "null");
}

TEST_F(ExecStackTest, GrowsByDoublingAndKeepsTheValues) {
  EXPECT_EQ(S.BufferSize(), 256u);
  for (int64_t I = 0; I < 40; ++I) S.PushInt64(I * 1000000007);
  EXPECT_EQ(S.BufferSize(), 512u);
  for (int64_t I = 39; I >= 0; --I) ASSERT_EQ(S.PopInt64(), I * 1000000007);
  S.Reset();
  EXPECT_EQ(S.BufferSize(), 512u);  // kept for the next runs
}

TEST_F(ExecStackTest, AProgramHoldingMoreThan256BytesGrowsTheBuffer) {
  // A sum nested to the right 30 levels deep: its left operands wait as 9-byte values.
  std::string Text, Close;
  for (int I = 0; I < 30; ++I) {
    Text += "5000000000 + (";
    Close += ")";
  }
  test::TTestExpression E;
  EXPECT_EQ(test::Run(E, Text + "1" + Close), "int64 150000000001");
  EXPECT_EQ(E.Stack()->BufferSize(), 512u);
}

TEST_F(ExecStackTest, ThePoolIsReusedFromRunToRun) {
  test::TTestExpression E;
  E.SetExpression("UPPER('abc') || SUBSTR('xyz', 2, 1) || 'lit'");
  E.Execute();
  size_t Capacity = E.Stack()->PoolCapacity();
  int Texts = E.Stack()->TextCount();
  EXPECT_GT(Texts, 3);
  for (int Run = 0; Run < 5; ++Run) {
    E.Execute();
    EXPECT_EQ(E.Stack()->TextCount(), Texts);
  }
  EXPECT_EQ(E.Stack()->PoolCapacity(), Capacity);
  // The result's text stays readable after the run, until the next one.
  EXPECT_STREQ(E.Stack()->PeekTop().Str, "ABCylit");
}

TEST_F(ExecStackTest, TextsLargerThanABlockGetTheirOwn) {
  std::string Long(100000, 'q');
  const char* A = S.CopyText("short");
  const char* B = S.CopyText(Long);
  const char* C = S.CopyText("after");
  EXPECT_STREQ(A, "short");
  EXPECT_EQ(B, Long);
  EXPECT_STREQ(C, "after");
  EXPECT_EQ(S.TextCount(), 3);
  S.Reset();
  EXPECT_EQ(S.TextCount(), 0);
}

TEST_F(ExecStackTest, JumpsFollowTheirRules) {
  struct TCase {
    THandler Push;  // pushes the tested value
    THandler Jump;
    const char* Expected;
  } Cases[] = {
      // Taken: the tested value stays and the pushed 9 is skipped.
      {opPushFalse, opJumpIfFalse, "boolean FALSE"},
      {opPushTrue, opJumpIfTrue, "boolean TRUE"},
      {opPushTrue, opJumpIfNotNull, "boolean TRUE"},
      // Not taken: the tested value is dropped and the 9 stands in its place.
      {opPushTrue, opJumpIfFalse, "integer 9"},
      {opPushFalse, opJumpIfTrue, "integer 9"},
      {opPushNull, opJumpIfNotNull, "integer 9"},
      // AND and OR test only booleans.
      {opPushNull, opJumpIfFalse, "EEvalError: unable to coerce values"},
      {opPushNull, opJumpIfTrue, "EEvalError: unable to coerce values"},
  };
  for (const TCase& C : Cases) {
    Code.clear();
    Emit(C.Push);
    Emit(C.Jump, int32_t{static_cast<int32_t>(HandlerSize + 4)});
    Emit(opPushInteger, int32_t{9});
    EXPECT_EQ(RunCode(), C.Expected);
  }
}

TEST_F(ExecStackTest, InElementsReplaceTheTestedValueOnAMatch) {
  // 2 IN (1, 2): the first element does not match, the second does and jumps past the end.
  Emit(opPushInteger, int32_t{2});
  Emit(opPushInteger, int32_t{1});
  Emit(opInElement, int32_t{static_cast<int32_t>(HandlerSize + 4 + JumpSize + HandlerSize)});
  Emit(opPushInteger, int32_t{2});
  Emit(opInElement, int32_t{static_cast<int32_t>(HandlerSize)});
  Emit(opInEnd);
  EXPECT_EQ(RunCode(), "boolean TRUE");
  Code.clear();
  Emit(opPushInteger, int32_t{2});
  Emit(opNotInEnd);
  EXPECT_EQ(RunCode(), "boolean TRUE");
}

TEST_F(ExecStackTest, AnErrorStopsTheRunAndTheNextResetClearsIt) {
  Emit(opPushInteger, int32_t{1});
  Emit(opPushInteger, int32_t{1});
  Emit(opPushInteger, int32_t{0});
  Emit(opDiv);
  EXPECT_THROW(S.Run(Code.data(), Code.size()), EDivByZero);
  EXPECT_FALSE(S.Empty());  // nothing is rolled back
  S.Reset();
  EXPECT_TRUE(S.Empty());
}

TEST(InstructionTableTest, NamesHandlersAndOperandsComeFromOneList) {
  EXPECT_STREQ(Instructions[0].Name, "opPushInteger");
  EXPECT_EQ(FindInstruction(opJumpIfTrue)->Operand, TOperandKind::Jump);
  EXPECT_EQ(FindInstruction(opPushIdent)->Operand, TOperandKind::Index);
  EXPECT_EQ(FindInstruction(nullptr), nullptr);
  for (const TInstructionDef& Def : Instructions) EXPECT_EQ(FindInstruction(Def.Handler), &Def);
}

}  // namespace
}  // namespace vellum
