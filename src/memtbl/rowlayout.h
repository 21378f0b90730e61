// TRowLayout: how a TMemTable keeps its fields' values in a data area (a stored row's, or the
// one at the head of a record buffer), and the one place that reads and writes them there.
//
// For each entry of the flat field definition list whose type is stored (ftString .. ftAutoInc
// and ftFixedChar .. ftADT; blobs take no room) a data area holds one flag byte (1 = a value,
// 0 = null) and right after it a value slot of SlotSize bytes, in the form the field objects
// hand values over: integers little-endian in their width, a boolean as a 16-bit 0 or not,
// floats as doubles, a text as its bytes and a zero byte (a zero UTF-16 unit ending a wide
// text). A text slot holds zeros past the text's end: rows start all zero and every write
// keeps it so, which lets a copy stop at the text's end.
//
// The null rule, for every reader: a value is null when its flag byte is 0 or, for a text, when
// the text is empty (its first character is zero).
//
// A layout is made from the field definitions when the table opens (LayOut) and bound to the
// field objects (Bind); both are the table's, which owns the layout.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "db/dbtypes.h"
#include "db/fields.h"

namespace vellum {

class TFieldDef;

// One data field's place in the data area and how a read of it goes.
struct TFieldSlot {
  const TField* Field = nullptr;
  int Offset = -1;  // of the flag byte; -1 when not stored
  TFieldType DataType = ftUnknown;
  int Size = 0;  // the definition's size
  // What a read of the field takes from the slot, fixed while the table is open: the bytes
  // (never more than the field's own buffer holds), whether an empty text reads as null, and
  // whether the value is a long text copied only as far as its zero.
  int ReadSize = 0;
  bool Text = false, Wide = false, LongText = false;
  // In a compact row (see TRowLayout): where the flag byte lies, and for a text kept in the
  // row's tail which of the tail's texts it is (-1: the value follows its flag in place).
  int RowOffset = -1;
  int TailText = -1;
};

class TRowLayout {
 public:
  // ------------------------------------------------------------------ the rule
  // Whether a type has a flag byte (and slot) in the data area.
  static bool IsStoredType(TFieldType T) noexcept {
    return (T >= ftString && T <= ftAutoInc) || (T >= ftFixedChar && T <= ftADT);
  }
  // Slot bytes of a stored type (0 for the others, ftADT included), for a size 0 to 65535.
  static int SlotSize(TFieldType T, int Size) noexcept {
    return static_cast<int>(SlotBytes(T, Size));
  }
  // The same for any size, without overflow.
  static int64_t SlotBytes(TFieldType T, int64_t Size) noexcept;
  static bool IsTextType(TFieldType T) noexcept {
    return T == ftString || T == ftFixedChar || T == ftWideString;
  }
  static bool IsNarrowTextType(TFieldType T) noexcept { return T == ftString || T == ftFixedChar; }
  // Types whose value SlotInteger reads.
  static bool IsIntegerType(TFieldType T) noexcept {
    return T == ftSmallint || T == ftInteger || T == ftWord || T == ftAutoInc || T == ftLargeint;
  }

