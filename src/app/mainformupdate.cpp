// Update: the table written back, in file order, to a file the user picks.
#include <unordered_map>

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
  // Rows stay in ID order, records go out in file order: find each record's row by the
  // record ID it was given at load.
  std::unordered_map<int32_t, int> RecNoOfRow;
  RecNoOfRow.reserve(static_cast<size_t>(mtMsg.RowCount()));
  for (int I = 0; I < mtMsg.RowCount(); ++I) RecNoOfRow.emplace(mtMsg.Rows(I)->RecordId(), I + 1);

  Variant Message, Group, Color;
  std::string MessageText;
  WriteMsgFile(S, FMsgs, [&](size_t I) {
    auto Row = RecNoOfRow.find(FRowIds[I]);
    if (Row == RecNoOfRow.end())
      throw Exception("The row of message " + std::to_string(FMsgs[I].ID) + " is missing");
    mtMsg.GetRecordValue(Row->second, "Message", Message);
    mtMsg.GetRecordValue(Row->second, "Group", Group);
    mtMsg.GetRecordValue(Row->second, "Color", Color);
    MessageText = VarToStr(Message);
    return TMsgRowValues{MessageText, VarIsClear(Group) ? 0 : VarToInt(Group),
                         VarIsClear(Color) ? 0 : VarToInt(Color)};
  });
}

}  // namespace vellum
