// TMemTable against a small model of its rules: random posts, inserts, edits, cancels, deletes,
// rows added with values, order changes on the open table (refused index texts among them),
// filters switched on and off, filter texts (refused ones among them), navigation, record
// numbers, bookmarks, Locate and Lookup on every field kind (wide texts through Variants with
// characters the code page lacks among them), compared with
// the model after every step: the rows in table order with every value, the row shown, the
// record number and count, and a multi-row window around the row shown.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "db/datasource.h"
#include "memtbltest.h"
#include "rtl/localecompare.h"

// Rounds of the comparison; the sanitizer build asks for more. VELLUM_MODEL_ROUNDS and
// VELLUM_MODEL_SEED in the environment override the count and the first seed, to chase a
// failure.
#ifndef VELLUM_MODEL_ROUNDS
#define VELLUM_MODEL_ROUNDS 30
#endif

namespace vellum::test {
namespace {

enum TCol { cID, cGrp, cName, cWide, cAmount, cFlag, cBig, cNote, cData, cCount };
const char* const ColNames[cCount] = {"ID",   "Grp", "Name", "Wide", "Amount",
                                      "Flag", "Big", "Note", "Data"};
constexpr int StepsPerRound = 300;

using TValues = std::array<Variant, cCount>;  // Null for null

struct TModelRow {
  int32_t RecordId;
  TValues V;
};

// The orders a table takes: the fields and whether the whole order is descending.
struct TOrder {
  const char* Text;
  std::vector<TCol> Fields;
  bool Descending;
};
const TOrder Orders[] = {
    {"ID", {cID}, false},
    {"ID DESC", {cID}, true},
    {"Grp;ID", {cGrp, cID}, false},
    {"Name", {cName}, false},
    {"Grp;Name DESC", {cGrp, cName}, true},
    {"Name;Grp", {cName, cGrp}, false},
    {"Amount", {cAmount}, false},
    {"Flag;Big", {cFlag, cBig}, false},
    {"Grp", {cGrp}, false},
    {"", {}, false},
};

// Index texts the table refuses at their first name: the index then has no fields, every row
// equals every other and a posted row goes first.
const char* const RefusedOrders[] = {"Bogus", ";ID", "Note", "Data", "Bogus;ID"};

// Filter texts: a few that compile, with what they let through, and two that do not (the table
// then keeps no text filter, the handler alone testing the rows).
struct TFilterText {
  const char* Text;
  bool Compiles;
  bool (*Passes)(const std::array<Variant, 9>& V);
};
const TFilterText FilterTexts[] = {
    {"", true, nullptr},
    {"ID > 4", true,
     [](const std::array<Variant, 9>& V) { return !VarIsNull(V[0]) && V[0].IntValue() > 4; }},
    {"Grp = 2", true,
     [](const std::array<Variant, 9>& V) { return !VarIsNull(V[1]) && V[1].IntValue() == 2; }},
    {"ID > > 4", false, nullptr},
    {"Nope = 1", false, nullptr},
};

template <typename T>
int Order(T A, T B) {
  return A < B ? -1 : (B < A ? 1 : 0);
}

class TTableModel {
 public:
  std::vector<TModelRow> Rows;
  const TOrder* Sort = &Orders[0];
  bool IndexWithoutFields = false;  // a refused index text left an index of no fields
  bool Filtered = false;
  const TFilterText* Text = &FilterTexts[0];  // the table's Filter text
  bool TextInForce = false;                   // it compiled when the table last rebuilt it
  std::optional<int32_t> Current;             // the row shown
  int32_t LastId = INT32_MIN;

