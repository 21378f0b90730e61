/*
 * Backs TStringList with a vector of strings: access by index checked against Count, and text
 * split into lines by TLineReader, taken from memory or from a whole file read into a
 * TMemoryStream.
 */
#include "rtl/stringlist.h"

#include "rtl/exception.h"
#include "rtl/linereader.h"
#include "rtl/memorystream.h"

namespace vellum {

const std::string& TStringList::Strings(int Index) const {
  if (Index < 0 || Index >= Count())
    throw ERangeError("List index out of bounds (" + std::to_string(Index) + ")");
  return FStrings[static_cast<size_t>(Index)];
}

std::string& TStringList::Strings(int Index) {
  // The non-const overload reuses the const one's bounds check; casting away const is valid
  // because the list itself is not const here.
  return const_cast<std::string&>(static_cast<const TStringList&>(*this).Strings(Index));
}

void TStringList::SetText(std::string_view Text) {
  FStrings.clear();
  TLineReader Lines(Text);
  for (std::string_view Line; Lines.Next(Line);) FStrings.emplace_back(Line);
}

void TStringList::LoadFromFile(const std::string& FileName) {
  TMemoryStream S;
  S.LoadFromFile(FileName);
  // The view points into S's buffer, which lives until SetText has copied every line.
  SetText(
      std::string_view(reinterpret_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size())));
}

}  // namespace vellum
