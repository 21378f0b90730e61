// The row layout: how a TMemTable keeps a field's value in a data area (a stored row's, or
// the data area at the head of a record buffer), and the one place that reads and writes it.
//
// For each entry of the flat field definition list whose type is stored there (ftString ..
// ftAutoInc and ftFixedChar .. ftADT; blobs take no room) a data area holds one flag byte
// (1 = a value, 0 = null) and a value slot of SlotSize bytes right after it, in the form the
// field objects hand values over: integers little-endian in their width, a boolean as a 16-bit
// 0 or not, floats as doubles, a text as its bytes and a zero byte (two zero bytes ending a
// wide text). Every slot of a text holds zeros past the text's end.
//
// The null rule, for every reader: a value is null when its flag byte is 0 or, for a text,
// when the text is empty (its first character is zero).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "db/dbtypes.h"

namespace vellum::rowlayout {

template <typename T>
T Load(const uint8_t* P) noexcept {
  T V;
  std::memcpy(&V, P, sizeof V);
  return V;
}

// Types whose value is a text in the slot: ftString and ftFixedChar (8-bit), ftWideString.
inline bool IsTextType(TFieldType T) noexcept {
  return T == ftString || T == ftFixedChar || T == ftWideString;
}
inline bool IsNarrowTextType(TFieldType T) noexcept {
  return T == ftString || T == ftFixedChar;
}
// Types whose slot holds an integer that SlotInteger reads.
inline bool IsIntegerType(TFieldType T) noexcept {
  return T == ftSmallint || T == ftInteger || T == ftWord || T == ftAutoInc || T == ftLargeint;
}

// Whether the slot whose flag byte is at Slot holds a value (the null rule above). An empty
// wide text has a whole zero UTF-16 unit first: its first byte alone is zero in U+0100, U+4E00
// and many more.
inline bool HoldsValue(const uint8_t* Slot, bool Text, bool Wide = false) noexcept {
  return Slot[0] != 0 && !(Text && Slot[1] == 0 && (!Wide || Slot[2] == 0));
}
inline bool HoldsValue(const uint8_t* Slot, TFieldType T) noexcept {
  return HoldsValue(Slot, IsTextType(T), T == ftWideString);
}

// The integer of a value of an integer type (Value: the byte after the flag).
inline int64_t SlotInteger(const uint8_t* Value, TFieldType T) noexcept {
  switch (T) {
    case ftSmallint:
      return Load<int16_t>(Value);
    case ftWord:
      return Load<uint16_t>(Value);
    case ftLargeint:
      return Load<int64_t>(Value);
    default:
      return Load<int32_t>(Value);
  }
}

// The length of an 8-bit text in Size bytes: up to its first zero, at most Size.
inline size_t TextLength(const uint8_t* Text, size_t Size) noexcept {
  const void* Zero = std::memchr(Text, 0, Size);
  return Zero ? static_cast<size_t>(static_cast<const uint8_t*>(Zero) - Text) : Size;
}

}  // namespace vellum::rowlayout
