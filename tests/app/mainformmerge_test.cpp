// Merge new edition in the editor: the table's saved and unsaved edits carried onto a new
// edition, the result as the table without a file of its own, the BASE that would drop the
// saved edits refused, and the conflicts gone through and settled.
#include "app/mainform.h"
#include "mainformfixture.h"

namespace vellum {
namespace {

using test::MainFormTest;
using test::TTestRecord;

class MainFormMergeTest : public MainFormTest {
 protected:
  void Post(int32_t Id, const std::string& Message) {
    GoTo(Id);
    Form->mtMsg.Edit();
    Form->mtMsgMessage->SetAsString(Message);
    Form->mtMsg.Post();
  }
  std::string MessageOf(int32_t Id) {
    GoTo(Id);
    return Form->mtMsgMessage->AsString();
  }
  // The table's messages in ID order.
  std::vector<std::string> Messages() {
    std::vector<std::string> Texts;
    for (Form->mtMsg.First(); !Form->mtMsg.Eof(); Form->mtMsg.Next())
      Texts.push_back(Form->mtMsgMessage->AsString());
    return Texts;
  }
  // Merges from the menu; SaveAs answers the question for the merged table's file (nullopt:
  // the user cancels).
  void Merge(std::optional<std::string> SaveAs = std::nullopt) {
    CompareFiles.Answers = {"base.dat", "theirs.dat"};
    Save.Answers = {SaveAs};
    Form->actMergeExecute();
  }
};

// The edits saved in the open file and those not yet saved both reach the new edition, which
// keeps its own changes; the result is the table, modified, with an empty history and the new
// edition as its reference, and Save asks for a name that is neither input.
TEST_F(MainFormMergeTest, TheTablesEditsAreCarriedOntoTheNewEdition) {
  WriteMsgFileNamed("base.dat", {{1, "One"}, {2, "Two"}, {3, "Three"}});
  WriteMsgFileNamed("theirs.dat", {{1, "One"}, {2, "Two, reworded"}, {3, "Three"}, {4, "Four", 5}});
  Start({{1, "Uno"}, {2, "Two"}, {3, "Three"}});
  Post(3, "Tres");
  const std::string Theirs = test::ReadFileBytes("theirs.dat");
  const std::string Loaded = test::ReadFileBytes(DefaultMsgFileName);
  Merge();
  EXPECT_EQ(CompareFiles.Titles.size(), 2u) << "one title for BASE, one for THEIRS";
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Uno", "Two, reworded", "Tres", "Four"}));
  EXPECT_TRUE(Form->Modified());
  EXPECT_FALSE(Form->CanUndo());
  EXPECT_FALSE(Form->HasSaveTarget());
  EXPECT_TRUE(Form->GroupSet().Contains(5)) << "the groups are the result's";
  EXPECT_EQ(Form->ReferenceFileName(), "theirs.dat");
  EXPECT_EQ(Form->ConflictCount(), 0u);
  ASSERT_EQ(Save.Presets.size(), 1u) << "the merged table's file is asked for at once";
  EXPECT_EQ(Save.Presets.back(), "dec-systemmsg-e-merged.dat");
  EXPECT_EQ(Status.Message(),
            "Merged: 4 records, 2 taken from mine, 0 conflicts; not saved yet: until Save As "
            "names a file, a crash loses the merge");
  EXPECT_EQ(Status.Texts.at(TStatusSection::ssCompare),
            "Against the reference: 2 changed, 0 new, 0 missing");

  // Save has no file to write in place: it asks, offering a new name.
  Save.Answers = {std::nullopt};
  Form->actSaveExecute();
  ASSERT_EQ(Save.Presets.size(), 2u);
  EXPECT_EQ(Save.Presets.back(), "dec-systemmsg-e-merged.dat");
  EXPECT_EQ(test::ReadFileBytes(DefaultMsgFileName), Loaded);
  Save.Answers = {"merged.dat"};
  Port.Answers = {test::AnswerYes};
  Form->btnUpdateClick();
  EXPECT_EQ(Form->FileName(), "merged.dat");
  EXPECT_TRUE(Form->HasSaveTarget());
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(test::ReadFileBytes("theirs.dat"), Theirs);
  EXPECT_EQ(test::ReadFileBytes(DefaultMsgFileName), Loaded);
  TqzMemStream S;
  S.LoadFromFile("merged.dat");
  std::vector<TMsg> Msgs;
  ReadMsgFile(S, Msgs);
  ASSERT_EQ(Msgs.size(), 4u);
  EXPECT_EQ(Msgs[0].Message, "Uno");
  EXPECT_EQ(Msgs[2].Message, "Tres");
  EXPECT_EQ(Msgs[3].Group, 5);
}

// The merged table is held only in memory, and the journal keeps nothing of the merge: its file
// is asked for at once, and given one the table is saved there, a file of its own to save in
// place, the inputs untouched.
TEST_F(MainFormMergeTest, TheMergedTableIsSavedAtOnceWhereTheUserSays) {
  WriteMsgFileNamed("base.dat", {{1, "One"}, {2, "Two"}});
  WriteMsgFileNamed("theirs.dat", {{1, "One"}, {2, "Two, reworded"}, {3, "Three"}});
  Start({{1, "Uno"}, {2, "Two"}});
  Post(1, "Un");
  const std::string Loaded = test::ReadFileBytes(DefaultMsgFileName);
  const std::string Theirs = test::ReadFileBytes("theirs.dat");
  Merge("merged.dat");
  EXPECT_EQ(Form->FileName(), "merged.dat");
  EXPECT_TRUE(Form->HasSaveTarget());
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(Status.Message(),
            "Merged: 3 records, 1 taken from mine, 0 conflicts; saved as merged.dat");
  TqzMemStream S;
  S.LoadFromFile("merged.dat");
  std::vector<TMsg> Msgs;
  ReadMsgFile(S, Msgs);
  ASSERT_EQ(Msgs.size(), 3u);
  EXPECT_EQ(Msgs[0].Message, "Un") << "the unsaved edit made before the merge";
  EXPECT_EQ(Msgs[1].Message, "Two, reworded");
  EXPECT_EQ(test::ReadFileBytes(DefaultMsgFileName), Loaded);
  EXPECT_EQ(test::ReadFileBytes("theirs.dat"), Theirs);

  // Saved in place from now on.
  Post(3, "Trois");
  Form->actSaveExecute();
  EXPECT_EQ(Save.Presets.size(), 1u) << "no second question";
  EXPECT_FALSE(Form->Modified());
  EXPECT_NE(test::ReadFileBytes("merged.dat").find("Trois"), std::string::npos);
}

// A BASE identical to the open file would take its saved edits for the game's and drop them:
// refused with the reason, as is a THEIRS that cannot be read; the table stays as it was.
TEST_F(MainFormMergeTest, ABaseIdenticalToTheOpenFileAndABrokenEditionAreRefused) {
  Start({{1, "Uno"}, {2, "Two"}});
  test::WriteFileBytes("base.dat", test::ReadFileBytes(DefaultMsgFileName));
  WriteMsgFileNamed("good.dat", {{1, "One"}, {2, "Two"}});
  const std::string Good = test::ReadFileBytes("good.dat");
  test::WriteFileBytes("broken.dat", Good.substr(0, Good.size() / 2));
  Post(2, "Dos");
  const struct {
    const char* Base;
    const char* Theirs;
    const char* Reason;
  } Cases[] = {{"base.dat", "good.dat", "would take the edits saved in it"},
               {"good.dat", "broken.dat", "broken.dat"},
               {"good.dat", "missing.dat", "missing.dat"}};
  for (const auto& C : Cases) {
    try {
      Form->MergeEdition(C.Base, C.Theirs);
      ADD_FAILURE() << C.Base << " and " << C.Theirs << " were merged";
    } catch (const Exception& E) {
      EXPECT_NE(E.Message().find(C.Reason), std::string::npos) << E.Message();
    }
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Uno", "Dos"}));
    EXPECT_TRUE(Form->CanUndo());
    EXPECT_TRUE(Form->HasSaveTarget());
    EXPECT_FALSE(Form->HasReference());
  }
}

// Conflicts are marked and gone through; Use mine and Use theirs set the conflicting fields, one
// undo step each; a conflict of a removed record is listed but cannot be settled here.
TEST_F(MainFormMergeTest, ConflictsAreMarkedAndSettledOneStepEach) {
  WriteMsgFileNamed("base.dat", {{1, "One"}, {2, "Two", 1, 0xFFFFFF}, {3, "Three"}, {4, "Four"}});
  WriteMsgFileNamed("theirs.dat", {{1, "One, theirs"}, {2, "Two", 1, 0x00FF00}, {4, "Four"}});
  Start({{1, "One, mine"}, {2, "Two", 1, 0xFFFFFF}, {3, "Three, mine"}, {4, "Four"}});
  GoTo(2);
  Form->mtMsg.Edit();
  Form->mtMsgColor->SetAsInteger(0x0000FF);
  Form->mtMsg.Post();
  Merge();
  ASSERT_EQ(Form->ConflictCount(), 3u);
  EXPECT_EQ(Form->ConflictText(0), "ID 1/1 Message: changed on both sides");
  EXPECT_EQ(Form->ConflictText(1), "ID 2/1 Color: changed on both sides");
  EXPECT_EQ(Form->ConflictText(2), "ID 3/1: removed in theirs, changed in mine");
  EXPECT_TRUE(Form->ConflictSettlable(0));
  EXPECT_FALSE(Form->ConflictSettlable(2));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"One, theirs", "Two", "Four"}));
  GoTo(1);
  int32_t Background = 0;
  Form->CompareCellParams(Form->mtMsgID->FieldName(), Form->mtMsg.RecNo(), Background);
  EXPECT_EQ(Background, ConflictRowBackground);
  EXPECT_EQ(Form->CompareCellNote(Form->mtMsgID->FieldName(), Form->mtMsg.RecNo()),
            "Conflict: ID 1/1 Message: changed on both sides\nThe same as the reference");

  Form->GoToConflict(0);
  EXPECT_EQ(Form->mtMsgID->AsInteger(), 1);
  EXPECT_EQ(Status.Message(), "Conflict 1 of 3: ID 1/1 Message: changed on both sides");
  Form->UseMine();
  EXPECT_EQ(MessageOf(1), "One, mine");
  EXPECT_EQ(Form->ConflictText(0), "ID 1/1 Message: changed on both sides; mine used");
  EXPECT_EQ(Form->UndoCaption(), "Undo using mine for ID 1");
  Form->NextConflict();
  EXPECT_EQ(Form->mtMsgID->AsInteger(), 2);
  Form->UseMine();
  EXPECT_EQ(Form->mtMsgColor->AsInteger(), 0x0000FF);
  EXPECT_EQ(Form->mtMsgMessage->AsString(), "Two") << "only the field in conflict";
  Form->UseTheirs();
  GoTo(2);
  EXPECT_EQ(Form->mtMsgColor->AsInteger(), 0x00FF00);
  Form->NextConflict();
  EXPECT_THROW(Form->UseMine(), Exception);
  Form->NextConflict();
  EXPECT_EQ(Form->CurrentConflict(), 0u) << "wrapping around";

  Form->Undo();
  Form->Undo();
  Form->Undo();
  EXPECT_EQ(MessageOf(1), "One, theirs");
  EXPECT_FALSE(Form->CanUndo());
}

// Use theirs takes THEIRS's values whatever reference is open since: another edition compared
// after the merge, or none.
TEST_F(MainFormMergeTest, UseTheirsKeepsToTheirsAfterAnotherReference) {
  WriteMsgFileNamed("base.dat", {{1, "One"}, {2, "Two"}});
  WriteMsgFileNamed("theirs.dat", {{1, "One, theirs"}, {2, "Two"}});
  WriteMsgFileNamed("other.dat", {{1, "One, other"}, {2, "Two, other"}});
  Start({{1, "One, mine"}, {2, "Two"}});
  Merge();
  ASSERT_EQ(Form->ConflictCount(), 1u);
  Form->GoToConflict(0);
  Form->UseMine();
  Form->CompareWith("other.dat");
  Form->GoToConflict(0);
  Form->UseTheirs();
  EXPECT_EQ(MessageOf(1), "One, theirs");
  Form->UseMine();
  Form->CloseReference();
  Form->GoToConflict(0);
  Form->UseTheirs();
  EXPECT_EQ(MessageOf(1), "One, theirs");
}

}  // namespace
}  // namespace vellum
