/*
 * Tests the tab-separated export of message records and the import rules it follows.
 * WriteMsgExport writes a header, then one row per record with ID, group, message, colour and an
 * occurrence count per ID. Rows are written in the code page with CRLF, or as UTF-8 with a byte
 * order mark and LF. SplitExportLine, SurvivesImport and ImportChangesAt describe how an import
 * would read a line, and the export refuses messages that the import would alter.
 */
#include "app/msgexport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testutil.h"

namespace vellum {
namespace {

std::string ExportOf(const std::vector<TMsg>& Msgs) {
  TMemoryStream Out;
  WriteMsgExport(Out, Msgs);
  return std::string(reinterpret_cast<const char*>(Out.Memory()), static_cast<size_t>(Out.Size()));
}

// With the defaults, colour 0x332211 is written lowest byte first, as #112233 and as b, g, r of
// 11, 22, 33.
TMsg Record(int32_t Id, std::string Message, int32_t Group = 3, uint32_t ColorBytes = 0x332211) {
  TMsg Msg;
  Msg.ID = Id;
  Msg.Message = std::move(Message);
  Msg.Group = Group;
  Msg.ColorBytes = ColorBytes;
  return Msg;
}

TEST(MsgExportTest, LinesCarryIdMessageAndColourBytesInTheImportedFields) {
  std::vector<TMsg> Msgs;
  Msgs.push_back(Record(7, "Hello there."));
  Msgs.push_back(Record(-2, "", 0, 0x0000FF));
  Msgs.push_back(Record(7, "Again."));
  // Occurrence counts records per ID in file order, so the second 7 gets 2.
  EXPECT_EQ(ExportOf(Msgs),
            "id\tgroup\tmessage\tcolor\tb\tg\tr\toccurrence\r\n"
            "7\t3\tHello there.\t#112233\t11\t22\t33\t1\r\n"
            "-2\t0\t\t#FF0000\tFF\t00\t00\t1\r\n"
            "7\t3\tAgain.\t#112233\t11\t22\t33\t2\r\n");
}

TEST(MsgExportTest, ExportsTheTextTheTableHolds) {
  std::vector<TMsg> Msgs;
  Msgs.push_back(Record(1, std::string(1500, 'x')));
  Msgs.push_back(Record(2, std::string("cut\0here", 8)));
  std::string Text = ExportOf(Msgs);
  // A 1500-character message exports as its first 1024 characters, and one with a zero byte as
  // what lies before that byte.
  EXPECT_NE(Text.find("\t" + std::string(1024, 'x') + "\t"), std::string::npos);
  EXPECT_EQ(Text.find(std::string(1025, 'x')), std::string::npos);
  EXPECT_NE(Text.find("\tcut\t"), std::string::npos);
}

TEST(MsgExportTest, ImportLinesSplitAtTabsIntoTrimmedFields) {
  const struct {
    const char* Line;
    size_t Count;
    std::vector<std::string_view> Fields;  // the first eight
  } Cases[] = {
      {"", 0, {}},
      {"1", 1, {"1"}},
      {"7\t3\t Hello. \t#112233\t11\t22\t33", 7, {"7", "3", "Hello.", "#112233", "11", "22", "33"}},
      {"1\t\t\t\t\t\t", 7, {"1", "", "", "", "", "", ""}},
      {"1\t2\t3\t4\t5\t6\t7\t8\t9", 9, {"1", "2", "3", "4", "5", "6", "7", "8"}},
      {" \x01"
       "a b\x1f\t",
       2,
       {"a b", ""}},
  };
  // Count is the number of fields, even beyond the eight stored. Spaces and control characters
  // such as 0x01 and 0x1F are trimmed from each field's ends, and a trailing tab leaves an empty
  // last field.
  for (const auto& C : Cases) {
    TExportLine Line;
    SplitExportLine(C.Line, Line);
    EXPECT_EQ(Line.Count, C.Count) << C.Line;
    for (size_t I = 0; I < C.Fields.size(); ++I) EXPECT_EQ(Line.Fields[I], C.Fields[I]) << C.Line;
  }
}

TEST(MsgExportTest, TabsAnywhereInALongLineSplitIt) {
  // Lines of up to 50 characters with tabs at every place around the sixteen-character steps
  // the split reads in, against a plain split.
  for (size_t Size = 1; Size <= 50; ++Size)
    for (size_t First = 0; First < Size; ++First)
      for (size_t Gap : {1, 2, 15, 16, 17}) {
        std::string Text(Size, 'x');
        for (size_t At = First; At < Size; At += Gap) Text[At] = '\t';
        std::vector<std::string_view> Expected;
        for (size_t Start = 0;;) {
          const size_t Tab = std::min(Text.find('\t', Start), Text.size());
          Expected.push_back(std::string_view(Text).substr(Start, Tab - Start));
          if (Tab == Text.size()) break;
          Start = Tab + 1;
        }
        TExportLine Line;
        SplitExportLine(Text, Line);
        // The x-only fields need no trimming, so a plain find-based split is the expected answer.
        // Count is checked first so the field loop stays in range.
        ASSERT_EQ(Line.Count, Expected.size()) << Text;
        for (size_t I = 0; I < std::min(Expected.size(), Line.Fields.size()); ++I)
          ASSERT_EQ(Line.Fields[I], Expected[I]) << Text << " field " << I;
      }
}

TEST(MsgExportTest, MessagesTheImportWouldChangeAreRefusedByID) {
  constexpr size_t None = std::string_view::npos;
  const struct {
    const char* Message;
    bool Survives;
    size_t ChangesAt;  // the first character the import would trim or split at
  } Cases[] = {
      {"", true, None},
      {"a b", true, None},
      {"tab\there", false, 3},
      {"line\nbreak", false, 4},
      {"cr\rhere", false, 2},
      {" leading", false, 0},
      {"trailing ", false, 8},
      {"\x01"
       "ctl",
       false, 0},
      {"\xE9t\xE9", true, None},
      {"in\x07side", true, None},
      {"a\tb\nc ", false, 1},
      {"\t", false, 0},
      {"ends\x1f", false, 4},
  };
  // ImportChangesAt gives the index of the first character that would be trimmed or split at, or
  // npos. 0x07 inside a message and 8-bit letters survive, but 0x1F at the end is trimmed.
  for (const auto& Case : Cases) {
    EXPECT_EQ(SurvivesImport(Case.Message), Case.Survives) << Case.Message;
    EXPECT_EQ(ImportChangesAt(Case.Message), Case.ChangesAt) << Case.Message;
  }

  std::vector<TMsg> Msgs;
  Msgs.push_back(Record(10, "fine"));
  Msgs.push_back(Record(11, "bad\t"));
  Msgs.push_back(Record(12, " bad"));
  TMemoryStream Out;
  try {
    // Every refused ID is named, and the stream stays empty, so a refusal writes no partial
    // export.
    WriteMsgExport(Out, Msgs);
    FAIL() << "the export must refuse";
  } catch (const EExportError& E) {
    EXPECT_NE(E.Message().find("IDs 11, 12 "), std::string::npos) << E.Message();
  }
  EXPECT_EQ(Out.Size(), 0) << "nothing is written when refused";
}

TEST(MsgExportTest, TheUtf8ExportHoldsTheSameRowsConvertedBehindAMark) {
  test::TCodePageScope CodePage("windows-1251");
  std::vector<TMsg> Msgs;
  Msgs.push_back(Record(7, "\xC6\xE8\xE2\xEE"));  // "Zhivo" in windows-1251
  Msgs.push_back(Record(8, ""));
  TMemoryStream Out;
  // The code-page text is converted to UTF-8, and line ends become LF.
  WriteMsgExport(Out, Msgs, TExportEncoding::Utf8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(Out.Memory()), Out.Size()),
            "\xEF\xBB\xBFid\tgroup\tmessage\tcolor\tb\tg\tr\toccurrence\n"
            "7\t3\t\xD0\x96\xD0\xB8\xD0\xB2\xD0\xBE\t#112233\t11\t22\t33\t1\n"
            "8\t3\t\t#112233\t11\t22\t33\t1\n");
}

}  // namespace
}  // namespace vellum
