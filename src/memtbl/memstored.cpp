// TMemTable's stored rows: the "Records" binary property a table writes with its owner, and
// the loading of those rows when it next opens.
#include <cstring>
#include <memory>
#include <vector>

#include "memtbl/memtbl.h"
#include "memtbl/rowstore.h"
#include "rtl/filer.h"

namespace vellum {

void TMemTable::DefineProperties(TFiler& Filer) {
  TDataSet::DefineProperties(Filer);
  Filer.DefineBinaryProperty(
      "Records", [this](TMemoryStream& Stream) { ReadRecords(Stream); },
      [this](TMemoryStream& Stream) { WriteRecords(Stream); }, Active());
}

void TMemTable::WriteRecords(TMemoryStream& Stream) {
  const int32_t Count = Active() ? RowCount() : 0;
  Stream.WriteBuffer(&FNextAutoInc, sizeof FNextAutoInc);
  Stream.WriteBuffer(&Count, sizeof Count);
  // Each row's whole data area, with zeros past its texts and in its null slots.
  std::vector<uint8_t> Area(static_cast<size_t>(DataAreaSize()));
  for (int I = 0; I < Count; ++I) {
    FLayout.RowToArea(Area.data(), FRows.At(I)->FData, false);
    Stream.WriteBuffer(Area.data(), DataAreaSize());
  }
}

void TMemTable::ReadRecords(TMemoryStream& Stream) {
  FPendingRecords.reset();
  auto Copy = std::make_unique<TMemoryStream>();
  Copy->WriteBuffer(Stream.Memory(), Stream.Size());
  Copy->SetPosition(0);
  FPendingRecords = std::move(Copy);
}

void TMemTable::LoadPendingRecords() {
  // Taken from the table first: the stream is consumed whether or not it loads.
  const std::unique_ptr<TMemoryStream> Stream = std::move(FPendingRecords);
  if (!Stream) return;
  int32_t NextAutoInc = 0, Count = 0;
  Stream->ReadBuffer(&NextAutoInc, sizeof NextAutoInc);
  FNextAutoInc = NextAutoInc;
  Stream->ReadBuffer(&Count, sizeof Count);
  std::vector<uint8_t> Area(static_cast<size_t>(DataAreaSize()));
  for (int32_t I = 0; I < Count; ++I) {
    // Placed at the end with a new record ID: IDs follow the stored order.
    auto* Row = new TMemoryRecord(this);
    try {
      // The payload is trusted for nothing but its length: a short one ends in the stream's
      // read error, and every byte lands inside the row's data area. What a text slot holds
      // past its text is dropped, as every row's slots end in zeros.
      Stream->ReadBuffer(Area.data(), DataAreaSize());
      FLayout.ClearPastTexts(Area.data());
      StoreArea(Row, Area.data());
    } catch (...) {
      delete Row;
      throw;
    }
  }
}

}  // namespace vellum
