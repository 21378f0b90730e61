/*
 * Encodes the recovery journal's header and steps into bytes and reads them back, with the hash
 * and checksum both rely on. A writer appends one header, then one frame per step; each frame's
 * length and CRC are filled in after its payload. ReadJournal walks the same layout with
 * TJournalReader, which bounds every read by the part it reads, and stops quietly at a tail that
 * looks like a write cut short. NetChanges folds a run of read steps into one change per record
 * key.
 */
#include "app/journalcodec.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "app/journalformat.h"

namespace vellum {

namespace jf = journalformat;

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> Table{};
  for (uint32_t I = 0; I < 256; ++I) {
    uint32_t C = I;
    for (int Bit = 0; Bit < 8; ++Bit) C = C & 1 ? 0x82F63B78u ^ (C >> 1) : C >> 1;
    Table[I] = C;
  }
  return Table;
}
constexpr std::array<uint32_t, 256> CrcTable = MakeCrcTable();

uint64_t Load64(const char* At) noexcept {
  uint64_t W;
  std::memcpy(&W, At, 8);
  return W;  // the hash only needs the same answer on the same machine
}

uint64_t Mix(uint64_t W) noexcept {
  W ^= W >> 33;
  W *= 0xFF51AFD7ED558CCDull;
  W ^= W >> 33;
  return W;
}

// Low byte first, as TJournalReader::U32 reads it back: 0x01020304 is written as 04 03 02 01.
void Put32(std::string& Out, uint32_t V) {
  for (int I = 0; I < 4; ++I) Out.push_back(static_cast<char>(V >> (8 * I) & 0xFF));
}

void Put64(std::string& Out, uint64_t V) {
  for (int I = 0; I < 8; ++I) Out.push_back(static_cast<char>(V >> (8 * I) & 0xFF));
}

void PutValues(std::string& Out, const TRowValues& Values) {
  if (Values.Message.size() > jf::MaxMessage)
    throw EJournalError("A message of " + std::to_string(Values.Message.size()) +
                        " characters cannot be journalled; a row holds at most " +
                        std::to_string(jf::MaxMessage));
  Put32(Out, static_cast<uint32_t>(Values.Group));
  Put32(Out, static_cast<uint32_t>(Values.Color));
  Put32(Out, static_cast<uint32_t>(Values.Message.size()));
  Out += Values.Message;
}

// Reads the journal's bytes front to back; every read is checked against what is left of the
// part it reads (the header, or one step's payload), so that no count or length can reach
// beyond it.
class TJournalReader {
 public:
  TJournalReader(std::string_view Bytes, int64_t Base) : FBytes(Bytes), FBase(Base) {}

  size_t Left() const noexcept { return FBytes.size() - FAt; }
  int64_t Offset() const noexcept { return FBase + static_cast<int64_t>(FAt); }
  // Every read goes through Take, so a length taken from the bytes themselves can never slice past
  // FBytes; a failure throws before FAt moves.
  std::string_view Take(size_t Count, const char* What) {
    if (Count > Left()) Fail(std::string(What) + " runs past its end");
    const std::string_view Part = FBytes.substr(FAt, Count);
    FAt += Count;
    return Part;
  }
  uint32_t U32(const char* What) {
    const std::string_view B = Take(4, What);
    uint32_t V = 0;
    for (int I = 3; I >= 0; --I) V = V << 8 | static_cast<uint8_t>(B[static_cast<size_t>(I)]);
    return V;
  }
  uint64_t U64(const char* What) {
    // The low word comes first in the file; reading it in its own statement fixes the order of the
    // two reads.
    const uint64_t Low = U32(What);
    return static_cast<uint64_t>(U32(What)) << 32 | Low;
  }
  [[noreturn]] void Fail(const std::string& Text) const {
    throw EJournalError(FWhere + Text + " (byte offset " + std::to_string(Offset()) + ")");
  }
  void SetWhere(std::string Where) { FWhere = std::move(Where); }

 private:
  std::string_view FBytes;
  int64_t FBase;
  size_t FAt = 0;
  std::string FWhere;
};

TRowValues ReadValues(TJournalReader& R) {
  TRowValues V;
  V.Group = static_cast<int32_t>(R.U32("a value"));
  V.Color = static_cast<int32_t>(R.U32("a value"));
  const uint32_t Length = R.U32("a value");
  // Checked before Take, so a damaged length is reported as too long rather than as a run past the
  // payload.
  if (Length > jf::MaxMessage)
    R.Fail("a message of " + std::to_string(Length) + " characters, more than a row holds");
  V.Message = R.Take(Length, "a message");
  return V;
}

