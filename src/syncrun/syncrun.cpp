#include "syncrun/syncrun.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimerEvent>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <thread>
#include <type_traits>
#include <unordered_map>

#include "rtl/errordisplay.h"
#include "rtl/exception.h"
#include "support/iset.h"

namespace vellum {

namespace {

// --- The nine kinds ---

template <int32_t Code>
using TSyncParam = std::conditional_t<Code == skInteger, int32_t, const std::string&>;
template <int32_t Code>
using TSyncResult = std::conditional_t<Code == skNone, void,
                                       std::conditional_t<Code == skInteger, int32_t, std::string>>;

template <int32_t P>
TSyncParam<P> SyncArgument(const TSyncRec& R) {
  if constexpr (P == skInteger)
    return R.IntValue;
  else
    return R.StrValue;
}

template <int32_t P, int32_t Res>
void CallAs(TSyncRec& R) {
  using TResult = TSyncResult<Res>;
  auto Call = [&R]() -> TResult {
    if constexpr (P == skNone)
      return reinterpret_cast<TResult (*)(void*)>(R.Func)(R.Data);
    else
      return reinterpret_cast<TResult (*)(void*, TSyncParam<P>)>(R.Func)(R.Data,
                                                                         SyncArgument<P>(R));
  };
  if constexpr (Res == skNone) {
    Call();
  } else if constexpr (Res == skInteger) {
    R.IntValue = Call();
  } else {
    std::string Result = Call();
    R.StrValue = std::move(Result);
  }
}

struct TSyncKindEntry {
  int32_t Kind;
  void (*Call)(TSyncRec&);
};

template <int32_t P, int32_t Res>
constexpr TSyncKindEntry KindEntry() {
  return {P + 4 * Res, &CallAs<P, Res>};
}

constexpr TSyncKindEntry SyncKinds[] = {
    KindEntry<skNone, skNone>(),       KindEntry<skInteger, skNone>(),
    KindEntry<skText, skNone>(),       KindEntry<skNone, skInteger>(),
    KindEntry<skInteger, skInteger>(), KindEntry<skText, skInteger>(),
    KindEntry<skNone, skText>(),       KindEntry<skInteger, skText>(),
    KindEntry<skText, skText>(),
};
static_assert(std::size(SyncKinds) == 9);

// --- Unit state ---

// What a sender on another thread waits on. Qt's own locks are not used for it: they are
// invisible to ThreadSanitizer in an uninstrumented Qt.
struct TSendWait {
  std::mutex Lock;
  std::condition_variable Finished;
  bool Done = false;
  bool Ran = false;

  void Finish(bool HasRun) {
    std::lock_guard Guard(Lock);
    Done = true;
    Ran = HasRun;
    Finished.notify_all();
  }
};

enum class TSyncMode { Owned, Kept, Deferred };

struct TPendingCall {
  TSyncMode Mode = TSyncMode::Owned;
  TSyncRec* Rec = nullptr;  // owned by the facility unless Mode is Kept
  int32_t DelayMs = 0;
  std::shared_ptr<TSendWait> Wait;  // Kept only
};

class TSyncFuncHandler;

// The hidden object and the calls handed to it. Records travel through this queue, under this
// lock, rather than inside Qt's events, so that the hand-over between threads is visible to
// ThreadSanitizer; each call posts one empty event that makes the main thread take one call.
std::mutex QueueLock;
TSyncFuncHandler* Handler = nullptr;
std::thread::id MainThread;
std::deque<TPendingCall> Queue;

// The cancellation set and its lock. Both live to the very end of the process, since a thread
// may still cancel while the program exits.
std::mutex& CancelLock() {
  static std::mutex* Lock = new std::mutex;
  return *Lock;
}
TISet& CancelSet() {
  static TISet* Set = new TISet;
  return *Set;
}

std::atomic<int32_t> LastSyncId{0};

const QEvent::Type SyncCallEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

void ShowCallFailure(const std::exception_ptr& Failure) noexcept {
  try {
    std::rethrow_exception(Failure);
  } catch (const std::exception& E) {
    ShowException(E);
  } catch (...) {
    ShowException(Exception("Unknown exception in a deferred call"));
  }
}

// Algorithm A for a record the facility owns.
void RunOwned(std::unique_ptr<TSyncRec> R) {
  bool Cancelled;
  {
    std::lock_guard Guard(CancelLock());
    Cancelled = CancelSet().Remove(R->Id);
  }
  std::exception_ptr Failure;
  if (!Cancelled) {
    try {
      CallSyncRec(*R);
    } catch (...) {
      Failure = std::current_exception();
    }
  }
  R.reset();
  if (Failure) ShowCallFailure(Failure);
}

// Algorithm A for a record the sender keeps.
void RunKept(TSyncRec& R) noexcept {
  R.Error = nullptr;
  try {
    CallSyncRec(R);
  } catch (...) {
    R.Error = std::current_exception();
  }
}

class TSyncFuncHandler final : public QObject {
 public:
  ~TSyncFuncHandler() override {
    // Records on timers are left as they are: neither run nor released.
    for (const auto& Timer : FTimers) killTimer(Timer.first);
  }

