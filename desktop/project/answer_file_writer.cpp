/*
 * Builds the text lines of the two files the kernel reads, the answer file and the model file,
 * from the project and its master table. answerFileLines walks the experiments in order and writes
 * a header block for each. It then writes one parameter line per applicable master-table row
 * through a local lambda, and the ground-state lines at the end. LogicNumbering turns each row's
 * link pattern (the table's last column) into shared logic numbers and must be asked in rising
 * experiment order, because it only looks back at experiments already numbered. modelFileLines
 * writes counts, scaler, solver, stoichiometry, placeholder rows and one yield line per site.
 */
#include "project/answer_file_writer.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "core/fixed_column.h"
#include "core/format_pattern.h"

namespace talvorgui {

namespace {

// Both fix fields are 16 characters wide, so the logic numbers after them stay in the same columns
// whether or not the row is fixed.
const std::string kNoFix(16, ' ');
const std::string kFix = "fix" + std::string(13, ' ');

// Passes formatPattern a pattern of `width` '@' placeholders, e.g. "@@@" for the three-wide
// element names in the header.
std::string rightAligned(const std::string& text, int width) {
  return formatPattern(text, std::string(static_cast<size_t>(width), '@'));
}

std::string twoDigits(int n) { return formatPattern(static_cast<double>(n), "00"); }

// A row or column outside the table gives an empty string, so callers may ask for fix or pattern
// cells without their own bounds checks.
std::string cell(const MasterTable& table, int row, int col) {
  if (row < 0 || row >= table.rows || col < 0 || col >= table.cols) return {};
  return table.text(row, col);
}

// A pattern is a list of experiment numbers separated by commas (blanks serve as well): with
// twelve experiments "1,12" lists 1 and 12, never 2. A number that names no experiment of the
// project is read digit by digit, as older files were written ("12" for 1 and 2 of two).
bool listsExperiment(const std::string& pattern, int experiment, int nexp) {
  size_t at = 0;
  while ((at = pattern.find_first_of("0123456789", at)) != std::string::npos) {
    // find_first_not_of gives npos when the digits run to the end; the min turns that into the
    // string's size.
    const size_t end = std::min(pattern.find_first_not_of("0123456789", at), pattern.size());
    const std::string digits = pattern.substr(at, end - at);
    // Runs of four or more digits count as 0, so they always take the digit-by-digit reading and
    // stoi never sees a value too large for int.
    const int number = digits.size() < 4 ? std::stoi(digits) : 0;
    // Worked case: pattern "12" with two experiments gives 12, outside 1..2, so the digits are
    // searched and experiment 2 matches; with twelve experiments it is 12 only. Experiments above
    // 9 are never matched digit by digit.
    if (number >= 1 && number <= nexp) {
      if (number == experiment) return true;
    } else if (experiment <= 9 && digits.find(static_cast<char>('0' + experiment)) != std::string::npos) {
      return true;
    }
    at = end;
  }
  return false;
}

// Only these types get the second-variable lines written after each species' free-energy lines.
bool scansCondition(int type) { return type == kFolding || type == kPressure || type == kTemperature; }

const char* secondVariableKind(int type) {
  switch (type) {
    case kFolding:
      return "mslope";
    case kPressure:
      return "deltaV";
    default:
      return "deltaH";
  }
}

// Each keyword is five characters; an unknown type gives five blanks so the ground-state line
// keeps its columns.
const char* typeKeyword(int type) {
  static constexpr std::array<const char*, kExperimentTypeCount> kKeywords{"prot ", "lig1 ", "lig2 ",
                                                                           "fold ", "pres ", "temp "};
  return type >= 0 && type < kExperimentTypeCount ? kKeywords[type] : "     ";
}

// Logic numbers of one file: rows of the master table by experiment.
class LogicNumbering {
 public:
  // given_ is indexed [experiment][row], experiments from 1 and rows 0..rows, with 0 meaning that
  // line has no number yet.
  LogicNumbering(const MasterTable& table, int nexp, int rows)
      : table_(table), nexp_(nexp), given_(static_cast<size_t>(nexp + 1), std::vector<int>(rows + 1, 0)) {}