TJournalStep ReadPayload(TJournalReader& R) {
  TJournalStep Step;
  const uint8_t Kind = static_cast<uint8_t>(R.Take(1, "the step")[0]);
  if (Kind < static_cast<uint8_t>(TJournalStepKind::jkPost) ||
      Kind > static_cast<uint8_t>(TJournalStepKind::jkRedo))
    R.Fail("an unknown kind of step " + std::to_string(Kind));
  Step.Kind = static_cast<TJournalStepKind>(Kind);
  const uint32_t Count = R.U32("the step");
  if (Count == 0) R.Fail("a step without a change");
  // Each change takes at least ChangeMinSize (32) bytes, so a count the remaining bytes cannot
  // hold is refused before reserve allocates for it: with 64 bytes left, a count of 2 passes and 3
  // fails.
  if (Count > R.Left() / jf::ChangeMinSize)
    R.Fail("a count of " + std::to_string(Count) + " changes, more than the step holds");
  Step.Changes.reserve(Count);
  for (uint32_t I = 0; I < Count; ++I) {
    TJournalChange C;
    C.Key.ID = static_cast<int32_t>(R.U32("a change"));
    C.Key.Occurrence = static_cast<int32_t>(R.U32("a change"));
    if (C.Key.Occurrence < 1) R.Fail("an occurrence of " + std::to_string(C.Key.Occurrence));
    C.Before = ReadValues(R);
    C.After = ReadValues(R);
    Step.Changes.push_back(std::move(C));
  }
  // A payload must be used up exactly: bytes left over mean the count and the frame's length
  // disagree.
  if (R.Left() != 0) R.Fail(std::to_string(R.Left()) + " bytes after its last change");
  return Step;
}

bool AllZero(std::string_view Bytes) noexcept {
  return std::all_of(Bytes.begin(), Bytes.end(), [](char C) { return C == 0; });
}

}  // namespace

// Hashes whole 32-byte blocks in four lanes, folds the lanes into a value seeded with the length,
// then takes 8-byte words, then the last 0 to 7 bytes with their count in the top byte. For 45
// bytes: one block, one word, then a 5-byte tail mixed with 5 << 56.
uint64_t ContentHash(std::string_view Bytes) noexcept {
  // Four lanes, so that the multiplications of neighbouring words overlap: the whole file is
  // hashed at every load and save.
  uint64_t Lane[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                      0x27D4EB2F165667C5ull};
  const char* P = Bytes.data();
  size_t N = Bytes.size();
  for (; N >= 32; P += 32, N -= 32)
    for (int I = 0; I < 4; ++I)
      Lane[I] = (Lane[I] ^ Mix(Load64(P + 8 * I))) * 0x9FB21C651E98DF25ull;
  uint64_t H = Bytes.size();
  for (int I = 0; I < 4; ++I) H = Mix(H ^ Lane[I]) * 0x9E3779B97F4A7C15ull;
  for (; N >= 8; P += 8, N -= 8) H = Mix(H ^ Load64(P)) * 0x9FB21C651E98DF25ull;
  uint64_t Tail = 0;
  std::memcpy(&Tail, P, N);
  return Mix(H ^ Tail ^ (N << 56));
}

uint32_t Crc32c(std::string_view Bytes) noexcept {
  uint32_t C = 0xFFFFFFFFu;
  for (const char Byte : Bytes) C = CrcTable[(C ^ static_cast<uint8_t>(Byte)) & 0xFF] ^ (C >> 8);
  return ~C;
}

void AppendJournalHeader(std::string& Out, const TJournalHeader& Header) {
  if (Header.Path.size() > jf::MaxPath)
    throw EJournalError("The path \"" + Header.Path + "\" is too long for a journal");
  // The checksum covers only this header, from its magic through the hash, even when Out already
  // holds bytes.
  const size_t Start = Out.size();
  Out.append(jf::Magic, sizeof jf::Magic);
  Put32(Out, jf::Version);
  Put32(Out, static_cast<uint32_t>(Header.Path.size()));
  Out += Header.Path;
  Put64(Out, Header.ContentSize);
  Put64(Out, Header.ContentHash);
  Put32(Out, Crc32c(std::string_view(Out).substr(Start)));
}

void AppendJournalStep(std::string& Out, const TJournalStep& Step) {
  if (Step.Changes.empty()) throw EJournalError("A step without a change is not journalled");
  const size_t Frame = Out.size();
  // Eight zero bytes hold the frame header's place; the length and CRC are known only once the
  // payload is written, and are put over them at the end.
  Out.append(jf::FrameHeaderSize, '\0');
  const size_t Payload = Out.size();
  try {
    Out.push_back(static_cast<char>(Step.Kind));
    Put32(Out, static_cast<uint32_t>(Step.Changes.size()));
    for (const TJournalChange& C : Step.Changes) {
      Put32(Out, static_cast<uint32_t>(C.Key.ID));
      Put32(Out, static_cast<uint32_t>(C.Key.Occurrence));
      PutValues(Out, C.Before);
      PutValues(Out, C.After);
    }
    // The same bound the reader puts on a frame's length, so no step is written that ReadJournal
    // would refuse.
    if (Out.size() - Payload > jf::MaxPayload)
      throw EJournalError("A step of " + std::to_string(Step.Changes.size()) +
                          " changes is too large to journal");
  } catch (...) {
    Out.resize(Frame);  // nothing of a step that cannot be read back
    throw;
  }
  const size_t Size = Out.size() - Payload;
  std::string Head;
  Put32(Head, static_cast<uint32_t>(Size));
  Put32(Head, Crc32c(std::string_view(Out).substr(Payload)));
  Out.replace(Frame, Head.size(), Head);
}

