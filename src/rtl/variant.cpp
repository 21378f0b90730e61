/*
 * Builds Variant values of the integer, currency, date, single and array kinds and implements
 * conversion, comparison and multiplication on them. Each operation first sorts its operands into
 * a TVarClass with ClassOf and then dispatches on the class or pair of classes, so a type code
 * must get a case there before any operation sees it as anything but Other. Text operands go
 * through TextOf, which converts wide text to 8-bit only when needed. Currency is an integer
 * scaled by 10000 and is read back through FloatOf. Failing conversions throw EVariantError
 * through CannotConvert, naming both types.
 */
#include "rtl/variant.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "rtl/codepage.h"
#include "rtl/convert.h"
#include "rtl/intrange.h"

namespace vellum {

namespace {

// How VarCompare and the conversions see a type code.
enum class TVarClass { Clear, Integer, Float, Boolean, Text, Array, Other };

TVarClass ClassOf(const Variant& V) {
  // Arrays are tested before the switch because their type code carries the varArray bit and would
  // otherwise land in Other.
  if (V.IsArray()) return TVarClass::Array;
  switch (V.Type()) {
    case varEmpty:
    case varNull:
      return TVarClass::Clear;
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      return TVarClass::Integer;
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
      return TVarClass::Float;
    case varBoolean:
      return TVarClass::Boolean;
    case varString:
    case varOleStr:
      return TVarClass::Text;
    default:
      return TVarClass::Other;
  }
}

[[noreturn]] void CannotConvert(const Variant& V, TVarType To) {
  throw EVariantError("Could not convert variant of type (" + VarTypeAsText(V.Type()) +
                      ") into type (" + VarTypeAsText(To) + ")");
}

// The 8-bit text of a text variant, without a copy for varString.
std::string_view TextOf(const Variant& V, std::string& Scratch) {
  // For varString the view points into V itself, otherwise into Scratch, so it is valid only while
  // both live.
  if (V.Type() == varString) return V.StrValue();
  Scratch = WideToAnsi(V.WideValue());
  return Scratch;
}

double FloatOf(const Variant& V) {
  // Currency holds the value times 10000: a stored 12345 reads as 1.2345.
  return V.Type() == varCurrency ? double(V.IntValue()) / 10000.0 : V.FloatValue();
}

// The number a variant stands for in a comparison or product with doubles.
double AsDouble(const Variant& V) {
  switch (ClassOf(V)) {
    case TVarClass::Integer:
    case TVarClass::Boolean:
      return double(V.IntValue());
    case TVarClass::Float:
      return FloatOf(V);
    case TVarClass::Text: {
      std::string Scratch;
      return StrToFloat(TextOf(V, Scratch));
    }
    default:
      // CannotConvert never returns, so Clear, Array and Other need no value after the switch.
      CannotConvert(V, varDouble);
  }
}

template <typename T>
int Sign(T A, T B) {
  return A < B ? -1 : (B < A ? 1 : 0);
}

// Value rounded to a whole number when it is InRange for the type To, else the conversion error.
int64_t RoundToInt64(const Variant& V, double Value, TVarType To, bool InRange) {
  // The range is checked before the cast because converting a double outside the int64 range is
  // undefined.
  if (!InRange) CannotConvert(V, To);
  return static_cast<int64_t>(std::nearbyint(Value));  // the default mode rounds half to even
}

}  // namespace

Variant Variant::Null() noexcept {
  Variant V;
  V.FType = varNull;
  return V;
}

Variant Variant::OfInteger(TVarType Type, int64_t Value) {
  Variant V;
  V.FType = Type;
  switch (Type) {
    case varSmallint:
      // Each narrow type is truncated to its width and sign before widening: OfInteger(varByte,
      // 300) stores 44, OfInteger(varSmallint, 40000) stores -25536.
      V.FInt = static_cast<int16_t>(Value);
      break;
    case varInteger:
      V.FInt = static_cast<int32_t>(Value);
      break;
    case varShortInt:
      V.FInt = static_cast<int8_t>(Value);
      break;
    case varByte:
      V.FInt = static_cast<uint8_t>(Value);
      break;
    case varWord:
      V.FInt = static_cast<uint16_t>(Value);
      break;
    case varLongWord:
      // varLongWord zero-extends: -1 is stored as 4294967295.
      V.FInt = static_cast<uint32_t>(Value);
      break;
    case varInt64:
      V.FInt = Value;
      break;
    default:
      throw EVariantError("Invalid variant type for an integer: " + VarTypeAsText(Type));
  }
  return V;
}

Variant Variant::OfSingle(float Value) noexcept {
  Variant V;
  V.FType = varSingle;
  V.FFloat = Value;
  return V;
}

Variant Variant::OfCurrency(int64_t Scaled) noexcept {
  Variant V;
  V.FType = varCurrency;
  V.FInt = Scaled;
  return V;
}

Variant Variant::OfDate(TDateTime Value) noexcept {
  Variant V;
  V.FType = varDate;
  V.FFloat = Value;
  return V;
}

Variant Variant::OfArray(std::vector<Variant> Elements) {
  Variant V;
  // An array's element type is varVariant, which VarTypeAsText shows as "Array Variant".
  V.FType = varArray | varVariant;
  V.FElements = std::move(Elements);
  return V;
}

bool VarIsOrdinal(const Variant& V) noexcept {
  return ClassOf(V) == TVarClass::Integer;
}
bool VarIsFloat(const Variant& V) noexcept {
  return ClassOf(V) == TVarClass::Float;
}
bool VarIsStr(const Variant& V) noexcept {
  return ClassOf(V) == TVarClass::Text;
}

int64_t VarToInt64(const Variant& V) {
  switch (ClassOf(V)) {
    case TVarClass::Integer:
    case TVarClass::Boolean:
      return V.IntValue();
    case TVarClass::Float: {
      const double Value = FloatOf(V);
      // A float is rounded, not truncated: 2.7 gives 3.
      return RoundToInt64(V, Value, varInt64, FitsInInt64(Value));
    }
    case TVarClass::Text: {
      std::string Scratch;
      return StrToInt64(TextOf(V, Scratch));
    }
    default:
      CannotConvert(V, varInt64);
  }
}

int32_t VarToInt(const Variant& V) {
  int64_t Value;
  switch (ClassOf(V)) {
    case TVarClass::Float: {
      const double Real = FloatOf(V);
      // The bounds admit exactly the values that round into int32: -2147483648.5 rounds to even,
      // -2147483648, while 2147483647.5 would round to 2147483648 and is excluded.
      return static_cast<int32_t>(
          RoundToInt64(V, Real, varInteger, Real >= -2147483648.5 && Real < 2147483647.5));
    }
    case TVarClass::Text: {
      std::string Scratch;
      return StrToInt(TextOf(V, Scratch));
    }
    default:
      // Integer, Boolean, Clear, Array and Other go through VarToInt64, which throws for the last
      // three; an int64 result is then checked against the int32 range.
      Value = VarToInt64(V);
  }
  if (Value < std::numeric_limits<int32_t>::min() || Value > std::numeric_limits<int32_t>::max())
    CannotConvert(V, varInteger);
  return static_cast<int32_t>(Value);
}

double VarToDouble(const Variant& V) {
  if (ClassOf(V) == TVarClass::Clear) CannotConvert(V, varDouble);
  return AsDouble(V);
}

bool VarToBool(const Variant& V) {
  switch (ClassOf(V)) {
    case TVarClass::Integer:
    case TVarClass::Boolean:
      return V.IntValue() != 0;
    case TVarClass::Float:
      return FloatOf(V) != 0;
    case TVarClass::Text: {
      std::string Scratch;
      const std::string_view Text = TextOf(V, Scratch);
      auto Same = [Text](const char* Word) {
        const size_t N = std::strlen(Word);
        if (Text.size() != N) return false;
        for (size_t I = 0; I < N; ++I)
          if ((Text[I] | 0x20) != Word[I]) return false;
        return true;
      };
      if (Same("true")) return true;
      if (Same("false")) return false;
      // Any other text is read as a number, nonzero meaning true: "0" is false, "2.5" is true.
      return StrToFloat(Text) != 0;
    }
    default:
      CannotConvert(V, varBoolean);
  }
}

std::string VarToStr(const Variant& V) {
  switch (ClassOf(V)) {
    case TVarClass::Clear:
      return std::string();
    case TVarClass::Integer:
      return IntToStr(V.IntValue());
    case TVarClass::Float:
      // Dates are formatted as date-time text; currency goes through FloatOf, so a stored 12345
      // prints from 1.2345.
      return V.Type() == varDate ? DateTimeToStr(V.FloatValue()) : FloatToStr(FloatOf(V));
    case TVarClass::Boolean:
      return V.IntValue() ? "True" : "False";
    case TVarClass::Text:
      return V.Type() == varString ? V.StrValue() : WideToAnsi(V.WideValue());
    default:
      CannotConvert(V, varString);
  }
}

TVarCompareResult VarCompare(const Variant& A, const Variant& B) {
  const TVarClass CA = ClassOf(A), CB = ClassOf(B);
  int Result;
  if (CA == TVarClass::Clear || CB == TVarClass::Clear) {
    // Clear sorts below every other value, arrays included, and equals another Clear: Null against
    // 5 gives 0 - 1 = -1.
    Result = (CA == TVarClass::Clear ? 0 : 1) - (CB == TVarClass::Clear ? 0 : 1);
  } else if (CA == TVarClass::Array || CB == TVarClass::Array) {
    if (CA != CB) throw EVariantError("Invalid variant operation");
    const auto& EA = A.Elements();
    const auto& EB = B.Elements();
    Result = 0;
    // Elements compare in order and the first difference decides; when one array begins the other,
    // the shorter is below, so [1,2] is below [1,2,0].
    for (size_t I = 0; Result == 0 && I < EA.size() && I < EB.size(); ++I)
      Result = VarCompare(EA[I], EB[I]);
    if (Result == 0) Result = Sign(EA.size(), EB.size());
  } else if (CA == TVarClass::Other || CB == TVarClass::Other) {
    throw EVariantError("Invalid variant operation");
  } else if ((CA == TVarClass::Integer || CA == TVarClass::Boolean) &&
             (CB == TVarClass::Integer || CB == TVarClass::Boolean)) {
    // Integers and booleans compare as int64 without passing through double, so large Int64 values
    // keep full precision.
    Result = Sign(A.IntValue(), B.IntValue());
  } else if (CA == TVarClass::Text && CB == TVarClass::Text &&
             (A.Type() == varOleStr || B.Type() == varOleStr)) {
    auto Wide = [](const Variant& V) {
      return V.Type() == varOleStr ? V.WideValue() : AnsiToWide(V.StrValue());
    };
    // When either text is wide, both compare as UTF-16 code units; two 8-bit texts compare by
    // unsigned byte value below, neither by locale collation.
    const int Units = Wide(A).compare(Wide(B));
    Result = Units < 0 ? -1 : (Units > 0 ? 1 : 0);
  } else if (CA == TVarClass::Text && CB == TVarClass::Text) {
    std::string ScratchA, ScratchB;
    const int Bytes = TextOf(A, ScratchA).compare(TextOf(B, ScratchB));
    Result = Bytes < 0 ? -1 : (Bytes > 0 ? 1 : 0);
  } else if (CA == TVarClass::Boolean || CB == TVarClass::Boolean) {
    // A boolean against a text: the text as a truth value.
    Result = Sign(VarToBool(A), VarToBool(B));
  } else {
    // The remaining mixes, number with number or number with text, compare as doubles, a text
    // parsed by StrToFloat: 10 against "9.5" gives 1.
    Result = Sign(AsDouble(A), AsDouble(B));
  }
  return static_cast<TVarCompareResult>(Result);
}

Variant VarMultiply(const Variant& A, const Variant& B) {
  const TVarClass CA = ClassOf(A), CB = ClassOf(B);
  // Null is tested before the class checks, so Null times anything, even an array, is Null, while
  // Empty is an error.
  if (A.IsNull() || B.IsNull()) return Variant::Null();
  if (CA == TVarClass::Array || CB == TVarClass::Array || CA == TVarClass::Other ||
      CB == TVarClass::Other || A.IsEmpty() || B.IsEmpty())
    throw EVariantError("Invalid variant operation");
  if (CA == TVarClass::Integer && CB == TVarClass::Integer) {
    int64_t Product;
    // A product that fits in int32 becomes an Integer variant whatever the operand types: Byte 200
    // times Smallint 300 gives Integer 60000.
    if (!__builtin_mul_overflow(A.IntValue(), B.IntValue(), &Product)) {
      if (Product >= std::numeric_limits<int32_t>::min() &&
          Product <= std::numeric_limits<int32_t>::max())
        return Variant(static_cast<int32_t>(Product));
      const auto Wide = [](TVarType T) { return T == varInt64 || T == varLongWord; };
      // A product beyond int32 stays int64 only when an operand was Int64 or LongWord; otherwise,
      // and on any int64 overflow, it becomes a double: Integer 100000 times Integer 100000 gives
      // 1e10.
      if (Wide(A.Type()) || Wide(B.Type())) return Variant(Product);
    }
    return Variant(double(A.IntValue()) * double(B.IntValue()));
  }
  // Float, currency, date, boolean and text operands multiply as doubles, a text parsed by
  // StrToFloat.
  return Variant(AsDouble(A) * AsDouble(B));
}

std::string VarTypeAsText(TVarType Type) {
  // The array bit is stripped with varTypeMask and the element type named after "Array ".
  if (Type & varArray) return "Array " + VarTypeAsText(Type & varTypeMask);
  switch (Type) {
    case varEmpty:
      return "Empty";
    case varNull:
      return "Null";
    case varSmallint:
      return "Smallint";
    case varInteger:
      return "Integer";
    case varSingle:
      return "Single";
    case varDouble:
      return "Double";
    case varCurrency:
      return "Currency";
    case varDate:
      return "Date";
    case varOleStr:
      return "OleStr";
    case varBoolean:
      return "Boolean";
    case varVariant:
      return "Variant";
    case varShortInt:
      return "ShortInt";
    case varByte:
      return "Byte";
    case varWord:
      return "Word";
    case varLongWord:
      return "LongWord";
    case varInt64:
      return "Int64";
    case varString:
      return "String";
    default:
      return "Unknown";
  }
}

}  // namespace vellum