 protected:
  // The event itself was made by the posting thread; it is looked at only under the queue lock,
  // which orders it after the post for ThreadSanitizer.
  void customEvent(QEvent* E) override {
    TPendingCall Call;
    {
      std::lock_guard Guard(QueueLock);
      if (E->type() != SyncCallEvent || Queue.empty()) return;
      Call = std::move(Queue.front());
      Queue.pop_front();
    }
    // No exception may leave a Qt event handler.
    try {
      switch (Call.Mode) {
        case TSyncMode::Owned:
          RunOwned(std::unique_ptr<TSyncRec>(Call.Rec));
          break;
        case TSyncMode::Kept:
          RunKept(*Call.Rec);
          Call.Wait->Finish(true);
          break;
        case TSyncMode::Deferred:
          StartTimer(Call.Rec, Call.DelayMs);
          break;
      }
    } catch (const std::exception& Failure) {
      ShowException(Failure);
    }
  }

  void timerEvent(QTimerEvent* E) override {
    auto Found = FTimers.find(E->timerId());
    if (Found == FTimers.end()) return;
    TSyncRec* Rec = Found->second;
    // Killed first, so that the call runs once whatever it does.
    killTimer(Found->first);
    FTimers.erase(Found);
    RunOwned(std::unique_ptr<TSyncRec>(Rec));
  }

 private:
  void StartTimer(TSyncRec* Rec, int32_t DelayMs) {
    // Qt refuses a negative interval with only a warning; it is refused here with its reason.
    int Timer = DelayMs < 0 ? 0 : startTimer(DelayMs, Qt::PreciseTimer);
    if (Timer == 0) {
      int LastError = DelayMs < 0 ? EINVAL : errno;
      throw Exception(SSyncTimerFailed + std::to_string(static_cast<unsigned>(LastError)));
    }
    FTimers.emplace(Timer, Rec);
  }

  std::unordered_map<int, TSyncRec*> FTimers;
};

// Queues Call for the main thread; false when the facility is not running.
bool Enqueue(TPendingCall Call) {
  std::lock_guard Guard(QueueLock);
  if (!Handler) return false;
  Queue.push_back(std::move(Call));
  // Under the lock, so that the handler cannot go between the test above and the post.
  QCoreApplication::postEvent(Handler, new QEvent(SyncCallEvent));
  return true;
}

int32_t NewSyncId() {
  int32_t Id;
  do {
    Id = LastSyncId.fetch_add(1, std::memory_order_relaxed) + 1;
  } while (Id == 0);
  return Id;
}

}  // namespace

void CallSyncRec(TSyncRec& R) {
  for (const TSyncKindEntry& Entry : SyncKinds) {
    if (Entry.Kind != R.Kind) continue;
    if (!R.Func) throw Exception("Deferred call without a function");
    Entry.Call(R);
    return;
  }
  throw Exception(SBadSyncKind);
}

void StartSyncRun() {
  std::lock_guard Guard(QueueLock);
  if (Handler) return;
  Handler = new TSyncFuncHandler;
  MainThread = std::this_thread::get_id();
  std::lock_guard SetGuard(CancelLock());
  CancelSet().Clear();
}

void StopSyncRun() {
  TSyncFuncHandler* Gone;
  std::deque<TPendingCall> Pending;
  {
    std::lock_guard Guard(QueueLock);
    Gone = Handler;
    Handler = nullptr;
    MainThread = {};
    Pending.swap(Queue);
  }
  for (TPendingCall& Call : Pending)
    if (Call.Mode == TSyncMode::Kept) Call.Wait->Finish(false);
  // Its destructor drops the wake-up events still posted to it, and its timers.
  delete Gone;
}

bool SyncRunActive() noexcept {
  std::lock_guard Guard(QueueLock);
  return Handler != nullptr;
}

bool PostSyncCall(std::unique_ptr<TSyncRec> R) {
  if (!Enqueue({TSyncMode::Owned, R.get(), 0, nullptr})) return false;
  R.release();
  return true;
}

bool SendSyncCall(TSyncRec& R) {
  bool OnMainThread;
  {
    std::lock_guard Guard(QueueLock);
    if (!Handler) return false;
    OnMainThread = MainThread == std::this_thread::get_id();
  }
  if (OnMainThread) {
    RunKept(R);
    return true;
  }
  auto Wait = std::make_shared<TSendWait>();
  if (!Enqueue({TSyncMode::Kept, &R, 0, Wait})) return false;
  std::unique_lock Guard(Wait->Lock);
  Wait->Finished.wait(Guard, [&] { return Wait->Done; });
  return Wait->Ran;
}

bool DeferSyncCall(std::unique_ptr<TSyncRec> R, int32_t DelayMs) {
  if (!Enqueue({TSyncMode::Deferred, R.get(), DelayMs, nullptr})) return false;
  R.release();
  return true;
}

int32_t SubmitSyncCall(std::unique_ptr<TSyncRec> R) {
  int32_t Id = NewSyncId();
  R->Id = Id;
  return PostSyncCall(std::move(R)) ? Id : 0;
}

int32_t SubmitDeferredSyncCall(std::unique_ptr<TSyncRec> R, int32_t DelayMs) {
  int32_t Id = NewSyncId();
  R->Id = Id;
  return DeferSyncCall(std::move(R), DelayMs) ? Id : 0;
}

void CancelSyncCall(int32_t Id) {
  std::lock_guard Guard(CancelLock());
  CancelSet().Add(Id);
}

bool SyncCallCancelled(int32_t Id) {
  std::lock_guard Guard(CancelLock());
  return CancelSet().Contains(Id);
}

}  // namespace vellum
