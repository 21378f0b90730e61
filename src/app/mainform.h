// TForm1: the editor's state and logic behind the main window. It owns the message table mtMsg
// with its four fields and its data source, the kept records of the last load and the group
// set, and reaches buttons, the search box, the dialogs and the application through the
// components of formports.h. The desktop layer creates the widgets and routes their events to
// the handlers below; no editor rule lives anywhere else.
//
// The modified flag FModified is true when the table may differ from the file: set by every
// post outside a load or an import and at the end of every import, cleared by every load and
// every successful update. It shows or hides the Update and Revert buttons.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/filestore.h"
#include "app/formports.h"
#include "app/msgfile.h"
#include "db/datasource.h"
#include "memtbl/memtbl.h"
#include "rtl/exception.h"
#include "support/iset.h"

namespace vellum {

class TLineReader;

// A message export that cannot be imported as it stands.
VELLUM_EXCEPTION_CLASS(EImportError, Exception);

// What the last import did.
struct TImportStats {
  int Lines = 0;         // data lines read (blank lines and the header not counted)
  int Unmatched = 0;     // lines whose ID has no row
  int ChangedPosts = 0;  // posts that changed a row's message or colour
};

// The message file the editor opens at start, in the current directory.
inline constexpr const char* DefaultMsgFileName = "dec-systemmsg-e.dat";
inline constexpr int KeyReturn = 13;

class TForm1 {
 public:
  // Components must outlive the form. Store is the file layer of updates (tests fail it).
  explicit TForm1(const TForm1Components& Components, TFileStore& Store = DefaultFileStore());
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // ---------------------------------------------------------------- components
  TMemTable mtMsg;
  TIntegerField* mtMsgID;
  TStringField* mtMsgMessage;
  TIntegerField* mtMsgColor;
  TIntegerField* mtMsgGroup;
  TDataSource dsMsg;

  // ---------------------------------------------------------------- handlers
  // Remembers the current directory for the open dialog, makes FileName (the program's
  // argument, by default the editor's own file) the current file and loads it.
  void FormCreate(const std::string& FileName = DefaultMsgFileName);
  // Makes FileName the current file and loads it: FormCreate for batch work on any file.
  void LoadFile(const std::string& FileName);
  // Reads FFileName into the kept records, the table and the group set. A missing file shows
  // the error and ends the program.
  void LoadMessages();
  void SetModified(bool Value);
  // Refuses a post without a group or with a group the last loaded file does not have.
  void mtMsgBeforePost(TDataSet& DataSet);
  void mtMsgAfterPost(TDataSet& DataSet);
  // "#" and six uppercase hexadecimal digits of Color; empty for null.
  void mtMsgColorGetText(TField& Sender, std::string& Text, bool DisplayText);
  // Before a cell is drawn: a Message cell takes its row's Color (null draws as 0, black) as its
  // font colour; other cells keep FontColor.
  void qzDBGridEh1GetCellParams(const TField* ColumnField, const Variant& RowColor,
                                int32_t& FontColor);
  // The Color column's edit button: picks a colour and sets it in an edit, without posting.
  void qzDBGridEh1Columns1EditButtonClick(bool& Handled);
  // Revert.
  void BtnReloadClick();
  // Whether the window may close: the quit confirmation.
  void FormCloseQuery(bool& CanClose);
  // Update: writes the table back to a file the user picks, keeping the previous as ".bak".
  void btnUpdateClick();
  // Import of texts and colours from a message export.
  void btnImportClick();
  // Enter in the search box searches; other keys go on to the box.
  void edtSearchKeyDown(int& Key);
  // Moves to the next row whose message contains the search box's text, wrapping around.
  void SearchNext();

  // ---------------------------------------------------------------- state
  const std::string& FileName() const noexcept { return FFileName; }
  bool Modified() const noexcept { return FModified; }
  bool Loading() const noexcept { return FLoading; }
  const std::vector<TMsg>& KeptRecords() const noexcept { return FMsgs; }
  const TISet& GroupSet() const noexcept { return FGroupSet; }
  const TImportStats& LastImport() const noexcept { return FLastImport; }

 private:
  // The editable values stored in a row's data area (TMemoryRecord::Data), read in place: the
  // cursor does not move and nothing is copied (Message views the row until the row changes).
  // A null group or colour reads as 0, a null message as empty.
  struct TStoredRow {
    std::string_view Message;
    int32_t Group, Color;
  };
  TStoredRow StoredRow(const uint8_t* Data);
  std::string_view StoredMessage(const uint8_t* Data);
  // Whether the row's message is what the Message field keeps of Text (what fits, up to a zero
  // byte), read in place.
  bool StoredMessageIs(const uint8_t* Data, std::string_view Text);
  std::optional<int32_t> StoredInteger(const uint8_t* Data, const TIntegerField* Field);
  // The rule of every post: a group, and one the last loaded file has.
  void CheckGroup(std::optional<int32_t> Group);
  // Where the Message slot of a row's data area begins (its flag byte), for fetching it early.
  const void* StoredMessageSlot(const uint8_t* Data) { return mtMsg.FieldSlot(Data, mtMsgMessage); }
  // Writes every kept record, in file order, with the values of the row loaded from it.
  void WriteTable(TqzMemStream& S);
  // The lines of an export (the first is the header) applied to the rows; Choice as the choice
  // dialog answered it.
  void ImportLines(TLineReader& Lines, int32_t Choice);

  TForm1Components FComponents;
  TFileStore& FStore;
  std::string FFileName;
  bool FLoading = false;
  bool FModified = false;
  // One per record of the last load, in file order, and beside each the record ID of the row
  // loaded from it (rows stay in ID order, records go out in file order).
  std::vector<TMsg> FMsgs;
  std::vector<int32_t> FRowIds;
  int64_t FLoadedBytes = 0;  // the size of the file last loaded: an update writes about as much
  TISet FGroupSet;
  TImportStats FLastImport;
};

}  // namespace vellum
