// vellum-cli: batch work on message files with the editor's own code.
// Exit status: 0 success, 1 an error ("CLASS: MESSAGE" on stderr) or a partial result, 2 a
// usage error.
#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "cli/clicommands.h"
#include "cli/cliio.h"
#include "rtl/codepage.h"
#include "rtl/errordisplay.h"
#include "rtl/exception.h"
#include "rtl/filedescriptor.h"

namespace {

using namespace vellum::cli;

// main registers this as the standard stream name, and Run compares file arguments with it.
constexpr const char* StandardStream = "-";
// Prepare checks the first non-option argument against this list before CLI11 sees it, so it must
// name exactly the subcommands Run adds; SubcommandList prints it in this order.
constexpr const char* Subcommands[] = {"check",  "demo",   "diff", "eval",  "export",
                                       "filter", "import", "lint", "merge", "replace"};

// A usage error found before CLI11 parses: printed the way CLI11 prints its own.
struct TUsageError {
  // Thrown by Prepare; main prints it through UsageError and returns ExitUsage.
  std::string Message;
};

bool IsSubcommand(const std::string& Name) {
  return std::find(std::begin(Subcommands), std::end(Subcommands), Name) != std::end(Subcommands);
}

std::string SubcommandList() {
  std::string List;
  // For example, "check, demo, diff" and so on: separators go only between names.
  for (const char* Name : Subcommands) List += (List.empty() ? "" : ", ") + std::string(Name);
  return List;
}

// An argument CLI11 would take for an option name: "--" and a letter, or "-" and one letter.
bool LooksLikeOption(const std::string& Arg) {
  // ASCII letters only.
  const auto Letter = [](char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'); };
  // For a long form only the third character is checked: "--codepage" looks like an option, while
  // "--", "--5" and "---" do not.
  if (Arg.size() > 2 && Arg[0] == '-' && Arg[1] == '-') return Letter(Arg[2]);
  // "-h" looks like an option; "-", "-5" and "-ab" do not.
  return Arg.size() == 2 && Arg[0] == '-' && Letter(Arg[1]);
}

// The arguments as CLI11 is to see them, and the code page named on the command line.
struct TArguments {
  std::vector<std::string> Args;  // without the program name
  std::optional<std::string> CodePage;
};

// Finds what CLI11 would misread: an unknown subcommand, or an unknown option before it (CLI11
// says only that a subcommand is required); an EXPRESSION that begins with "-" ("-ABS(5)",
// "-x"), which CLI11 would take for options and which is passed on after "--" instead; and the
// code page, which the help must know before CLI11 prints it.
TArguments Prepare(int argc, char** argv) {
  TArguments Result;
  std::vector<std::string>& Args = Result.Args;
  // argv[0], the program name, is dropped.
  Args.assign(argv + 1, argv + argc);
  // Args.size() marks "no subcommand found yet".
  size_t Subcommand = Args.size();
  bool Help = false;
  for (size_t I = 0; I < Args.size(); ++I) {
    const std::string& Arg = Args[I];
    // Everything after "--" is positional, so scanning stops there.
    if (Arg == "--") break;
    if (Arg == "--codepage" && I + 1 < Args.size()) {
      Result.CodePage = Args[++I];
    } else if (Arg.starts_with("--codepage=")) {
      // 11 is the length of "--codepage=".
      Result.CodePage = Arg.substr(11);
    } else if (Arg == "-h" || Arg == "--help" || Arg == "--version") {
      // These may appear without a subcommand, which the check after the loop allows.
      Help = true;
    } else if (Subcommand == Args.size()) {
      // The program has no other options, so "vellum-cli --foo lint" fails here, instead of with
      // CLI11's bare "a subcommand is required".
      if (LooksLikeOption(Arg)) throw TUsageError{"Unknown option \"" + Arg + "\""};
      if (!IsSubcommand(Arg))
        throw TUsageError{"Unknown subcommand \"" + Arg + "\"; the subcommands are " +
                          SubcommandList()};
      Subcommand = I;
    }
  }
  if (Subcommand == Args.size()) {
    if (!Help) throw TUsageError{"A subcommand is required: " + SubcommandList()};
    // Help or version without a subcommand goes on to CLI11, which prints it.
    return Result;
  }
  // Only eval and filter take an EXPRESSION; other arguments go to CLI11 as given.
  if (Args[Subcommand] != "eval" && Args[Subcommand] != "filter") return Result;

  // Kept starts with every argument up to and including the subcommand's name.
  std::vector<std::string> Kept(Args.begin(), Args.begin() + Subcommand + 1), Expressions;
  for (size_t I = Subcommand + 1; I < Args.size(); ++I) {
    const std::string& Arg = Args[I];
    if (Arg == "--") {
      // What follows is positional already, and stays after what was moved.
      Expressions.insert(Expressions.end(), Args.begin() + I + 1, Args.end());
      break;
    }
    // Their only short option is -h: "-x" is an expression.
    const bool Expression =
        Arg.size() > 1 && Arg[0] == '-' && Arg != "-h" && !(Arg[1] == '-' && LooksLikeOption(Arg));
    (Expression ? Expressions : Kept).push_back(Arg);
    // The value of --codepage is copied with it, so a value beginning with "-" is not moved among
    // the expressions.
    if (Arg == "--codepage" && I + 1 < Args.size()) Kept.push_back(Args[++I]);
  }
  if (!Expressions.empty()) {
    // The moved expressions follow a new "--": "eval -ABS(5)" becomes "eval -- -ABS(5)".
    Kept.push_back("--");
    Kept.insert(Kept.end(), Expressions.begin(), Expressions.end());
  }
  Args = std::move(Kept);
  return Result;
}

// The first argument after Sub's name (before "--") that looks like an option but names none
// of Sub's or the program's; empty when there is none. CLI11 itself would call it only an
// argument not expected.
std::string UnknownOption(const CLI::App& Sub, const std::vector<std::string>& Args) {
  // The first argument equal to the subcommand's name marks where its own arguments begin; empty
  // when the subcommand was not named.
  auto At = std::find(Args.begin(), Args.end(), Sub.get_name());
  if (At == Args.end()) return {};
  const auto Find = [](const CLI::App& Owner, const std::string& Name) -> const CLI::Option* {
    // check_name matches any of the option's names, so both "-o" and "--output" find the output
    // option.
    for (const CLI::Option* Option : Owner.get_options())
      if (Option->check_name(Name)) return Option;
    return nullptr;
  };
  // Arguments after "--" are positional and are not examined.
  for (++At; At != Args.end() && *At != "--"; ++At) {
    // A single "-" and anything not beginning with "-" are positional.
    if (At->size() < 2 || (*At)[0] != '-') continue;
    // "--name=value", "--name", and "-o" with its value joined ("-oOUT") or not.
    const bool Long = At->starts_with("--");
    // "--output=x" gives "--output", and "-oOUT" gives "-o".
    const std::string Name = Long ? At->substr(0, At->find('=')) : At->substr(0, 2);
    const CLI::Option* Option = Find(Sub, Name);
    // Program options such as --codepage may follow the subcommand, since App sets fallthrough.
    if (!Option) Option = Find(*Sub.get_parent(), Name);
    // A long option is reported without its value; a short one as written, for example "-xyz".
    if (!Option) return Long ? Name : *At;
    // The next argument is the option's value, whatever it looks like.
    if (*At == Name && Option->get_type_size_min() > 0 && At + 1 != Args.end()) ++At;
  }
  return {};
}

// A whole number from Min to Max, its own text named when it is none.
template <class T>
CLI::Validator WholeNumber(T Min, T Max) {
  return CLI::Validator(
      [=](std::string& Text) -> std::string {
        T Value;
        // from_chars must consume the whole text: "12x" fails the End test, "-1" does not parse as
        // uint64_t, and 20000000 records exceeds Max.
        const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
        if (Error == std::errc() && End == Text.data() + Text.size() && Value >= Min &&
            Value <= Max)
          return {};
        return "\"" + Text + "\" is not a whole number from " + std::to_string(Min) + " to " +
               std::to_string(Max);
      },
      std::to_string(Min) + ".." + std::to_string(Max));
}

// A number from Min on, its own text named when it is none.
CLI::Validator NumberFrom(double Min) {
  return CLI::Validator(
      [=](std::string& Text) -> std::string {
        double Value;
        const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
        // For --length-factor, "1.5" passes, "0.5" is below Min, and "2a" leaves text unread.
        if (Error == std::errc() && End == Text.data() + Text.size() && Value >= Min) return {};
        return "\"" + Text + "\" is not a number from " + CLI::detail::to_string(Min) + " on";
      },
      "NUMBER");
}

// A list of check names separated by commas.
CLI::Validator CheckNames() {
  return CLI::Validator(
      [](std::string& Text) -> std::string {
        try {
          // The parsed set is thrown away here; Run parses the text again when it fills the lint
          // options.
          vellum::ParseCheckNames(Text);
          return {};
        } catch (const vellum::EConvertError& E) {
          // The conversion error's message becomes the message CLI11 reports for the option.
          return E.Message();
        }
      },
      "NAMES");
}

// One of Names, ignoring case; the value becomes the name as listed.
CLI::Validator OneOf(std::vector<std::string> Names) {
  std::string List;
  // For example, "text|tsv": the same text appears in the help and in the error.
  for (const std::string& Name : Names) List += (List.empty() ? "" : "|") + Name;
  return CLI::Validator(
      [=](std::string& Text) -> std::string {
        for (const std::string& Name : Names) {
          // The typed text is lowercased before comparing, so "TSV" matches "tsv"; Text is then
          // rewritten to the listed name, so Run compares with exact names.
          if (CLI::detail::to_lower(Text) == Name) {
            Text = Name;
            return {};
          }
        }
        return "\"" + Text + "\" is not one of " + List;
      },
      List);
}

// The environment variable under which --help states the code page's rule instead of the code
// page that applies: the build sets it when it makes the manual page, which is read on other
// machines than the one that built it.
constexpr const char* ManualHelpVariable = "VELLUM_HELP_FOR_MANUAL";

std::string Footer(const TArguments& Arguments) {
  const std::string Locale = vellum::EnvironmentLocale();
  // Only the variable's presence counts: any value, even an empty one, selects the rule text.
  const std::string CodePage =
      std::getenv(ManualHelpVariable)
          ? std::string(
                "Texts are in the code page of your locale (LC_ALL, else LC_CTYPE, else LANG):\n"
                "its single-byte Windows code page, windows-1252 for C and POSIX and where\n"
                "that code page takes more than one byte; --codepage NAME names another, and\n"
                "vellum-cli --help says which applies")
          : "Texts are in the code page " + vellum::AnsiCodePageName() +
                (Arguments.CodePage ? std::string(" (named by --codepage)")
                                    : " (the one of the locale \"" + Locale +
                                          "\"; --codepage NAME names another)");
  // Shared by the program's help and every subcommand's help.
  return "\"-\" is standard input for FILE, EXPORT and REF, and standard output for OUT and -o.\n" +
         CodePage + "; everything printed is UTF-8.";
}

constexpr const char* ExitStatuses =
    "Exit status: 0 when the command did everything it was asked; 1 on an error or a\n"
    "partial result (one line CLASS: MESSAGE on standard error): a file that does not\n"
    "decode completely, a round trip that would lose bytes (check), rows whose test failed\n"
    "(filter), output that cannot be written completely; 2 on a usage error. lint, diff,\n"
    "merge and replace have their own.";

constexpr const char* LintChecks =
    "lint's checks, each message against the record with the same ID and occurrence in REF:\n"
    "  placeholders  error: the placeholders ($s1, %d, {0}) differ from the reference's\n"
    "  length        error: over 1024 characters or a zero byte (the row shows it cut);\n"
    "                warning: exactly 1024, or longer than the reference by more than\n"
    "                the length factor (references of 20 characters or more)\n"
    "  blanks        error: what the export in the code page refuses (a blank or control\n"
    "                character at an end, a tab, CR or LF); warning: another control\n"
    "                character\n"
    "  empty         warning: empty where the reference is not\n"
    "  duplicate-id  information: one of several records with its ID (only with --only)\n"
    "Without REF, placeholders, empty and the length factor find nothing.\n"
    "lint's exit status: 0 without errors (warnings alone too, unless --strict); 1 with\n"
    "errors; 2 on trouble (one line CLASS: MESSAGE on standard error): a usage error, a\n"
    "file that does not decode completely, output that cannot be written completely.";

constexpr const char* CompareStatuses =
    "diff's and merge's exit status, as diff(1)'s: 0 no difference (merged without\n"
    "conflicts, or with --prefer); 1 differences (merged with conflicts, OUT written); 2\n"
    "trouble, and then nothing is written: a usage error, a file that does not decode (one\n"
    "line CLASS: MESSAGE on standard error naming the file, the record and the byte offset),\n"
    "output not written whole. merge's OUT may name an input: all three are read whole first.";

// Any usage error as CLI11 prints its own.
int UsageError(const std::string& Message) {
  // Printed to standard error, so standard output stays empty on a usage error.
  std::cerr << Message << "\nRun with --help for more information.\n";
  return ExitUsage;
}

// Runs the command line. TroubleStatus becomes the status of an error the subcommand raises,
// which is ExitError unless the subcommand says otherwise.
int Run(int argc, char** argv, TStandardOutput& Output, int& TroubleStatus) {
  // Prepare may throw TUsageError, which main catches.
  TArguments Arguments = Prepare(argc, argv);
  if (Arguments.CodePage) {
    try {
      // The code page is set before App is built, because Footer names the code page that applies;
      // an unknown name is a usage error.
      vellum::SetAnsiCodePage(*Arguments.CodePage);
    } catch (const vellum::EConvertError& E) {
      return UsageError("--codepage: " + E.Message());
    }
  }

  CLI::App App{"Vellum: batch work on decoded system-message files", "vellum-cli"};
  App.set_version_flag("--version", std::string("vellum-cli ") + VELLUM_VERSION);
  // Exactly one subcommand must be given.
  App.require_subcommand(1);
  // With fallthrough, options of the program, such as --codepage, are accepted after the
  // subcommand.
  App.fallthrough();
  std::string CodePage;
  // Declared only so CLI11 accepts the option: its value was already applied from Prepare's
  // result.
  App.add_option("--codepage", CodePage,
                 "ICU name of the 8-bit code page of the message texts (windows-1251, ...)");

  // One variable serves every subcommand's FILE, since only one subcommand runs.
  std::string File;
  auto* Check = App.add_subcommand("check",
                                   "Decode FILE and report its records, groups and "
                                   "what writing it back would change");
  Check->add_option("FILE", File, "message file")->required();

  std::string Out;
  // These defaults are shown in the help through capture_default_str.
  int32_t Records = 2000;
  uint64_t Seed = 1;
  auto* Demo = App.add_subcommand("demo", "Write a synthetic message file of invented texts");
  Demo->add_option("--records", Records, "number of records")
      ->capture_default_str()
      ->check(WholeNumber<int32_t>(0, 10'000'000));
  Demo->add_option("--seed", Seed, "generator seed (the same seed gives the same file)")
      ->capture_default_str()
      ->check(WholeNumber<uint64_t>(0, UINT64_MAX));
  Demo->add_option("OUT", Out, "file to write")->required();

  // The default "codepage" is a name OneOf accepts, and Run compares only with "utf-8".
  std::string ExportOut, Encoding = "codepage";
  auto* Export = App.add_subcommand(
      "export", "Write FILE as a tab-separated export that the import reads back");
  Export->add_option("FILE", File, "message file")->required();
  Export->add_option("-o,--output", ExportOut, "file to write (default: standard output)");
  Export
      ->add_option("--encoding", Encoding,
                   "codepage: the code page with CR LF line ends; utf-8: UTF-8 with a "
                   "byte-order mark and LF line ends, for spreadsheets")
      ->check(OneOf({"codepage", "utf-8"}))
      ->capture_default_str();

  std::string Expression;
  auto* Eval = App.add_subcommand(
      "eval", "Compile and run EXPRESSION (no names) and print its kind and value");
  Eval->add_option("EXPRESSION", Expression, "expression text")->required();

  std::string FilterExpression;
  auto* Filter = App.add_subcommand(
      "filter", "Load FILE as the editor does and print the rows that EXPRESSION keeps");
  Filter->add_option("FILE", File, "message file")->required();
  Filter->add_option("EXPRESSION", FilterExpression, "filter text over ID, Group, Message, Color")
      ->required();

  // An empty ImportOut means FILE itself is written back.
  std::string ImportExport, ImportOut, What = "both", ImportEncoding = "auto";
  auto* Import = App.add_subcommand(
      "import", "Import texts and colours from EXPORT into FILE's table and write it back");
  Import->add_option("FILE", File, "message file")->required();
  Import
      ->add_option("EXPORT", ImportExport,
                   "tab-separated message export (code page, UTF-8 or UTF-16; see --encoding)")
      ->required();
  Import->add_option("--what", What, "what to take from the export")
      ->check(OneOf({"both", "colors", "messages"}))
      ->capture_default_str();
  Import
      ->add_option("--encoding", ImportEncoding,
                   "how EXPORT is read: auto: by its byte-order mark (UTF-8, UTF-16), else as "
                   "UTF-8 when all of it is valid UTF-8 with a character beyond ASCII (noted on "
                   "standard error), else in the code page; codepage or utf-8: so")
      ->check(OneOf({"auto", "codepage", "utf-8"}))
      ->capture_default_str();
  Import->add_option("-o,--output", ImportOut,
                     "file to write (default: FILE, the previous one kept as FILE.bak; when no "
                     "row changed, FILE is not written)");

  std::string Reference, Only, Format = "text";
  // The default comes from the check options, so the help shows the same factor the checks use.
  double LengthFactor = vellum::TCheckOptions::DefaultLengthFactor;
  bool Strict = false;
  auto* Lint = App.add_subcommand(
      "lint",
      "Check every message of FILE (placeholders against REF, length, blanks, emptiness) and "
      "print one line a finding");
  Lint->add_option("FILE", File, "message file")->required();
  Lint->add_option("--reference", Reference,
                   "message file whose records the messages are compared with (REF)");
  Lint->add_option("--only", Only,
                   "the checks to run, separated by commas (default: all but duplicate-id): " +
                       vellum::CheckNameList())
      ->check(CheckNames());
  Lint->add_option("--length-factor", LengthFactor,
                   "a message longer than its reference by more than this many times is a "
                   "warning")
      ->capture_default_str()
      ->check(NumberFrom(1));
  Lint->add_flag("--strict", Strict, "warnings make the exit status 1 too");
  Lint->add_option("--format", Format,
                   "text: a sentence a finding; tsv: ID, check, severity, occurrence and message "
                   "separated by tabs")
      ->check(OneOf({"text", "tsv"}))
      ->capture_default_str();

  std::string OldFile, NewFile, DiffFormat = "text";
  auto* Diff = App.add_subcommand(
      "diff", "List every record added, removed or changed from OLD to NEW, in ID order");
  Diff->add_option("OLD", OldFile, "message file")->required();
  Diff->add_option("NEW", NewFile, "message file")->required();
  Diff->add_option("--format", DiffFormat,
                   "text: for reading, the words that differ marked [-old-]{+new+}; tsv: "
                   "tab-separated lines change, id, occurrence, field, old, new")
      ->check(OneOf({"text", "tsv"}))
      ->capture_default_str();

  // An empty Prefer means neither side was chosen, and Side stays empty below.
  std::string BaseFile, MineFile, TheirsFile, MergeOut, ConflictsFile, Prefer;
  auto* Merge = App.add_subcommand(
      "merge",
      "Carry MINE's edits of BASE onto THEIRS, record by record and field by field, into OUT");
  Merge->add_option("BASE", BaseFile, "the edition MINE was edited from")->required();
  Merge->add_option("MINE", MineFile, "the edited file")->required();
  Merge->add_option("THEIRS", TheirsFile, "the new edition")->required();
  Merge
      ->add_option("-o,--output", MergeOut,
                   "file to write (may name an input; the previous one kept as OUT.bak)")
      ->required();
  Merge->add_option("--conflicts", ConflictsFile,
                    "also write the conflicts as a tab-separated file that the import reads");
  Merge
      ->add_option("--prefer", Prefer,
                   "resolve conflicts with this side's values (default: theirs, with status 1)")
      ->check(OneOf({"mine", "theirs"}));

  TReplaceRequest Replace;
  auto* ReplaceCommand = App.add_subcommand(
      "replace",
      "Replace FIND with REPLACEMENT in FILE's messages and write it back (FILE.bak kept)");
  ReplaceCommand->add_option("FILE", Replace.FileName, "message file")->required();
  ReplaceCommand->add_option("FIND", Replace.Find, "text (or with --regex, pattern) to find")
      ->required();
  ReplaceCommand
      ->add_option("REPLACEMENT", Replace.Replacement,
                   "text put in place of each match; with --regex $1..$9 are the groups, $0 the "
                   "match, $$ a dollar sign")
      ->required();
  ReplaceCommand->add_flag("--regex", Replace.Regex, "FIND is an ICU regular expression");
  ReplaceCommand->add_flag("--ignore-case", Replace.IgnoreCase, "case does not count");
  ReplaceCommand->add_flag("--words", Replace.WholeWords,
                           "only matches with no letter, digit or underscore beside them");
  ReplaceCommand->add_option("--where", Replace.Where,
                             "only the rows this filter expression keeps (as filter reads it)");
  ReplaceCommand->add_flag("--dry-run", Replace.DryRun, "print what would change, write nothing");
  ReplaceCommand->add_option("-o,--output", Replace.OutFile,
                             "file to write (default: FILE, the previous one kept as FILE.bak)");
  ReplaceCommand->footer(
      "Prints each changed row as ID<TAB>BEFORE<TAB>AFTER (tab, line breaks and backslash as\n"
      "\\t, \\n, \\r, \\\\). A pattern that matches empty text is refused. Rows whose result is\n"
      "longer than 1024 characters or holds characters the code page lacks are refused and\n"
      "listed on standard error as ID<TAB>REASON.\n"
      "Exit status: 0 replaced, or nothing matched (nothing written); 1 rows refused (nothing\n"
      "written); 2 a usage error, a pattern or expression that cannot be used, or a file that\n"
      "cannot be read or written.");

  // Built after the code page is set, so it names the one that applies.
  const std::string Common = Footer(Arguments);
  App.footer(
      "Run \"vellum-cli SUBCOMMAND --help\" for the arguments and options of a "
      "subcommand.\n\n" +
      Common + "\n" + ExitStatuses + "\n" + CompareStatuses + "\n\n" + LintChecks);
  // The predicate accepts every subcommand.
  for (CLI::App* Sub : App.get_subcommands([](CLI::App*) { return true; })) {
    // replace keeps its own footer, with the common text after it; the others get the common text
    // and the status text that fits them.
    if (Sub == ReplaceCommand)
      Sub->footer(Sub->get_footer() + "\n\n" + Common);
    else
      Sub->footer(Common + "\n" +
                  (Sub == Lint                   ? LintChecks
                   : Sub == Diff || Sub == Merge ? CompareStatuses
                                                 : ExitStatuses));
    // Run for each subcommand, but UnknownOption returns empty for those not named in the
    // arguments. The check happens before parsing, so the message can suggest "--" for a file
    // name.
    if (const std::string Unknown = UnknownOption(*Sub, Arguments.Args); !Unknown.empty())
      return UsageError("Unknown option \"" + Unknown + "\" of " + Sub->get_name() +
                        "; a file name that begins with \"-\" goes after \"--\" (" +
                        Sub->get_name() + " -- " + Unknown + ")");
  }

  // CLI11's parse overload that takes a vector expects the arguments in reverse order.
  std::vector<std::string> Reversed(Arguments.Args.rbegin(), Arguments.Args.rend());
  try {
    App.parse(Reversed);
  } catch (const CLI::ParseError& E) {
    // App.exit prints the help, the version or the error; 0 means help or version was asked for.
    if (App.exit(E) == 0) return ExitOk;
    return ExitUsage;
  }

  // Subcommand output goes through Output, so a failed write is found by Finish in main.
  std::ostream Report(&Output);
  if (*Diff) {
    // Standard input can be read only once, so it cannot supply both files.
    if (OldFile == StandardStream && NewFile == StandardStream)
      return UsageError("diff: OLD and NEW cannot both be \"-\" (standard input)");
    // Set before running, so an exception inside RunDiff ends the program with ExitTrouble, not
    // ExitError.
    TroubleStatus = ExitTrouble;
    return RunDiff(OldFile, NewFile,
                   DiffFormat == "tsv" ? vellum::TMsgDiffFormat::Tsv : vellum::TMsgDiffFormat::Text,
                   Report, std::cerr);
  }
  if (*Merge) {
    // The comparisons count as 0 or 1; for example, BASE "-" and THEIRS "-" give 2, which is
    // refused.
    const int Inputs = (BaseFile == StandardStream) + (MineFile == StandardStream) +
                       (TheirsFile == StandardStream);
    if (Inputs > 1)
      return UsageError("merge: only one of BASE, MINE and THEIRS can be \"-\" (standard input)");
    if (MergeOut == StandardStream && ConflictsFile == StandardStream)
      return UsageError("merge: OUT and the conflicts file cannot both be \"-\" (standard output)");
    TroubleStatus = ExitTrouble;
    std::optional<vellum::TMergeSide> Side;
    if (!Prefer.empty())
      Side = Prefer == "mine" ? vellum::TMergeSide::Mine : vellum::TMergeSide::Theirs;
    // What goes to standard output leaves the report to standard error.
    const bool ToStandardOutput = MergeOut == StandardStream || ConflictsFile == StandardStream;
    return RunMerge(BaseFile, MineFile, TheirsFile, MergeOut, ConflictsFile, Side,
                    ToStandardOutput ? std::cerr : Report);
  }
  if (*Lint) {
    if (File == StandardStream && Reference == StandardStream)
      return UsageError("lint: FILE and REF cannot both be \"-\" (standard input)");
    // An error inside RunLint then exits with ExitUsage, the 2 that lint's help gives for trouble.
    TroubleStatus = ExitUsage;
    TLintOptions Options;
    Options.Reference = Reference;
    // An empty --only keeps the default set of checks in Options.Checks.
    if (!Only.empty()) Options.Checks.Checks = vellum::ParseCheckNames(Only);
    Options.Checks.LengthFactor = LengthFactor;
    Options.Strict = Strict;
    Options.Tsv = Format == "tsv";
    return RunLint(File, Options, Report, std::cerr);
  }
  // RunCheck gives its own status.
  if (*Check) return RunCheck(File, Report);
  // Demo, export and eval report failure only by throwing, so on success they reach the final
  // ExitOk.
  if (*Demo) RunDemo(Out, Records, Seed);
  if (*Export) {
    const vellum::TExportEncoding Chosen =
        Encoding == "utf-8" ? vellum::TExportEncoding::Utf8 : vellum::TExportEncoding::CodePage;
    RunExport(File, ExportOut, Chosen, Report);
  }
  if (*Eval) RunEval(Expression, Report, std::cerr);
  if (*Filter) return RunFilter(File, FilterExpression, Report, std::cerr);
  if (*ReplaceCommand) {
    // Standard input cannot be written back, so replace needs an output file or --dry-run.
    if (Replace.FileName == StandardStream && Replace.OutFile.empty() && !Replace.DryRun)
      return UsageError("replace: FILE \"-\" (standard input) needs -o OUT or --dry-run");
    TroubleStatus = ExitUsage;
    // The file itself goes to standard output: the rows go to standard error.
    std::ostream& Rows = Replace.OutFile == StandardStream ? std::cerr : Report;
    return RunReplace(Replace, Rows, std::cerr);
  }
  if (*Import) {
    // Without -o the result would be written back to FILE, which standard input cannot be.
    if (File == StandardStream && ImportOut.empty())
      return UsageError("import: FILE \"-\" (standard input) needs -o OUT");
    if (File == StandardStream && ImportExport == StandardStream)
      return UsageError("import: FILE and EXPORT cannot both be \"-\" (standard input)");
    const TImportWhat Chosen = What == "colors"     ? TImportWhat::Colors
                               : What == "messages" ? TImportWhat::Messages
                                                    : TImportWhat::Both;
    // The file itself goes to standard output: the report goes to standard error.
    std::ostream& ImportReport = ImportOut == StandardStream ? std::cerr : Report;
    const vellum::TEncodingChoice Read =
        ImportEncoding == "codepage" ? vellum::TEncodingChoice::CodePage
        : ImportEncoding == "utf-8"  ? vellum::TEncodingChoice::Utf8
                                     : vellum::TEncodingChoice::Auto;
    RunImport(File, ImportExport, Chosen, Read, ImportOut, ImportReport, std::cerr);
  }
  // Reached by the subcommands that report failure only by throwing.
  return ExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  // Output outlives Run, and its destructor flushes once more.
  TStandardOutput Output;
  // ExitError unless Run names another trouble status for the subcommand before calling it.
  int Status, TroubleStatus = ExitError;
  try {
    // The locale's code page applies first; a --codepage option replaces it inside Run.
    vellum::UseLocaleCodePage();
    vellum::SetStandardStreamName(StandardStream);
    Status = Run(argc, argv, Output, TroubleStatus);
    // What was printed counts only if it arrived whole.
    Output.Finish();
  } catch (const TUsageError& E) {
    return UsageError(E.Message);
  } catch (const vellum::EAbort&) {
    // EAbort, from an EPIPE found by Finish, ends the program quietly with the trouble status.
    return TroubleStatus;
  } catch (const std::exception& E) {
    // Writes out what was already printed, so that it comes before the error line; a failure here
    // is not reported.
    Output.pubsync();
    std::cerr << vellum::ExceptionClassName(E) << ": " << vellum::ExceptionMessageUtf8(E) << "\n";
    return TroubleStatus;
  }
  // Status is returned only when Finish found every byte written.
  return Status;
}
