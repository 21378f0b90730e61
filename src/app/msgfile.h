// The message file codec: compact strings, records and whole files, read from and written to a
// TqzMemStream at its current position. A short read is EReadError and ends the operation.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/qzmemstrm.h"

namespace vellum {

// The encoded form, as the file held it, of strings that their 8-bit text would not bring back
// unchanged: wide strings with characters the code page lacks, and a message that the table
// cannot hold whole (longer than its field, or holding a zero byte). Empty when not needed.
struct TMsgOriginals {
  std::string Message, AuxText1, AuxText2, AuxText3, AuxText4;
};

// One message file record as decoded (TKeptRecords keeps what the rows do not hold, compactly).
// Message, Group and ColorBytes only build the
// table row; the writer takes those three from the row. The other fields are carried through.
struct TMsg {
  int32_t ID = 0;
  int32_t AuxInt = 0;
  std::string Message;  // after the wide-to-8-bit conversion, whole
  int32_t Group = 0;
  uint32_t ColorBytes = 0;  // the three file bytes, first in bits 0-7, top byte 0
  uint8_t AuxByte = 0;
  std::string AuxText1, AuxText2;
  std::array<uint8_t, 20> AuxBlock{};
  std::string AuxText3, AuxText4;
  // Null unless one of the strings needed its original form kept (rare; saves memory).
  std::unique_ptr<TMsgOriginals> Originals;
};

// Reads one compact string. A wide string is converted to the 8-bit code page, characters it
// lacks becoming "?"; the terminator is skipped unseen. A length that decodes to 0 is
// EReadError, like data that ends early.
std::string ReadCompactString(TqzMemStream& S);
// Writes Text as an 8-bit compact string with the shortest length prefix; the empty string is
// the single byte 00. Text must be at most 16382 bytes (ERangeError otherwise).
void WriteCompactString(TqzMemStream& S, std::string_view Text);

// Reads one record. OnGroup, when given, is called with the group as soon as it is read,
// before the rest of the record. On EReadError nothing is returned; the error names the byte
// offset of the field where reading stopped.
TMsg ReadMsgRecord(TqzMemStream& S, const std::function<void(int32_t)>& OnGroup = {});
// Reads one record into Msg, as ReadMsgRecord does, reusing the room of Msg's strings (a load
// reads millions into one TMsg), and answers where the record's message begins in S. After an
// EReadError, Msg holds no record worth reading.
int64_t ReadMsgRecordInto(TqzMemStream& S, TMsg& Msg,
                          const std::function<void(int32_t)>& OnGroup = {});
// The values of a record's table row, owning its message: its message as the table's field
// keeps it (LoadedMessageText), its group and its colour.
struct TMsgRow {
  std::string Message;
  int32_t Group = 0;
  int32_t Color = 0;
};
// Where the text of the compact string read whole from At lies in S when the string is 8-bit
// (its bytes are then the text the reader took), -1 when it is wide (its text exists only as
// converted to the code page).
int64_t NarrowStringTextAt(const TqzMemStream& S, int64_t At) noexcept;
// The message of a record as loaded into the table, and the form the file held it in when that
// text would not write it back (Form empty otherwise).
struct TMsgLoadedMessage {
  std::string_view Text;
  std::string_view Form;
};
// A record's head, from its ID to its colour: Message is written in Loaded's form while it
// equals the text loaded from it.
void WriteMsgRecordHead(TqzMemStream& S, int32_t ID, int32_t AuxInt, std::string_view Message,
                        const TMsgLoadedMessage& Loaded, int32_t Group, int32_t Color);
// A record's tail, what follows its colour: AuxByte, the carried strings (each in its original
// form where Msg keeps one) and the auxiliary block.
void WriteMsgRecordTail(TqzMemStream& S, const TMsg& Msg);
// Writes one record: the carried fields of Msg and the three editable values of its row.
// Each string that Msg keeps in its original form is written in that form; for the message,
// only while Message equals LoadedMessageText(Msg).
void WriteMsgRecord(TqzMemStream& S, const TMsg& Msg, std::string_view Message, int32_t Group,
                    int32_t Color);

// The text the table's Message field holds after loading Msg: cut at a zero byte and at the
// field's 1024 characters.
std::string_view LoadedMessageText(const TMsg& Msg) noexcept;
std::string_view LoadedMessageText(std::string_view Text) noexcept;

// Color = red + green * 256 + blue * 65536, from the file's blue, green, red bytes.
int32_t ColorFromBytes(uint32_t ColorBytes) noexcept;
// "#" and at least six uppercase hexadecimal digits of Color: the file's colour bytes in order.
std::string ColorDisplayText(int32_t Color);

// Reads the record count; a negative count is ERangeError.
int32_t ReadMsgCount(TqzMemStream& S);
// How many of the Count records announced the stream's remaining bytes could hold: what a
// reader may reserve room for, so that a corrupt count cannot exhaust memory.
size_t MsgRecordsThatFit(const TqzMemStream& S, int32_t Count) noexcept;
// Reads the count and the records of a whole file from the position into Msgs (emptied
// first). On a read error, Msgs keeps the records read in full before it, and the error names
// the record (its number from 1, and the count) and the byte offset where reading stopped.
void ReadMsgFile(TqzMemStream& S, std::vector<TMsg>& Msgs);
// Reads a whole file as ReadMsgFile does, with the same errors, but hands each record to
// OnRecord (when given) instead of keeping it: the TMsg is the reader's, reused for the next
// record, and OnRecord may take its contents. OnCount, when given, hears the count first.
void ReadMsgRecords(TqzMemStream& S, const std::function<void(int32_t Count)>& OnCount,
                    const std::function<void(TMsg& Msg)>& OnRecord);

// The editable values of the row loaded from a record.
struct TMsgRowValues {
  std::string_view Message;
  int32_t Group;
  int32_t Color;
};
// The row values a record gets when nothing has been edited.
TMsgRowValues UneditedRowValues(const TMsg& Msg) noexcept;

// Writes a whole file: the count of Msgs, each record with the row values that RowOf gives for
// its index, and the trailer.
void WriteMsgFile(TqzMemStream& S, const std::vector<TMsg>& Msgs,
                  const std::function<TMsgRowValues(size_t)>& RowOf);
// The same with every record unedited.
void WriteMsgFile(TqzMemStream& S, const std::vector<TMsg>& Msgs);
// What ends a file after its records (a writer that writes the count and the records itself).
void WriteMsgTrailer(TqzMemStream& S);

}  // namespace vellum
