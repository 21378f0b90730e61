// Reads by record number from several threads on one Multithreaded table, and the access lock
// they share (run under ThreadSanitizer by test.sh).
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "memtbl/memtbl.h"

namespace vellum {
namespace {

// Each test gets a fresh table filled in SetUp, with rows appended in ID order, so the checks
// below expect record number N to hold ID N, Value 3N and Message "m<N>".
class MemThreadedTest : public ::testing::Test {
 protected:
  static constexpr int Rows = 500;

  // ID 1..Rows, Value = 3 * ID, Message "m<ID>"; Multithreaded.
  void SetUp() override {
    T.CreateField<TIntegerField>("ID");
    T.CreateField<TIntegerField>("Value");
    T.CreateField<TStringField>("Message", fkData, 16);
    // The tests below read this table from several threads at once.
    T.SetMultithreaded(true);
    T.Open();
    for (int Id = 1; Id <= Rows; ++Id) {
      T.Append();
      T.FieldByName("ID")->SetAsInteger(Id);
      T.FieldByName("Value")->SetAsInteger(3 * Id);
      T.FieldByName("Message")->SetAsString("m" + std::to_string(Id));
      T.Post();
    }
  }

  TMemTable T;
};

TEST_F(MemThreadedTest, RecordValuesAndColumnSumsFromTwoThreadsAreCorrect) {
  constexpr int Rounds = 20;
  // This is the sum of 3·ID for ID 1..500, which is 3 × 500 × 501 / 2 = 375750; the 3LL keeps the
  // product in 64 bits.
  const int64_t ExpectedSum = 3LL * Rows * (Rows + 1) / 2;
  // The threads count mismatches instead of asserting, and the counts are checked only after both
  // joins.
  std::atomic<int> WrongValues{0}, WrongSums{0};
  std::thread Reader([&] {
    for (int Round = 0; Round < Rounds; ++Round)
      for (int RecNo = 1; RecNo <= Rows; ++RecNo) {
        Variant Value, Message;
        T.GetRecordValue(RecNo, "Value", Value);
        T.GetRecordValue(RecNo, "Message", Message);
        if (VarToInt(Value) != 3 * RecNo || VarToStr(Message) != "m" + std::to_string(RecNo))
          ++WrongValues;
      }
  });
  std::thread Summer([&] {
    // Ten times Reader's rounds, so the column scans keep overlapping the record reads for the
    // whole run.
    for (int Round = 0; Round < Rounds * 10; ++Round) {
      Variant Sum, Max;
      T.GetColumnSum("Value", Sum);
      T.GetColumnMax("ID", Max);
      if (VarToInt(Sum) != ExpectedSum || VarToInt(Max) != Rows) ++WrongSums;
    }
  });
  Reader.join();
  Summer.join();
  EXPECT_EQ(WrongValues.load(), 0);
  EXPECT_EQ(WrongSums.load(), 0);
  // Once all reads are done, the direct reads must have left no record number set.
  EXPECT_EQ(T.DirectRecNo(), 0);
}

// A read by record number that fails, before or while it reads a field, still gives the
// access lock back (another thread can take it) and puts DirectRecNo back.
TEST(MemThreadedLockTest, AFailedReadByRecordNumberGivesTheLockBack) {
  TMemTable T;
  T.CreateField<TIntegerField>("ID");
  TField* Calc = T.CreateField<TIntegerField>("Calc", fkCalculated);
  T.SetMultithreaded(true);
  T.Open();
  T.AppendRecord({1});
  std::recursive_mutex* Lock = T.AccessLock();
  // Tries the lock from a new thread, because a recursive_mutex lets the owning thread lock it
  // again even while a failed read still holds it.
  auto TakenElsewhere = [Lock] {
    return std::async(std::launch::async,
                      [Lock] {
                        if (!Lock->try_lock()) return false;
                        Lock->unlock();
                        return true;
                      })
        .get();
  };
  Variant V;
  const struct {
    const char* Name;
    std::function<void()> Read;
  } Cases[] = {
      {"a record number out of range", [&] { T.GetRecordValue(2, "ID", V); }},
      {"an unknown field", [&] { T.GetRecordValue(1, "Nope", V); }},
      {"a calculated field", [&] { T.GetRecordValue(1, "Calc", V); }},
      {"a text out of range", [&] { T.GetRecordText(2, Calc, false); }},
      {"a sum over a calculated field", [&] { T.GetColumnSum("Calc", V); }},
      {"a maximum of a calculated field", [&] { T.GetColumnMax("Calc", V); }},
  };
  for (const auto& Case : Cases) {
    EXPECT_ANY_THROW(Case.Read()) << Case.Name;
    EXPECT_TRUE(TakenElsewhere()) << Case.Name;
    EXPECT_EQ(T.DirectRecNo(), 0) << Case.Name;
  }
}

}  // namespace
}  // namespace vellum
