// Import from a message export.
#include "app/mainform.h"

#include "app/msgexport.h"

#include <algorithm>
#include <map>
#include <random>

#include "mainformfixture.h"
#include "rtl/exception.h"

namespace vellum {
namespace {

using test::AnswerNo;
using test::AnswerYes;
using test::MainFormTest;
using test::TTestRecord;

constexpr int32_t ChooseBoth = ButtonResultBase + 0;
constexpr int32_t ChooseColors = ButtonResultBase + 1;
constexpr int32_t ChooseMessages = ButtonResultBase + 2;

class MainFormImportTest : public MainFormTest {
 protected:
  // Imports Lines (the header is added) with the choice the dialog answers; more answers for
  // later dialogs may follow.
  void Import(const std::vector<std::string>& Lines, std::vector<int32_t> Answers) {
    std::string Text = Header + "\r\n";
    for (const std::string& Line : Lines) Text += Line + "\r\n";
    test::WriteFileBytes("export.txt", Text);
    Open.Answers = {std::string("export.txt")};
    Port.Answers.assign(Answers.begin(), Answers.end());
    Form->btnImportClick();
  }
  std::string MessageOf(int32_t Id) {
    GoTo(Id);
    return Form->mtMsgMessage->AsString();
  }
  int32_t ColorOf(int32_t Id) {
    GoTo(Id);
    return Form->mtMsgColor->AsInteger();
  }
  // The export's header line: the import reads field 7 as the occurrence only when it names it.
  std::string Header = "id\tx\tmessage\tx\tb\tg\tr";
  // The messages of the table in file order, as an update writes them.
  std::vector<std::string> FileMessages() {
    Save.Answers = {std::string("written.dat")};
    Port.Answers.push_back(AnswerYes);  // the message that the update succeeded
    Form->btnUpdateClick();
    TqzMemStream S;
    S.LoadFromFile("written.dat");
    std::vector<TMsg> Msgs;
    ReadMsgFile(S, Msgs);
    std::vector<std::string> Texts;
    for (const TMsg& Msg : Msgs) Texts.emplace_back(LoadedMessageText(Msg));
    return Texts;
  }
};

// Records that share an ID are told apart by their occurrence (field 7), or, in an export
// without it, by the order of their lines.
TEST_F(MainFormImportTest, LinesOfARepeatedIdReachEachOfItsRecords) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Lines;
    std::vector<std::string> Expected;  // in file order: 5, 5, 1
    int Unmatched, Ambiguous;
  } Cases[] = {
      {"whole export with occurrences",
       {"5\t\tT:five-A\t\t0\t0\t0\t1", "5\t\tT:five-B\t\t0\t0\t0\t2", "1\t\tT:one\t\t0\t0\t0\t1"},
       {"T:five-A", "T:five-B", "T:one"},
       0,
       0},
      {"lines out of order and cut, with occurrences",
       {"1\t\tT:one\t\t0\t0\t0\t1", "5\t\tT:five-B\t\t0\t0\t0\t2"},
       {"five-A", "T:five-B", "T:one"},
       0,
       0},
      {"an occurrence past the records of its ID",
       {"5\t\tT:five-C\t\t0\t0\t0\t3", "1\t\tT:one\t\t0\t0\t0\t2"},
       {"five-A", "five-B", "one"},
       2,
       0},
      {"without occurrences: the k-th line of an ID to its k-th record",
       {"5\t\tT:five-A\t\t0\t0\t0", "1\t\tT:one\t\t0\t0\t0", "5\t\tT:five-B\t\t0\t0\t0"},
       {"T:five-A", "T:five-B", "T:one"},
       0,
       1},
      {"without occurrences, a line too many",
       {"5\t\tT:five-A\t\t0\t0\t0", "5\t\tT:five-B\t\t0\t0\t0", "5\t\tT:five-C\t\t0\t0\t0"},
       {"T:five-A", "T:five-B", "one"},
       1,
       1},
      {"an empty occurrence counts as none",
       {"5\t\tT:five-A\t\t0\t0\t0\t", "5\t\tT:five-B\t\t0\t0\t0\t "},
       {"T:five-A", "T:five-B", "one"},
       0,
       1},
      {"a unique ID without an occurrence is not ambiguous",
       {"1\t\tT:one\t\t0\t0\t0"},
       {"five-A", "five-B", "T:one"},
       0,
       0},
  };
  Header = msgexport::Header;
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Start({{5, "five-A"}, {5, "five-B"}, {1, "one"}});
    GoTo(5);
    Import(Case.Lines, {ChooseMessages});
    EXPECT_EQ(Form->LastImport().Unmatched, Case.Unmatched);
    EXPECT_EQ(Form->LastImport().AmbiguousIds, Case.Ambiguous);
    if (Case.Ambiguous > 0) {
      EXPECT_EQ(Form->LastImport().FirstAmbiguousId, 5);
    }
    EXPECT_EQ(FileMessages(), Case.Expected);
  }
}

