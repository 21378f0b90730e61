// Variant: a value of one of the run-time layer's types, tagged with its type code. Texts are
// varString (8-bit, in the code page) or varOleStr (UTF-16); a variant array holds several
// variants (the values of several key fields). A Variant owns its text and its elements and
// copies them with itself.
//
// One ordering serves everywhere (VarCompare): null below everything and two nulls equal;
// two integers as integers; a float, or a number against a text, as doubles with the text
// converted by StrToFloat (EConvertError when it is no number); two 8-bit texts byte by byte, a
// wide text against any text by UTF-16 code units (the 8-bit one decoded: characters the code
// page lacks stay apart); false before true. Equality is "neither below nor above".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/datetime.h"
#include "rtl/exception.h"

namespace vellum {

// A variant of the wrong type for an operation, or an operation variants do not have.
VELLUM_EXCEPTION_CLASS(EVariantError, Exception);

using TVarType = uint16_t;
inline constexpr TVarType varEmpty = 0x0000;
inline constexpr TVarType varNull = 0x0001;
inline constexpr TVarType varSmallint = 0x0002;
inline constexpr TVarType varInteger = 0x0003;
inline constexpr TVarType varSingle = 0x0004;
inline constexpr TVarType varDouble = 0x0005;
inline constexpr TVarType varCurrency = 0x0006;
inline constexpr TVarType varDate = 0x0007;
inline constexpr TVarType varOleStr = 0x0008;
inline constexpr TVarType varBoolean = 0x000B;
inline constexpr TVarType varShortInt = 0x0010;
inline constexpr TVarType varByte = 0x0011;
inline constexpr TVarType varWord = 0x0012;
inline constexpr TVarType varLongWord = 0x0013;
inline constexpr TVarType varInt64 = 0x0014;
inline constexpr TVarType varString = 0x0100;
// The flag of a variant array; VarType of an array is varArray | varVariant.
inline constexpr TVarType varVariant = 0x000C;
inline constexpr TVarType varArray = 0x2000;
inline constexpr TVarType varTypeMask = 0x0FFF;

class Variant {
 public:
  // varEmpty.
  Variant() noexcept : FType(varEmpty) { FInt = 0; }
  Variant(int32_t Value) noexcept : FType(varInteger) { FInt = Value; }
  Variant(int64_t Value) noexcept : FType(varInt64) { FInt = Value; }
  Variant(double Value) noexcept : FType(varDouble) { FFloat = Value; }
  Variant(bool Value) noexcept : FType(varBoolean) { FInt = Value ? 1 : 0; }
  Variant(std::string Value) noexcept : FType(varString), FText(std::move(Value)) { FInt = 0; }
  Variant(std::string_view Value) : Variant(std::string(Value)) {}
  Variant(const char* Value) : Variant(std::string(Value)) {}
  Variant(std::u16string Value) noexcept : FType(varOleStr), FWide(std::move(Value)) { FInt = 0; }

  static Variant Null() noexcept;
  // Makes this a varString holding Text, in the room its text already has (a loop that reads
  // a text into the same variant row after row allocates nothing once the room suffices).
  void AssignText(std::string_view Text) {
    FText.assign(Text.data(), Text.size());
    FType = varString;
    FInt = 0;
    FWide.clear();
    FElements.clear();
  }
  // An integer variant of the given integer type code (varSmallint, varInteger, varShortInt,
  // varByte, varWord, varLongWord, varInt64); the value is cut to the type's width.
  static Variant OfInteger(TVarType Type, int64_t Value);
  static Variant OfSingle(float Value) noexcept;
  // A currency from its value scaled by 10000 (1.5 is 15000).
  static Variant OfCurrency(int64_t Scaled) noexcept;
  static Variant OfDate(TDateTime Value) noexcept;
  static Variant OfArray(std::vector<Variant> Elements);

  TVarType Type() const noexcept { return FType; }
  bool IsNull() const noexcept { return FType == varNull; }
  bool IsEmpty() const noexcept { return FType == varEmpty; }
  bool IsArray() const noexcept { return (FType & varArray) != 0; }

  // The raw payloads, valid for the matching types only: integers, booleans (0 or 1) and
  // currencies (scaled) in IntValue; singles, doubles and dates in FloatValue.
  int64_t IntValue() const noexcept { return FInt; }
  double FloatValue() const noexcept { return FFloat; }
  const std::string& StrValue() const noexcept { return FText; }
  const std::u16string& WideValue() const noexcept { return FWide; }
  const std::vector<Variant>& Elements() const noexcept { return FElements; }

 private:
  TVarType FType;
  union {
    int64_t FInt;
    double FFloat;
  };
  std::string FText;
  std::u16string FWide;
  std::vector<Variant> FElements;
};

inline TVarType VarType(const Variant& V) noexcept {
  return V.Type();
}
inline bool VarIsNull(const Variant& V) noexcept {
  return V.IsNull();
}
inline bool VarIsEmpty(const Variant& V) noexcept {
  return V.IsEmpty();
}
inline bool VarIsArray(const Variant& V) noexcept {
  return V.IsArray();
}
// Null or empty: no value at all.
inline bool VarIsClear(const Variant& V) noexcept {
  return V.IsNull() || V.IsEmpty();
}
bool VarIsOrdinal(const Variant& V) noexcept;  // an integer type code
bool VarIsFloat(const Variant& V) noexcept;    // single, double, currency, date
bool VarIsStr(const Variant& V) noexcept;      // varString or varOleStr
inline Variant VarArrayOf(std::vector<Variant> Elements) {
  return Variant::OfArray(std::move(Elements));
}

// Conversions. Null and empty raise EVariantError, as does an array; a text is converted with
// StrToInt, StrToInt64, StrToFloat (EConvertError when it is not accepted) or, to boolean, is
// "True" or "False" ignoring case or a number. A real converted to an integer is rounded half
// to even; one out of range raises EVariantError. A boolean is 0 or 1 as a number.
int32_t VarToInt(const Variant& V);
int64_t VarToInt64(const Variant& V);
double VarToDouble(const Variant& V);
bool VarToBool(const Variant& V);
// Text in the code page: empty for null and empty; integers in decimal, reals by FloatToStr,
// dates by DateTimeToStr, booleans "True" or "False", wide text converted. An array raises.
std::string VarToStr(const Variant& V);

enum TVarCompareResult { vrLessThan = -1, vrEqual = 0, vrGreaterThan = 1 };
// The ordering described above. A boolean against a number counts as 0 or 1; a boolean
// against a text compares with the text converted by VarToBool. Arrays compare element by
// element, the shorter first when one is a prefix of the other; an array against a single
// value raises EVariantError.
TVarCompareResult VarCompare(const Variant& A, const Variant& B);
inline bool VarEquals(const Variant& A, const Variant& B) {
  return VarCompare(A, B) == vrEqual;
}
inline bool operator==(const Variant& A, const Variant& B) {
  return VarEquals(A, B);
}

// The variant product: null when either is null; two integers give their product as varInteger
// when it fits 32 bits, varInt64 when either was varInt64 or varLongWord and it fits 64 bits,
// else as a double; anything else (reals, texts, booleans as 0 or 1) multiplies as doubles.
Variant VarMultiply(const Variant& A, const Variant& B);

// The name of a type code, for messages ("Integer", "String", "Null").
std::string VarTypeAsText(TVarType Type);

}  // namespace vellum
