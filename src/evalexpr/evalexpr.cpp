/*
 * Implements the expression object's lifecycle. Setting the text deactivates the object.
 * Activating compiles the text through TExpressionParser into a program and its literals. Execute
 * compiles on demand, checks the unnamed parameters, and runs the program on a stack that is
 * created once and reset before each run. The default name operations consult the optional
 * function pointers for identifiers and know no named parameters.
 */
#include "evalexpr/evalexpr.h"

#include "evalexpr/evalerrors.h"
#include "evalexpr/parser.h"
#include "rtl/convert.h"

namespace vellum {

TEvaluableExpression::TEvaluableExpression() = default;
TEvaluableExpression::~TEvaluableExpression() = default;

void TEvaluableExpression::DiscardProgram() noexcept {
  // The program and its literals are freed together, because the program refers to the literals'
  // characters.
  FProgram.reset();
  FProgramSize = 0;
  FLiterals.clear();
}

void TEvaluableExpression::Execute() {
  // A filter runs once a row: an active program runs as it is, without asking again.
  if (!FActive) Prepare();
  if (static_cast<int32_t>(FUnnamedParams.size()) != FUnnamedParamCount)
    throw EEvalError(SUnnamedParamsNotSet);
  // The stack is created on first use with this object as its owner, so instructions can call the
  // name operations. Later runs reuse its buffers.
  if (!FStack)
    FStack = std::make_unique<TExecutionStack>(this);
  else
    FStack->Reset();
  FStack->Run(FProgram.get(), static_cast<size_t>(FProgramSize));
}

void TEvaluableExpression::SetExpression(const std::string& Text) {
  // Deactivating first means a stored program never belongs to older text.
  SetActive(false);
  size_t Begin = 0, End = Text.size();
  while (Begin < End && static_cast<unsigned char>(Text[Begin]) <= 32) ++Begin;
  while (End > Begin && static_cast<unsigned char>(Text[End - 1]) <= 32) --End;
  FExpression = Text.substr(Begin, End - Begin);
}

void TEvaluableExpression::SetActive(bool Flag) {
  if (Flag == FActive) return;
  FActive = Flag;
  // The program is also discarded before a compile, so each compile starts from an empty program
  // and empty literals.
  DiscardProgram();
  if (!Flag) return;
  // The outer handler leaves the object inactive on any failure. The inner one records the error
  // offset only when Compile itself fails.
  try {
    TExpressionParser Parser(*this, FExpression, FormatSettings().DecimalSeparator);
    try {
      Parser.Compile();
    } catch (...) {
      FErrorOffset = Parser.UnreadOffset();
      throw;
    }
    FUnnamedParamCount = Parser.UnnamedParamCount();
    FUnreadOffset = Parser.UnreadOffset();
  } catch (...) {
    DiscardProgram();
    FActive = false;
    throw;
  }
}

int32_t TEvaluableExpression::GetIdentIndex(const std::string& Name) {
  return FIdentIndexFunc ? FIdentIndexFunc(Name) : -1;
}

bool TEvaluableExpression::IsIdentNull(int32_t Index) {
  if (FIdentNullFunc) return FIdentNullFunc(Index);
  // Without a callback, nullness follows GetIdentValue, so the base class reports every identifier
  // as null.
  return VarIsClear(GetIdentValue(Index));
}

void TEvaluableExpression::PushIdentValue(int32_t Index) {
  // This needs FStack, so it works only during a run that Execute started.
  FStack->PushVariant(GetIdentValue(Index));
}

Variant TEvaluableExpression::GetIdentValue(int32_t) {
  return Variant::Null();
}

int32_t TEvaluableExpression::GetParamIndex(const std::string&) {
  return -1;
}

void TEvaluableExpression::PushParamValue(int32_t) {
  FStack->PushNull();
}

bool TEvaluableExpression::IsParamNull(int32_t) {
  return true;
}

bool TEvaluableExpression::EvaluateAsBoolean() {
  Execute();
  return FStack->PopBoolean();
}

}  // namespace vellum