// The window reads an export as the command line does: UTF-8 without a mark found from the
// content (and said so), UTF-16 by its mark; and its summary names what it could not place.
TEST_F(MainFormImportTest, TheEncodingFoundAndTheLinesWithoutARowAreKeptForTheSummary) {
  test::TCodePageScope CodePage("windows-1252");
  Start({{1, "one"}, {2, "two"}});
  test::WriteFileBytes("export.txt",
                       "id\n1\t\tCaf\xC3\xA9\t\t0\t0\t0\n9\t\tx\t\t0\t0\t0\n"
                       "2\t\t" +
                           std::string(1030, 'z') +
                           "\t\t0\t0\t0\n"
                           "8\t\tx\t\t0\t0\t0\n");
  Open.Answers = {std::string("export.txt")};
  Port.Answers.assign({ChooseMessages});
  Form->btnImportClick();
  EXPECT_EQ(MessageOf(1), "Caf\xE9");
  const TImportStats& Stats = Form->LastImport();
  EXPECT_EQ(Stats.Encoding, TTextEncoding::Utf8);
  EXPECT_TRUE(Stats.EncodingGuessed);
  EXPECT_EQ(Stats.UnmatchedIds, (std::vector<int32_t>{9, 8}));
  EXPECT_EQ(Stats.CutMessages, 1);
  EXPECT_EQ(Stats.FirstCutId, 2);

  std::string Utf16 = "\xFF\xFE";
  for (char C : std::string("id\r\n1\t\tUnicode\t\t0\t0\t0\r\n")) Utf16 += {C, '\0'};
  test::WriteFileBytes("export.txt", Utf16);
  Open.Answers = {std::string("export.txt")};
  Port.Answers.assign({ChooseMessages, AnswerYes});
  Form->btnImportClick();
  EXPECT_EQ(MessageOf(1), "Unicode");
  EXPECT_EQ(Form->LastImport().Encoding, TTextEncoding::Utf16LE);
  EXPECT_FALSE(Form->LastImport().EncodingGuessed);
}

// The window says what the import did, and what the user should look at.
TEST_F(MainFormImportTest, TheStatusBarSaysWhatTheImportDid) {
  test::TCodePageScope CodePage("windows-1252");
  Start({{5, "five-A"}, {5, "five-B"}, {1, "one"}});
  Import({"5\t\tnew A\t\t0\t0\t0", "1\t\tone\t\tFF\tFF\tFF", "9\t\tnobody\t\t0\t0\t0",
          "1\t\t" + std::string(1030, 'z') + "\t\t0\t0\t0"},
         {ChooseMessages});
  EXPECT_EQ(Status.Message(),
            "Imported 4 lines (windows-1252): 1 row changed; 2 lines without a row (IDs 9, 1); 1 "
            "repeated ID matched by line order, as the export names no occurrence (first 5)");
  Header = msgexport::Header;
  Import({"1\t\t" + std::string(1030, 'z') + "\t\t0\t0\t0\t1"}, {ChooseMessages, AnswerYes});
  EXPECT_EQ(Status.Message(),
            "Imported 1 line (windows-1252): 1 row changed; 1 message cut to 1024 characters (ID "
            "1)");
}

