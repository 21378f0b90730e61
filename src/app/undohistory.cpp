#include "app/undohistory.h"

#include <utility>

#include "rtl/exception.h"

namespace vellum {

void TUndoHistory::Clear(bool Saved) {
  FSteps.clear();
  FPosition = 0;
  FSaved = Saved ? 0 : Unreachable;
}

void TUndoHistory::Add(TUndoStep Step) {
  if (Step.empty()) return;
  if (FSaved > static_cast<std::ptrdiff_t>(FPosition)) FSaved = Unreachable;
  FSteps.resize(FPosition);
  FSteps.push_back(std::move(Step));
  ++FPosition;
}

const TUndoStep& TUndoHistory::Undo() {
  if (!CanUndo()) throw Exception("Nothing to undo");
  return FSteps[--FPosition];
}

const TUndoStep& TUndoHistory::Redo() {
  if (!CanRedo()) throw Exception("Nothing to redo");
  return FSteps[FPosition++];
}

}  // namespace vellum
