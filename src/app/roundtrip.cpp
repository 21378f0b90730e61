/*
 * Compares a message file with what the writer made of it and sorts each difference into a change
 * of form that keeps the text, or a loss. TBytes holds a reading position in one stream and
 * decodes compact strings into TStoredString. TComparison walks the original and the written bytes
 * in step, field by field along the record layout, so both must reach each string together. Run
 * first finds the first differing byte and stops when there is none; otherwise it reads the count,
 * each counted record, then whatever follows the records, filling one TRoundTrip.
 */
#include "app/roundtrip.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "app/msgfile.h"
#include "app/msgformat.h"
#include "rtl/codepage.h"

namespace vellum {

namespace {

using namespace msgformat;

// One compact string as stored: where it lies and what it says.
struct TStoredString {
  // Start and End bound the string's stored bytes, so Classify can compare the two stored forms
  // directly.
  int64_t Start = 0, End = 0;  // End: after the terminator, or the end of the data
  bool Wide = false;
  bool LongForm = false;       // two length bytes
  int64_t Chars = 0;           // without the terminator
  bool TerminatorCut = false;  // the data ends before the terminator
  bool TerminatorZero = true;
  std::u16string Text;
};

// The bytes of a file and a reading position in them.
class TBytes {
 public:
  explicit TBytes(const TqzMemStream& S) : FData(S.Memory()), FSize(S.Size()) {}
  int64_t Position() const noexcept { return FAt; }
  int64_t Left() const noexcept { return FSize - FAt; }
  const uint8_t* Data() const noexcept { return FData; }
  int64_t Size() const noexcept { return FSize; }
  // Count is clamped to what is left, so near the end both sides may return shorter views and the
  // position never passes Size.
  std::string_view Take(int64_t Count) {
    Count = std::min(Count, Left());
    std::string_view Part(reinterpret_cast<const char*>(FData + FAt), static_cast<size_t>(Count));
    FAt += Count;
    return Part;
  }
  // Reads a compact string; false (the position unchanged) when its characters run past the
  // end of the data.
  bool ReadString(TStoredString& S) {
    S = {};
    S.Start = FAt;
    if (Left() < 1) return false;
    const uint8_t B0 = FData[FAt];
    // A single zero byte is the empty string, with no terminator after it.
    if (B0 == 0) {
      S.End = ++FAt;
      return true;
    }
    S.Wide = (B0 & WideFlag) != 0;
    S.LongForm = (B0 & LongFlag) != 0;
    // The length counts the characters plus the terminator; in the long form each unit of the next
    // byte adds 64: masked bits 5 and a next byte of 2 give N = 133, so 132 characters.
    int64_t N = B0 & ShortLengthMask;
    int64_t At = FAt + 1;
    if (S.LongForm) {
      if (At >= FSize) return false;
      N += int64_t(FData[At++]) * 64;
    }
    // A nonzero first byte whose length is zero cannot even hold the terminator, so it is refused.
    if (N == 0) return false;
    S.Chars = N - 1;
    const int64_t Unit = S.Wide ? 2 : 1;
    if (FSize - At < S.Chars * Unit) return false;
    const uint8_t* P = FData + At;
    // Wide characters take two bytes each, low byte first; narrow ones are decoded through the
    // code page.
    if (S.Wide) {
      S.Text.resize(static_cast<size_t>(S.Chars));
      for (int64_t I = 0; I < S.Chars; ++I)
        S.Text[I] = static_cast<char16_t>(P[2 * I] | P[2 * I + 1] << 8);
    } else {
      S.Text = AnsiToWide(std::string_view(reinterpret_cast<const char*>(P), S.Chars));
    }
    At += S.Chars * Unit;
    // The terminator is one unit; when the data ends inside it, only the bytes present are read,
    // and TerminatorCut records the shortfall.
    const int64_t Terminator = std::min(Unit, FSize - At);
    S.TerminatorCut = Terminator < Unit;
    for (int64_t I = 0; I < Terminator; ++I)
      if (FData[At + I] != 0) S.TerminatorZero = false;
    FAt = S.End = At + Terminator;
    return true;
  }

 private:
  const uint8_t* FData;
  int64_t FSize;
  int64_t FAt = 0;
};

class TComparison {
 public:
  TComparison(const TqzMemStream& Original, const TqzMemStream& Written)
      : FOriginal(Original), FWritten(Written) {}

  TRoundTrip Run() {
    FirstDifference();
    if (R.Identical()) return R;
    const int32_t Count = ReadCount();
    // Every counted record is compared even after an early loss, so Losses counts all of them.
    for (int32_t Record = 1; Record <= Count; ++Record) CompareRecord(Record);
    CompareTail(Count);
    return R;
  }

 private:
  void FirstDifference() {
    const int64_t Common = std::min(FOriginal.Size(), FWritten.Size());
    const uint8_t* A = FOriginal.Data();
    // The first mismatch within the common length; when one stream is a prefix of the other, At is
    // the shorter one's size: 100 equal bytes followed by 4 more in Written give FirstDifference
    // 100.
    const int64_t At = std::mismatch(A, A + Common, FWritten.Data()).first - A;
    if (At < Common || FOriginal.Size() != FWritten.Size()) R.FirstDifference = At;
  }

