/*
 * Tests the sync-run facility, which runs TSyncRec records on the thread of the one
 * QCoreApplication. SendSyncCall waits for a kept record to run. PostSyncCall and SubmitSyncCall
 * queue an owned record and release it after it runs, and DeferSyncCall and SubmitDeferredSyncCall
 * do the same after a delay. CancelSyncCall marks an Id so that the next owned record carrying it
 * is released unrun. The fixture starts the facility through TSyncRunScope and sends the error
 * display into the same log TProbeRec writes to, so the order of log entries is the order of
 * events; queued records run only while the main thread pumps events through PumpUntil.
 */
#include "syncrun/syncrun.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "rtl/errordisplay.h"
#include "rtl/exception.h"

namespace vellum {
namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// One QCoreApplication for the whole program; the facility runs on its thread.
class TQtEnvironment : public ::testing::Environment {
 public:
  // Qt needs argc and argv to stay valid for the application's whole life, so they are static.
  void SetUp() override {
    static int Argc = 1;
    static char Name[] = "syncrun_tests";
    static char* Argv[] = {Name, nullptr};
    FApp = std::make_unique<QCoreApplication>(Argc, Argv);
  }
  // Runs after all tests, so the application outlives every test's TSyncRunScope.
  void TearDown() override { FApp.reset(); }

