// The recovery journal's file: where it lives, its modes, its lock, what the next session finds,
// and how it is started afresh, replaced, kept aside and removed.
#include "app/journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "testutil.h"

namespace vellum {
namespace {

using test::ReadFileBytes;
using test::WriteFileBytes;

class JournalTest : public ::testing::Test {
 protected:
  // Each test starts with the message file on disk holding Content, so Attach has a real file to
  // resolve and Content matches its bytes.
  JournalTest() { WriteFileBytes(MsgFile, Content); }

  // One post step with a single change keyed (Id, 1) from "old" to Message; steps read back
  // compare equal to a Post only when both Id and Message match.
  static TJournalStep Post(int32_t Id, const std::string& Message) {
    return {TJournalStepKind::jkPost, {{{Id, 1}, {"old", 1, 0}, {Message, 1, 0}}}};
  }
  // Masking with 07777 keeps only the permission bits and drops the file-type bits, so a journal
  // file compares directly against 0600 and a folder against 0700.
  static mode_t ModeOf(const std::string& Name) {
    struct stat Info;
    EXPECT_EQ(::stat(Name.c_str(), &Info), 0) << Name;
    return Info.st_mode & 07777;
  }
  // Sorted so the result does not depend on the order the directory lists its entries.
  std::vector<std::string> FilesInFolder() {
    std::vector<std::string> Names;
    for (const auto& Entry : std::filesystem::directory_iterator(Folder))
      Names.push_back(Entry.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
  }

  // Scratch must stay declared first: Folder and MsgFile are built from it, and members are
  // initialised in declaration order.
  test::TTempDir Scratch;
  // Two levels that do not exist yet: the journal makes them.
  std::string Folder = Scratch.File("state/vellum");
  std::string MsgFile = Scratch.File("m.dat");
  std::string Content = "the file's bytes";
};

TEST_F(JournalTest, AJournalIsPrivateAndWhatItHoldsIsFoundByTheNextSession) {
  {
    TJournal Journal(Folder);
    const TJournalFound Found = Journal.Attach(MsgFile, Content);
    EXPECT_FALSE(Found.Busy);
    EXPECT_TRUE(Found.Left.Steps.empty());
    EXPECT_FALSE(Journal.Active()) << "nothing journalled before Start";
    Journal.Start();
    ASSERT_TRUE(Journal.Active());
    Journal.Append(Post(1, "one"));
    Journal.Append(Post(2, "two"));
    // The journal file is readable only by its owner, and both folder levels that Attach created
    // are 0700.
    EXPECT_EQ(ModeOf(Journal.FileName()), 0600u);
    EXPECT_EQ(ModeOf(Folder), 0700u);
    EXPECT_EQ(ModeOf(Scratch.File("state")), 0700u);
    // The name in use is the one NameFor derives from the message file, which is how later tests
    // find and damage it.
    EXPECT_EQ(Journal.FileName(), Journal.NameFor(MsgFile));
    // Ended without Remove, as a crash ends it.
  }
  TJournal Next(Folder);
  // A fresh instance finds what the unremoved journal left; Unchanged holds because the bytes
  // passed equal those the journal was started for.
  const TJournalFound Found = Next.Attach(MsgFile, Content);
  EXPECT_TRUE(Found.Unchanged);
  EXPECT_EQ(Found.Left.Steps, (std::vector<TJournalStep>{Post(1, "one"), Post(2, "two")}));
  // The header records the canonical path, not the name the caller passed.
  EXPECT_EQ(Found.Left.Header.Path, std::filesystem::canonical(MsgFile).string());
  EXPECT_FALSE(Found.Left.Cut);
}

TEST_F(JournalTest, TheSameFileChangedSinceIsToldApart) {
  {
    TJournal Journal(Folder);
    Journal.Attach(MsgFile, Content);
    Journal.Start();
    Journal.Append(Post(1, "one"));
  }
  TJournal Next(Folder);
  // An appended byte, one changed last letter and empty content each differ from the journalled
  // bytes, so Unchanged is false, yet the step is still handed back.
  for (const std::string& Other : {Content + "!", std::string("the file's byteS"), std::string()}) {
    const TJournalFound Found = Next.Attach(MsgFile, Other);
    EXPECT_FALSE(Found.Unchanged) << Other;
    EXPECT_EQ(Found.Left.Steps.size(), 1u);
  }
}

TEST_F(JournalTest, ASecondInstanceOnTheFileNeitherWritesNorReadsTheJournal) {
  TJournal First(Folder);
  First.Attach(MsgFile, Content);
  First.Start();
  First.Append(Post(1, "one"));

  {
    TJournal Second(Folder);
    // The same file by another name is the same journal.
    const TJournalFound Found = Second.Attach(Scratch.File("./m.dat"), Content);
    // First holds the lock, so Second is told Busy, gets no steps and stays inactive; its Start,
    // Append and Remove must leave First's journal alone, which the Third session checks.
    EXPECT_TRUE(Found.Busy);
    EXPECT_TRUE(Found.Left.Steps.empty());
    EXPECT_FALSE(Second.Active());
    Second.Start();
    Second.Append(Post(9, "nine"));
    Second.Remove();
  }
  First.Append(Post(2, "two"));
  First.Detach();

  TJournal Third(Folder);
  const TJournalFound Found = Third.Attach(MsgFile, Content);
  // Detach gives up the lock, so a new instance is no longer Busy.
  EXPECT_FALSE(Found.Busy) << "the lock goes with the instance";
  EXPECT_EQ(Found.Left.Steps, (std::vector<TJournalStep>{Post(1, "one"), Post(2, "two")}));
}

TEST_F(JournalTest, EveryStepIsOneFlushWhateverItsSize) {
  TJournal Journal(Folder);
  Journal.Attach(MsgFile, Content);
  Journal.Start();
  // Flushes is compared relative to its value after Start, so flushes Start itself makes do not
  // count.
  const int64_t Before = Journal.Flushes();
  Journal.Append(Post(1, "one"));
  EXPECT_EQ(Journal.Flushes(), Before + 1);
  // A single step of 20000 changes must still cost exactly one more flush than the small step.
  TJournalStep Import{TJournalStepKind::jkImport, {}};
  for (int32_t Id = 0; Id < 20000; ++Id)
    Import.Changes.push_back({{Id, 1}, {"old", 1, 0}, {"new " + std::to_string(Id), 1, 0}});
  Journal.Append(Import);
  EXPECT_EQ(Journal.Flushes(), Before + 2);
}

TEST_F(JournalTest, StartRestartAndRemoveLeaveNoOldStepBehind) {
  TJournal Journal(Folder);
  Journal.Attach(MsgFile, Content);
  Journal.Start();
  Journal.Append(Post(1, "one"));
  // Restart drops step one and ties the journal to the new bytes, so a later session matches
  // "saved bytes" rather than Content.
  Journal.Restart("saved bytes");
  Journal.Append(Post(2, "two"));
  Journal.Detach();

  TJournal Next(Folder);
  TJournalFound Found = Next.Attach(MsgFile, "saved bytes");
  EXPECT_TRUE(Found.Unchanged) << "the journal is for the content saved";
  EXPECT_EQ(Found.Left.Steps, std::vector<TJournalStep>{Post(2, "two")});
  // Start on an attached journal that holds steps empties it, so the following session finds none.
  Next.Start();
  Next.Detach();
  EXPECT_TRUE(TJournal(Folder).Attach(MsgFile, "saved bytes").Left.Steps.empty());

  TJournal Last(Folder);
  Last.Attach(MsgFile, Content);
  Last.Start();
  // Remove deletes the journal file and leaves the instance inactive; the folder itself stays but
  // is empty.
  Last.Remove();
  EXPECT_FALSE(Last.Active());
  EXPECT_TRUE(FilesInFolder().empty());
}

TEST_F(JournalTest, AReplacementTakesTheOldJournalsPlaceOnlyWhenCommitted) {
  {
    TJournal Journal(Folder);
    Journal.Attach(MsgFile, Content);
    Journal.Start();
    Journal.Append(Post(1, "one"));
  }
  {
    TJournal Journal(Folder);
    Journal.Attach(MsgFile, Content);
    // BeginReplace writes the new steps somewhere else; with no CommitReplace the old journal is
    // what the next session reads.
    Journal.BeginReplace();
    Journal.Append(Post(1, "ONE"));
    // A crash in the middle of the replay.
  }
  {
    TJournal Journal(Folder);
    const TJournalFound Found = Journal.Attach(MsgFile, Content);
    EXPECT_EQ(Found.Left.Steps, std::vector<TJournalStep>{Post(1, "one")});
    Journal.BeginReplace();
    Journal.Append(Post(1, "ONE"));
    // Only after CommitReplace does the replacement count, and later appends go to it.
    Journal.CommitReplace();
    Journal.Append(Post(3, "three"));
  }
  TJournal Journal(Folder);
  EXPECT_EQ(Journal.Attach(MsgFile, Content).Left.Steps,
            (std::vector<TJournalStep>{Post(1, "ONE"), Post(3, "three")}));
  EXPECT_EQ(FilesInFolder().size(), 1u) << "no half-made replacement is left";
}

TEST_F(JournalTest, AJournalThatCannotBeReadIsKeptAsideAndReplaced) {
  std::string Damaged;
  {
    TJournal Journal(Folder);
    Journal.Attach(MsgFile, Content);
    Journal.Start();
    Journal.Append(Post(1, "one"));
    Journal.Append(Post(2, "two"));
    Journal.Detach();
    Damaged = ReadFileBytes(Journal.NameFor(MsgFile));
  }
  // Flipping one bit in the middle byte spoils a checksum, so the whole file is refused rather
  // than partly read.
  Damaged[Damaged.size() / 2] ^= 0x40;
  TJournal Journal(Folder);
  const std::string Name = Journal.NameFor(MsgFile);
  WriteFileBytes(Name, Damaged);

  const TJournalFound Found = Journal.Attach(MsgFile, Content);
  EXPECT_TRUE(Found.Left.Steps.empty());
  EXPECT_NE(Found.Refusal.find("checksum does not match"), std::string::npos) << Found.Refusal;
  // The refused file is moved aside byte for byte, and SetAsideAs names where it went.
  EXPECT_EQ(ReadFileBytes(Found.SetAsideAs), Damaged) << "kept aside as it was";
  Journal.Start();
  Journal.Detach();
  EXPECT_TRUE(TJournal(Folder).Attach(MsgFile, Content).Left.Steps.empty());
  // Starting the new journal does not write over the kept copy.
  EXPECT_EQ(ReadFileBytes(Found.SetAsideAs), Damaged) << "the new journal is another file";
}

TEST_F(JournalTest, AJournalNamingAnotherPathIsRefused) {
  const std::string Other = Scratch.File("other.dat");
  WriteFileBytes(Other, Content);
  TJournal Journal(Folder);
  // A journal written for other.dat carries other.dat's path in its header.
  Journal.Attach(Other, Content);
  Journal.Start();
  Journal.Append(Post(1, "one"));
  const std::string Bytes = ReadFileBytes(Journal.FileName());
  Journal.Detach();
  // A journal under this file's name that belongs to another.
  WriteFileBytes(Journal.NameFor(MsgFile), Bytes);
  const TJournalFound Found = Journal.Attach(MsgFile, Content);
  EXPECT_TRUE(Found.Left.Steps.empty());
  EXPECT_NE(Found.Refusal.find("belongs to another file"), std::string::npos) << Found.Refusal;
}

TEST_F(JournalTest, KeepCopyAsideLeavesTheJournalGoingOn) {
  TJournal Journal(Folder);
  Journal.Attach(MsgFile, Content);
  Journal.Start();
  Journal.Append(Post(1, "one"));
  const std::string Aside = Journal.KeepCopyAside();
  const std::string Second = Journal.KeepCopyAside();
  // Each call yields a new name, so repeated copies do not overwrite one another.
  EXPECT_NE(Aside, Second);
  Journal.Append(Post(2, "two"));
  // The copy is another name for the same file, so the step appended afterwards shows up in it
  // too.
  EXPECT_EQ(ReadJournal(ReadFileBytes(Aside)).Steps.size(), 2u) << "a second name of the file";
  Journal.Start();
  // The copy still holds both steps after Start, so Start must not empty the shared file in place.
  EXPECT_EQ(ReadJournal(ReadFileBytes(Aside)).Steps.size(), 2u) << "kept when the journal starts";
}

TEST_F(JournalTest, TheFolderFollowsTheStateHome) {
  // Both variables as they were afterwards, set or not.
  auto Keep = [](const char* Name) {
    const char* Value = std::getenv(Name);
    return std::pair<std::string, bool>(Value ? Value : "", Value != nullptr);
  };
  auto Put = [](const char* Name, const std::pair<std::string, bool>& Value) {
    if (Value.second)
      ::setenv(Name, Value.first.c_str(), 1);
    else
      ::unsetenv(Name);
  };
  // Both variables are saved before being changed; EXPECT failures do not stop the test, so the
  // restore below always runs.
  const auto State = Keep("XDG_STATE_HOME"), Home = Keep("HOME");
  ::setenv("XDG_STATE_HOME", "/srv/state", 1);
  // An absolute XDG_STATE_HOME is used as is, with vellum/journal appended.
  EXPECT_EQ(TJournal::DefaultFolder(), "/srv/state/vellum/journal");
  ::setenv("XDG_STATE_HOME", "relative/state", 1);  // not absolute: ignored
  ::setenv("HOME", "/home/someone", 1);
  // With XDG_STATE_HOME relative, the folder falls back to HOME/.local/state/vellum/journal.
  EXPECT_EQ(TJournal::DefaultFolder(), "/home/someone/.local/state/vellum/journal");
  Put("XDG_STATE_HOME", State);
  Put("HOME", Home);
}

TEST_F(JournalTest, AFolderThatCannotBeMadeIsAnError) {
  // A regular file where the first folder level should be keeps the folders from being made;
  // Attach throws and the journal stays inactive.
  WriteFileBytes(Scratch.File("state"), "a file in the way");
  TJournal Journal(Folder);
  EXPECT_THROW(Journal.Attach(MsgFile, Content), EJournalError);
  EXPECT_FALSE(Journal.Active());
}

}  // namespace
}  // namespace vellum
