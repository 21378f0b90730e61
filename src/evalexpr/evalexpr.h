// TEvaluableExpression: an expression text, compiled on demand into a program that runs on the
// object's own execution stack. Where identifiers and named parameters get their values is left
// to subclasses, through ten virtual operations; the base object knows no named parameters and
// gives every identifier a null value.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "evalexpr/execstack.h"
#include "rtl/variant.h"
#include "rtl/varrec.h"

namespace vellum {

class TEvaluableExpression {
 public:
  using TIdentIndexFunc = int32_t (*)(const std::string& Name);
  using TIdentNullFunc = bool (*)(int32_t Index);

  // Created empty and inactive.
  TEvaluableExpression();
  virtual ~TEvaluableExpression();
  TEvaluableExpression(const TEvaluableExpression&) = delete;
  TEvaluableExpression& operator=(const TEvaluableExpression&) = delete;

  // Slot 0. Compiles if inactive, checks the unnamed parameters, then runs the program on a
  // freshly reset stack; the result is left on top of the stack (see Stack()).
  virtual void Execute();
  // Slot 1. Deactivates, then stores Text without leading and trailing codes up to 32.
  virtual void SetExpression(const std::string& Text);
  // Slot 2. Compiles (true) or discards (false) the program; nothing happens when Flag equals
  // Active(). A failed compile leaves the object inactive and re-raises the error.
  virtual void SetActive(bool Flag);
  // Slot 3. The index of an identifier, or negative when there is none: IdentIndexFunc when
  // set, else -1.
  virtual int32_t GetIdentIndex(const std::string& Name);
  // Slot 4. IdentNullFunc when set, else whether GetIdentValue is null or unassigned.
  virtual bool IsIdentNull(int32_t Index);
  // Slot 5. Pushes the identifier's value: GetIdentValue through PushVariant.
  virtual void PushIdentValue(int32_t Index);
  // Slot 6. A null variant.
  virtual Variant GetIdentValue(int32_t Index);
  // Slot 7. The index of a named parameter, or negative: -1, the base knows none.
  virtual int32_t GetParamIndex(const std::string& Name);
  // Slot 8. Pushes the named parameter's value: a null.
  virtual void PushParamValue(int32_t Index);
  // Slot 9. Whether the named parameter is null: true.
  virtual bool IsParamNull(int32_t Index);

  void Prepare() { SetActive(true); }
  // Execute, then the result as a boolean (a null raises "unable to coerce values").
  bool EvaluateAsBoolean();

  const std::string& Expression() const noexcept { return FExpression; }
  bool Active() const noexcept { return FActive; }
  // While active: the text after the complete expression, which compiling leaves unread (the
  // expression ends where a complete one does: "1 2" is 1); empty when there is none.
  std::string_view UnreadText() const noexcept {
    return FActive ? std::string_view(FExpression).substr(FUnreadOffset) : std::string_view();
  }

  // After a compile that failed: the offset in Expression() of the token where compiling
  // stopped, for an error that names its place.
  size_t ErrorOffset() const noexcept { return FErrorOffset; }

  // The values of the "?" marks by position; the caller keeps what they refer to alive while
  // the expression runs. Execute raises "unnamed parameters not set" unless it holds exactly
  // UnnamedParamCount() entries.
  std::vector<TVarRec>& UnnamedParams() noexcept { return FUnnamedParams; }
  int32_t UnnamedParamCount() const noexcept { return FUnnamedParamCount; }

  TIdentIndexFunc IdentIndexFunc() const noexcept { return FIdentIndexFunc; }
  void SetIdentIndexFunc(TIdentIndexFunc Func) noexcept { FIdentIndexFunc = Func; }
  TIdentNullFunc IdentNullFunc() const noexcept { return FIdentNullFunc; }
  void SetIdentNullFunc(TIdentNullFunc Func) noexcept { FIdentNullFunc = Func; }

  // The compiled program (null and 0 while inactive) and its string literals, which it refers
  // to; both live until the program is discarded.
  const uint8_t* Program() const noexcept { return FProgram.get(); }
  int32_t ProgramSize() const noexcept { return FProgramSize; }
  const std::deque<std::string>& Literals() const noexcept { return FLiterals; }

  // The stack of the runs, created by the first Execute (null before). After a run it holds the
  // result on top, and the result's text stays valid until the next run.
  TExecutionStack* Stack() noexcept { return FStack.get(); }

 protected:
  // The stack during a run, for the subclasses' value operations.
  TExecutionStack& RunStack() noexcept { return *FStack; }

 private:
  friend class TExpressionParser;

  void DiscardProgram() noexcept;

  std::unique_ptr<uint8_t[]> FProgram;
  int32_t FProgramSize = 0;
  // A deque keeps every entry's characters in place as entries are added.
  std::deque<std::string> FLiterals;
  std::unique_ptr<TExecutionStack> FStack;
  std::string FExpression;
  bool FActive = false;
  std::vector<TVarRec> FUnnamedParams;
  int32_t FUnnamedParamCount = 0;
  size_t FUnreadOffset = 0;
  size_t FErrorOffset = 0;
  TIdentIndexFunc FIdentIndexFunc = nullptr;
  TIdentNullFunc FIdentNullFunc = nullptr;
};

}  // namespace vellum
