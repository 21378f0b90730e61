// Update with backup.
#include "app/mainform.h"

#include <cerrno>

#include "mainformfixture.h"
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
  EXPECT_EQ(Form->FileName(), "new.dat");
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

TEST_F(MainFormUpdateTest, AfterAPartialLoadTheRecordsReadAreWrittenWithAMatchingCount) {
  std::string Bytes = FileBytes({{5, "five"}, {6, "six"}, {7, "seven"}});
  test::WriteFileBytes(DefaultMsgFileName, Bytes.substr(0, Bytes.size() - 30));
  EXPECT_THROW(Create(), EReadError);
  SetMessage(6, "SIX");
  UpdateTo("partial.dat");
  std::vector<TMsg> Msgs = ReadBack("partial.dat");
  ASSERT_EQ(Msgs.size(), 2u);
  EXPECT_EQ(Msgs[0].Message, "five");
  EXPECT_EQ(Msgs[1].Message, "SIX");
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
  UpdateTo(DefaultMsgFileName);
  std::vector<TMsg> Back = ReadBack(DefaultMsgFileName);
  EXPECT_EQ(Back[0].Message, std::string(1500, 'x'));
  EXPECT_EQ(Back[1].Message, "short now");
}

}  // namespace
}  // namespace vellum
