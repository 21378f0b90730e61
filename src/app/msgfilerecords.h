// TMsgFileRecords: a message file held whole as its bytes, with where each record lies and the
// identity of each (recordidentity.h), for the compare and the merge. A million-record file is
// kept in about its own size plus 20 bytes a record: a record is decoded again from the bytes
// when it is needed, instead of kept decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/msgfile.h"
#include "app/recordidentity.h"
#include "support/qzmemstrm.h"

namespace vellum {

class TMsgFileRecords {
 public:
  // Takes Bytes, a whole message file, and decodes each of its records once to find where it
  // lies. A file that does not decode completely throws as ReadMsgRecords does (the error names
  // the record and the byte offset); what follows the last record is not read.
  explicit TMsgFileRecords(TqzMemStream Bytes);
  // Reads FileName whole (the standard stream name reads standard input) and takes its bytes as
  // above; an error names the file besides.
  static TMsgFileRecords Load(const std::string& FileName);

  size_t Count() const noexcept { return FEnds.size(); }
  const TRecordIndex& Index() const noexcept { return FIndex; }
  // Record's bytes as the file holds them (Record from 0, in file order); valid while this
  // object lives.
  std::string_view RecordBytes(size_t Record) const noexcept;
  // Decodes Record into Msg (its room reused).
  void Decode(size_t Record, TMsg& Msg);
  // The file's size in bytes.
  int64_t Size() const noexcept { return FBytes.Size(); }

 private:
  TqzMemStream FBytes;
  std::vector<int64_t> FEnds;  // where each record ends; the first begins after the count
  TRecordIndex FIndex;
};

}  // namespace vellum
