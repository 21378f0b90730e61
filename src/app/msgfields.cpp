/*
 * Compares, copies and shows a TMsg's fields one TMsgField at a time. The five string fields are
 * reached through member pointers to their text and their kept form, so each operation handles
 * them once. A string's content is its 8-bit text, unless a kept wide form holds characters the
 * code page lacks; then the form's UTF-16LE characters stand for it. SameContent and MsgFieldText
 * both go by that content.
 */
#include "app/msgfields.h"

#include <string_view>

#include "app/msgformat.h"
#include "rtl/codepage.h"

namespace vellum {

namespace {

// Where a string field keeps its text and, when needed, the form the file held it in.
struct TStringSlots {
  // Text is the decoded string in TMsg; Form the file's bytes in TMsgOriginals, empty when none is
  // kept.
  std::string TMsg::*Text;
  std::string TMsgOriginals::*Form;
};

// False for any field that is not one of the five strings; callers then treat it as a plain value.
bool StringSlotsOf(TMsgField Field, TStringSlots& Slots) noexcept {
  switch (Field) {
    case TMsgField::Message:
      Slots = {&TMsg::Message, &TMsgOriginals::Message};
      return true;
    case TMsgField::AuxText1:
      Slots = {&TMsg::AuxText1, &TMsgOriginals::AuxText1};
      return true;
    case TMsgField::AuxText2:
      Slots = {&TMsg::AuxText2, &TMsgOriginals::AuxText2};
      return true;
    case TMsgField::AuxText3:
      Slots = {&TMsg::AuxText3, &TMsgOriginals::AuxText3};
      return true;
    case TMsgField::AuxText4:
      Slots = {&TMsg::AuxText4, &TMsgOriginals::AuxText4};
      return true;
    default:
      return false;
  }
}

// Null both without Originals and when no form is kept for this field.
const std::string* FormOf(const TMsg& Msg, const TStringSlots& Slots) noexcept {
  if (!Msg.Originals) return nullptr;
  const std::string& Form = Msg.Originals.get()->*Slots.Form;
  return Form.empty() ? nullptr : &Form;
}

// The characters of a kept wide form, as UTF-16LE bytes: after its one or two length bytes,
// before its two-byte terminator.
std::string_view WideCharacterBytes(std::string_view Form) noexcept {
  // A set LongFlag in the first byte means a two-byte length; a form shorter than its head plus
  // terminator yields no characters. FormOf never returns an empty form, so Form[0] exists.
  const size_t Head = static_cast<uint8_t>(Form[0]) & msgformat::LongFlag ? 2 : 1;
  return Form.size() < Head + 2 ? std::string_view() : Form.substr(Head, Form.size() - Head - 2);
}

// Pairs bytes low first into UTF-16 units; an odd last byte is dropped.
std::u16string WideOf(std::string_view Bytes) {
  std::u16string Wide(Bytes.size() / 2, u'\0');
  for (size_t I = 0; I < Wide.size(); ++I)
    Wide[I] = static_cast<char16_t>(static_cast<uint8_t>(Bytes[2 * I]) |
                                    static_cast<uint8_t>(Bytes[2 * I + 1]) << 8);
  return Wide;
}

// A string's content: its 8-bit text, or for a wide string with characters the code page lacks,
// those characters as the file held them. A message keeps its form for other reasons too (too
// long for the table, a zero byte); its text is then whole and is its content.
struct TStringContent {
  bool Wide = false;
  std::string_view Bytes;
};

// A wide form counts only when converting it to the code page loses a character; otherwise the
// 8-bit text is the content.
TStringContent ContentOf(const TMsg& Msg, const TStringSlots& Slots) {
  if (const std::string* Form = FormOf(Msg, Slots);
      Form && static_cast<uint8_t>((*Form)[0]) & msgformat::WideFlag) {
    const std::string_view Characters = WideCharacterBytes(*Form);
    bool Lost = false;
    WideToAnsi(WideOf(Characters), &Lost);
    if (Lost) return {true, Characters};
  }
  return {false, Msg.*Slots.Text};
}

}  // namespace

// Names follow VELLUM_MSG_FIELDS in order and are indexed by the field's value; the static_assert
// holds the table at MsgFieldCount.
const char* MsgFieldName(TMsgField Field) noexcept {
  static constexpr const char* Names[] = {
#define VELLUM_MSG_FIELD_NAME(Name) #Name,
      VELLUM_MSG_FIELDS(VELLUM_MSG_FIELD_NAME)
#undef VELLUM_MSG_FIELD_NAME
  };
  static_assert(std::size(Names) == MsgFieldCount);
  return Names[static_cast<size_t>(Field)];
}

bool SameContent(const TMsg& A, const TMsg& B, TMsgField Field) {
  TStringSlots Slots;
  if (StringSlotsOf(Field, Slots)) {
    // The common case, two plain texts, needs no look at the forms.
    if (!A.Originals && !B.Originals) return A.*Slots.Text == B.*Slots.Text;
    // A wide content never equals an 8-bit one; like kinds compare by their bytes.
    const TStringContent OfA = ContentOf(A, Slots), OfB = ContentOf(B, Slots);
    return OfA.Wide == OfB.Wide && OfA.Bytes == OfB.Bytes;
  }
  switch (Field) {
    case TMsgField::Group:
      return A.Group == B.Group;
    case TMsgField::Color:
      return A.ColorBytes == B.ColorBytes;
    case TMsgField::AuxInt:
      return A.AuxInt == B.AuxInt;
    case TMsgField::AuxByte:
      return A.AuxByte == B.AuxByte;
    case TMsgField::AuxBlock:
      return A.AuxBlock == B.AuxBlock;
    default:
      return true;  // the strings, answered above
  }
}

TMsgFieldSet DifferingFields(const TMsg& A, const TMsg& B) {
  TMsgFieldSet Fields;
  TMsgFieldSet::All().ForEach([&](TMsgField Field) {
    if (!SameContent(A, B, Field)) Fields.Add(Field);
  });
  return Fields;
}

void CopyField(TMsg& To, const TMsg& From, TMsgField Field) {
  TStringSlots Slots;
  // Text and form move together: a form is copied, creating To's Originals if needed, and when
  // From keeps none To's old form is cleared so it cannot pair with the new text.
  if (StringSlotsOf(Field, Slots)) {
    To.*Slots.Text = From.*Slots.Text;
    if (const std::string* Form = FormOf(From, Slots)) {
      if (!To.Originals) To.Originals = std::make_unique<TMsgOriginals>();
      To.Originals.get()->*Slots.Form = *Form;
    } else if (To.Originals) {
      (To.Originals.get()->*Slots.Form).clear();
    }
    return;
  }
  switch (Field) {
    case TMsgField::Group:
      To.Group = From.Group;
      break;
    case TMsgField::Color:
      To.ColorBytes = From.ColorBytes;
      break;
    case TMsgField::AuxInt:
      To.AuxInt = From.AuxInt;
      break;
    case TMsgField::AuxByte:
      To.AuxByte = From.AuxByte;
      break;
    case TMsgField::AuxBlock:
      To.AuxBlock = From.AuxBlock;
      break;
    default:
      break;
  }
}

std::string MsgFieldText(const TMsg& Msg, TMsgField Field) {
  TStringSlots Slots;
  if (StringSlotsOf(Field, Slots)) {
    const TStringContent Content = ContentOf(Msg, Slots);
    // Wide content converts from UTF-16, 8-bit text from the code page; both yield UTF-8.
    return Content.Wide ? WideToUtf8(WideOf(Content.Bytes)) : AnsiToUtf8(Content.Bytes);
  }
  switch (Field) {
    case TMsgField::Group:
      return std::to_string(Msg.Group);
    case TMsgField::Color:
      return ColorDisplayText(ColorFromBytes(Msg.ColorBytes));
    case TMsgField::AuxInt:
      return std::to_string(Msg.AuxInt);
    case TMsgField::AuxByte:
      return std::to_string(Msg.AuxByte);
    case TMsgField::AuxBlock: {
      // Two upper-case digits per byte, high nibble first: bytes 0x0A, 0xFF give "0AFF"; an empty
      // block gives "".
      static constexpr char Digits[] = "0123456789ABCDEF";
      std::string Text;
      for (uint8_t B : Msg.AuxBlock) {
        Text += Digits[B >> 4];
        Text += Digits[B & 0xF];
      }
      return Text;
    }
    default:
      return {};
  }
}

// Doubling backslashes keeps the result unambiguous: a tab becomes \t, while a backslash followed
// by t becomes \\t.
std::string EscapedText(std::string_view Text) {
  std::string Escaped;
  Escaped.reserve(Text.size());
  for (char C : Text) {
    switch (C) {
      case '\\':
        Escaped += "\\\\";
        break;
      case '\t':
        Escaped += "\\t";
        break;
      case '\n':
        Escaped += "\\n";
        break;
      case '\r':
        Escaped += "\\r";
        break;
      default:
        Escaped += C;
    }
  }
  return Escaped;
}

}  // namespace vellum
