#include <algorithm>
#include <unordered_set>

#include "cli/clicommands.h"
#include "cli/cliio.h"

namespace vellum::cli {

int RunCheck(const std::string& FileName, std::ostream& Out) {
  TMsgFileBytes Original(FileName);
  const TqzMemStream& Bytes = Original.Bytes();
  // Each record is written back as soon as it is read: no copy of the records is kept.
  std::unordered_set<int32_t> Groups;
  TqzMemStream Written;
  Written.Reserve(Bytes.Size());
  size_t Records = 0;
  Original.ReadRecords([&](int32_t Count) { Written.WriteInt32(Count); },
                       [&](TMsg& Msg) {
                         Groups.insert(Msg.Group);
                         const TMsgRowValues Row = UneditedRowValues(Msg);
                         WriteMsgRecord(Written, Msg, Row.Message, Row.Group, Row.Color);
                         ++Records;
                       });
  WriteMsgTrailer(Written);

  const uint8_t* A = Bytes.Memory();
  const uint8_t* B = Written.Memory();
  int64_t Common = std::min(Bytes.Size(), Written.Size());
  int64_t At = std::mismatch(A, A + Common, B).first - A;
  const bool Identical = At == Common && Bytes.Size() == Written.Size();

  Out << "records: " << Records << "\n";
  Out << "groups: " << Groups.size() << "\n";
  if (Identical)
    Out << "round trip: identical\n";
  else
    Out << "round trip: differs at offset " << At << "\n";
  return Identical ? ExitOk : ExitError;
}

}  // namespace vellum::cli