 private:
  std::unique_ptr<QCoreApplication> FApp;
};
// Registering during static initialization sets the environment up before the first test. gtest
// takes ownership of it.
const auto* const QtEnvironment = ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

using TLog = std::vector<std::string>;

// A record that notes its call and its release in a log of the main thread.
struct TProbeRec : TSyncRec {
  // Data points at the record itself, so the plain function given to SetCall can find its log and
  // tag.
  TProbeRec(TLog& Log, std::string Tag) : Log(&Log), Tag(std::move(Tag)) {
    Data = this;
    // The unary plus turns the capture-less lambda into a plain function pointer.
    SetCall(+[](void* Self) {
      auto* P = static_cast<TProbeRec*>(Self);
      P->Log->push_back("ran " + P->Tag);
    });
  }
  // Logs on destruction, so "released" entries show when the facility lets an owned record go.
  ~TProbeRec() override { Log->push_back("released " + Tag); }
  TLog* Log;
  std::string Tag;
};

class SyncRunTest : public ::testing::Test {
 protected:
  std::unique_ptr<TProbeRec> Probe(const std::string& Tag, int32_t Id = 0) {
    auto P = std::make_unique<TProbeRec>(Log, Tag);
    P->Id = Id;
    return P;
  }
  // Runs the main thread's event loop until Done holds; false on timeout.
  static bool PumpUntil(const std::function<bool()>& Done, std::chrono::milliseconds Timeout = 5s) {
    // Checks Done before each round, so a Done that already holds returns at once. Each round
    // processes events for up to 10 ms and then sleeps 1 ms.
    const auto Deadline = TClock::now() + Timeout;
    while (!Done()) {
      if (TClock::now() > Deadline) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  static void PumpFor(std::chrono::milliseconds Time) {
    // A Done that never holds pumps for the whole Time; the false result is ignored.
    PumpUntil([] { return false; }, Time);
  }
  bool Logged(const std::string& Entry) const {
    return std::find(Log.begin(), Log.end(), Entry) != Log.end();
  }

  TLog Log;
  // Each exception the error display receives during the test is logged as "shown <class>:
  // <message>", in order with the probe entries.
  TErrorDisplayScope Display{[this](const std::exception& E) {
    Log.push_back(std::string("shown ") + ExceptionClassName(E) + ": " + E.what());
  }};
  // Stopped first, before what its records write to goes.
  TSyncRunScope SyncRun;
};

// Cancelling Id 7 before the post makes the posted record be released without running. That uses
// up the cancellation, so a second record with Id 7 runs.
TEST_F(SyncRunTest, CancelledOwnedRecordIsReleasedUnrunAndALaterOneWithItsIdRuns) {
  CancelSyncCall(7);
  ASSERT_TRUE(PostSyncCall(Probe("first", 7)));
  ASSERT_TRUE(PumpUntil([&] { return Logged("released first"); }));
  EXPECT_EQ(Log, TLog{"released first"});
  EXPECT_FALSE(SyncCallCancelled(7));

  ASSERT_TRUE(PostSyncCall(Probe("second", 7)));
  ASSERT_TRUE(PumpUntil([&] { return Logged("released second"); }));
  EXPECT_EQ(Log, (TLog{"released first", "ran second", "released second"}));
}

// Kept records sent with SendSyncCall run whatever their Id, whether sent from the main thread or
// from a worker. The cancellation of 9 is left in place.
TEST_F(SyncRunTest, KeptRecordRunsAlthoughItsIdIsCancelledAndTheIdStays) {
  CancelSyncCall(9);
  TProbeRec OnMain(Log, "main");
  OnMain.Id = 9;
  // Sent from the main thread, the call has run by the time SendSyncCall returns, with no pumping.
  EXPECT_TRUE(SendSyncCall(OnMain));
  EXPECT_EQ(Log, TLog{"ran main"});

  TProbeRec FromWorker(Log, "worker");
  FromWorker.Id = 9;
  std::atomic<bool> Done{false}, Sent{false};
  std::thread Worker([&] {
    Sent = SendSyncCall(FromWorker);
    Done = true;
  });
  // The worker stays blocked in SendSyncCall until the main thread pumps and runs its call.
  ASSERT_TRUE(PumpUntil([&] { return Done.load(); }));
  Worker.join();
  EXPECT_TRUE(Sent);
  EXPECT_EQ(Log, (TLog{"ran main", "ran worker"}));
  EXPECT_TRUE(SyncCallCancelled(9));
}

void NoteCall(void* Data, const std::string& Call) {
  static_cast<TLog*>(Data)->push_back(Call);
}

// Every accepted kind, sent from a worker thread with IntValue 21 and StrValue "ab".
TEST_F(SyncRunTest, EachKindMakesItsCall) {
  // SetCall sets Kind from the function's shape, and the cases show it as a sum. The argument adds
  // 0 for none, 1 for int or 3 for string, and the result adds 0 for void, 4 for int or 12 for
  // string; for example, string argument plus int result is 3 + 4 = 7. An int result replaces
  // IntValue and a string result replaces StrValue, while the other field keeps 21 or "ab".
  const struct {
    int32_t Kind;
    void (*Bind)(TSyncRec&);
    const char* Call;
    int32_t IntValue;
    const char* StrValue;
  } Cases[] = {
      {0, [](TSyncRec& R) { R.SetCall(+[](void* D) { NoteCall(D, "f()"); }); }, "f()", 21, "ab"},
      {1,
       [](TSyncRec& R) {
         R.SetCall(+[](void* D, int32_t I) { NoteCall(D, "f(" + std::to_string(I) + ")"); });
       },
       "f(21)", 21, "ab"},
      {3,
       [](TSyncRec& R) {
         R.SetCall(+[](void* D, const std::string& S) { NoteCall(D, "f(" + S + ")"); });
       },
       "f(ab)", 21, "ab"},
      {4,
       [](TSyncRec& R) {
         R.SetCall(+[](void* D) -> int32_t {
           NoteCall(D, "f()");
           return 40;
         });
       },
       "f()", 40, "ab"},
      {5,
       [](TSyncRec& R) {
         R.SetCall(+[](void* D, int32_t I) -> int32_t {
           NoteCall(D, "f(" + std::to_string(I) + ")");
           return I * 2;
         });
       },
       "f(21)", 42, "ab"},
      {7,
       [](TSyncRec& R) {
         R.SetCall(+[](void* D, const std::string& S) -> int32_t {
           NoteCall(D, "f(" + S + ")");
           return static_cast<int32_t>(S.size());
         });
       },
       "f(ab)", 2, "ab"},
      {12,
       [](TSyncRec& R) {
         R.SetCall(+[](void* D) -> std::string {
           NoteCall(D, "f()");
           return "twelve";
         });
       },
       "f()", 21, "twelve"},
      {13,
       [](TSyncRec& R) {
         R.SetCall(+[](void* D, int32_t I) -> std::string {
           NoteCall(D, "f(" + std::to_string(I) + ")");
           return "n=" + std::to_string(I);
         });
       },
       "f(21)", 21, "n=21"},
      {15,
       [](TSyncRec& R) {
         R.SetCall(+[](void* D, const std::string& S) -> std::string {
           NoteCall(D, "f(" + S + ")");
           return S + S;
         });
       },
       "f(ab)", 21, "abab"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Kind);
    TLog Calls;
    TSyncRec R;
    C.Bind(R);
    // Bind only called SetCall, so Kind came from the function's signature alone.
    EXPECT_EQ(R.Kind, C.Kind);
    R.Data = &Calls;
    R.IntValue = 21;
    R.StrValue = "ab";
    std::atomic<bool> Done{false};
    std::thread Worker([&] {
      // Sent from a worker thread, so the call crosses to the main thread.
      SendSyncCall(R);
      Done = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return Done.load(); }));
    Worker.join();
    EXPECT_EQ(Calls, TLog{C.Call});
    EXPECT_EQ(R.IntValue, C.IntValue);
    EXPECT_EQ(R.StrValue, C.StrValue);
    EXPECT_FALSE(R.Error);
  }
}

// Kinds outside those sums, and out-of-range values, fail with a plain Exception. On a kept record
// the exception is stored in Error and SendSyncCall still returns true. On an owned record it
// reaches the error display after the record's release.
TEST_F(SyncRunTest, AnUnacceptedKindRaisesAndAnOwnedRecordIsReleasedAllTheSame) {
  for (int32_t Kind : {2, 6, 8, 9, 10, 11, 14, 16, -1, 1000}) {
    SCOPED_TRACE(Kind);
    Log.clear();
    TProbeRec Kept(Log, "kept");
    Kept.Kind = Kind;
    EXPECT_TRUE(SendSyncCall(Kept));
    ASSERT_TRUE(Kept.Error);
    try {
      std::rethrow_exception(Kept.Error);
    } catch (const Exception& E) {
      EXPECT_STREQ(E.ClassName(), "Exception");
      EXPECT_EQ(E.Message(), "unsuppoted sync param/ret combination");
    }

    auto Owned = Probe("owned");
    Owned->Kind = Kind;
    ASSERT_TRUE(PostSyncCall(std::move(Owned)));
    // The two entries expected are the release and then the shown error.
    ASSERT_TRUE(PumpUntil([&] { return Log.size() == 2; }));
    EXPECT_EQ(Log,
              (TLog{"released owned", "shown Exception: unsuppoted sync param/ret combination"}));
  }
}

// A function with no argument and an int result, so its Kind is 4.
int32_t ThrowConvertError(void*) {
  throw EConvertError("'x' is not a valid integer value");
}

// An exception from a kept record's call is stored in Error. It is neither shown nor rethrown to
// the sender, and IntValue keeps 5 because no result came.
TEST_F(SyncRunTest, AKeptRecordsExceptionLandsInErrorAndTheSendReturns) {
  TSyncRec R;
  R.SetCall(ThrowConvertError);
  R.IntValue = 5;
  EXPECT_TRUE(SendSyncCall(R));
  ASSERT_TRUE(R.Error);
  EXPECT_THROW(std::rethrow_exception(R.Error), EConvertError);
  EXPECT_EQ(R.IntValue, 5);
  EXPECT_TRUE(Log.empty());  // nothing reached the error display

  // Sent again with a call that succeeds, the record no longer carries the old error.
  R.SetCall(+[](void*) -> int32_t { return 6; });
  // The new send clears the old Error and stores the result 6 in IntValue.
  EXPECT_TRUE(SendSyncCall(R));
  EXPECT_FALSE(R.Error);
  EXPECT_EQ(R.IntValue, 6);
}

// Owned records are released first and their error is shown after the release. Abort's silent
// exception releases its record with nothing shown, and the queue goes on to run the next record.
TEST_F(SyncRunTest, AnOwnedRecordsExceptionIsShownAfterItsRelease) {
  auto Failing = Probe("failing");
  Failing->SetCall(ThrowConvertError);
  auto Aborting = Probe("aborting");
  Aborting->SetCall(+[](void*) { Abort(); });
  ASSERT_TRUE(PostSyncCall(std::move(Failing)));
  ASSERT_TRUE(PostSyncCall(std::move(Aborting)));
  ASSERT_TRUE(PostSyncCall(Probe("after")));
  ASSERT_TRUE(PumpUntil([&] { return Logged("released after"); }));
  EXPECT_EQ(Log, (TLog{"released failing", "shown EConvertError: 'x' is not a valid integer value",
                       "released aborting", "ran after", "released after"}));
}

// Delay.count() passes 60 as milliseconds. After the release, the test pumps for three more delays
// to show that the record does not run a second time.
TEST_F(SyncRunTest, ADeferredRecordRunsOnceAfterItsDelayAndIsReleased) {
  const auto Delay = 60ms;
  // The run time is kept outside the record, which is gone after its release.
  struct TTimedRec : TProbeRec {
    // This SetCall replaces the one TProbeRec's constructor set, and Data still points at the
    // record.
    TTimedRec(TLog& Log, TClock::time_point& RanAt) : TProbeRec(Log, "timed"), RanAt(&RanAt) {
      SetCall(+[](void* Self) {
        auto* P = static_cast<TTimedRec*>(Self);
        *P->RanAt = TClock::now();
        P->Log->push_back("ran " + P->Tag);
      });
    }
    TClock::time_point* RanAt;
  };
  TClock::time_point RanAt;
  const auto Submitted = TClock::now();
  ASSERT_TRUE(DeferSyncCall(std::make_unique<TTimedRec>(Log, RanAt), Delay.count()));
  ASSERT_TRUE(PumpUntil([&] { return Logged("released timed"); }));
  // Run time minus submission time must be at least 60 ms.
  EXPECT_GE(RanAt - Submitted, Delay);
  PumpFor(3 * Delay);
  EXPECT_EQ(Log, (TLog{"ran timed", "released timed"}));
}

// A cancelled Id applies to a deferred record too: it is released unrun and the cancellation is
// used up.
TEST_F(SyncRunTest, ACancelledDeferredRecordIsReleasedUnrun) {
  CancelSyncCall(3);
  ASSERT_TRUE(DeferSyncCall(Probe("late", 3), 10));
  ASSERT_TRUE(PumpUntil([&] { return Logged("released late"); }));
  EXPECT_EQ(Log, TLog{"released late"});
  EXPECT_FALSE(SyncCallCancelled(3));
}

// A negative delay makes setting the timer fail, and the failure is shown as a plain Exception.
// The facility neither runs nor releases the record, so the test deletes it through the pointer it
// kept.
TEST_F(SyncRunTest, ARefusedTimerIsReportedAndItsRecordNeitherRunNorReleased) {
  auto P = Probe("refused");
  TProbeRec* Raw = P.get();
  ASSERT_TRUE(DeferSyncCall(std::move(P), -1));
  ASSERT_TRUE(PumpUntil([&] { return !Log.empty(); }));
  PumpFor(50ms);
  EXPECT_EQ(Log, TLog{"shown Exception: Unable to set timer for deferred run. GetLastError=22"});
  delete Raw;  // the facility has let go of it
}

// Two workers send 200 kept calls each, and a third posts or submits 200 owned calls in turn.
// Every call must run on the main thread, and each sender must find its own result in StrValue.
TEST_F(SyncRunTest, CallsSentFromWorkersRunOnTheMainThread) {
  constexpr int Calls = 200;
  const std::thread::id Main = std::this_thread::get_id();
  struct TShared {
    std::thread::id Main;
    std::atomic<int> OffMain{0};
    int Posted = 0;  // main thread only
  } Shared{Main};
  std::atomic<int> Finished{0};
  std::atomic<int> Wrong{0};

  auto Sender = [&] {
    for (int I = 0; I < Calls; ++I) {
      TSyncRec R;
      R.Data = &Shared;
      R.SetCall(+[](void* D, int32_t Value) -> std::string {
        auto* S = static_cast<TShared*>(D);
        if (std::this_thread::get_id() != S->Main) ++S->OffMain;
        // Int argument and string result, Kind 13; the sender expects I*3 as text.
        return std::to_string(Value * 3);
      });
      R.IntValue = I;
      // The sender is blocked until the main thread has run the call: the result is there.
      if (!SendSyncCall(R) || R.StrValue != std::to_string(I * 3)) ++Wrong;
    }
    ++Finished;
  };
  auto Poster = [&] {
    for (int I = 0; I < Calls; ++I) {
      auto R = std::make_unique<TSyncRec>();
      R->Data = &Shared;
      R->SetCall(+[](void* D) {
        auto* S = static_cast<TShared*>(D);
        if (std::this_thread::get_id() != S->Main) ++S->OffMain;
        ++S->Posted;
      });
      // Even counts post and odd ones submit. A submit returns 0 on failure and an Id otherwise.
      if (I % 2 == 0) {
        if (!PostSyncCall(std::move(R))) ++Wrong;
      } else if (SubmitSyncCall(std::move(R)) == 0) {
        ++Wrong;
      }
    }
    ++Finished;
  };
  std::thread Workers[] = {std::thread(Sender), std::thread(Sender), std::thread(Poster)};
  // Finished workers are not enough, since posted records may still be queued, so the count of
  // owned runs must also reach 200. The deadline allows 20 s for the 600 calls.
  ASSERT_TRUE(PumpUntil([&] { return Finished == 3 && Shared.Posted == Calls; }, 20s));
  for (std::thread& W : Workers) W.join();
  EXPECT_EQ(Wrong, 0);
  EXPECT_EQ(Shared.OffMain, 0);
  EXPECT_EQ(Shared.Posted, Calls);
}

// Each submit returns a new nonzero Id, deferred or not, so cancelling that Id touches only its
// record. Here first is released unrun, second runs, and later is released unrun.
TEST_F(SyncRunTest, SubmitGivesFreshIdsThatCancelByThemselves) {
  int32_t First = SubmitSyncCall(Probe("first"));
  int32_t Second = SubmitSyncCall(Probe("second"));
  int32_t Later = SubmitDeferredSyncCall(Probe("later"), 5);
  EXPECT_NE(First, 0);
  EXPECT_NE(Second, 0);
  EXPECT_NE(First, Second);
  EXPECT_NE(Later, Second);
  CancelSyncCall(First);
  CancelSyncCall(Later);
  ASSERT_TRUE(PumpUntil([&] { return Logged("released later"); }));
  EXPECT_EQ(Log, (TLog{"released first", "ran second", "released second", "released later"}));
}

// StopSyncRun releases nothing still pending: the deferred record and the queued record stay alive
// for the test to delete. A worker blocked in SendSyncCall returns false.
TEST_F(SyncRunTest, StoppingLeavesPendingRecordsAloneAndWakesAWaitingSender) {
  // The deferred record's timer is started, and the posted record run, before the stop; another
  // record is posted and left waiting.
  auto Deferred = Probe("deferred");
  TProbeRec* DeferredRaw = Deferred.get();
  ASSERT_TRUE(DeferSyncCall(std::move(Deferred), 10000));
  ASSERT_TRUE(PostSyncCall(Probe("posted")));
  ASSERT_TRUE(PumpUntil([&] { return Logged("released posted"); }));
  auto Pending = Probe("pending");
  TProbeRec* PendingRaw = Pending.get();
  ASSERT_TRUE(PostSyncCall(std::move(Pending)));

  TSyncRec Kept;
  Kept.SetCall(+[](void*) {});
  std::atomic<int> SendResult{-1};
  std::thread Worker([&] { SendResult = SendSyncCall(Kept) ? 1 : 0; });
  std::this_thread::sleep_for(20ms);  // give the sender time to queue its call
  // Called from the main thread while the worker waits.
  StopSyncRun();
  Worker.join();
  EXPECT_EQ(SendResult, 0);
  EXPECT_FALSE(SyncRunActive());
  PumpFor(30ms);
  // Pumping after the stop runs neither the pending post nor the deferred record.
  EXPECT_EQ(Log, (TLog{"ran posted", "released posted"}));

  // Entry points of a stopped facility run nothing; what they were given goes at once.
  EXPECT_FALSE(PostSyncCall(Probe("too late")));
  EXPECT_EQ(SubmitSyncCall(Probe("too late 2")), 0);
  // A send to a stopped facility returns false at once, without waiting.
  EXPECT_FALSE(SendSyncCall(Kept));
  EXPECT_EQ(Log,
            (TLog{"ran posted", "released posted", "released too late", "released too late 2"}));
  // Records still held at the stop are the test's to delete.
  delete DeferredRaw;
  delete PendingRaw;
}

}  // namespace
}  // namespace vellum