  // ------------------------------------------------------------------ one value
  template <typename T>
  static T Load(const uint8_t* P) noexcept {
    T V;
    std::memcpy(&V, P, sizeof V);
    return V;
  }
  // Whether the slot whose flag byte is at Slot holds a value (the null rule). An empty wide
  // text has a whole zero UTF-16 unit first: its first byte alone is zero in U+0100, U+4E00
  // and many more.
  static bool HoldsValue(const uint8_t* Slot, bool Text, bool Wide = false) noexcept {
    return Slot[0] != 0 && !(Text && Slot[1] == 0 && (!Wide || Slot[2] == 0));
  }
  static bool HoldsValue(const uint8_t* Slot, TFieldType T) noexcept {
    return HoldsValue(Slot, IsTextType(T), T == ftWideString);
  }
  static bool HoldsValue(const uint8_t* Slot, const TFieldSlot& S) noexcept {
    return HoldsValue(Slot, S.Text, S.Wide);
  }
  // The integer of a value of an integer type (Value: the byte after the flag).
  static int64_t SlotInteger(const uint8_t* Value, TFieldType T) noexcept {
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
  // Where an 8-bit text of at most Size bytes ends: its first zero, or Size.
  static size_t TextLength(const uint8_t* Text, size_t Size) noexcept {
    const void* Zero = std::memchr(Text, 0, Size);
    return Zero ? static_cast<size_t>(static_cast<const uint8_t*>(Zero) - Text) : Size;
  }
  // The 8-bit text of the slot at Slot, no longer than Limit bytes, where it lies.
  static std::string_view SlotText(const uint8_t* Slot, int Limit) noexcept {
    const auto* Text = Slot + 1;
    return {reinterpret_cast<const char*>(Text),
            TextLength(Text, static_cast<size_t>(Limit > 0 ? Limit : 0))};
  }
  // Copies the value of the slot at Slot out into a field's buffer, as a read of the field
  // takes it: ReadSize bytes, a long text only up to and with its zero (the rest of the
  // caller's buffer left as it is).
  // Inline: a walk or a search reads a value of every row it passes.
  static void ReadValue(const uint8_t* Slot, const TFieldSlot& S, void* Buffer) noexcept {
    const size_t Size = static_cast<size_t>(S.ReadSize);
    // A text's value ends at its zero: a long slot is copied that far, the rest of the
    // caller's buffer left as it is (a read of every row would clear a kilobyte each time).
    if (S.LongText)
      std::memcpy(Buffer, Slot + 1, std::min(TextLength(Slot + 1, Size) + 1, Size));
    else
      CopyFew(Buffer, Slot + 1, Size);
  }
  // Copies N bytes without a call into the C library when they are few: the slots of numbers,
  // dates and flags, and the stretches between long texts, are 1 to 16 bytes, and a walk
  // copies several of them for every row it visits.
  static void CopyFew(void* Dst, const void* Src, size_t N) noexcept {
    auto* D = static_cast<uint8_t*>(Dst);
    const auto* S = static_cast<const uint8_t*>(Src);
    if (N > 16) {
      std::memcpy(D, S, N);
    } else if (N >= 8) {  // two eight-byte moves, overlapping when N < 16
      uint64_t Head, Tail;
      std::memcpy(&Head, S, 8);
      std::memcpy(&Tail, S + N - 8, 8);
      std::memcpy(D, &Head, 8);
      std::memcpy(D + N - 8, &Tail, 8);
    } else if (N >= 4) {
      uint32_t Head, Tail;
      std::memcpy(&Head, S, 4);
      std::memcpy(&Tail, S + N - 4, 4);
      std::memcpy(D, &Head, 4);
      std::memcpy(D + N - 4, &Tail, 4);
    } else {
      for (size_t I = 0; I < N; ++I) D[I] = S[I];
    }
  }
  // Writes a field's value into the slot at Slot: flag 1 and the value from Buffer (DataSize:
  // the field's buffer size; the slot is filled with zeros past what it takes), or with no
  // Buffer flag 0 and a zeroed slot. A text slot keeps zeros past its text.
  static void WriteValue(uint8_t* Slot, const TFieldSlot& S, const void* Buffer,
                         int DataSize) noexcept;
  // Flag 1 and a 32-bit value (auto-increment fields).
  static void WriteInt32(uint8_t* Slot, int32_t Value) noexcept {
    Slot[0] = 1;
    std::memcpy(Slot + 1, &Value, sizeof Value);
  }
  // Negative, 0 or positive as two values of one type order; texts by the locale comparison,
  // with or without case, each bounded by Size characters.
  static int CompareValues(const uint8_t* V1, const uint8_t* V2, TFieldType DataType, int Size,
                           bool CaseInsensitive);

  // ------------------------------------------------------------------ a table's layout
  // The data area the definitions need. A definition with a negative size, or one that takes
  // the area past 65535 bytes, raises EDatabaseError naming it.
  static int ComputeDataAreaSize(const std::vector<TFieldDef*>& Defs);
  // Lays the definitions out: the data area's size and each definition's flag-byte offset.
  // Raises as ComputeDataAreaSize.
  void LayOut(const std::vector<TFieldDef*>& Defs);
  // Finds each data field's slot by its FullName among the definitions, and plans copies.
  void Bind(const std::vector<TField*>& Fields, const std::vector<TFieldDef*>& Defs);
  // Forgets the fields (the table closed); the layout itself stays.
  void Unbind() noexcept {
    FSlots.clear();
    FBound = false;
  }

  int DataAreaSize() const noexcept { return FDataAreaSize; }
  // One offset per entry of the flat definition list: where its flag byte lies.
  const std::vector<uint16_t>& FieldSlotOffsets() const noexcept { return FFieldSlotOffsets; }
  // Field's slot, nullptr when the field is not bound or not stored.
  // Inline: every field read asks.
  const TFieldSlot* Slot(const TField* Field) const noexcept {
    const int No = Field->FieldNo();
    if (No > 0 && static_cast<size_t>(No) < FSlots.size() &&
        FSlots[static_cast<size_t>(No)].Field == Field)
      return FSlots[static_cast<size_t>(No)].Offset >= 0 ? &FSlots[static_cast<size_t>(No)]
                                                         : nullptr;
    return nullptr;
  }

  // ------------------------------------------------------------------ whole data areas
  // Copies a data area; text slots only up to their terminator, zeros after it. DstClean: Dst
  // holds zeros past its texts already (a record buffer or a row: every write keeps them so).
  void CopyArea(uint8_t* Dst, const uint8_t* Src, bool DstClean) const noexcept;
  // Zeros a data area whose text slots hold zeros past their texts.
  void ClearArea(uint8_t* Data) const noexcept;
  // Zeros what a data area's text slots hold past their texts (rows read from outside).
  void ClearPastTexts(uint8_t* Data) const noexcept;
  // Asks the processor to start loading a data area: the lines a copy reads first, or those
  // of one slot.
  void Prefetch(const uint8_t* Data, const TFieldSlot* Slot = nullptr) const noexcept;

  // ------------------------------------------------------------------ compact rows
  // A compact row keeps a data area in about the bytes its values need. Its fixed part holds,
  // in the data area's order, every byte of the area but the values of the long text slots
  // (those the copies treat as texts): flag bytes and fixed-size values at fixed places
  // (TFieldSlot::RowOffset). The tail follows it: each long text's bytes up to its end and one
  // zero byte, in the area's order. A null or empty text takes one byte.
  //
  // The bytes a compact row of Area takes.
  size_t CompactSize(const uint8_t* Area) const noexcept;
  // Writes Area compacted into Row (CompactSize(Area) bytes).
  void Compact(uint8_t* Row, const uint8_t* Area) const noexcept;
  // Writes the data area a compact row keeps into Area: every byte as it was compacted, each
  // long text slot zero past its text. AreaClean as for CopyArea.
  void Expand(uint8_t* Area, const uint8_t* Row, bool AreaClean) const noexcept;
  // The bytes a compact row takes, read from the row itself.
  size_t RowSize(const uint8_t* Row) const noexcept;
  // A stored row's block begins with a 16-bit header: the block's size in BlockUnit bytes,
  // and WideBit when the row keeps the whole data area instead (a row handed out to write);
  // the row's bytes follow it. A row is read through the row reads below, whichever it keeps.
  static constexpr uint16_t WideBit = 0x8000;
  static constexpr size_t HeaderBytes = 2;
  static uint16_t Header(const uint8_t* Row) noexcept { return Load<uint16_t>(Row - HeaderBytes); }
  static bool IsWide(const uint8_t* Row) noexcept { return (Header(Row) & WideBit) != 0; }
  // The row bytes a block holds.
  static size_t Capacity(const uint8_t* Row) noexcept {
    return static_cast<size_t>(Header(Row) & static_cast<uint16_t>(~WideBit)) * BlockUnit -
           HeaderBytes;
  }
  // Blocks come in sizes of whole units: a row takes at most a unit less one byte more than it
  // needs.
  static constexpr size_t BlockUnit = 8;
  // The units of the block a row of Bytes takes.
  static size_t BlockUnits(size_t Bytes) noexcept {
    return (Bytes + HeaderBytes + BlockUnit - 1) / BlockUnit;
  }

  // Reads of one value in a stored row (compact or wide): its flag byte, where its value
  // begins, whether it holds one (the null rule), its integer, its 8-bit text (no longer than
  // Limit).
  const uint8_t* RowFlag(const uint8_t* Row, const TFieldSlot& S) const noexcept {
    return Row + (IsWide(Row) ? S.Offset : S.RowOffset);
  }
  const uint8_t* RowValue(const uint8_t* Row, const TFieldSlot& S) const noexcept {
    if (IsWide(Row)) return Row + S.Offset + 1;
    return S.TailText < 0 ? Row + S.RowOffset + 1 : TailText(Row, S.TailText);
  }
  bool RowHoldsValue(const uint8_t* Row, const TFieldSlot& S) const noexcept {
    if (IsWide(Row) || S.TailText < 0) return HoldsValue(RowFlag(Row, S), S);
    return Row[S.RowOffset] != 0 && TailText(Row, S.TailText)[0] != 0;
  }
  int64_t RowInteger(const uint8_t* Row, const TFieldSlot& S) const noexcept {
    return SlotInteger(RowFlag(Row, S) + 1, S.DataType);
  }
  std::string_view RowText(const uint8_t* Row, const TFieldSlot& S, int Limit) const noexcept {
    const uint8_t* Text = RowValue(Row, S);
    return {reinterpret_cast<const char*>(Text),
            TextLength(Text, static_cast<size_t>(Limit > 0 ? Limit : 0))};
  }
  // Copies a value of a stored row out into a field's buffer, as ReadValue does from a slot.
  void ReadRowValue(const uint8_t* Row, const TFieldSlot& S, void* Buffer) const noexcept {
    if (IsWide(Row) || S.TailText < 0) return ReadValue(RowFlag(Row, S), S, Buffer);
    // A text of the tail ends at its zero: what lies past it is not the slot's.
    const uint8_t* Text = TailText(Row, S.TailText);
    const size_t Size = static_cast<size_t>(S.ReadSize);
    const size_t N = std::min(TextLength(Text, Size) + 1, Size);
    std::memcpy(Buffer, Text, N);
    if (!S.LongText && N < Size) std::memset(static_cast<uint8_t*>(Buffer) + N, 0, Size - N);
  }
  // Writes a stored row's data area into Area (AreaClean as for CopyArea).
  void RowToArea(uint8_t* Area, const uint8_t* Row, bool AreaClean) const noexcept {
    if (IsWide(Row))
      CopyArea(Area, Row, AreaClean);
    else
      Expand(Area, Row, AreaClean);
  }
  // Where the tail's text Index begins in a compact row.
  const uint8_t* TailText(const uint8_t* Row, int Index) const noexcept {
    const uint8_t* At = Row + FFixedSize;
    for (int I = 0; I < Index; ++I) At += std::strlen(reinterpret_cast<const char*>(At)) + 1;
    return At;
  }
  // The fixed part's bytes.
  size_t FixedSize() const noexcept { return FFixedSize; }
  // The bytes of a compact row whose values are all null: all zero.
  size_t NullRowSize() const noexcept { return FFixedSize + FTailTexts; }
  // Whether fields are bound (the table is open): rows can be compact.
  bool Bound() const noexcept { return FBound; }

 private:
  // A stretch of the data area: copied as it is, or (a long text slot) up to its terminator
  // with the rest of the slot zeroed.
  struct TCopySegment {
    int Offset, Length;
    bool Text;
  };
  void PlanCopies();

  int FDataAreaSize = 0;
  std::vector<uint16_t> FFieldSlotOffsets;
  std::vector<TFieldSlot> FSlots;  // by FieldNo
  std::vector<TCopySegment> FCopyPlan;
  std::vector<int> FPrefetchOffsets;  // one offset per cache line a copy starts reading
  size_t FFixedSize = 0;              // of a compact row
  size_t FTailTexts = 0;
  bool FBound = false;
};

}  // namespace vellum
