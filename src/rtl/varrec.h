// TVarRec: one element of an array of constants, a tagged value that refers to the caller's
// data (texts, variants) without owning it. An array of them is valid only while the values it
// refers to live, normally for the one call it is passed to.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/variant.h"

namespace vellum {

enum TVarRecType : uint8_t {
  vtInteger = 0,
  vtBoolean = 1,
  vtChar = 2,
  vtExtended = 3,
  vtString = 4,
  vtPointer = 5,
  vtPChar = 6,
  vtObject = 7,
  vtClass = 8,
  vtWideChar = 9,
  vtPWideChar = 10,
  vtAnsiString = 11,
  vtCurrency = 12,
  vtVariant = 13,
  vtInterface = 14,
  vtWideString = 15,
  vtInt64 = 16,
};

struct TVarRec {
  TVarRecType VType = vtPointer;
  union {
    int32_t VInteger;
    bool VBoolean;
    char VChar;
    double VExtended;
    const std::string* VString;  // vtString: a short string
    const void* VPointer;        // vtPointer, vtObject, vtClass, vtInterface
    const char* VPChar;          // zero-terminated
    char16_t VWideChar;
    const char16_t* VPWideChar;  // zero-terminated
    const std::string* VAnsiString;
    int64_t VCurrency;  // scaled by 10000
    const Variant* VVariant;
    const std::u16string* VWideString;
    int64_t VInt64;
  };

  TVarRec() noexcept : VPointer(nullptr) {}
  TVarRec(int32_t Value) noexcept : VType(vtInteger), VInteger(Value) {}
  TVarRec(bool Value) noexcept : VType(vtBoolean), VBoolean(Value) {}
  TVarRec(double Value) noexcept : VType(vtExtended), VExtended(Value) {}
  TVarRec(int64_t Value) noexcept : VType(vtInt64), VInt64(Value) {}
  TVarRec(const char* Value) noexcept : VType(vtPChar), VPChar(Value) {}
  TVarRec(const std::string& Value) noexcept : VType(vtAnsiString), VAnsiString(&Value) {}
  TVarRec(const std::u16string& Value) noexcept : VType(vtWideString), VWideString(&Value) {}
  TVarRec(const Variant& Value) noexcept : VType(vtVariant), VVariant(&Value) {}

  static TVarRec Char(char Value) noexcept {
    TVarRec R;
    R.VType = vtChar;
    R.VChar = Value;
    return R;
  }
  static TVarRec WideChar(char16_t Value) noexcept {
    TVarRec R;
    R.VType = vtWideChar;
    R.VWideChar = Value;
    return R;
  }
  static TVarRec ShortString(const std::string& Value) noexcept {
    TVarRec R;
    R.VType = vtString;
    R.VString = &Value;
    return R;
  }
  static TVarRec Currency(int64_t Scaled) noexcept {
    TVarRec R;
    R.VType = vtCurrency;
    R.VCurrency = Scaled;
    return R;
  }
  static TVarRec Pointer(const void* Value, TVarRecType Type = vtPointer) noexcept {
    TVarRec R;
    R.VType = Type;
    R.VPointer = Value;
    return R;
  }
};

}  // namespace vellum
