#include "rtl/codepage.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <memory>

#include "rtl/exception.h"

namespace vellum {

namespace {

struct TConverterCloser {
  void operator()(UConverter* C) const { ucnv_close(C); }
};
using TConverterPtr = std::unique_ptr<UConverter, TConverterCloser>;

// ICU converters keep state and are not thread-safe, so each thread keeps its own.
UConverter* AnsiConverter() {
  thread_local TConverterPtr Converter = [] {
    UErrorCode Status = U_ZERO_ERROR;
    TConverterPtr C(ucnv_open(AnsiCodePageName, &Status));
    if (U_FAILURE(Status))
      throw Exception(std::string("Cannot open the code page ") + AnsiCodePageName + ": " +
                      u_errorName(Status));
    const char Replacement = AnsiReplacementChar;
    ucnv_setSubstChars(C.get(), &Replacement, 1, &Status);
    return C;
  }();
  ucnv_reset(Converter.get());
  return Converter.get();
}

void CheckStatus(UErrorCode Status, const char* What) {
  if (U_FAILURE(Status))
    throw EConvertError(std::string("Cannot convert ") + What + ": " + u_errorName(Status));
}

}  // namespace

std::string WideToAnsi(std::u16string_view Text, bool* Lost) {
  std::string Result;
  if (!Text.empty()) {
    UConverter* C = AnsiConverter();
    // One byte per UTF-16 unit at the most: windows-1252 has no multi-byte characters.
    Result.resize(Text.size());
    UErrorCode Status = U_ZERO_ERROR;
    int32_t Length = ucnv_fromUChars(C, Result.data(), static_cast<int32_t>(Result.size()),
                                     reinterpret_cast<const UChar*>(Text.data()),
                                     static_cast<int32_t>(Text.size()), &Status);
    if (Status == U_STRING_NOT_TERMINATED_WARNING) Status = U_ZERO_ERROR;
    CheckStatus(Status, "wide text to the code page");
    Result.resize(static_cast<size_t>(Length));
  }
  if (Lost) *Lost = AnsiToWide(Result) != Text;
  return Result;
}

std::u16string AnsiToWide(std::string_view Text) {
  std::u16string Result;
  if (Text.empty()) return Result;
  UConverter* C = AnsiConverter();
  Result.resize(Text.size());
  UErrorCode Status = U_ZERO_ERROR;
  int32_t Length =
      ucnv_toUChars(C, reinterpret_cast<UChar*>(Result.data()), static_cast<int32_t>(Result.size()),
                    Text.data(), static_cast<int32_t>(Text.size()), &Status);
  if (Status == U_STRING_NOT_TERMINATED_WARNING) Status = U_ZERO_ERROR;
  CheckStatus(Status, "code page text to wide text");
  Result.resize(static_cast<size_t>(Length));
  return Result;
}

std::string AnsiToUtf8(std::string_view Text) {
  std::u16string Wide = AnsiToWide(Text);
  std::string Result;
  icu::UnicodeString(false, reinterpret_cast<const UChar*>(Wide.data()),
                     static_cast<int32_t>(Wide.size()))
      .toUTF8String(Result);
  return Result;
}

std::string Utf8ToAnsi(std::string_view Text, bool* Lost) {
  icu::UnicodeString Wide = icu::UnicodeString::fromUTF8(
      icu::StringPiece(Text.data(), static_cast<int32_t>(Text.size())));
  return WideToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(Wide.getBuffer()),
                                        static_cast<size_t>(Wide.length())),
                    Lost);
}

}  // namespace vellum
