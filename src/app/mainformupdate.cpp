// Update: the table written back, in file order, to a file the user picks.
#include <algorithm>

#include "app/mainform.h"
#include "rtl/finally.h"
#include "support/commutil.h"

namespace vellum {

void TForm1::btnUpdateClick() {
  std::string Chosen = FFileName;
  if (!FComponents.SaveDialog1->Execute(Chosen)) return;
  // The chosen file is current from here on, also when a later step fails.
  FFileName = Chosen;

  TqzMemStream S;
  {
    const int RecNo = mtMsg.RecNo();
    mtMsg.DisableControls();
    TFinally Done([this, RecNo] {
      if (RecNo > 0 && mtMsg.Active() && mtMsg.State() == dsBrowse) mtMsg.SetRecNo(RecNo);
      mtMsg.EnableControls();
    });
    mtMsg.CheckBrowseMode();
    WriteTable(S);
  }
  SaveWithBackup(S, FFileName, FStore);
  ShowInfo("File " + FFileName +
               " successfully updated. Encrypt it with l2encdec and put back to game system "
               "folder renamed as systemmsg-e.dat",
           SCaptionInformation);
  SetModified(false);
}

void TForm1::WriteTable(TqzMemStream& S) {
  // Rows stay in ID order, records go out in file order: each row is found by the record ID it
  // was given at load. Those IDs ascend in load order, so a binary search finds a row's record.
  std::vector<int> RowOfRecord(FMsgs.size(), -1);
  for (int I = 0; I < mtMsg.RowCount(); ++I) {
    const int32_t Id = mtMsg.Rows(I)->RecordId();
    auto At = std::lower_bound(FRowIds.begin(), FRowIds.end(), Id);
    if (At != FRowIds.end() && *At == Id) RowOfRecord[static_cast<size_t>(At - FRowIds.begin())] = I;
  }
  WriteMsgFile(S, FMsgs, [&](size_t I) {
    if (RowOfRecord[I] < 0)
      throw Exception("The row of message " + std::to_string(FMsgs[I].ID) + " is missing");
    TStoredRow Row = StoredRow(RowOfRecord[I]);
    return TMsgRowValues{Row.Message, Row.Group, Row.Color};
  });
}

}  // namespace vellum
