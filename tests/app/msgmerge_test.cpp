/*
 * Tests MergeMsgFiles, the three-way merge of message files. BASE, MINE and THEIRS editions are
 * built from record lists and merged with one side preferred for conflicts. The result's bytes,
 * record count, what was taken from MINE and its conflicts are then checked. Records are matched
 * across editions by ID and occurrence and compared field by field by content, and the result
 * follows THEIRS's order with MINE-only records inserted by ID. Hand-written cases cover each rule
 * on one record, placement, repeated IDs, encoding and result keys; a plain model of the rules is
 * then checked against the merge on random editions.
 */
#include "app/msgmerge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <random>

#include "app/mergeconflicts.h"
#include "msgeditions.h"
#include "testutil.h"

namespace vellum {
namespace {

using test::Edition;
using test::EditionBytes;
using test::TEditionRecord;
using TRecords = std::vector<TEditionRecord>;

std::string ResultBytes(const TMergeResult& Result) {
  return test::Content(Result.Content);
}

// Builds the three editions' record stores; THEIRS is preferred unless told otherwise.
TMergeResult Merge(const TRecords& Base, const TRecords& Mine, const TRecords& Theirs,
                   TMergeSide Prefer = TMergeSide::Theirs) {
  TMsgFileRecords B = Edition(Base), M = Edition(Mine), T = Edition(Theirs);
  return MergeMsgFiles(B, M, T, Prefer);
}

TMsgFieldSet Fields(std::initializer_list<TMsgField> List) {
  TMsgFieldSet Set;
  for (TMsgField Field : List) Set.Add(Field);
  return Set;
}

class MsgMergeTest : public ::testing::Test {
 protected:
  // windows-1252 decides which wide strings the merge writes as 8-bit and which it keeps wide.
  test::TCodePageScope CodePage{"windows-1252"};
};

// One record (ID 10) as each side has it, between two records no side touches; the result with
// each side preferred, and what the merge reports.
TEST_F(MsgMergeTest, EachRuleForOneRecord) {
  using R = std::optional<TEditionRecord>;
  const TEditionRecord Base{.ID = 10, .Message = "base text", .Group = 1, .ColorBytes = 0x0000FF};
  // Copies Base and applies Change, so each variant differs from Base only in what the lambda
  // sets.
  const auto With = [&](auto Change) {
    TEditionRecord Changed = Base;
    Change(Changed);
    return Changed;
  };
  const TEditionRecord MineText = With([](auto& R) { R.Message = "mine text"; });
  const TEditionRecord TheirsText = With([](auto& R) { R.Message = "theirs text"; });
  const TEditionRecord TheirsGroup = With([](auto& R) { R.Group = 7; });
  const TEditionRecord MineAux = With([](auto& R) { R.AuxInt = 3; });
  const TEditionRecord MineAuxText = With([](auto& R) { R.AuxText1 = "m"; });
  const TEditionRecord TheirsAuxText = With([](auto& R) { R.AuxText1 = "t"; });
  const TEditionRecord MineTextTheirsGroup = With([](auto& R) {
    R.Message = "mine text";
    R.Group = 7;
  });
  const TEditionRecord TheirsTextMineAux = With([](auto& R) {
    R.Message = "theirs text";
    R.AuxInt = 3;
  });
  const TEditionRecord TheirsColor = With([](auto& R) {
    R.Message = "theirs text";
    R.ColorBytes = 0x00FF00;
  });
  // Result and ResultPreferringMine are what record 10 becomes, or none when the merge drops it.
  // Taken counts what came from MINE: one per field, removal or addition. ConflictFields is empty
  // for a removal conflict.
  struct TCase {
    const char* Name;
    R InBase, InMine, InTheirs;
    R Result, ResultPreferringMine;
    size_t Taken;
    std::optional<TMergeConflictKind> Conflict;
    // In "added differently" MINE adds Base and THEIRS adds TheirsColor, which differs in Message
    // and Color. Both fields conflict, and preferring MINE takes both, giving Base.
    TMsgFieldSet ConflictFields;
  } Cases[] = {
      {"no change", Base, Base, Base, Base, Base, 0, {}, {}},
      {"mine changed", Base, MineText, Base, MineText, MineText, 1, {}, {}},
      {"theirs changed", Base, Base, TheirsText, TheirsText, TheirsText, 0, {}, {}},
      {"both changed alike", Base, TheirsText, TheirsText, TheirsText, TheirsText, 0, {}, {}},
      {"both changed differently", Base, MineText, TheirsText, TheirsText, MineText, 0,
       TMergeConflictKind::ChangedOnBoth, Fields({TMsgField::Message})},
      {"different fields",
       Base,
       MineText,
       TheirsGroup,
       MineTextTheirsGroup,
       MineTextTheirsGroup,
       1,
       {},
       {}},
      {"a carried field in mine",
       Base,
       MineAux,
       TheirsText,
       TheirsTextMineAux,
       TheirsTextMineAux,
       1,
       {},
       {}},
      {"a carried field in both", Base, MineAuxText, TheirsAuxText, TheirsAuxText, MineAuxText, 0,
       TMergeConflictKind::ChangedOnBoth, Fields({TMsgField::AuxText1})},
      {"added in mine", {}, MineText, {}, MineText, MineText, 1, {}, {}},
      {"added in theirs", {}, {}, TheirsText, TheirsText, TheirsText, 0, {}, {}},
      {"added alike", {}, TheirsText, TheirsText, TheirsText, TheirsText, 0, {}, {}},
      {"added differently",
       {},
       Base,
       TheirsColor,
       TheirsColor,
       Base,
       0,
       TMergeConflictKind::AddedOnBoth,
       Fields({TMsgField::Message, TMsgField::Color})},
      {"removed in mine", Base, {}, Base, {}, {}, 1, {}, {}},
      {"removed in theirs", Base, Base, {}, {}, {}, 0, {}, {}},
      {"removed in both", Base, {}, {}, {}, {}, 0, {}, {}},
      {"removed in mine, changed in theirs",
       Base,
       {},
       TheirsText,
       TheirsText,
       {},
       0,
       TMergeConflictKind::RemovedInMine,
       {}},
      {"removed in theirs, changed in mine",
       Base,
       MineText,
       {},
       {},
       MineText,
       0,
       TMergeConflictKind::RemovedInTheirs,
       {}},
  };
  // Records 5 and 20 surround ID 10. A MINE-only record 10 goes after 5, the highest THEIRS ID not
  // above it, so every expected layout is fixed.
  const TEditionRecord Before{.ID = 5, .Message = "before"}, After{.ID = 20, .Message = "after"};
  const auto Around = [&](const R& Record) {
    TRecords Records{Before};
    if (Record) Records.push_back(*Record);
    Records.push_back(After);
    return Records;
  };
  for (const TCase& Case : Cases) {
    // Each case runs with each side preferred; only conflicts resolve differently.
    for (TMergeSide Prefer : {TMergeSide::Theirs, TMergeSide::Mine}) {
      const bool PreferMine = Prefer == TMergeSide::Mine;
      SCOPED_TRACE(std::string(Case.Name) + (PreferMine ? ", preferring mine" : ""));
      const TMergeResult Result =
          Merge(Around(Case.InBase), Around(Case.InMine), Around(Case.InTheirs), Prefer);
      const TRecords Expected = Around(PreferMine ? Case.ResultPreferringMine : Case.Result);
      EXPECT_EQ(ResultBytes(Result), EditionBytes(Expected));
      EXPECT_EQ(Result.Records, Expected.size());
      EXPECT_EQ(Result.TakenFromMine, Case.Taken);
      ASSERT_EQ(Result.Conflicts.size(), Case.Conflict ? 1u : 0u);
      if (!Case.Conflict) continue;
      const TMergeConflict& Conflict = Result.Conflicts[0];
      EXPECT_EQ(Conflict.Kind, *Case.Conflict);
      EXPECT_EQ(Conflict.Key, (TRecordKey{10, 1}));
      EXPECT_EQ(Conflict.Fields, Case.ConflictFields);
      // ConflictCount counts one per conflicting field, or one for a conflict with no fields.
      EXPECT_EQ(Result.ConflictCount(), Case.ConflictFields.Empty()
                                            ? 1u
                                            : static_cast<size_t>(Case.ConflictFields.Count()));
      // For removal conflicts, whether the record survives depends on the preferred side.
      EXPECT_EQ(Conflict.InResult,
                (PreferMine ? Case.ResultPreferringMine : Case.Result).has_value());
      // Mine and Theirs hold the record's index in each side, or NotFound where that side lacks
      // it.
      EXPECT_EQ(Conflict.Mine != TRecordIndex::NotFound, Case.InMine.has_value());
      EXPECT_EQ(Conflict.Theirs != TRecordIndex::NotFound, Case.InTheirs.has_value());
      EXPECT_EQ(Conflict.ResultKey, (TRecordKey{10, 1}));
    }
  }
}

// THEIRS's order stands; what only MINE has goes after the last THEIRS record with the highest ID
// not above its own, several there in MINE's order (40 before 30's second record), and before
// every record when THEIRS has no lower ID.
TEST_F(MsgMergeTest, RecordsOnlyMineHasGoWhereTheirIdsBelong) {
  const TRecords Base = {{.ID = 30, .Message = "30"}, {.ID = 10, .Message = "10"}};
  const TRecords Theirs = {{.ID = 30, .Message = "30"},
                           {.ID = 10, .Message = "10"},
                           {.ID = 20, .Message = "20 theirs"},
                           {.ID = 10, .Message = "10 second"}};
  const TRecords Mine = {{.ID = 15, .Message = "15"},       {.ID = 30, .Message = "30"},
                         {.ID = 12, .Message = "12"},       {.ID = 2, .Message = "2"},
                         {.ID = 10, .Message = "10"},       {.ID = 40, .Message = "40"},
                         {.ID = 30, .Message = "30 mine2"}, {.ID = 1, .Message = "1"}};
  // 2 and 1 have no THEIRS ID at or below them, so they go first, in MINE's order. 40 and the
  // second 30 go after THEIRS's 30. 15 and 12 go after the last 10, "10 second". Six records come
  // only from MINE, hence TakenFromMine 6.
  const TMergeResult Result = Merge(Base, Mine, Theirs);
  EXPECT_EQ(ResultBytes(Result), EditionBytes({{.ID = 2, .Message = "2"},
                                               {.ID = 1, .Message = "1"},
                                               {.ID = 30, .Message = "30"},
                                               {.ID = 40, .Message = "40"},
                                               {.ID = 30, .Message = "30 mine2"},
                                               {.ID = 10, .Message = "10"},
                                               {.ID = 20, .Message = "20 theirs"},
                                               {.ID = 10, .Message = "10 second"},
                                               {.ID = 15, .Message = "15"},
                                               {.ID = 12, .Message = "12"}}));
  EXPECT_EQ(Result.TakenFromMine, 6u);
  EXPECT_TRUE(Result.Conflicts.empty());
}

// Repeated IDs are matched by occurrence: the second record of an ID meets the second.
TEST_F(MsgMergeTest, RepeatedIdsAreMatchedByOccurrence) {
  const TRecords Base = {{.ID = 7, .Message = "a"}, {.ID = 7, .Message = "b"}};
  // Occurrence 2 changed only in MINE, so "b mine" is taken. "c" is the third 7, found only in
  // THEIRS, and is kept.
  const TMergeResult Result = Merge(
      Base, {{.ID = 7, .Message = "a"}, {.ID = 7, .Message = "b mine"}},
      {{.ID = 7, .Message = "a theirs"}, {.ID = 7, .Message = "b"}, {.ID = 7, .Message = "c"}});
  EXPECT_EQ(ResultBytes(Result), EditionBytes({{.ID = 7, .Message = "a theirs"},
                                               {.ID = 7, .Message = "b mine"},
                                               {.ID = 7, .Message = "c"}}));
  EXPECT_EQ(Result.TakenFromMine, 1u);
}

// What no side changed is written as the writer writes THEIRS's record: a longer length form
// shortened, a wide string the code page holds made 8-bit, one it does not hold kept as it was;
// and a field MINE changed comes in MINE's form.
TEST_F(MsgMergeTest, RecordsAreWrittenAsTheWriterWritesThem) {
  test::TRecordBytes Plain;
  Plain.ID = 1;
  Plain.Message = test::EncodeCompact("one");
  test::TRecordBytes Lossy = Plain;
  Lossy.ID = 2;
  Lossy.AuxText2 = test::EncodeWide(u"\u0416");
  const std::string Base = test::FileOf({Plain, Lossy}, test::TrailerBytes);

  test::TRecordBytes TheirsPlain = Plain;
  // Same text in the two-byte length form: the content is unchanged, so it is written in the
  // shortest form.
  TheirsPlain.Message = test::EncodeLong("one");
  // A new wide value the code page holds, written as 8-bit.
  TheirsPlain.AuxText1 = test::EncodeWide(u"caf\u00E9");
  test::TRecordBytes MineLossy = Lossy;
  // MINE changes the message to text the code page lacks, so the result carries MINE's wide bytes;
  // Lossy's unchanged wide AuxText2 stays wide.
  MineLossy.Message = test::EncodeWide(u"\u0414 mine");
  TMsgFileRecords B = test::RecordsOf(Base);
  TMsgFileRecords M = test::RecordsOf(test::FileOf({Plain, MineLossy}, ""));
  TMsgFileRecords T = test::RecordsOf(test::FileOf({TheirsPlain, Lossy}, ""));
  const TMergeResult Result = MergeMsgFiles(B, M, T);

  test::TRecordBytes ExpectedPlain = Plain;
  ExpectedPlain.AuxText1 = test::EncodeCompact("caf\xE9");
  // The result ends in the trailer though M and T were read without one.
  EXPECT_EQ(ResultBytes(Result),
            test::FileOf({ExpectedPlain, MineLossy}, test::TrailerBytes).substr(0));
  EXPECT_EQ(Result.TakenFromMine, 1u);
}

// A record's content, not its bytes, tells whether a side changed it: THEIRS re-encoded the record
// MINE removed, which is still a removal without conflict.
TEST_F(MsgMergeTest, ARecordReencodedIsUnchanged) {
  test::TRecordBytes Record;
  Record.Message = test::EncodeCompact("text");
  test::TRecordBytes Reencoded = Record;
  Reencoded.Message = test::EncodeLong("text");
  TMsgFileRecords B = test::RecordsOf(test::FileOf({Record}, ""));
  TMsgFileRecords M = test::RecordsOf(test::FileOf({}, ""));
  TMsgFileRecords T = test::RecordsOf(test::FileOf({Reencoded}, ""));
  const TMergeResult Result = MergeMsgFiles(B, M, T);
  EXPECT_EQ(Result.Records, 0u);
  EXPECT_TRUE(Result.Conflicts.empty());
}

// A conflicting record's key in the result counts the records the merge removed or added before
// it; one the result lacks gets a key past the result's records of its ID.
TEST_F(MsgMergeTest, ConflictsNameTheirRecordsKeyInTheResult) {
  const TRecords Base = {{.ID = 4, .Message = "x"},
                         {.ID = 4, .Message = "gone"},
                         {.ID = 4, .Message = "y"},
                         {.ID = 4, .Message = "z"}};
  // MINE removes the first record of ID 4: its second becomes the first, and so on.
  const TRecords Mine = {{.ID = 4, .Message = "gone"}, {.ID = 4, .Message = "y mine"}};
  const TRecords Theirs = {{.ID = 4, .Message = "x"},
                           {.ID = 4, .Message = "gone"},
                           {.ID = 4, .Message = "y"},
                           {.ID = 4, .Message = "z theirs"}};
  // By key: (4,1) MINE "gone" against BASE "x": changed in MINE only; (4,2) MINE "y mine" against
  // "gone": taken; (4,3) removed in MINE, unchanged in THEIRS: removed; (4,4) removed in MINE,
  // changed in THEIRS: a conflict, THEIRS's record kept.
  const TMergeResult Result = Merge(Base, Mine, Theirs);
  ASSERT_EQ(Result.Conflicts.size(), 1u);
  EXPECT_EQ(Result.Conflicts[0].Kind, TMergeConflictKind::RemovedInMine);
  EXPECT_EQ(Result.Conflicts[0].Key, (TRecordKey{4, 4}));
  // Two ID 4 records precede it in the result, "gone" and "y mine", so it is (4,3) there though it
  // is BASE's fourth.
  EXPECT_EQ(Result.Conflicts[0].ResultKey, (TRecordKey{4, 3}));
  EXPECT_EQ(Result.Conflicts[0].Result.Message, "z theirs");
  EXPECT_EQ(ResultBytes(Result), EditionBytes({{.ID = 4, .Message = "gone"},
                                               {.ID = 4, .Message = "y mine"},
                                               {.ID = 4, .Message = "z theirs"}}));

  const TMergeResult Lacking = Merge(Base, Mine, Theirs, TMergeSide::Mine);
  ASSERT_EQ(Lacking.Conflicts.size(), 1u);
  EXPECT_FALSE(Lacking.Conflicts[0].InResult);
  // With MINE preferred the record is dropped, and its ResultKey is one past the two ID 4 records
  // left.
  EXPECT_EQ(Lacking.Conflicts[0].ResultKey, (TRecordKey{4, 3}));
  EXPECT_EQ(Lacking.Records, 2u);
}

// A model of the merge's rules, written plainly: records of an ID and five fields, each field a
// small number (the texts and numbers of the file made from it), matched by linear search.
class MergeModel {
 public:
  static constexpr int Fields = 5;
  struct TRecord {
    int32_t ID = 0;
    std::array<int, Fields> F{};
    bool operator==(const TRecord&) const = default;
  };
  using TFile = std::vector<TRecord>;

