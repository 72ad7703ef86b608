/*
 * Runs the import subcommand. It parses the words into import choices and reads the input and any
 * plate map whole. The import library then builds the text of one data file, or of one file per
 * plate series, in memory. A wrong command line returns 2 with the usage text. A failed read, a
 * refused import or an existing target returns 1 before anything is written. The import's report
 * lines are printed to out before any failure is shown.
 */
#include "console/import_command.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "import/import.h"
#include "kernel/base/file_replacement.h"

namespace talvor {

namespace {

namespace im = talvor::import;

constexpr std::string_view kImportUsage =
    "Usage: talvor import IN [--x COL] [--y COL[,COL...]] [--sd col:N|const:V|P%|replicates]\n"
    "                        [--x-unit UNIT --to UNIT] [--decimal comma|point] [--rows A-B] [--thin]\n"
    "                        [--map MAP.csv] --out FILE.dat [--force]\n"
    "\n"
    "Reads delimited text (comma, semicolon, tab or blanks; header lines and the decimal mark are\n"
    "detected and shown) and writes an experiment data file of triples x, y, sigma.\n"
    "  --x COL          the column of x (columns counted from 1; default 1)\n"
    "  --y COL,...      the column(s) of y; several are replicates, averaged (default: after x)\n"
    "  --sd SOURCE      sigma: col:N from column N, const:V, P% of |y|, or replicates (the\n"
    "                   standard deviation of the mean; the default for several y columns)\n"
    "  --x-unit, --to   convert x between nM, uM, mM, M; bar, MPa; C, K\n"
    "  --decimal        the decimal mark, when the content cannot tell\n"
    "  --rows A-B       keep only lines A to B of the file\n"
    "  --thin           keep 50 of more than 50 points, evenly spread by row (else refused)\n"
    "  --map MAP.csv    IN is a 96-well plate export; MAP lists series,well,x; one file per\n"
    "                   series is written, named FILE-SERIES.dat\n"
    "  --force          replace files that exist\n";

// sigmaGiven records an explicit --sd, so that the replicate default is not applied over it.
struct Arguments {
  std::string input, map, output;
  im::ImportChoices choices;
  bool sigmaGiven = false;
  bool force = false;
};

// The text is read as a point-decimal number that must be whole and within 1 to 1e6. "3.0" is
// taken as 3, while "2.5" and "0" are refused. The range is checked before the cast, so the cast
// cannot overflow.
bool parsePositive(std::string_view text, int& value) {
  double number = 0.0;
  if (!im::parseNumber(text, im::DecimalMark::kPoint, number) || number < 1 || number > 1e6 ||
      number != static_cast<int>(number))
    return false;
  value = static_cast<int>(number);
  return true;
}

// False with `error` set when the command line cannot be understood.
bool parseArguments(int argc, const char* const* argv, Arguments& arguments, std::string& error) {
  // argv holds only the words after "import", so i starts at 0. An option that takes a value uses
  // up the following word.
  for (int i = 0; i < argc; ++i) {
    const std::string_view word = argv[i];
    const bool takesValue = word == "--x" || word == "--y" || word == "--sd" || word == "--x-unit" || word == "--to" ||
                            word == "--decimal" || word == "--rows" || word == "--out" || word == "--map";
    if (takesValue && i + 1 >= argc) {
      error = std::string(word) + " needs a value";
      return false;
    }
    const std::string_view value = takesValue ? argv[++i] : "";
    im::ImportChoices& choices = arguments.choices;
    if (word == "--x") {
      if (!parsePositive(value, choices.xColumn)) {
        error = "--x needs a column number from 1";
        return false;
      }
    } else if (word == "--y") {
      // A later --y replaces an earlier one. "2,3,4" gives columns 2, 3 and 4, while an empty
      // piece, as in "2,,3" or "2,", is refused.
      choices.yColumns.clear();
      std::string_view rest = value;
      while (true) {
        const size_t comma = rest.find(',');
        int column = 0;
        if (!parsePositive(rest.substr(0, comma), column)) {
          error = "--y needs column numbers from 1, separated by commas";
          return false;
        }
        choices.yColumns.push_back(column);
        if (comma == std::string_view::npos) break;
        rest = rest.substr(comma + 1);
      }
    } else if (word == "--sd") {
      if (!im::parseSigmaChoice(value, choices.sigma, error)) return false;
      arguments.sigmaGiven = true;
    } else if (word == "--x-unit") {
      choices.fromUnit = value;
    } else if (word == "--to") {
      choices.toUnit = value;
    } else if (word == "--decimal") {
      if (value != "comma" && value != "point") {
        error = "--decimal is comma or point";
        return false;
      }
      choices.decimal = value == "comma" ? im::DecimalMark::kComma : im::DecimalMark::kPoint;
    } else if (word == "--rows") {
      const size_t dash = value.find('-');
      if (dash == std::string_view::npos || !parsePositive(value.substr(0, dash), choices.firstLine) ||
          !parsePositive(value.substr(dash + 1), choices.lastLine)) {
        error = "--rows needs two line numbers, as in --rows 3-40";
        return false;
      }
    } else if (word == "--thin") {
      choices.thin = true;
    } else if (word == "--map") {
      arguments.map = value;
    } else if (word == "--out") {
      arguments.output = value;
    } else if (word == "--force") {
      arguments.force = true;
    } else if (!word.empty() && word[0] != '-' && arguments.input.empty()) {
      arguments.input = word;
    } else {
      error = "unknown argument \"" + std::string(word) + "\"";
      return false;
    }
  }
  // Only the first missing piece is reported. The unit options must be given both or neither.
  if (arguments.input.empty())
    error = "no input file";
  else if (arguments.output.empty())
    error = "no output file (--out FILE.dat)";
  else if (arguments.choices.fromUnit.empty() != arguments.choices.toUnit.empty())
    error = "--x-unit and --to go together";
  return error.empty();
}

bool readWhole(const std::string& path, std::string& text) {
  // The file is read in binary so that line endings reach the importer unchanged. An empty file
  // yields empty text and true.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// FILE.dat and series "S 1" give FILE-S_1.dat beside it.
std::string seriesFile(const std::string& output, const std::string& series) {
  const std::filesystem::path path(output);
  std::filesystem::path named = path;
  // replace_filename keeps the folder part of the output path.
  named.replace_filename(path.stem().string() + "-" + im::fileNamePart(series) + path.extension().string());
  return named.string();
}

// summary is printed after the file is written.
struct Output {
  std::string path;
  std::string text;
  std::string summary;
};

}  // namespace

int runImportCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  // Help is shown only when it is the only word.
  if (argc == 1 && (std::string_view(argv[0]) == "--help" || std::string_view(argv[0]) == "-h")) {
    out << kImportUsage;
    return 0;
  }
  Arguments arguments;
  std::string error;
  if (!parseArguments(argc, argv, arguments, error)) {
    err << "talvor import: " << error << "\n\n" << kImportUsage;
    return 2;
  }
  std::string text, mapText;
  // An empty map path is skipped, so only the input is read in the single-file case.
  for (const auto& [path, into] : {std::pair{&arguments.input, &text}, std::pair{&arguments.map, &mapText}}) {
    if (!path->empty() && !readWhole(*path, *into)) {
      err << "talvor import: cannot read " << *path << "\n";
      return 1;
    }
  }
  im::ImportChoices& choices = arguments.choices;
  const bool plate = !arguments.map.empty();
  // Several y columns, or a plate, default to replicate sigma unless --sd was given.
  if (!arguments.sigmaGiven && (plate || choices.yColumns.size() > 1))
    choices.sigma.source = im::SigmaSource::kReplicates;

