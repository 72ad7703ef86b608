#include "kernel/fit/confidence_scan.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "kernel/base/console.h"
#include "kernel/base/fixed_format.h"
#include "kernel/base/run_folder.h"

namespace talvor {
namespace {

constexpr float kRefitDamping = 0.01f;
constexpr float kConfidenceLow = 0.67f;
constexpr float kConfidenceHigh = 0.9772f;
constexpr int kDashes = 47;
constexpr int kValuesPerLine = 5;
constexpr int kCovarianceField = 12;  // the desktop program reads 12 columns every 13
// ln Gamma(1/2) = ln sqrt(pi), and ln 2, as the level computation has always used them.
constexpr float kLnGammaHalf = 0.572365f;
constexpr float kLn2 = 0.6931472f;
// The densest grid (n = 1, p = 0.9772) needs under 10^4 steps; the bound only stops a runaway
// sum that rounding keeps below p.
constexpr int kMaxIntegrationSteps = 10000000;

std::string rightAligned(const std::string& text, int width) {
  return text.size() >= static_cast<size_t>(width) ? text : blanks(width - static_cast<int>(text.size())) + text;
}

// The most significant digits that fit the covariance file's 12-column fields with the leading
// zero kept (.125 is a number to few readers).
std::string covarianceNumber(float value) {
  for (int digits = 7; digits > 1; --digits) {
    const std::string s = formatG(value, kCovarianceField, digits);
    const size_t first = s.find_first_not_of(" -");
    if (s.find('*') == std::string::npos && (first == std::string::npos || s[first] != '.')) return s;
  }
  return formatG(value, kCovarianceField, 1);
}

}  // namespace

void writeScanPoint(const KernelState& state, const FitState& fit, ConfidenceScan& scan, int current) {
  const ConfidenceInterval& interval = scan.interval[current];
  // Value in columns 34..48 and chi-square in 49..63, where the desktop program reads them.
  scan.confidence << ' ' << formatA(state.parameters.descriptor[interval.field], kDescriptorWidth) << "  "
                  << rightAligned(listReal(state.parameters.value[interval.logic]), 15)
                  << rightAligned(listReal(fit.chiSquare), 15) << '\n';
  const int n = state.parameters.count;
  for (int j = 1; j <= n; ++j) {
    scan.covariance << covarianceNumber(state.parameters.value[j]);
    scan.covariance << ((j % kValuesPerLine == 0 || j == n) ? "\n" : " ");
  }
}

void closeScanInterval(const KernelState& state, ConfidenceScan& scan, int current) {
  scan.confidence << std::string(kDashes, '-') << '\n';
  scan.covariance << " Confidence interval on parameter = "
                  << formatA(state.parameters.descriptor[scan.interval[current].logic], kDescriptorWidth) << '\n';
}

void finishScan(ConfidenceScan& scan, Console& console) {
  console.line(ListLine() << "Confidence interval analysis complete.");
  console.line(" See confidence interval file = " + formatA(scan.confidenceName, kAnswerFileNameWidth));
  scan.confidence.close();
  console.line(" See covariance parameter file = " + formatA(scan.covarianceName, kAnswerFileNameWidth));
  scan.covariance.close();
}

std::vector<float> scanGrid(const ConfidenceInterval& interval) {
  // The same float sums as the record step: each value is the previous one plus the step.
  std::vector<float> grid{interval.lower};
  for (float next = interval.lower + interval.step; next < interval.upper; next += interval.step) {
    if (!(next > grid.back())) break;  // refused when read; never loop on a grid that stands still
    grid.push_back(next);
  }
  return grid;
}

bool gridCanAdvance(float lower, float upper, float step) {
  if (!std::isfinite(lower) || !std::isfinite(upper) || !std::isfinite(step) || !(step > 0.0f)) return false;
  if (!(lower < upper)) return true;  // one point, at lower
  // Float spacing grows with magnitude: the grid is coarsest at its largest value.
  const float largest = std::max(std::fabs(lower), std::fabs(std::nextafter(upper, lower)));
  return step >= std::nextafter(largest, std::numeric_limits<float>::infinity()) - largest;
}

namespace {

void startRefit(FitState& fit) {
  fit.iteration = 1;
  fit.flamde = kRefitDamping;
}

}  // namespace

float chiSquareLevel(float confidence, float chiMin, int degreesOfFreedom, Console& console) {
  if (confidence < 0.5f) {
    console.line(ListLine() << "Confidence interval must be greater than 0.5.");
    return 0.0f;
  }
  if (!(confidence < 1.0f)) {
    console.line(ListLine() << "Confidence interval must be less than 1.");
    return 0.0f;
  }
  const int n = degreesOfFreedom < 1 ? 1 : degreesOfFreedom;
  const float nf = static_cast<float>(n);
  // ln Gamma(n) = ln (n-1)!, and ln Gamma(n/2): (n/2 - 1)! for even n; for odd n
  // Gamma(n/2) = sqrt(pi) (1 3 5 ... (n-2)) / 2^((n-1)/2).
  float lgn = 0.0f;
  for (int k = 2; k <= n - 1; ++k) lgn += std::log(static_cast<float>(k));
  float lgh = 0.0f;
  if (n % 2 == 0) {
    for (int k = 2; k <= n / 2 - 1; ++k) lgh += std::log(static_cast<float>(k));
  } else {
    lgh = kLnGammaHalf;
    for (int k = 3; k <= n - 2; k += 2) lgh += std::log(static_cast<float>(k));
    lgh -= static_cast<float>((n - 1) / 2) * kLn2;
  }
  // F(n, n) density: Gamma(n) / Gamma(n/2)^2 n^n x^(n/2 - 1) / (n + n x)^n; half its mass lies
  // below 1, so the integration starts there at 0.5.
  const float c = lgn - 2.0f * lgh + nf * std::log(nf);
  const float h = 0.1f / nf + 0.001f;
  float x = 1.0f;
  float cumulative = 0.5f;
  for (int step = 0; step < kMaxIntegrationSteps && !(cumulative > confidence); ++step) {
    const float xm = x + h / 2.0f;
    const float density = std::exp(c + (nf / 2.0f - 1.0f) * std::log(xm) - nf * std::log(nf + nf * xm));
    x += h;
    cumulative += density * h;
  }
  return x * chiMin;
}

bool openScanFiles(const KernelState& state, ConfidenceScan& scan, const std::string& confidenceFile,
                   const std::string& covarianceFile, Console& console) {
  scan.best = state.parameters.value;
  scan.confidenceName = confidenceFile;
  scan.covarianceName = covarianceFile;
  scan.confidence.close();
  scan.covariance.close();
  // A scan that ends early must not leave the previous scan's points to be plotted as its own.
  for (const std::string* name : {&confidenceFile, &covarianceFile}) {
    std::error_code error;
    if (const std::string path = inRunFolder(state.folder, *name); std::filesystem::is_regular_file(path, error))
      std::filesystem::remove(path, error);
  }
  for (auto [stream, name] :
       {std::pair{&scan.confidence, &confidenceFile}, std::pair{&scan.covariance, &covarianceFile}}) {
    errno = 0;
    stream->open(inRunFolder(state.folder, *name), std::ios::out | std::ios::trunc);
    if (!*stream) {
      const int error = errno;
      console.errorLine(ListLine() << "Error in opening confidence interval result file.");
      console.errorLine(ListLine() << "Error # = " << error);
      console.errorLine(" Filename = " + formatA(*name, kAnswerFileNameWidth));
      scan.confidence.close();
      return false;
    }
  }
  for (int j = 1; j <= state.parameters.count; ++j)
    scan.covariance << " column " << formatI(j, 3) << " = " << formatA(state.parameters.descriptor[j], kDescriptorWidth)
                    << '\n';
  return true;
}

void setScanLevels(ConfidenceScan& scan, const FitState& fit, Console& console) {
  scan.x67 = chiSquareLevel(kConfidenceLow, fit.chiSquare, fit.degreesOfFreedom, console);
  scan.x98 = chiSquareLevel(kConfidenceHigh, fit.chiSquare, fit.degreesOfFreedom, console);
}

void startScan(KernelState& state, FitState& fit, ConfidenceScan& scan, Console& console) {
  console.line(ListLine() << "RIGOROUS ERROR ANALYSIS IN PROGRESS...");
  scan.current = 1;
  const ConfidenceInterval& first = scan.interval[1];
  state.parameters.value[first.logic] = first.lower;
  scan.covariance << std::string(kDashes, '-') << '\n';
  startRefit(fit);
  fit.heldLogic = first.logic;
}

ScanStep RIGINTRecord(KernelState& state, FitState& fit, ConfidenceScan& scan, Console& console, bool stop) {
  startRefit(fit);
  writeScanPoint(state, fit, scan, scan.current);
  const ConfidenceInterval& interval = scan.interval[scan.current];
  const int held = interval.logic;
  auto& p = state.parameters.value;
  for (int j = 1; j <= state.parameters.count; ++j)
    if (j != held) p[j] = scan.best[j];

  const float next = p[held] + interval.step;
  console.line(ListLine() << "Current value = " << next << "  Target = " << interval.upper << scan.current);
  if (!stop && next < interval.upper) {
    p[held] = next;
    return ScanStep::kRefit;
  }

  closeScanInterval(state, scan, scan.current);
  p[held] = scan.best[held];
  ++scan.current;
  if (!stop && scan.current <= scan.count) {
    const ConfidenceInterval& following = scan.interval[scan.current];
    p[following.logic] = following.lower;
    fit.heldLogic = following.logic;
    return ScanStep::kRefit;
  }

  fit.heldLogic = 0;
  if (stop) {
    console.line(ListLine() << "Confidence interval analysis stopped on request.");
    console.line(" See confidence interval file = " + formatA(scan.confidenceName, kAnswerFileNameWidth));
    scan.confidence.close();
    console.line(" See covariance parameter file = " + formatA(scan.covarianceName, kAnswerFileNameWidth));
    scan.covariance.close();
  } else {
    finishScan(scan, console);
  }
  return ScanStep::kComplete;
}

}  // namespace talvor
