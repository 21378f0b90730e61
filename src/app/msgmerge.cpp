/*
 * Merges three message files record by record, keyed by ID and occurrence, into a file built on
 * THEIRS. Run walks the three key-ordered indexes together. For each key, MergeRecord notes what
 * the result does: edits that copy fields from MINE into a THEIRS record or drop it, and inserts
 * of MINE records. Write then rewrites THEIRS in file order with those edits and inserts, and
 * afterwards gives each conflict its key in the result. The TMsg members are scratch records that
 * each decode overwrites.
 */
#include "app/msgmerge.h"

#include <algorithm>
#include <cstdint>

namespace vellum {

namespace {

constexpr size_t NotFound = TRecordIndex::NotFound;
// Conflicts are named by their uint32 index in FResult.Conflicts; this value means the record has
// none.
constexpr uint32_t NoConflict = UINT32_MAX;

// What the result does with a THEIRS record: takes Fields from MINE's record Mine, or drops it.
struct TTheirsEdit {
  // The THEIRS record's index, by which Write sorts edits. Mine stays NotFound for a drop, which
  // copies nothing.
  size_t Theirs = 0;
  size_t Mine = NotFound;
  TMsgFieldSet Fields;
  bool Drop = false;
  // The index of the conflict whose result place this record's write fills in, if any.
  uint32_t Conflict = NoConflict;
};

// A MINE record the result holds though THEIRS has none with its key: it goes before THEIRS's
// record Slot (THEIRS's count: after the last).
struct TMineInsert {
  size_t Slot = 0;
  // MINE's record index; inserts sharing a slot are written in this order.
  size_t Mine = 0;
  uint32_t Conflict = NoConflict;
};

class TMerger {
 public:
  TMerger(TMsgFileRecords& Base, TMsgFileRecords& Mine, TMsgFileRecords& Theirs, TMergeSide Prefer)
      : FBase(Base), FMine(Mine), FTheirs(Theirs), FPreferMine(Prefer == TMergeSide::Mine) {}

  TMergeResult Run() {
    TKeyOrderCursor B(FBase.Index()), M(FMine.Index()), T(FTheirs.Index());
    // Each pass handles the smallest key that any cursor not at its end shows, until all three are
    // done.
    while (!B.AtEnd() || !M.AtEnd() || !T.AtEnd()) {
      // Larger than any real key, so the first cursor not at its end sets it.
      TRecordKey Key{INT32_MAX, INT32_MAX};
      for (const TKeyOrderCursor* C : {&B, &M, &T})
        if (!C->AtEnd()) Key = std::min(Key, C->Key());
      // Only a cursor showing this key advances, so each record of each file is handled once, and
      // a side without the key reports NotFound.
      const auto Take = [&](TKeyOrderCursor& C) {
        if (C.AtEnd() || C.Key() != Key) return NotFound;
        const size_t Record = C.Record();
        C.Next();
        return Record;
      };
      const size_t InBase = Take(B), InMine = Take(M), InTheirs = Take(T);
      MergeRecord(Key, InBase, InMine, InTheirs);
    }
    Write();
    return std::move(FResult);
  }

