// TComponent: a named object that can ask to be told when another component goes away. A
// component that holds a plain pointer to another calls FreeNotification on it and clears the
// pointer in its Notification override when told of opRemove. Components own nothing of each
// other through this; ownership stays with whoever created them.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace vellum {

class TFiler;

enum TOperation { opInsert, opRemove };

class TComponent {
 public:
  TComponent() = default;
  virtual ~TComponent() {
    // Copy first: a notified component may remove itself from the list.
    const std::vector<TComponent*> Listeners = FFreeNotifies;
    for (TComponent* C : Listeners) {
      C->RemoveListener(this);
      C->Notification(this, opRemove);
    }
    for (TComponent* C : FListeningTo) RemoveFrom(C->FFreeNotifies, this);
  }
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const std::string& Name() const noexcept { return FName; }
  void SetName(std::string Name) { FName = std::move(Name); }

  // Asks Component to call this component's Notification(Component, opRemove) when it is
  // destroyed. Asking twice is asking once.
  void FreeNotification(TComponent* Component) {
    if (!Component || Component == this) return;
    if (std::find(Component->FFreeNotifies.begin(), Component->FFreeNotifies.end(), this) ==
        Component->FFreeNotifies.end()) {
      Component->FFreeNotifies.push_back(this);
      FListeningTo.push_back(Component);
    }
  }
  // Streaming: defines the component's binary properties on Filer (none by default). A
  // subclass defines its base's properties first.
  virtual void DefineProperties(TFiler& Filer) {}

  void RemoveFreeNotification(TComponent* Component) {
    if (!Component) return;
    RemoveFrom(Component->FFreeNotifies, this);
    RemoveListener(Component);
  }

 protected:
  virtual void Notification(TComponent* Component, TOperation Operation) {}

 private:
  static void RemoveFrom(std::vector<TComponent*>& List, TComponent* C) {
    List.erase(std::remove(List.begin(), List.end(), C), List.end());
  }
  void RemoveListener(TComponent* C) { RemoveFrom(FListeningTo, C); }

  std::string FName;
  std::vector<TComponent*> FFreeNotifies;  // told when this one is destroyed
  std::vector<TComponent*> FListeningTo;   // whose lists hold this one
};

}  // namespace vellum
