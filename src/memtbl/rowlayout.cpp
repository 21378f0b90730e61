// TRowLayout: where each field's flag byte and value slot lie in a data area, and the reads,
// writes, copies and comparisons of the values kept there.
#include "memtbl/rowlayout.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <string>
#include <utility>

#include "db/fielddefs.h"
#include "db/fields.h"
#include "memtbl/memtbl.h"
#include "memtbl/rowstore.h"
#include "rtl/codepage.h"
#include "rtl/localecompare.h"

namespace vellum {

namespace {

// Text slots at least this long are copied up to their terminator: between rows and buffers
// with the rest of the slot zeroed (the same bytes as a whole copy of a slot whose text ends in
// zeros, without reading them), into a field's own buffer without.
constexpr int BoundedTextSlot = 64;

// Copies a text slot of Size bytes: the text up to its first zero (within the slot), then
// zeros.
inline void CopyTextSlot(uint8_t* Dst, const uint8_t* Src, size_t Size) noexcept {
  const size_t N = TRowLayout::TextLength(Src, Size);
  std::memcpy(Dst, Src, N);
  std::memset(Dst + N, 0, Size - N);
}

// The same into a slot known to hold zeros past its text, as every slot of a record buffer and
// of a row does (every write leaves them so, and rows start all zero): only the bytes of the
// old text past the new one need clearing. The old text is longer exactly when a byte is left
// where the new one ends, so only that excess is measured.
inline void CopyTextSlotToClean(uint8_t* Dst, const uint8_t* Src, size_t Size) noexcept {
  const size_t N = TRowLayout::TextLength(Src, Size);
  std::memcpy(Dst, Src, N);
  if (N < Size && Dst[N] != 0) std::memset(Dst + N, 0, TRowLayout::TextLength(Dst + N, Size - N));
}

template <typename T>
int Order(T A, T B) noexcept {
  return A < B ? -1 : (B < A ? 1 : 0);
}

}  // namespace

// ------------------------------------------------------------------------------ the rule

int64_t TRowLayout::SlotBytes(TFieldType T, int64_t Size) noexcept {
  switch (T) {
    case ftString:
    case ftFixedChar:
      return Size + 1;
    case ftSmallint:
    case ftWord:
    case ftBoolean:
      return 2;
    case ftInteger:
    case ftDate:
    case ftTime:
    case ftAutoInc:
      return 4;
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
    case ftLargeint:
      return 8;
    case ftBCD:
      return 34;
    case ftBytes:
      return Size;
    case ftVarBytes:
      return Size + 2;
    case ftWideString:
      return (Size + 1) * 2;
    default:
      return 0;
  }
}

// ------------------------------------------------------------------------------ one value

void TRowLayout::WriteValue(uint8_t* Slot, const TFieldSlot& S, const void* Buffer,
                            int DataSize) noexcept {
  const int Size = SlotSize(S.DataType, S.Size);
  Slot[0] = Buffer ? 1 : 0;
  if (!Buffer) {
    std::memset(Slot + 1, 0, static_cast<size_t>(Size));
    return;
  }
  const int N = std::min(Size, DataSize);
  const auto* Src = static_cast<const uint8_t*>(Buffer);
  if (IsNarrowTextType(S.DataType) && N >= BoundedTextSlot && N == Size)
    CopyTextSlotToClean(Slot + 1, Src, static_cast<size_t>(N));
  else if (IsNarrowTextType(S.DataType) && N >= BoundedTextSlot)
    CopyTextSlot(Slot + 1, Src, static_cast<size_t>(N));
  else
    std::memcpy(Slot + 1, Src, static_cast<size_t>(N));
  if (N < Size) std::memset(Slot + 1 + N, 0, static_cast<size_t>(Size - N));
}

int TRowLayout::CompareValues(const uint8_t* V1, const uint8_t* V2, TFieldType DataType, int Size,
                              bool CaseInsensitive) {
  switch (DataType) {
    case ftString:
    case ftFixedChar: {
      // A slot holds at most Size text bytes, whatever it contains.
      const size_t Limit = static_cast<size_t>(std::max(Size, 0));
      const std::string_view A(reinterpret_cast<const char*>(V1), TextLength(V1, Limit));
      const std::string_view B(reinterpret_cast<const char*>(V2), TextLength(V2, Limit));
      return Order(CaseInsensitive ? AnsiCompareText(A, B) : AnsiCompareStr(A, B), 0);
    }
    case ftWideString: {
      auto Wide = [Size](const uint8_t* V) {
        std::u16string W;
        for (int I = 0; I < Size; ++I) {
          const char16_t C = Load<char16_t>(V + 2 * I);
          if (C == 0) break;
          W.push_back(C);
        }
        return W;
      };
      const std::u16string A = Wide(V1), B = Wide(V2);
      return Order(CaseInsensitive ? WideCompareText(A, B) : WideCompareStr(A, B), 0);
    }
    case ftSmallint:
      return Order(Load<int16_t>(V1), Load<int16_t>(V2));
    case ftInteger:
    case ftDate:
    case ftTime:
    case ftAutoInc:
      return Order(Load<int32_t>(V1), Load<int32_t>(V2));
    case ftWord:
      return Order(Load<uint16_t>(V1), Load<uint16_t>(V2));
    case ftBoolean:
      return Order(Load<uint16_t>(V1) != 0, Load<uint16_t>(V2) != 0);
    case ftFloat:
    case ftCurrency:
    case ftDateTime:
      return Order(Load<double>(V1), Load<double>(V2));
    case ftLargeint:
      return Order(Load<int64_t>(V1), Load<int64_t>(V2));
    default:
      return 0;
  }
}

// ------------------------------------------------------------------------------ a table's layout

int TRowLayout::ComputeDataAreaSize(const std::vector<TFieldDef*>& Defs) {
  // In 64 bits: a size near the int range must be refused, not wrap into a small area.
  int64_t Size = 0;
  for (const TFieldDef* Def : Defs) {
    if (Def->Size() < 0) DatabaseErrorFmt(SMemFieldSizeNegative, Def->FullName());
    if (!IsStoredType(Def->DataType())) continue;
    Size += SlotBytes(Def->DataType(), Def->Size()) + 1;
    if (Size > UINT16_MAX) DatabaseErrorFmt(SMemDataAreaTooLarge, Def->FullName());
  }
  return static_cast<int>(Size);
}

void TRowLayout::LayOut(const std::vector<TFieldDef*>& Defs) {
  FDataAreaSize = ComputeDataAreaSize(Defs);
  FFieldSlotOffsets.clear();
  uint16_t Offset = 0;
  for (const TFieldDef* Def : Defs) {
    FFieldSlotOffsets.push_back(Offset);
    if (IsStoredType(Def->DataType()))
      Offset = static_cast<uint16_t>(Offset + SlotSize(Def->DataType(), Def->Size()) + 1);
  }
}

void TRowLayout::Bind(const std::vector<TField*>& Fields, const std::vector<TFieldDef*>& Defs) {
  FSlots.clear();
  for (TField* F : Fields) {
    if (F->FieldNo() <= 0) continue;
    const size_t No = static_cast<size_t>(F->FieldNo());
    if (FSlots.size() <= No) FSlots.resize(No + 1);
    TFieldSlot& S = FSlots[No];
    S = TFieldSlot{F, -1, ftUnknown, 0};
    const std::string Name = F->FullName();
    for (size_t I = 0; I < Defs.size(); ++I) {
      if (!SameFieldName(Defs[I]->FullName(), Name)) continue;
      if (IsStoredType(Defs[I]->DataType()) && I < FFieldSlotOffsets.size()) {
        S.Offset = FFieldSlotOffsets[I];
        S.DataType = Defs[I]->DataType();
        S.Size = Defs[I]->Size();
        S.ReadSize = std::min(SlotSize(S.DataType, S.Size), F->DataSize());
        S.Text = IsTextType(S.DataType);
        S.Wide = S.DataType == ftWideString;
        S.LongText = IsNarrowTextType(S.DataType) && S.ReadSize >= BoundedTextSlot;
      }
      break;
    }
  }
  PlanCopies();
  FBound = true;
}

void TRowLayout::PlanCopies() {
  FCopyPlan.clear();
  std::vector<std::pair<int, int>> Texts;  // value offset, slot size
  for (const TFieldSlot& S : FSlots)
    if (S.Field && S.Offset >= 0 && IsNarrowTextType(S.DataType) &&
        SlotSize(S.DataType, S.Size) >= BoundedTextSlot)
      Texts.emplace_back(S.Offset + 1, SlotSize(S.DataType, S.Size));
  std::sort(Texts.begin(), Texts.end());
  int At = 0;
  for (const auto& [Offset, Size] : Texts) {
    if (Offset < At || Offset + Size > FDataAreaSize) continue;
    if (Offset > At) FCopyPlan.push_back({At, Offset - At, false});
    FCopyPlan.push_back({Offset, Size, true});
    At = Offset + Size;
  }
  if (At < FDataAreaSize) FCopyPlan.push_back({At, FDataAreaSize - At, false});
  // Compact rows: the plain stretches one after another, the texts behind them.
  FFixedSize = 0;
  std::vector<std::pair<int, int>> RowStarts;  // area offset of a plain stretch, its row offset
  int TailTexts = 0;
  std::vector<std::pair<int, int>> TextIndex;  // value offset of a text slot, its tail index
  for (const TCopySegment& S : FCopyPlan) {
    if (S.Text) {
      TextIndex.emplace_back(S.Offset, TailTexts++);
    } else {
      RowStarts.emplace_back(S.Offset, static_cast<int>(FFixedSize));
      FFixedSize += static_cast<size_t>(S.Length);
    }
  }
  FTailTexts = static_cast<size_t>(TailTexts);
  for (TFieldSlot& F : FSlots) {
    if (!F.Field || F.Offset < 0) continue;
    // The flag byte always lies in a plain stretch.
    auto It =
        std::upper_bound(RowStarts.begin(), RowStarts.end(), std::make_pair(F.Offset, INT32_MAX));
    F.RowOffset = std::prev(It)->second + (F.Offset - std::prev(It)->first);
    F.TailText = -1;
    for (const auto& [Offset, Index] : TextIndex)
      if (Offset == F.Offset + 1) F.TailText = Index;
  }
  FPrefetchOffsets.clear();
  auto AddLine = [this](int Offset) {
    if (Offset < FDataAreaSize &&
        (FPrefetchOffsets.empty() || Offset / 64 != FPrefetchOffsets.back() / 64))
      FPrefetchOffsets.push_back(Offset);
  };
  for (const TCopySegment& S : FCopyPlan) {
    AddLine(S.Offset);
    // The text of a long slot usually fits its first two lines; a plain stretch is read whole.
    const int End = S.Text ? std::min(S.Offset + 128, S.Offset + S.Length) : S.Offset + S.Length;
    for (int Line = (S.Offset / 64 + 1) * 64; Line < End; Line += 64) AddLine(Line);
  }
}

// ------------------------------------------------------------------------------ whole data areas

void TRowLayout::CopyArea(uint8_t* Dst, const uint8_t* Src, bool DstClean) const noexcept {
  for (const TCopySegment& S : FCopyPlan) {
    if (S.Text && DstClean)
      CopyTextSlotToClean(Dst + S.Offset, Src + S.Offset, static_cast<size_t>(S.Length));
    else if (S.Text)
      CopyTextSlot(Dst + S.Offset, Src + S.Offset, static_cast<size_t>(S.Length));
    else
      TRowLayout::CopyFew(Dst + S.Offset, Src + S.Offset, static_cast<size_t>(S.Length));
  }
}

void TRowLayout::ClearArea(uint8_t* Data) const noexcept {
  for (const TCopySegment& S : FCopyPlan)
    std::memset(Data + S.Offset, 0,
                S.Text ? TextLength(Data + S.Offset, static_cast<size_t>(S.Length))
                       : static_cast<size_t>(S.Length));
}

void TRowLayout::ClearPastTexts(uint8_t* Data) const noexcept {
  for (const TCopySegment& S : FCopyPlan) {
    if (!S.Text) continue;
    const size_t N = TextLength(Data + S.Offset, static_cast<size_t>(S.Length));
    std::memset(Data + S.Offset + N, 0, static_cast<size_t>(S.Length) - N);
  }
}

// ------------------------------------------------------------------------------ compact rows

size_t TRowLayout::CompactSize(const uint8_t* Area) const noexcept {
  size_t Size = FFixedSize;
  for (const TCopySegment& S : FCopyPlan)
    if (S.Text) Size += TextLength(Area + S.Offset, static_cast<size_t>(S.Length)) + 1;
  return Size;
}

void TRowLayout::Compact(uint8_t* Row, const uint8_t* Area) const noexcept {
  uint8_t* Fixed = Row;
  uint8_t* Tail = Row + FFixedSize;
  for (const TCopySegment& S : FCopyPlan) {
    if (S.Text) {
      const size_t N = TextLength(Area + S.Offset, static_cast<size_t>(S.Length));
      std::memcpy(Tail, Area + S.Offset, N);
      Tail[N] = 0;
      Tail += N + 1;
    } else {
      CopyFew(Fixed, Area + S.Offset, static_cast<size_t>(S.Length));
      Fixed += S.Length;
    }
  }
}

void TRowLayout::Expand(uint8_t* Area, const uint8_t* Row, bool AreaClean) const noexcept {
  const uint8_t* Fixed = Row;
  const uint8_t* Tail = Row + FFixedSize;
  for (const TCopySegment& S : FCopyPlan) {
    if (S.Text) {
      // The tail's text ends at its zero byte, which Compact wrote even after a text that
      // filled its slot.
      const size_t Length = static_cast<size_t>(S.Length);
      const size_t N = TextLength(Tail, Length);
      uint8_t* Dst = Area + S.Offset;
      std::memcpy(Dst, Tail, N);
      if (!AreaClean)
        std::memset(Dst + N, 0, Length - N);
      else if (N < Length && Dst[N] != 0)  // only the old text's excess needs clearing
        std::memset(Dst + N, 0, TextLength(Dst + N, Length - N));
      Tail += N + 1;
    } else {
      CopyFew(Area + S.Offset, Fixed, static_cast<size_t>(S.Length));
      Fixed += S.Length;
    }
  }
}

size_t TRowLayout::RowSize(const uint8_t* Row) const noexcept {
  const uint8_t* Tail = Row + FFixedSize;
  for (const TCopySegment& S : FCopyPlan)
    if (S.Text) Tail += TextLength(Tail, static_cast<size_t>(S.Length)) + 1;
  return static_cast<size_t>(Tail - Row);
}

void TRowLayout::Prefetch(const uint8_t* Data, const TFieldSlot* Slot) const noexcept {
  if (!Data) return;
  if (Slot) {
    __builtin_prefetch(Data + Slot->Offset);
    if (Slot->Offset + 64 < FDataAreaSize) __builtin_prefetch(Data + Slot->Offset + 64);
    return;
  }
  for (int Offset : FPrefetchOffsets) __builtin_prefetch(Data + Offset);
}

}  // namespace vellum
