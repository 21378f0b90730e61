// Arbitrary bytes read as a recovery journal: the reader refuses them with EJournalError or
// gives a header and whole steps, never anything else. What it gives must be exactly what the
// input's own bytes say: written again, the header and steps are the input up to the cut (or the
// whole input when it was not cut), and they read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/journalcodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace vellum;
  const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
  TJournalContents Read;
  try {
    Read = ReadJournal(Bytes);
  } catch (const EJournalError&) {
    return 0;
  }
  std::string Again;
  AppendJournalHeader(Again, Read.Header);
  for (const TJournalStep& Step : Read.Steps) AppendJournalStep(Again, Step);
  if (Bytes.substr(0, Again.size()) != Again) std::abort();
  if (!Read.Cut && Again.size() != Bytes.size()) std::abort();
  if (Read.Cut && Again.size() == Bytes.size()) std::abort();
  const TJournalContents Back = ReadJournal(Again);
  if (!(Back.Header == Read.Header) || !(Back.Steps == Read.Steps) || Back.Cut) std::abort();
  return 0;
}
