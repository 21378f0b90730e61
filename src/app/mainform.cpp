#include "app/mainform.h"

#include <unistd.h>

#include <climits>
#include <cstring>

#include "app/msgformat.h"
#include "rtl/exception.h"
#include "rtl/finally.h"
#include "support/commutil.h"

namespace vellum {

TForm1::TForm1(const TForm1Components& Components, TFileStore& Store)
    : FComponents(Components), FStore(Store) {
  mtMsgID = mtMsg.CreateField<TIntegerField>("ID");
  mtMsgGroup = mtMsg.CreateField<TIntegerField>("Group");
  mtMsgMessage = mtMsg.CreateField<TStringField>("Message", fkData, msgformat::MaxTableMessage);
  mtMsgColor = mtMsg.CreateField<TIntegerField>("Color");
  mtMsgColor->OnGetText = [this](TField& Sender, std::string& Text, bool DisplayText) {
    mtMsgColorGetText(Sender, Text, DisplayText);
  };
  mtMsg.SetIndexFieldNames("ID");
  mtMsg.SetAllowedOperations({TAllowedOperation::opEdit});
  mtMsg.BeforePost = [this](TDataSet& DataSet) { mtMsgBeforePost(DataSet); };
  mtMsg.AfterPost = [this](TDataSet& DataSet) { mtMsgAfterPost(DataSet); };
  dsMsg.SetDataSet(&mtMsg);
}

TForm1::~TForm1() {
  // The data source goes before the table it watches.
  dsMsg.SetDataSet(nullptr);
}

void TForm1::FormCreate(const std::string& FileName) {
  if (FComponents.OpenDialog1) {
    char Dir[PATH_MAX];
    if (::getcwd(Dir, sizeof Dir)) FComponents.OpenDialog1->SetInitialDir(Dir);
  }
  FFileName = FileName;
  LoadMessages();
}

void TForm1::LoadFile(const std::string& FileName) {
  FFileName = FileName;
  LoadMessages();
}

void TForm1::LoadMessages() {
  if (!FStore.FileExists(FFileName)) {
    ShowError("Can not find " + FFileName +
                  ". Decrypt systemmsg-e.dat with l2encdec using -s switch and put decoded file "
                  "to this program folder",
              SCaptionError);
    FComponents.Application->Halt();
    Abort();
  }

  // Everything that can fail before a record is read fails before the table and the group set
  // are touched, so that a failed load leaves them usable.
  TqzMemStream S;
  S.LoadFromFile(FFileName);
  const int32_t Count = ReadMsgCount(S);
  FLoadedBytes = S.Size();

  FGroupSet.Clear();
  FMsgs.clear();
  FRowIds.clear();
  ReserveMsgRecords(FMsgs, S, Count);
  FRowIds.reserve(FMsgs.capacity());

  mtMsg.DisableControls();
  TFinally Done([this] {
    if (mtMsg.State() == dsInsert) mtMsg.Cancel();
    TAllowedOperations Rights = mtMsg.AllowedOperations();
    Rights.Exclude(TAllowedOperation::opInsert);
    mtMsg.SetAllowedOperations(Rights);
    mtMsg.EnableControls();
    mtMsg.First();
    FLoading = false;
    SetModified(false);
  });
  mtMsg.OpenEmpty();
  TAllowedOperations Rights = mtMsg.AllowedOperations();
  Rights.Include(TAllowedOperation::opInsert);
  mtMsg.SetAllowedOperations(Rights);
  SetModified(false);
  FLoading = true;
  // Each record becomes a row as an Append and a Post would make it, the post's rule checked,
  // but written straight into the new row: a million records must not pay for the buffer
  // copies and the events of a post each.
  for (int32_t I = 0; I < Count; ++I) {
    TMsg Msg = ReadMsgRecord(S, [this](int32_t Group) { FGroupSet.Add(Group); });
    const int32_t RowId = mtMsg.AppendInPlace([&] {
      mtMsgID->SetAsInteger(Msg.ID);
      mtMsgMessage->SetAsString(std::string(LoadedMessageText(Msg)));
      mtMsgColor->SetAsInteger(ColorFromBytes(Msg.ColorBytes));
      mtMsgGroup->SetAsInteger(Msg.Group);
      CheckGroup(Msg.Group);
    });
    // A record is kept only with its row, so that an update after a failed load writes exactly
    // the records that were read, each with its own row.
    FRowIds.push_back(RowId);
    FMsgs.push_back(std::move(Msg));
  }
}

TForm1::TStoredRow TForm1::StoredRow(const uint8_t* Data) {
  return {StoredMessage(Data), StoredInteger(Data, mtMsgGroup).value_or(0),
          StoredInteger(Data, mtMsgColor).value_or(0)};
}

std::optional<int32_t> TForm1::StoredInteger(const uint8_t* Data, const TIntegerField* Field) {
  const uint8_t* Slot = mtMsg.FieldSlot(Data, Field);
  if (!Slot[0]) return std::nullopt;
  int32_t Value;
  std::memcpy(&Value, Slot + 1, sizeof Value);
  return Value;
}

std::string_view TForm1::StoredMessage(const uint8_t* Data) {
  const char* Text = static_cast<const char*>(StoredMessageSlot(Data));
  // The text ends at its zero byte, and never later than its slot.
  return Text[0] ? std::string_view(Text + 1, ::strnlen(Text + 1, mtMsgMessage->Size()))
                 : std::string_view();
}

bool TForm1::StoredMessageIs(const uint8_t* Data, std::string_view Text) {
  const size_t Size = static_cast<size_t>(mtMsgMessage->Size());
  const char* Slot = static_cast<const char*>(StoredMessageSlot(Data));
  Text = Text.substr(0, Size);
  // The row holds Text when its slot starts with Text and ends there. Equal bytes mean equal
  // texts even past a zero byte, which ends both alike; unequal ones are settled by the texts.
  if (Slot[0] && std::memcmp(Slot + 1, Text.data(), Text.size()) == 0)
    return Text.size() == Size || Slot[1 + Text.size()] == 0;
  return Text.substr(0, Text.find('\0')) == StoredMessage(Data);
}

void TForm1::SetModified(bool Value) {
  FModified = Value;
  if (FComponents.btnUpdate) FComponents.btnUpdate->SetVisible(Value);
  if (FComponents.btnReload) FComponents.btnReload->SetVisible(Value);
}

void TForm1::mtMsgBeforePost(TDataSet&) {
  CheckGroup(mtMsgGroup->IsNull() ? std::nullopt : std::optional(mtMsgGroup->AsInteger()));
}

void TForm1::CheckGroup(std::optional<int32_t> Group) {
  if (!Group) ShowErrorAndAbort("Please enter group", SCaptionError);
  if (!FGroupSet.Contains(*Group)) ShowErrorAndAbort("Invalid group", SCaptionError);
}

void TForm1::mtMsgAfterPost(TDataSet&) {
  if (!FLoading) SetModified(true);
}

void TForm1::mtMsgColorGetText(TField& Sender, std::string& Text, bool) {
  Text = Sender.IsNull() ? std::string() : ColorDisplayText(Sender.AsInteger());
}

void TForm1::qzDBGridEh1GetCellParams(const TField* ColumnField, const Variant& RowColor,
                                      int32_t& FontColor) {
  if (ColumnField != mtMsgMessage) return;
  FontColor = VarIsClear(RowColor) ? 0 : VarToInt(RowColor);
}

void TForm1::qzDBGridEh1Columns1EditButtonClick(bool& Handled) {
  Handled = true;
  int32_t Color = mtMsgColor->IsNull() ? 0 : mtMsgColor->AsInteger();
  if (!FComponents.ColorDialog1->Execute(Color)) return;
  mtMsg.Edit();
  mtMsgColor->SetAsInteger(Color);
}

void TForm1::BtnReloadClick() {
  mtMsg.Cancel();
  if (FModified && !Confirm("Changes will be lost. Revert changes?", SCaptionConfirm)) return;
  LoadMessages();
}

void TForm1::FormCloseQuery(bool& CanClose) {
  CanClose = Confirm(FModified ? "There is unsaved changes. Really quit?" : "Really quit?",
                     SCaptionConfirm);
}

void TForm1::edtSearchKeyDown(int& Key) {
  if (Key == KeyReturn) SearchNext();
}

}  // namespace vellum