TEST_F(MainFormImportTest, AnOccurrenceThatIsNoWholeNumberFromOneIsRefused) {
  Header = "ID\tGroup\tMessage\tColor\tB\tG\tR\tOccurrence";
  for (const char* Occurrence : {"0", "-1", "x", "1.5", "99999999999"}) {
    SCOPED_TRACE(Occurrence);
    Start({{5, "five-A"}, {5, "five-B"}});
    try {
      Import({"5\t\tnew\t\t0\t0\t0\t" + std::string(Occurrence)}, {ChooseMessages});
      FAIL() << "refused";
    } catch (const EConvertError& E) {
      EXPECT_NE(std::string(E.Message()).find("line 2 of \"export.txt\""), std::string::npos)
          << E.Message();
    }
    EXPECT_EQ(FileMessages(), (std::vector<std::string>{"five-A", "five-B"}));
  }
}

// Many files with repeated IDs, exports of random lines with and without occurrences, against a
// model that applies each line to the record its key names.
TEST_F(MainFormImportTest, RepeatedIdsAgainstAModel) {
  std::mt19937 Random(24);
  for (int Round = 0; Round < 40; ++Round) {
    SCOPED_TRACE("round " + std::to_string(Round));
    const int Records = 1 + static_cast<int>(Random() % 12);
    std::vector<TTestRecord> File;
    std::vector<std::string> Model;
    for (int I = 0; I < Records; ++I) {
      File.push_back({static_cast<int32_t>(Random() % 5), "m" + std::to_string(I)});
      Model.push_back(File.back().Message);
    }
    Start(File);
    const bool WithOccurrence = Random() % 2 == 0;
    Header = msgexport::Header;
    // The model: the records of each ID in file order.
    std::map<int32_t, std::vector<int>> OfId;
    for (int I = 0; I < Records; ++I) OfId[File[I].ID].push_back(I);
    std::map<int32_t, int> LinesSeen;
    std::vector<std::string> Lines;
    int Unmatched = 0;
    const int LineCount = static_cast<int>(Random() % 15);
    for (int L = 0; L < LineCount; ++L) {
      const int32_t Id = static_cast<int32_t>(Random() % 6);
      const int Occurrence = WithOccurrence ? 1 + static_cast<int>(Random() % 3) : ++LinesSeen[Id];
      const std::string Text = "t" + std::to_string(L);
      std::string Line = std::to_string(Id) + "\t\t" + Text + "\t\t0\t0\t0";
      if (WithOccurrence) Line += "\t" + std::to_string(Occurrence);
      Lines.push_back(Line);
      const std::vector<int>& Of = OfId[Id];
      if (Occurrence <= static_cast<int>(Of.size()))
        Model[Of[Occurrence - 1]] = Text;
      else
        ++Unmatched;
    }
    Import(Lines, {ChooseMessages});
    EXPECT_EQ(Form->LastImport().Unmatched, Unmatched);
    EXPECT_EQ(FileMessages(), Model);
  }
}

TEST_F(MainFormImportTest, BothSetsTrimmedTextsAndLowByteColours) {
  Start({{1, "one"}, {2, "two"}, {3, "three"}});
  Import(
      {"1\t\t  New one  \t\t11\t22\t33", "2\t\tNew two\t\t1FF\t0\tab", "99\t\tnobody\t\t0\t0\t0"},
      {ChooseBoth});
  EXPECT_EQ(MessageOf(1), "New one");
  EXPECT_EQ(ColorOf(1), 0x33 + 0x22 * 256 + 0x11 * 65536);
  EXPECT_EQ(MessageOf(2), "New two");
  EXPECT_EQ(ColorOf(2), 0xAB + 0xFF * 65536) << "1FF counts as FF";
  EXPECT_EQ(MessageOf(3), "three");
  EXPECT_TRUE(Form->Modified());
  EXPECT_TRUE(Update.Visible);
  EXPECT_EQ(Form->LastImport().Lines, 3);
  EXPECT_EQ(Form->LastImport().Unmatched, 1);
  const TMessageDlg& Choice = Port.Shown.at(0);
  EXPECT_EQ(Choice.Text, "What to import?");
  EXPECT_EQ(Choice.Caption, "Choose");
  EXPECT_EQ(Choice.Buttons,
            (std::vector<std::string>{"Messages and colors", "Colors only", "Messages only"}));
  EXPECT_EQ(Choice.DefaultIndex, 0);
  EXPECT_EQ(Choice.Icon, TDialogIcon::None);
}

