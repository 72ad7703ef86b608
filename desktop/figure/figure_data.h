#pragma once
// What a print figure shows, read from the result files beside an answer file: the data with
// their standard deviations, the fit and residuals at the data (curve file), the smooth model
// and the species fractions (model-curve file). Widget-free: the plot is built from it, the CSV
// export writes it, and tests read it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "results/fit_summary_reader.h"

namespace talvorgui {

struct FigureColumn {
  std::string name;  // "P:P1L1": element P in species P1L1; "state:A" for a two-state model
  std::vector<double> values;
};

struct FigureExperiment {
  int number = 0;        // the experiment's number in the answer file
  std::string dataFile;  // as the model-curve file names it
  std::string label;     // legend text: the data file's name without its folder
  std::string type;      // prot, lig1, lig2, fold, pres, temp
  std::string observable;
  std::string unit;  // mM, uM, nM or M, as the kernel writes it
  // Data, one entry per point.
  std::vector<double> x, y, sigma, fit, residual;
  bool hasSigma = false;  // every sigma came from the data file and is above 0
  // The model curve.
  std::vector<double> curveX, curveSignal;
  std::vector<FigureColumn> fractions;
};

struct FigureData {
  std::vector<FigureExperiment> experiments;
};

// Reads `<base>.crv` and `<base>.tmp` beside the answer file and the standard deviations from
// the data files its "Filename:" lines name (relative names from the answer file's folder).
// False with `error` naming the file and the cause when a result file is missing or unreadable;
// a data file that cannot be read only leaves that experiment without error bars.
bool readFigureData(const std::filesystem::path& answerFile, FigureData& data, std::string& error);

// The blocks of a model-curve file. False with `error` (naming `fileName` and the line) when
// the text is not one.
bool parseModelCurves(const std::vector<std::string>& lines, const std::string& fileName, FigureData& data,
                      std::string& error);

// The elements whose fractions the curve holds, in column order ("P", "L"; "state").
std::vector<std::string> fractionElements(const FigureExperiment& experiment);
// The element the experiment's observable weighs (obspr and xfrac the first, obsl1 and xfrl1 the
// second, obsl2 and xfrl2 the third), or the first present.
std::string observedElement(const FigureExperiment& experiment);

// Tick step of a linear axis over [low, high]: 1, 2 or 5 times a power of ten, giving at least
// `minimumTicks` and as few as possible above it.
double roundTickStep(double low, double high, int minimumTicks = 4);
// A tick value as text with the decimals its step needs and no more ("0.5", "1200", "-0.02").
std::string tickText(double value, double step);

// The axis range for values from `low` to `high`: 5 % more on each side; a zero span gets a
// small symmetric range around the value (0.001 of its size, or 0.001 when it is 0).
void paddedRange(double& low, double& high);

// True when the experiments' abscissae want a log axis: titrations whose positive abscissae span
// more than a decade.
bool wantsLogAxis(const std::vector<const FigureExperiment*>& experiments);

// Axis titles with units written for print ("Total L (µM)", "Denaturant (M)").
std::string xAxisTitle(const FigureExperiment& experiment, const std::vector<std::string>& elementNames);
std::string yAxisTitle(const FigureExperiment& experiment);
std::string printUnit(const std::string& unit);

// The plotted numbers for re-plotting elsewhere: per experiment a block of data rows (x, y,
// sigma, fit, residual) and a block of curve rows (x, signal, fractions), comma-separated with
// "." as decimal point.
std::vector<std::string> figureCsvLines(const FigureData& data, const std::vector<int>& experiments);

// The chi-square profile of one parameter scanned for confidence limits.
struct ProfileFigure {
  int logic = 0;
  std::string descriptor;  // from the fit summary, trimmed
  std::string kind;        // deltaG, xsiteG, mslope, deltaV, deltaH, Xval, Sval, Eval
  std::vector<double> value, chi;
  std::optional<double> fittedValue, fittedChi;
  std::vector<ConfidenceLimitRow> levels;  // one per confidence level, with the limits found
};

// The axis title of the scanned parameter ("ΔG, logic # 1 (kcal/mol)").
std::string profileAxisTitle(const ProfileFigure& profile);

// The profiles of the last scan: `<base>.con` with the scanned logic numbers, levels, limits and
// fitted values of `<base>.json`. False with `error` naming the missing or unreadable file.
bool readProfiles(const std::filesystem::path& answerFile, std::vector<ProfileFigure>& profiles, std::string& error);

}  // namespace talvorgui
