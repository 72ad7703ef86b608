/*
 * Prepares the simulation grid from the project's experiments and turns one grid row into an
 * abscissa file. setUpSimulationGrid sizes the rows and lays each type's defaults over them, and
 * formatSimulationCell normalises what the panel commits. createAbscissaFile asks before replacing
 * a file, gets the values from abscissaLines and writes them one a line.
 */
#include "project/simulation_grid.h"

#include <cmath>
#include <optional>

#include "core/fixed_column.h"
#include "core/format_pattern.h"
#include "core/text_file.h"

namespace talvorgui {

namespace {

// The number is narrowed to float, the precision abscissaLines computes in; unreadable text gives
// nullopt, which abscissaLines reports as kUnreadable.
std::optional<float> readFloat(const std::string& text) {
  const std::optional<double> value = parseNumber(text);
  if (!value) return std::nullopt;
  return static_cast<float>(*value);
}

bool isTitration(int type) { return type >= kTitrationFirst && type <= kTitrationThird; }

}  // namespace

void setUpSimulationGrid(SimulationGrid& grid, const ProjectModel& project) {
  // std::max keeps a negative nexp from turning into a huge size; resize keeps existing rows, so
  // texts the defaults below don't touch (start and end outside folding) survive a set-up.
  grid.rows.resize(static_cast<size_t>(std::max(0, project.nexp)));
  for (int k = 1; k <= project.nexp; ++k) {
    SimulationRow& row = grid.rows[k - 1];
    const ExperimentSetup& setup = project.experiments[k - 1];
    if (project.loaded) {
      const std::string file = std::filesystem::path(setup.file.text).filename().string();
      // The file name loses its last four characters, taken as the extension: "run1.dat" gives
      // "run1", and a name of four characters or fewer gives an empty name.
      row.name = trimmed(file.size() > 4 ? file.substr(0, file.size() - 4) : std::string());
    }
    row.deltaGrey = isTitration(setup.type);
    switch (setup.type) {
      case kTitrationFirst:
      case kTitrationSecond:
      case kTitrationThird:
        row.delta = "N/A";
        break;
      case kFolding:
        row.start = "0";
        row.end = "10";
        row.delta = "0.2";
        break;
      case kPressure:
        row.delta = "100";
        break;
      case kTemperature:
        row.delta = "2";
        break;
      default:
        break;
    }
  }
}

std::string formatSimulationCell(int column, const std::string& text) {
  switch (column) {
    case 1:
      return formatPattern(text, "@@@@@@@@@@@@@");
    case 2:
    case 3:
      return formatPattern(text, "#####0.0#####");
    case 4:
      return formatPattern(text, "###0.0##");
    default:
      return text;
  }
}

AbscissaStatus abscissaLines(int type, const SimulationRow& row, std::vector<std::string>& lines) {
  lines.clear();
  const std::optional<float> start = readFloat(row.start);
  const std::optional<float> end = readFloat(row.end);
  if (!start || !end) return AbscissaStatus::kUnreadable;
  if (isTitration(type)) {
    // Ten points a decade: each value 10^(1/10) = 1.258925 times the one before.
    lines.push_back(formatPattern(static_cast<double>(*start), "#####0.0######"));
    // From a zero start every power would stay zero, so only the start line is returned.
    if (*start == 0.0f) return AbscissaStatus::kZeroStart;
    for (int j = 2; j <= kMaxAbscissaValues; ++j) {
      const float x = *start * std::pow(1.258925f, static_cast<float>(j - 1));
      if (x > *end) break;
      lines.push_back(formatPattern(static_cast<double>(x), "#####0.0######"));
    }
    return AbscissaStatus::kOk;
  }
  const std::optional<float> delta = readFloat(row.delta);
  if (!delta) return AbscissaStatus::kUnreadable;
  for (int j = 1; j <= kMaxAbscissaValues; ++j) {
    // Each x is start plus a multiple of delta rather than a running sum, so rounding doesn't
    // build up; a start above end gives no lines, and a zero delta repeats start
    // kMaxAbscissaValues times.
    const float x = *start + static_cast<float>(j - 1) * *delta;
    if (x > *end) break;
    lines.push_back(formatPattern(static_cast<double>(x), "#####0.0###"));
  }
  return AbscissaStatus::kOk;
}

CreateOutcome createAbscissaFile(const std::filesystem::path& path, int type, const SimulationRow& row,
                                 bool alwaysOverwrite, const SavePrompts& prompts) {
  std::error_code error;
  if (!alwaysOverwrite && std::filesystem::exists(path, error) &&
      !prompts.askYesNo("Experiment File exists! Replace file?"))
    return CreateOutcome::kDeclined;
  std::vector<std::string> lines;
  const AbscissaStatus status = abscissaLines(type, row, lines);
  if (status == AbscissaStatus::kUnreadable) return CreateOutcome::kUnreadable;
  // A zero start still writes its one start line after the message; only an unreadable value
  // writes nothing.
  if (status == AbscissaStatus::kZeroStart) prompts.message("A starting value of zero is not allowed!");
  return writeTextLines(path, lines) ? CreateOutcome::kWritten : CreateOutcome::kFailed;
}

}  // namespace talvorgui
