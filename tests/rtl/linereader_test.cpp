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
  V FromFile(const std::string& Content) {
    test::WriteFileBytes(Dir.File("lines.txt"), Content);
    return ReadAll(TLineReader::FromFile(Dir.File("lines.txt")));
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
  // Without the mark the bytes are the code page's already; in memory a mark is just bytes.
  EXPECT_EQ(FromFile("caf\xC3\xA9"), V{"caf\xC3\xA9"});
  EXPECT_EQ(ReadAll(TLineReader("\xEF\xBB\xBFx")), V{"\xEF\xBB\xBFx"});
  EXPECT_EQ(FromFile("a\n\xEF\xBB\xBF\xC3\xA9"), (V{"a", "\xEF\xBB\xBF\xC3\xA9"}))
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

}  // namespace
}  // namespace vellum