  // Field 0 sets the message, 1 the group, 2 all three colour bytes, 3 AuxInt and 4 AuxText1,
  // which is empty for 0 to match the default. Equal numbers therefore give equal fields.
  static TEditionRecord EditionRecordOf(const TRecord& R) {
    return {.ID = R.ID,
            .Message = "m" + std::to_string(R.F[0]),
            .Group = R.F[1],
            .ColorBytes = static_cast<uint32_t>(R.F[2]) * 0x010101,
            .AuxInt = R.F[3],
            .AuxText1 = R.F[4] == 0 ? "" : "t" + std::to_string(R.F[4])};
  }
  static std::string Bytes(const TFile& File) {
    TRecords Records;
    for (const TRecord& R : File) Records.push_back(EditionRecordOf(R));
    return EditionBytes(Records);
  }

  // The record of File with ID's Occurrence-th record, or -1.
  static int Find(const TFile& File, int32_t ID, int Occurrence) {
    // Occurrence is 1-based: it is decremented at each matching ID, and the index is returned when
    // it reaches 0.
    for (size_t I = 0; I < File.size(); ++I)
      if (File[I].ID == ID && --Occurrence == 0) return static_cast<int>(I);
    return -1;
  }
  // The 1-based occurrence of File[Index]'s ID: matches are counted up to and including Index.
  static int OccurrenceOf(const TFile& File, size_t Index) {
    int Occurrence = 0;
    for (size_t I = 0; I <= Index; ++I) Occurrence += File[I].ID == File[Index].ID;
    return Occurrence;
  }

