#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvorgui {

// The kernel's fit summary beside the result file (base + ".json") and the confidence limits
// beside the confidence file (base + ".lim"). Both are newer than the fixed-column result files:
// an older kernel writes neither, so a missing file is an ordinary outcome, not an error.
// Numbers the kernel could not form are null in the JSON and stay empty here.

struct SummaryParameterRow {
  int logic = 0;
  std::string descriptor;
  std::string kind;  // deltaG, xsiteG, mslope, deltaV, deltaH, Xval, Sval, Eval; empty when unknown
  bool fixed = false;
  std::optional<double> value;
  std::vector<int> experiments;
  std::optional<double> standardError;        // from the data's standard deviations alone
  std::optional<double> standardErrorScaled;  // times the square root of the reported chi-square
};

struct SummaryConstantRow {
  int logic = 0;
  int experiment = 0;
  int species = 0;
  std::optional<double> units;  // n, the species' total number of element units
  std::optional<double> temperature;
  std::optional<double> k;       // (mol/L)^(1-n)
  std::optional<double> kUnit;   // in the model's concentration unit
  std::string unit;              // unit of kUnit, e.g. "uM^-1"
  std::optional<double> kdUnit;  // 1 / kUnit, for species of two units only
  std::optional<double> kError;
  std::optional<double> kUnitError;
  std::optional<double> kdUnitError;
};

// One end of a confidence interval: where the chi-square profile crosses a level.
struct LimitBound {
  enum class Kind {
    kValue,       // crossed inside the scanned range
    kNotReached,  // the profile stays below the level up to that end of the range
    kNone,        // no crossing to report (the profile lies above the level)
  };
  Kind kind = Kind::kNone;
  double value = 0.0;
};

struct ConfidenceLimitRow {
  int logic = 0;
  double p = 0.0;      // confidence: 0.67 or 0.9772, or 0.6827 or 0.95 for the standard limits
  std::string sigma;   // empty for the specified levels; "estimated" or "known" for the standard ones
  double level = 0.0;  // chi-square level of that confidence
  LimitBound lower;
  LimitBound upper;
  // The scan's grid was too coarse to place the crossing.
  bool lowerCoarse = false;
  bool upperCoarse = false;
};

// A grid point of a confidence scan whose refit failed: the scanned logic number and the grid
// value(s) it was held at.
struct FailedScanPoint {
  int logic = 0;
  std::vector<double> values;
};

struct FitSummaryFile {
  std::string answerFile;
  std::string end;  // how the fit ended, e.g. "converged"
  std::optional<double> chiSquare;
  int degreesOfFreedom = 0;
  // Whether the fit sits at a minimum, and why not; absent from summaries of older kernels.
  std::optional<bool> converged;
  std::string endDetail;
  std::optional<int> degreesOfFreedomFree;  // points - free parameters
  std::optional<double> chiSquareFree;
  std::vector<SummaryParameterRow> parameters;
  std::vector<int> correlationOrder;
  std::vector<std::vector<double>> correlation;
  std::vector<SummaryConstantRow> constants;
  std::vector<ConfidenceLimitRow> limits;         // only after a confidence scan
  std::vector<ConfidenceLimitRow> profileLimits;  // the standard levels, after a scan
  bool scanStopped = false;                       // the scan was stopped before its end
  std::vector<FailedScanPoint> scanFailedPoints;
};

enum class SummaryReadStatus { kRead, kMissing, kInvalid };

struct SummaryRead {
  SummaryReadStatus status = SummaryReadStatus::kMissing;
  std::string message;  // names the file and the field (or line) when invalid
};

// The fit summary from JSON text; `fileName` only names the file in messages.
SummaryRead parseFitSummary(std::string_view json, const std::string& fileName, FitSummaryFile& out);
SummaryRead readFitSummary(const std::filesystem::path& file, FitSummaryFile& out);

// The limits file: per line a logic number, p, the level, the lower and the upper bound,
// blank-separated; a bound is a number, the two words "not reached", or "none". Then, where the
// kernel writes them, a mark for each bound ("coarse" or "fine") and, on the lines of the
// standard limits, the basis ("estimated" or "known"). Blank lines are skipped; LF and CR LF
// both end a line. A scan stopped before its end closes the file with a line "stopped", which is
// no row; `stopped` (when given) tells whether it did.
SummaryRead parseConfidenceLimits(const std::vector<std::string>& lines, const std::string& fileName,
                                  std::vector<ConfidenceLimitRow>& out, bool* stopped = nullptr);
SummaryRead readConfidenceLimits(const std::filesystem::path& file, std::vector<ConfidenceLimitRow>& out,
                                 bool* stopped = nullptr);

// Display texts, independent of the process locale: `digits` significant digits, and "" for a
// number the kernel could not form.
std::string significantText(const std::optional<double>& value, int digits = 6);
// A bound as the user reads it: its number, "not reached" or "none".
std::string boundText(const LimitBound& bound);
// The unit of a dissociation constant, the inverse of the association constant's ("uM^-1"
// gives "uM"); empty when the association unit is not a plain inverse.
std::string inverseUnit(const std::string& unit);
// The lines stating the limits of one logic number, one per confidence level, each bound with no
// more decimals than a grid of `step` supports (a tenth of the step, the step itself for a
// coarse bound; full digits when step is 0) and "(coarse)" after a coarse one; empty when the
// file holds none for it.
std::string confidenceLimitsText(const std::vector<ConfidenceLimitRow>& limits, int logic, double step = 0.0);
// A bound with `decimals` decimals.
std::string boundText(const LimitBound& bound, int decimals);

}  // namespace talvorgui
