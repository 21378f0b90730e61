#include "rtl/codepage.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "rtl/exception.h"

namespace vellum {

namespace {

struct TConverterCloser {
  void operator()(UConverter* C) const { ucnv_close(C); }
};
using TConverterPtr = std::unique_ptr<UConverter, TConverterCloser>;

// The case partner of Wide in the code page, or Self when it has none there.
char CasePartner(const TAnsiCodePage& Page, UChar32 Mapped, char16_t Wide, char Self) {
  if (Mapped == Wide || Mapped > 0xFFFF) return Self;
  const int16_t B = Page.Byte[static_cast<char16_t>(Mapped)];
  return B < 0 ? Self : static_cast<char>(B);
}

std::unique_ptr<TAnsiCodePage> BuildCodePage(std::string_view Name) {
  const std::string N(Name);
  UErrorCode Status = U_ZERO_ERROR;
  TConverterPtr C(ucnv_open(N.c_str(), &Status));
  if (U_FAILURE(Status) || !C)
    throw EConvertError("Unknown code page \"" + N + "\" (" + u_errorName(Status) + ")");
  if (ucnv_getMaxCharSize(C.get()) != 1)
    throw EConvertError("The code page \"" + N +
                        "\" takes more than one byte a character; message texts need a "
                        "single-byte code page");
  // A byte without a character must stop the conversion rather than become a substitute.
  ucnv_setToUCallBack(C.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &Status);
  if (U_FAILURE(Status))
    throw EConvertError("Cannot open the code page \"" + N + "\": " + u_errorName(Status));

  auto Page = std::make_unique<TAnsiCodePage>();
  Page->Name = N;
  Page->Byte.assign(0x10000, -1);
  for (int B = 0; B < 256; ++B) {
    const char Byte = static_cast<char>(B);
    UChar Out[4];
    Status = U_ZERO_ERROR;
    ucnv_reset(C.get());
    const int32_t Length = ucnv_toUChars(C.get(), Out, 4, &Byte, 1, &Status);
    const bool Defined = U_SUCCESS(Status) && Length == 1 && !U16_IS_SURROGATE(Out[0]);
    const char16_t W =
        Defined ? static_cast<char16_t>(Out[0]) : char16_t(TAnsiCodePage::UndefinedByteBase + B);
    Page->Wide[static_cast<size_t>(B)] = W;
    // The first byte of a character is the one it goes back to.
    if (Page->Byte[W] < 0) Page->Byte[W] = static_cast<int16_t>(B);
  }
  for (int B = 0; B < 256; ++B) {
    const char16_t W = Page->Wide[static_cast<size_t>(B)];
    const char Self = static_cast<char>(B);
    Page->Upper[static_cast<size_t>(B)] = CasePartner(*Page, u_toupper(W), W, Self);
    Page->Lower[static_cast<size_t>(B)] = CasePartner(*Page, u_tolower(W), W, Self);
  }
  return Page;
}

// Every code page made current stays alive, so that a reference handed out before a change
// stays valid; a program makes one or two.
struct TCodePages {
  std::mutex Lock;
  std::vector<std::unique_ptr<TAnsiCodePage>> All;
  std::atomic<const TAnsiCodePage*> Current{nullptr};
};

TCodePages& CodePages() {
  static TCodePages Pages;
  return Pages;
}

const TAnsiCodePage& Install(std::string_view Name) {
  TCodePages& P = CodePages();
  std::lock_guard Guard(P.Lock);
  auto Known = std::find_if(P.All.begin(), P.All.end(),
                            [&](const auto& Page) { return Page->Name == Name; });
  if (Known == P.All.end()) {
    P.All.push_back(BuildCodePage(Name));
    Known = P.All.end() - 1;
  }
  P.Current.store(Known->get(), std::memory_order_release);
  return **Known;
}

// ------------------------------------------------------------------------- wide to the code page

// The code points of Text; a lone surrogate stands for itself, and so is never in a code page.
std::u32string CodePoints(std::u16string_view Text) {
  std::u32string Result;
  Result.reserve(Text.size());
  for (size_t I = 0; I < Text.size();) {
    UChar32 C;
    U16_NEXT(Text.data(), I, Text.size(), C);
    Result.push_back(static_cast<char32_t>(C));
  }
  return Result;
}

int ByteOf(const TAnsiCodePage& Page, char32_t C) {
  return C <= 0xFFFF ? Page.Byte[C] : -1;
}

// Text in the code page's composition: decomposed, then each combining mark put back into the
// letter before it wherever the code page has the composed letter (canonical composition,
// limited to what the code page holds). windows-1258 has "ê" and a combining dot below but no
// "ệ"; other code pages hold precomposed letters, which this gives back whatever form the text
// came in.
std::u32string ComposeForCodePage(const TAnsiCodePage& Page, std::u16string_view Text) {
  UErrorCode Status = U_ZERO_ERROR;
  const icu::Normalizer2* Nfd = icu::Normalizer2::getNFDInstance(Status);
  const icu::Normalizer2* Nfc = icu::Normalizer2::getNFCInstance(Status);
  if (U_FAILURE(Status)) return CodePoints(Text);
  const icu::UnicodeString Source(false, reinterpret_cast<const UChar*>(Text.data()),
                                  static_cast<int32_t>(Text.size()));
  const icu::UnicodeString Decomposed = Nfd->normalize(Source, Status);
  if (U_FAILURE(Status)) return CodePoints(Text);
  const std::u32string Marks = CodePoints(std::u16string_view(
      reinterpret_cast<const char16_t*>(Decomposed.getBuffer()), size_t(Decomposed.length())));
  std::u32string Out;
  size_t Starter = std::u32string::npos;
  for (char32_t C : Marks) {
    const uint8_t Class = Nfc->getCombiningClass(static_cast<UChar32>(C));
    if (Class != 0 && Starter != std::u32string::npos) {
      // A mark reaches the letter unless a mark of its class or higher stands between them.
      const bool Blocked = Out.size() - 1 > Starter &&
                           Nfc->getCombiningClass(static_cast<UChar32>(Out.back())) >= Class;
      const UChar32 Composed =
          Blocked ? U_SENTINEL
                  : Nfc->composePair(static_cast<UChar32>(Out[Starter]), static_cast<UChar32>(C));
      if (Composed >= 0 && ByteOf(Page, static_cast<char32_t>(Composed)) >= 0) {
        Out[Starter] = static_cast<char32_t>(Composed);
        continue;
      }
    }
    if (Class == 0) Starter = Out.size();
    Out.push_back(C);
  }
  return Out;
}

// Converts Text; each character the code page lacks becomes AnsiReplacementChar and, when
// Missing is given, is added to it once.
std::string ToAnsi(std::u16string_view Text, bool& Lost, std::u32string* Missing) {
  const TAnsiCodePage& Page = AnsiCodePage();
  std::string Result(Text.size(), '\0');
  Lost = false;
  size_t I = 0;
  for (; I < Text.size(); ++I) {
    const int16_t B = Page.Byte[Text[I]];
    if (B < 0) break;
    Result[I] = static_cast<char>(B);
  }
  if (I == Text.size()) return Result;

  // Some character is not in the code page as it stands: the slow way, a letter with its
  // combining marks at a time, each tried in the code page's composition.
  UErrorCode Status = U_ZERO_ERROR;
  const icu::Normalizer2* Nfc = icu::Normalizer2::getNFCInstance(Status);
  auto IsMark = [&](char32_t C) {
    return U_SUCCESS(Status) && Nfc->getCombiningClass(static_cast<UChar32>(C)) != 0;
  };
  // The letter the missing mark belongs to is taken again with it.
  while (I > 0 && IsMark(Text[I])) --I;
  Result.resize(I);
  const std::u32string Points = CodePoints(Text.substr(I));
  for (size_t Start = 0, End; Start < Points.size(); Start = End) {
    End = Start + 1;
    while (End < Points.size() && IsMark(Points[End])) ++End;
    const std::u32string_view Cluster(Points.data() + Start, End - Start);
    auto Fits = [&](std::u32string_view Chars) {
      return std::all_of(Chars.begin(), Chars.end(),
                         [&](char32_t C) { return ByteOf(Page, C) >= 0; });
    };
    std::u32string Composed;
    if (!Fits(Cluster)) {
      std::u16string Wide;
      for (char32_t C : Cluster) {
        if (C <= 0xFFFF) {
          Wide.push_back(static_cast<char16_t>(C));
        } else {
          Wide.push_back(static_cast<char16_t>(U16_LEAD(C)));
          Wide.push_back(static_cast<char16_t>(U16_TRAIL(C)));
        }
      }
      Composed = ComposeForCodePage(Page, Wide);
    }
    // A letter the code page cannot write whole is not written in part: each character of it
    // the code page lacks is what is missing, as the user typed it.
    const std::u32string_view Out = Composed.empty() || !Fits(Composed) ? Cluster : Composed;
    for (char32_t C : Out) {
      const int B = ByteOf(Page, C);
      if (B >= 0) {
        Result.push_back(static_cast<char>(B));
        continue;
      }
      Lost = true;
      Result.push_back(AnsiReplacementChar);
      if (Missing && Missing->find(C) == std::u32string::npos) Missing->push_back(C);
    }
  }
  return Result;
}

std::u16string Utf8ToWide(std::string_view Text) {
  std::u16string Result;
  Result.reserve(Text.size());
  const auto* S = reinterpret_cast<const uint8_t*>(Text.data());
  const int32_t Length = static_cast<int32_t>(Text.size());
  for (int32_t I = 0; I < Length;) {
    UChar32 C;
    U8_NEXT(S, I, Length, C);
    if (C < 0) C = 0xFFFD;  // malformed: never in a code page, so refused by the strict form
    if (C <= 0xFFFF) {
      Result.push_back(static_cast<char16_t>(C));
    } else {
      Result.push_back(static_cast<char16_t>(U16_LEAD(C)));
      Result.push_back(static_cast<char16_t>(U16_TRAIL(C)));
    }
  }
  return Result;
}

// "U+0416 (CYRILLIC CAPITAL LETTER ZHE)": a character named in plain ASCII, which every code
// page and every error display can show.
std::string DescribeCharacter(char32_t C) {
  char Code[16];
  std::snprintf(Code, sizeof Code, "U+%04X", static_cast<unsigned>(C));
  std::string Result = Code;
  char Name[128];
  UErrorCode Status = U_ZERO_ERROR;
  const int32_t Length =
      u_charName(static_cast<UChar32>(C), U_UNICODE_CHAR_NAME, Name, sizeof Name, &Status);
  if (U_SUCCESS(Status) && Length > 0) Result += " (" + std::string(Name, size_t(Length)) + ")";
  return Result;
}

[[noreturn]] void RefuseMissing(const std::u32string& Missing) {
  constexpr size_t Named = 8;
  std::string List;
  for (size_t I = 0; I < Missing.size() && I < Named; ++I)
    List += (I ? ", " : "") + DescribeCharacter(Missing[I]);
  if (Missing.size() > Named) List += " and " + std::to_string(Missing.size() - Named) + " more";
  throw EConvertError("The code page " + AnsiCodePageName() + " has no character for " + List +
                      "; the text was not taken. Use only characters of that code page");
}

}  // namespace

const TAnsiCodePage& AnsiCodePage() noexcept {
  const TAnsiCodePage* Page = CodePages().Current.load(std::memory_order_acquire);
  if (Page) return *Page;
  // ICU always has the default code page; should it ever fail, nothing could be converted.
  try {
    return Install(DefaultAnsiCodePageName);
  } catch (...) {
    std::abort();
  }
}

void SetAnsiCodePage(std::string_view Name) {
  Install(Name);
}

std::string CodePageOfLocale(std::string_view Locale) {
  // language[_TERRITORY][.charset][@modifier]
  std::string_view Modifier;
  if (size_t At = Locale.find('@'); At != std::string_view::npos) {
    Modifier = Locale.substr(At + 1);
    Locale = Locale.substr(0, At);
  }
  Locale = Locale.substr(0, Locale.find('.'));
  const std::string_view Language = Locale.substr(0, Locale.find_first_of("_-"));
  const std::string_view Territory =
      Language.size() < Locale.size() ? Locale.substr(Language.size() + 1) : std::string_view();
  const bool Cyrillic = Modifier == "cyrillic";
  const bool Latin = Modifier == "latin";

  struct TLanguages {
    const char* CodePage;
    std::initializer_list<std::string_view> Languages;
  };
  static const TLanguages ByLanguage[] = {
      {"windows-1250", {"cs", "hu", "pl", "ro", "sk", "sl", "hr", "sq", "tk"}},
      {"windows-1251",
       {"ru", "uk", "be", "bg", "mk", "kk", "ky", "tt", "mn", "ba", "sah", "tg", "cv"}},
      {"windows-1253", {"el"}},
      {"windows-1254", {"tr"}},
      {"windows-1255", {"he", "iw"}},
      {"windows-1256", {"ar", "fa", "ur", "ug", "ps", "sd", "prs"}},
      {"windows-1257", {"et", "lv", "lt"}},
      {"windows-1258", {"vi"}},
      {"windows-874", {"th"}},
  };
  // Languages written in Latin or Cyrillic letters, their script told by the modifier, and
  // where the modifier is absent by the usual script of the locale.
  if (Language == "sr") {
    const bool InLatin = Latin || (!Cyrillic && Territory == "ME");
    return InLatin ? "windows-1250" : "windows-1251";
  }
  if (Language == "bs") return Cyrillic ? "windows-1251" : "windows-1250";
  if (Language == "az" || Language == "uz") return Cyrillic ? "windows-1251" : "windows-1254";
  for (const TLanguages& L : ByLanguage)
    for (std::string_view Name : L.Languages)
      if (Language == Name) return L.CodePage;
  return DefaultAnsiCodePageName;
}

std::string EnvironmentLocale() {
  for (const char* Variable : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* Value = std::getenv(Variable); Value && *Value) return Value;
  return "C";
}

void UseLocaleCodePage() {
  SetAnsiCodePage(CodePageOfLocale(EnvironmentLocale()));
}

std::string WideToAnsi(std::u16string_view Text, bool* Lost) {
  bool L = false;
  std::string Result = ToAnsi(Text, L, nullptr);
  if (Lost) *Lost = L;
  return Result;
}

std::u16string AnsiToWide(std::string_view Text) {
  const auto& Wide = AnsiCodePage().Wide;
  std::u16string Result(Text.size(), u'\0');
  for (size_t I = 0; I < Text.size(); ++I) Result[I] = Wide[static_cast<unsigned char>(Text[I])];
  return Result;
}

std::string AnsiToUtf8(std::string_view Text) {
  const auto& Wide = AnsiCodePage().Wide;
  std::string Result;
  Result.reserve(Text.size());
  for (char B : Text) {
    const char16_t C = Wide[static_cast<unsigned char>(B)];
    uint8_t Bytes[4];
    int32_t Length = 0;
    U8_APPEND_UNSAFE(Bytes, Length, C);
    Result.append(reinterpret_cast<const char*>(Bytes), size_t(Length));
  }
  return Result;
}

std::string Utf8ToAnsi(std::string_view Text, bool* Lost) {
  return WideToAnsi(Utf8ToWide(Text), Lost);
}

std::string WideToUtf8(std::u16string_view Text) {
  std::string Result;
  Result.reserve(Text.size());
  const int32_t Length = static_cast<int32_t>(Text.size());
  for (int32_t I = 0; I < Length;) {
    UChar32 C;
    U16_NEXT(Text.data(), I, Length, C);
    if (U_IS_SURROGATE(C)) C = 0xFFFD;
    uint8_t Bytes[4];
    int32_t Size = 0;
    U8_APPEND_UNSAFE(Bytes, Size, C);
    Result.append(reinterpret_cast<const char*>(Bytes), size_t(Size));
  }
  return Result;
}

std::string WideToAnsiStrict(std::u16string_view Text) {
  bool Lost = false;
  std::u32string Missing;
  std::string Result = ToAnsi(Text, Lost, &Missing);
  if (Lost) RefuseMissing(Missing);
  return Result;
}

std::string Utf8ToAnsiStrict(std::string_view Text) {
  return WideToAnsiStrict(Utf8ToWide(Text));
}

size_t Utf8SequenceLength(std::string_view Text) noexcept {
  if (Text.empty()) return 0;
  const auto Byte = [&](size_t I) { return static_cast<unsigned char>(Text[I]); };
  const unsigned char Lead = Byte(0);
  if (Lead < 0x80) return 1;
  size_t Length;
  unsigned char Low = 0x80, High = 0xBF;  // the range of the second byte
  if (Lead >= 0xC2 && Lead <= 0xDF) {
    Length = 2;
  } else if (Lead >= 0xE0 && Lead <= 0xEF) {
    Length = 3;
    if (Lead == 0xE0) Low = 0xA0;
    if (Lead == 0xED) High = 0x9F;
  } else if (Lead >= 0xF0 && Lead <= 0xF4) {
    Length = 4;
    if (Lead == 0xF0) Low = 0x90;
    if (Lead == 0xF4) High = 0x8F;
  } else {
    return 0;
  }
  if (Text.size() < Length || Byte(1) < Low || Byte(1) > High) return 0;
  for (size_t I = 2; I < Length; ++I)
    if (Byte(I) < 0x80 || Byte(I) > 0xBF) return 0;
  return Length;
}

std::string MixedToUtf8(std::string_view Text) {
  std::string Result;
  Result.reserve(Text.size());
  while (!Text.empty()) {
    size_t Length = Utf8SequenceLength(Text);
    if (Text[0] == '\0')
      Result += "\\0";
    else if (Length > 0)
      Result.append(Text.substr(0, Length));
    else
      Result += AnsiToUtf8(Text.substr(0, Length = 1));
    Text.remove_prefix(std::max<size_t>(Length, 1));
  }
  return Result;
}

}  // namespace vellum