TEST_F(MainFormImportTest, ColoursOnlyAndMessagesOnlyLeaveTheOtherValue) {
  Start({{1, "one", 1, 0x000000}});
  Import({"1\t\tignored\t\t01\t02\t03"}, {ChooseColors});
  EXPECT_EQ(MessageOf(1), "one");
  EXPECT_EQ(ColorOf(1), 0x03 + 0x02 * 256 + 0x01 * 65536);
  Import({"1\t\ttaken\t\tFF\tFF\tFF"}, {ChooseMessages, AnswerYes});
  EXPECT_EQ(MessageOf(1), "taken");
  EXPECT_EQ(ColorOf(1), 0x03 + 0x02 * 256 + 0x01 * 65536);
}

TEST_F(MainFormImportTest, ColoursOnlyStillNeedsValidNumbers) {
  Start({{1, "one"}});
  EXPECT_THROW(Import({"1\t\tx\t\tzz\t0\t0"}, {ChooseColors}), EConvertError);
  EXPECT_THROW(Import({"one\t\tx\t\t0\t0\t0"}, {ChooseColors}), EConvertError);
}

TEST_F(MainFormImportTest, AHeaderOnlyExportChangesNoRowButSetsTheFlag) {
  Start({{1, "one"}});
  Import({}, {ChooseBoth});
  EXPECT_EQ(MessageOf(1), "one");
  EXPECT_TRUE(Form->Modified());
}

TEST_F(MainFormImportTest, ClosingTheChoiceOrRefusingToCancelChangesStops) {
  Start({{1, "one"}});
  Import({"1\t\tnew\t\t0\t0\t0"}, {0});
  EXPECT_EQ(MessageOf(1), "one");
  EXPECT_FALSE(Form->Modified());

  Form->mtMsg.Edit();
  Form->mtMsgMessage->SetAsString("mine");
  Form->mtMsg.Post();
  Port.Shown.clear();
  Import({"1\t\tnew\t\t0\t0\t0"}, {ChooseBoth, AnswerNo});
  EXPECT_EQ(Port.Shown.at(1).Text, "Cancel changes?");
  EXPECT_EQ(MessageOf(1), "mine");
  EXPECT_TRUE(Form->Modified());

  Open.Answers = {std::nullopt};
  Form->btnImportClick();  // the open dialog cancelled: nothing else is asked
}

TEST_F(MainFormImportTest, AnswerYesKeepsPostedChangesAndImportsOnTop) {
  Start({{1, "one"}, {2, "two"}});
  GoTo(2);
  Form->mtMsg.Edit();
  Form->mtMsgMessage->SetAsString("mine");
  Form->mtMsg.Post();
  GoTo(1);
  Form->mtMsg.Edit();
  Form->mtMsgMessage->SetAsString("unposted");
  Import({"1\t\tnew one\t\t0\t0\t0"}, {ChooseMessages, AnswerYes});
  EXPECT_EQ(MessageOf(1), "new one");
  EXPECT_EQ(MessageOf(2), "mine");
}

TEST_F(MainFormImportTest, AColumnAfterTheColoursIsNoOccurrenceUnlessTheHeaderSaysSo) {
  // A spreadsheet's column of its own, or an occurrence under the export's title.
  struct TCase {
    std::string Header;
    std::vector<std::string> Expected;
  } Cases[] = {
      {"id\tx\tmessage\tx\tb\tg\tr\tnote", {"first", "second"}},
      {"id\tx\tmessage\tx\tb\tg\tr", {"first", "second"}},
      {msgexport::Header, {"second", "first"}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Header);
    Header = Case.Header;
    Start({{5, "older"}, {5, "newer"}});
    Import({"5\t\tfirst\t\t0\t0\t0\t2", "5\t\tsecond\t\t0\t0\t0\t1"}, {ChooseMessages});
    EXPECT_EQ(FileMessages(), Case.Expected);
  }
}

TEST_F(MainFormImportTest, EachLineStandsOnItsOwnAndBlankLinesAreSkipped) {
  Start({{1, "one"}, {2, "two"}});
  try {
    Import({"1\t\tlong\t\t0\t0\t0\textra", "", "   ", "2\t\tshort"}, {ChooseBoth});
    FAIL() << "a short line must fail";
  } catch (const EImportError& E) {
    EXPECT_NE(E.Message().find("Line 5 "), std::string::npos) << E.Message();
  }
  EXPECT_EQ(MessageOf(1), "long") << "the lines before the fault stay imported";
  EXPECT_EQ(MessageOf(2), "two") << "no value leaks from the longer line before";
  EXPECT_TRUE(Form->Modified()) << "a row changed, so the flag says so";
  EXPECT_FALSE(Form->Loading());
}

