// The recovery journal's bytes: written and read back, cut anywhere, and refused when damaged.
#include "app/journalcodec.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/journalformat.h"

namespace vellum {
namespace {

namespace jf = journalformat;

// A fixed header shared by Encode and the refusal cases, so a header read back can be compared
// with a fresh call.
TJournalHeader Header() {
  return {"/home/user/dec-systemmsg-e.dat", 123456, 0x0123456789ABCDEFull};
}

// Covers all four step kinds, a negative id, an empty message, a message of exactly MaxMessage
// characters, tab and line-break characters, and -1 in the last field.
std::vector<TJournalStep> SampleSteps() {
  return {
      {TJournalStepKind::jkPost, {{{5, 1}, {"five", 1, 0xFFFFFF}, {"FIVE", 2, 0x123456}}}},
      {TJournalStepKind::jkImport,
       {{{-7, 2}, {"", 0, 0}, {std::string(jf::MaxMessage, 'x'), 3, -1}},
        {{5, 1}, {"FIVE", 2, 0x123456}, {"5\t\r\n", 2, 0}}}},
      {TJournalStepKind::jkUndo, {{{5, 1}, {"5\t\r\n", 2, 0}, {"FIVE", 2, 0x123456}}}},
      {TJournalStepKind::jkRedo, {{{5, 1}, {"FIVE", 2, 0x123456}, {"5\t\r\n", 2, 0}}}},
  };
}

// The header, then each step; Ends receives the offset where each step ends.
std::string Encode(const std::vector<TJournalStep>& Steps, std::vector<size_t>* Ends = nullptr) {
  // Ends gets the header's end first and then one offset per step, so it holds Steps.size() + 1
  // entries.
  std::string Out;
  AppendJournalHeader(Out, Header());
  if (Ends) Ends->push_back(Out.size());
  for (const TJournalStep& Step : Steps) {
    AppendJournalStep(Out, Step);
    if (Ends) Ends->push_back(Out.size());
  }
  return Out;
}

// Little-endian: the low byte goes first, so 0x7FFFFFFF is written as FF FF FF 7F.
void Put32(std::string& Out, uint32_t V) {
  for (int I = 0; I < 4; ++I) Out.push_back(static_cast<char>(V >> (8 * I)));
}

// A frame around Payload with its right checksum.
std::string Frame(const std::string& Payload) {
  std::string Out;
  Put32(Out, static_cast<uint32_t>(Payload.size()));
  Put32(Out, Crc32c(Payload));
  return Out + Payload;
}

// A payload of one change whose parts the case may spoil.
struct TPayloadParts {
  // The defaults make a well-formed payload (kind 1, one change, a length of 3 matching "abc");
  // each refusal case spoils just one field.
  uint8_t Kind = 1;
  uint32_t Count = 1;
  int32_t Occurrence = 1;
  uint32_t MessageLength = 3;
  std::string Extra;
};

// Kind byte, Count, then exactly one change: fixed 5, Occurrence, and two sides, each 1, 0,
// MessageLength and "abc"; so any Count above 1 promises changes that are not there.
std::string Payload(const TPayloadParts& P) {
  std::string Out(1, static_cast<char>(P.Kind));
  Put32(Out, P.Count);
  Put32(Out, 5);
  Put32(Out, static_cast<uint32_t>(P.Occurrence));
  for (int Side = 0; Side < 2; ++Side) {
    Put32(Out, 1);
    Put32(Out, 0);
    Put32(Out, P.MessageLength);
    Out += "abc";
  }
  return Out + P.Extra;
}

TEST(JournalCodecTest, EveryKindOfStepReadsBackAsWritten) {
  const TJournalContents Read = ReadJournal(Encode(SampleSteps()));
  EXPECT_EQ(Read.Header, Header());
  EXPECT_EQ(Read.Steps, SampleSteps());
  EXPECT_FALSE(Read.Cut);

  // A journal of the header alone reads as no steps and is not cut.
  const TJournalContents Empty = ReadJournal(Encode({}));
  EXPECT_TRUE(Empty.Steps.empty());
  EXPECT_FALSE(Empty.Cut);
}

TEST(JournalCodecTest, AJournalCutAnywhereGivesTheWholeStepsBeforeTheCut) {
  std::vector<size_t> Ends;
  const std::vector<TJournalStep> Sample = SampleSteps();
  const std::string Bytes = Encode(Sample, &Ends);
  // Every prefix from the header's end to the full length. Whole counts the step ends at or before
  // Length: with Ends {h, a, b}, Length a gives one step and no cut, and a+1 gives one step and
  // Cut.
  for (size_t Length = Ends.front(); Length <= Bytes.size(); ++Length) {
    const TJournalContents Read = ReadJournal(Bytes.substr(0, Length));
    size_t Whole = 0;
    while (Whole + 1 < Ends.size() && Ends[Whole + 1] <= Length) ++Whole;
    ASSERT_EQ(Read.Steps.size(), Whole) << "cut at " << Length;
    EXPECT_EQ(Read.Steps, std::vector<TJournalStep>(Sample.begin(), Sample.begin() + Whole));
    EXPECT_EQ(Read.Cut, Length != Ends[Whole]) << "cut at " << Length;
  }
}

TEST(JournalCodecTest, APowerCutsZerosAndATornLastStepEndTheJournalThere) {
  std::vector<size_t> Ends;
  const std::string Bytes = Encode(SampleSteps(), &Ends);

  // Zeros after the last step, as a power cut can leave them, end the journal without losing a
  // step, but they mark it cut.
  const TJournalContents Zeros = ReadJournal(Bytes + std::string(4096, '\0'));
  EXPECT_EQ(Zeros.Steps, SampleSteps());
  EXPECT_TRUE(Zeros.Cut);

  // The last step's bytes, in place but not all written: its checksum fails.
  std::string Torn = Bytes;
  // Ends[size-2] is where the last step begins; a byte 12 into it is flipped, so that step is
  // dropped as torn and the earlier ones are kept.
  Torn[Ends[Ends.size() - 2] + 12] ^= 0x55;
  const TJournalContents Read = ReadJournal(Torn);
  EXPECT_EQ(Read.Steps.size(), SampleSteps().size() - 1);
  EXPECT_TRUE(Read.Cut);
  const TJournalContents ReadZeros = ReadJournal(Torn + std::string(100, '\0'));
  EXPECT_EQ(ReadZeros.Steps.size(), SampleSteps().size() - 1);
}

// A journal refused whole: Damage spoils the bytes of a good one (the header, then two steps),
// and the refusal names what Expected says.
struct TRefusal {
  const char* Name;
  std::function<std::string(std::string Bytes, const std::vector<size_t>& Ends)> Damage;
  const char* Expected;
};

TEST(JournalCodecTest, DamagedForeignOrMaliciousJournalsAreRefusedWhole) {
  const std::vector<TRefusal> Cases = {
      {"no magic", [](std::string B, auto&) { return "PK" + B.substr(2); },
       "not a recovery journal"},
      {"too short for the magic", [](std::string B, auto&) { return B.substr(0, 5); },
       "not a recovery journal"},
      {"another version",
       [](std::string B, auto&) {
         B[8] = 2;
         return B;
       },
       "another version of Vellum (journal version 2"},
      {"header cut short", [](std::string B, auto&) { return B.substr(0, 20); },
       "runs past its end"},
      {"header checksum",
       [](std::string B, auto&) {
         B[20] ^= 1;
         return B;
       },
       "header: the checksum does not match"},
      {"huge path length",
       [](std::string B, auto&) {
         B[12] = B[13] = B[14] = B[15] = '\xFF';
         return B;
       },
       "a path of 4294967295 bytes"},
      {"damage before the last step",
       [](std::string B, const std::vector<size_t>& Ends) {
         // Damage inside step 1 while step 2 follows it is not a torn end, so the whole journal is
         // refused rather than cut there.
         B[Ends[0] + 10] ^= 1;
         return B;
       },
       "Step 1 of the journal: the checksum does not match"},
      {"length beyond the format",
       [](std::string B, const std::vector<size_t>& E) {
         // The 4 bytes at the start of step 1 become 0x7FFFFFFF in little-endian order.
         return B.substr(0, E[0]) + std::string("\xFF\xFF\xFF\x7F") + B.substr(E[0] + 4);
       },
       "a length of 2147483647 bytes"},
      {"unknown kind",
       [](std::string B, auto& E) { return B.substr(0, E[0]) + Frame(Payload({.Kind = 9})); },
       "an unknown kind of step 9"},
      {"no change",
       [](std::string B, auto& E) {
         // Kind 1 with a count of 0 and nothing after it.
         return B.substr(0, E[0]) + Frame(std::string("\x01\0\0\0\0", 5));
       },
       "a step without a change"},
      {"huge count",
       [](std::string B, auto& E) {
         return B.substr(0, E[0]) + Frame(Payload({.Count = 0xFFFFFFFF}));
       },
       "a count of 4294967295 changes, more than the step holds"},
      {"count beyond the changes",
       [](std::string B, auto& E) { return B.substr(0, E[0]) + Frame(Payload({.Count = 2})); },
       "a count of 2 changes"},
      {"message longer than a row",
       [](std::string B, auto& E) {
         // One character over the limit: the expected text shows MaxMessage + 1 is 1025.
         return B.substr(0, E[0]) + Frame(Payload({.MessageLength = jf::MaxMessage + 1}));
       },
       "a message of 1025 characters"},
      {"message past the step",
       [](std::string B, auto& E) {
         // The length claims 200 characters where only "abc" follows.
         return B.substr(0, E[0]) + Frame(Payload({.MessageLength = 200}));
       },
       "a message runs past its end"},
      {"occurrence 0",
       [](std::string B, auto& E) { return B.substr(0, E[0]) + Frame(Payload({.Occurrence = 0})); },
       "an occurrence of 0"},
      {"bytes after the changes",
       [](std::string B, auto& E) { return B.substr(0, E[0]) + Frame(Payload({.Extra = "zz"})); },
       "2 bytes after its last change"},
  };
  std::vector<size_t> Ends;
  std::string Good;
  // A good journal of the header and two sample steps; the assertion proves the cases start from
  // bytes that read back.
  AppendJournalHeader(Good, Header());
  Ends.push_back(Good.size());
  for (int I = 0; I < 2; ++I) {
    AppendJournalStep(Good, SampleSteps()[static_cast<size_t>(I)]);
    Ends.push_back(Good.size());
  }
  ASSERT_EQ(ReadJournal(Good).Steps.size(), 2u);
  for (const TRefusal& Case : Cases) {
    try {
      // Reading any damaged journal must throw EJournalError whose message contains Expected;
      // returning steps is a failure.
      const TJournalContents Read = ReadJournal(Case.Damage(Good, Ends));
      ADD_FAILURE() << Case.Name << ": read " << Read.Steps.size() << " steps";
    } catch (const EJournalError& E) {
      EXPECT_NE(E.Message().find(Case.Expected), std::string::npos)
          << Case.Name << ": " << E.Message();
    }
  }
}

TEST(JournalCodecTest, TheWriterRefusesWhatTheReaderWould) {
  std::string Out;
  // A step without a change is refused, as the reader refuses it.
  EXPECT_THROW(AppendJournalStep(Out, {TJournalStepKind::jkPost, {}}), EJournalError);
  const TJournalStep Long{TJournalStepKind::jkPost,
                          {{{1, 1}, {}, {std::string(jf::MaxMessage + 1, 'x'), 1, 0}}}};
  EXPECT_THROW(AppendJournalStep(Out, Long), EJournalError);
  // A refused step appends nothing to Out, not even part of a step.
  EXPECT_TRUE(Out.empty());
  EXPECT_THROW(AppendJournalHeader(Out, {std::string(jf::MaxPath + 1, 'p'), 0, 0}), EJournalError);
}

TEST(JournalCodecTest, NetChangesKeepEachRowsFirstBeforeAndLastAfterInKeyOrder) {
  const std::vector<TJournalStep> Steps = {
      {TJournalStepKind::jkPost, {{{9, 1}, {"a", 1, 0}, {"b", 1, 0}}}},
      {TJournalStepKind::jkImport,
       {{{9, 1}, {"b", 1, 0}, {"c", 2, 0}},
        {{3, 2}, {"x", 1, 0}, {"y", 1, 0}},
        {{3, 1}, {"p", 1, 0}, {"q", 1, 0}}}},
      // Changed back: no net change.
      {TJournalStepKind::jkUndo, {{{3, 1}, {"q", 1, 0}, {"p", 1, 0}}}},
  };
  // Row (9,1) goes a to b, then b to c, so its net change is a to c with c's fields. Row (3,1)
  // goes p to q and back, so it drops out. Row (3,2) sorts ahead of (9,1).
  const std::vector<TJournalChange> Net = NetChanges(Steps);
  ASSERT_EQ(Net.size(), 2u);
  EXPECT_EQ(Net[0], (TJournalChange{{3, 2}, {"x", 1, 0}, {"y", 1, 0}}));
  EXPECT_EQ(Net[1], (TJournalChange{{9, 1}, {"a", 1, 0}, {"c", 2, 0}}));
}

TEST(JournalCodecTest, ChecksumsAndTheContentHash) {
  EXPECT_EQ(Crc32c("123456789"), 0xE3069283u);  // the standard check value
  EXPECT_EQ(Crc32c(""), 0u);
  std::string File(100003, '\0');
  // A varying byte pattern, so a one-bit change cannot fall into a run of equal bytes.
  for (size_t I = 0; I < File.size(); ++I) File[I] = static_cast<char>(I * 7 + I / 13);
  const uint64_t Hash = ContentHash(File);
  EXPECT_EQ(ContentHash(File), Hash);
  // A single flipped bit at the first byte, byte 31, the middle or the last byte must each change
  // the hash.
  for (size_t At : {size_t(0), size_t(31), size_t(50000), File.size() - 1}) {
    std::string Changed = File;
    Changed[At] ^= 1;
    EXPECT_NE(ContentHash(Changed), Hash) << "byte " << At;
  }
  EXPECT_NE(ContentHash(File + '\0'), Hash);
  EXPECT_NE(ContentHash(File.substr(0, File.size() - 1)), Hash);
  // Zero bytes count, so empty content and a single zero byte hash differently.
  EXPECT_NE(ContentHash(""), ContentHash(std::string(1, '\0')));
}

}  // namespace
}  // namespace vellum
