// The 8-bit code page of the message texts. Texts inside Vellum are std::string bytes in this
// code page; they are converted only where wide text comes in (a wide string of the message
// file) or goes out (the window). The code page is named here and nowhere else.
#pragma once

#include <string>
#include <string_view>

namespace vellum {

// ICU's name of the code page that stands in for the system's ANSI code page.
inline constexpr const char* AnsiCodePageName = "windows-1252";
// What a character the code page lacks becomes.
inline constexpr char AnsiReplacementChar = '?';

// Wide (UTF-16) text to the code page. Characters the code page lacks become
// AnsiReplacementChar; *Lost (when given) tells whether the result reads back as other text.
std::string WideToAnsi(std::u16string_view Text, bool* Lost = nullptr);
// The code page to UTF-16; every byte has a character, so nothing is lost.
std::u16string AnsiToWide(std::string_view Text);

// The same through UTF-8, for the command line and the window.
std::string AnsiToUtf8(std::string_view Text);
std::string Utf8ToAnsi(std::string_view Text, bool* Lost = nullptr);

}  // namespace vellum