 private:
  void MergeRecord(TRecordKey Key, size_t InBase, size_t InMine, size_t InTheirs) {
    const bool HasBase = InBase != NotFound, HasMine = InMine != NotFound,
               HasTheirs = InTheirs != NotFound;
    if (HasBase && HasMine && HasTheirs) {
      MergeFields(Key, InBase, InMine, InTheirs);
    } else if (HasBase && HasMine) {
      if (Same(FBase, InBase, FMine, InMine)) return;  // THEIRS's removal stands
      // MINE changed a record that THEIRS removed: a whole-record conflict, and preferring MINE
      // puts MINE's record back.
      const uint32_t Conflict =
          AddConflict(TMergeConflictKind::RemovedInTheirs, Key, {}, InMine, NotFound);
      if (FPreferMine) Insert(InMine, Conflict);
    } else if (HasBase && HasTheirs) {
      if (Same(FBase, InBase, FTheirs, InTheirs)) {
        // THEIRS kept BASE's content, so MINE's removal applies as a drop and counts as taken from
        // MINE.
        FEdits.push_back({InTheirs, NotFound, {}, true});
        ++FResult.TakenFromMine;
        return;
      }
      const uint32_t Conflict =
          AddConflict(TMergeConflictKind::RemovedInMine, Key, {}, NotFound, InTheirs);
      // The record is dropped only when MINE is preferred; otherwise THEIRS's changed record stays
      // and the edit carries just the conflict.
      FEdits.push_back({InTheirs, NotFound, {}, FPreferMine, Conflict});
    } else if (HasMine && HasTheirs) {
      // Identical bytes need no decode; otherwise content is compared, so records that differ only
      // in encoding agree.
      if (FMine.RecordBytes(InMine) == FTheirs.RecordBytes(InTheirs)) return;
      FMine.Decode(InMine, FMineMsg);
      FTheirs.Decode(InTheirs, FTheirsMsg);
      const TMsgFieldSet Fields = DifferingFields(FMineMsg, FTheirsMsg);
      if (Fields.Empty()) return;
      const uint32_t Conflict =
          AddConflict(TMergeConflictKind::AddedOnBoth, Key, Fields, InMine, InTheirs);
      // Preferring MINE copies each differing field from MINE into THEIRS's record.
      FEdits.push_back({InTheirs, InMine, FPreferMine ? Fields : TMsgFieldSet(), false, Conflict});
    } else if (HasMine) {
      Insert(InMine, NoConflict);
      ++FResult.TakenFromMine;
    }
    // A record only THEIRS has stays; one only BASE has was removed on both sides.
  }

  void MergeFields(TRecordKey Key, size_t InBase, size_t InMine, size_t InTheirs) {
    // MINE unchanged from BASE: THEIRS's record is already the result.
    if (FBase.RecordBytes(InBase) == FMine.RecordBytes(InMine)) return;
    FBase.Decode(InBase, FBaseMsg);
    FMine.Decode(InMine, FMineMsg);
    const TMsgFieldSet MineChanged = DifferingFields(FBaseMsg, FMineMsg);
    if (MineChanged.Empty()) return;
    TMsgFieldSet TheirsChanged;
    // When THEIRS's bytes equal BASE's, THEIRS is not decoded and TheirsChanged stays empty.
    if (FBase.RecordBytes(InBase) != FTheirs.RecordBytes(InTheirs)) {
      FTheirs.Decode(InTheirs, FTheirsMsg);
      TheirsChanged = DifferingFields(FBaseMsg, FTheirsMsg);
    }
    TMsgFieldSet Taken, Conflicting;
    // A field only MINE changed is taken; one both sides changed differently conflicts; one both
    // changed to the same content needs nothing. If MINE changes Message and Color and THEIRS
    // changes Color to another value, Taken is {Message} and Conflicting is {Color}.
    MineChanged.ForEach([&](TMsgField Field) {
      if (!TheirsChanged.Has(Field))
        Taken.Add(Field);
      else if (!SameContent(FMineMsg, FTheirsMsg, Field))
        Conflicting.Add(Field);
    });
    // This is counted before the preference adds conflicting fields, so TakenFromMine holds only
    // uncontested fields.
    FResult.TakenFromMine += static_cast<size_t>(Taken.Count());
    const uint32_t Conflict = Conflicting.Empty() ? NoConflict
                                                  : AddConflict(TMergeConflictKind::ChangedOnBoth,
                                                                Key, Conflicting, InMine, InTheirs);
    // With MINE preferred, the example's edit copies both Message and Color.
    if (FPreferMine) Taken = Taken | Conflicting;
    // An edit that takes nothing still carries its conflict, so WriteRecord can note where the
    // record went.
    if (!Taken.Empty() || Conflict != NoConflict)
      FEdits.push_back({InTheirs, InMine, Taken, false, Conflict});
  }

