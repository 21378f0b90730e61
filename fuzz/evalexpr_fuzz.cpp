// Arbitrary bytes as an expression text: compiling and running must end in a result or in one
// of the system's exceptions, never a crash, a hang or an exhausted memory; whatever compiles
// must disassemble into whole instructions.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "evalexpr/disasm.h"
#include "evalexpr/evalexpr.h"
#include "rtl/exception.h"

namespace {

using namespace vellum;

// A few identifiers and named parameters of every kind, so that name instructions run too.
class TFuzzExpression : public TEvaluableExpression {
 public:
  int32_t GetIdentIndex(const std::string& Name) override { return Index(Name); }
  Variant GetIdentValue(int32_t Index) override { return Value(Index); }
  int32_t GetParamIndex(const std::string& Name) override { return Index(Name); }
  void PushParamValue(int32_t Index) override { RunStack().PushVariant(Value(Index)); }
  bool IsParamNull(int32_t Index) override { return Index == 0; }

 private:
  static int32_t Index(const std::string& Name) {
    static const char* const Names[] = {"n", "i", "s", "d", "b"};
    for (int32_t I = 0; I < 5; ++I)
      if (Name == Names[I]) return I;
    return -1;
  }
  static Variant Value(int32_t Index) {
    switch (Index) {
      case 1:
        return Variant(int32_t{42});
      case 2:
        return Variant("attack");
      case 3:
        return Variant(2.5);
      case 4:
        return Variant(true);
      default:
        return Variant::Null();
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::string Text(reinterpret_cast<const char*>(Data), Size);
  TFuzzExpression Expression;
  Expression.SetExpression(Text);
  try {
    Expression.Prepare();
  } catch (const Exception&) {
    return 0;
  }
  bool Complete = false;
  Disassemble(Expression.Program(), static_cast<size_t>(Expression.ProgramSize()), &Complete);
  if (!Complete) std::abort();
  for (int Run = 0; Run < 2; ++Run) {
    try {
      Expression.Execute();
    } catch (const Exception&) {
    }
  }
  return 0;
}
