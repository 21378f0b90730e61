// The view's order: the rows sorted by a column (then ID, then file order), reversed, or in the
// file's own order; the current row and the filter through a change of order; and every piece of
// work that finds records (edit, import, paste, undo, redo, search, Update) doing under a sorted
// view exactly what it does unsorted.
#include <algorithm>
#include <random>
#include <tuple>

#include "rtl/localecompare.h"

#include "mainformrowsfixture.h"

namespace vellum {
namespace {

using test::AnswerYes;
using test::TTestRecord;

constexpr int32_t ChooseBoth = ButtonResultBase + 0;

std::vector<std::string> Strings(std::initializer_list<const char*> Items) {
  return std::vector<std::string>(Items.begin(), Items.end());
}

// IDs out of order and repeated, messages equal but for case, groups and colours repeated: each
// tie the order has to break.
const std::vector<TTestRecord> Records = {
    {30, "beta", 2, 0x0000FF},  {10, "Alpha", 1, 0x00FF00}, {20, "alpha", 2, 0x0000FF},
    {10, "gamma", 1, 0xFF0000}, {40, "Beta", 1, 0x00FF00},  {20, "alpha", 1, 0x0000FF},
};

class MainFormSortTest : public test::MainFormRowsTest {
 protected:
  // The messages and IDs of the rows in table order, as "message/ID".
  std::vector<std::string> Rows() {
    std::vector<std::string> Texts;
    for (int RecNo = 1; RecNo <= Form->mtMsg.RowCount(); ++RecNo) {
      Variant Id;
      Form->mtMsg.GetRecordValue(RecNo, "ID", Id);
      Texts.push_back(ValuesAt(RecNo).Message + "/" + VarToStr(Id));
    }
    return Texts;
  }
  TField* FieldNamed(const char* Name) { return Form->mtMsg.FieldByName(Name); }
};

// Each column, each direction: the column's values (messages ignoring case), then the ID, then
// file order; descending reverses all of it. File order gives the file back.
TEST_F(MainFormSortTest, EachColumnSortsThenByIdThenByFileOrder) {
  Start(Records);
  EXPECT_EQ(Form->SortField(), Form->mtMsgID);
  EXPECT_EQ(Rows(), Strings({"gamma/10", "Alpha/10", "alpha/20", "alpha/20", "beta/30", "Beta/40"}))
      << "at start, by ID, the later of equal IDs first";
  struct TCase {
    const char* Field;
    bool Descending;
    std::vector<std::string> Expected;
  };
  const TCase Cases[] = {
      {"Message", false, {"Alpha/10", "alpha/20", "alpha/20", "beta/30", "Beta/40", "gamma/10"}},
      {"Message", true, {"gamma/10", "Beta/40", "beta/30", "alpha/20", "alpha/20", "Alpha/10"}},
      {"ID", true, {"Beta/40", "beta/30", "alpha/20", "alpha/20", "gamma/10", "Alpha/10"}},
      {"Group", false, {"Alpha/10", "gamma/10", "alpha/20", "Beta/40", "alpha/20", "beta/30"}},
      // Colours as the table holds them: red 0x0000FF, green 0x00FF00, blue 0xFF0000.
      {"Color", false, {"gamma/10", "Alpha/10", "Beta/40", "alpha/20", "alpha/20", "beta/30"}},
      {"Color", true, {"beta/30", "alpha/20", "alpha/20", "Beta/40", "Alpha/10", "gamma/10"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Field) + (C.Descending ? " descending" : ""));
    Form->SortBy(FieldNamed(C.Field), C.Descending);
    EXPECT_EQ(Form->SortField(), FieldNamed(C.Field));
    EXPECT_EQ(Form->SortDescending(), C.Descending);
    EXPECT_EQ(Rows(), C.Expected);
  }
  Form->SortByFileOrder();
  EXPECT_EQ(Form->SortField(), nullptr);
  EXPECT_EQ(Rows(),
            Strings({"beta/30", "Alpha/10", "alpha/20", "gamma/10", "Beta/40", "alpha/20"}));
  // A load keeps the order the view has.
  Form->SortBy(Form->mtMsgMessage, true);
  Form->BtnReloadClick();
  EXPECT_EQ(Rows(),
            Strings({"gamma/10", "Beta/40", "beta/30", "alpha/20", "alpha/20", "Alpha/10"}));
  EXPECT_THROW(Form->SortBy(nullptr, false), Exception);
}

// The row the user stands on stays current through every change of order, and a row in edit is
// posted first.
TEST_F(MainFormSortTest, TheCurrentRowStaysCurrentAndAnEditIsPostedFirst) {
  Start(Records);
  GoTo(40);
  Form->mtMsg.Edit();
  Form->mtMsgMessage->SetAsString("Aardvark");
  Form->SortBy(Form->mtMsgMessage, false);
  EXPECT_EQ(Form->mtMsg.State(), dsBrowse);
  EXPECT_EQ(Form->mtMsgID->AsInteger(), 40);
  EXPECT_EQ(Form->mtMsg.RecNo(), 1) << "Aardvark sorts first";
  EXPECT_TRUE(Form->CanUndo());
  for (const char* Field : {"Color", "Group", "ID", "Message"}) {
    Form->SortBy(FieldNamed(Field), true);
    EXPECT_EQ(Form->mtMsgMessage->AsString(), "Aardvark") << Field;
  }
  Form->SortByFileOrder();
  EXPECT_EQ(Form->mtMsgMessage->AsString(), "Aardvark");
  EXPECT_EQ(Form->mtMsg.RecNo(), 5);
}

// The filter keeps its rows through a change of order; its list follows the table's order, and
// so does a walk over the rows it shows.
TEST_F(MainFormSortTest, TheFilterShowsItsRowsInTheViewsOrder) {
  Start(Records);
  Form->SetFilterBarText("ALPHA");
  Form->SortBy(Form->mtMsgGroup, true);
  std::vector<std::string> Listed;
  for (int RecNo : *Form->ShownRecNos()) {
    Variant Id;
    Form->mtMsg.GetRecordValue(RecNo, "ID", Id);
    Listed.push_back(ValuesAt(RecNo).Message + "/" + VarToStr(Id));
  }
  EXPECT_EQ(Listed, Strings({"alpha/20", "alpha/20", "Alpha/10"}));
  std::vector<std::string> Walked;
  for (Form->mtMsg.First(); !Form->mtMsg.Eof(); Form->mtMsg.Next())
    Walked.push_back(Form->mtMsgMessage->AsString() + "/" + Form->mtMsgID->AsString());
  EXPECT_EQ(Walked, Listed);
  EXPECT_EQ(Status.Rows(), "3 of 6 rows");
}

// The search goes from row to row in the view's order, forwards and back.
TEST_F(MainFormSortTest, SearchVisitsTheRowsInTheViewsOrder) {
  Start(Records);
  Form->SortBy(Form->mtMsgMessage, true);
  Form->mtMsg.First();  // gamma/10
  Search.Value = "a";
  std::vector<std::string> Visited;
  for (int I = 0; I < 5; ++I) {
    Form->SearchNext();
    Visited.push_back(Form->mtMsgMessage->AsString() + "/" + Form->mtMsgID->AsString());
  }
  EXPECT_EQ(Visited, Strings({"Beta/40", "beta/30", "alpha/20", "alpha/20", "Alpha/10"}));
  Form->SearchPrevious();
  EXPECT_EQ(Form->mtMsgMessage->AsString() + "/" + Form->mtMsgID->AsString(), "alpha/20");
}

// Edit, import, paste, undo, redo and Update under a view sorted by Message, descending, write
// the same bytes as the same work done on the view as it starts.
TEST_F(MainFormSortTest, WorkUnderASortedViewWritesWhatItWritesUnsorted) {
  const std::string Export =
      "id\tx\tmessage\tx\tb\tg\tr\toccurrence\r\n"
      "20\t\timported second 20\t\tFF\t00\t00\t2\r\n"
      "10\t\timported first 10\t\t00\tFF\t00\t1\r\n"
      "30\t\tzulu\t\t00\t00\tFF\t1\r\n";
  const std::string Paste =
      "id\tgroup\tmessage\tcolor\tb\tg\tr\toccurrence\r\n"
      "10\t1\tpasted second 10\t#000000\t00\t00\t00\t2\r\n"
      "20\t1\tpasted first 20\t#000000\t00\t00\t00\t1\r\n";
  auto Work = [&](bool Sorted) {
    Start(Records);
    if (Sorted) Form->SortBy(Form->mtMsgMessage, true);
    // An edit of the second record with ID 20.
    Form->mtMsg.First();
    while (Form->mtMsgID->AsInteger() != 20 || Form->mtMsgGroup->AsInteger() != 1)
      Form->mtMsg.Next();
    Form->mtMsg.Edit();
    Form->mtMsgMessage->SetAsString("edited");
    Form->mtMsg.Post();
    GoTo(40);  // the current row, which the import leaves current wherever its rows go
    test::WriteFileBytes("export.txt", Export);
    Open.Answers = {std::string("export.txt")};
    Port.Answers.assign({ChooseBoth, AnswerYes});  // "Cancel changes?" of the edit posted
    Form->btnImportClick();
    EXPECT_EQ(Form->mtMsgID->AsInteger(), 40);
    EXPECT_EQ(Form->PasteRows(Paste).Changed, 2);
    Form->Undo();  // the paste
    Form->Undo();  // the import
    Form->Redo();  // the import again
    Save.Answers = {std::string("written.dat")};
    Port.Answers.push_back(AnswerYes);  // the message that the update succeeded
    Form->btnUpdateClick();
    return test::ReadFileBytes("written.dat");
  };
  const std::string Unsorted = Work(false);
  const std::string Sorted = Work(true);
  EXPECT_EQ(Sorted, Unsorted);
  TqzMemStream S;
  S.LoadFromFile("written.dat");
  std::vector<TMsg> Msgs;
  ReadMsgFile(S, Msgs);
  EXPECT_EQ(MessagesOf(Msgs),
            Strings({"zulu", "imported first 10", "alpha", "gamma", "Beta", "imported second 20"}));
}

// A redo while a row is in edit keeps the row in edit with what was typed, even when the redone
// step moves rows of a sorted view around it.
TEST_F(MainFormSortTest, ARedoUnderASortedViewKeepsTheTypingOnItsRow) {
  Start(Records);
  Form->SortBy(Form->mtMsgMessage, false);
  Form->mtMsg.First();
  ASSERT_EQ(Form->mtMsgMessage->AsString(), "Alpha");
  Form->mtMsg.Edit();
  Form->mtMsgMessage->SetAsString("zz top");  // to the end of the view
  Form->mtMsg.Post();
  Form->Undo();
  GoTo(40);
  Form->mtMsg.Edit();
  Form->mtMsgColor->SetAsInteger(0x123456);
  Form->Redo();  // "Alpha" leaves the first place: the rows before Beta/40 move up by one
  EXPECT_EQ(Form->mtMsg.State(), dsEdit);
  EXPECT_EQ(Form->mtMsgID->AsInteger(), 40);
  EXPECT_EQ(Form->mtMsgMessage->AsString(), "Beta");
  EXPECT_EQ(Form->mtMsgColor->AsInteger(), 0x123456);
}

// Random edits, undos, redos and changes of order against a model of the records in file order:
// after each step the rows hold the model's values in the order the view asks for, and Update
// writes the model.
TEST_F(MainFormSortTest, RandomWorkUnderChangingOrdersAgainstAModel) {
  std::vector<TTestRecord> File;
  std::mt19937 Rng(17);
  for (int I = 0; I < 40; ++I)
    File.push_back({static_cast<int32_t>(Rng() % 12), std::string(1, "abcAB"[Rng() % 5]),
                    static_cast<int32_t>(1 + Rng() % 2)});
  Start(File);
  Form->SortBy(Form->mtMsgID, false);
  std::vector<std::string> Model;  // messages by record, in file order
  for (const TTestRecord& R : File) Model.push_back(R.Message);
  std::vector<std::vector<std::string>> Past, Future;  // the model before each undo step
  const char* Fields[] = {"ID", "Group", "Message", "Color"};
  for (int Round = 0; Round < 120; ++Round) {
    switch (Rng() % 4) {
      case 0:
        Form->SortBy(FieldNamed(Fields[Rng() % 4]), Rng() % 2 == 0);
        break;
      case 1: {  // an edit of the k-th record of an ID, found by walking the view
        const size_t Record = Rng() % File.size();
        int Occurrence = 0;
        for (size_t I = 0; I <= Record; ++I) Occurrence += File[I].ID == File[Record].ID;
        const int RecNo = Form->mtMsg.RecNoOfOccurrence(Form->mtMsgID, File[Record].ID, Occurrence);
        ASSERT_GT(RecNo, 0);
        Form->mtMsg.SetRecNo(RecNo);
        const std::string Text = std::string(1, "xyzXY"[Rng() % 5]) + std::to_string(Round);
        Form->mtMsg.Edit();
        Form->mtMsgMessage->SetAsString(Text);
        Form->mtMsg.Post();
        Past.push_back(Model);
        Future.clear();
        Model[Record] = Text;
        break;
      }
      case 2:
        if (!Past.empty()) {
          Form->Undo();
          Future.push_back(Model);
          Model = Past.back();
          Past.pop_back();
        }
        break;
      default:
        if (!Future.empty()) {
          Form->Redo();
          Past.push_back(Model);
          Model = Future.back();
          Future.pop_back();
        }
        break;
    }
    // The rows in the view's order: the model's records sorted as the view asks.
    std::vector<size_t> Order(File.size());
    for (size_t I = 0; I < Order.size(); ++I) Order[I] = I;
    const TField* By = Form->SortField();
    auto Key = [&](size_t I) -> std::pair<std::string, int32_t> {
      if (By == Form->mtMsgMessage) return {AnsiLowerCase(Model[I]), 0};
      if (By == Form->mtMsgGroup) return {"", File[I].Group};
      return {"", 0};  // ID and Color (all white) leave it to the ID
    };
    const bool Descending = Form->SortDescending();
    std::sort(Order.begin(), Order.end(), [&](size_t A, size_t B) {
      const auto KA = std::make_pair(Key(A), File[A].ID), KB = std::make_pair(Key(B), File[B].ID);
      if (KA != KB) return Descending ? KB < KA : KA < KB;
      return Descending ? A > B : A < B;  // file order
    });
    std::vector<std::string> Expected;
    for (size_t I : Order) Expected.push_back(Model[I] + "/" + std::to_string(File[I].ID));
    ASSERT_EQ(Rows(), Expected) << "round " << Round;
  }
  EXPECT_EQ(MessagesOf(UpdateAndReadBack()), Model);
}

}  // namespace
}  // namespace vellum
