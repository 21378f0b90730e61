/*
 * Checks TRowFindings. After Reset sets the number of records, Set replaces one record's list of
 * check findings. Counts per severity follow every replacement, and the class answers each
 * record's worst severity and which records have an error as their worst.
 */
#include "app/rowfindings.h"

#include <gtest/gtest.h>

namespace vellum {
namespace {

TCheckFinding Finding(TMsgCheck Check, TCheckSeverity Severity) {
  return {Check, Severity, CheckName(Check)};
}

constexpr auto Error = TCheckSeverity::Error, Warning = TCheckSeverity::Warning,
               Information = TCheckSeverity::Information;

// Setting a record's findings again replaces them, and the counts follow: they never count a
// finding twice nor keep one that went.
TEST(RowFindingsTest, FindingsSetAgainReplaceTheOldOnesInTheCounts) {
  TRowFindings F;
  F.Reset(4);
  F.Set(1, {Finding(TMsgCheck::Placeholders, Error), Finding(TMsgCheck::Blanks, Warning)});
  F.Set(3, {Finding(TMsgCheck::DuplicateId, Information)});
  // Each severity counts one finding: two from record 1 and one from record 3.
  EXPECT_EQ(F.Count(Error), 1u);
  EXPECT_EQ(F.Count(Warning), 1u);
  EXPECT_EQ(F.Count(Information), 1u);
  EXPECT_EQ(F.Worst(1), Error);
  EXPECT_EQ(F.Worst(3), Information);
  EXPECT_EQ(F.Worst(0), std::nullopt);
  ASSERT_EQ(F.Of(1).size(), 2u);
  EXPECT_EQ(F.Of(1)[1].Check, TMsgCheck::Blanks);

  // The new list takes record 1's Error and Warning out of the counts and adds one Warning, so
  // Error 0 and Warning 1.
  F.Set(1, {Finding(TMsgCheck::Length, Warning)});
  EXPECT_EQ(F.Count(Error), 0u);
  EXPECT_EQ(F.Count(Warning), 1u);
  EXPECT_EQ(F.Worst(1), Warning);
  F.Set(1, {});
  EXPECT_FALSE(F.Has(1));
  EXPECT_TRUE(F.Of(1).empty());
  EXPECT_EQ(F.Count(Warning), 0u);
  EXPECT_EQ(F.Count(Information), 1u);

  // Reset drops all findings and counts. Reads past the end answer empty, but Set there throws.
  F.Reset(2);
  EXPECT_EQ(F.Records(), 2u);
  EXPECT_EQ(F.Count(Information), 0u);
  EXPECT_FALSE(F.Has(3)) << "past the records: nothing";
  EXPECT_TRUE(F.Of(3).empty());
  EXPECT_THROW(F.Set(2, {}), std::out_of_range);
}

TEST(RowFindingsTest, RecordsWithErrorsAreThoseWhoseWorstIsAnError) {
  TRowFindings F;
  F.Reset(5);
  F.Set(4, {Finding(TMsgCheck::Placeholders, Error)});
  F.Set(2, {Finding(TMsgCheck::Length, Warning)});
  // Record 0's Error follows a Warning and still wins. The result is in ascending order, though
  // the records were set as 4, 2, 0.
  F.Set(0, {Finding(TMsgCheck::Blanks, Warning), Finding(TMsgCheck::Length, Error)});
  EXPECT_EQ(F.RecordsWithErrors(), (std::vector<size_t>{0, 4}));
}

}  // namespace
}  // namespace vellum