  // The table opened with an order compares texts without regard to case from then on.
  int Compare(const TValues& A, const TValues& B) const {
    for (TCol C : Sort->Fields) {
      const Variant &X = A[C], &Y = B[C];
      int R;
      if (VarIsNull(X) || VarIsNull(Y))
        R = VarIsNull(X) ? (VarIsNull(Y) ? 0 : -1) : 1;
      else if (C == cName)
        R = Order(AnsiCompareText(VarToStr(X), VarToStr(Y)), 0);
      else if (C == cAmount)
        R = Order(X.FloatValue(), Y.FloatValue());
      else if (C == cFlag)
        R = Order(VarToBool(X), VarToBool(Y));
      else
        R = Order(X.IntValue(), Y.IntValue());
      if (Sort->Descending) R = -R;
      if (R != 0) return R;
    }
    return 0;
  }
  bool Ordered() const { return IndexWithoutFields || !Sort->Fields.empty(); }
  bool Visible(int Index) const {
    const TValues& V = Rows[static_cast<size_t>(Index)].V;
    const Variant& G = V[cGrp];
    if (!Filtered) return true;
    if (!VarIsNull(G) && G.IntValue() == 1) return false;
    return !TextInForce || !Text->Passes || Text->Passes(V);
  }
  int Count() const { return static_cast<int>(Rows.size()); }
  int IndexOf(std::optional<int32_t> Id) const {
    for (int I = 0; Id && I < Count(); ++I)
      if (Rows[static_cast<size_t>(I)].RecordId == *Id) return I;
    return -1;
  }
  int CurrentIndex() const { return IndexOf(Current); }
  // The row a re-read settles on from Index: that row, else the next shown, else the prior.
  void Settle(int Index) {
    Current.reset();
    if (Index >= 0 && Index < Count() && Visible(Index)) return SetCurrent(Index);
    for (int I = std::max(Index + 1, 0); I < Count(); ++I)
      if (Visible(I)) return SetCurrent(I);
    for (int I = std::min(Index, Count()) - 1; I >= 0; --I)
      if (Visible(I)) return SetCurrent(I);
  }
  void SetCurrent(int Index) { Current = Rows[static_cast<size_t>(Index)].RecordId; }
  // Where a new row goes in order: before the rows it equals.
  int LowerBound(const TValues& V) const {
    int I = 0;
    while (I < Count() && Compare(Rows[static_cast<size_t>(I)].V, V) < 0) ++I;
    return I;
  }
  // A new row: in order, else at Index; the cursor comes to it.
  void Add(const TValues& V, int Index) {
    if (Ordered()) Index = LowerBound(V);
    Rows.insert(Rows.begin() + Index, TModelRow{++LastId, V});
    Settle(Index);
  }
  void Store(int Index, const TValues& V) {
    Rows[static_cast<size_t>(Index)].V = V;
    auto Out = [&] {
      return (Index > 0 && Compare(Rows[static_cast<size_t>(Index - 1)].V, V) > 0) ||
             (Index + 1 < Count() && Compare(V, Rows[static_cast<size_t>(Index + 1)].V) > 0);
    };
    if (Ordered() && Out()) {
      TModelRow Row = Rows[static_cast<size_t>(Index)];
      Rows.erase(Rows.begin() + Index);
      Index = LowerBound(V);
      Rows.insert(Rows.begin() + Index, Row);
    }
    Settle(Index);
  }
  void Delete() {
    int C = CurrentIndex();
    Rows.erase(Rows.begin() + C);
    if (Rows.empty()) LastId = INT32_MIN;
    if (C >= Count()) C = Count() - 1;
    while (Filtered && C >= 0 && !Visible(C)) --C;
    Settle(C);
  }
  void SetOrder(const TOrder& New) {
    Sort = &New;
    IndexWithoutFields = false;
    if (Ordered())
      std::stable_sort(Rows.begin(), Rows.end(), [this](const TModelRow& A, const TModelRow& B) {
        return Compare(A.V, B.V) < 0;
      });
  }
  // The next (Step 1) or prior (-1) shown row from the current one; stays at the end.
  void Move(int Step) {
    if (!Current) return;
    for (int I = CurrentIndex() + Step; I >= 0 && I < Count(); I += Step)
      if (Visible(I)) return SetCurrent(I);
  }
  bool Matches(int Index, const std::vector<TCol>& Cols, const std::vector<Variant>& Keys,
               TLocateOptions Options) const {
    for (size_t K = 0; K < Cols.size(); ++K) {
      const Variant& Value = Rows[static_cast<size_t>(Index)].V[Cols[K]];
      if (Cols[K] == cName) {
        std::string Text = VarIsNull(Value) ? std::string() : VarToStr(Value);
        const std::string Key = VarToStr(Keys[K]);
        if (Options & loPartialKey) Text.resize(std::min(Text.size(), Key.size()));
        if (((Options & loCaseInsensitive) ? AnsiCompareText(Text, Key)
                                           : AnsiCompareStr(Text, Key)) != 0)
          return false;
      } else if (Cols[K] == cWide) {
        // Exactly the same characters (the keys are wide texts).
        if (VarIsNull(Value) || Value.WideValue() != Keys[K].WideValue()) return false;
      } else if (!VarEquals(Value, Keys[K])) {
        return false;
      }
    }
    return true;
  }
  // The row Locate finds: the current one when it matches, else the first shown that does.
  int Find(const std::vector<TCol>& Cols, const std::vector<Variant>& Keys,
           TLocateOptions Options) const {
    const int C = CurrentIndex();
    if (C < 0) return -1;
    if (Matches(C, Cols, Keys, Options)) return C;
    for (int I = 0; I < Count(); ++I)
      if (Visible(I) && Matches(I, Cols, Keys, Options)) return I;
    return -1;
  }
};

// A link that keeps a window of several rows, as a grid does.
class TWindowLink : public TDataLink {};

class MemTableModelTest : public MemTableTest {
 protected:
  void SetUp() override {
    Table = std::make_unique<TTestMemTable>();
    TMemTable& T = *Table;
    T.CreateField<TIntegerField>("ID");
    T.CreateField<TSmallintField>("Grp");
    T.CreateField<TStringField>("Name", fkData, 10);
    T.CreateField<TWideStringField>("Wide", fkData, 6);
    T.CreateField<TFloatField>("Amount");
    T.CreateField<TBooleanField>("Flag");
    T.CreateField<TLargeintField>("Big");
    T.CreateField<TMemoField>("Note");
    T.CreateField<TBlobField>("Data");
    T.SetIndexFieldNames("ID");
    T.SetOnFilterRecord([](TDataSet& DS, bool& Accept) {
      TField* Grp = DS.FieldByName("Grp");
      Accept = Grp->IsNull() || Grp->AsInteger() != 1;
    });
    T.Open();
    Source.SetDataSet(&T);
    Link.SetBufferCount(4);
    Link.SetDataSource(&Source);
  }
  void TearDown() override { Link.SetDataSource(nullptr); }

