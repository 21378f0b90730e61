#include <algorithm>
#include <unordered_set>
#include <vector>

#include "app/msgfile.h"
#include "cli/clicommands.h"

namespace vellum::cli {

void RunCheck(const std::string& FileName, std::ostream& Out) {
  TqzMemStream Original;
  Original.LoadFromFile(FileName);
  std::vector<TMsg> Msgs;
  ReadMsgFile(Original, Msgs);

  std::unordered_set<int32_t> Groups;
  for (const TMsg& Msg : Msgs) Groups.insert(Msg.Group);

  TqzMemStream Written;
  WriteMsgFile(Written, Msgs);
  const uint8_t* A = Original.Memory();
  const uint8_t* B = Written.Memory();
  int64_t Common = std::min(Original.Size(), Written.Size());
  int64_t At = std::mismatch(A, A + Common, B).first - A;

  Out << "records: " << Msgs.size() << "\n";
  Out << "groups: " << Groups.size() << "\n";
  if (At == Common && Original.Size() == Written.Size())
    Out << "round trip: identical\n";
  else
    Out << "round trip: differs at offset " << At << "\n";
}

}  // namespace vellum::cli
