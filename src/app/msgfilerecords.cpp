/*
 * Indexes a whole message file by decoding each record once and keeping only the offset where it
 * ends and its ID. RecordBytes and Decode then find a record between the previous record's end
 * (byte 4 for the first) and its own end.
 */
#include "app/msgfilerecords.h"

#include "rtl/exception.h"
#include "rtl/filedescriptor.h"

namespace vellum {

namespace {

// Where the first record begins: after the record count.
constexpr int64_t FirstRecordAt = 4;

}  // namespace

TMsgFileRecords::TMsgFileRecords(TqzMemStream Bytes) : FBytes(std::move(Bytes)) {
  FBytes.SetPosition(0);
  std::vector<int32_t> Ids;
  ReadMsgRecords(
      FBytes,
      [&](int32_t Count) {
        const size_t Fit = MsgRecordsThatFit(FBytes, Count);
        FEnds.reserve(Fit);
        Ids.reserve(Fit);
      },
      [&](TMsg& Msg) {
        // OnRecord runs after the record is decoded whole, so this position is its end and also
        // where the next record starts.
        FEnds.push_back(FBytes.Position());
        Ids.push_back(Msg.ID);
      });
  FIndex = TRecordIndex(Ids);
}

TMsgFileRecords TMsgFileRecords::Load(const std::string& FileName) {
  TqzMemStream Bytes;
  Bytes.LoadFromFile(FileName);
  // Only read and range errors get the file name put in front; any other exception passes through
  // unchanged.
  const auto Where = [&] { return "Cannot read " + ReadFileDisplayName(FileName) + ": "; };
  try {
    return TMsgFileRecords(std::move(Bytes));
  } catch (const EReadError& E) {
    throw EReadError(Where() + E.Message());
  } catch (const ERangeError& E) {
    throw ERangeError(Where() + E.Message());
  }
}

std::string_view TMsgFileRecords::RecordBytes(size_t Record) const noexcept {
  const int64_t Start = Record == 0 ? FirstRecordAt : FEnds[Record - 1];
  return {reinterpret_cast<const char*>(FBytes.Memory() + Start),
          static_cast<size_t>(FEnds[Record] - Start)};
}

void TMsgFileRecords::Decode(size_t Record, TMsg& Msg) {
  FBytes.SetPosition(Record == 0 ? FirstRecordAt : FEnds.at(Record - 1));
  ReadMsgRecordInto(FBytes, Msg);
}

}  // namespace vellum
