// Search: the next row whose message contains the search box's text, wrapping around.
#include <string.h>

#include <array>
#include <string_view>

#include "app/mainform.h"
#include "rtl/convert.h"
#include "support/commutil.h"

namespace vellum {

namespace {

// Whether Text holds Needle. Messages are short, and memmem's preparation of the needle costs
// more than the search itself on texts this short: a scan for the needle's first byte with a
// comparison at each hit takes a third of the time when that byte is rare in the text, and no
// longer than memmem when it is common. That scan can compare a long needle at every byte of
// the text, so long needles still go to memmem, whose time is linear.
bool Contains(std::string_view Text, std::string_view Needle) {
  constexpr size_t ShortNeedle = 64;
  if (Needle.size() <= ShortNeedle) return Text.find(Needle) != std::string_view::npos;
  return ::memmem(Text.data(), Text.size(), Needle.data(), Needle.size()) != nullptr;
}

}  // namespace

void TForm1::SearchNext() {
  Search(1);
}

void TForm1::SearchPrevious() {
  Search(-1);
}

void TForm1::Search(int Step) {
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
  const int Current = mtMsg.RecNo();
  const bool OnAMatch = Contains(StoredMessage(mtMsg.RowData(Current - 1)), Wanted);
  // Start and the rows after it, in the search's direction, as 0-based indexes.
  const int Start = (OnAMatch ? Current - 1 + Step + Count : Current - 1) % Count;
  // Rows lie scattered in memory, each a kilobyte apart or more: reading them in turn would
  // wait on memory for every row. The rows a few steps ahead are fetched early, first the row
  // record, then (once that has arrived) its text; the data areas found on the way wait in a
  // small ring until their turn.
  constexpr int RowAhead = 16, TextAhead = 8;
  auto IndexAt = [&](int I) {
    return Step > 0 ? (Start + I) % Count : (Start - I + Count) % Count;
  };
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
    if (!Contains(StoredMessage(Data), Wanted)) continue;
    const int K = IndexAt(I) + 1;
    mtMsg.SetRecNo(K);
    // The match is shown where it was found, whichever column the user was in.
    if (FComponents.qzDBGridEh1)
      FComponents.qzDBGridEh1->SetSelectedField(mtMsgMessage->FieldName());
    if (K == Current) ShowInfo("No more entries", SCaptionInformation);
    return;
  }
  FComponents.Application->ShowMessage("Not found");
}

}  // namespace vellum