  // Whether record A of FileA and record B of FileB hold the same content.
  bool Same(TMsgFileRecords& FileA, size_t A, TMsgFileRecords& FileB, size_t B) {
    if (FileA.RecordBytes(A) == FileB.RecordBytes(B)) return true;
    // FBaseMsg and FMineMsg serve as scratch whichever files A and B are.
    FileA.Decode(A, FBaseMsg);
    FileB.Decode(B, FMineMsg);
    return DifferingFields(FBaseMsg, FMineMsg).Empty();
  }

  uint32_t AddConflict(TMergeConflictKind Kind, TRecordKey Key, TMsgFieldSet Fields, size_t InMine,
                       size_t InTheirs) {
    TMergeConflict& Conflict = FResult.Conflicts.emplace_back();
    Conflict.Kind = Kind;
    Conflict.Key = Key;
    Conflict.Fields = Fields;
    Conflict.Mine = InMine;
    Conflict.Theirs = InTheirs;
    // The index that edits and inserts keep so that WriteRecord can find this conflict again.
    return static_cast<uint32_t>(FResult.Conflicts.size() - 1);
  }

  // MINE's record goes after the last THEIRS record with the highest ID not above its own: there
  // its occurrence among the records with its ID stays what it was in MINE wherever THEIRS kept
  // those before it.
  void Insert(size_t InMine, uint32_t Conflict) {
    // Rank 0 means no THEIRS record qualifies, so the slot is before THEIRS's first record;
    // otherwise it is just after the record IndexAt gives for Rank - 1.
    const size_t Rank = FTheirs.Index().PositionAfter(FMine.Index().IdOf(InMine));
    FInserts.push_back({Rank == 0 ? 0 : FTheirs.Index().IndexAt(Rank - 1) + 1, InMine, Conflict});
  }

  void Write() {
    // Both lists are walked alongside THEIRS in file order. Each THEIRS record has at most one
    // edit, because each record is taken for one key only.
    std::sort(FEdits.begin(), FEdits.end(),
              [](const TTheirsEdit& A, const TTheirsEdit& B) { return A.Theirs < B.Theirs; });
    // Inserts into one slot keep MINE's file order.
    std::sort(FInserts.begin(), FInserts.end(), [](const TMineInsert& A, const TMineInsert& B) {
      return A.Slot != B.Slot ? A.Slot < B.Slot : A.Mine < B.Mine;
    });
    size_t Dropped = 0;
    // This only sizes the reservation: THEIRS's bytes plus each inserted MINE record's bytes.
    int64_t Bytes = FTheirs.Size();
    for (const TTheirsEdit& Edit : FEdits) Dropped += Edit.Drop;
    for (const TMineInsert& Insert : FInserts)
      Bytes += static_cast<int64_t>(FMine.RecordBytes(Insert.Mine).size());
    // The loop below writes exactly this many records: every THEIRS record not dropped, plus every
    // insert.
    FResult.Records = FTheirs.Count() - Dropped + FInserts.size();

    TqzMemStream& S = FResult.Content;
    // Room for the whole file at once, with some for messages that grow in the writer's form: a
    // stream that grows by doubling copies what it holds each time.
    S.Reserve(Bytes + Bytes / 16 + 64);
    S.WriteInt32(static_cast<int32_t>(FResult.Records));
    auto Insert = FInserts.begin();
    const auto WriteInserts = [&](size_t Slot) {
      for (; Insert != FInserts.end() && Insert->Slot == Slot; ++Insert) {
        FMine.Decode(Insert->Mine, FMineMsg);
        WriteRecord(FMineMsg, Insert->Conflict);
      }
    };
    auto Edit = FEdits.begin();
    for (size_t Theirs = 0; Theirs < FTheirs.Count(); ++Theirs) {
      // A slot's inserts go before the THEIRS record of that index.
      WriteInserts(Theirs);
      const TTheirsEdit* Found =
          Edit != FEdits.end() && Edit->Theirs == Theirs ? &*Edit++ : nullptr;
      if (Found && Found->Drop) continue;
      FTheirs.Decode(Theirs, FTheirsMsg);
      // Fields copied from MINE replace THEIRS's content before the record is written.
      if (Found && !Found->Fields.Empty()) {
        FMine.Decode(Found->Mine, FMineMsg);
        Found->Fields.ForEach([&](TMsgField Field) { CopyField(FTheirsMsg, FMineMsg, Field); });
      }
      WriteRecord(FTheirsMsg, Found ? Found->Conflict : NoConflict);
    }
    // Inserts whose slot is THEIRS's count go after the last record.
    WriteInserts(FTheirs.Count());
    WriteMsgTrailer(S);

    if (FResult.Conflicts.empty()) return;
    const TRecordIndex Written(FWrittenIds);
    // Conflicts come by key: those of one ID the result lacks are next to each other.
    TRecordKey Past{0, 0};
    for (size_t I = 0; I < FResult.Conflicts.size(); ++I) {
      TMergeConflict& C = FResult.Conflicts[I];
      // A written conflict's record gets the key it holds among the result's records.
      if (C.InResult) {
        C.ResultKey = Written.KeyOf(FConflictPlaces[I]);
      } else {
        // A conflict whose record the result lacks gets a key past the result's occurrences of its
        // ID, continuing from the previous such key of the same ID. With two result records of ID
        // 7, two absent ones become occurrences 3 and 4.
        Past = {C.Key.ID, Past.Occurrence > 0 && Past.ID == C.Key.ID
                              ? Past.Occurrence + 1
                              : Written.CountOf(C.Key.ID) + 1};
        C.ResultKey = Past;
      }
    }
  }

