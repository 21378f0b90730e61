// The fields of a message record as the compare and the merge see them: each named as the codec
// names it, compared by content, copied from one record to another, and shown as text.
//
// Content, not encoding: the writer writes a wide string the code page holds as 8-bit text, and
// every string with its shortest length, so a string it re-encoded is the same content as before.
// A wide string with characters the code page lacks is its characters as the file held them
// (never its "?" text): it equals only a wide string with the same characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/msgfile.h"

namespace vellum {

// X(Field): every field of a record, the row's three first, then the carried ones in file order.
#define VELLUM_MSG_FIELDS(X) \
  X(Message)                 \
  X(Group)                   \
  X(Color)                   \
  X(AuxInt)                  \
  X(AuxByte)                 \
  X(AuxText1)                \
  X(AuxText2)                \
  X(AuxText3)                \
  X(AuxText4)                \
  X(AuxBlock)

enum class TMsgField : uint8_t {
#define VELLUM_MSG_FIELD_ENUM(Name) Name,
  VELLUM_MSG_FIELDS(VELLUM_MSG_FIELD_ENUM)
#undef VELLUM_MSG_FIELD_ENUM
};

inline constexpr int MsgFieldCount = 0
#define VELLUM_MSG_FIELD_COUNT(Name) +1
    VELLUM_MSG_FIELDS(VELLUM_MSG_FIELD_COUNT)
#undef VELLUM_MSG_FIELD_COUNT
    ;
static_assert(MsgFieldCount == 10);

// The field's name as the codec names it ("Message", "AuxText1", ...).
const char* MsgFieldName(TMsgField Field) noexcept;
// Whether Field is one the table row holds (Message, Group, Color); the others are carried.
constexpr bool IsRowField(TMsgField Field) noexcept {
  return Field <= TMsgField::Color;
}

// A set of fields.
class TMsgFieldSet {
 public:
  constexpr TMsgFieldSet() = default;
  static constexpr TMsgFieldSet All() noexcept { return TMsgFieldSet((1u << MsgFieldCount) - 1); }
  constexpr bool Has(TMsgField Field) const noexcept { return FBits >> Bit(Field) & 1; }
  constexpr void Add(TMsgField Field) noexcept { FBits |= 1u << Bit(Field); }
  constexpr bool Empty() const noexcept { return FBits == 0; }
  constexpr int Count() const noexcept { return __builtin_popcount(FBits); }
  friend constexpr bool operator==(TMsgFieldSet, TMsgFieldSet) = default;
  friend constexpr TMsgFieldSet operator|(TMsgFieldSet A, TMsgFieldSet B) noexcept {
    return TMsgFieldSet(static_cast<uint16_t>(A.FBits | B.FBits));
  }

  // Calls Visit with each field of the set, in the order of VELLUM_MSG_FIELDS.
  template <class F>
  void ForEach(F&& Visit) const {
    for (int I = 0; I < MsgFieldCount; ++I)
      if (FBits >> I & 1) Visit(static_cast<TMsgField>(I));
  }

 private:
  constexpr explicit TMsgFieldSet(uint16_t Bits) : FBits(Bits) {}
  static constexpr unsigned Bit(TMsgField Field) noexcept { return static_cast<unsigned>(Field); }
  uint16_t FBits = 0;
};

// Whether A and B hold the same content in Field.
bool SameContent(const TMsg& A, const TMsg& B, TMsgField Field);
// The fields whose content differs between A and B.
TMsgFieldSet DifferingFields(const TMsg& A, const TMsg& B);
// Gives To the content From holds in Field, in the form the file held it where that matters:
// written by WriteMsgRecord with its unedited row values, To then writes that field as From does.
void CopyField(TMsg& To, const TMsg& From, TMsgField Field);

// The content of Field as text, in UTF-8, for a reader: a text whole and unescaped (a wide string
// the code page lacks characters of with its own characters), the numbers in decimal, the colour
// as the editor shows it (ColorDisplayText), the auxiliary block as 40 hexadecimal digits.
std::string MsgFieldText(const TMsg& Msg, TMsgField Field);
// Text with backslash, tab, LF and CR written as \\, \t, \n and \r, so that it stays one field
// of one line of a listing.
std::string EscapedText(std::string_view Text);

}  // namespace vellum
