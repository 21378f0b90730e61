#include "rtl/signalcleanup.h"

#include <unistd.h>
#include <climits>
#include <csignal>
#include <cstring>

#include <atomic>
#include <mutex>

namespace vellum {

namespace {

// A save has at most two temporary files at once; a few more slots serve threads that save
// side by side.
constexpr int SlotCount = 8;

struct TSlot {
  std::atomic<bool> Claimed{false};  // owned by a registration
  std::atomic<bool> Ready{false};    // Path holds the name: the handler may read it
  char Path[PATH_MAX];
};

TSlot Slots[SlotCount];
constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};
std::once_flag Installed;

// Only what is safe in a signal handler: unlink, and raise again with the default action, which
// SA_RESETHAND has put back.
void RemoveAndEnd(int Signal) {
  for (TSlot& Slot : Slots)
    if (Slot.Ready.load(std::memory_order_acquire)) ::unlink(Slot.Path);
  ::raise(Signal);
}

void Install() {
  for (int Signal : Signals) {
    struct sigaction Current;
    if (::sigaction(Signal, nullptr, &Current) != 0) continue;
    if ((Current.sa_flags & SA_SIGINFO) || Current.sa_handler != SIG_DFL) continue;
    struct sigaction Action {};
    Action.sa_handler = RemoveAndEnd;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESETHAND;
    ::sigaction(Signal, &Action, nullptr);
  }
}

}  // namespace

TRemoveOnSignal::TRemoveOnSignal(const std::string& FileName) noexcept : FSlot(-1) {
  if (FileName.size() >= PATH_MAX) return;
  std::call_once(Installed, Install);
  for (int I = 0; I < SlotCount; ++I) {
    bool Free = false;
    if (!Slots[I].Claimed.compare_exchange_strong(Free, true)) continue;
    std::memcpy(Slots[I].Path, FileName.c_str(), FileName.size() + 1);
    Slots[I].Ready.store(true, std::memory_order_release);
    FSlot = I;
    return;
  }
}

TRemoveOnSignal::~TRemoveOnSignal() {
  if (FSlot < 0) return;
  Slots[FSlot].Ready.store(false, std::memory_order_release);
  Slots[FSlot].Claimed.store(false, std::memory_order_release);
}

}  // namespace vellum
