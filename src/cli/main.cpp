// vellum-cli: batch work on message files with the editor's own code.
// Exit status: 0 success, 1 an error ("CLASS: MESSAGE" on stderr), 2 a usage error.
#include <CLI/CLI.hpp>

#include <iostream>
#include <map>

#include "cli/clicommands.h"
#include "rtl/codepage.h"
#include "rtl/exception.h"

namespace {

constexpr int ExitError = 1;
constexpr int ExitUsage = 2;

int Run(int argc, char** argv) {
  CLI::App App{"Vellum: batch work on decoded system-message files", "vellum-cli"};
  App.set_version_flag("--version", std::string("vellum-cli ") + VELLUM_VERSION);
  App.require_subcommand(1);

  std::string File;
  auto* Check = App.add_subcommand("check",
                                   "Decode FILE and report its records, groups and "
                                   "whether it writes back byte for byte");
  Check->add_option("FILE", File, "message file")->required();

  std::string Out;
  int32_t Records = 2000;
  uint64_t Seed = 1;
  auto* Demo = App.add_subcommand("demo", "Write a synthetic message file of invented texts");
  Demo->add_option("--records", Records, "number of records")
      ->capture_default_str()
      ->check(CLI::Range(0, 10'000'000));
  Demo->add_option("--seed", Seed, "generator seed (the same seed gives the same file)")
      ->capture_default_str();
  Demo->add_option("OUT", Out, "file to write")->required();

  std::string ExportOut;
  auto* Export = App.add_subcommand(
      "export", "Write FILE as a tab-separated export that the import reads back");
  Export->add_option("FILE", File, "message file")->required();
  Export->add_option("-o,--output", ExportOut, "file to write (default: standard output)");

  std::string Expression;
  auto* Eval = App.add_subcommand(
      "eval", "Compile and run EXPRESSION (no names) and print its kind and value");
  Eval->add_option("EXPRESSION", Expression, "expression text (put -- before a leading -)")
      ->required();

  std::string FilterExpression;
  auto* Filter = App.add_subcommand(
      "filter", "Load FILE as the editor does and print the rows that EXPRESSION keeps");
  Filter->add_option("FILE", File, "message file")->required();
  Filter
      ->add_option("EXPRESSION", FilterExpression,
                   "filter text over ID, Group, Message and Color (put -- before a leading -)")
      ->required();

  std::string ImportExport, ImportOut;
  vellum::cli::TImportWhat What = vellum::cli::TImportWhat::Both;
  auto* Import = App.add_subcommand(
      "import", "Import texts and colours from EXPORT into FILE's table and write it back");
  Import->add_option("FILE", File, "message file")->required();
  Import->add_option("EXPORT", ImportExport, "tab-separated message export")->required();
  Import->add_option("--what", What, "what to take from the export")
      ->transform(CLI::CheckedTransformer(
          std::map<std::string, vellum::cli::TImportWhat>{
              {"both", vellum::cli::TImportWhat::Both},
              {"colors", vellum::cli::TImportWhat::Colors},
              {"messages", vellum::cli::TImportWhat::Messages}},
          CLI::ignore_case))
      ->default_str("both");
  Import->add_option("-o,--output", ImportOut,
                     "file to write (default: FILE, the previous one kept as FILE.bak)");

  // Set last, so that the subcommands' own help does not repeat it.
  App.footer(
      "Run \"vellum-cli SUBCOMMAND --help\" for the arguments and options of a subcommand.\n"
      "\n"
      "Exit status: 0 when the command did everything it was asked, 1 on an error or a\n"
      "partial result (one line CLASS: MESSAGE on standard error), 2 on a usage error.");
  try {
    App.parse(argc, argv);
  } catch (const CLI::ParseError& E) {
    int Code = App.exit(E);
    return Code == 0 ? 0 : ExitUsage;
  }

  if (*Check) vellum::cli::RunCheck(File, std::cout);
  if (*Demo) vellum::cli::RunDemo(Out, Records, Seed);
  if (*Export) vellum::cli::RunExport(File, ExportOut, std::cout);
  if (*Eval) vellum::cli::RunEval(Expression, std::cout);
  if (*Import) vellum::cli::RunImport(File, ImportExport, What, ImportOut, std::cout);
  if (*Filter) vellum::cli::RunFilter(File, FilterExpression, std::cout, std::cerr);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    vellum::UseLocaleCodePage();
    return Run(argc, argv);
  } catch (const std::exception& E) {
    std::cout.flush();
    std::cerr << vellum::ExceptionClassName(E) << ": " << E.what() << "\n";
    return ExitError;
  }
}
