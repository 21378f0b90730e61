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
  // What an earlier search said no longer holds.
  ShowStatus(TStatusSection::ssMessage, std::string());

  // Rows are read by record number whatever the table's filter; the search visits only the
  // rows the window's filter shows.
  const int Count = mtMsg.RowCount();
  const TViewFilter& Shown = *FViewFilter;
  if (Count <= 0) {
    FComponents.Application->ShowMessage("Not found");
    return;
  }
  // Each candidate is read in place from its stored row by record number: the cursor, and with
  // it the grid, moves once, to the match.
  const int Current = mtMsg.RecNo();
  const bool OnAMatch = Shown.Shows(Current) && Contains(StoredMessage(Current), Wanted);
  // From the row after a match, else from the current row, in the search's direction.
  int From = (OnAMatch ? Current - 1 + Step + Count : Current - 1) % Count + 1;
  int K = 0;
  // A match the filter hides is passed over: the walk goes on after it with the rows left.
  for (int Left = Count; Left > 0;) {
    K = mtMsg.FindText(mtMsgMessage, From, Step, Left,
                       [&](std::string_view Text) { return Contains(Text, Wanted); });
    if (K == 0 || Shown.Shows(K)) break;
    Left -= ((K - From) * Step + Count) % Count + 1;
    From = (K - 1 + Step + Count) % Count + 1;
    K = 0;
  }
  if (K > 0) {
    mtMsg.SetRecNo(K);
    // The match is shown where it was found, whichever column the user was in.
    if (FComponents.qzDBGridEh1)
      FComponents.qzDBGridEh1->SetSelectedField(mtMsgMessage->FieldName());
    if (K == Current) {
      ShowInfo("No more entries", SCaptionInformation);
    } else if (Step > 0 ? K < Current : K > Current) {
      // The match lies behind the row the search started from: say so, or the user would
      // take it for a further match.
      ShowStatus(TStatusSection::ssMessage, Step > 0 ? SearchWrappedToFirst : SearchWrappedToLast);
    }
    return;
  }
  FComponents.Application->ShowMessage("Not found");
}

}  // namespace vellum