// An import that fails before it changes a row leaves the flag as it was: posted changes
// still count as unsaved, whether the export is malformed or cannot be opened.
TEST_F(MainFormImportTest, AFailedImportKeepsTheFlagItFound) {
  Start({{1, "one"}, {2, "two"}});
  GoTo(2);
  Form->mtMsg.Edit();
  Form->mtMsgMessage->SetAsString("posted");
  Form->mtMsg.Post();
  ASSERT_TRUE(Form->Modified());
  // "Cancel changes?" answered "Да", then the malformed first line.
  EXPECT_THROW(Import({"1\tonly two fields"}, {ChooseBoth, AnswerYes}), EImportError);
  EXPECT_TRUE(Form->Modified());
  EXPECT_TRUE(Update.Visible && Reload.Visible);
  Open.Answers = {std::string("no-such-export.txt")};
  Port.Answers = {ChooseBoth, AnswerYes};
  EXPECT_THROW(Form->btnImportClick(), EFOpenError);
  EXPECT_TRUE(Form->Modified());
  EXPECT_EQ(MessageOf(2), "posted");
}

// A changed row not yet posted is asked about like a posted change; "Нет" keeps it.
TEST_F(MainFormImportTest, APendingChangeIsAskedAbout) {
  Start({{1, "one"}});
  Form->mtMsg.Edit();
  Form->mtMsgMessage->SetAsString("typed");
  Import({"1\t\tnew\t\t00\t00\tFF"}, {ChooseBoth, AnswerNo});
  EXPECT_EQ(TakeDialogs(), (std::vector<std::string>{"What to import?", "Cancel changes?"}));
  EXPECT_EQ(Form->mtMsg.State(), dsEdit);
  EXPECT_EQ(Form->mtMsgMessage->AsString(), "typed");
  Import({"1\t\tnew\t\t00\t00\tFF"}, {ChooseBoth, AnswerYes});
  EXPECT_EQ(MessageOf(1), "new");
}

TEST_F(MainFormImportTest, AFailureBeforeAnyChangeLeavesTheFlagClear) {
  Start({{1, "one"}});
  EXPECT_THROW(Import({"1\t\tone\t\tFFFFFF\tFF\tFF", "x"}, {ChooseBoth}), EImportError);
  EXPECT_FALSE(Form->Modified()) << "setting the same values changed no row";
}

// The rows each line changes are those Locate("ID") would find going through the lines: the
// current row when it holds the ID, else the first in ID order. Lines in any order, repeated
// and unmatched IDs, and long texts whose lines cross the pieces the file is read in.
// Long texts over many rows, lines in no order: the row search's hints and the rows it loads
// ahead must not change which record a line reaches.
TEST_F(MainFormImportTest, EachLineChangesItsOwnRecordWhereverItStands) {
  std::mt19937 Rng(17);
  std::vector<TTestRecord> Records;
  std::map<int32_t, std::vector<size_t>> OfId;  // each ID's records in file order
  std::vector<std::string> Expected;
  for (int I = 0; I < 400; ++I) {
    Records.push_back({static_cast<int32_t>(Rng() % 300), "r" + std::to_string(I)});
    OfId[Records.back().ID].push_back(Expected.size());
    Expected.push_back(Records.back().Message);
  }
  Start(Records);
  const std::vector<int32_t> Ids = RowIds();
  Form->mtMsg.SetRecNo(123);
  std::map<int32_t, size_t> Seen;
  std::vector<std::string> Lines;
  for (int I = 0; I < 600; ++I) {
    const int32_t Id = static_cast<int32_t>(Rng() % 320);
    const std::string Text =
        std::string(700 + Rng() % 300, 'a' + static_cast<char>(Rng() % 26)) + std::to_string(I);
    Lines.push_back(std::to_string(Id) + "\t\t" + Text + "\t\t0\t0\t0");
    const size_t K = Seen[Id]++;
    if (K < OfId[Id].size()) Expected[OfId[Id][K]] = Text;
  }
  Import(Lines, {ChooseMessages});
  EXPECT_EQ(Form->mtMsg.RecNo(), 123) << "the cursor comes back to its row";
  EXPECT_EQ(RowIds(), Ids);
  EXPECT_EQ(FileMessages(), Expected);
}