  int32_t ReadCount() {
    // The count is read low byte first from the original; the written count's four bytes are
    // skipped, not compared.
    const std::string_view Bytes = FOriginal.Take(4);
    FWritten.Take(4);
    int32_t Count = 0;
    for (size_t I = 0; I < Bytes.size(); ++I)
      Count |= int32_t(uint32_t(static_cast<unsigned char>(Bytes[I])) << (8 * I));
    return Count;
  }

  void Lose(const std::string& What, int64_t Offset) {
    // Every loss is counted, but only the first keeps its description and offset.
    if (R.Losses++ == 0) R.FirstLoss = What + ", from offset " + std::to_string(Offset);
  }

  void Fixed(int64_t Size, int32_t Record) {
    const int64_t At = FOriginal.Position();
    if (FOriginal.Take(Size) != FWritten.Take(Size))
      Lose("a value of record " + std::to_string(Record), At);
  }

  void String(const std::string& Name) {
    TStoredString A, B;
    FOriginal.ReadString(A);
    FWritten.ReadString(B);
    Classify(A, B, Name);
  }

  // A, read from the original, against B, written in its place.
  void Classify(const TStoredString& A, const TStoredString& B, const std::string& Name) {
    const auto Bytes = [](const TBytes& In, const TStoredString& S) {
      return std::string_view(reinterpret_cast<const char*>(In.Data() + S.Start),
                              static_cast<size_t>(S.End - S.Start));
    };
    // Equal stored bytes are no difference. Otherwise a changed text or a nonzero terminator byte
    // in the original is a loss; the form cases are tried in order, so a string both wide and
    // long-form counts once, as WideTo8Bit.
    if (Bytes(FOriginal, A) == Bytes(FWritten, B)) return;
    if (A.Text != B.Text || !A.TerminatorZero) {
      Lose("the text of " + Name, A.Start);
    } else if (A.Chars == 0) {
      ++R.OneByteEmpty;
    } else if (A.Wide && !B.Wide) {
      ++R.WideTo8Bit;
    } else if (A.LongForm && !B.LongForm) {
      ++R.ShortestLength;
    } else {
      ++R.OtherForm;
    }
  }

  void CompareRecord(int32_t Record) {
    int32_t Id = 0;
    // The ID is peeked without moving the position, only to name the record in loss messages.
    if (FOriginal.Left() >= 4) std::memcpy(&Id, FOriginal.Data() + FOriginal.Position(), 4);
    const std::string Of =
        " of record " + std::to_string(Record) + " (ID " + std::to_string(Id) + ")";
    // These reads must follow the record layout exactly, since both streams advance together field
    // by field.
    Fixed(8, Record);  // ID and AuxInt
    String("the message" + Of);
    Fixed(4 + 3 + 1, Record);  // group, colour, AuxByte
    String("the first text after the colour" + Of);
    String("the second text after the colour" + Of);
    Fixed(AuxBlockSize, Record);
    String("the third text after the colour" + Of);
    String("the fourth text after the colour" + Of);
  }

  // How many whole records the original holds from At on.
  int RecordsAt(int64_t At) const {
    // The rest of the original is copied into its own stream so ReadMsgRecord can parse it from 0;
    // a read error ends the count, keeping the records read before it.
    TqzMemStream Rest;
    Rest.WriteBuffer(FOriginal.Data() + At, FOriginal.Size() - At);
    Rest.SetPosition(0);
    int Records = 0;
    try {
      while (Rest.Size() - Rest.Position() >= MinRecordSize) {
        ReadMsgRecord(Rest);
        ++Records;
      }
    } catch (const EReadError&) {
    }
    return Records;
  }

  void CompareTail(int32_t Count) {
    const int64_t At = FOriginal.Position();
    // An original that ends right after its records has no trailer, so the one the writer adds is
    // a form change, not a loss.
    if (FOriginal.Left() == 0) {
      R.TrailerAdded = true;
      return;
    }
    // Records the count leaves out: the writer writes only the counted ones.
    if (const int Records = RecordsAt(At); Records > 0) {
      Lose(std::to_string(Records) + (Records == 1 ? " record" : " records") +
               " past the count of " + std::to_string(Count),
           At);
      return;
    }
    TStoredString Trailer, Written;
    // Bytes that do not read as a string are lost whole.
    if (!FOriginal.ReadString(Trailer)) {
      Lose(std::to_string(FOriginal.Left()) + " bytes after the records", At);
      return;
    }
    FWritten.ReadString(Written);
    // A different trailer text is named in the message, converted through the code page to UTF-8.
    if (Trailer.Text != Written.Text)
      Lose("the trailer \"" + MixedToUtf8(WideToAnsi(Trailer.Text)) + "\"", At);
    else
      Classify(Trailer, Written, "the trailer");
    // Anything after the trailer is not written back.
    if (FOriginal.Left() > 0)
      Lose(std::to_string(FOriginal.Left()) + " bytes after the trailer", FOriginal.Position());
  }

  TBytes FOriginal, FWritten;
  TRoundTrip R;
};

}  // namespace

TRoundTrip CompareRoundTrip(const TqzMemStream& Original, const TqzMemStream& Written) {
  return TComparison(Original, Written).Run();
}

}  // namespace vellum
