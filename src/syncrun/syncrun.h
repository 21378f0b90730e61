// The deferred-call facility: runs calls on the thread that started it (the program's main
// thread), at once or after a delay, skipping calls whose identifier has been cancelled. Other
// threads hand work to the main thread through it.
//
// A hidden object of the main thread's Qt event loop receives the calls; it exists from
// StartSyncRun to StopSyncRun. Ownership of a record:
// - PostSyncCall and DeferSyncCall take the record over. The facility releases it after running
//   it, skipping it (its Id was cancelled) or failing it; an exception of its call goes to the
//   application's error display (ShowException) after the release.
// - SendSyncCall leaves the record with the sender, who reads IntValue, StrValue and Error after
//   the send returns. Its Id is never tested against the cancellation set, and an exception of
//   its call lands in Error.
// Records still pending when the facility stops are neither run nor released.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace vellum {

// The code of a call, stored without its type; Kind says which type it really has.
using TSyncCode = void (*)();

// Parameter and result codes that make up a Kind (Kind = parameter + 4 * result).
inline constexpr int32_t skNone = 0;
inline constexpr int32_t skInteger = 1;
inline constexpr int32_t skText = 3;

template <class T>
inline constexpr int32_t SyncParamCode = -1;
template <>
inline constexpr int32_t SyncParamCode<int32_t> = skInteger;
template <>
inline constexpr int32_t SyncParamCode<const std::string&> = skText;
template <class T>
inline constexpr int32_t SyncResultCode = -1;
template <>
inline constexpr int32_t SyncResultCode<void> = skNone;
template <>
inline constexpr int32_t SyncResultCode<int32_t> = skInteger;
template <>
inline constexpr int32_t SyncResultCode<std::string> = skText;

inline constexpr const char* SBadSyncKind = "unsuppoted sync param/ret combination";
inline constexpr const char* SSyncTimerFailed =
    "Unable to set timer for deferred run. GetLastError=";

// The record of one call. Kind = parameter code + 4 * result code; the nine accepted kinds:
//   0 Func(Data)                      1 Func(Data, IntValue)             3 Func(Data, StrValue)
//   4 IntValue := Func(Data)          5 IntValue := Func(Data, IntValue)
//   7 IntValue := Func(Data, StrValue)
//  12 StrValue := Func(Data)         13 StrValue := Func(Data, IntValue)
//  15 StrValue := Func(Data, StrValue)
// A subclass may carry more of the call's context; owned records are released through the
// virtual destructor.
struct TSyncRec {
  int32_t Id = 0;            // matched against the cancellation set
  std::exception_ptr Error;  // what a kept record's call raised
  TSyncCode Func = nullptr;
  void* Data = nullptr;  // first argument of every call
  int32_t Kind = 0;
  int32_t IntValue = 0;  // integer argument and/or result
  std::string StrValue;  // text argument and/or result

  virtual ~TSyncRec() = default;

  // Sets Func and the Kind that its type implies: F takes Data and at most one argument of
  // int32_t or const std::string&, and returns void, int32_t or std::string.
  template <class R>
  void SetCall(R (*F)(void*)) {
    static_assert(SyncResultCode<R> >= 0, "the result must be void, int32_t or std::string");
    Func = reinterpret_cast<TSyncCode>(F);
    Kind = 4 * SyncResultCode<R>;
  }
  template <class R, class A>
  void SetCall(R (*F)(void*, A)) {
    static_assert(SyncResultCode<R> >= 0, "the result must be void, int32_t or std::string");
    static_assert(SyncParamCode<A> >= 0, "the argument must be int32_t or const std::string&");
    Func = reinterpret_cast<TSyncCode>(F);
    Kind = SyncParamCode<A> + 4 * SyncResultCode<R>;
  }
};

// Makes R's call on the calling thread. Exception SBadSyncKind for a Kind that is not one of
// the nine, Exception for a record without Func; the call's own exceptions pass through. A text
// result is assigned to StrValue only after the call, so a text argument stays valid during it.
void CallSyncRec(TSyncRec& R);

// Start-up: creates the hidden object on the calling thread, whose Qt event loop then runs every
// call, and an empty cancellation set. Call it once the QCoreApplication exists, before the main
// window; a second call while running does nothing.
void StartSyncRun();
// Shut-down, on the thread that started the facility (not from inside one of its calls), before
// the QCoreApplication goes: the hidden object goes, with its pending calls and timers (their
// records are neither run nor released); a sender still waiting returns false. The facility may
// be started again.
void StopSyncRun();
bool SyncRunActive() noexcept;

// Starts the facility for the lifetime of the scope: in main(), after the QApplication and before
// the main window, so that it stops after the window and before the application.
class TSyncRunScope {
 public:
  TSyncRunScope() { StartSyncRun(); }
  ~TSyncRunScope() { StopSyncRun(); }
  TSyncRunScope(const TSyncRunScope&) = delete;
  TSyncRunScope& operator=(const TSyncRunScope&) = delete;
};

// The three entry points, callable from any thread.
// Runs R on the main thread when its event loop next gets to it, owning it. False when the
// facility is not running (R is then released unrun).
bool PostSyncCall(std::unique_ptr<TSyncRec> R);
// Runs R on the main thread, the sender keeping it: on the main thread itself at once, from
// another thread by blocking until the main thread has run it. False, with R not run, when the
// facility is not running or stops before running it.
bool SendSyncCall(TSyncRec& R);
// Starts a timer of DelayMs milliseconds on the main thread for R, owning it; when it fires, R
// runs once as a posted record. A timer that cannot be set (a negative delay) is reported
// through the error display with SSyncTimerFailed, and R is neither run nor released. False
// when the facility is not running (R is then released unrun).
bool DeferSyncCall(std::unique_ptr<TSyncRec> R, int32_t DelayMs);

// The submission layer. Both submits give R a fresh Id, not 0, and return it, or return 0 (with
// R released unrun) when the facility is not running.
int32_t SubmitSyncCall(std::unique_ptr<TSyncRec> R);
int32_t SubmitDeferredSyncCall(std::unique_ptr<TSyncRec> R, int32_t DelayMs);
// Makes the next owned record with this Id be released without running; the Id then leaves the
// set. Any thread.
void CancelSyncCall(int32_t Id);
// Whether Id waits in the cancellation set. Any thread.
bool SyncCallCancelled(int32_t Id);

}  // namespace vellum
