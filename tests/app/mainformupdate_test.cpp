// Update with backup.
#include "app/mainform.h"

#include <cerrno>

#include "mainformfixture.h"
#include "rtl/codepage.h"
#include "rtl/exception.h"

namespace vellum {
namespace {

using test::AnswerYes;
using test::MainFormTest;

class MainFormUpdateTest : public MainFormTest {
 protected:
  // Edits the row of Id and posts it.
  void SetMessage(int32_t Id, const std::string& Text) {
    GoTo(Id);
    Form->mtMsg.Edit();
    Form->mtMsgMessage->SetAsString(Text);
    Form->mtMsg.Post();
  }
  std::vector<TMsg> ReadBack(const std::string& Name) {
    TqzMemStream S;
    S.LoadFromFile(Name);
    std::vector<TMsg> Msgs;
    ReadMsgFile(S, Msgs);
    return Msgs;
  }
  // Runs an update that the user confirms with Name.
  void UpdateTo(const std::string& Name) {
    Save.Answers = {Name};
    Port.Answers.push_back(AnswerYes);  // the success message
    Form->btnUpdateClick();
  }
};

TEST_F(MainFormUpdateTest, RecordsGoOutInFileOrderEachWithItsOwnRow) {
  Start({{30, "thirty", 1, 0x010203}, {10, "ten a"}, {20, "twenty"}, {10, "ten b"}});
  SetMessage(20, "TWENTY");
  GoTo(30);
  Form->mtMsg.Edit();
  Form->mtMsgGroup->SetAsInteger(1);
  Form->mtMsgColor->SetAsInteger(0x0A0B0C);
  Form->mtMsg.Post();
  // The first row with ID 10 is the later record ("ten b").
  Form->mtMsg.First();
  Form->mtMsg.Edit();
  Form->mtMsgMessage->SetAsString("ten B");
  Form->mtMsg.Post();

  UpdateTo(DefaultMsgFileName);
  std::vector<TMsg> Msgs = ReadBack(DefaultMsgFileName);
  ASSERT_EQ(Msgs.size(), 4u);
  EXPECT_EQ(Msgs[0].ID, 30);
  EXPECT_EQ(ColorFromBytes(Msgs[0].ColorBytes), 0x0A0B0C);
  EXPECT_EQ(Msgs[1].Message, "ten a");
  EXPECT_EQ(Msgs[2].Message, "TWENTY");
  EXPECT_EQ(Msgs[3].Message, "ten B");
  EXPECT_EQ(Msgs[3].AuxInt, 30) << "carried fields come from the kept record";
  EXPECT_EQ(Msgs[3].AuxText1, "aux10");
  EXPECT_FALSE(Form->Modified());
  EXPECT_FALSE(Update.Visible);
  EXPECT_EQ(Save.Presets, std::vector<std::string>{DefaultMsgFileName});
  EXPECT_EQ(TakeDialogs(),
            std::vector<std::string>{"File dec-systemmsg-e.dat successfully updated. Encrypt it "
                                     "with l2encdec and put back to game system folder renamed "
                                     "as systemmsg-e.dat."});
}

TEST_F(MainFormUpdateTest, AnUneditedUpdateGivesTheSameBytes) {
  std::string Bytes = FileBytes({{3, "c"}, {1, "a"}, {2, std::string(2000, 'L')}});
  test::WriteFileBytes(DefaultMsgFileName, Bytes);
  Create();
  UpdateTo(DefaultMsgFileName);
  EXPECT_EQ(test::ReadFileBytes(DefaultMsgFileName), Bytes);
}

TEST_F(MainFormUpdateTest, SameNameTwiceThenANewName) {
  std::string Original = FileBytes({{1, "one"}});
  test::WriteFileBytes(DefaultMsgFileName, Original);
  Create();
  SetMessage(1, "first");
  UpdateTo(DefaultMsgFileName);
  std::string First = test::ReadFileBytes(DefaultMsgFileName);
  EXPECT_EQ(test::ReadFileBytes(std::string(DefaultMsgFileName) + ".bak"), Original);
  SetMessage(1, "second");
  UpdateTo(DefaultMsgFileName);
  EXPECT_EQ(test::ReadFileBytes(std::string(DefaultMsgFileName) + ".bak"), First);

  SetMessage(1, "third");
  UpdateTo("other.dat");
  EXPECT_EQ(Form->FileName(), "other.dat");
  EXPECT_FALSE(std::filesystem::exists("other.dat.bak"));
  EXPECT_EQ(ReadBack("other.dat")[0].Message, "third");
  // Revert reloads from the new name.
  SetMessage(1, "fourth");
  Port.Answers = {AnswerYes};
  Form->BtnReloadClick();
  EXPECT_EQ(Form->mtMsgMessage->AsString(), "third");
}

TEST_F(MainFormUpdateTest, CancelledSaveDialogChangesNothing) {
  Start({{1, "one"}});
  SetMessage(1, "changed");
  Save.Answers = {std::nullopt};
  Form->btnUpdateClick();
  EXPECT_TRUE(Form->Modified());
  EXPECT_EQ(ReadBack(DefaultMsgFileName)[0].Message, "one");
}

TEST_F(MainFormUpdateTest, TheCursorStaysOnItsRecordNumberAndAPickedColourIsPosted) {
  Start({{1, "one"}, {2, "two"}, {3, "three"}});
  GoTo(2);
  Colors.Answers = {0x00FF00};
  bool Handled;
  Form->qzDBGridEh1Columns1EditButtonClick(Handled);
  UpdateTo(DefaultMsgFileName);
  EXPECT_EQ(Form->mtMsg.RecNo(), 2);
  EXPECT_EQ(Form->mtMsg.State(), dsBrowse);
  EXPECT_EQ(ColorFromBytes(ReadBack(DefaultMsgFileName)[1].ColorBytes), 0x00FF00);
}

TEST_F(MainFormUpdateTest, ARefusedPendingChangeStopsTheUpdateBeforeAnythingIsWritten) {
  Start({{1, "one"}});
  SetMessage(1, "posted");
  Form->mtMsg.Edit();
  Form->mtMsgGroup->SetAsInteger(77);
  Save.Answers = {std::string("new.dat")};
  Port.Answers = {AnswerYes};  // "Invalid group."
  EXPECT_THROW(Form->btnUpdateClick(), EAbort);
  EXPECT_EQ(TakeDialogs(), std::vector<std::string>{"Invalid group."});
  EXPECT_FALSE(std::filesystem::exists("new.dat"));
  EXPECT_TRUE(Form->Modified());
  EXPECT_EQ(Form->FileName(), DefaultMsgFileName) << "nothing was saved under the new name";
}

// The file layer fails at the chosen step.
class TFailingStore : public TFileStore {
 public:
  enum class TStep { None, Create, Write, FinalRename } Step = TStep::None;
  bool WriteNewFile(const std::string& FileName, const TMemoryStream& Content,
                    const TFileFacts& Like) override {
    if (Step == TStep::Create) {
      errno = EACCES;
      return false;
    }
    if (!TFileStore::WriteNewFile(FileName, Content, Like)) return false;
    errno = ENOSPC;
    return Step != TStep::Write;
  }
  bool RenameFile(const std::string& From, const std::string& To) override {
    if (Step == TStep::FinalRename && From.ends_with(".tmp") && !To.ends_with(".bak")) {
      errno = EACCES;
      return false;
    }
    return TFileStore::RenameFile(From, To);
  }
};

TEST_F(MainFormUpdateTest, AFailedSaveKeepsFilesAndTheModifiedFlag) {
  for (auto Step : {TFailingStore::TStep::Create, TFailingStore::TStep::Write,
                    TFailingStore::TStep::FinalRename}) {
    TFailingStore Failing;
    FileStore = &Failing;
    std::string Original = FileBytes({{1, "one"}});
    test::WriteFileBytes(DefaultMsgFileName, Original);
    test::WriteFileBytes(std::string(DefaultMsgFileName) + ".bak", "old backup");
    Create();
    SetMessage(1, "changed");
    Failing.Step = Step;
    Save.Answers = {std::string(DefaultMsgFileName)};
    EXPECT_THROW(Form->btnUpdateClick(), EStreamError);
    EXPECT_TRUE(Form->Modified());
    EXPECT_TRUE(Update.Visible);
    EXPECT_EQ(test::ReadFileBytes(DefaultMsgFileName), Original);
    size_t Files = std::distance(std::filesystem::directory_iterator("."), {});
    if (Step == TFailingStore::TStep::FinalRename) {
      EXPECT_EQ(test::ReadFileBytes(std::string(DefaultMsgFileName) + ".bak"), Original)
          << "the previous file became the backup before the rename";
      EXPECT_EQ(Files, 2u) << "no temporary file is left";
    } else {
      EXPECT_EQ(test::ReadFileBytes(std::string(DefaultMsgFileName) + ".bak"), "old backup");
      EXPECT_EQ(Files, 2u) << "no temporary file is left";
    }
    Form.reset();
  }
}

// A wide message in Cyrillic: under windows-1251 it opens as its letters, an edit in Cyrillic
// goes in, and both are saved as those letters; under windows-1252, which lacks them, the
// message shows "?" and is written back in its original form while unedited.
TEST_F(MainFormUpdateTest, CyrillicWideStringsSurviveUnderEitherCodePage) {
  std::string File = FileBytes({{1, "@@@"}, {2, "two"}});
  const std::string Narrow = test::Bytes({0x04, '@', '@', '@', 0});
  const std::string Wide =  // "Жук", wide, with its terminator
      test::Bytes({0x84, 0x16, 0x04, 0x43, 0x04, 0x3A, 0x04, 0, 0});
  File.replace(File.find(Narrow), Narrow.size(), Wide);
  {
    test::TCodePageScope Pinned("windows-1251");
    test::WriteFileBytes(DefaultMsgFileName, File);
    Create();
    GoTo(1);
    EXPECT_EQ(AnsiToUtf8(Form->mtMsgMessage->AsString()), "Жук");
    SetMessage(2, Utf8ToAnsiStrict("Мир"));
    UpdateTo("saved.dat");
    std::vector<TMsg> Msgs = ReadBack("saved.dat");
    EXPECT_EQ(AnsiToUtf8(Msgs[0].Message), "Жук");
    EXPECT_EQ(AnsiToUtf8(Msgs[1].Message), "Мир");
    Form.reset();
  }
  test::TCodePageScope Pinned("windows-1252");
  test::WriteFileBytes(DefaultMsgFileName, File);
  Create();
  GoTo(1);
  EXPECT_EQ(Form->mtMsgMessage->AsString(), "???");
  SetMessage(2, "edited");
  UpdateTo("latin.dat");
  const std::string Saved = test::ReadFileBytes("latin.dat");
  EXPECT_NE(Saved.find(Wide), std::string::npos) << "the wide original is written back";
}

// A save to a folder that does not exist fails; the file the user had stays current, so that
// Revert reads it rather than the name that was never written.
TEST_F(MainFormUpdateTest, AFailedSaveLeavesTheCurrentFileAsItWas) {
  Start({{1, "one"}, {2, "two"}});
  SetMessage(2, "changed");
  Save.Answers = {std::string("no-such-folder/x.dat")};
  EXPECT_THROW(Form->btnUpdateClick(), EStreamError);
  EXPECT_EQ(Form->FileName(), DefaultMsgFileName);
  EXPECT_TRUE(Form->Modified());
  Port.Answers = {AnswerYes};  // "Revert changes?"
  Form->BtnReloadClick();
  EXPECT_TRUE(TakeDialogs() == std::vector<std::string>{"Changes will be lost. Revert changes?"});
  EXPECT_EQ(App.HaltCount, 0);
  GoTo(2);
  EXPECT_EQ(Form->mtMsgMessage->AsString(), "two");
  // The next update offers the current file again.
  Save.Answers = {std::nullopt};
  Form->btnUpdateClick();
  EXPECT_EQ(Save.Presets.back(), DefaultMsgFileName);
}

// Ctrl+S saves only what would be lost: with nothing changed it does nothing, a changed row in
// edit is posted and saved, and a row its rule refuses stops it before the save dialog.
TEST_F(MainFormUpdateTest, TheUpdateKeySavesOnlyUnsavedChangesPostingThePendingRowFirst) {
  Start({{1, "one"}, {2, "two"}});
  Form->actUpdateExecute();
  EXPECT_TRUE(Save.Presets.empty());

  GoTo(2);
  Form->mtMsg.Edit();
  Form->mtMsgGroup->SetAsInteger(7);  // no record has group 7
  Port.Answers = {AnswerYes};         // "Invalid group."
  EXPECT_THROW(Form->actUpdateExecute(), EAbort);
  EXPECT_TRUE(Save.Presets.empty());
  Form->mtMsg.Cancel();

  Form->mtMsg.Edit();
  Form->mtMsgMessage->SetAsString("pending");
  Save.Answers = {std::string(DefaultMsgFileName)};
  Port.Answers = {AnswerYes};  // the success message
  Form->actUpdateExecute();
  EXPECT_EQ(Save.Presets.size(), 1u);
  EXPECT_EQ(ReadBack(DefaultMsgFileName)[1].Message, "pending");
  EXPECT_FALSE(Form->Modified());
  Form->actUpdateExecute();
  EXPECT_EQ(Save.Presets.size(), 1u) << "nothing left to save";
}

// The window's title names the current file and marks unsaved changes: it is told at start, on
// every change of the flag and when an update makes another file current, and never of a file
// that a failed save did not write.
TEST_F(MainFormUpdateTest, TheWindowIsToldTheCurrentFileAndTheModifiedFlag) {
  Start({{1, "one"}, {2, "two"}});
  EXPECT_EQ(Window.FileName, DefaultMsgFileName);
  EXPECT_FALSE(Window.Modified);
  SetMessage(2, "changed");
  EXPECT_TRUE(Window.Modified);

  Save.Answers = {std::string("no-such-folder/x.dat")};
  EXPECT_THROW(Form->btnUpdateClick(), EStreamError);
  EXPECT_EQ(Window.FileName, DefaultMsgFileName);
  EXPECT_TRUE(Window.Modified);

  UpdateTo("copy.dat");
  EXPECT_EQ(Window.FileName, "copy.dat");
  EXPECT_FALSE(Window.Modified);
  SetMessage(1, "again");
  EXPECT_TRUE(Window.Modified);
  Port.Answers = {AnswerYes};  // "Revert changes?"
  Form->BtnReloadClick();
  EXPECT_EQ(Window.FileName, "copy.dat");
  EXPECT_FALSE(Window.Modified);
}

TEST_F(MainFormUpdateTest, AfterAPartialLoadTheUpdateAsksFirstWithNoTheDefault) {
  std::string Bytes = FileBytes({{5, "five"}, {6, "six"}, {7, "seven"}});
  test::WriteFileBytes(DefaultMsgFileName, Bytes.substr(0, Bytes.size() - 30));
  EXPECT_THROW(Create(), EReadError);
  EXPECT_FALSE(Form->LoadComplete());
  SetMessage(6, "SIX");
  TakeDialogs();

  // "Нет": nothing is written, not even asked for a name; the original and the flag stay.
  Port.Answers = {test::AnswerNo};
  Form->btnUpdateClick();
  ASSERT_EQ(Port.Shown.size(), 1u);
  EXPECT_EQ(Port.Shown[0].Text,
            "The file was read only in part: 2 of 3 records. Saving keeps only those 2. Save "
            "anyway?");
  EXPECT_EQ(Port.Shown[0].DefaultIndex, 1) << "\"Нет\" is the default";
  Port.Shown.clear();
  EXPECT_TRUE(Save.Presets.empty());
  EXPECT_EQ(test::ReadFileBytes(DefaultMsgFileName), Bytes.substr(0, Bytes.size() - 30));
  EXPECT_FALSE(std::filesystem::exists(std::string(DefaultMsgFileName) + ".bak"));
  EXPECT_TRUE(Form->Modified());

  // "Да": the records read are written, with a count that matches them.
  Port.Answers = {AnswerYes};
  UpdateTo("partial.dat");
  std::vector<TMsg> Msgs = ReadBack("partial.dat");
  ASSERT_EQ(Msgs.size(), 2u);
  EXPECT_EQ(Msgs[0].Message, "five");
  EXPECT_EQ(Msgs[1].Message, "SIX");
}

// Once saved, the table is the file: nothing is left to revert or to warn of.
TEST_F(MainFormUpdateTest, AfterSavingAPartialLoadTheTableIsTheFile) {
  std::string Bytes = FileBytes({{5, "five"}, {6, "six"}, {7, "seven"}});
  test::WriteFileBytes(DefaultMsgFileName, Bytes.substr(0, Bytes.size() - 30));
  EXPECT_THROW(Create(), EReadError);
  ASSERT_TRUE(Reload.Visible);
  Port.Answers = {AnswerYes};  // "read only in part: save anyway?"
  UpdateTo(DefaultMsgFileName);
  EXPECT_TRUE(Form->LoadComplete());
  EXPECT_FALSE(Reload.Visible) << "nothing to revert";
  EXPECT_FALSE(Form->Modified());
  const std::string Saved = test::ReadFileBytes(DefaultMsgFileName);
  const std::string Backup = test::ReadFileBytes(std::string(DefaultMsgFileName) + ".bak");
  TakeDialogs();

  // A second save asks nothing but the name: the backup now holds the first save.
  SetMessage(6, "SIX");
  UpdateTo(DefaultMsgFileName);
  const std::vector<std::string> Shown = TakeDialogs();
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].find("successfully updated"), std::string::npos) << Shown[0];
  EXPECT_EQ(test::ReadFileBytes(std::string(DefaultMsgFileName) + ".bak"), Saved);
  EXPECT_NE(Saved, Backup);
}

