// TUndoHistory: the editor's undo and redo. Each step is a list of row changes, each naming the
// row by its record ID with the values before and after; a posted row is a step of one change,
// an import a step of every row it changed. Each step carries a description of what it did
// ("edit of ID 1005", "import of 312 rows"), which the Edit menu shows after Undo and Redo. The
// history also keeps the point that matches the file (the last load or save), so that the
// editor can tell whether undoing brought the table back to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vellum {

// The values of a row that the user edits.
struct TRowValues {
  std::string Message;
  int32_t Group = 0;
  int32_t Color = 0;
  friend bool operator==(const TRowValues&, const TRowValues&) = default;
};

struct TRowChange {
  int32_t RecordId = 0;
  TRowValues Before, After;
};

using TUndoStep = std::vector<TRowChange>;

class TUndoHistory {
 public:
  // Forgets every step. Saved tells whether the table now matches the file; when it does not
  // (a failed reload leaves the user's changes), no undo can bring it back to the file.
  void Clear(bool Saved = true);
  // A new step after the current one, Description saying what it did; the steps that could
  // have been redone are dropped, and with them the saved point if it lay among them. An empty
  // step is no step.
  void Add(TUndoStep Step, std::string Description = {});
  bool CanUndo() const noexcept { return FPosition > 0; }
  bool CanRedo() const noexcept { return FPosition < FSteps.size(); }
  // Steps back and returns the step to revert (its changes' Before values, last change first).
  // Only while CanUndo.
  const TUndoStep& Undo();
  // Steps forward and returns the step to apply again (its changes' After values, in order).
  // Only while CanRedo.
  const TUndoStep& Redo();
  // The description of the step Undo would revert, and of the one Redo would apply again;
  // empty at either end of the history.
  const std::string& UndoDescription() const noexcept;
  const std::string& RedoDescription() const noexcept;
  // The table now matches the file.
  void MarkSaved() noexcept { FSaved = static_cast<std::ptrdiff_t>(FPosition); }
  bool AtSavedPoint() const noexcept { return FSaved == static_cast<std::ptrdiff_t>(FPosition); }
  size_t Count() const noexcept { return FSteps.size(); }

 private:
  static constexpr std::ptrdiff_t Unreachable = -1;
  std::vector<TUndoStep> FSteps;
  std::vector<std::string> FDescriptions;  // one per step
  size_t FPosition = 0;  // steps done; FSteps[FPosition - 1] is the one Undo reverts
  std::ptrdiff_t FSaved = 0;
};

}  // namespace vellum
