#include "app/msgfile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/msgformat.h"
#include "rtl/codepage.h"
#include "rtl/exception.h"

namespace vellum {

namespace {

using namespace msgformat;

// One compact string as read: its text and whether the text alone would write it back as the
// file held it. Start is where its first length byte stood.
struct TCompactRead {
  std::string Text;
  bool Lossy = false;  // a wide string with characters the code page lacks
  bool Wide = false;
  int64_t Start = 0;
  int64_t TextEnd = 0;  // just past the characters, before the terminator
};

// Reads a compact string into R, whose text keeps its room from the string read before: a
// load reads millions of them.
void ReadCompact(TqzMemStream& S, TCompactRead& R) {
  R.Text.clear();
  R.Lossy = R.Wide = false;
  R.Start = S.Position();
  uint8_t B0 = S.ReadByte();
  if (B0 == 0) {
    R.TextEnd = S.Position();
    return;
  }
  R.Wide = (B0 & WideFlag) != 0;
  int32_t N = B0 & ShortLengthMask;
  if (B0 & LongFlag) N += S.ReadByte() * 64;
  // A decoded length of 0 asks for -1 characters, which the stream refuses as a read error.
  int64_t Chars = int64_t(N) - 1;
  if (R.Wide) {
    if (Chars < 0) throw EReadError(SReadError);
    const uint8_t* P = S.Peek(Chars * 2);
    std::u16string Wide(static_cast<size_t>(Chars), u'\0');
    for (int64_t I = 0; I < Chars; ++I)
      Wide[I] = static_cast<char16_t>(P[2 * I] | P[2 * I + 1] << 8);
    S.Seek(Chars * 2, TSeekOrigin::soCurrent);
    R.Text = WideToAnsi(Wide, &R.Lossy);
  } else {
    const uint8_t* P = S.Peek(Chars);  // refuses the -1 of a length 0 too
    if (Chars > 0) R.Text.assign(reinterpret_cast<const char*>(P), static_cast<size_t>(Chars));
    S.Seek(Chars, TSeekOrigin::soCurrent);
  }
  R.TextEnd = S.Position();
  S.Seek(R.Wide ? 2 : 1, TSeekOrigin::soCurrent);
}

TCompactRead ReadCompact(TqzMemStream& S) {
  TCompactRead R;
  ReadCompact(S, R);
  return R;
}

// The string's encoded form as the file held it, with a clean terminator: the terminator was
// never examined and may even lie past the end of the data.
std::string OriginalForm(const TqzMemStream& S, const TCompactRead& R) {
  std::string Form(reinterpret_cast<const char*>(S.Memory() + R.Start),
                   static_cast<size_t>(R.TextEnd - R.Start));
  Form.append(R.Wide ? 2 : 1, '\0');
  return Form;
}

TMsgOriginals& OriginalsOf(TMsg& Msg) {
  if (!Msg.Originals) Msg.Originals = std::make_unique<TMsgOriginals>();
  return *Msg.Originals;
}

// Reads a carried string into Text (its room reused), keeping its original form when the text
// would lose it.
void ReadCarried(TqzMemStream& S, TCompactRead& R, TMsg& Msg, std::string& Text,
                 std::string TMsgOriginals::*Slot) {
  ReadCompact(S, R);
  if (R.Lossy) OriginalsOf(Msg).*Slot = OriginalForm(S, R);
  Text.swap(R.Text);
}

// The three colour bytes of a record, first in bits 0-7.
uint32_t ReadColorBytes(TqzMemStream& S) {
  const uint8_t* Color = S.Peek(3);
  const uint32_t Bytes = uint32_t(Color[0]) | uint32_t(Color[1]) << 8 | uint32_t(Color[2]) << 16;
  S.Seek(3, TSeekOrigin::soCurrent);
  return Bytes;
}

bool TableCannotHold(std::string_view Text) {
  return Text.size() > size_t(MaxTableMessage) || Text.find('\0') != std::string_view::npos;
}

void WriteCarried(TqzMemStream& S, const TMsg& Msg, const std::string& Text,
                  std::string TMsgOriginals::*Slot) {
  if (Msg.Originals && !(Msg.Originals.get()->*Slot).empty()) {
    const std::string& Form = Msg.Originals.get()->*Slot;
    S.WriteBuffer(Form.data(), static_cast<int64_t>(Form.size()));
  } else {
    WriteCompactString(S, Text);
  }
}

// The bytes WriteCompactString writes for Text (a Text it accepts).
int64_t CompactStringSize(std::string_view Text) noexcept {
  if (Text.empty()) return 1;
  const int64_t N = static_cast<int64_t>(Text.size()) + 1;
  return (N < 64 ? 1 : 2) + N;
}

// At least the bytes WriteMsgRecord writes for Msg with its unedited row values.
int64_t MsgRecordSizeAtMost(const TMsg& Msg) noexcept {
  int64_t Bytes = MinRecordSize;
  for (const std::string* Text :
       {&Msg.Message, &Msg.AuxText1, &Msg.AuxText2, &Msg.AuxText3, &Msg.AuxText4})
    Bytes += CompactStringSize(*Text);
  if (const TMsgOriginals* O = Msg.Originals.get())
    for (const std::string* Form :
         {&O->Message, &O->AuxText1, &O->AuxText2, &O->AuxText3, &O->AuxText4})
      Bytes += static_cast<int64_t>(Form->size());
  return Bytes;
}

}  // namespace

std::string ReadCompactString(TqzMemStream& S) {
  return ReadCompact(S).Text;
}

void WriteCompactString(TqzMemStream& S, std::string_view Text) {
  if (Text.empty()) {
    S.WriteByte(0);
    return;
  }
  if (Text.size() > size_t(MaxEncodedLength - 1))
    throw ERangeError("A string of " + std::to_string(Text.size()) +
                      " characters does not fit the message file (at most " +
                      std::to_string(MaxEncodedLength - 1) + ")");
  int32_t N = static_cast<int32_t>(Text.size()) + 1;
  if (N < 64) {
    S.WriteByte(static_cast<uint8_t>(N));
  } else {
    S.WriteByte(static_cast<uint8_t>(N % 64 + LongFlag));
    S.WriteByte(static_cast<uint8_t>(N / 64));
  }
  S.WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
  S.WriteByte(0);
}

TMsg ReadMsgRecord(TqzMemStream& S, const std::function<void(int32_t)>& OnGroup) {
  TMsg Msg;
  ReadMsgRecordInto(S, Msg, OnGroup);
  return Msg;
}

int64_t ReadMsgRecordInto(TqzMemStream& S, TMsg& Msg, const std::function<void(int32_t)>& OnGroup) {
  Msg.Originals.reset();
  // Where the field being read begins: a read error names it as where reading stopped.
  int64_t FieldStart = S.Position();
  const auto Field = [&]() -> TqzMemStream& {
    FieldStart = S.Position();
    return S;
  };
  int64_t MessageAt = 0;
  try {
    Msg.ID = Field().ReadInt32();
    Msg.AuxInt = Field().ReadInt32();
    TCompactRead R;
    R.Text.swap(Msg.Message);
    MessageAt = Field().Position();
    ReadCompact(S, R);
    if (R.Lossy || TableCannotHold(R.Text)) OriginalsOf(Msg).Message = OriginalForm(S, R);
    Msg.Message.swap(R.Text);
    Msg.Group = Field().ReadInt32();
    if (OnGroup) OnGroup(Msg.Group);
    Msg.ColorBytes = ReadColorBytes(Field());
    Msg.AuxByte = Field().ReadByte();
    ReadCarried(Field(), R, Msg, Msg.AuxText1, &TMsgOriginals::AuxText1);
    ReadCarried(Field(), R, Msg, Msg.AuxText2, &TMsgOriginals::AuxText2);
    Field().ReadBuffer(Msg.AuxBlock.data(), AuxBlockSize);
    ReadCarried(Field(), R, Msg, Msg.AuxText3, &TMsgOriginals::AuxText3);
    ReadCarried(Field(), R, Msg, Msg.AuxText4, &TMsgOriginals::AuxText4);
  } catch (const EReadError& E) {
    throw EReadError(E.Message() + " at byte offset " + std::to_string(FieldStart));
  }
  return MessageAt;
}

int64_t NarrowStringTextAt(const TqzMemStream& S, int64_t At) noexcept {
  const uint8_t B0 = S.Memory()[At];
  if (B0 & WideFlag) return -1;
  return At + (B0 == 0 ? 0 : (B0 & LongFlag) ? 2 : 1);
}

void WriteMsgRecordHead(TqzMemStream& S, int32_t ID, int32_t AuxInt, std::string_view Message,
                        const TMsgLoadedMessage& Loaded, int32_t Group, int32_t Color) {
  S.WriteInt32(ID);
  S.WriteInt32(AuxInt);
  // An equality test, not change tracking: an import that sets the same text again keeps the
  // original form too.
  if (!Loaded.Form.empty() && Message == Loaded.Text)
    S.WriteBuffer(Loaded.Form.data(), static_cast<int64_t>(Loaded.Form.size()));
  else
    WriteCompactString(S, Message);
  S.WriteInt32(Group);
  S.WriteByte(static_cast<uint8_t>(Color >> 16));
  S.WriteByte(static_cast<uint8_t>(Color >> 8));
  S.WriteByte(static_cast<uint8_t>(Color));
}

void WriteMsgRecordTail(TqzMemStream& S, const TMsg& Msg) {
  S.WriteByte(Msg.AuxByte);
  WriteCarried(S, Msg, Msg.AuxText1, &TMsgOriginals::AuxText1);
  WriteCarried(S, Msg, Msg.AuxText2, &TMsgOriginals::AuxText2);
  S.WriteBuffer(Msg.AuxBlock.data(), AuxBlockSize);
  WriteCarried(S, Msg, Msg.AuxText3, &TMsgOriginals::AuxText3);
  WriteCarried(S, Msg, Msg.AuxText4, &TMsgOriginals::AuxText4);
}

void WriteMsgRecord(TqzMemStream& S, const TMsg& Msg, std::string_view Message, int32_t Group,
                    int32_t Color) {
  const bool Kept = Msg.Originals && !Msg.Originals->Message.empty();
  WriteMsgRecordHead(S, Msg.ID, Msg.AuxInt, Message,
                     Kept ? TMsgLoadedMessage{LoadedMessageText(Msg), Msg.Originals->Message}
                          : TMsgLoadedMessage{},
                     Group, Color);
  WriteMsgRecordTail(S, Msg);
}

std::string_view LoadedMessageText(const TMsg& Msg) noexcept {
  return LoadedMessageText(Msg.Message);
}

std::string_view LoadedMessageText(std::string_view Text) noexcept {
  Text = Text.substr(0, Text.find('\0'));
  return Text.substr(0, MaxTableMessage);
}

int32_t ColorFromBytes(uint32_t ColorBytes) noexcept {
  uint32_t Blue = ColorBytes & 0xFF, Green = (ColorBytes >> 8) & 0xFF,
           Red = (ColorBytes >> 16) & 0xFF;
  return static_cast<int32_t>(Red | Green << 8 | Blue << 16);
}

std::string ColorDisplayText(int32_t Color) {
  char Text[16];
  std::snprintf(Text, sizeof Text, "#%06X", static_cast<uint32_t>(Color));
  return Text;
}

int32_t ReadMsgCount(TqzMemStream& S) {
  int32_t Count = S.ReadInt32();
  if (Count < 0)
    throw ERangeError("Range check error: the message file announces " + std::to_string(Count) +
                      " records");
  return Count;
}

size_t MsgRecordsThatFit(const TqzMemStream& S, int32_t Count) noexcept {
  if (Count <= 0) return 0;
  return static_cast<size_t>(std::min<int64_t>(S.Remaining() / MinRecordSize, Count));
}

void ReadMsgRecords(TqzMemStream& S, const std::function<void(int32_t Count)>& OnCount,
                    const std::function<void(TMsg& Msg)>& OnRecord) {
  int32_t Count;
  try {
    Count = ReadMsgCount(S);
  } catch (const EReadError& E) {
    throw EReadError("the record count: " + E.Message() + " at byte offset " +
                     std::to_string(S.Position()));
  }
  if (OnCount) OnCount(Count);
  TMsg Msg;
  for (int32_t I = 0; I < Count; ++I) {
    try {
      ReadMsgRecordInto(S, Msg);
    } catch (const EReadError& E) {
      throw EReadError("record " + std::to_string(I + 1) + " of " + std::to_string(Count) + ": " +
                       E.Message());
    }
    if (OnRecord) OnRecord(Msg);
  }
}

void ReadMsgFile(TqzMemStream& S, std::vector<TMsg>& Msgs) {
  Msgs.clear();
  ReadMsgRecords(
      S, [&](int32_t Count) { Msgs.reserve(MsgRecordsThatFit(S, Count)); },
      [&](TMsg& Msg) { Msgs.push_back(std::move(Msg)); });
}

TMsgRowValues UneditedRowValues(const TMsg& Msg) noexcept {
  return {LoadedMessageText(Msg), Msg.Group, ColorFromBytes(Msg.ColorBytes)};
}

void WriteMsgTrailer(TqzMemStream& S) {
  WriteCompactString(S, Trailer);
}

void WriteMsgFile(TqzMemStream& S, const std::vector<TMsg>& Msgs,
                  const std::function<TMsgRowValues(size_t)>& RowOf) {
  S.WriteInt32(static_cast<int32_t>(Msgs.size()));
  for (size_t I = 0; I < Msgs.size(); ++I) {
    TMsgRowValues Row = RowOf(I);
    WriteMsgRecord(S, Msgs[I], Row.Message, Row.Group, Row.Color);
  }
  WriteMsgTrailer(S);
}

void WriteMsgFile(TqzMemStream& S, const std::vector<TMsg>& Msgs) {
  // Room for the whole file at once: a stream that grows by doubling copies what it holds
  // each time and touches twice the memory.
  int64_t Bytes = 4 + CompactStringSize(Trailer);
  for (const TMsg& Msg : Msgs) Bytes += MsgRecordSizeAtMost(Msg);
  S.Reserve(S.Position() + Bytes);
  WriteMsgFile(S, Msgs, [&](size_t I) { return UneditedRowValues(Msgs[I]); });
}

}  // namespace vellum
