// TDataSource connects a dataset to data links (grids, editors, detail datasets); TDataLink is
// one such connection and hears of the dataset's changes through its virtual notifications.
// Neither owns the other or the dataset: a link detaches from its source, and a source from
// its dataset, when either is destroyed.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "db/dataset.h"
#include "rtl/component.h"

namespace vellum {

class TDataLink;

using TDataChangeEvent = std::function<void(TDataSource& Sender, TField* Field)>;
using TNotifyEvent = std::function<void(TDataSource& Sender)>;

class TDataSource : public TComponent {
 public:
  TDataSource() = default;
  ~TDataSource() override;

  TDataSet* DataSet() const noexcept { return FDataSet; }
  // Raises EDatabaseError when DataSet is linked back to this source (a circular link).
  void SetDataSet(TDataSet* DataSet);
  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool Value);
  // The dataset's state as the links last heard it (inactive while disabled).
  TDataSetState State() const noexcept { return FState; }
  bool AutoEdit = true;
  // Puts the dataset in edit state when AutoEdit allows it and it is browsing.
  void Edit();
  bool IsLinkedTo(const TDataSet* DataSet) const;

  TNotifyEvent OnStateChange;
  TDataChangeEvent OnDataChange;
  TNotifyEvent OnUpdateData;

  // Used by TDataSet and TDataLink.
  void DataEvent(TDataEvent Event, intptr_t Info);
  void AddDataLink(TDataLink* Link);
  void RemoveDataLink(TDataLink* Link);
  const std::vector<TDataLink*>& DataLinks() const noexcept { return FDataLinks; }

 private:
  void NotifyLinks(TDataEvent Event, intptr_t Info);
  void UpdateState();

  TDataSet* FDataSet = nullptr;
  bool FEnabled = true;
  TDataSetState FState = dsInactive;
  std::vector<TDataLink*> FDataLinks;
};

class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const noexcept { return FDataSource; }
  void SetDataSource(TDataSource* Source);
  TDataSet* DataSet() const noexcept { return FDataSource ? FDataSource->DataSet() : nullptr; }
  // Whether the source's dataset is open (and the source enabled).
  bool Active() const noexcept { return FActive; }
  // Whether the dataset is in edit or insert state and the link is not read-only.
  bool Editing() const noexcept { return FEditing; }
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool Value);
  // Rows the link shows at once; the dataset keeps at least this many buffers.
  int BufferCount() const noexcept { return FBufferCount; }
  void SetBufferCount(int Value);
  // Puts the dataset in edit state through the source; answers whether the link is editing.
  bool Edit();
  // Asks the link to write a pending value now (deUpdateRecord does it too).
  void UpdateRecord();

  // Called by TDataSource.
  void DataEvent(TDataEvent Event, intptr_t Info);
  void UpdateState();

 protected:
  // Notifications, the ones a grid needs first.
  virtual void ActiveChanged() {}
  // The rows changed (an open, a post, a resync); by default a whole-record change.
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  // The cursor moved by Distance rows; by default a dataset change.
  virtual void DataSetScrolled(int Distance) { DataSetChanged(); }
  virtual void LayoutChanged() { DataSetChanged(); }
  // A field changed (nullptr: the whole record).
  virtual void RecordChanged(TField* Field) {}
  virtual void EditingChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void UpdateData() {}
  virtual void FocusControl(TField* Field) {}

 public:
  // The dataset this link leads to, for the circular-link check; TDetailDataLink overrides it.
  virtual TDataSet* GetDetailDataSet() { return nullptr; }

 private:
  TDataSource* FDataSource = nullptr;
  bool FActive = false;
  bool FEditing = false;
  bool FReadOnly = false;
  bool FUpdating = false;
  int FBufferCount = 1;
};

// A link whose other end is a detail dataset (a master/detail connection).
class TDetailDataLink : public TDataLink {
 public:
  TDataSet* GetDetailDataSet() override { return nullptr; }
};

}  // namespace vellum
