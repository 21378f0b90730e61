/*
 * Keeps (key, record ID) pairs sorted, so finding the k-th row holding a key takes one binary
 * search plus an offset. Start clears the entries and Add fills them; Finish sorts and marks the
 * slot known. Forget and Storing drop everything.
 */
#include "memtbl/keyoccurrences.h"

#include <algorithm>

namespace vellum {

void TKeyOccurrences::Start(size_t Rows) {
  FSlot = nullptr;
  FEntries.clear();
  FEntries.reserve(Rows);
}

void TKeyOccurrences::Finish(const TFieldSlot* Slot) {
  std::sort(FEntries.begin(), FEntries.end(), [](const TEntry& A, const TEntry& B) {
    return A.Key != B.Key ? A.Key < B.Key : A.RecordId < B.RecordId;
  });
  FSlot = Slot;
}

// Example: with entries (5,2), (5,7), (9,1), Nth(5,2) finds index 0 and reads index 1, giving
// record 7. Nth(5,3) lands on key 9 and gives nullopt.
std::optional<int32_t> TKeyOccurrences::Nth(int64_t Key, int Occurrence) const {
  if (Occurrence < 1) return std::nullopt;
  const auto First = std::lower_bound(FEntries.begin(), FEntries.end(), Key,
                                      [](const TEntry& E, int64_t K) { return E.Key < K; });
  const size_t Index =
      static_cast<size_t>(First - FEntries.begin()) + static_cast<size_t>(Occurrence - 1);
  if (Index >= FEntries.size() || FEntries[Index].Key != Key) return std::nullopt;
  return FEntries[Index].RecordId;
}

void TKeyOccurrences::Forget() noexcept {
  if (!FSlot) return;
  FSlot = nullptr;
  // The room goes too: a million rows' entries are not kept for a question that may not come.
  std::vector<TEntry>().swap(FEntries);
}

void TKeyOccurrences::Storing(const TRowLayout& Layout, const uint8_t* Row,
                              const uint8_t* Area) noexcept {
  if (!FSlot) return;
  const TFieldSlot& S = *FSlot;
  // A null Row had no value, so a new row that holds one forgets.
  const bool Had = Row && Layout.RowHoldsValue(Row, S);
  const uint8_t* Slot = Area + S.Offset;
  const bool Has = TRowLayout::HoldsValue(Slot, S);
  if (Had != Has ||
      (Has && Layout.RowInteger(Row, S) != TRowLayout::SlotInteger(Slot + 1, S.DataType)))
    Forget();
}

}  // namespace vellum
