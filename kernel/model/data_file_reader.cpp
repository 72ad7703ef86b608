#include "kernel/model/data_file_reader.h"

#include <cerrno>
#include <cmath>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "import/delimited_text.h"
#include "kernel/base/fixed_format.h"
#include "kernel/base/run_folder.h"
#include "kernel/model/charreal.h"

namespace talvor {

namespace {

ReadResult cannotOpen(int experiment, int error, Console& console) {
  console.errorLine((ListLine() << "Error on data file # " << experiment << " open. ").str());
  console.errorLine((ListLine() << "Make sure file exists. ").str());
  console.errorLine((ListLine() << "Error type = " << error).str());
  console.pause();
  return ReadResult::kFailed;
}

constexpr const char* kNotFinite = "not a finite number: ";

ReadResult notANumber(const std::string& fileName, int experiment, int lineNumber, std::string_view value,
                      Console& console, const char* what = "not a number: ") {
  console.errorLine((ListLine() << "Fatal input error in data file " << fileName << " of experiment # " << experiment
                                << ", line # " << lineNumber << ": " << what << value)
                        .str());
  console.pause();
  return ReadResult::kFailed;
}


// Takes numbers from the lines in order until `wanted` are read or the lines end; whatever
// follows the last wanted number is not parsed. `available` is the count of numbers in all the
// lines, so that a file holding more than is read can be reported.
ReadResult readNumbers(const std::vector<std::string>& lines, const std::string& fileName, int experiment,
                       std::size_t wanted, std::vector<float>& numbers, std::size_t& available, Console& console) {
  available = 0;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    for (std::string_view value : splitFreeValues(lines[index])) {
      if (value.empty()) continue;
      if (numbers.size() == wanted) {
        float ignored = 0.0f;
        if (parseFreeReal(value, ignored)) ++available;
        continue;
      }
      const int lineNumber = static_cast<int>(index) + 1;
      float number = 0.0f;
      if (!parseFreeReal(value, number)) {
        return notANumber(fileName, experiment, lineNumber, value, console);
      }
      // NaN, infinities and values beyond float range would be fitted as if they were data.
      if (!std::isfinite(number)) {
        return notANumber(fileName, experiment, lineNumber, value, console, kNotFinite);
      }
      numbers.push_back(number);
      ++available;
    }
  }
  return ReadResult::kOk;
}

ReadResult readAbscissas(std::ifstream& in, const std::string& fileName, int experiment, CurveData& curve,
                         Console& console) {
  std::string text;
  int lineNumber = 0;
  int count = 0;
  while (count < kMaxPoints && std::getline(in, text)) {
    ++lineNumber;
    stripCarriageReturn(text);
    for (std::string_view value : splitFreeValues(text)) {
      if (value.empty()) continue;
      float x = 0.0f;
      if (!parseFreeReal(value, x)) {
        return notANumber(fileName, experiment, lineNumber, value, console);
      }
      if (!std::isfinite(x)) {
        return notANumber(fileName, experiment, lineNumber, value, console, kNotFinite);
      }
      curve.points[++count].x = x;
      break;
    }
  }
  if (in.bad()) return cannotOpen(experiment, errno, console);
  curve.lastPoint = count;
  return ReadResult::kOk;
}

}  // namespace

int decimalCommaLine(const std::vector<std::string>& lines) {
  // Whether commas stand between digits as decimal marks is the import reader's one rule; the
  // kernel refuses only what it would otherwise misread: files with no decimal point whose every
  // line becomes one point of three numbers when the commas are read as decimal marks.
  std::string whole;
  for (const std::string& text : lines) whole += text + '\n';
  const import::DecimalCommaFinding finding = import::findDecimalCommas(whole);
  if (!finding.decimalCommas) return 0;
  for (const std::string& text : lines) {
    if (text.find('.') != std::string::npos) return 0;
    std::string pointed = text;
    for (char& c : pointed)
      if (c == ',') c = '.';
    // Read with decimal marks, the line must be one point: exactly three numbers.
    int count = 0;
    for (std::string_view value : splitFreeValues(pointed)) {
      float number = 0.0f;
      if (value.empty() || !parseFreeReal(value, number)) return 0;
      ++count;
    }
    if (count != 0 && count != 3) return 0;
  }
  return finding.line;
}

ReadResult readExperimentData(int experiment, int timeDomainIndex, const std::string& dataType,
                              const std::string& fileName, bool simulation, CurveData& curve, Console& console,
                              const std::string& folder) {
  curve = CurveData{};
  if (simulation && dataType != "TIMEGS") return ReadResult::kOk;
  if (simulation) {
    console.line(" ");
    console.line((ListLine() << "Enter simulation parameters for curve # " << experiment).str());
    console.line(" ");
  }

  errno = 0;
  std::ifstream in(inRunFolder(folder, fileName));
  if (!in) return cannotOpen(experiment, errno, console);
  if (simulation) {
    const ReadResult result = readAbscissas(in, fileName, experiment, curve, console);
    if (result != ReadResult::kOk) curve = CurveData{};
    return result;
  }

  std::vector<std::string> lines;
  for (std::string text; std::getline(in, text);) {
    stripCarriageReturn(text);
    lines.push_back(std::move(text));
  }
  if (in.bad()) return cannotOpen(experiment, errno, console);
  // Commas separate numbers; a spreadsheet that writes decimal commas would otherwise double the
  // points and fit nonsense.
  if (const int line = decimalCommaLine(lines); line != 0) {
    console.errorLine((ListLine() << "Fatal input error in data file " << fileName << " of experiment # " << experiment
                                  << ", line # " << line
                                  << ": decimal commas? No number has a decimal point and every line reads as "
                                     "three numbers when commas are taken as decimal marks; write numbers with "
                                     "decimal points")
                          .str());
    console.pause();
    return ReadResult::kFailed;
  }

  std::vector<float> numbers;
  std::size_t available = 0;
  const ReadResult result = readNumbers(lines, fileName, experiment, 3 * kMaxPoints, numbers, available, console);
  if (result != ReadResult::kOk) return result;
  if (available / 3 > kMaxPoints) {
    console.line((ListLine() << "Data file " << fileName << " holds " << static_cast<long long>(available / 3)
                             << " points; only the first " << kMaxPoints << " are read.")
                     .str());
  }

  const int count = static_cast<int>(numbers.size() / 3);
  for (int i = 1; i <= count; ++i) {
    const float sigma = numbers[3 * i - 1];
    const float weight = 1.0f / (sigma * sigma);
    // A zero (or underflowing) standard deviation would give one point all the weight of the fit.
    if (!std::isfinite(weight)) {
      console.errorLine((ListLine() << "Fatal input error in data file " << fileName
                                    << ": standard deviation 0 (infinite weight) at point # " << i
                                    << " of experiment # " << experiment)
                            .str());
      console.pause();
      curve = CurveData{};
      return ReadResult::kFailed;
    }
    curve.points[i] = DataPoint{numbers[3 * i - 3], numbers[3 * i - 2], weight};
  }
  curve.lastPoint = count;
  console.line((ListLine() << "Read in ground-state globals file # " << timeDomainIndex).str());
  return ReadResult::kOk;
}

}  // namespace talvor
