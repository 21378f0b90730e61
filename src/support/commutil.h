// The message helpers built on CustomDlg, with the editor's Russian captions and buttons, and the
// text splitter of the import. Texts are UTF-8, as at the dialog port.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vellum {

// Captions and button texts, in Cyrillic letters ("ОК" included).
inline constexpr const char* SCaptionError = "Ошибка";
inline constexpr const char* SCaptionInformation = "Информация";
inline constexpr const char* SCaptionConfirm = "Подтвердите";
inline constexpr const char* SButtonOK = "ОК";
inline constexpr const char* SButtonYes = "Да";
inline constexpr const char* SButtonNo = "Нет";

// Text without its leading and trailing spaces and control characters, ending in ".", "!" or
// "?" (a full stop is added otherwise) unless nothing is left.
std::string TidyDialogText(std::string_view Text);

// CustomDlg with the tidied text, the button-face colour and the default font. Returns 1 + the
// index of the button pressed, or 0.
int32_t ShowDialog(std::string_view Text, std::string_view Caption, int32_t Kind,
                   const std::vector<std::string>& Buttons, int32_t DefaultIndex);
// An error (stop icon) or information dialog with one default button "ОК".
void ShowError(std::string_view Text, std::string_view Caption);
void ShowInfo(std::string_view Text, std::string_view Caption);
// A question with "Да" and "Нет", "Нет" being the default when DefaultNo is set. True exactly
// when "Да" was pressed.
bool Confirm(std::string_view Text, std::string_view Caption, bool DefaultNo = false);
// ShowError, then ends the current operation with the silent abort (EAbort).
[[noreturn]] void ShowErrorAndAbort(std::string_view Text, std::string_view Caption);

// Splits Text at every occurrence of Delimiter into List, each part trimmed when TrimParts is
// set. A text ending in the delimiter ends in an empty part; an empty text gives no part; an
// empty delimiter occurs nowhere. Parts overwrite List from entry 0 and are appended beyond its
// end; List is never shortened, so entries after the last part keep their values.
void SplitText(std::vector<std::string>& List, std::string_view Text, std::string_view Delimiter,
               bool TrimParts);

}  // namespace vellum
