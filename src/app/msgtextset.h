// The messages of a file's records with their IDs and keys, without the rest of each record:
// what the message checks read, for the file under check and for the file it is checked
// against. The texts are kept whole, as the file holds them (a text the table would cut stays
// longer than the row shows), one after another in one buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/recordidentity.h"

namespace vellum {

class TMsgTextSet {
 public:
  // Room for Records records whose texts take TextBytes in all (a hint: more may be added).
  void Reserve(size_t Records, size_t TextBytes);
  // Adds the next record in file order. Not after Index() has been asked for.
  void Add(int32_t ID, std::string_view Whole);

  size_t Count() const noexcept { return FIds.size(); }
  // Record I's ID and message, I from 0 in file order. The view lives as long as the set.
  int32_t IdOf(size_t I) const noexcept { return FIds[I]; }
  std::string_view WholeOf(size_t I) const noexcept {
    return std::string_view(FTexts).substr(FEnds[I] - Length(I), Length(I));
  }
  // The keys of the records added so far, built by the first call.
  const TRecordIndex& Index() const;

 private:
  size_t Length(size_t I) const noexcept { return FEnds[I] - (I == 0 ? 0 : FEnds[I - 1]); }

  std::vector<int32_t> FIds;
  std::vector<size_t> FEnds;  // where each record's text ends in FTexts
  std::string FTexts;
  mutable TRecordIndex FIndex;
  mutable bool FIndexed = false;
};

}  // namespace vellum
