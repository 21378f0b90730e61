// Loading, the edit rules, the modified flag, revert and quit.
#include "app/mainform.h"

#include <filesystem>
#include <functional>

#include "mainformfixture.h"
#include "rtl/exception.h"

namespace vellum {
namespace {

using test::AnswerNo;
using test::AnswerYes;
using test::MainFormTest;

TEST_F(MainFormTest, LoadShowsRowsInIdOrderWithTheLaterOfEqualIdsFirst) {
  TForm1& F = Start({{30, "thirty"}, {10, "first ten"}, {20, "twenty", 2}, {10, "second ten"}});
  EXPECT_EQ(RowIds(), (std::vector<int32_t>{10, 10, 20, 30}));
  F.mtMsg.First();
  EXPECT_EQ(F.mtMsgMessage->AsString(), "second ten");
  EXPECT_EQ(F.KeptRecords().Count(), 4u);
  EXPECT_EQ(F.KeptRecords().ID(0), 30) << "kept records stay in file order";
  EXPECT_TRUE(F.GroupSet().Contains(1));
  EXPECT_TRUE(F.GroupSet().Contains(2));
  EXPECT_EQ(F.GroupSet().Count(), 2);
  EXPECT_FALSE(F.Modified());
  EXPECT_FALSE(F.Loading());
  EXPECT_FALSE(Update.Visible);
  EXPECT_FALSE(Reload.Visible);
  EXPECT_EQ(F.FileName(), DefaultMsgFileName);
  EXPECT_EQ(Open.InitialDir, std::filesystem::current_path().string());
  EXPECT_EQ(Status.Rows(), "4 rows");

  // Equal IDs one after the other in the file: the later still comes first.
  Start({{5, "a"}, {5, "b"}, {5, "c"}, {6, "d"}});
  EXPECT_EQ(RowIds(), (std::vector<int32_t>{5, 5, 5, 6}));
  std::vector<std::string> Messages;
  for (Form->mtMsg.First(); !Form->mtMsg.Eof(); Form->mtMsg.Next())
    Messages.push_back(Form->mtMsgMessage->AsString());
  EXPECT_EQ(Messages, (std::vector<std::string>{"c", "b", "a", "d"}));
}

TEST_F(MainFormTest, AnEmptyFileLoadsAnEmptyTableWhereEveryGroupIsInvalid) {
  TForm1& F = Start({});
  EXPECT_TRUE(F.mtMsg.Active());
  EXPECT_TRUE(F.mtMsg.IsEmpty());
  EXPECT_EQ(F.GroupSet().Count(), 0);
}

TEST_F(MainFormTest, AMissingFileShowsTheErrorAndEndsTheProgram) {
  Port.Answers = {AnswerYes};
  EXPECT_THROW(Create(), EAbort);
  EXPECT_EQ(App.HaltCount, 1);
  EXPECT_EQ(TakeDialogs(), std::vector<std::string>{
                               "Can not find dec-systemmsg-e.dat. Decrypt systemmsg-e.dat with "
                               "l2encdec using -s switch and put decoded file to this program "
                               "folder."});
}

TEST_F(MainFormTest, ABrokenFileKeepsTheRowsReadBeforeTheFault) {
  std::string Bytes = FileBytes({{5, "five"}, {6, "six"}, {7, "seven"}});
  test::WriteFileBytes(DefaultMsgFileName, Bytes.substr(0, Bytes.size() - 30));
  try {
    Create();
    FAIL() << "the fault is thrown";
  } catch (const EReadError& E) {
    // The file, the record and what became of the table.
    EXPECT_EQ(E.Message().rfind("Cannot read file \"dec-systemmsg-e.dat\": record 3 of 3: ", 0), 0u)
        << E.Message();
    EXPECT_NE(E.Message().find(" at byte offset "), std::string::npos) << E.Message();
    EXPECT_NE(E.Message().find(". The 2 records before it were loaded"), std::string::npos)
        << E.Message();
  }
  EXPECT_EQ(RowIds(), (std::vector<int32_t>{5, 6}));
  EXPECT_EQ(Form->KeptRecords().Count(), 2u);
  EXPECT_FALSE(Form->Modified());
  EXPECT_FALSE(Form->Loading());
  Form->mtMsg.First();
  EXPECT_EQ(Form->mtMsg.State(), dsBrowse) << "the unfinished insert is cancelled";
  EXPECT_THROW(Form->mtMsg.Append(), EAbort) << "inserting is refused again";
}

TEST_F(MainFormTest, ACountFarBeyondTheRecordsLoadsWhatIsThere) {
  // Room is made for the records the bytes can hold, not for the two thousand million announced.
  std::string Bytes = FileBytes({{5, "five"}, {6, "six"}});
  Bytes.replace(0, 4, test::Bytes({0xFF, 0xFF, 0xFF, 0x7F}));
  test::WriteFileBytes(DefaultMsgFileName, Bytes);
  EXPECT_THROW(Create(), EReadError);
  EXPECT_EQ(RowIds(), (std::vector<int32_t>{5, 6}));
  EXPECT_EQ(Form->KeptRecords().Count(), 2u);
  EXPECT_FALSE(Form->LoadComplete());
}

TEST_F(MainFormTest, ALoadThatFailsBeforeReadingLeavesTableAndGroupsAsTheyWere) {
  TForm1& F = Start({{1, "one", 4}, {2, "two", 5}});
  test::WriteFileBytes(DefaultMsgFileName, test::Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
  F.mtMsg.Edit();
  F.mtMsgMessage->SetAsString("edited");
  try {
    F.LoadMessages();
    FAIL() << "a negative count is refused";
  } catch (const ERangeError& E) {
    EXPECT_EQ(E.Message().rfind("Cannot read file \"dec-systemmsg-e.dat\": ", 0), 0u)
        << E.Message();
  }
  EXPECT_EQ(F.GroupSet().Count(), 2);
  EXPECT_EQ(RowIds(), (std::vector<int32_t>{1, 2}));
  // Groups still validate: a post goes through.
  GoTo(2);
  F.mtMsg.Edit();
  F.mtMsgGroup->SetAsInteger(4);
  F.mtMsg.Post();
  EXPECT_TRUE(F.Modified());
}

TEST_F(MainFormTest, PostsAreValidatedWithBothMessages) {
  TForm1& F = Start({{1, "one", 4}, {2, "two", 5}});
  const struct {
    std::optional<int32_t> Group;
    const char* Shown;
  } Cases[] = {{std::nullopt, "Please enter group."}, {9, "Invalid group."}};
  for (const auto& Case : Cases) {
    F.mtMsg.First();
    F.mtMsg.Edit();
    if (Case.Group)
      F.mtMsgGroup->SetAsInteger(*Case.Group);
    else
      F.mtMsgGroup->Clear();
    Port.Answers = {AnswerYes};
    EXPECT_THROW(F.mtMsg.Post(), EAbort);
    EXPECT_EQ(TakeDialogs(), std::vector<std::string>{Case.Shown});
    EXPECT_EQ(F.mtMsg.State(), dsEdit) << "the row stays in edit with the user's values";
    EXPECT_FALSE(F.Modified());
    F.mtMsg.Cancel();
  }
  F.mtMsg.Edit();
  F.mtMsgGroup->SetAsInteger(5);
  F.mtMsg.Post();
  EXPECT_TRUE(F.Modified());
  EXPECT_TRUE(Update.Visible);
  EXPECT_TRUE(Reload.Visible);
}

TEST_F(MainFormTest, ColourTextAndMessageColour) {
  // File bytes blue 00, green 00, red FF.
  TForm1& F = Start({{1, "red", 1, 0xFF0000}, {2, "mixed", 1, 0x332211}});
  GoTo(1);
  EXPECT_EQ(F.mtMsgColor->AsInteger(), 255);
  EXPECT_EQ(F.mtMsgColor->DisplayText(), "#0000FF");
  GoTo(2);
  EXPECT_EQ(F.mtMsgColor->DisplayText(), "#112233");
  EXPECT_EQ(F.mtMsgColor->AsInteger(), 0x33 + 0x22 * 256 + 0x11 * 65536);

  constexpr int32_t Grid = 0x232323;
  int32_t FontColor = 0xC0C0C0, Background = Grid;
  F.qzDBGridEh1GetCellParams(F.mtMsgMessage, Variant(255), FontColor, Background);
  EXPECT_EQ(FontColor, 255);
  EXPECT_EQ(Background, Grid) << "red reads on the grid";
  F.qzDBGridEh1GetCellParams(F.mtMsgMessage, Variant::Null(), FontColor, Background);
  EXPECT_EQ(FontColor, 0) << "a null colour draws black";
  FontColor = 0xC0C0C0;
  Background = Grid;
  F.qzDBGridEh1GetCellParams(F.mtMsgGroup, Variant(0), FontColor, Background);
  EXPECT_EQ(FontColor, 0xC0C0C0) << "other columns keep their font";
  EXPECT_EQ(Background, Grid) << "and their background";
}

// Dark message colours get a lighter background of their own while readable dark colours are
// on (as they are at start); light ones never do, and the colour itself is never changed.
TEST_F(MainFormTest, ReadableDarkColoursLightenTheBackgroundOfDarkMessagesOnly) {
  TForm1& F = Start({{1, "one"}});
  constexpr int32_t Grid = 0x232323;
  const struct {
    int32_t Color;
    bool Lighter;
  } Cases[] = {{0xFF0000, true}, {0x000080, true}, {0, true}, {0xFFFFFF, false}, {0x00FFFF, false}};
  EXPECT_TRUE(F.ReadableDarkColours());
  for (bool On : {true, false}) {
    F.SetReadableDarkColours(On);
    for (const auto& C : Cases) {
      int32_t FontColor = 0xC0C0C0, Background = Grid;
      F.qzDBGridEh1GetCellParams(F.mtMsgMessage, Variant(C.Color), FontColor, Background);
      EXPECT_EQ(FontColor, C.Color);
      EXPECT_EQ(Background != Grid, On && C.Lighter) << std::hex << C.Color << " on " << On;
    }
  }
}

// The open dialog of an import starts in the folder of the message file, wherever the program
// was started from; it follows the file when an update saves under another name.
TEST_F(MainFormTest, TheImportDialogStartsInTheMessageFilesFolder) {
  std::filesystem::create_directories("mods/ru");
  WriteMsgFileNamed("mods/ru/dec-systemmsg-ru.dat", {{1, "one"}});
  Start({{1, "one"}});
  const std::string Here = std::filesystem::current_path().string();
  EXPECT_EQ(Open.InitialDir, Here) << "the default file is in the current folder";
  Form->LoadFile("mods/ru/dec-systemmsg-ru.dat");
  EXPECT_EQ(Open.InitialDir, Here + "/mods/ru");
  Form->LoadFile(Here + "/mods/ru/dec-systemmsg-ru.dat");
  EXPECT_EQ(Open.InitialDir, Here + "/mods/ru");
  WriteMsgFileNamed("/tmp/vellum-initial-dir-test.dat", {{1, "one"}});
  Form->LoadFile("/tmp/vellum-initial-dir-test.dat");
  EXPECT_EQ(Open.InitialDir, "/tmp");
  std::filesystem::remove("/tmp/vellum-initial-dir-test.dat");
}

// A folder given as the message file is named as one, as a pipe or a device is; it is not
// taken for a missing file.
TEST_F(MainFormTest, AFolderGivenAsTheFileIsSaidToBeAFolder) {
  Start({{1, "one"}});
  std::filesystem::create_directory("mods");
  try {
    Form->LoadFile("mods");
    ADD_FAILURE() << "a folder loaded";
  } catch (const EAbort&) {
    ADD_FAILURE() << "a folder was taken for a missing file";
  } catch (const Exception& E) {
    EXPECT_NE(std::string(E.what()).find("It is a folder"), std::string::npos) << E.what();
    EXPECT_NE(std::string(E.what()).find("mods"), std::string::npos) << E.what();
  }
  EXPECT_EQ(App.HaltCount, 0);
  EXPECT_TRUE(Form->mtMsg.Active());
  EXPECT_TRUE(TakeDialogs().empty()) << "no \"Can not find\"";
}

TEST_F(MainFormTest, APickedColourIsSetButNotPostedUntilTheRowIsLeft) {
  TForm1& F = Start({{1, "one"}, {2, "two"}});
  GoTo(2);
  const int32_t Before = F.mtMsgColor->AsInteger();
  Colors.Answers = {std::nullopt, 0x123456};
  bool Handled = false;
  F.qzDBGridEh1Columns1EditButtonClick(Handled);
  EXPECT_TRUE(Handled);
  EXPECT_EQ(F.mtMsg.State(), dsBrowse) << "a cancelled picker changes nothing";
  F.qzDBGridEh1Columns1EditButtonClick(Handled);
  EXPECT_EQ(Colors.Presets, (std::vector<int32_t>{Before, Before}));
  EXPECT_EQ(F.mtMsg.State(), dsEdit);
  EXPECT_EQ(F.mtMsgColor->AsInteger(), 0x123456);
  EXPECT_FALSE(F.Modified());
  F.mtMsg.CheckBrowseMode();
  EXPECT_TRUE(F.Modified());
}

TEST_F(MainFormTest, RevertAsksWhenAnythingWouldBeLostAndNoKeepsItAll) {
  TForm1& F = Start({{1, "one"}, {2, "two"}});
  // A row in edit that changed nothing is no change: no question, the row is reloaded.
  F.mtMsg.Edit();
  F.BtnReloadClick();
  EXPECT_TRUE(TakeDialogs().empty());
  EXPECT_EQ(F.mtMsg.State(), dsBrowse);

  // A changed row not yet posted counts, and "Нет" leaves it in edit as the user left it.
  F.mtMsg.Edit();
  F.mtMsgMessage->SetAsString("pending");
  Port.Answers = {AnswerNo};
  F.BtnReloadClick();
  EXPECT_EQ(TakeDialogs(), std::vector<std::string>{"Changes will be lost. Revert changes?"});
  EXPECT_EQ(F.mtMsg.State(), dsEdit);
  EXPECT_EQ(F.mtMsgMessage->AsString(), "pending");
  F.mtMsg.Post();
  EXPECT_TRUE(F.Modified());

  // A posted change: "Нет" keeps it, "Да" reloads the file.
  Port.Answers = {AnswerNo};
  F.BtnReloadClick();
  EXPECT_EQ(TakeDialogs(), std::vector<std::string>{"Changes will be lost. Revert changes?"});
  GoTo(1);
  EXPECT_EQ(F.mtMsgMessage->AsString(), "pending");
  Port.Answers = {AnswerYes};
  F.BtnReloadClick();
  GoTo(1);
  EXPECT_EQ(F.mtMsgMessage->AsString(), "one");
  EXPECT_FALSE(F.Modified());
  EXPECT_FALSE(Update.Visible);
  EXPECT_FALSE(Reload.Visible);
}

// Quit and the system close ask the same question: the unsaved one whenever a change would be
// lost, a row in edit with a typed text or a picked colour included.
TEST_F(MainFormTest, QuitAsksTheQuestionThatFitsWhatWouldBeLost) {
  TForm1& F = Start({{1, "one"}});
  const std::string Plain = "Really quit?", Unsaved = "There is unsaved changes. Really quit?";
  const struct {
    const char* Case;
    std::function<void()> Change;
    std::string Asked;
  } Cases[] = {
      {"nothing changed", [] {}, Plain},
      {"a row in edit with nothing changed", [&] { F.mtMsg.Edit(); }, Plain},
      {"a typed text not posted",
       [&] {
         F.mtMsg.Edit();
         F.mtMsgMessage->SetAsString("typed");
       },
       Unsaved},
      {"a picked colour not posted",
       [&] {
         Colors.Answers = {0x123456};
         bool Handled = false;
         F.qzDBGridEh1Columns1EditButtonClick(Handled);
       },
       Unsaved},
  };
  for (const auto& Case : Cases) {
    Case.Change();
    bool CanClose = true;
    Port.Answers = {AnswerNo};
    F.FormCloseQuery(CanClose);
    EXPECT_FALSE(CanClose) << Case.Case;
    EXPECT_EQ(TakeDialogs(), std::vector<std::string>{Case.Asked}) << Case.Case;
    if (Case.Asked == Unsaved) {
      EXPECT_TRUE(F.mtMsg.Modified()) << "the change is kept";
    }
    F.mtMsg.Cancel();
  }

  F.mtMsg.Edit();
  F.mtMsgMessage->SetAsString("changed");
  F.mtMsg.Post();
  bool CanClose = false;
  Port.Answers = {AnswerYes};
  F.FormCloseQuery(CanClose);
  EXPECT_TRUE(CanClose);
  EXPECT_EQ(TakeDialogs(), std::vector<std::string>{Unsaved});
}

// A text the grid refused reaches no field: quitting asks whether to discard it, and only then
// about what else would be lost.
TEST_F(MainFormTest, QuitWithARefusedTextAsksToDiscardIt) {
  const std::string Discard =
      "The text typed into the cell was refused and is not in the table. Discard it and quit?";
  const struct {
    const char* Case;
    bool OtherChange;
    std::vector<int32_t> Answers;
    bool CanClose;
    int Discards;
    std::vector<std::string> Asked;
  } Cases[] = {
      {"kept", false, {AnswerNo}, false, 0, {Discard}},
      {"discarded, nothing else to lose", false, {AnswerYes}, true, 1, {Discard}},
      {"discarded, a posted change asked about",
       true,
       {AnswerYes, AnswerNo},
       false,
       1,
       {Discard, "There is unsaved changes. Really quit?"}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Case);
    TForm1& F = Start({{1, "one"}, {2, "two"}});
    if (Case.OtherChange) {
      F.mtMsg.Edit();
      F.mtMsgMessage->SetAsString("posted");
      F.mtMsg.Post();
    }
    Grid.Refused = true;
    Grid.Discards = 0;
    Port.Answers.assign(Case.Answers.begin(), Case.Answers.end());
    bool CanClose = !Case.CanClose;
    F.FormCloseQuery(CanClose);
    EXPECT_EQ(CanClose, Case.CanClose);
    EXPECT_EQ(Grid.Discards, Case.Discards);
    EXPECT_EQ(TakeDialogs(), Case.Asked);
    EXPECT_EQ(Port.Shown.size(), 0u);
  }
  EXPECT_EQ(Port.Answers.size(), 0u);
}

// A Revert that cannot read its file shows why and keeps the window, the table, the user's
// edits and the flag; only the load at start ends the program.
TEST_F(MainFormTest, AFailedRevertKeepsTheTableTheEditsAndTheProgram) {
  TForm1& F = Start({{1, "one", 4}, {2, "two", 5}, {3, "three", 4}});
  const std::string Good = FileBytes({{1, "one", 4}, {2, "two", 5}, {3, "three", 4}});
  GoTo(2);
  F.mtMsg.Edit();
  F.mtMsgMessage->SetAsString("edited");
  F.mtMsg.Post();
  const struct {
    const char* Case;
    std::function<void()> Break;
  } Cases[] = {
      {"the file is gone", [] { std::filesystem::remove(DefaultMsgFileName); }},
      {"the file breaks off",
       [&] { test::WriteFileBytes(DefaultMsgFileName, Good.substr(0, Good.size() - 30)); }},
      {"the count is negative",
       [] {
         test::WriteFileBytes(DefaultMsgFileName, test::Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
       }},
  };
  for (const auto& Case : Cases) {
    Case.Break();
    Port.Answers = {AnswerYes, AnswerYes};  // "Revert changes?", then an error's "ОК"
    try {
      F.BtnReloadClick();
      ADD_FAILURE() << Case.Case << ": no error";
    } catch (const std::exception&) {
    }
    Port.Answers.clear();
    TakeDialogs();
    EXPECT_EQ(App.HaltCount, 0) << Case.Case;
    EXPECT_TRUE(F.mtMsg.Active()) << Case.Case;
    EXPECT_EQ(RowIds(), (std::vector<int32_t>{1, 2, 3})) << Case.Case;
    GoTo(2);
    EXPECT_EQ(F.mtMsgMessage->AsString(), "edited") << Case.Case;
    EXPECT_EQ(F.KeptRecords().Count(), 3u) << Case.Case;
    EXPECT_EQ(F.GroupSet().Count(), 2) << Case.Case;
    EXPECT_TRUE(F.Modified()) << Case.Case;
    EXPECT_TRUE(Update.Visible && Reload.Visible) << Case.Case;
  }
  // Once the file is back, Revert reads it.
  test::WriteFileBytes(DefaultMsgFileName, Good);
  Port.Answers = {AnswerYes};
  F.BtnReloadClick();
  GoTo(2);
  EXPECT_EQ(F.mtMsgMessage->AsString(), "two");
  EXPECT_FALSE(F.Modified());
}

// A file that cannot be read at start still leaves a window to work in: an open table that
// searches and imports, and Revert to read the file again once it is mended.
TEST_F(MainFormTest, AFileUnreadableAtStartLeavesAnOpenTableAndRevertAtHand) {
  for (const std::string& Bytes : {std::string(), test::Bytes({0xFF, 0xFF, 0xFF, 0xFF})}) {
    test::WriteFileBytes(DefaultMsgFileName, Bytes);
    EXPECT_THROW(Create(), Exception) << Bytes.size();
    TForm1& F = *Form;
    EXPECT_TRUE(F.mtMsg.Active());
    EXPECT_TRUE(F.mtMsg.IsEmpty());
    EXPECT_FALSE(F.LoadComplete());
    EXPECT_TRUE(Reload.Visible) << "Revert stays until a load succeeds";
    EXPECT_FALSE(Update.Visible);

    Search.Value = "x";
    F.SearchNext();
    EXPECT_EQ(App.Messages, std::vector<std::string>{"Not found"});
    App.Messages.clear();

    test::WriteFileBytes("export.txt", "h\r\n7\t\tseven\t\t00\t00\tFF\r\n");
    Open.Answers = {std::string("export.txt")};
    Port.Answers = {ButtonResultBase};  // both
    F.btnImportClick();
    EXPECT_EQ(F.LastImport().Unmatched, 1);

    WriteMsgFileNamed(DefaultMsgFileName, {{7, "seven"}});
    Port.Answers = {AnswerYes};  // the import set the flag
    F.BtnReloadClick();
    EXPECT_EQ(RowIds(), std::vector<int32_t>{7});
    EXPECT_TRUE(F.LoadComplete());
    EXPECT_FALSE(Reload.Visible);
    TakeDialogs();
  }
}

TEST_F(MainFormTest, TheTableRefusesToInsertOrDeleteOutsideALoad) {
  TForm1& F = Start({{1, "one"}});
  EXPECT_THROW(F.mtMsg.Append(), EAbort);
  EXPECT_THROW(F.mtMsg.Insert(), EAbort);
  EXPECT_THROW(F.mtMsg.Delete(), EAbort);
  EXPECT_EQ(RowIds(), std::vector<int32_t>{1});
}

}  // namespace
}  // namespace vellum
