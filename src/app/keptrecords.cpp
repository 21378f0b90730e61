/*
 * Stores each loaded record's ID, AuxInt and the offset of its tail in one shared stream, plus a
 * list of the messages a table row cannot give back whole. Add appends records in file order,
 * which keeps that list sorted by index for the binary search in KeptMessage. Write rebuilds a
 * record from its entry, the row's current values and its copied tail.
 */
#include "app/keptrecords.h"

#include <algorithm>

#include "app/msgformat.h"

namespace vellum {

namespace {

// A tail whose carried strings are all empty: AuxByte, four one-byte strings and the block.
constexpr int64_t EmptyTailBytes = 1 + 4 + msgformat::AuxBlockSize;

}  // namespace

void TKeptRecords::Reserve(size_t Records) {
  FEntries.reserve(Records);
  FTails.Reserve(static_cast<int64_t>(Records) * EmptyTailBytes);
}

void TKeptRecords::Add(const TMsg& Msg) {
  if (Msg.Originals && !Msg.Originals->Message.empty()) {
    const std::string_view Loaded = LoadedMessageText(Msg);
    // Whole is kept only when the loaded text is shorter than the full message; equal lengths
    // leave it empty.
    FMessages.push_back({FEntries.size(), std::string(Loaded), Msg.Originals->Message,
                         Loaded.size() == Msg.Message.size() ? std::string() : Msg.Message});
  }
  FEntries.push_back({Msg.ID, Msg.AuxInt, FTails.Position()});
  try {
    WriteMsgRecordTail(FTails, Msg);
  } catch (...) {
    // A record is kept whole or not at all.
    FTails.SetSize(FEntries.back().TailAt);
    FEntries.pop_back();
    // After pop_back, FEntries.size() is the removed record's index, so only a message kept for
    // that record is dropped.
    if (!FMessages.empty() && FMessages.back().Index == FEntries.size()) FMessages.pop_back();
    throw;
  }
}

const TKeptRecords::TKeptMessage* TKeptRecords::KeptMessage(size_t Index) const noexcept {
  const auto Kept = std::lower_bound(FMessages.begin(), FMessages.end(), Index,
                                     [](const TKeptMessage& M, size_t I) { return M.Index < I; });
  return Kept != FMessages.end() && Kept->Index == Index ? &*Kept : nullptr;
}

std::string_view TKeptRecords::WholeMessage(size_t Index) const noexcept {
  const TKeptMessage* Kept = KeptMessage(Index);
  return Kept ? std::string_view(Kept->Whole) : std::string_view();
}

void TKeptRecords::Write(TqzMemStream& S, size_t Index, const TMsgRowValues& Row) const {
  const TEntry& Entry = FEntries.at(Index);
  TMsgLoadedMessage Loaded;
  if (const TKeptMessage* Kept = KeptMessage(Index)) Loaded = {Kept->Text, Kept->Form};
  WriteMsgRecordHead(S, Entry.ID, Entry.AuxInt, Row.Message, Loaded, Row.Group, Row.Color);
  // The last record's tail runs to the end of the stream.
  const int64_t TailEnd = Index + 1 < FEntries.size() ? FEntries[Index + 1].TailAt : FTails.Size();
  S.WriteBuffer(FTails.Memory() + Entry.TailAt, TailEnd - Entry.TailAt);
}

void WriteMsgFile(TqzMemStream& S, const TKeptRecords& Kept,
                  const std::function<TMsgRowValues(size_t)>& RowOf) {
  S.WriteInt32(static_cast<int32_t>(Kept.Count()));
  for (size_t I = 0; I < Kept.Count(); ++I) Kept.Write(S, I, RowOf(I));
  WriteMsgTrailer(S);
}

}  // namespace vellum
