/*
 * Notes each loaded row's group, colour and where its message text lies in S; Row later gives a
 * view of that text.
 */
#include "app/loadedrows.h"

namespace vellum {

void TLoadedRows::Add(const TqzMemStream& S, int64_t MessageAt, const TMsg& Msg) {
  const std::string_view Text = LoadedMessageText(Msg);
  int64_t At = NarrowStringTextAt(S, MessageAt);
  if (At < 0) {
    // A kept text at offset 10 is stored as -11; Row gets 10 back as -1 - TextAt.
    At = -1 - static_cast<int64_t>(FKeptTexts.size());
    FKeptTexts.append(Text);
  }
  FRows.push_back(
      {At, static_cast<uint32_t>(Text.size()), Msg.Group, ColorFromBytes(Msg.ColorBytes)});
}

TMsgRowValues TLoadedRows::Row(const TqzMemStream& S, size_t Index) const {
  const TRow& R = FRows.at(Index);
  const char* Text = R.TextAt >= 0 ? reinterpret_cast<const char*>(S.Memory() + R.TextAt)
                                   : FKeptTexts.data() + (-1 - R.TextAt);
  return {std::string_view(Text, R.TextLength), R.Group, R.Color};
}

}  // namespace vellum