  // Small domains, so that equal keys, nulls and case variants abound.
  Variant RandomValue(TCol C) {
    auto Pick = [this](auto... Items) {
      const Variant Pool[] = {Variant(Items)...};
      return Pool[Rng() % sizeof...(Items)];
    };
    const bool Null = Rng() % 8 == 0;
    switch (C) {
      case cID:
        return Null ? Variant::Null() : Variant(static_cast<int32_t>(Rng() % 16));
      case cGrp:
        return Null ? Variant::Null() : Variant(static_cast<int32_t>(Rng() % 4));
      case cName: {
        const Variant V = Pick("", "alpha", "Alpha", "beta", "BETA", "gamma", "Gamma", "delta");
        return VarToStr(V).empty() ? Variant::Null() : V;
      }
      case cWide: {
        // Characters the code page lacks, which it would turn into one and the same "?".
        const std::u16string Pool[] = {u"", u"ab", u"AB", u"x", u"\u0100", u"\u0400", u"\u4E00x"};
        const std::u16string& W = Pool[Rng() % std::size(Pool)];
        return W.empty() ? Variant::Null() : Variant(W);
      }
      case cAmount:
        return Null ? Variant::Null() : Variant(static_cast<double>(Rng() % 12) / 4 - 1);
      case cFlag:
        return Null ? Variant::Null() : Variant(Rng() % 2 == 0);
      case cBig:
        return Null ? Variant::Null() : Pick(int64_t{-5}, int64_t{0}, int64_t{1} << 40, int64_t{7});
      case cNote: {
        const Variant V = Pick("", "alpha", "beta", "gamma", "Gamma");
        return VarToStr(V).empty() ? Variant::Null() : V;
      }
      default: {
        const Variant V = Pick("", "x", "yy", std::string(300, 'z'));
        return VarToStr(V).empty() ? Variant::Null() : V;
      }
    }
  }
  TValues RandomRow() {
    TValues V;
    for (int C = 0; C < cCount; ++C) V[static_cast<size_t>(C)] = RandomValue(static_cast<TCol>(C));
    return V;
  }
  void Write(const TValues& V) {
    for (int C = 0; C < cCount; ++C) {
      TField* Field = Table->FieldByName(ColNames[C]);
      // A text set to "" is null by the null rule, as the model has it: written either way, it
      // reads, filters and sorts the same.
      if (VarIsNull(V[static_cast<size_t>(C)]) && (C == cName || C == cNote) && Rng() % 2 == 0)
        Field->SetAsString("");
      else
        Field->SetAsVariant(V[static_cast<size_t>(C)]);
    }
  }
  // A wide text by its code units: through the code page, characters it lacks would look alike.
  static std::string Text(const Variant& V) {
    if (VarIsNull(V)) return "null";
    if (V.Type() != varOleStr) return VarToStr(V);
    std::string Units = "wide";
    for (const char16_t C : V.WideValue()) Units += " " + std::to_string(static_cast<int>(C));
    return Units;
  }

