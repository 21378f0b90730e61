// TJournal: the recovery journal of the open message file. Every step the user takes between
// saves (a posted row, an import, an undo or redo) is appended to it and flushed to the disk
// before the step returns, so that a crash or a power cut loses no posted change. Saves are
// already whole and durable (filestore.h); the journal keeps what lies between them.
//
// One journal per message file, in a folder of the user's (mode 0700), named after a hash of
// the file's absolute path; its header holds the path and the size and hash of the content the
// journal's steps apply to (journalcodec.h). The journal file is created with mode 0600 and
// holds only the user's edits. While an instance has a file's journal it holds a lock on it, so
// that a second instance on the same file neither writes into it nor replays it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/journalcodec.h"
#include "rtl/filedescriptor.h"

namespace vellum {

// What Attach found of an earlier session.
struct TJournalFound {
  // Another instance holds this file's journal: nothing is journalled here.
  bool Busy = false;
  // The steps an earlier session left (none when there was no journal or it held none).
  TJournalContents Left;
  // Whether the file is as it was when those steps were made (the same size and hash).
  bool Unchanged = false;
  // A journal that could not be read (or belongs to another path) was kept aside under this
  // name; Refusal says why. Start then replaces it.
  std::string SetAsideAs, Refusal;
};

class TJournal {
 public:
  // Journals live in Folder, which is made (mode 0700) when first needed.
  explicit TJournal(std::string Folder);
  // Lets go of the journal without removing it: what it holds is there for the next session.
  ~TJournal();
  TJournal(const TJournal&) = delete;
  TJournal& operator=(const TJournal&) = delete;

  // $XDG_STATE_HOME/vellum/journal, $XDG_STATE_HOME defaulting to ~/.local/state.
  static std::string DefaultFolder();
  const std::string& Folder() const noexcept { return FFolder; }

  // The journal file of the message file FileName.
  std::string NameFor(const std::string& FileName) const;
  // Lets go of any journal held, then takes (locks) the journal of the message file FileName
  // whose bytes are Content, and says what an earlier session left in it. The journal is left
  // as it is until Start or Replace. A journal that cannot be read is renamed aside (nothing is
  // deleted) and reported in the answer. Throws EJournalError when the folder or the journal
  // cannot be made or read.
  TJournalFound Attach(const std::string& FileName, std::string_view Content);
  // Starts the attached journal afresh for Content: an empty journal replaces the one there.
  void Start();
  // The attached file now holds Content (a save, a Revert): the journal starts afresh for it.
  // Nothing when none is attached.
  void Restart(std::string_view Content);
  // Starts a new journal beside the attached one and sends every Append to it, not flushed,
  // until CommitReplace puts it in the old one's place in one rename, flushed: a crash in
  // between leaves the old journal whole. For a replay of the old journal's steps.
  void BeginReplace();
  void CommitReplace();
  // Lets go of the attached journal and removes it. Nothing when none is attached.
  void Remove();
  // Keeps what the attached journal holds now under a new name beside it, which it returns,
  // while journalling goes on: for a journal whose steps could not all be replayed.
  std::string KeepCopyAside();
  // Stops journalling without touching the journal (after a failure).
  void Detach() noexcept;

  // Whether steps are being journalled.
  bool Active() const noexcept { return FFile.Get() >= 0 && !FStarting; }
  // The attached journal's file name; empty when none.
  const std::string& FileName() const noexcept { return FPath; }
  // Appends Step, flushed to the disk before it returns (outside a replacement). Nothing when
  // not Active. On failure journalling stops (the journal keeps its whole steps) and
  // EJournalError says so.
  void Append(const TJournalStep& Step);
  // How many times the journal was flushed to the disk: a step, however many rows, is one.
  int64_t Flushes() const noexcept { return FFlushes; }

 private:
  // Opens and locks Path, made 0600 when missing; an unlocked descriptor when another holds it.
  TFileDescriptor OpenLocked(const std::string& Path, bool& Busy);
  // Writes a fresh header to a new file beside the journal, locked, and returns it.
  TFileDescriptor CreateFresh(std::string& Name);
  void MakeFolder();
  [[noreturn]] void Failed(const std::string& What, int Error);

  std::string FFolder;
  std::string FPath;  // the attached journal; empty when none
  TJournalHeader FHeader;
  TFileDescriptor FFile;
  // During a replacement: the new journal, written to until CommitReplace.
  TFileDescriptor FNext;
  std::string FNextPath;
  bool FStarting = false;  // attached, but neither started nor being replaced
  int64_t FFlushes = 0;
  std::string FBuffer;
};

}  // namespace vellum
