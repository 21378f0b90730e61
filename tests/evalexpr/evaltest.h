// Helpers of the evaluator's tests: an expression object with identifiers and named parameters
// held in the test, and evaluation of a text to one line "kind value" or "EClass: message".
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "evalexpr/disasm.h"
#include "evalexpr/evalexpr.h"
#include "evalexpr/values.h"
#include "rtl/exception.h"

namespace vellum::test {

// Identifiers and named parameters come from the lists below, by position; every value read
// is counted, so that tests can see what a short circuit skipped.
class TTestExpression : public TEvaluableExpression {
 public:
  std::vector<std::pair<std::string, Variant>> Idents;
  std::vector<std::pair<std::string, Variant>> Params;
  std::map<std::string, int> Reads;  // name -> values pushed
  int NullTests = 0;

  void SetIdent(const std::string& Name, Variant Value) {
    for (auto& [N, V] : Idents)
      if (N == Name) {
        V = std::move(Value);
        return;
      }
    Idents.emplace_back(Name, std::move(Value));
  }

  int32_t GetIdentIndex(const std::string& Name) override { return Find(Idents, Name); }
  Variant GetIdentValue(int32_t Index) override {
    ++Reads[Idents.at(Index).first];
    return Idents.at(Index).second;
  }
  bool IsIdentNull(int32_t Index) override {
    ++NullTests;
    return TEvaluableExpression::IsIdentNull(Index);
  }
  int32_t GetParamIndex(const std::string& Name) override { return Find(Params, Name); }
  void PushParamValue(int32_t Index) override {
    ++Reads[":" + Params.at(Index).first];
    RunStack().PushVariant(Params.at(Index).second);
  }
  bool IsParamNull(int32_t Index) override {
    ++NullTests;
    return VarIsClear(Params.at(Index).second);
  }

 private:
  static int32_t Find(const std::vector<std::pair<std::string, Variant>>& List,
                      const std::string& Name) {
    for (size_t I = 0; I < List.size(); ++I)
      if (List[I].first == Name) return static_cast<int32_t>(I);
    return -1;
  }
};

inline const char* KindName(TValueKind Kind) {
  static const char* const Names[ValueKindCount] = {"null",    "string", "boolean",
                                                    "integer", "int64",  "float"};
  return Names[Kind];
}

// "kind value" ("null" alone) of a stack value.
inline std::string Describe(const TStackValue& V) {
  if (V.Kind == vkNull) return "null";
  return std::string(KindName(V.Kind)) + " " + ValueText(V);
}

inline std::string Describe(const std::exception& E) {
  return std::string(ExceptionClassName(E)) + ": " + E.what();
}

// Runs the expression's text and describes the result, or the error raised.
inline std::string Run(TEvaluableExpression& Expression) {
  try {
    Expression.Execute();
    return Describe(Expression.Stack()->Pop());
  } catch (const std::exception& E) {
    return Describe(E);
  }
}

inline std::string Run(TEvaluableExpression& Expression, const std::string& Text) {
  Expression.SetExpression(Text);
  return Run(Expression);
}

// Compiles Text and gives its listing, or the compile error.
inline std::string Listing(TEvaluableExpression& Expression, const std::string& Text) {
  try {
    Expression.SetExpression(Text);
    Expression.Prepare();
    return Disassemble(Expression);
  } catch (const std::exception& E) {
    return Describe(E);
  }
}

// One row of a table test: an expression and the expected "kind value" or "EClass: message".
struct TEvalCase {
  const char* Text;
  const char* Expected;
};

inline void PrintTo(const TEvalCase& Case, std::ostream* Os) {
  *Os << Case.Text;
}

}  // namespace vellum::test
