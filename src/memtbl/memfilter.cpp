// TMemTable, filtering: the row test, the Filter and MasterFields expressions, the master link
// and the setters that rebuild them.
#include "memtbl/memfilter.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "evalexpr/evalerrors.h"
#include "memtbl/memtbl.h"
#include "rtl/convert.h"
#include "rtl/errordisplay.h"

namespace vellum {

// ------------------------------------------------------------------------------
// TmtFilterExpression

TmtFilterExpression::TmtFilterExpression(TMemTable* Table)
    : TdsFilterExpression(Table), FTable(Table) {}

void TmtFilterExpression::PushIdentValue(int32_t Index) {
  std::string_view Text;
  bool Null = false;
  if (FTable->PeekStringValue(FTable->Fields()[Index], Text, Null)) {
    if (Null)
      RunStack().PushNull();
    else
      RunStack().PushText(Text);
    return;
  }
  TdsFilterExpression::PushIdentValue(Index);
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

bool TMemTable::ReadsRowsInPlace() {
  // A handler may look at anything, calculated fields must be computed into a buffer, and blob
  // values live in the buffer's blob slots: each of those needs the row copied.
  if (Filtered() && OnFilterRecord()) return false;
  if (BlobFieldCount() > 0 || CalcFieldsSize() > 0) return false;
  const std::vector<TField*>& List = FieldList();
  return std::all_of(List.begin(), List.end(),
                     [](const TField* F) { return F->FieldKind() == fkData; });
}

bool TMemTable::AcceptsCurrentRow() {
  if (!OnFilterRecord() && !FFilterExpression && !FMasterCondition) return true;
  if (FCursorIndex < 0 || FCursorIndex >= RowCount()) return false;
  TTempStateGuard StateGuard(*this, dsFilter);
  struct TRowInPlace {
    uint8_t*& Row;
    ~TRowInPlace() { Row = nullptr; }
  } RowGuard{FFilterRow};
  bool Accept = true;
  try {
    TMemoryRecord* Row = FRows.At(FCursorIndex);
    // Field reads in the filtering state see the row itself when nothing else needs a copy.
    if (ReadsRowsInPlace())
      FFilterRow = Row->Data();
    else
      CopyRowToBuffer(Row, TempBuffer());
    if (FMasterCondition) {
      const TDataSet* Master = FMasterLink ? FMasterLink->DataSet() : nullptr;
      // A condition that failed to compile hides every row until it is rebuilt, rather than
      // failing again, and reporting it, for every row a walk passes.
      Accept = Master && Master->Active() && FMasterCondition->Active() &&
               FMasterCondition->EvaluateAsBoolean();
    }
    if (Accept && Filtered() && OnFilterRecord()) OnFilterRecord()(*this, Accept);
    if (Accept && FFilterExpression) Accept = FFilterExpression->EvaluateAsBoolean();
  } catch (const std::exception& E) {
    ShowException(E);
    Accept = false;
  }
  return Accept;
}

bool TMemTable::PeekStringValue(TField* Field, std::string_view& Text, bool& Null) {
  // Only a plain string field reads exactly as its stored slot; a subclass may read otherwise.
  if (Field->FieldNo() <= 0 ||
      (Field->DataType() != ftString && Field->DataType() != ftFixedChar) ||
      typeid(*Field) != typeid(TStringField))
    return false;
  const TSlotInfo* S = SlotInfo(Field);
  uint8_t* Record;
  if (!S || !GetActiveRecordBuffer(Record)) return false;
  const uint8_t* Slot = Record + S->Offset;
  Null = Slot[0] == 0 || Slot[1] == 0;
  if (Null) return true;
  // As the field reads it: the slot's text, cut at the field's own size.
  const size_t Limit = static_cast<size_t>(std::min(SlotSize(S->DataType, S->Size), Field->Size()));
  const void* Zero = std::memchr(Slot + 1, 0, Limit);
  Text = std::string_view(
      reinterpret_cast<const char*>(Slot + 1),
      Zero ? static_cast<size_t>(static_cast<const uint8_t*>(Zero) - (Slot + 1)) : Limit);
  return true;
}

// ------------------------------------------------------------------------------ rebuilding

void TMemTable::RebuildFilterExpression() {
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

void TMemTable::RebuildMasterCondition() {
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
  RebuildFilterExpression();
  First();
}

void TMemTable::SetFilterText(const std::string& Value) {
  std::string Text = Trim(Value);
  if (Text == Filter()) return;
  TDataSet::SetFilterText(Text);
  if (Active() && Filtered()) {
    RebuildFilterExpression();
    First();
  }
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
    RebuildMasterCondition();
    ResyncWithMaster();
  }
}

void TMemTable::SetMasterFields(const std::string& Value) {
  std::string Text = Trim(Value);
  if (Text == FMasterFields) return;
  FMasterFields = std::move(Text);
  if (Active()) {
    RebuildMasterCondition();
    ResyncWithMaster();
  }
}

void TMemTable::Notification(TComponent* Component, TOperation Operation) {
  TDataSet::Notification(Component, Operation);
  // The source has detached the link already; only the table still knows it was the master's.
  if (Operation == opRemove && Component && Component == FNotifySource) {
    FNotifySource = nullptr;
    FMasterLink.reset();
    RebuildMasterCondition();
  }
}

}  // namespace vellum
