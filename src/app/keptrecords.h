// TKeptRecords: what the editor keeps of each record of the file it loaded, in file order: all
// that the record's table row does not hold, so that an update writes every record back as it
// was read, with its row's message, group and colour.
//
// A file holds a million records, and the row holds the bulk of each; what is left is kept in
// about the bytes the file gave it. A record keeps its ID and AuxInt in a small entry, and its
// tail (what follows its colour: AuxByte, the carried strings and the auxiliary block) as the
// writer writes it, in one buffer shared by all records. A message whose text would not write
// back the form the file held keeps that form and the text the table got from it (rare).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/msgfile.h"
#include "support/qzmemstrm.h"

namespace vellum {

class TKeptRecords {
 public:
  size_t Count() const noexcept { return FEntries.size(); }
  // The ID of record Index (from 0, in file order).
  int32_t ID(size_t Index) const { return FEntries.at(Index).ID; }
  // Room for Records records whose carried strings are empty; more grows as needed.
  void Reserve(size_t Records);
  // Keeps the record Msg holds, after those kept before.
  void Add(const TMsg& Msg);
  // The whole message of record Index when its table row cannot hold it (longer than the row's
  // 1024 characters, or with a zero byte inside; the row holds LoadedMessageText of it); empty
  // otherwise. The view stays valid while the kept records do.
  std::string_view WholeMessage(size_t Index) const noexcept;
  // Writes record Index with the row values Row, byte for byte as WriteMsgRecord writes the
  // record it was kept from.
  void Write(TqzMemStream& S, size_t Index, const TMsgRowValues& Row) const;

 private:
  struct TEntry {
    int32_t ID = 0;
    int32_t AuxInt = 0;
    int64_t TailAt = 0;  // in FTails; the tail ends where the next record's begins
  };
  struct TKeptMessage {
    size_t Index = 0;
    std::string Text, Form;
    std::string Whole;  // only when Text is not the whole message
  };
  const TKeptMessage* KeptMessage(size_t Index) const noexcept;
  std::vector<TEntry> FEntries;
  TqzMemStream FTails;
  std::vector<TKeptMessage> FMessages;  // by Index
};

// Writes a whole file from the kept records: the count, each record with the row values that
// RowOf gives for its index, and the trailer.
void WriteMsgFile(TqzMemStream& S, const TKeptRecords& Kept,
                  const std::function<TMsgRowValues(size_t)>& RowOf);

}  // namespace vellum
