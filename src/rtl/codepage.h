// The 8-bit code page of the message texts. Texts inside Vellum are std::string bytes in this
// code page; they are converted only where wide text comes in (a wide string of the message
// file, what the user types) or goes out (the window, the command line). The code page is
// named here and nowhere else.
//
// It stands in for the system's ANSI code page, which Linux does not have: the single-byte
// Windows code page of the user's locale, chosen once at start (UseLocaleCodePage), or one the
// user names (SetAnsiCodePage). Until then DefaultAnsiCodePageName applies.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellum {

// ICU's name of the code page of the "C" locale, of locales whose Windows code page takes more
// than one byte a character, and of a program that has chosen none.
inline constexpr const char* DefaultAnsiCodePageName = "windows-1252";
// What a character the code page lacks becomes in the lossy conversions.
inline constexpr char AnsiReplacementChar = '?';

// One single-byte code page, as the conversions and the case mapping use it. Every byte has a
// character (a byte the code page leaves undefined gets the private-use character
// UndefinedByteBase + byte, so that it survives a round trip), and a character converts back
// only to the byte it came from: nothing is mapped to a look-alike.
struct TAnsiCodePage {
  static constexpr char16_t UndefinedByteBase = 0xF700;
  std::string Name;
  std::array<char16_t, 256> Wide;
  // The byte of each UTF-16 unit, -1 for units the code page lacks.
  std::vector<int16_t> Byte;
  // The case partner of each byte, the byte itself where the partner is not in the code page.
  std::array<char, 256> Upper, Lower;
};

// The code page in use. The object lives as long as the process; a later SetAnsiCodePage
// makes another current without touching it.
const TAnsiCodePage& AnsiCodePage() noexcept;
inline const std::string& AnsiCodePageName() noexcept {
  return AnsiCodePage().Name;
}

// Makes the single-byte code page Name (an ICU converter name such as "windows-1251") the one
// every conversion uses. Throws EConvertError when ICU does not know Name or its characters
// take more than one byte. Meant for the start of a program, before other threads convert.
void SetAnsiCodePage(std::string_view Name);

// The ANSI code page Windows gives the language of a POSIX locale name
// (language[_TERRITORY][.charset][@modifier]; the locale need not be installed): windows-1250
// to windows-1258 and windows-874 by language and script, DefaultAnsiCodePageName for every
// other language, for "C" and "POSIX", and for Chinese, Japanese and Korean, whose Windows
// code pages take more than one byte a character.
std::string CodePageOfLocale(std::string_view Locale);
// The locale of character types as the environment names it: LC_ALL, else LC_CTYPE, else
// LANG; "C" when none is set.
std::string EnvironmentLocale();
// SetAnsiCodePage(CodePageOfLocale(EnvironmentLocale())): the program's start.
void UseLocaleCodePage();

// Wide (UTF-16) text to the code page. A character the code page lacks becomes
// AnsiReplacementChar; *Lost (when given) tells whether that happened. A letter the code page
// has only as a base letter with a combining mark (Vietnamese in windows-1258) is written so.
std::string WideToAnsi(std::u16string_view Text, bool* Lost = nullptr);
// The code page to UTF-16; every byte has a character, so nothing is lost.
std::u16string AnsiToWide(std::string_view Text);

// The same through UTF-8, for the command line and the window.
std::string AnsiToUtf8(std::string_view Text);
std::string Utf8ToAnsi(std::string_view Text, bool* Lost = nullptr);
// Wide text as UTF-8, for showing a wide string the code page cannot hold; an unpaired
// surrogate becomes U+FFFD.
std::string WideToUtf8(std::u16string_view Text);

// Text a user gave (typed, searched for, imported) to the code page, refusing what it cannot
// hold: throws EConvertError naming each character the code page lacks and the code page, so
// that no character turns into AnsiReplacementChar unseen. Malformed UTF-8 is refused too.
std::string Utf8ToAnsiStrict(std::string_view Text);
std::string WideToAnsiStrict(std::u16string_view Text);

// The length of the valid UTF-8 sequence at the start of Text: 1 for an ASCII byte, up to 4, or
// 0 when Text does not begin with one (a stray byte, an overlong form, a surrogate, a code point
// past U+10FFFF, or a sequence cut short by the end of Text).
size_t Utf8SequenceLength(std::string_view Text) noexcept;

// Text that mixes UTF-8 with the code page, as UTF-8. Error messages hold texts of the code page
// (a message, a typed value) beside the program's own texts and the names of the system (files,
// arguments), which are UTF-8: each valid UTF-8 sequence is kept, and every other byte is read
// as a character of the code page. A zero byte becomes the two characters "\0", so that it is
// seen where the text is shown instead of ending it there.
std::string MixedToUtf8(std::string_view Text);

}  // namespace vellum
