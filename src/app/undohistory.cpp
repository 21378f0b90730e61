/*
 * Keeps parallel vectors of steps and descriptions, with a position that counts the steps done.
 * Add drops the redo tail before appending. Undo and Redo move the position and return the step
 * for the caller to revert or apply. The saved index becomes -1 once its step is dropped.
 */
#include "app/undohistory.h"

#include <utility>

#include "rtl/exception.h"

namespace vellum {

void TUndoHistory::Clear(bool Saved) {
  FSteps.clear();
  FDescriptions.clear();
  FPosition = 0;
  FSaved = Saved ? 0 : Unreachable;
}

void TUndoHistory::Add(TUndoStep Step, std::string Description) {
  if (Step.empty()) return;
  // Example: with 3 steps saved at 3 and the position at 1 after two undos, adding drops steps 2
  // and 3, so the saved point can no longer be reached. A saved point equal to the position stays.
  if (FSaved > static_cast<std::ptrdiff_t>(FPosition)) FSaved = Unreachable;
  FSteps.resize(FPosition);
  FDescriptions.resize(FPosition);
  FSteps.push_back(std::move(Step));
  FDescriptions.push_back(std::move(Description));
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

const std::string& TUndoHistory::UndoDescription() const noexcept {
  static const std::string None;
  return CanUndo() ? FDescriptions[FPosition - 1] : None;
}

const std::string& TUndoHistory::RedoDescription() const noexcept {
  static const std::string None;
  return CanRedo() ? FDescriptions[FPosition] : None;
}

}  // namespace vellum
