// The recovery journal's bytes (journalformat.h): its header and steps written and read back.
// A step names each row it changed by its record key (ID and occurrence), never by a place in
// the table, and carries the values before and after, so that a journal means the same thing to
// the next session whatever order it shows the rows in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/recordidentity.h"
#include "app/undohistory.h"
#include "rtl/exception.h"

namespace vellum {

// A journal that cannot be read as one: its text says what is wrong and where.
VELLUM_EXCEPTION_CLASS(EJournalError, Exception);

// What a step of the journal was: a posted row, a step of many rows (an import), or an undo or
// redo, each recorded by the values it wrote.
enum class TJournalStepKind : uint8_t { jkPost = 1, jkImport = 2, jkUndo = 3, jkRedo = 4 };

struct TJournalChange {
  TRecordKey Key;
  TRowValues Before, After;
  friend bool operator==(const TJournalChange&, const TJournalChange&) = default;
};

struct TJournalStep {
  TJournalStepKind Kind = TJournalStepKind::jkPost;
  std::vector<TJournalChange> Changes;  // at least one, in the order they were made
  friend bool operator==(const TJournalStep&, const TJournalStep&) = default;
};

// The message file a journal belongs to, as it was when the journal began.
struct TJournalHeader {
  std::string Path;  // absolute
  uint64_t ContentSize = 0;
  uint64_t ContentHash = 0;  // ContentHash of its bytes
  friend bool operator==(const TJournalHeader&, const TJournalHeader&) = default;
};

struct TJournalContents {
  TJournalHeader Header;
  std::vector<TJournalStep> Steps;
  // The journal ends inside a step (a write cut short by a kill, or the zeros a power cut
  // leaves where blocks were not written yet); Steps holds those before it.
  bool Cut = false;
};

// A 64-bit hash of Bytes, telling a file from the same file changed.
uint64_t ContentHash(std::string_view Bytes) noexcept;
// CRC-32C (Castagnoli) of Bytes.
uint32_t Crc32c(std::string_view Bytes) noexcept;

// Appends the encoded header or step to Out. A step without a change, or with a message longer
// than a row holds, is refused with EJournalError: the reader would refuse it.
void AppendJournalHeader(std::string& Out, const TJournalHeader& Header);
void AppendJournalStep(std::string& Out, const TJournalStep& Step);

// Reads a whole journal. A journal cut short gives the whole steps before the cut. Anything
// else that is not as the writer makes it throws EJournalError naming the fault and its byte
// offset: another magic or version, a checksum that fails before the last step, a step of an
// unknown kind, a count or length that runs past its step or beyond the format's bounds. Such a
// journal is refused whole: none of its steps can be trusted to be the user's.
TJournalContents ReadJournal(std::string_view Bytes);

// The rows a run of steps changed: for each record key the values before its first change and
// after its last, in key order, leaving out the rows that ended as they began.
std::vector<TJournalChange> NetChanges(const std::vector<TJournalStep>& Steps);

}  // namespace vellum
