/*
 * Connects datasets to data links through data sources. A source registers with one dataset,
 * mirrors its state (dsInactive when disabled or unattached) and passes its events to its links
 * and its own handlers. Links register with one source, and adding, removing or resizing a link
 * makes the dataset recount its buffers. State travels dataset to source to links through
 * UpdateState, and both sides refuse a link that would close a master-detail circle.
 */
#include "db/datasource.h"

#include <algorithm>

#include "rtl/finally.h"

namespace vellum {

// ------------------------------------------------------------------------------ TDataSource

TDataSource::~TDataSource() {
  // Walked over a copy because each SetDataSource(nullptr) erases the link from FDataLinks.
  const std::vector<TDataLink*> Links = FDataLinks;
  for (TDataLink* Link : Links) Link->SetDataSource(nullptr);
  SetDataSet(nullptr);
}

void TDataSource::SetDataSet(TDataSet* DataSet) {
  if (DataSet == FDataSet) return;
  // Checked before detaching from the old dataset, so a raised circle leaves the source as it was.
  if (DataSet && IsLinkedTo(DataSet)) DatabaseError(SCircularDataLink);
  if (FDataSet) FDataSet->RemoveDataSource(this);
  FDataSet = DataSet;
  if (FDataSet) FDataSet->AddDataSource(this);
  // Tells the links of the new state; detaching, for instance, turns every link inactive.
  UpdateState();
}

void TDataSource::SetEnabled(bool Value) {
  FEnabled = Value;
  UpdateState();
}

void TDataSource::Edit() {
  // Only from browse state; a source already in edit or insert does nothing.
  if (AutoEdit && FDataSet && FState == dsBrowse) FDataSet->Edit();
}

// Recurses through each link's detail dataset and every source of that detail; links with no
// detail dataset are skipped.
bool TDataSource::IsLinkedTo(const TDataSet* DataSet) const {
  for (TDataLink* Link : FDataLinks) {
    TDataSet* Detail = Link->GetDetailDataSet();
    if (!Detail) continue;
    if (Detail == DataSet) return true;
    for (TDataSource* Source : Detail->DataSources())
      if (Source->IsLinkedTo(DataSet)) return true;
  }
  return false;
}

void TDataSource::UpdateState() {
  // A disabled source reads dsInactive whatever its dataset's state is.
  const TDataSetState NewState = FEnabled && FDataSet ? FDataSet->State() : dsInactive;
  if (NewState != FState) {
    FState = NewState;
    // A copy, so a link detaching in ActiveChanged or EditingChanged does not disturb the loop.
    for (TDataLink* Link : std::vector<TDataLink*>(FDataLinks)) Link->UpdateState();
    if (OnStateChange) OnStateChange(*this);
  }
}

void TDataSource::DataEvent(TDataEvent Event, intptr_t Info) {
  // Handled before the inactive check, since this event is how an inactive source learns that its
  // dataset opened.
  if (Event == deUpdateState) {
    UpdateState();
    return;
  }
  // Every other event is dropped while inactive.
  if (FState == dsInactive) return;
  NotifyLinks(Event, Info);
  switch (Event) {
    case deFieldChange:
    case deRecordChange:
      if (OnDataChange) OnDataChange(*this, reinterpret_cast<TField*>(Info));
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      if (OnDataChange) OnDataChange(*this, nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(*this);
      break;
    default:
      break;
  }
}

void TDataSource::NotifyLinks(TDataEvent Event, intptr_t Info) {
  // By index, without a copy (this runs for every step of the cursor); a link that detaches
  // while it is told only shortens the list.
  for (size_t I = 0; I < FDataLinks.size(); ++I) FDataLinks[I]->DataEvent(Event, Info);
}

void TDataSource::AddDataLink(TDataLink* Link) {
  FDataLinks.push_back(Link);
  // The dataset's buffer count is the most any link asks for, so it is recomputed after each link
  // change.
  if (FDataSet) FDataSet->UpdateBufferCount();
}

void TDataSource::RemoveDataLink(TDataLink* Link) {
  FDataLinks.erase(std::remove(FDataLinks.begin(), FDataLinks.end(), Link), FDataLinks.end());
  if (FDataSet) FDataSet->UpdateBufferCount();
}

// ------------------------------------------------------------------------------ TDataLink

TDataLink::~TDataLink() {
  if (FDataSource) FDataSource->RemoveDataLink(this);
}

void TDataLink::SetDataSource(TDataSource* Source) {
  if (Source == FDataSource) return;
  if (Source && Source->DataSet()) {
    // A detail link must not lead back to its own master.
    if (TDataSet* Detail = GetDetailDataSet()) {
      if (Detail == Source->DataSet()) DatabaseError(SCircularDataLink);
      for (TDataSource* S : Detail->DataSources())
        if (S->IsLinkedTo(Source->DataSet())) DatabaseError(SCircularDataLink);
    }
  }
  if (FDataSource) FDataSource->RemoveDataLink(this);
  FDataSource = Source;
  if (FDataSource) FDataSource->AddDataLink(this);
  UpdateState();
}

void TDataLink::SetReadOnly(bool Value) {
  if (FReadOnly == Value) return;
  FReadOnly = Value;
  UpdateState();
}

void TDataLink::SetBufferCount(int Value) {
  // Clamped to at least 1; a request of 0 becomes 1.
  if (Value < 1) Value = 1;
  if (FBufferCount == Value) return;
  FBufferCount = Value;
  if (TDataSet* DS = DataSet()) DS->UpdateBufferCount();
}

bool TDataLink::Edit() {
  if (FDataSource && !FReadOnly) FDataSource->Edit();
  // Answers FEditing after the attempt, which the state notification during Edit has already
  // updated.
  return FEditing;
}

void TDataLink::UpdateRecord() {
  FUpdating = true;
  // FUpdating is cleared even when UpdateData raises; while it is set, DataEvent skips
  // RecordChanged.
  TFinally Done([this] { FUpdating = false; });
  UpdateData();
}

void TDataLink::UpdateState() {
  const bool NowActive = FDataSource && FDataSource->State() != dsInactive;
  if (NowActive != FActive) {
    FActive = NowActive;
    ActiveChanged();
  }
  const TDataSetState State = FDataSource ? FDataSource->State() : dsInactive;
  // Editing needs an active, writable link and a source in dsEdit or dsInsert.
  const bool NowEditing = FActive && !FReadOnly && (State == dsEdit || State == dsInsert);
  if (NowEditing != FEditing) {
    FEditing = NowEditing;
    EditingChanged();
  }
}

void TDataLink::DataEvent(TDataEvent Event, intptr_t Info) {
  if (Event == deUpdateState) {
    UpdateState();
    return;
  }
  // Other events reach only active links.
  if (!FActive) return;
  switch (Event) {
    case deFieldChange:
    case deRecordChange:
      // A link writing its own value does not hear of it again.
      if (!FUpdating) RecordChanged(reinterpret_cast<TField*>(Info));
      break;
    case deDataSetChange:
      DataSetChanged();
      break;
    case deDataSetScroll:
      DataSetScrolled(static_cast<int>(Info));
      break;
    case deLayoutChange:
      LayoutChanged();
      break;
    case deUpdateRecord:
      UpdateRecord();
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case deFocusControl:
      FocusControl(reinterpret_cast<TField*>(Info));
      break;
    default:
      break;
  }
}

}  // namespace vellum
