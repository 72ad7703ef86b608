// The console analysis kernel: runs on its current folder, talks on the terminal.

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/analysis_options.h"
#include "console/compare_command.h"
#include "console/import_command.h"
#include "console/terminal_console.h"
#include "kernel/run/run_sequence.h"

namespace {

// The two options only describe the program; an analysis is always started without arguments,
// so that an operator's habit (and every batch set-up) keeps working as before.
constexpr std::string_view kUsage =
    "Usage: talvor [--help | --version]\n"
    "       talvor --compare FOLDER_OR_SUMMARY FOLDER_OR_SUMMARY...\n"
    "       talvor import IN [options] --out FILE.dat\n"
    "       talvor [--monte-carlo N [--method parametric|residuals]] [--multistart N] [--seed S]\n"
    "\n"
    "Without arguments talvor runs a global analysis in the current folder: it reads the\n"
    "settings table global.tbl, then the answer file t.ans (or, in automatic mode, the answer\n"
    "files listed in batch.glb), the model file and the data files they name, fits or\n"
    "simulates, and writes the result files t.res, t.tmp, t.dis and t.json beside them; a\n"
    "confidence interval analysis adds t.con, t.cov and t.lim.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the kernel's version identifier and exit\n"
    "  --compare  compare fits of the same data by AICc, BIC and nested F tests, reading\n"
    "             each project folder's t.json (or the named fit summaries)\n"
    "  --monte-carlo N  after the fit, refit N synthetic data sets made from it (parametric:\n"
    "             Gaussian noise of each point's sigma; residuals: the fit's residuals drawn\n"
    "             again) and report percentile intervals; samples in t.mc\n"
    "  --multistart N  after the fit, fit again from N starts spread over the parameters'\n"
    "             ranges and keep the lowest minimum found\n"
    "  --seed S   the random numbers of both (default 1); TALVOR_THREADS sets the threads\n"
    "\n"
    "talvor import turns delimited text into a data file (talvor import --help).\n"
    "\n"
    "The user manual is the folder manual/ beside the desktop program (manual/index.html).\n";

void print(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "import")
    return talvor::runImportCommand(argc - 2, argv + 2, std::cout, std::cerr);
  talvor::RunRequest request;
  if (argc > 1 && talvor::isAnalysisOption(argv[1])) {
    std::string error;
    if (!talvor::parseAnalysisOptions({argv + 1, argv + argc}, request, error)) {
      print(stderr, "talvor: " + error + "\n\n");
      print(stderr, kUsage);
      return 2;
    }
  } else if (argc > 1) {
    const std::string_view option = argv[1];
    if (argc == 2 && (option == "--help" || option == "-h")) {
      print(stdout, kUsage);
      return 0;
    }
    if (option == "--compare") return talvor::runCompare({argv + 2, argv + argc}, stdout, stderr);
    if (argc == 2 && option == "--version") {
      print(stdout, "talvor " TALVOR_VERSION "\n");
      return 0;
    }
    print(stderr, "talvor: unknown argument; talvor takes no arguments for an analysis.\n\n");
    print(stderr, kUsage);
    return 2;
  }
  // A file-size limit then makes a write fail with a message instead of killing the program
  // halfway through a file.
  std::signal(SIGXFSZ, SIG_IGN);
  // The console's lines are buffered by the stream alone, flushed when the kernel says so; input
  // still flushes them first (cin stays tied to cout).
  std::ios::sync_with_stdio(false);
  talvor::TerminalConsole console;
  std::error_code error;
  request.folder = std::filesystem::current_path(error).string();
  talvor::RunSequence(console, request);
  return 0;
}