TEST_F(MainFormImportTest, OnlyRealChangesCountAndAFailureLeavesTheCursorOnTheLastRowFound) {
  Start({{1, "one", 1, 0x000000}, {2, "two", 1, 0x000000}, {3, "three", 1, 0x000000}});
  GoTo(1);
  try {
    Import({"3\t\tthree\t\t0\t0\t0", "2\t\tdeux\t\t0\t0\t0", "9\t\tnone\t\t0\t0\t0", "2\tonly two"},
           {ChooseBoth});
    FAIL() << "the short line must fail";
  } catch (const EImportError&) {
  }
  EXPECT_EQ(Form->LastImport().Lines, 3);
  EXPECT_EQ(Form->LastImport().ChangedPosts, 1) << "setting the same values changes nothing";
  EXPECT_EQ(Form->LastImport().Unmatched, 1);
  EXPECT_EQ(Form->mtMsgID->AsInteger(), 2);
  EXPECT_EQ(Form->mtMsg.State(), dsBrowse);
  EXPECT_TRUE(Form->Modified());
}

TEST_F(MainFormImportTest, ARowChangedAndChangedBackIsNoChangedRow) {
  Start({{1, "one", 1, 0x000000}, {2, "two", 1, 0x000000}, {3, "three", 1, 0x000000}});
  // Lines that name one record twice need its occurrence, else the second has no record.
  Header = msgexport::Header;
  Import({"1\t\tuno\t\t0\t0\t0\t1", "2\t\tdos\t\t0\t0\t0\t1", "1\t\tone\t\t0\t0\t0\t1",
          "3\t\tthree\t\tFF\t0\t0\t1", "2\t\tzwei\t\t0\t0\t0\t1"},
         {ChooseBoth});
  EXPECT_EQ(Form->LastImport().ChangedPosts, 5);
  EXPECT_EQ(Form->LastImport().ChangedRows, 2) << "row 1 came back; rows 2 and 3 changed";
  // A failed import counts the rows changed before the failure.
  Import({"1\t\tone\t\t0\t0\t0", "2\t\ttwo\t\t0\t0\t0"}, {ChooseBoth, AnswerYes});
  EXPECT_EQ(Form->LastImport().ChangedRows, 1) << "row 2 only: row 1 already held its text";
  try {
    Import({"3\t\tdrei\t\t0\t0\t0", "1\tshort"}, {ChooseMessages, AnswerYes});
    FAIL() << "the short line must fail";
  } catch (const EImportError&) {
  }
  EXPECT_EQ(Form->LastImport().ChangedRows, 1);
}

TEST_F(MainFormImportTest, ATextIsComparedAsTheFieldKeepsIt) {
  Start({{1, "one"}, {2, ""}});
  Import({std::string("1\t\tab\0cd\t\tFF\tFF\tFF", 19), "2\t\t\t\tFF\tFF\tFF"}, {ChooseMessages});
  EXPECT_EQ(MessageOf(1), "ab") << "the text ends at a zero byte";
  EXPECT_EQ(Form->LastImport().ChangedPosts, 1) << "an empty text on an empty message";
  Header = msgexport::Header;
  Import({std::string("1\t\tab\0xy\t\tFF\tFF\tFF\t1", 21),
          "1\t\t" + std::string(1100, 'z') + "\t\t0\t0\t0\t1",
          "1\t\t" + std::string(1024, 'z') + "y\t\t0\t0\t0\t1"},
         {ChooseMessages, AnswerYes});
  EXPECT_EQ(MessageOf(1), std::string(1024, 'z'));
  EXPECT_EQ(Form->LastImport().ChangedPosts, 1) << "texts past the field's size compare as cut";
}

TEST_F(MainFormImportTest, ALongTextIsCutByTheField) {
  Start({{1, "one"}});
  Import({"1\t\t" + std::string(1100, 'z') + "\t\t0\t0\t0"}, {ChooseMessages});
  EXPECT_EQ(MessageOf(1), std::string(1024, 'z'));
}

}  // namespace
}  // namespace vellum
