// Search: the next row whose message contains the search box's text, wrapping around.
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
  // Each candidate is read from its stored row by record number: the cursor, and with it the
  // grid, moves once, to the match.
  Variant Message;
  auto Contains = [&](int RecNo) {
    mtMsg.GetRecordValue(RecNo, "Message", Message);
    return VarIsStr(Message) && Message.StrValue().find(Wanted) != std::string::npos;
  };
  const int Current = mtMsg.RecNo();
  const int Start = Contains(Current) ? Current + 1 : Current;
  for (int I = 0; I < Count; ++I) {
    const int K = (Start - 1 + I) % Count + 1;
    if (!Contains(K)) continue;
    mtMsg.SetRecNo(K);
    if (K == Current) ShowInfo("No more entries", SCaptionInformation);
    return;
  }
  FComponents.Application->ShowMessage("Not found");
}

}  // namespace vellum