  // Taken and Conflicts count as TMergeResult's TakenFromMine and ConflictCount do.
  struct TExpected {
    TFile Result;
    size_t Taken = 0, Conflicts = 0;
  };

  // The first pass decides, for each THEIRS record in order, what it becomes or whether it is
  // dropped. The second places each record MINE has and THEIRS lacks into a slot between THEIRS's
  // records by ID.
  static TExpected Merge(const TFile& Base, const TFile& Mine, const TFile& Theirs,
                         bool PreferMine) {
    TExpected E;
    // Entry T is what THEIRS's record T becomes, or empty when the merge drops it.
    std::vector<std::optional<TRecord>> FromTheirs(Theirs.size());
    for (size_t T = 0; T < Theirs.size(); ++T) {
      const int Occurrence = OccurrenceOf(Theirs, T);
      const int B = Find(Base, Theirs[T].ID, Occurrence), M = Find(Mine, Theirs[T].ID, Occurrence);
      TRecord Record = Theirs[T];
      // All three have the record, so each field is merged three-way. A field only MINE changed is
      // taken. One both changed differently is a conflict that keeps THEIRS's value unless MINE is
      // preferred. One both changed alike needs nothing.
      if (B >= 0 && M >= 0) {
        for (int F = 0; F < Fields; ++F) {
          const int Was = Base[B].F[F], Ours = Mine[M].F[F], Theirs_ = Theirs[T].F[F];
          if (Ours != Was && Theirs_ == Was) {
            Record.F[F] = Ours;
            ++E.Taken;
          } else if (Ours != Was && Theirs_ != Was && Ours != Theirs_) {
            ++E.Conflicts;
            if (PreferMine) Record.F[F] = Ours;
          }
        }
      } else if (B >= 0) {
        if (Theirs[T] == Base[B]) {
          ++E.Taken;
          continue;
        }
        ++E.Conflicts;
        if (PreferMine) continue;
      } else if (M >= 0) {
        for (int F = 0; F < Fields; ++F) {
          if (Mine[M].F[F] == Theirs[T].F[F]) continue;
          ++E.Conflicts;
          if (PreferMine) Record.F[F] = Mine[M].F[F];
        }
      }
      // A record only THEIRS has reaches here unchanged.
      FromTheirs[T] = Record;
    }
    // Slot S: before THEIRS's record S.
    std::vector<std::vector<TRecord>> Inserted(Theirs.size() + 1);
    for (size_t M = 0; M < Mine.size(); ++M) {
      const int Occurrence = OccurrenceOf(Mine, M);
      // Records THEIRS also has were handled in the first pass.
      if (Find(Theirs, Mine[M].ID, Occurrence) >= 0) continue;
      // THEIRS removed it. Unchanged in MINE, it stays removed and is not counted; changed, it is
      // a conflict and returns only when MINE is preferred.
      if (const int B = Find(Base, Mine[M].ID, Occurrence); B >= 0) {
        if (Mine[M] == Base[B]) continue;
        ++E.Conflicts;
        if (!PreferMine) continue;
      } else {
        // Only MINE has it: an addition, taken.
        ++E.Taken;
      }
      // Highest stays INT32_MIN when no THEIRS ID is at or below MINE's, leaving Slot 0, before
      // every record.
      int32_t Highest = INT32_MIN;
      for (const TRecord& R : Theirs)
        if (R.ID <= Mine[M].ID) Highest = std::max(Highest, R.ID);
      size_t Slot = 0;
      // The slot is one past the last THEIRS record with that ID, and records added to the same
      // slot keep MINE's order.
      for (size_t T = 0; T < Theirs.size(); ++T)
        if (Theirs[T].ID == Highest) Slot = T + 1;
      Inserted[Slot].push_back(Mine[M]);
    }
    // Each slot's insertions come before THEIRS's record of the same index; the last slot follows
    // all of them.
    for (size_t S = 0; S <= Theirs.size(); ++S) {
      E.Result.insert(E.Result.end(), Inserted[S].begin(), Inserted[S].end());
      if (S < Theirs.size() && FromTheirs[S]) E.Result.push_back(*FromTheirs[S]);
    }
    return E;
  }
};

TEST_F(MsgMergeTest, AgreesWithAModelOfTheRulesOnRandomEditions) {
  using TRecord = MergeModel::TRecord;
  // A fixed seed makes every round reproducible from the round number in a failure message.
  std::mt19937 Random(28);
  const auto Below = [&](int N) { return static_cast<int>(Random() % static_cast<unsigned>(N)); };
  const auto NewRecord = [&] {
    TRecord R;
    // IDs 0 to 7 and field values 0 to 2 make repeated IDs and matching edits frequent.
    R.ID = Below(8);
    for (int& F : R.F) F = Below(3);
    return R;
  };
  // A side's edits: records removed, fields changed (often to what the other side chose, since
  // values are few), records added anywhere.
  const auto Edited = [&](const MergeModel::TFile& Base) {
    MergeModel::TFile Side;
    for (TRecord R : Base) {
      // Each record is removed with chance 1/7. Otherwise, with chance 1/3, one field is set to a
      // value from 0 to 3, which may equal the old one.
      if (Below(7) == 0) continue;
      if (Below(3) == 0) R.F[static_cast<size_t>(Below(MergeModel::Fields))] = Below(4);
      Side.push_back(R);
    }
    // Zero to three new records are inserted anywhere, which shifts the occurrence of any later
    // record with the same ID.
    for (int Added = Below(4); Added > 0; --Added)
      Side.insert(Side.begin() + Below(static_cast<int>(Side.size()) + 1), NewRecord());
    return Side;
  };
  size_t Conflicts = 0, Taken = 0;
  for (int Round = 0; Round < 1500; ++Round) {
    MergeModel::TFile Base;
    // Zero to twelve records; both sides edit the same base independently.
    for (int N = Below(13); N > 0; --N) Base.push_back(NewRecord());
    const MergeModel::TFile Mine = Edited(Base), Theirs = Edited(Base);
    TMsgFileRecords B = test::RecordsOf(MergeModel::Bytes(Base));
    TMsgFileRecords M = test::RecordsOf(MergeModel::Bytes(Mine));
    TMsgFileRecords T = test::RecordsOf(MergeModel::Bytes(Theirs));
    for (bool PreferMine : {false, true}) {
      const MergeModel::TExpected Expected = MergeModel::Merge(Base, Mine, Theirs, PreferMine);
      const TMergeResult Result =
          MergeMsgFiles(B, M, T, PreferMine ? TMergeSide::Mine : TMergeSide::Theirs);
      // ASSERT stops at the first disagreeing round, so the failure names one reproducible case.
      ASSERT_EQ(ResultBytes(Result), MergeModel::Bytes(Expected.Result))
          << "round " << Round << (PreferMine ? ", preferring mine" : "");
      ASSERT_EQ(Result.TakenFromMine, Expected.Taken) << "round " << Round;
      ASSERT_EQ(Result.ConflictCount(), Expected.Conflicts) << "round " << Round;
      ASSERT_EQ(Result.Records, Expected.Result.size());
      Conflicts += Expected.Conflicts;
      Taken += Expected.Taken;
    }
  }
  // The editions must have exercised the rules, not merged trivially.
  EXPECT_GT(Conflicts, 500u);
  // The totals are summed over both preferences and every round.
  EXPECT_GT(Taken, 1000u);
}

}  // namespace
}  // namespace vellum
