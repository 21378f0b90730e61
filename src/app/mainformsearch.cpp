// Search: the next row whose message contains the search box's text, wrapping around.
#include <string.h>

#include <string_view>

#include "app/mainform.h"
#include "rtl/convert.h"
#include "support/commutil.h"

namespace vellum {

namespace {

// Whether Text holds Needle. Messages are short, and memmem's preparation of the needle costs
// more than the search itself on texts this short. string_view::find scans for the needle's
// first byte and compares the needle at each hit: a third of memmem's time when that byte is
// rare in the text, and no longer when it is common. It may compare a long needle at every
// byte of the text, so long needles go to memmem, whose time is linear.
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
  const bool OnAMatch = Contains(StoredMessage(Current), Wanted);
  // Start and the rows after it, in the search's direction, as 0-based indexes.
  const int Start = (OnAMatch ? Current - 1 + Step + Count : Current - 1) % Count;
  auto IndexAt = [&](int I) {
    return Step > 0 ? (Start + I) % Count : (Start - I + Count) % Count;
  };
  // Reading rows in turn would wait on memory for every row: the table is asked to fetch the
  // rows a few steps ahead early, first a row's record, then (once that has arrived) its text.
  constexpr int RowAhead = 16, TextAhead = 8;
  for (int I = 0; I < Count; ++I) {
    if (I + RowAhead < Count) mtMsg.PrefetchRecord(IndexAt(I + RowAhead) + 1);
    if (I + TextAhead < Count) mtMsg.PrefetchRecord(IndexAt(I + TextAhead) + 1, {mtMsgMessage});
    if (!Contains(StoredMessage(IndexAt(I) + 1), Wanted)) continue;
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
