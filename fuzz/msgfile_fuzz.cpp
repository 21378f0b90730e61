// Arbitrary bytes as a message file: decoding must fail cleanly or succeed, and what decodes
// must write back and read again to the same kept records. The editor's compact kept records,
// with the row values read again from the bytes, must write the very same file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/keptrecords.h"
#include "app/loadedrows.h"
#include "app/msgfile.h"
#include "rtl/exception.h"

namespace {

bool SameRecord(const vellum::TMsg& A, const vellum::TMsg& B) {
  auto Same = [](const std::unique_ptr<vellum::TMsgOriginals>& X,
                 const std::unique_ptr<vellum::TMsgOriginals>& Y) {
    if (!X || !Y) return !X == !Y;
    return X->Message == Y->Message && X->AuxText1 == Y->AuxText1 && X->AuxText2 == Y->AuxText2 &&
           X->AuxText3 == Y->AuxText3 && X->AuxText4 == Y->AuxText4;
  };
  return A.ID == B.ID && A.AuxInt == B.AuxInt && A.Group == B.Group &&
         A.ColorBytes == B.ColorBytes && A.AuxByte == B.AuxByte && A.AuxText1 == B.AuxText1 &&
         A.AuxText2 == B.AuxText2 && A.AuxBlock == B.AuxBlock && A.AuxText3 == B.AuxText3 &&
         A.AuxText4 == B.AuxText4 && A.Message == B.Message && Same(A.Originals, B.Originals);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  vellum::TqzMemStream In;
  In.WriteBuffer(Data, static_cast<int64_t>(Size));
  In.SetPosition(0);
  std::vector<vellum::TMsg> Msgs;
  try {
    vellum::ReadMsgFile(In, Msgs);
  } catch (const vellum::EReadError&) {
    return 0;
  } catch (const vellum::ERangeError&) {
    return 0;
  }
  // Records never exceed what the bytes can hold.
  if (Msgs.size() * 41 > Size) std::abort();

  vellum::TqzMemStream Out;
  vellum::WriteMsgFile(Out, Msgs);

  vellum::TKeptRecords Kept;
  vellum::TLoadedRows Rows;
  In.SetPosition(0);
  const int32_t Count = vellum::ReadMsgCount(In);
  vellum::TMsg Msg;
  for (int32_t I = 0; I < Count; ++I) {
    const int64_t MessageAt = vellum::ReadMsgRecordInto(In, Msg);
    Rows.Add(In, MessageAt, Msg);
    Kept.Add(Msg);
  }
  vellum::TqzMemStream FromKept;
  vellum::WriteMsgFile(FromKept, Kept, [&](size_t I) { return Rows.Row(In, I); });
  if (FromKept.Size() != Out.Size() ||
      std::memcmp(FromKept.Memory(), Out.Memory(), static_cast<size_t>(Out.Size())) != 0)
    std::abort();

  Out.SetPosition(0);
  std::vector<vellum::TMsg> Again;
  vellum::ReadMsgFile(Out, Again);
  if (Again.size() != Msgs.size()) std::abort();
  for (size_t I = 0; I < Msgs.size(); ++I)
    if (!SameRecord(Msgs[I], Again[I])) std::abort();
  return 0;
}