// A message the row holds only in part is marked, and a change to it from the cell editor asks
// first whether to cut it ("Нет" the default, and the cell stays); a text past the limit is
// refused, not cut.
TEST_F(MainFormUpdateTest, ChangingAMessageTheRowHoldsInPartAsksBeforeCuttingIt) {
  std::vector<TMsg> Msgs =
      MakeMsgs({{1, std::string(1500, 'x')}, {2, std::string("abc\0def", 7)}, {3, "short"}});
  TqzMemStream S;
  WriteMsgFile(S, Msgs, [&](size_t I) {
    return TMsgRowValues{Msgs[I].Message, Msgs[I].Group, ColorFromBytes(Msgs[I].ColorBytes)};
  });
  S.SaveToFile(DefaultMsgFileName);
  Create();
  EXPECT_NE(Form->CutMessageNote(1).find("1500 characters"), std::string::npos)
      << Form->CutMessageNote(1);
  EXPECT_NE(Form->CutMessageNote(2).find("a zero byte after character 3"), std::string::npos)
      << Form->CutMessageNote(2);
  EXPECT_EQ(Form->CutMessageNote(3), "");
  EXPECT_EQ(Form->CellNote(1, Form->mtMsgID), "") << "only the Message cell is marked";
  EXPECT_EQ(Form->CellNote(1, Form->mtMsgMessage), Form->CutMessageNote(1));

  // "Нет": nothing changes, and the file keeps the whole text.
  GoTo(2);
  Form->mtMsg.Edit();
  Port.Answers = {test::AnswerNo};
  EXPECT_THROW(Form->mtMsgMessage->SetText("Xbc"), EAbort);
  ASSERT_EQ(Port.Shown.size(), 1u);
  EXPECT_NE(Port.Shown[0].Text.find("Change the message of ID 2 and cut the rest?"),
            std::string::npos);
  EXPECT_EQ(Port.Shown[0].DefaultIndex, 1) << "\"Нет\" is the default";
  EXPECT_EQ(Form->mtMsgMessage->AsString(), "abc");
  Form->mtMsg.Cancel();
  TakeDialogs();

  // Past the limit: refused with the sizes, before any question.
  GoTo(3);
  Form->mtMsg.Edit();
  try {
    Form->mtMsgMessage->SetText(std::string(1100, 'z'));
    FAIL() << "refused";
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "A message holds at most 1024 characters; this text has 1100");
  }
  EXPECT_EQ(Form->mtMsgMessage->AsString(), "short");
  Form->mtMsgMessage->SetText(std::string(1024, 'z'));
  Form->mtMsg.Post();

  // "Да": cut, and marked no more.
  GoTo(1);
  Form->mtMsg.Edit();
  Port.Answers = {AnswerYes};
  Form->mtMsgMessage->SetText("now short");
  Form->mtMsg.Post();
  EXPECT_EQ(Form->CutMessageNote(1), "");
  TakeDialogs();
  // Record 2 still holds more than its row: the checks call that an error.
  Port.Answers = {AnswerYes};  // "1 message has errors (first ID 2): save anyway?"
  UpdateTo(DefaultMsgFileName);
  std::vector<TMsg> Back = ReadBack(DefaultMsgFileName);
  EXPECT_EQ(Back[0].Message, "now short");
  EXPECT_EQ(Back[1].Message, std::string("abc\0def", 7)) << "unchanged, kept whole";
  EXPECT_EQ(Back[2].Message, std::string(1024, 'z'));

  // Undone back to the loaded text, the whole message is what a save writes again.
  Form->Undo();
  Form->Undo();
  EXPECT_NE(Form->CutMessageNote(1), "");
}

