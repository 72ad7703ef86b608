#include "kernel/model/data_file_reader.h"

#include <cerrno>
#include <cmath>
#include <fstream>
#include <vector>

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

// Takes numbers from the file in order until `wanted` are read or the file ends; whatever
// follows the last wanted number is never looked at.
ReadResult readNumbers(std::ifstream& in, const std::string& fileName, int experiment, std::size_t wanted,
                       std::vector<float>& numbers, Console& console) {
  std::string text;
  int lineNumber = 0;
  while (numbers.size() < wanted && std::getline(in, text)) {
    ++lineNumber;
    stripCarriageReturn(text);
    for (std::string_view value : splitFreeValues(text)) {
      if (numbers.size() == wanted) break;
      if (value.empty()) continue;
      float number = 0.0f;
      if (!parseFreeReal(value, number)) {
        return notANumber(fileName, experiment, lineNumber, value, console);
      }
      // NaN, infinities and values beyond float range would be fitted as if they were data.
      if (!std::isfinite(number)) {
        return notANumber(fileName, experiment, lineNumber, value, console, kNotFinite);
      }
      numbers.push_back(number);
    }
  }
  if (in.bad()) return cannotOpen(experiment, errno, console);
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

  std::vector<float> numbers;
  const ReadResult result = readNumbers(in, fileName, experiment, 3 * kMaxPoints, numbers, console);
  if (result != ReadResult::kOk) return result;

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