  // Each record is written with its own row values, so fields changed by CopyField reach the file.
  void WriteRecord(const TMsg& Msg, uint32_t Conflict) {
    const TMsgRowValues Row = UneditedRowValues(Msg);
    WriteMsgRecord(FResult.Content, Msg, Row.Message, Row.Group, Row.Color);
    // The result's keys are needed only to name where conflicting records went.
    if (FResult.Conflicts.empty()) return;
    // Every conflict exists before Write starts, so whenever there is one, every written record's
    // ID is recorded and FWrittenIds follows the result's order.
    if (Conflict != NoConflict) {
      TMergeConflict& C = FResult.Conflicts[Conflict];
      C.InResult = true;
      C.Result = {std::string(Row.Message), Row.Group, Row.Color};
      // Sized to every conflict; entries for conflicts that are not in the result are never read.
      FConflictPlaces.resize(FResult.Conflicts.size());
      // The record's place is the number of records written before it.
      FConflictPlaces[Conflict] = FWrittenIds.size();
    }
    FWrittenIds.push_back(Msg.ID);
  }

  TMsgFileRecords &FBase, &FMine, &FTheirs;
  const bool FPreferMine;
  TMergeResult FResult;
  std::vector<TTheirsEdit> FEdits;
  std::vector<TMineInsert> FInserts;
  std::vector<int32_t> FWrittenIds;
  std::vector<size_t> FConflictPlaces;  // by conflict: its record's place in the result
  // Scratch records that each decode reuses.
  TMsg FBaseMsg, FMineMsg, FTheirsMsg;
};

}  // namespace

// A whole-record conflict, which has no fields, counts once; a field conflict counts each of its
// fields.
size_t TMergeResult::ConflictCount() const noexcept {
  size_t Count = 0;
  for (const TMergeConflict& Conflict : Conflicts)
    Count += Conflict.Fields.Empty() ? 1 : static_cast<size_t>(Conflict.Fields.Count());
  return Count;
}

TMergeResult MergeMsgFiles(TMsgFileRecords& Base, TMsgFileRecords& Mine, TMsgFileRecords& Theirs,
                           TMergeSide Prefer) {
  return TMerger(Base, Mine, Theirs, Prefer).Run();
}

const char* MergeConflictReason(TMergeConflictKind Kind) noexcept {
  switch (Kind) {
    case TMergeConflictKind::ChangedOnBoth:
      return "changed on both sides";
    case TMergeConflictKind::AddedOnBoth:
      return "added on both sides";
    case TMergeConflictKind::RemovedInTheirs:
      return "removed in theirs, changed in mine";
    case TMergeConflictKind::RemovedInMine:
      return "removed in mine, changed in theirs";
  }
  // Reached only for a value outside the enum.
  return "";
}

}  // namespace vellum