TEST_F(MainFormUpdateTest, OriginalFormsSurviveWhileTheRowTextIsUnchanged) {
  std::vector<TMsg> Msgs = MakeMsgs({{1, std::string(1500, 'x')}, {2, std::string(1500, 'y')}});
  TqzMemStream S;
  // Written whole: the messages are longer than the table holds.
  WriteMsgFile(S, Msgs, [&](size_t I) {
    return TMsgRowValues{Msgs[I].Message, Msgs[I].Group, ColorFromBytes(Msgs[I].ColorBytes)};
  });
  S.SaveToFile(DefaultMsgFileName);
  Create();
  SetMessage(2, "short now");
  // Setting the same text again is no change: record 1 keeps its 1500 characters.
  GoTo(1);
  Form->mtMsg.Edit();
  Form->mtMsgMessage->SetAsString(std::string(1024, 'x'));
  Form->mtMsg.Post();
  Port.Answers = {AnswerYes};  // "1 message has errors (first ID 1): save anyway?"
  UpdateTo(DefaultMsgFileName);
  std::vector<TMsg> Back = ReadBack(DefaultMsgFileName);
  EXPECT_EQ(Back[0].Message, std::string(1500, 'x'));
  EXPECT_EQ(Back[1].Message, "short now");
}

}  // namespace
}  // namespace vellum
