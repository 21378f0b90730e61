/*
 * Tests TMsgChecker, which checks one record's text, optionally against a reference text, and
 * reports findings of five checks, each with a severity and a message. Also covered are the parser
 * for check names and CheckMsgTexts, which pairs each record with the reference record of the same
 * ID and occurrence. FindingsOf runs one record and flattens its findings to a space-separated
 * "check:severity" list. RunCases builds records from TCase rows and compares that list and a part
 * of the first message.
 */
#include "app/msgchecks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "rtl/exception.h"

namespace vellum {
namespace {

// A record's findings as "check:severity" in order, and their messages.
struct TFound {
  std::string Kinds;
  std::vector<std::string> Messages;
};

TFound FindingsOf(const TCheckedRecord& Record, const TCheckOptions& Options = {}) {
  std::vector<TCheckFinding> Findings;
  // Findings starts empty, so the count Check returns must equal the number of findings it
  // appended.
  const size_t Count = TMsgChecker(Options).Check(Record, Findings);
  EXPECT_EQ(Count, Findings.size());
  TFound Found;
  for (const TCheckFinding& F : Findings) {
    Found.Kinds += (Found.Kinds.empty() ? "" : " ") + std::string(CheckName(F.Check)) + ":" +
                   SeverityName(F.Severity);
    Found.Messages.push_back(F.Message);
  }
  return Found;
}

// Text and Whole start as the same text. A case that needs a row cut short sets Whole apart, since
// the length check counts Whole for the full length.
TCheckedRecord Record(std::string_view Text, std::optional<std::string_view> Reference = {}) {
  TCheckedRecord R;
  R.Text = R.Whole = Text;
  R.Reference = Reference;
  return R;
}

// One case of a check: the text, its reference (none when null), what is found, and a part of
// the first finding's message.
struct TCase {
  const char* Text;
  const char* Reference;
  const char* Kinds;
  const char* Message = "";
};

void RunCases(const std::vector<TCase>& Cases, const TCheckOptions& Options = {}) {
  for (const TCase& Case : Cases) {
    const TFound Found = FindingsOf(
        Record(Case.Text,
               Case.Reference ? std::optional<std::string_view>(Case.Reference) : std::nullopt),
        Options);
    EXPECT_EQ(Found.Kinds, Case.Kinds) << '"' << Case.Text << "\" against \""
                                       << (Case.Reference ? Case.Reference : "(none)") << '"';
    // An empty Message means only the kinds are compared.
    if (*Case.Message == '\0') continue;
    ASSERT_FALSE(Found.Messages.empty()) << Case.Text;
    EXPECT_NE(Found.Messages[0].find(Case.Message), std::string::npos)
        << Case.Text << ": " << Found.Messages[0];
  }
}

// A dollar run is a dollar sign, an optional letter and digits, ending at the first non-digit:
// "$s1st" yields "$s1" and "$abc" nothing. Printf conversions take flags, width, precision and a
// length modifier, but not a space or apostrophe flag, and "%%" is literal. Braces count only
// around digits. The last case splits its literal so the 1 is not read into the hex escape.
TEST(MsgChecksTest, PlaceholdersAreDollarRunsPrintfConversionsAndBracedIndexes) {
  const struct {
    const char* Text;
    std::vector<std::string_view> Places;
  } Cases[] = {
      {"$s1 has obtained $s2.", {"$s1", "$s2"}},
      {"Take $s10.", {"$s10"}},
      {"$s1's share", {"$s1"}},
      {"$s1st place", {"$s1"}},
      {"$c2$s1", {"$c2", "$s1"}},
      {"$$s1", {"$s1"}},
      {"$abc costs $ 5", {}},
      {"$7", {"$7"}},
      {"$", {}},
      {"You have %d days left.", {"%d"}},
      {"%5.2f%%", {"%5.2f"}},
      {"%-3ld and %+05d and %#x", {"%-3ld", "%+05d", "%#x"}},
      {"%lld %hhu %Lf %.f %*d %.*s", {"%lld", "%hhu", "%Lf", "%.f", "%*d", "%.*s"}},
      {"%s%d", {"%s", "%d"}},
      {"100% sure", {}},
      {"100%% sure %d", {"%d"}},
      {"%%d", {}},
      {"% d and %'d and %lz", {}},
      {"50%", {}},
      {"%", {}},
      {"{0} of {12}", {"{0}", "{12}"}},
      {"{} {a} {0 {1", {}},
      {"\xE9$s1 \xE9", {"$s1"}},
      {"$\xE9"
       "1",
       {}},
  };
  for (const auto& Case : Cases) EXPECT_EQ(PlaceholdersOf(Case.Text), Case.Places) << Case.Text;
}

// Order does not count but repeats do: "$s1 has $s1" misses $s2 and has one $s1 too many. Without
// a reference nothing is compared. "%%" is no placeholder, so "100%% sure" matches a reference
// with none.
TEST(MsgChecksTest, PlaceholdersMustMatchTheReferenceAsAMultiset) {
  RunCases({
      {"100% sure", "Sure: 100%", ""},
      {"Take $s10.", "Take $s1.", "placeholders:error", "missing $s1; extra $s10"},
      {"has obtained $s2.", "$s1 has obtained $s2.", "placeholders:error", "missing $s1"},
      {"$s1 has $s1", "$s1 has obtained $s2.", "placeholders:error", "missing $s2; extra $s1"},
      {"$s1 $s2 $s3", "$s1 $s2", "placeholders:error", ": extra $s3"},
      {"$s2 is what $s1 got.", "$s1 has obtained $s2.", ""},
      {"%d %d days", "%d days", "placeholders:error", "extra %d"},
      {"%5.2f", "%.2f", "placeholders:error", "missing %.2f; extra %5.2f"},
      {"{1}", "{0}", "placeholders:error"},
      {"100%% sure", "100% sure", ""},
      {"Same $s1 text", "Same $s1 text", ""},
      {"has obtained $s2.", nullptr, ""},
  });
}

TEST(MsgChecksTest, LengthFlagsWhatARowCutsOrIsFull) {
  // Long stands for a row cut at the table's 1024 characters, and Zero for one cut at a zero byte.
  // Exactly 1024 warns and 1023 passes.
  const std::string Long(1500, 'x'), Full(1024, 'x'), Almost(1023, 'x');
  const std::string Zero("cut\0here", 8);
  struct TLengthCase {
    std::string_view Text, Whole;
    const char* Kinds;
    const char* Message;
  } Cases[] = {
      {std::string_view(Long).substr(0, 1024), Long, "length:error",
       "1500 characters, over the 1024"},
      {"cut", Zero, "length:error", "a zero byte at character 4"},
      {Full, Full, "length:warning", "exactly 1024 characters"},
      {Almost, Almost, "", ""},
  };
  for (const TLengthCase& Case : Cases) {
    TCheckedRecord R = Record(Case.Text);
    R.Whole = Case.Whole;
    const TFound Found = FindingsOf(R);
    EXPECT_EQ(Found.Kinds, Case.Kinds) << Case.Whole.size();
    if (!Found.Messages.empty()) {
      EXPECT_NE(Found.Messages[0].find(Case.Message), std::string::npos) << Found.Messages[0];
    }
  }
}

// The default factor is 2: 41 characters against 20 warns, and 40 does not. A 19-character
// reference draws no warning, though the text is over twice as long. With no reference there is
// nothing to compare.
TEST(MsgChecksTest, LengthWarnsOfTextsFarLongerThanAReferenceOfSomeLength) {
  const std::string Twenty(20, 'r'), Nineteen(19, 'r'), Forty(40, 't'), FortyOne(41, 't');
  RunCases({
      {FortyOne.c_str(), Twenty.c_str(), "length:warning", "41 characters, more than 2 times"},
      {Forty.c_str(), Twenty.c_str(), ""},
      {"long enough text, well over twice the reference", Nineteen.c_str(), ""},
      {FortyOne.c_str(), nullptr, ""},
  });
  TCheckOptions Loose;
  Loose.LengthFactor = 3;
  // A factor of 3 lets 41 against 20 pass, while 1.5 flags the shorter text below.
  RunCases({{FortyOne.c_str(), Twenty.c_str(), ""}}, Loose);
  TCheckOptions Tight;
  Tight.LengthFactor = 1.5;
  RunCases({{"ttttttttttttttttttttttttttttttt", Twenty.c_str(), "length:warning", "1.5 times"}},
           Tight);
}

// Spaces at either end and a tab, LF or CR anywhere are errors, as is 0x01 at the start. Other
// control characters inside, and 0x7F even at the end, are warnings, and 0xA0 passes. Positions
// count from 1, and for "cr\r\n" the first offender is named.
TEST(MsgChecksTest, BlanksAreWhatTheExportRefusesAndOtherControlsInside) {
  RunCases({
      {" leading", nullptr, "blanks:error", "a space at the start"},
      {"trailing ", nullptr, "blanks:error", "a space at the end"},
      {"a\tb", nullptr, "blanks:error", "a tab at character 2"},
      {"line\nbreak", nullptr, "blanks:error", "a line feed (LF) at character 5"},
      {"cr\r\n", nullptr, "blanks:error", "a carriage return (CR) at character 3"},
      {"\x01x", nullptr, "blanks:error", "control character 0x01 at the start"},
      {"in\x07side", nullptr, "blanks:warning", "control character 0x07 at character 3"},
      {"del\x7f!", nullptr, "blanks:warning", "control character 0x7F at character 4"},
      {"end\x7f", nullptr, "blanks:warning", "0x7F at the end"},
      {"\xA0non-breaking\xA0", nullptr, ""},
      {"fine text", nullptr, ""},
      {"", nullptr, ""},
      // The export refuses a text whatever its reference holds.
      {" same", " same", "blanks:error"},
  });
}

// Only a non-empty reference makes an empty text a finding; the message counts the reference's 12
// characters.
TEST(MsgChecksTest, EmptyIsATextEmptiedOfItsReference) {
  RunCases({
      {"", "Hello there.", "empty:warning", "the reference has 12 characters"},
      {"", "", ""},
      {"", nullptr, ""},
      {"Hello.", "", ""},
  });
}

// A record left with its default RecordsWithId yields nothing even with the check on.
TEST(MsgChecksTest, DuplicateIdIsInformationAndOnlyWhenAskedFor) {
  TCheckedRecord Repeated = Record("text");
  Repeated.RecordsWithId = 3;
  EXPECT_EQ(FindingsOf(Repeated).Kinds, "") << "off by default";
  TCheckOptions Options;
  Options.Checks = ParseCheckNames("duplicate-id");
  const TFound Found = FindingsOf(Repeated, Options);
  EXPECT_EQ(Found.Kinds, "duplicate-id:information");
  EXPECT_EQ(Found.Messages, std::vector<std::string>{"one of 3 records with this ID"});
  EXPECT_EQ(FindingsOf(Record("text"), Options).Kinds, "");
}

// The text draws three findings: $s2 against the reference's $s1, exactly 1024 characters, and a
// leading space. They come in a fixed check order whatever order the list names them in. A list of
// only empty drops them all.
TEST(MsgChecksTest, ARecordGetsOneFindingPerCheckInCheckOrder) {
  const std::string Full = " $s2" + std::string(1020, 'x');
  TCheckedRecord R = Record(Full, "$s1 was here");
  R.RecordsWithId = 2;
  TCheckOptions Options;
  Options.Checks = ParseCheckNames("duplicate-id,blanks,length,placeholders");
  EXPECT_EQ(FindingsOf(R, Options).Kinds,
            "placeholders:error length:warning blanks:error duplicate-id:information");
  Options.Checks = ParseCheckNames("empty");
  EXPECT_EQ(FindingsOf(R, Options).Kinds, "");
}

TEST(MsgChecksTest, CheckNamesAreReadFromAListAndUnknownOnesNamed) {
  // Blanks around names are trimmed, but names are case-sensitive. An empty name, from a trailing
  // comma or an empty list, is refused.
  EXPECT_EQ(ParseCheckNames(" blanks , empty"), [] {
    TCheckSet Set;
    Set.Add(TMsgCheck::Blanks);
    Set.Add(TMsgCheck::Empty);
    return Set;
  }());
  EXPECT_EQ(ParseCheckNames("placeholders,length,blanks,empty"), TCheckSet::Defaults());
  EXPECT_FALSE(TCheckSet::Defaults().Has(TMsgCheck::DuplicateId));
  const struct {
    const char* Names;
    const char* Message;
  } Bad[] = {
      {"bogus",
       "\"bogus\" is not a check; the checks are placeholders, length, blanks, empty, "
       "duplicate-id"},
      {"length,", "A check name is missing; the checks are "},
      {"", "A check name is missing"},
      {"Length", "\"Length\" is not a check"},
  };
  for (const auto& Case : Bad) {
    try {
      ParseCheckNames(Case.Names);
      ADD_FAILURE() << Case.Names << " was taken";
    } catch (const EConvertError& E) {
      // rfind at 0 matches only at the start, so each expected message is checked as a prefix.
      EXPECT_EQ(E.Message().rfind(Case.Message, 0), 0u) << E.Message();
    }
  }
}

TEST(MsgChecksTest, RecordsMeetTheReferenceRecordWithTheirKeyAndFindingsComeInKeyOrder) {
  TMsgTextSet Texts, Reference;
  Texts.Add(5, "first $s1");
  Texts.Add(1, "one");
  Texts.Add(9, "no reference $s1");
  Texts.Add(5, "second %d");
  Texts.Add(1, "");
  Reference.Add(1, "one");
  Reference.Add(5, "first $s1");
  Reference.Add(7, "none here");
  Reference.Add(5, "second %s");
  TCheckOptions Options;
  Options.Checks = ParseCheckNames("placeholders,empty,duplicate-id");
  // Keys are ID and occurrence in adding order: 5/1 and 5/2 meet the reference's 5/1 and 5/2, and
  // 1/1 meets 1/1. 9/1 and 1/2 have no partner, and the reference's 7 has no text, so 3 of 5
  // records have a reference. Findings sort by key, then by check within a key; 9 has one record,
  // so it gets no duplicate-id.
  const TCheckReport Report = CheckMsgTexts(Texts, &Reference, Options);
  EXPECT_EQ(Report.Records, 5u);
  EXPECT_EQ(Report.WithReference, 3u);
  std::vector<std::string> Lines;
  for (const TRecordFinding& F : Report.Findings)
    Lines.push_back(std::to_string(F.Key.ID) + "/" + std::to_string(F.Key.Occurrence) + " " +
                    CheckName(F.Finding.Check));
  // 1/2 has no reference record, so its emptiness is no finding.
  EXPECT_EQ(Lines,
            (std::vector<std::string>{"1/1 duplicate-id", "1/2 duplicate-id", "5/1 duplicate-id",
                                      "5/2 placeholders", "5/2 duplicate-id"}));
  // With the default checks and no reference, none of these texts draws a finding.
  EXPECT_TRUE(CheckMsgTexts(Texts, nullptr, {}).Findings.empty());
  EXPECT_EQ(CheckMsgTexts(Texts, nullptr, {}).WithReference, 0u);
}

TEST(MsgChecksTest, CheckedTextsAreTheRowsTextsAndTheWholeTextsForLength) {
  TMsgTextSet Texts, Reference;
  const std::string Long = "$s1 " + std::string(1100, 'x');
  Texts.Add(1, Long);
  Texts.Add(2, std::string("a\0 $s9", 6));
  Reference.Add(1, "$s1 " + std::string(1100, 'y'));
  Reference.Add(2, std::string("a\0 $s1", 6));
  // Record 1's row is cut at 1024 characters, but its length error counts the whole 1104, and its
  // $s1 matches the reference's.
  const std::vector<TRecordFinding> Found = CheckMsgTexts(Texts, &Reference, {}).Findings;
  ASSERT_EQ(Found.size(), 2u);
  EXPECT_EQ(Found[0].Finding.Check, TMsgCheck::Length);
  EXPECT_NE(Found[0].Finding.Message.find("1104 characters"), std::string::npos);
  // Beyond the zero byte lies nothing the row holds: the placeholders there are not compared.
  EXPECT_EQ(Found[1].Key.ID, 2);
  EXPECT_EQ(Found[1].Finding.Check, TMsgCheck::Length);
}

}  // namespace
}  // namespace vellum