  // Everything the table shows, against the model.
  void Check(const std::string& Where) {
    TMemTable& T = *Table;
    ASSERT_EQ(T.RowCount(), M.Count()) << Where;
    for (int I = 0; I < M.Count(); ++I) {
      ASSERT_EQ(T.GetRecordId(I + 1), M.Rows[static_cast<size_t>(I)].RecordId)
          << Where << ": row " << I;
      for (int C = 0; C < cCount; ++C) {
        Variant V;
        T.GetRecordValue(I + 1, ColNames[C], V);
        ASSERT_EQ(Text(V), Text(M.Rows[static_cast<size_t>(I)].V[static_cast<size_t>(C)]))
            << Where << ": row " << I << " field " << ColNames[C];
      }
    }
    ASSERT_EQ(T.State(), dsBrowse) << Where;
    ASSERT_EQ(T.RecordCount(), M.Filtered ? -1 : M.Count()) << Where;
    ASSERT_EQ(T.IsEmpty(), !M.Current.has_value()) << Where;
    if (!M.Current) return;
    const TBookmarkStr Mark = T.Bookmark();
    ASSERT_EQ(Mark.size(), 4u) << Where;
    int32_t Id;
    std::memcpy(&Id, Mark.data(), 4);
    ASSERT_EQ(Id, *M.Current) << Where;
    const int Index = M.CurrentIndex();
    ASSERT_EQ(T.RecNo(), Index + 1) << Where;
    for (int C = 0; C < cCount; ++C)
      ASSERT_EQ(Text(T.FieldByName(ColNames[C])->AsVariant()),
                Text(M.Rows[static_cast<size_t>(Index)].V[static_cast<size_t>(C)]))
          << Where << ": shown field " << ColNames[C];
    // The window holds rows shown one after another in table order, the active one among them.
    int Previous = -1;
    for (int W = 0; W < T.WindowRecordCount(); ++W) {
      const int Saved = T.SetActiveRecord(W);
      std::memcpy(&Id, T.Bookmark().data(), 4);
      T.SetActiveRecord(Saved);
      const int At = M.IndexOf(Id);
      ASSERT_GE(At, 0) << Where << ": window " << W;
      ASSERT_TRUE(M.Visible(At)) << Where << ": window " << W;
      for (int Between = Previous + 1; Previous >= 0 && Between < At; ++Between)
        ASSERT_FALSE(M.Visible(Between)) << Where << ": window skips row " << Between;
      ASSERT_GT(At, Previous) << Where << ": window " << W;
      if (W == T.ActiveRecord()) {
        ASSERT_EQ(At, Index) << Where;
      }
      Previous = At;
    }
  }

