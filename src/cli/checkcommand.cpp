#include <algorithm>
#include <unordered_set>
#include <vector>

#include "cli/clicommands.h"
#include "cli/cliio.h"

namespace vellum::cli {

int RunCheck(const std::string& FileName, std::ostream& Out) {
  TMsgFileContent Original;
  ReadMsgFileWhole(FileName, Original);

  std::unordered_set<int32_t> Groups;
  for (const TMsg& Msg : Original.Msgs) Groups.insert(Msg.Group);

  TqzMemStream Written;
  WriteMsgFile(Written, Original.Msgs);
  const uint8_t* A = Original.Bytes.Memory();
  const uint8_t* B = Written.Memory();
  int64_t Common = std::min(Original.Bytes.Size(), Written.Size());
  int64_t At = std::mismatch(A, A + Common, B).first - A;
  const bool Identical = At == Common && Original.Bytes.Size() == Written.Size();

  Out << "records: " << Original.Msgs.size() << "\n";
  Out << "groups: " << Groups.size() << "\n";
  if (Identical)
    Out << "round trip: identical\n";
  else
    Out << "round trip: differs at offset " << At << "\n";
  return Identical ? ExitOk : ExitError;
}

}  // namespace vellum::cli
