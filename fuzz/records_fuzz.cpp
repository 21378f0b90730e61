// Arbitrary bytes read back as a table's "Records" property, then the table opened: the open
// must fail with the stream read error or load rows whose every byte stays inside their data
// areas. A loaded table must write the same payload back, and its rows must survive reading,
// walking and sorting.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "memtbl/memtbl.h"
#include "rtl/filer.h"

namespace {

using namespace vellum;

std::unique_ptr<TMemTable> MakeTable() {
  auto T = std::make_unique<TMemTable>();
  T->CreateField<TIntegerField>("ID");
  T->CreateField<TStringField>("Message", fkData, 6);
  T->CreateField<TWideStringField>("Wide", fkData, 3);
  T->CreateField<TSmallintField>("Small");
  T->CreateField<TFloatField>("Amount");
  T->CreateField<TBooleanField>("Flag");
  T->CreateField<TDateTimeField>("Stamp");
  T->CreateField<TBCDField>("Price");
  T->CreateField<TVarBytesField>("Raw", fkData, 4);
  T->CreateField<TLargeintField>("Big");
  T->CreateField<TBlobField>("Data");
  return T;
}

// The bytes one row takes in the "Records" image: what a table of one empty row writes after
// the eight-byte header.
size_t RowImageSize() {
  static const size_t Size = [] {
    auto T = MakeTable();
    T->Open();
    T->Append();
    T->Post();
    TPropertyWriter Writer;
    T->DefineProperties(Writer);
    return Writer.Properties().at("Records").size() - 8;
  }();
  return Size;
}

// Reads every field of the row the table currently reads from; conversion failures are fine.
void ReadFields(TMemTable& T) {
  for (TField* F : T.FieldList()) {
    try {
      (void)F->AsVariant();
      (void)F->DisplayText();
    } catch (const Exception&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string Payload(reinterpret_cast<const char*>(Data), Size);
  auto T = MakeTable();
  TPropertyReader Reader({{"Records", Payload}});
  T->DefineProperties(Reader);
  try {
    T->Open();
  } catch (const EReadError&) {
    if (T->PendingRecords() || T->Active()) std::abort();
    return 0;
  }
  if (T->PendingRecords()) std::abort();

  // The rows hold the payload's bytes unchanged.
  int32_t Count = 0;
  std::memcpy(&Count, Data + 4, 4);
  if (Count >= 0) {
    TPropertyWriter Writer;
    T->DefineProperties(Writer);
    const size_t Used = 8 + static_cast<size_t>(Count) * RowImageSize();
    if (Writer.Properties().at("Records") != Payload.substr(0, Used)) std::abort();
  }

  for (TField* F : T->FieldList()) {
    Variant V;
    for (int RecNo = 1; RecNo <= T->RowCount(); ++RecNo) {
      try {
        T->GetRecordValue(RecNo, F->FieldName(), V);
      } catch (const Exception&) {
      }
    }
  }
  for (T->First(); !T->Eof(); T->Next()) ReadFields(*T);
  for (const char* Index : {"ID", "Message;Wide DESC", "Amount;Stamp", "Price;Raw", "Big"}) {
    T->SetIndexFieldNames(Index);
    T->First();
    ReadFields(*T);
  }
  Variant V;
  for (const char* Name : {"ID", "Small", "Amount", "Big"}) {
    try {
      T->GetColumnSum(Name, V);
      T->GetColumnMax(Name, V);
    } catch (const Exception&) {
    }
  }
  return 0;
}
