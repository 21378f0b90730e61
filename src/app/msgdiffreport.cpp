#include "app/msgdiffreport.h"

#include <algorithm>
#include <cstdint>

namespace vellum {

namespace {

// Matching words costs a cell for each pair of words that differ between the texts' common
// start and end; beyond this many the differing middles are shown as one run each.
constexpr size_t MaxMatchCells = size_t(1) << 20;

bool IsBlank(char C) noexcept {
  return C == ' ' || C == '\t' || C == '\n' || C == '\r';
}

std::vector<std::string_view> Words(std::string_view Text) {
  std::vector<std::string_view> Result;
  for (size_t At = 0; At < Text.size();) {
    const bool Blank = IsBlank(Text[At]);
    size_t End = At + 1;
    while (End < Text.size() && IsBlank(Text[End]) == Blank) ++End;
    Result.push_back(Text.substr(At, End - At));
    At = End;
  }
  return Result;
}

// Appends a run of words that only one side holds, between its marks.
void AppendRun(std::string& Out, const std::string& Run, const char* Open, const char* Close) {
  if (Run.empty()) return;
  Out += Open;
  Out += Run;
  Out += Close;
}

bool IsTextField(TMsgField Field) noexcept {
  return Field == TMsgField::Message || Field == TMsgField::AuxText1 ||
         Field == TMsgField::AuxText2 || Field == TMsgField::AuxText3 ||
         Field == TMsgField::AuxText4;
}

std::string KeyText(TRecordKey Key) {
  return std::to_string(Key.ID) + "/" + std::to_string(Key.Occurrence);
}

}  // namespace

std::string MarkWordChanges(std::string_view Old, std::string_view New) {
  const std::vector<std::string_view> A = Words(Old), B = Words(New);
  size_t Head = 0;
  while (Head < A.size() && Head < B.size() && A[Head] == B[Head]) ++Head;
  size_t Tail = 0;
  while (Tail < A.size() - Head && Tail < B.size() - Head &&
         A[A.size() - 1 - Tail] == B[B.size() - 1 - Tail])
    ++Tail;
  const size_t N = A.size() - Head - Tail, M = B.size() - Head - Tail;

  // Which words of each middle both texts keep: the common subsequence of words with the most
  // characters, so that a word in common counts for more than a blank.
  std::vector<bool> KeptA(N), KeptB(M);
  if (N > 0 && M > 0 && (N + 1) * (M + 1) <= MaxMatchCells) {
    // Length[I][J]: the characters of that subsequence for the middles' words from I and J on.
    std::vector<uint32_t> Length((N + 1) * (M + 1), 0);
    const auto At = [&](size_t I, size_t J) -> uint32_t& { return Length[I * (M + 1) + J]; };
    const auto Matched = [&](size_t I, size_t J) {
      return At(I + 1, J + 1) + static_cast<uint32_t>(A[Head + I].size());
    };
    for (size_t I = N; I-- > 0;) {
      for (size_t J = M; J-- > 0;) {
        At(I, J) = std::max(At(I + 1, J), At(I, J + 1));
        if (A[Head + I] == B[Head + J]) At(I, J) = std::max(At(I, J), Matched(I, J));
      }
    }
    for (size_t I = 0, J = 0; I < N && J < M;) {
      if (A[Head + I] == B[Head + J] && At(I, J) == Matched(I, J)) {
        KeptA[I++] = true;
        KeptB[J++] = true;
      } else if (At(I + 1, J) >= At(I, J + 1)) {
        ++I;
      } else {
        ++J;
      }
    }
  }

  std::string Out;
  for (size_t I = 0; I < Head; ++I) Out += EscapedText(A[I]);
  for (size_t I = 0, J = 0; I < N || J < M;) {
    std::string Removed, Added;
    for (;;) {
      while (I < N && !KeptA[I]) Removed += EscapedText(A[Head + I++]);
      while (J < M && !KeptB[J]) Added += EscapedText(B[Head + J++]);
      // A blank between words replaced on both sides joins the runs, as a reader says it: "[-has
      // summoned-]{+is preparing+}" rather than "[-has-]{+is+} [-summoned-]{+preparing+}".
      const bool Replaced = !Removed.empty() && !Added.empty();
      if (!Replaced || I + 1 >= N || J + 1 >= M || !IsBlank(A[Head + I][0]) || KeptA[I + 1] ||
          KeptB[J + 1])
        break;
      Removed += EscapedText(A[Head + I++]);
      Added += EscapedText(B[Head + J++]);
    }
    AppendRun(Out, Removed, "[-", "-]");
    AppendRun(Out, Added, "{+", "+}");
    if (I < N && J < M) {  // a word both keep
      Out += EscapedText(A[Head + I++]);
      ++J;
    }
  }
  for (size_t I = A.size() - Tail; I < A.size(); ++I) Out += EscapedText(A[I]);
  return Out;
}

void WriteMsgDiff(std::ostream& Out, const std::vector<TMsgChange>& Changes, TMsgFileRecords& Old,
                  TMsgFileRecords& New, TMsgDiffFormat Format) {
  const bool Tsv = Format == TMsgDiffFormat::Tsv;
  if (Tsv) Out << MsgDiffTsvHeader << '\n';
  TMsg OldMsg, NewMsg;
  for (const TMsgChange& Change : Changes) {
    const std::string Key =
        Tsv ? std::to_string(Change.Key.ID) + '\t' + std::to_string(Change.Key.Occurrence)
            : KeyText(Change.Key);
    switch (Change.Kind) {
      case TMsgChangeKind::Added:
      case TMsgChangeKind::Removed: {
        const bool Added = Change.Kind == TMsgChangeKind::Added;
        TMsg& Msg = Added ? NewMsg : OldMsg;
        if (Added)
          New.Decode(Change.New, Msg);
        else
          Old.Decode(Change.Old, Msg);
        const std::string Message = EscapedText(MsgFieldText(Msg, TMsgField::Message));
        const char* Kind = Added ? "added" : "removed";
        if (!Tsv)
          Out << Kind << ' ' << Key << ": " << Message << '\n';
        else if (Added)
          Out << Kind << '\t' << Key << "\trecord\t\t" << Message << '\n';
        else
          Out << Kind << '\t' << Key << "\trecord\t" << Message << "\t\n";
        break;
      }
      case TMsgChangeKind::Changed:
        Old.Decode(Change.Old, OldMsg);
        New.Decode(Change.New, NewMsg);
        Change.Fields.ForEach([&](TMsgField Field) {
          const std::string Before = MsgFieldText(OldMsg, Field);
          const std::string After = MsgFieldText(NewMsg, Field);
          const char* Name = MsgFieldName(Field);
          if (Tsv)
            Out << "changed\t" << Key << '\t' << Name << '\t' << EscapedText(Before) << '\t'
                << EscapedText(After) << '\n';
          else if (IsTextField(Field))
            Out << "changed " << Key << ' ' << Name << ": " << MarkWordChanges(Before, After)
                << '\n';
          else
            Out << "changed " << Key << ' ' << Name << ": " << Before << " -> " << After << '\n';
        });
        break;
    }
  }
}

std::string MsgDiffSummary(const TMsgDiffCounts& Counts) {
  return "added " + std::to_string(Counts.Added) + ", removed " + std::to_string(Counts.Removed) +
         ", changed " + std::to_string(Counts.Changed) + " (messages " +
         std::to_string(Counts.Messages) + ", groups " + std::to_string(Counts.Groups) +
         ", colours " + std::to_string(Counts.Colors) + ", carried fields " +
         std::to_string(Counts.CarriedFields) + ")";
}

}  // namespace vellum
