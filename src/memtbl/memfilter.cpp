// TMemTable, filtering: the row test, the Filter and MasterFields expressions, the master link
// and the setters that rebuild them.
#include "memtbl/memfilter.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "evalexpr/evalerrors.h"
#include "evalexpr/program.h"
#include "memtbl/memtbl.h"
#include "memtbl/rowstore.h"
#include "rtl/convert.h"
#include "rtl/errordisplay.h"
#include "rtl/finally.h"

namespace vellum {

// ------------------------------------------------------------------------------
// TmtFilterExpression

TmtFilterExpression::TmtFilterExpression(TMemTable* Table)
    : TdsFilterExpression(Table), FTable(Table) {}

void TmtFilterExpression::SetActive(bool Flag) {
  // Only a real change of the program forgets the places and the leading test.
  if (Flag == Active()) return TdsFilterExpression::SetActive(Flag);
  FIdentSlots.clear();
  FReadOffsets.clear();
  FLeadingTest = {};
  TdsFilterExpression::SetActive(Flag);
  LearnLeadingTest();
}

void TmtFilterExpression::LearnLeadingTest() {
  if (!Active()) return;
  const uint8_t* Code = Program();
  const size_t Size = static_cast<size_t>(ProgramSize());
  auto Begins = [&](size_t At, THandler Handler, size_t OperandBytes) {
    return At + HandlerSize + OperandBytes <= Size && PeekOperand<THandler>(Code + At) == Handler;
  };
  // PushIdent i, PushInteger n, Eq, then nothing or a JumpIfFalse to the end.
  size_t At = 0;
  if (!Begins(At, opPushIdent, 1)) return;
  const uint8_t Ident = Code[At + HandlerSize];
  At += HandlerSize + 1;
  if (!Begins(At, opPushInteger, 4)) return;
  const int32_t Literal = PeekOperand<int32_t>(Code + At + HandlerSize);
  At += HandlerSize + 4;
  if (!Begins(At, opEq, 0)) return;
  At += HandlerSize;
  bool Whole = At == Size;
  if (!Whole) {
    if (!Begins(At, opJumpIfFalse, 4)) return;
    const int64_t Target =
        static_cast<int64_t>(At + JumpSize) + PeekOperand<int32_t>(Code + At + HandlerSize);
    if (Target != static_cast<int64_t>(Size)) return;
  }
  FLeadingTest = {true, Whole, Ident, Literal};
}

bool TmtFilterExpression::EvaluateRow() {
  // Only where a run would do the same: active, with its parameters in place, and the field
  // read from the row as an integer or a null.
  if (FLeadingTest.Known && Active() &&
      UnnamedParams().size() == static_cast<size_t>(UnnamedParamCount())) {
    if (const uint8_t* Row = RowInPlace()) {
      const TIdentSlot& Slot = IdentSlot(FLeadingTest.Ident);
      const uint8_t* P = Slot.Field ? Layout().RowFlag(Row, *Slot.Field) : nullptr;
      bool Known = true;
      int64_t Value = 0;
      switch (Slot.Read) {
        case TSlotRead::Int32:
          Value = TRowLayout::SlotInteger(P + 1, ftInteger);
          break;
        case TSlotRead::Int16:
          Value = TRowLayout::SlotInteger(P + 1, ftSmallint);
          break;
        case TSlotRead::UInt16:
          Value = TRowLayout::SlotInteger(P + 1, ftWord);
          break;
        default:
          Known = false;
          break;
      }
      if (Known) {
        // A null equals nothing.
        const bool Equal = TRowLayout::HoldsValue(P, false) && Value == FLeadingTest.Literal;
        if (FLeadingTest.Whole || !Equal) return Equal;
      }
    }
  }
  return EvaluateAsBoolean();
}

const TRowLayout& TmtFilterExpression::Layout() const noexcept {
  return FTable->FLayout;
}

const uint8_t* TmtFilterExpression::RowInPlace() const noexcept {
  // Exactly when the table's own field reads would find that row (see GetActiveRecordBuffer).
  return FTable->FFilterRow && FTable->State() == dsFilter && FTable->DirectRecNo() == 0
             ? FTable->FFilterRow
             : nullptr;
}

const TmtFilterExpression::TIdentSlot& TmtFilterExpression::LearnIdentSlot(int32_t Index) {
  const size_t At = static_cast<size_t>(Index);
  if (At >= FIdentSlots.size()) FIdentSlots.resize(At + 1);
  TIdentSlot& Slot = FIdentSlots[At];
  if (Slot.Read != TSlotRead::Unknown) return Slot;
  Slot.Read = TSlotRead::Field;
  TField* Field = FTable->Fields()[Index];
  const TFieldSlot* S =
      Field->FieldKind() == fkData && Field->FieldNo() > 0 ? FTable->SlotInfo(Field) : nullptr;
  if (!S) return Slot;
  // Only the framework's own field classes are known to read their slot unchanged, and only
  // when the stored type is the field's.
  const std::type_info& Class = typeid(*Field);
  const TFieldType Stored = S->DataType;
  TSlotRead Read = TSlotRead::Field;
  switch (Field->DataType()) {
    case ftInteger:
    case ftAutoInc:
      if ((Class == typeid(TIntegerField) || Class == typeid(TAutoIncField)) &&
          (Stored == ftInteger || Stored == ftAutoInc))
        Read = TSlotRead::Int32;
      break;
    case ftSmallint:
      if (Class == typeid(TSmallintField) && Stored == ftSmallint) Read = TSlotRead::Int16;
      break;
    case ftWord:
      if (Class == typeid(TWordField) && Stored == ftWord) Read = TSlotRead::UInt16;
      break;
    case ftLargeint:
      if (Class == typeid(TLargeintField) && Stored == ftLargeint) Read = TSlotRead::Int64;
      break;
    case ftFloat:
      if (Class == typeid(TFloatField) && Stored == ftFloat) Read = TSlotRead::Float;
      break;
    case ftString:
    case ftFixedChar:
      if (Class == typeid(TStringField) && (Stored == ftString || Stored == ftFixedChar)) {
        Read = TSlotRead::Text;
        // As the field reads it: no further than its slot, nor than its own size.
        const int SlotSize = TRowLayout::SlotSize(Stored, S->Size);
        Slot.Limit = std::min(SlotSize, Field->Size());
        Slot.ByteAfterLimitInSlot = Slot.Limit < SlotSize;
      }
      break;
    default:
      break;
  }
  Slot.Read = Read;
  Slot.Field = S;
  // Only the slot read first is loaded ahead: every run reads it, while a later read may be
  // skipped by AND or OR for most rows, and loading it anyway would take memory time from the
  // rows that need it. A text usually runs into its slot's second cache line.
  if (Read != TSlotRead::Field && FReadOffsets.empty()) {
    FReadOffsets.push_back(S->Offset);
    if (Read == TSlotRead::Text && Slot.Limit > 64) FReadOffsets.push_back(S->Offset + 64);
  }
  return Slot;
}

bool TmtFilterExpression::IsIdentNull(int32_t Index) {
  if (const uint8_t* Row = RowInPlace()) {
    const TIdentSlot& Slot = IdentSlot(Index);
    if (Slot.Read != TSlotRead::Field) {
      return !Layout().RowHoldsValue(Row, *Slot.Field);
    }
  }
  return TdsFilterExpression::IsIdentNull(Index);
}

void TmtFilterExpression::PushIdentValue(int32_t Index) {
  const uint8_t* Row = RowInPlace();
  if (!Row) return TdsFilterExpression::PushIdentValue(Index);
  const TIdentSlot& Slot = IdentSlot(Index);
  if (Slot.Read == TSlotRead::Field) return TdsFilterExpression::PushIdentValue(Index);
  TExecutionStack& Stack = RunStack();
  if (!Layout().RowHoldsValue(Row, *Slot.Field)) return Stack.PushNull();
  const uint8_t* P = Layout().RowFlag(Row, *Slot.Field);
  switch (Slot.Read) {
    case TSlotRead::Int32:
      return Stack.PushInteger(static_cast<int32_t>(TRowLayout::SlotInteger(P + 1, ftInteger)));
    case TSlotRead::Int16:
      return Stack.PushInteger(static_cast<int32_t>(TRowLayout::SlotInteger(P + 1, ftSmallint)));
    case TSlotRead::UInt16:
      return Stack.PushInteger(static_cast<int32_t>(TRowLayout::SlotInteger(P + 1, ftWord)));
    case TSlotRead::Int64:
      return Stack.PushInt64(TRowLayout::SlotInteger(P + 1, ftLargeint));
    case TSlotRead::Float:
      return Stack.PushFloat(TRowLayout::Load<double>(P + 1));
    case TSlotRead::Text: {
      const char* Text = reinterpret_cast<const char*>(Layout().RowValue(Row, *Slot.Field));
      // A zero at the limit ends the text there or earlier, as the field would cut it: the
      // text can be pushed without measuring it first. A text a compact row keeps in its tail
      // ends at its zero, and nothing of the slot lies past it.
      if (Slot.ByteAfterLimitInSlot && (Slot.Field->TailText < 0 || TRowLayout::IsWide(Row)) &&
          Text[Slot.Limit] == '\0')
        return Stack.PushTextRef(Text);
      const size_t Length = ::strnlen(Text, static_cast<size_t>(Slot.Limit));
      // A text that ends within the limit is pushed where it lies: nothing changes the row
      // while it is tested. One cut at the limit needs a terminated copy.
      if (Length < static_cast<size_t>(Slot.Limit)) return Stack.PushTextRef(Text);
      return Stack.PushText(std::string_view(Text, Length));
    }
    default:
      return TdsFilterExpression::PushIdentValue(Index);
  }
}

void TmtFilterExpression::PrefetchSlots(const uint8_t* Row) const noexcept {
  for (int Offset : FReadOffsets) __builtin_prefetch(Row + Offset);
}

TDataSet* TmtFilterExpression::MasterDataSet() const {
  const TmtDataLink* Link = FTable->MasterLink();
  return Link ? Link->DataSet() : nullptr;
}

TField* TmtFilterExpression::MasterField(int32_t Index) const {
  TDataSet* Master = MasterDataSet();
  if (!Master || Index < 0 || Index >= Master->FieldCount()) throw EEvalError(SMasterFieldGone);
  return Master->Fields()[Index];
}

int32_t TmtFilterExpression::GetParamIndex(const std::string& Name) {
  TDataSet* Master = MasterDataSet();
  if (!Master) return -1;
  const TField* Field = Master->FindField(Name);
  return Field ? Field->Index() : -1;
}

void TmtFilterExpression::PushParamValue(int32_t Index) {
  RunStack().PushVariant(MasterField(Index)->AsVariant());
}

bool TmtFilterExpression::IsParamNull(int32_t Index) {
  return MasterField(Index)->IsNull();
}

// ------------------------------------------------------------------------------ TmtDataLink

TDataSet* TmtDataLink::GetDetailDataSet() {
  return FDetailTable;
}

void TmtDataLink::ActiveChanged() {
  FDetailTable->ResyncWithMaster();
}

void TmtDataLink::CheckBrowseMode() {
  if (FDetailTable->Active()) FDetailTable->CheckBrowseMode();
}

void TmtDataLink::RecordChanged(TField* Field) {
  // A change of one master field leaves the detail rows as they are until the master posts.
  if (!Field) FDetailTable->ResyncWithMaster();
}

// ------------------------------------------------------------------------------ the row test

bool TMemTable::IsFiltering() {
  return FMasterCondition || (Filtered() && (FFilterExpression || OnFilterRecord()));
}

void TMemTable::NoteFieldKinds() {
  // Calculated fields must be computed into a buffer, and blob values live in the buffer's
  // blob slots: with either, a row test needs the row copied.
  const std::vector<TField*>& List = FieldList();
  FRowsReadableInPlace = BlobFieldCount() == 0 && CalcFieldsSize() == 0 &&
                         std::all_of(List.begin(), List.end(),
                                     [](const TField* F) { return F->FieldKind() == fkData; });
}

void TMemTable::PrefetchForRowTest(bool InPlace) noexcept {
  // A walk tests rows in table order, which is not the order they lie in memory: loading the
  // rows it reaches next while this one is tested hides the wait for memory.
  constexpr int Distance = 16;
  const int Step = FCursorIndex >= FLastTestedRow ? Distance : -Distance;
  FLastTestedRow = FCursorIndex;
  const int Next = FCursorIndex + Step, Later = Next + 2 * Step;
  if (Later >= 0 && Later < RowCount()) __builtin_prefetch(FRows.At(Later));
  if (Next < 0 || Next >= RowCount()) return;
  if (!InPlace) return PrefetchRow(Next);
  // A compact row is short: its first lines hold what a test reads.
  const uint8_t* Data = FRows.At(Next)->FData;
  if (TRowLayout::IsWide(Data)) {
    if (FFilterExpression) FFilterExpression->PrefetchSlots(Data);
    if (FMasterCondition) FMasterCondition->PrefetchSlots(Data);
  } else {
    __builtin_prefetch(Data);
    __builtin_prefetch(Data + 64);
  }
}

bool TMemTable::AcceptsCurrentRow() {
  const bool Handler = static_cast<bool>(OnFilterRecord());
  if (!Handler && !FFilterExpression && !FMasterCondition) return true;
  if (FCursorIndex < 0 || FCursorIndex >= RowCount()) return false;
  // A handler may look at anything, so it gets the copy the framework describes.
  const bool InPlace = FRowsReadableInPlace && !(Handler && Filtered());
  TTempStateGuard StateGuard(*this, dsFilter);
  // A row read in place is only lent for this test: a later read must not see it.
  TFinally ForgetRow([this] { FFilterRow = nullptr; });
  bool Accept = true;
  try {
    PrefetchForRowTest(InPlace);
    TMemoryRecord* Row = FRows.At(FCursorIndex);
    // Field reads in the filtering state see the row itself when nothing needs a copy.
    if (InPlace) {
      FFilterRow = Row->FData;
      FFilterViewReady = false;
    } else {
      CopyRowToBuffer(Row, TempBuffer());
    }
    if (FMasterCondition) {
      const TDataSet* Master = FMasterLink ? FMasterLink->DataSet() : nullptr;
      // A condition that failed to compile hides every row until it is rebuilt, rather than
      // failing again, and being reported, for every row a walk passes.
      Accept = Master && Master->Active() && FMasterCondition->Active() &&
               FMasterCondition->EvaluateAsBoolean();
    }
    if (Accept && Handler && Filtered()) OnFilterRecord()(*this, Accept);
    if (Accept && FFilterExpression) Accept = FFilterExpression->EvaluateRow();
  } catch (const std::exception& E) {
    ShowException(E);
    Accept = false;
  }
  return Accept;
}

// ------------------------------------------------------------------------------ rebuilding

void TMemTable::RebuildFilterExpression() {
  NoteFieldKinds();
  if (!Filtered() || Filter().empty()) {
    FFilterExpression.reset();
    return;
  }
  try {
    if (FFilterExpression)
      FFilterExpression->SetActive(false);
    else
      FFilterExpression = std::make_unique<TmtFilterExpression>(this);
    FFilterExpression->SetExpression(Filter());
    FFilterExpression->SetActive(true);
  } catch (...) {
    FFilterExpression.reset();
    throw;
  }
}

void TMemTable::RebuildFilterAndShow() {
  try {
    RebuildFilterExpression();
  } catch (...) {
    // The text filter is gone; rows it hid would stay out of the window until a move. A window
    // that showed nothing has no place to stand: it starts at the first row.
    if (State() == dsBrowse) {
      if (IsEmpty()) {
        First();
      } else {
        CursorToActiveRow();
        Resync(0);
      }
    }
    throw;
  }
  First();
}

void TMemTable::RebuildMasterCondition() {
  NoteFieldKinds();
  if (!FMasterLink || !FMasterLink->DataSet() || FMasterFields.empty()) {
    FMasterCondition.reset();
    return;
  }
  if (FMasterCondition)
    FMasterCondition->SetActive(false);
  else
    FMasterCondition = std::make_unique<TmtFilterExpression>(this);
  FMasterCondition->SetExpression(FMasterFields);
  FMasterCondition->SetActive(true);
}

void TMemTable::ResyncWithMaster() {
  if (State() == dsBrowse) Resync(0);
}

// ------------------------------------------------------------------------------ properties

void TMemTable::SetFiltered(bool Value) {
  if (!Active()) {
    TDataSet::SetFiltered(Value);
    return;
  }
  CheckBrowseMode();
  if (Value == Filtered()) return;
  TDataSet::SetFiltered(Value);
  RebuildFilterAndShow();
}

void TMemTable::SetFilterText(const std::string& Value) {
  std::string Text = Trim(Value);
  if (Text == Filter()) return;
  TDataSet::SetFilterText(Text);
  if (Active() && Filtered()) RebuildFilterAndShow();
}

void TMemTable::SetOnFilterRecord(TFilterRecordEvent Value) {
  if (!Active()) {
    TDataSet::SetOnFilterRecord(std::move(Value));
    return;
  }
  CheckBrowseMode();
  TDataSet::SetOnFilterRecord(std::move(Value));
  if (Filtered()) First();
}

TDataSource* TMemTable::MasterSource() const noexcept {
  return FMasterLink ? FMasterLink->DataSource() : nullptr;
}

void TMemTable::SetMasterSource(TDataSource* Value) {
  if (Value && IsLinkedTo(Value)) throw EDatabaseError(Name() + ": " + SCircularDataLink);
  if (Value) {
    // A link made here goes again when the source refuses it.
    std::unique_ptr<TmtDataLink> Created;
    TmtDataLink* Link = FMasterLink.get();
    if (!Link) {
      Created = std::make_unique<TmtDataLink>(this);
      Link = Created.get();
    }
    Link->SetDataSource(Value);
    if (Created) FMasterLink = std::move(Created);
  } else {
    FMasterLink.reset();
  }
  if (FNotifySource != Value) {
    if (FNotifySource) RemoveFreeNotification(FNotifySource);
    FNotifySource = Value;
    if (Value) FreeNotification(Value);
  }
  if (Active()) {
    // A condition that does not compile hides every row: the window shows that too.
    TFinally Show([this] { ResyncWithMaster(); });
    RebuildMasterCondition();
  }
}

void TMemTable::SetMasterFields(const std::string& Value) {
  std::string Text = Trim(Value);
  if (Text == FMasterFields) return;
  FMasterFields = std::move(Text);
  if (Active()) {
    TFinally Show([this] { ResyncWithMaster(); });
    RebuildMasterCondition();
  }
}

void TMemTable::Notification(TComponent* Component, TOperation Operation) {
  TDataSet::Notification(Component, Operation);
  // The source has detached the link already; only the table still knows it was the master's.
  if (Operation == opRemove && Component && Component == FNotifySource) {
    FNotifySource = nullptr;
    FMasterLink.reset();
    RebuildMasterCondition();
    // The rows the condition hid come back.
    if (Active()) ResyncWithMaster();
  }
}

}  // namespace vellum
