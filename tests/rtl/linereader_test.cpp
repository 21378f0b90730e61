#include "rtl/linereader.h"

#include <gtest/gtest.h>

#include <random>

#include "rtl/codepage.h"
#include "rtl/exception.h"
#include "testutil.h"

namespace vellum {
namespace {

using V = std::vector<std::string>;

V ReadAll(TLineReader Reader) {
  V Lines;
  for (std::string_view Line; Reader.Next(Line);) Lines.emplace_back(Line);
  return Lines;
}

// Lines as the rule says: a break is CR LF, CR or LF; a break at the very end ends the last line.
V Reference(const std::string& Text) {
  V Lines;
  std::string Line;
  for (size_t I = 0; I < Text.size(); ++I) {
    if (Text[I] != '\r' && Text[I] != '\n') {
      Line += Text[I];
      continue;
    }
    if (Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') ++I;
    Lines.push_back(std::move(Line));
    Line.clear();
  }
  if (!Line.empty()) Lines.push_back(Line);
  return Lines;
}

class LineReaderTest : public ::testing::Test {
 protected:
  V FromFile(const std::string& Content, TEncodingChoice Choice = TEncodingChoice::Auto) {
    test::WriteFileBytes(Dir.File("lines.txt"), Content);
    return ReadAll(TLineReader::FromFile(Dir.File("lines.txt"), Choice));
  }
  // The EConvertError message of reading Content whole; empty when it reads.
  std::string ReadError(const std::string& Content,
                        TEncodingChoice Choice = TEncodingChoice::Auto) {
    try {
      FromFile(Content, Choice);
    } catch (const EConvertError& E) {
      return E.Message();
    }
    return {};
  }
  test::TTempDir Dir;
};

TEST_F(LineReaderTest, EveryKindOfBreakInMemoryAndInAFile) {
  const struct {
    const char* Text;
    V Lines;
  } Cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"one\r\ntwo\nthree\rfour", {"one", "two", "three", "four"}},
      {"a\r\n", {"a"}},
      {"a\r", {"a"}},
      {"\n", {""}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\n\r\nb", {"a", "", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\n\rb\r\n\r\n", {"a", "", "b", ""}},
      {"tab\there\n", {"tab\there"}},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(ReadAll(TLineReader(C.Text)), C.Lines) << C.Text;
    EXPECT_EQ(FromFile(C.Text), C.Lines) << C.Text;
  }
}

// The file is read 256 KB at a time: a break split across two reads, a CR LF among them, and a
// line longer than the buffer must read as from memory.
TEST_F(LineReaderTest, BreaksAndLinesAcrossTheFilesPieces) {
  constexpr size_t Piece = 256 * 1024;
  const std::string Fill(Piece - 1, 'a');
  for (const std::string& Text :
       {Fill + "\r\nb", Fill + "\rc\n", Fill + "x\r\ny", std::string(3 * Piece + 17, 'z') + "\nend",
        Fill + "\r" + std::string(Piece, 'q') + "\r\n\r"}) {
    EXPECT_EQ(FromFile(Text), Reference(Text)) << Text.size();
  }
}

TEST_F(LineReaderTest, RandomTextsReadAsTheRuleSays) {
  std::mt19937 Rng(3);
  const char Alphabet[] = {'\r', '\n', 'a', 'b', '\t', '\0'};
  for (int Round = 0; Round < 40; ++Round) {
    std::string Text(Rng() % 700000, ' ');
    // Long runs without a break as well as dense breaks, CRs alone among them.
    const unsigned Density = 2 + Rng() % 4000;
    for (char& C : Text) C = Rng() % Density < 2 ? Alphabet[Rng() % 2] : Alphabet[2 + Rng() % 4];
    const V Expected = Reference(Text);
    ASSERT_EQ(ReadAll(TLineReader(Text)), Expected) << Round;
    ASSERT_EQ(FromFile(Text), Expected) << Round;
  }
}

TEST_F(LineReaderTest, AFileThatCannotBeReadIsNamed) {
  try {
    TLineReader::FromFile(Dir.File("none.txt"));
    FAIL() << "a missing file must fail";
  } catch (const EFOpenError& E) {
    EXPECT_NE(E.Message().find("none.txt"), std::string::npos) << E.Message();
  }
  EXPECT_THROW(TLineReader::FromFile(Dir.Path().string()), EFOpenError) << "a folder";
}

TEST_F(LineReaderTest, AFileWithAUtf8MarkIsReadConvertedToTheCodePage) {
  test::TCodePageScope CodePage("windows-1252");
  // The mark, then e acute, u umlaut, sharp s and the euro sign in UTF-8, with either break.
  EXPECT_EQ(FromFile("\xEF\xBB\xBFid\r\ncaf\xC3\xA9\t\xC3\xBC\n\xC3\x9F \xE2\x82\xAC"),
            (V{"id", "caf\xE9\t\xFC", "\xDF \x80"}));
  EXPECT_EQ(FromFile("\xEF\xBB\xBF"), V{""});
  // Read in the code page, the bytes are the code page's; in memory a mark is just bytes.
  EXPECT_EQ(FromFile("caf\xC3\xA9", TEncodingChoice::CodePage), V{"caf\xC3\xA9"});
  EXPECT_EQ(FromFile("\xEF\xBB\xBF\xC3\xA9", TEncodingChoice::CodePage), V{"\xEF\xBB\xBF\xC3\xA9"});
  EXPECT_EQ(ReadAll(TLineReader("\xEF\xBB\xBFx")), V{"\xEF\xBB\xBFx"});
  EXPECT_EQ(FromFile("a\xE9\n\xEF\xBB\xBF\xC3\xA9"), (V{"a\xE9", "\xEF\xBB\xBF\xC3\xA9"}))
      << "only a mark at the start counts";

  // Every byte of the code page comes back through UTF-8.
  std::string Ansi;
  for (int C = 0x20; C < 0x100; ++C) Ansi.push_back(static_cast<char>(C));
  EXPECT_EQ(FromFile("\xEF\xBB\xBF" + AnsiToUtf8(Ansi)), V{Ansi});
}

TEST_F(LineReaderTest, AUtf8LineTheCodePageCannotHoldIsNamedByItsNumber) {
  test::TCodePageScope CodePage("windows-1252");
  for (const char* Bad : {"\xD0\x96", "\xC3"}) {  // Cyrillic Zhe, and a cut sequence
    test::WriteFileBytes(Dir.File("lines.txt"), std::string("\xEF\xBB\xBFone\r\ntwo\r\n") + Bad);
    TLineReader Reader = TLineReader::FromFile(Dir.File("lines.txt"));
    std::string_view Line;
    ASSERT_TRUE(Reader.Next(Line));
    ASSERT_TRUE(Reader.Next(Line));
    EXPECT_EQ(Line, "two");
    EXPECT_EQ(Reader.LineNo(), 2);
    try {
      Reader.Next(Line);
      FAIL() << "line 3 must be refused";
    } catch (const EConvertError& E) {
      EXPECT_EQ(E.Message().rfind("Line 3 of file \"" + Dir.File("lines.txt") + "\": ", 0), 0u)
          << E.Message();
    }
  }
}

// Regression: a spreadsheet's UTF-8 without a mark was read in the code page ("Café" became
// "CafÃ©"). Without a mark a file is UTF-8 only when all of it is.
TEST_F(LineReaderTest, WithoutAMarkAFileIsUtf8WhenAllOfItIsValidUtf8) {
  test::TCodePageScope CodePage("windows-1252");
  const std::string Long(300 * 1024, 'x');  // more than the reader's chunk
  struct TCase {
    const char* Name;
    std::string Content;
    V Lines;
    TTextEncoding Encoding;
  } Cases[] = {
      {"valid UTF-8", "id\ncaf\xC3\xA9", {"id", "caf\xE9"}, TTextEncoding::Utf8},
      {"code page", "id\ncaf\xE9", {"id", "caf\xE9"}, TTextEncoding::CodePage},
      {"UTF-8, then a byte of the code page",
       "caf\xC3\xA9\ncaf\xE9",
       {"caf\xC3\xA9", "caf\xE9"},
       TTextEncoding::CodePage},
      {"the code page far past the first chunk",
       "\xC3\xA9\n" + Long + "\xE9",
       {"\xC3\xA9", Long + "\xE9"},
       TTextEncoding::CodePage},
      {"a sequence across the chunks",
       "\xC3\xA9\n" + Long.substr(0, 256 * 1024 - 4) + "\xE2\x82\xAC",
       {"\xE9", Long.substr(0, 256 * 1024 - 4) + "\x80"},
       TTextEncoding::Utf8},
      {"a sequence cut by the end", "caf\xC3", {"caf\xC3"}, TTextEncoding::CodePage},
      {"ASCII", "a\nb", {"a", "b"}, TTextEncoding::CodePage},
  };
  for (const TCase& Case : Cases) {
    test::WriteFileBytes(Dir.File("lines.txt"), Case.Content);
    TLineReader Reader = TLineReader::FromFile(Dir.File("lines.txt"));
    V Lines;
    for (std::string_view Line; Reader.Next(Line);) Lines.emplace_back(Line);
    EXPECT_EQ(Lines, Case.Lines) << Case.Name;
    EXPECT_EQ(Reader.Encoding(), Case.Encoding) << Case.Name;
    EXPECT_EQ(Reader.EncodingGuessed(), Case.Encoding == TTextEncoding::Utf8) << Case.Name;
  }
}

TEST_F(LineReaderTest, AChosenEncodingIsReadWhateverTheFileHolds) {
  test::TCodePageScope CodePage("windows-1252");
  EXPECT_EQ(FromFile("caf\xC3\xA9", TEncodingChoice::Utf8), V{"caf\xE9"});
  EXPECT_EQ(FromFile("\xEF\xBB\xBF\xC3\xA9", TEncodingChoice::Utf8), V{"\xE9"});
  EXPECT_EQ(FromFile("caf\xC3\xA9\xE9", TEncodingChoice::CodePage), V{"caf\xC3\xA9\xE9"});
  EXPECT_EQ(ReadError("a\ncaf\xE9", TEncodingChoice::Utf8).rfind("Line 2 of file \"", 0), 0u);
  for (TEncodingChoice Choice : {TEncodingChoice::Utf8, TEncodingChoice::CodePage}) {
    EXPECT_EQ(ReadError("\xFF\xFEi\0d\0", Choice),
              "Cannot read file \"" + Dir.File("lines.txt") + "\" as " +
                  (Choice == TEncodingChoice::Utf8 ? "UTF-8" : "windows-1252") +
                  ": it begins with the byte-order mark of UTF-16LE");
  }
}

// Regression: a spreadsheet's "Unicode text" (UTF-16) failed on its zero bytes.
TEST_F(LineReaderTest, AUtf16FileIsReadByItsMark) {
  test::TCodePageScope CodePage("windows-1251");
  // "id", CR LF, Cyrillic Zhe and "5", LF, in either byte order.
  const std::u16string Text = u"id\r\n\u04165\n";
  std::string Le = "\xFF\xFE", Be = "\xFE\xFF";
  for (char16_t C : Text) {
    Le += {static_cast<char>(C & 0xFF), static_cast<char>(C >> 8)};
    Be += {static_cast<char>(C >> 8), static_cast<char>(C & 0xFF)};
  }
  for (const bool Little : {true, false}) {
    test::WriteFileBytes(Dir.File("lines.txt"), Little ? Le : Be);
    TLineReader Reader = TLineReader::FromFile(Dir.File("lines.txt"));
    V Lines;
    for (std::string_view Line; Reader.Next(Line);) Lines.emplace_back(Line);
    EXPECT_EQ(Lines, (V{"id",
                        "\xC6"
                        "5"}));
    EXPECT_EQ(Reader.Encoding(), Little ? TTextEncoding::Utf16LE : TTextEncoding::Utf16BE);
  }
  // A character beyond the code page (a pair of surrogates), an odd byte, a lone surrogate.
  EXPECT_EQ(ReadError(Le + std::string("\x3D\xD8\x00\xDE", 4)).rfind("Line 3 of file", 0), 0u);
  EXPECT_EQ(ReadError(Le + "x"), "Line 3 of file \"" + Dir.File("lines.txt") +
                                     "\": not valid UTF-16LE at byte offset " +
                                     std::to_string(Le.size()));
  EXPECT_NE(ReadError(Le + std::string("\x00\xDC", 2)), "");
}

// Regression: the header of an export was converted like any line, and refused.
TEST_F(LineReaderTest, ASkippedLineIsNeitherConvertedNorChecked) {
  test::TCodePageScope CodePage("windows-1252");
  // A Cyrillic header after the mark, and after two marks.
  for (const std::string Mark : {"\xEF\xBB\xBF", "\xEF\xBB\xBF\xEF\xBB\xBF"}) {
    test::WriteFileBytes(Dir.File("lines.txt"), Mark + "\xD0\x98\xD0\x94\ncaf\xC3\xA9\n");
    TLineReader Reader = TLineReader::FromFile(Dir.File("lines.txt"));
    std::string_view Line;
    ASSERT_TRUE(Reader.NextUnconverted(Line));
    EXPECT_EQ(Line, Mark.substr(3) + "\xD0\x98\xD0\x94");
    ASSERT_TRUE(Reader.Next(Line));
    EXPECT_EQ(Line, "caf\xE9");
    EXPECT_EQ(Reader.LineNo(), 2);
    EXPECT_FALSE(Reader.NextUnconverted(Line));
  }
}

}  // namespace
}  // namespace vellum
