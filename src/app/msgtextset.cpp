/*
 * Collects records in file order, appending each text to one buffer and keeping where it ends; the
 * key index is built once, on first demand.
 */
#include "app/msgtextset.h"

#include <stdexcept>

namespace vellum {

void TMsgTextSet::Reserve(size_t Records, size_t TextBytes) {
  FIds.reserve(Records);
  FEnds.reserve(Records);
  FTexts.reserve(TextBytes);
}

void TMsgTextSet::Add(int32_t ID, std::string_view Whole) {
  // An index already built would miss later records, so Add then throws.
  if (FIndexed) throw std::logic_error("TMsgTextSet::Add after its index was built");
  FIds.push_back(ID);
  FTexts.append(Whole);
  FEnds.push_back(FTexts.size());
}

const TRecordIndex& TMsgTextSet::Index() const {
  if (!FIndexed) {
    FIndex = TRecordIndex(FIds);
    FIndexed = true;
  }
  return FIndex;
}

}  // namespace vellum