  out << "talvor import: " << arguments.input << (plate ? " with the map " + arguments.map : std::string()) << "\n";
  std::vector<Output> outputs;
  std::string failure;
  im::ImportProblem problem = im::ImportProblem::kNone;
  if (plate) {
    const im::PlateResult result = im::importPlate(text, mapText, choices);
    for (const std::string& line : result.report) out << "  " << line << "\n";
    if (!result.ok) {
      failure = result.error;
      problem = result.problem;
    }
    // Outputs are built even when the plate import failed. The failure check below returns before
    // any of them are written.
    for (const im::PlateSeries& series : result.series) {
      out << "  series " << series.name << ":\n";
      for (const std::string& line : series.report) out << "    " << line << "\n";
      outputs.push_back({seriesFile(arguments.output, series.name), im::formatDataFile(series.points),
                         im::describePoints(series.points)});
    }
  } else {
    const im::ImportResult result = im::importTriples(text, choices);
    for (const std::string& line : result.report) out << "  " << line << "\n";
    if (!result.ok) {
      failure = result.error;
      problem = result.problem;
    }
    outputs.push_back({arguments.output, im::formatDataFile(result.points), im::describePoints(result.points)});
  }
  if (!failure.empty()) {
    err << "talvor import: " << (plate ? "" : arguments.input + ": ") << failure << "\n";
    // Each hint follows the kind of problem the import reported.
    if (problem == im::ImportProblem::kDecimalMark) err << "  give --decimal comma or --decimal point\n";
    if (problem == im::ImportProblem::kNoSigma) err << "  give --sd col:N, --sd const:V, --sd P% or --sd replicates\n";
    if (problem == im::ImportProblem::kTooManyPoints) err << "  give --rows A-B or --thin\n";
    err << "talvor import: nothing written\n";
    return 1;
  }
  // Every target is checked before the first is written: a refusal leaves none half done.
  for (const Output& output : outputs) {
    // The error_code form avoids an exception; a path whose status cannot be read counts as
    // absent.
    std::error_code code;
    if (std::filesystem::exists(output.path, code) && !arguments.force) {
      err << "talvor import: " << output.path << " exists; add --force to replace it\n"
          << "talvor import: nothing written\n";
      return 1;
    }
  }
  for (const Output& output : outputs) {
    // Writing stops at the first file replaceFile refuses, printing its message and returning 1.
    if (!replaceFile(output.path, output.text, Durability::kUserFile, error)) {
      err << "talvor import: " << error << "\n";
      return 1;
    }
    out << "wrote " << output.path << ": " << output.summary << "\n";
  }
  return 0;
}

}  // namespace talvor