  // One random step on the table and the model.
  std::string Step() {
    TMemTable& T = *Table;
    const bool HasCurrent = M.Current.has_value();
    switch (Rng() % 18) {
      case 0:
      case 1: {  // append or insert, posted or cancelled
        const bool Append = Rng() % 2 == 0, Keep = Rng() % 5 != 0;
        const int Before = M.CurrentIndex();
        const TValues V = RandomRow();
        Append ? T.Append() : T.Insert();
        Write(V);
        if (Keep) {
          T.Post();
          M.Add(V, Append ? M.Count() : std::max(Before, 0));
        } else {
          T.Cancel();
          M.Settle(Append ? M.Count() : Before);
        }
        return std::string(Append ? "append" : "insert") + (Keep ? " post" : " cancel");
      }
      case 2: {  // a row with values, placed at once
        const bool Append = Rng() % 2 == 0;
        const int Before = M.CurrentIndex();
        const TValues V = RandomRow();
        if (Append)
          T.AppendRecord({V[0], V[1], V[2], V[3], V[4], V[5], V[6], V[7], V[8]});
        else
          T.InsertRecord({V[0], V[1], V[2], V[3], V[4], V[5], V[6], V[7], V[8]});
        // Null values leave a field null, as the model has them.
        M.Add(V, Append ? M.Count() : std::max(Before, 0));
        return Append ? "append record" : "insert record";
      }
      case 3:
      case 4: {  // edit some fields, posted or cancelled
        if (!HasCurrent) return "no edit";
        const bool Keep = Rng() % 4 != 0;
        const int Index = M.CurrentIndex();
        TValues V = RandomRow();
        T.Edit();
        for (int C = 0; C < cCount; ++C) {
          if (Rng() % 3 != 0) {
            V[static_cast<size_t>(C)] =
                M.Rows[static_cast<size_t>(Index)].V[static_cast<size_t>(C)];
            continue;
          }
          T.FieldByName(ColNames[C])->SetAsVariant(V[static_cast<size_t>(C)]);
        }
        if (Keep) {
          T.Post();
          M.Store(Index, V);
        } else {
          T.Cancel();
        }
        return Keep ? "edit post" : "edit cancel";
      }
      case 5:
        if (!HasCurrent) return "no delete";
        T.Delete();
        M.Delete();
        return "delete";
      case 6: {
        const TOrder& New = Orders[Rng() % std::size(Orders)];
        T.SetIndexFieldNames(New.Text);
        M.SetOrder(New);
        return std::string("order ") + New.Text;
      }
      case 7:
        M.Filtered = !M.Filtered;
        M.TextInForce = M.Filtered && M.Text->Compiles;
        if (M.Filtered && !M.Text->Compiles) {
          // The handler is in force, the text is not; the window is re-read where it stands.
          EXPECT_ANY_THROW(T.SetFiltered(true));
          M.Settle(HasCurrent ? M.CurrentIndex() : -1);
          return "filter on, its text refused";
        }
        T.SetFiltered(M.Filtered);
        M.Settle(-1);
        return M.Filtered ? "filter on" : "filter off";
      case 12: {
        const TFilterText& New = FilterTexts[Rng() % std::size(FilterTexts)];
        if (&New == M.Text) return "same filter text";
        M.Text = &New;
        if (!M.Filtered) {
          T.SetFilterText(New.Text);
          return std::string("filter text ") + New.Text + " (unfiltered)";
        }
        M.TextInForce = New.Compiles;
        if (!New.Compiles) {
          EXPECT_ANY_THROW(T.SetFilterText(New.Text));
          M.Settle(HasCurrent ? M.CurrentIndex() : -1);
          return std::string("filter text ") + New.Text + " refused";
        }
        T.SetFilterText(New.Text);
        M.Settle(-1);
        return std::string("filter text ") + New.Text;
      }
      case 13: {
        const char* Refused = RefusedOrders[Rng() % std::size(RefusedOrders)];
        if (T.IndexFieldNames() == Refused) return "same refused order";
        EXPECT_THROW(T.SetIndexFieldNames(Refused), EDatabaseError);
        M.Sort = &Orders[std::size(Orders) - 1];  // no fields to compare
        M.IndexWithoutFields = true;
        return std::string("order ") + Refused + " refused";
      }
      case 8:
        if (Rng() % 2 == 0) {
          T.First();
          M.Settle(-1);
          return "first";
        }
        T.Last();
        M.Settle(M.Count());
        return "last";
      case 9: {
        const int Distance = static_cast<int>(Rng() % 7) - 3;
        T.MoveBy(Distance);
        for (int I = 0; I < std::abs(Distance); ++I) M.Move(Distance > 0 ? 1 : -1);
        return "move by " + std::to_string(Distance);
      }
      case 10: {
        const int RecNo = static_cast<int>(Rng() % static_cast<unsigned>(M.Count() + 2));
        T.SetRecNo(RecNo);
        if (RecNo >= 1 && RecNo <= M.Count()) M.Settle(RecNo - 1);
        return "recno " + std::to_string(RecNo);
      }
      case 11: {  // a bookmark kept for a later step
        if (!HasCurrent) return "no bookmark";
        if (!Mark.empty() && Rng() % 2 == 0) {
          int32_t Id;
          std::memcpy(&Id, Mark.data(), 4);
          T.GotoBookmark(Mark);
          const int At = M.IndexOf(Id);
          if (At >= 0 && M.Visible(At)) M.SetCurrent(At);
          return "go to bookmark";
        }
        Mark = T.Bookmark();
        return "bookmark";
      }
      default:
        return LocateOrLookup();
    }
  }

