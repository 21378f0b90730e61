// TLoadedRows: the row values of the records a load has read, noted as each record is read, so
// that the table is filled from them afterwards without decoding any record a second time.
//
// A load reads the whole file before it touches the table (a file that cannot be read leaves
// the user's table as it was), and a million messages must not be held twice meanwhile. A
// message the file holds in 8 bits is its own text: only where that text lies among the file's
// bytes is noted. A wide message, whose text exists only as converted to the code page, is kept
// as converted (rare).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/msgfile.h"
#include "support/qzmemstrm.h"

namespace vellum {

class TLoadedRows {
 public:
  size_t Count() const noexcept { return FRows.size(); }
  void Reserve(size_t Records) { FRows.reserve(Records); }
  // Notes the row values of the record Msg holds, just read from S by ReadMsgRecordInto, which
  // answered MessageAt.
  void Add(const TqzMemStream& S, int64_t MessageAt, const TMsg& Msg);
  // The values of row Index (from 0, in file order): its message as the table's field keeps it
  // (LoadedMessageText), its group and its colour. The message views S's bytes or a text kept
  // here: it stays valid while both live unchanged.
  TMsgRowValues Row(const TqzMemStream& S, size_t Index) const;

 private:
  struct TRow {
    int64_t TextAt;  // in S; for a kept text, -1 - its offset in FKeptTexts
    uint32_t TextLength;
    int32_t Group;
    int32_t Color;
  };
  std::vector<TRow> FRows;
  std::string FKeptTexts;
};

}  // namespace vellum
