// TdsFilterExpression: an expression whose identifiers are the fields of a dataset, read from
// the dataset's current record. It knows no named parameters. It lives with the table's own
// filter expression, so that the evaluator knows nothing of datasets.
#pragma once

#include <cstdint>
#include <string>

#include "evalexpr/evalexpr.h"

namespace vellum {

class TDataSet;

class TdsFilterExpression : public TEvaluableExpression {
 public:
  // DataSet is not owned and must outlive the expression's compilations and runs.
  explicit TdsFilterExpression(TDataSet* DataSet) : FDataSet(DataSet) {}

  TDataSet* DataSet() const noexcept { return FDataSet; }

  void SetActive(bool Flag) override;
  // The field's position in the dataset's field list; a name the dataset lacks raises the
  // dataset's field-not-found error.
  int32_t GetIdentIndex(const std::string& Name) override;
  bool IsIdentNull(int32_t Index) override;
  // Pushes the field's value by its data type: texts as pool copies, integers, booleans,
  // reals, date-times and large integers; a null pushes a null. Other data types raise
  // EEvalError "Unsupprted field type".
  void PushIdentValue(int32_t Index) override;

 private:
  TDataSet* FDataSet;
};

}  // namespace vellum