  // Keys taken from a row (so that most searches find something) or drawn afresh.
  std::string LocateOrLookup() {
    TMemTable& T = *Table;
    std::vector<TCol> Cols = {static_cast<TCol>(Rng() % cCount)};
    if (Rng() % 3 == 0) Cols.push_back(static_cast<TCol>(Rng() % cCount));
    std::vector<Variant> Keys;
    const int From =
        M.Count() > 0 ? static_cast<int>(Rng() % static_cast<unsigned>(M.Count())) : -1;
    for (TCol C : Cols) {
      Variant Key =
          From >= 0 && Rng() % 4 != 0 ? M.Rows[static_cast<size_t>(From)].V[C] : RandomValue(C);
      // Searching for a null is no search the table defines: a drawn value instead.
      while (VarIsNull(Key)) Key = RandomValue(C);
      Keys.push_back(Key);
    }
    std::string Names = ColNames[Cols[0]];
    for (size_t I = 1; I < Cols.size(); ++I) Names += std::string(";") + ColNames[Cols[I]];
    const Variant KeyValues = Cols.size() == 1 ? Keys[0] : VarArrayOf(Keys);
    const int Found = M.Find(Cols, Keys, 0);
    if (Rng() % 3 == 0) {
      const TCol Result = static_cast<TCol>(Rng() % cCount);
      const Variant V = T.Lookup(Names, KeyValues, ColNames[Result]);
      EXPECT_EQ(Text(V), Found < 0 ? "null" : Text(M.Rows[static_cast<size_t>(Found)].V[Result]))
          << "lookup " << Names << " result " << ColNames[Result];
      return "lookup " + Names;
    }
    TLocateOptions Options = 0;
    if (Cols == std::vector<TCol>{cName}) {
      if (Rng() % 2) Options |= loCaseInsensitive;
      if (Rng() % 2) {
        Options |= loPartialKey;
        Keys[0] = Variant(VarToStr(Keys[0]).substr(0, 1 + Rng() % 3));
      }
    }
    const int Expected = M.Find(Cols, Keys, Options);
    const bool Located = T.Locate(Names, Cols.size() == 1 ? Keys[0] : VarArrayOf(Keys), Options);
    EXPECT_EQ(Located, Expected >= 0) << "locate " << Names;
    if (Expected >= 0) M.SetCurrent(Expected);
    return "locate " + Names;
  }

  std::unique_ptr<TTestMemTable> Table;
  TDataSource Source;
  TWindowLink Link;
  TTableModel M;
  std::mt19937 Rng;
  TBookmarkStr Mark;
};

unsigned EnvOr(const char* Name, unsigned Default) {
  const char* Value = std::getenv(Name);
  return Value && *Value ? static_cast<unsigned>(std::strtoul(Value, nullptr, 10)) : Default;
}

TEST_F(MemTableModelTest, TheTableFollowsItsRulesUnderRandomWork) {
  const unsigned Rounds = EnvOr("VELLUM_MODEL_ROUNDS", VELLUM_MODEL_ROUNDS);
  const unsigned FirstSeed = EnvOr("VELLUM_MODEL_SEED", 18);
  for (unsigned Seed = FirstSeed; Seed < FirstSeed + Rounds; ++Seed) {
    SCOPED_TRACE("seed " + std::to_string(Seed));
    Rng.seed(Seed);
    // Each round opens the table ordered by ID, unfiltered, with a few empty rows attached
    // while it was closed.
    Table->SetFiltered(false);
    Table->SetFilterText("");
    Table->SetIndexFieldNames("ID");
    Table->Close();
    M = TTableModel();
    for (unsigned Attached = Rng() % 3; Attached > 0; --Attached) {
      new TMemoryRecord(Table.get());  // listed: the table owns it
      TModelRow Row{++M.LastId, {}};
      Row.V.fill(Variant::Null());
      M.Rows.push_back(Row);
    }
    Table->Open();
    M.Settle(-1);
    Mark.clear();
    for (int I = 0; I < StepsPerRound; ++I) {
      const std::string What = Step();
      Check("step " + std::to_string(I) + " (" + What + ")");
      if (HasFatalFailure() || HasNonfatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace vellum::test
