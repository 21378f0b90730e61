// Search: the next row whose message contains the search box's text, wrapping around.
#include <string.h>

#include <array>

#include "app/mainform.h"
#include "rtl/convert.h"
#include "support/commutil.h"

namespace vellum {

void TForm1::SearchNext() {
  mtMsg.CheckBrowseMode();
  const std::string Wanted = Trim(FComponents.edtSearch->Text());
  if (Wanted.empty()) return;

  const int Count = mtMsg.RecordCount();
  if (Count <= 0) {
    FComponents.Application->ShowMessage("Not found");
    return;
  }
  // Each candidate is read in place from its stored row by record number: the cursor, and with
  // it the grid, moves once, to the match.
  auto Contains = [&](int RecNo) {
    std::string_view Message = StoredMessage(mtMsg.RowData(RecNo - 1));
    return ::memmem(Message.data(), Message.size(), Wanted.data(), Wanted.size()) != nullptr;
  };
  const int Current = mtMsg.RecNo();
  const int Start = Contains(Current) ? Current + 1 : Current;
  // Rows lie scattered in memory, each a kilobyte apart or more: reading them in turn would
  // wait on memory for every row. The rows a few steps ahead are fetched early, first the row
  // record, then (once that has arrived) its text; the data areas found on the way wait in a
  // small ring until their turn.
  constexpr int RowAhead = 16, TextAhead = 8;
  auto IndexAt = [&](int I) { return (Start - 1 + I) % Count; };
  std::array<const uint8_t*, TextAhead> Ring{};
  auto Fetch = [&](int I) {
    const uint8_t* Data = mtMsg.RowData(IndexAt(I));
    // Most messages end within their first two cache lines.
    const char* Slot = static_cast<const char*>(StoredMessageSlot(Data));
    __builtin_prefetch(Slot);
    __builtin_prefetch(Slot + 64);
    Ring[static_cast<size_t>(I % TextAhead)] = Data;
  };
  for (int I = 0; I < TextAhead && I < Count; ++I) Fetch(I);
  for (int I = 0; I < Count; ++I) {
    if (I + RowAhead < Count) __builtin_prefetch(mtMsg.Rows(IndexAt(I + RowAhead)));
    const uint8_t* Data = Ring[static_cast<size_t>(I % TextAhead)];
    if (I + TextAhead < Count) Fetch(I + TextAhead);
    std::string_view Message = StoredMessage(Data);
    if (!::memmem(Message.data(), Message.size(), Wanted.data(), Wanted.size())) continue;
    const int K = IndexAt(I) + 1;
    mtMsg.SetRecNo(K);
    if (K == Current) ShowInfo("No more entries", SCaptionInformation);
    return;
  }
  FComponents.Application->ShowMessage("Not found");
}

}  // namespace vellum