TJournalContents ReadJournal(std::string_view Bytes) {
  TJournalContents Contents;
  TJournalReader Head(Bytes, 0);
  Head.SetWhere("The journal's header: ");
  // The magic is compared before the reader is used, so a file of another kind gets its own
  // message rather than a bounds or checksum failure.
  if (Bytes.size() < sizeof jf::Magic ||
      std::memcmp(Bytes.data(), jf::Magic, sizeof jf::Magic) != 0)
    throw EJournalError("This is not a recovery journal of Vellum");
  Head.Take(sizeof jf::Magic, "the magic");
  if (const uint32_t Version = Head.U32("the version"); Version != jf::Version)
    throw EJournalError("The journal was written by another version of Vellum (journal version " +
                        std::to_string(Version) + "; this one reads version " +
                        std::to_string(jf::Version) + ")");
  const uint32_t PathLength = Head.U32("the path's length");
  if (PathLength > jf::MaxPath) Head.Fail("a path of " + std::to_string(PathLength) + " bytes");
  Contents.Header.Path = Head.Take(PathLength, "the path");
  Contents.Header.ContentSize = Head.U64("the content size");
  Contents.Header.ContentHash = Head.U64("the content hash");
  // Every byte before the checksum field, measured before U32 consumes that field.
  const size_t Checked = Bytes.size() - Head.Left();
  if (Head.U32("the checksum") != Crc32c(Bytes.substr(0, Checked)))
    Head.Fail("the checksum does not match");

  size_t At = Bytes.size() - Head.Left();
  for (size_t Number = 1; At < Bytes.size(); ++Number) {
    const std::string_view Rest = Bytes.substr(At);
    // What the system had not written yet when the power went reads as zeros.
    if (AllZero(Rest) || Rest.size() < jf::FrameHeaderSize) {
      Contents.Cut = true;
      break;
    }
    TJournalReader Frame(Rest, static_cast<int64_t>(At));
    Frame.SetWhere("Step " + std::to_string(Number) + " of the journal: ");
    const uint32_t Size = Frame.U32("the frame");
    const uint32_t Crc = Frame.U32("the frame");
    // A length past MaxPayload is damage, not a cut write, and fails even at the journal's end.
    if (Size > jf::MaxPayload) Frame.Fail("a length of " + std::to_string(Size) + " bytes");
    if (Size > Frame.Left()) {
      Contents.Cut = true;  // a write the kill cut short
      break;
    }
    // True when only zeros follow this frame, and also when the frame ends the journal.
    const bool Last = AllZero(Rest.substr(jf::FrameHeaderSize + Size));
    const std::string_view Payload = Rest.substr(jf::FrameHeaderSize, Size);
    if (Crc32c(Payload) != Crc) {
      // A torn last write fails its checksum; a failure with steps after it is damage.
      if (Last) {
        Contents.Cut = true;
        break;
      }
      Frame.Fail("the checksum does not match");
    }
    // The step reader starts at the payload's offset in the whole journal, so a fault inside it
    // names its place in the file.
    TJournalReader Step(Payload, static_cast<int64_t>(At + jf::FrameHeaderSize));
    Step.SetWhere("Step " + std::to_string(Number) + " of the journal: ");
    Contents.Steps.push_back(ReadPayload(Step));
    At += jf::FrameHeaderSize + Size;
  }
  return Contents;
}

// try_emplace keeps a key's first change, so Before stays the value before its first change and
// each later change only moves After. A row set from A to B and back to A ends with Before equal
// to After and is left out; the map gives key order.
std::vector<TJournalChange> NetChanges(const std::vector<TJournalStep>& Steps) {
  std::map<TRecordKey, TJournalChange> ByKey;
  for (const TJournalStep& Step : Steps)
    for (const TJournalChange& C : Step.Changes) {
      auto [It, New] = ByKey.try_emplace(C.Key, C);
      if (!New) It->second.After = C.After;
    }
  std::vector<TJournalChange> Net;
  for (auto& [Key, C] : ByKey)
    if (C.Before != C.After) Net.push_back(std::move(C));
  return Net;
}

}  // namespace vellum
