/*
 * Runs the message checks over one record or a whole file. The table built from VELLUM_MSG_CHECKS
 * follows the enum's order, so one index gives a check's name and default, and the names, the
 * defaults and the parser all agree. A single placeholder scanner serves both the quick in-order
 * comparison and the sorted comparison that lists what is missing or extra. TMsgChecker::Check
 * runs each enabled check over a TCheckedRecord in check order. CheckMsgTexts builds those records
 * by walking the texts' index and the reference's index in key order together, pairing records by
 * ID and occurrence.
 */
#include "app/msgchecks.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

#include "app/msgexport.h"
#include "app/msgfile.h"
#include "app/msgformat.h"
#include "app/textscan.h"
#include "rtl/convert.h"
#include "rtl/exception.h"

namespace vellum {

namespace {

constexpr size_t None = std::string_view::npos;
constexpr size_t MaxText = msgformat::MaxTableMessage;

struct TCheckInfo {
  const char* Name;
  bool On;
};
constexpr std::array<TCheckInfo, MsgCheckCount> Checks = {{
#define VELLUM_CHECK_INFO(Identifier, Name, On) {Name, On},
    VELLUM_MSG_CHECKS(VELLUM_CHECK_INFO)
#undef VELLUM_CHECK_INFO
}};

bool IsDigit(char C) {
  return C >= '0' && C <= '9';
}
bool IsLetter(char C) {
  return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
}

// The length of the printf conversion at Text[At] ('%'), 0 when none is there. Only the flags
// "-+0#" count: with " " and "'" too, "100% sure" would hold one.
size_t ConversionLength(std::string_view Text, size_t At) {
  // P starts just after the '%'; Next answers '\0' past the end, so the scan never reads outside
  // Text and a text that ends early yields no conversion.
  size_t P = At + 1;
  const auto Next = [&] { return P < Text.size() ? Text[P] : '\0'; };
  const auto SkipNumber = [&] {
    if (Next() == '*') {
      ++P;
      return;
    }
    while (IsDigit(Next())) ++P;
  };
  while (Next() == '-' || Next() == '+' || Next() == '0' || Next() == '#') ++P;
  // "%-3ld" traced: the flag takes P to 2, the width "3" to 3, "l" to 4, and "d" is a conversion,
  // so the length is 5.
  SkipNumber();
  if (Next() == '.') {
    ++P;
    SkipNumber();
  }
  // A size: "h", "hh", "l", "ll" or "L".
  if (const char Size = Next(); Size == 'h' || Size == 'l') {
    ++P;
    if (Next() == Size) ++P;
  } else if (Size == 'L') {
    ++P;
  }
  constexpr std::string_view Conversions = "diouxXfFeEgGcs";
  // "100% sure" fails here: the space is no flag, width, precision or size, and no conversion
  // letter.
  if (Next() == '\0' || Conversions.find(Next()) == None) return 0;
  return P + 1 - At;
}

// The next placeholder of Text from At on, and At moved past it; empty when there is none.
std::string_view NextPlaceholder(std::string_view Text, size_t& At) {
  while ((At = FindAnyOf(Text, At, '$', '%', '{')) != None) {
    // At moves past the candidate first, so a candidate that turns out not to be a placeholder
    // resumes the search just after it.
    const size_t Start = At++;
    switch (Text[Start]) {
      case '$': {
        // "$s10" is one placeholder: the run of letters and digits, up to its last digit.
        size_t End = Start;
        // "$s10x" traced: "s" is a letter, "1" sets End to 3, "0" sets it to 4, "x" keeps it, so
        // the placeholder is "$s10"; "$abc" has no digit and is passed by.
        for (size_t P = At; P < Text.size() && (IsLetter(Text[P]) || IsDigit(Text[P])); ++P)
          if (IsDigit(Text[P])) End = P + 1;
        if (End == Start) continue;
        At = End;
        return Text.substr(Start, End - Start);
      }
      case '%': {
        // Both characters of "%%" are skipped, so the second one never starts a conversion of its
        // own.
        if (At < Text.size() && Text[At] == '%') {
          ++At;  // "%%" prints one "%"
          continue;
        }
        const size_t Length = ConversionLength(Text, Start);
        if (Length == 0) continue;
        At = Start + Length;
        return Text.substr(Start, Length);
      }
      default: {  // '{'
        size_t P = At;
        while (P < Text.size() && IsDigit(Text[P])) ++P;
        // Only a brace, one or more digits and a closing brace count: "{12}" does, while "{}",
        // "{a}" and an unclosed "{1" do not.
        if (P == At || P == Text.size() || Text[P] != '}') continue;
        At = P + 1;
        return Text.substr(Start, At - Start);
      }
    }
  }
  // At is left at the end, so a later call from there finds nothing again.
  At = Text.size();
  return {};
}

// True when A and B hold the same placeholders in the same order, the common case, found
// without gathering them.
bool SamePlaceholderSequence(std::string_view A, std::string_view B) {
  size_t AtA = 0, AtB = 0;
  for (;;) {
    const std::string_view PlaceA = NextPlaceholder(A, AtA), PlaceB = NextPlaceholder(B, AtB);
    // A text whose placeholders run out first gives an empty view against a non-empty one, which
    // differ; two empty views mean both ran out together.
    if (PlaceA != PlaceB) return false;
    if (PlaceA.empty()) return true;
  }
}

std::string Number(size_t N) {
  return std::to_string(N);
}

std::string Factor(double F) {
  char Text[32];
  // The shortest form that reads back the same, so a factor of 2.0 shows as "2" and 1.5 as "1.5".
  const auto [End, Error] = std::to_chars(Text, Text + sizeof Text, F);
  return Error == std::errc() ? std::string(Text, End) : std::to_string(F);
}

// What the character is called in a message.
std::string CharacterName(unsigned char C) {
  switch (C) {
    case ' ':
      return "a space";
    case '\t':
      return "a tab";
    case '\n':
      return "a line feed (LF)";
    case '\r':
      return "a carriage return (CR)";
    case 0:
      return "a zero byte";
    default: {
      char Text[40];
      // Any other byte is shown by its value in hex, as "control character 0x07".
      std::snprintf(Text, sizeof Text, "control character 0x%02X", C);
      return Text;
    }
  }
}

// Where the character at At of Text is, in a message: the ends by name, else its place from 1.
std::string Where(std::string_view Text, size_t At) {
  // The start is tested first, so a text of one character reports "at the start"; otherwise the
  // place counts from 1, so At 4 is "character 5".
  if (At == 0) return "at the start";
  if (At + 1 == Text.size()) return "at the end";
  return "at character " + Number(At + 1);
}

// The placeholders of From that Without lacks, counting repeats ("$s1 $s1" against "$s1"
// lacks one "$s1"), separated by ", ". From and Without are sorted.
std::string Lacking(const std::vector<std::string_view>& From,
                    const std::vector<std::string_view>& Without) {
  std::vector<std::string_view> Rest;
  // With From sorted as {"$s1", "$s1", "%d"} and Without as {"$s1"}, Rest keeps one "$s1" and the
  // "%d", giving "$s1, %d".
  std::set_difference(From.begin(), From.end(), Without.begin(), Without.end(),
                      std::back_inserter(Rest));
  std::string List;
  for (std::string_view Place : Rest) List.append(List.empty() ? "" : ", ").append(Place);
  return List;
}

void Add(std::vector<TCheckFinding>& Findings, TMsgCheck Check, TCheckSeverity Severity,
         std::string Message) {
  Findings.push_back({Check, Severity, std::move(Message)});
}

void CheckPlaceholders(const TCheckedRecord& Record, std::vector<TCheckFinding>& Findings) {
  // No reference means nothing to compare; the same sequence, the usual case, ends here without
  // gathering and sorting.
  if (!Record.Reference || SamePlaceholderSequence(Record.Text, *Record.Reference)) return;
  std::vector<std::string_view> Ours = PlaceholdersOf(Record.Text),
                                Theirs = PlaceholdersOf(*Record.Reference);
  std::sort(Ours.begin(), Ours.end());
  std::sort(Theirs.begin(), Theirs.end());
  // Both lists are sorted, so this compares them as multisets: a text may reorder its
  // placeholders, but not drop or repeat them.
  if (Ours == Theirs) return;  // the same ones in another order
  std::string Message = "placeholders differ from the reference:";
  if (const std::string Missing = Lacking(Theirs, Ours); !Missing.empty())
    Message += " missing " + Missing;
  if (const std::string Extra = Lacking(Ours, Theirs); !Extra.empty())
    Message += std::string(Message.back() == ':' ? "" : ";") + " extra " + Extra;
  Add(Findings, TMsgCheck::Placeholders, TCheckSeverity::Error, std::move(Message));
}

void CheckLength(const TCheckedRecord& Record, double LengthFactor,
                 std::vector<TCheckFinding>& Findings) {
  const std::string_view Whole = Record.Whole;
  // Only the first MaxText + 1 characters are searched: a zero byte further on lies past what a
  // row holds, and the length branch below reports that.
  const size_t Zero = Whole.substr(0, MaxText + 1).find('\0');
  // The branches go from most to least severe and at most one is taken, so the check gives a
  // record one finding at most.
  if (Zero != None) {
    Add(Findings, TMsgCheck::Length, TCheckSeverity::Error,
        "a zero byte at character " + Number(Zero + 1) +
            ": the row shows only the text before it, and an edit would cut the rest");
  } else if (Whole.size() > MaxText) {
    Add(Findings, TMsgCheck::Length, TCheckSeverity::Error,
        Number(Whole.size()) + " characters, over the " + Number(MaxText) +
            " a row holds: the row shows them cut, and an edit would cut the rest");
  } else if (Record.Text.size() == MaxText) {
    Add(Findings, TMsgCheck::Length, TCheckSeverity::Warning,
        "exactly " + Number(MaxText) + " characters, all a row holds: a longer edit would be cut");
  } else if (const auto Reference = Record.Reference;
             Reference && Reference->size() >= TCheckOptions::LengthFactorMinReference &&
             static_cast<double>(Record.Text.size()) >
                 LengthFactor * static_cast<double>(Reference->size())) {
    Add(Findings, TMsgCheck::Length, TCheckSeverity::Warning,
        Number(Record.Text.size()) + " characters, more than " + Factor(LengthFactor) +
            " times the reference's " + Number(Reference->size()));
  }
}

void CheckBlanks(std::string_view Text, std::vector<TCheckFinding>& Findings) {
  if (const size_t At = ImportChangesAt(Text); At != None) {
    Add(Findings, TMsgCheck::Blanks, TCheckSeverity::Error,
        CharacterName(static_cast<unsigned char>(Text[At])) + " " + Where(Text, At) +
            ": the export in the code page refuses the message, which its import would not "
            "bring back");
    // A text the export refuses is reported once, as an error, and not warned of again for the
    // same character.
    return;
  }
  // Otherwise only the first control character is named, as a warning.
  const size_t At = FindControl(Text, 0);
  if (At == None) return;
  Add(Findings, TMsgCheck::Blanks, TCheckSeverity::Warning,
      CharacterName(static_cast<unsigned char>(Text[At])) + " " + Where(Text, At));
}

}  // namespace

const char* SeverityName(TCheckSeverity Severity) noexcept {
  switch (Severity) {
    case TCheckSeverity::Information:
      return "information";
    case TCheckSeverity::Warning:
      return "warning";
    case TCheckSeverity::Error:
      // Error and any value outside the enum both reach the last return, so every severity has a
      // name.
      break;
  }
  return "error";
}

const char* CheckName(TMsgCheck Check) noexcept {
  return Checks[static_cast<size_t>(Check)].Name;
}

std::string CheckNameList() {
  std::string List;
  // With the table as it stands: "placeholders, length, blanks, empty, duplicate-id".
  for (const TCheckInfo& Info : Checks) List.append(List.empty() ? "" : ", ").append(Info.Name);
  return List;
}

TCheckSet TCheckSet::Defaults() noexcept {
  TCheckSet Set;
  for (size_t I = 0; I < Checks.size(); ++I)
    if (Checks[I].On) Set.Add(static_cast<TMsgCheck>(I));
  return Set;
}

TCheckSet ParseCheckNames(std::string_view Names) {
  TCheckSet Set;
  for (;;) {
    // Without a comma the whole remainder is the last name; an empty item, from ",," or a trailing
    // comma or empty Names, throws as a missing name, and a repeated name only sets the same bit
    // again.
    const size_t Comma = Names.find(',');
    const std::string_view Name = TrimView(Names.substr(0, Comma));
    const auto Known = std::find_if(Checks.begin(), Checks.end(),
                                    [&](const TCheckInfo& Info) { return Name == Info.Name; });
    if (Known == Checks.end())
      throw EConvertError((Name.empty() ? std::string("A check name is missing")
                                        : "\"" + std::string(Name) + "\" is not a check") +
                          "; the checks are " + CheckNameList());
    Set.Add(static_cast<TMsgCheck>(Known - Checks.begin()));
    if (Comma == None) return Set;
    Names.remove_prefix(Comma + 1);
  }
}

std::vector<std::string_view> PlaceholdersOf(std::string_view Text) {
  std::vector<std::string_view> Found;
  size_t At = 0;
  // The scan ends at the first empty view; every placeholder found is at least two characters
  // long, so none is mistaken for the end.
  for (std::string_view Place; !(Place = NextPlaceholder(Text, At)).empty();)
    Found.push_back(Place);
  return Found;
}

size_t TMsgChecker::Check(const TCheckedRecord& Record,
                          std::vector<TCheckFinding>& Findings) const {
  // Findings is appended to, not cleared, so the count answered is this record's share alone.
  const size_t Before = Findings.size();
  const TCheckSet On = FOptions.Checks;
  // A text equal to its reference holds the same placeholders and is neither empty where the
  // reference is not nor longer than it.
  const bool Changed = Record.Reference && *Record.Reference != Record.Text;
  if (Changed && On.Has(TMsgCheck::Placeholders)) CheckPlaceholders(Record, Findings);
  if (On.Has(TMsgCheck::Length)) CheckLength(Record, FOptions.LengthFactor, Findings);
  // Length and blanks run whether or not the text changed, since a loaded text can already be too
  // long or hold a control character.
  if (On.Has(TMsgCheck::Blanks)) CheckBlanks(Record.Text, Findings);
  if (Changed && On.Has(TMsgCheck::Empty) && Record.Text.empty())
    Add(Findings, TMsgCheck::Empty, TCheckSeverity::Warning,
        "empty, where the reference has " + Number(Record.Reference->size()) + " characters");
  if (On.Has(TMsgCheck::DuplicateId) && Record.RecordsWithId > 1)
    Add(Findings, TMsgCheck::DuplicateId, TCheckSeverity::Information,
        "one of " + Number(static_cast<size_t>(Record.RecordsWithId)) + " records with this ID");
  return Findings.size() - Before;
}

TCheckReport CheckMsgTexts(const TMsgTextSet& Texts, const TMsgTextSet* Reference,
                           const TCheckOptions& Options) {
  const TMsgChecker Checker(Options);
  const TRecordIndex& Index = Texts.Index();
  const TRecordIndex* ReferenceIndex = Reference ? &Reference->Index() : nullptr;
  // Without a reference ReferenceCount is 0, so the loops over the reference do nothing and
  // ReferenceIndex is never read.
  const size_t Count = Index.Count(), ReferenceCount = Reference ? ReferenceIndex->Count() : 0;
  TCheckReport Report;
  Report.Records = Count;
  std::vector<TCheckFinding> Findings;
  // Both indexes are walked in key order side by side: the records with one ID in each, by
  // occurrence, meet those of the other with the same key.
  size_t R = 0;
  // Each pass takes the run P to End of one ID; the reference's smaller IDs are skipped, and its
  // run of the same ID is R to ReferenceEnd.
  for (size_t P = 0; P < Count;) {
    const int32_t ID = Index.IdAt(P);
    size_t End = P + 1;
    while (End < Count && Index.IdAt(End) == ID) ++End;
    while (R < ReferenceCount && ReferenceIndex->IdAt(R) < ID) ++R;
    size_t ReferenceEnd = R;
    while (ReferenceEnd < ReferenceCount && ReferenceIndex->IdAt(ReferenceEnd) == ID)
      ++ReferenceEnd;
    for (size_t Q = P; Q < End; ++Q) {
      TCheckedRecord Record;
      Record.Whole = Texts.WholeOf(Index.IndexAt(Q));
      Record.Text = LoadedMessageText(Record.Whole);
      // Records pair by occurrence: with three records of ID 7 here and two in the reference,
      // occurrences 1 and 2 get references and occurrence 3 gets none.
      if (R + (Q - P) < ReferenceEnd) {
        Record.Reference =
            LoadedMessageText(Reference->WholeOf(ReferenceIndex->IndexAt(R + (Q - P))));
        ++Report.WithReference;
      }
      Record.RecordsWithId = static_cast<int32_t>(End - P);
      // One vector is reused for every record, so each record's findings are moved into the report
      // before the next record is checked.
      Findings.clear();
      Checker.Check(Record, Findings);
      for (TCheckFinding& Finding : Findings)
        Report.Findings.push_back({{ID, static_cast<int32_t>(Q - P + 1)}, std::move(Finding)});
    }
    P = End;
    // The next ID is larger, so the reference's search resumes after this run.
    R = ReferenceEnd;
  }
  return Report;
}

}  // namespace vellum