  // Worked case: row 5 with pattern "1,3": experiment 1 gets a new number, say 1; experiment 2,
  // not listed, gets a new one, 2; experiment 3 is listed and finds experiment 1 listed with a
  // number on row 5, so it takes 1.
  int numberFor(int experiment, int row) {
    const std::string pattern = cell(table_, row, table_.cols - 1);
    int number = 0;
    // The line shares the number of the first listed experiment that has a line of this row;
    // a listed experiment without one (a titration on a second-variable row) is passed over.
    if (listsExperiment(pattern, experiment, nexp_))
      for (int j = 1; j < experiment && number == 0; ++j)
        if (given_[j][row] != 0 && listsExperiment(pattern, j, nexp_)) number = given_[j][row];
    // next_ runs over all rows and experiments of the file, so no two unshared lines get the same
    // number.
    if (number == 0) number = next_++;
    given_[experiment][row] = number;
    return number;
  }

 private:
  const MasterTable& table_;
  int nexp_;
  std::vector<std::vector<int>> given_;
  int next_ = 1;
};

}  // namespace

std::vector<std::string> answerFileLines(const ProjectModel& project, const MasterTable& table,
                                         const AnswerFileNames& names, LogicNumberTable& logicNumbers) {
  const MasterLayout layout = masterLayout(project);
  const int nexp = project.nexp;
  // logicNumbers is emptied first so it ends up holding just this file's lines, in the order they
  // are written.
  logicNumbers.clear();
  LogicNumbering numbering(table, nexp, layout.rows);

  std::vector<std::string> lines;
  lines.push_back(" Total number of experiments = " + std::to_string(nexp));
  std::string header = " -------parameter type-";
  for (const TextBox& name : project.elementNames) header += rightAligned(name.text, 3);
  header += "---logic #---  ---initial value---";
  // The model-file name, padded to 11 characters, is built once and written at the start of every
  // parameter line.
  const std::string modelField = rightAligned(names.modelFile, 11);

  for (int k = 1; k <= nexp; ++k) {
    const ExperimentSetup& setup = project.experiments[k - 1];
    // Experiment k's values sit in column 2k-1 and its fix marks in column 2k; experiment 3 uses
    // columns 5 and 6.
    const int valueCol = 2 * k - 1;
    lines.push_back(" Data type:TIMEGS");
    std::string dataPath = setup.file.text;
    // A name from names.dataFiles replaces the file box; a temp folder then keeps only the file
    // name and puts it under that folder.
    if (k <= static_cast<int>(names.dataFiles.size())) dataPath = names.dataFiles[k - 1];
    if (!names.tempFolder.empty())
      dataPath = (std::filesystem::path(names.tempFolder) / std::filesystem::path(dataPath).filename()).string();
    lines.push_back(" Filename:" + dataPath);
    lines.push_back(header);

    const auto parameterLine = [&](int row, const char* kind) {
      // The number is taken before the line is written, so logicNumbers and the text always agree;
      // it is written twice, in both logic fields.
      const int n = numbering.numberFor(k, row);
      logicNumbers.add(k, n);
      std::string type = kind;
      // The kind is padded or cut to exactly 7 characters.
      type.resize(7, ' ');
      const std::string fix = cell(table, row, valueCol + 1);
      // Any 'F' or 'f' in the fix cell marks the parameter fixed.
      const bool fixed = fix.find_first_of("Ff") != std::string::npos;
      lines.push_back(" " + modelField + " " + type + (fixed ? kFix : kNoFix) + twoDigits(n) + "  " + twoDigits(n) +
                      std::string(7, ' ') + cell(table, row, valueCol));
    };

    int before = 0;  // sites of the free-energy species before s
    // Site j of a species uses odd row 2(before+j)-1 and its second variable the even row below.
    // With species of 2 and 1 sites: deltaG row 1, xsiteG row 3, deltaG row 5, second variables
    // rows 2, 4, 6.
    for (int s = 1; s <= layout.nfe; ++s) {
      const int sites = layout.sites[s];
      for (int j = 1; j <= sites; ++j) parameterLine(2 * (before + j) - 1, j == 1 ? "deltaG" : "xsiteG");
      if (scansCondition(setup.type))
        for (int j = 1; j <= sites; ++j) parameterLine(2 * (before + j), secondVariableKind(setup.type));
      before += sites;
    }
    const int m = layout.freeEnergyRows;
    // Non-fraction observables write an Xval line for every row after the free-energy rows;
    // fraction observables write only Sval and Eval, on the two rows after them.
    if (setup.observable >= 0 && setup.observable < kFirstFractionObservable) {
      for (int r = m + 1; r < layout.rows; ++r) parameterLine(r, "Xval");
    } else {
      parameterLine(m + 1, "Sval");
      parameterLine(m + 2, "Eval");
    }
    lines.push_back(" " + std::string(65, '-'));
  }

  lines.push_back(" grstate parameters follow:");
  for (int k = 1; k <= nexp; ++k) {
    const ExperimentSetup& setup = project.experiments[k - 1];
    // Every concentration, denaturant and pressure value is written through the pattern
    // "0000.000000".
    const auto condition = [&](Condition c) { return formatPattern(setup.conditions[c].text, "0000.000000"); };
    const char* observable =
        setup.observable >= 0 && setup.observable < kObservableCount ? kObservableNames[setup.observable] : "";
    lines.push_back(
        std::string(" ") + observable + " " + twoDigits(leadingInteger(setup.conditions[kXfracSpecies].text)) + " " +
        twoDigits(leadingInteger(setup.conditions[kXfracSite].text)) + " " + typeKeyword(setup.type) + " " +
        condition(kFirstConcentration) + " " + condition(kSecondConcentration) + " " + condition(kThirdConcentration) +
        " " + condition(kDenaturant) + " " + condition(kPressureCondition));
    lines.push_back(" " + formatPattern(setup.conditions[kTemperatureCondition].text, "000.00"));
  }
  return lines;
}

std::vector<std::string> modelFileLines(const ProjectModel& project) {
  // The species count is clamped to 0..kMaxSpecies before it drives the loops below.
  const int nsp = std::clamp(speciesCount(project), 0, kMaxSpecies);
  const int nele = elementCount(project);
  // Scaler entries in list order: nano, micro, milli.
  static constexpr std::array<const char*, 3> kScalerCodes{"9", "6", "3"};
  const std::string stars(75, '*');
  const std::string indent(16, ' ');
  const auto inParentheses = [](const std::string& text, const char* pattern) {
    return "(" + formatPattern(text, pattern) + ")";
  };

  std::vector<std::string> lines;
  lines.push_back("Number of Free Energy Equations:" + std::to_string(freeEnergyCount(project)));
  lines.push_back("Number of Possible Species:" + std::to_string(nsp));
  lines.push_back("Number of Elements:" + std::to_string(nele));
  // Scaler entries 0, 1 and 2 write 9, 6 and 3; any other value leaves the field empty.
  lines.push_back(std::string("Concentration Scaler(3=mM,6=uM,9=nM):") +
                  (project.scaler >= 0 && project.scaler < 3 ? kScalerCodes[project.scaler] : ""));
  // A solver value of 1 writes the second name; every other value writes the first.
  lines.push_back(std::string("Solver:") + kSolverNames[project.solver == 1 ? 1 : 0]);
  lines.push_back(stars);
  for (int i = 1; i <= nsp; ++i) {
    const SpeciesRow& row = project.species[i - 1];
    std::string line = indent + twoDigits(i);
    // All kMaxElements columns are written; elements beyond the project's count get "0".
    for (int e = 0; e < kMaxElements; ++e) line += inParentheses(e < nele ? row.stoich[e].text : "0", "00.00");
    lines.push_back(line + inParentheses(row.sites.text, "00.00"));
  }
  lines.push_back(stars);
  // The second block is constant: three zero fields per species.
  for (int i = 1; i <= nsp; ++i) lines.push_back(indent + twoDigits(i) + "(0.00)(0.00)(0.00)");
  lines.push_back(stars);
  // One yield line per site, each repeating the species' single yield box.
  for (int i = 1; i <= nsp; ++i)
    for (int j = 1; j <= siteCount(project, i); ++j)
      lines.push_back(indent + twoDigits(i) + inParentheses(project.species[i - 1].yield.text, "0.00"));
  return lines;
}

std::string modelFileNameFor(const std::string& answerFileName) {
  const std::string base = std::filesystem::path(answerFileName).filename().string();
  const size_t point = base.find('.');
  if (point == std::string::npos) return {};
  // Worked case: "Project.ans" gives "Projec" plus "m.ans", "Projecm.ans"; "run1.x.ans" gives
  // "run1m.ans".
  return trimmed(base.substr(0, point)).substr(0, 6) + "m.ans";
}

void zeroHiddenConditions(ProjectModel& project) {
  for (int k = 1; k <= project.nexp; ++k) {
    ExperimentSetup& setup = project.experiments[k - 1];
    const auto shown = conditionsShown(setup.type, elementCount(project));
    // Only conditions covered by the shown mask are looked at; the others keep their text.
    for (int c = 0; c < static_cast<int>(shown.size()); ++c)
      if (!shown[c]) setup.conditions[c].text = "0";
  }
}

}  // namespace talvorgui
