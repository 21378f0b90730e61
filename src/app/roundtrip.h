// What writing a message file back unchanged does to its bytes: nothing, only changes of form
// that keep every text (the writer's own form of a string, the trailer it adds), or a loss.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/exception.h"
#include "support/qzmemstrm.h"

namespace vellum {

// Writing a file back would lose some of its bytes.
VELLUM_EXCEPTION_CLASS(ERoundTripError, Exception);

struct TRoundTrip {
  // The first byte offset where the written file differs from the original; -1 when the two
  // are the same bytes.
  int64_t FirstDifference = -1;
  // Strings the writer writes in its own form, their text unchanged: a wide string whose
  // characters the code page has (as 8-bit text), a length in a longer form than needed (in the
  // shortest), an empty text stored in more than one byte (as the single byte 00).
  int WideTo8Bit = 0;
  int ShortestLength = 0;
  int OneByteEmpty = 0;
  // Strings whose form changes otherwise, their text unchanged (a terminator cut by the end of
  // the file).
  int OtherForm = 0;
  // The original ends after its records, and the writer adds the trailer.
  bool TrailerAdded = false;
  // What writing back would lose, the first loss named with its offset ("7 bytes after the
  // trailer, from offset 1234"); empty when nothing is lost. Losses counts them.
  std::string FirstLoss;
  int Losses = 0;

  bool Identical() const noexcept { return FirstDifference < 0; }
  int FormChanges() const noexcept {
    return WideTo8Bit + ShortestLength + OneByteEmpty + OtherForm;
  }
};

// Compares Original, a whole message file whose count and records decode, with Written, what
// the writer made of its records unedited (the count, the records and the trailer), string by
// string.
TRoundTrip CompareRoundTrip(const TqzMemStream& Original, const TqzMemStream& Written);

}  // namespace vellum
