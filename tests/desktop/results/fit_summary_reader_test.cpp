// The fit summary and confidence-limit readers against files the kernel wrote for the
// two-titrations example (an analysis, and a scan of both fitted parameters), fixtures with one
// defect each, and the real kernel library run in a scratch folder.

#include "results/fit_summary_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "core/fixed_column.h"
#include "core/text_file.h"
#include "kernel_folder.h"
#include "results/confidence_scan.h"
#include "results/result_transfer.h"

using namespace talvorgui;

namespace {

const std::filesystem::path kFixtures = std::filesystem::path(TALVOR_SOURCE_DIR) / "tests/desktop/results/fixtures";

// kcal/mol per (R T) at 1 K, the solver's standard-potential constant.
constexpr double kInverseGasConstant = 503.2206;

bool readWholeFile(const std::filesystem::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return static_cast<bool>(in) || in.eof();
}

FitSummaryFile summaryOf(const std::string& name) {
  FitSummaryFile summary;
  const SummaryRead read = readFitSummary(kFixtures / name, summary);
  EXPECT_EQ(read.status, SummaryReadStatus::kRead) << read.message;
  return summary;
}

std::vector<ConfidenceLimitRow> limitsOf(const std::string& name) {
  std::vector<ConfidenceLimitRow> limits;
  const SummaryRead read = readConfidenceLimits(kFixtures / name, limits);
  EXPECT_EQ(read.status, SummaryReadStatus::kRead) << read.message;
  return limits;
}

void expectSameBound(const LimitBound& a, const LimitBound& b, const std::string& where) {
  EXPECT_EQ(a.kind, b.kind) << where;
  if (a.kind == LimitBound::Kind::kValue) {
    EXPECT_NEAR(a.value, b.value, 1e-9 * std::abs(b.value)) << where;
  }
}

}  // namespace

TEST(FitSummaryReader, AgreesWithTheResultFileAndTheFreeEnergy) {
  const FitSummaryFile summary = summaryOf("two-titrations.json");
  EXPECT_EQ(summary.answerFile, "t.ans");
  EXPECT_EQ(summary.end, "no improvement");
  EXPECT_TRUE(summary.limits.empty());

  // The counts and the chi-square the result file of the same run reports.
  std::vector<std::string> res;
  ASSERT_TRUE(readTextLines(kFixtures / "two-titrations.res", res));
  ASSERT_TRUE(summary.chiSquare);
  EXPECT_NEAR(*summary.chiSquare, leadingNumber(fieldAt(res[1], 19, 17)), 1e-7);
  EXPECT_EQ(summary.degreesOfFreedom, leadingInteger(fieldAt(res[7], 29, 20)));

  ASSERT_EQ(summary.parameters.size(), size_t{4});
  for (const SummaryParameterRow& p : summary.parameters) {
    EXPECT_EQ(p.experiments, (std::vector<int>{1, 2})) << p.logic;
    // A fixed parameter has no error; a free one its error scaled by the root of the chi-square.
    EXPECT_EQ(p.fixed, !p.standardError.has_value()) << p.logic;
    if (p.standardError) {
      EXPECT_NEAR(*p.standardErrorScaled, *p.standardError * std::sqrt(*summary.chiSquare), 1e-9) << p.logic;
    }
  }
  const SummaryParameterRow& deltaG = summary.parameters[0];
  EXPECT_EQ(deltaG.descriptor, "bindm.ans deltaG");
  EXPECT_EQ(deltaG.kind, "deltaG");
  EXPECT_EQ(summary.parameters[2].descriptor, "bindm.ans Xval   fix");

  ASSERT_EQ(summary.correlationOrder, (std::vector<int>{1, 2}));
  ASSERT_EQ(summary.correlation.size(), size_t{2});
  EXPECT_EQ(summary.correlation[0][0], 1.0);
  EXPECT_EQ(summary.correlation[0][1], summary.correlation[1][0]);
  EXPECT_LT(std::abs(summary.correlation[0][1]), 1.0);

  // PL from P + L in uM: K = exp(deltaG / (R T)) per mol/L, times 10^-6 per uM; Kd its inverse;
  // the error through dK/dG = K / (R T).
  ASSERT_EQ(summary.constants.size(), size_t{2});
  for (const SummaryConstantRow& c : summary.constants) {
    EXPECT_EQ(c.logic, 1);
    EXPECT_EQ(c.unit, "uM^-1");
    EXPECT_EQ(*c.units, 2.0);
    const double perRT = kInverseGasConstant / *c.temperature;
    const double kUnit = std::exp(*deltaG.value * perRT) * 1e-6;
    EXPECT_NEAR(*c.kUnit, kUnit, 1e-5 * kUnit);
    EXPECT_NEAR(*c.kdUnit, 1.0 / kUnit, 1e-5 / kUnit);
    EXPECT_NEAR(*c.kUnitError, kUnit * perRT * *deltaG.standardError, 1e-4 * *c.kUnitError);
    EXPECT_NEAR(*c.kdUnitError / *c.kdUnit, *c.kUnitError / *c.kUnit, 1e-6);
  }
  EXPECT_EQ(summary.constants[0].experiment, 1);
  EXPECT_EQ(summary.constants[1].experiment, 2);
}

// The scan writes its limits twice, into the summary and into the limits file: both say the same.
TEST(FitSummaryReader, ScanLimitsInTheSummaryMatchTheLimitsFile) {
  const FitSummaryFile summary = summaryOf("two-titrations-scan.json");
  const std::vector<ConfidenceLimitRow> file = limitsOf("two-titrations-scan.lim");
  ASSERT_EQ(summary.limits.size(), size_t{4});
  ASSERT_EQ(file.size(), summary.limits.size());
  for (size_t i = 0; i < file.size(); ++i) {
    const std::string where = "row " + std::to_string(i);
    EXPECT_EQ(file[i].logic, summary.limits[i].logic) << where;
    EXPECT_EQ(file[i].p, summary.limits[i].p) << where;
    EXPECT_NEAR(file[i].level, summary.limits[i].level, 1e-6) << where;
    expectSameBound(file[i].lower, summary.limits[i].lower, where);
    expectSameBound(file[i].upper, summary.limits[i].upper, where);
  }
  // deltaG: the 0.67 interval lies inside the 0.9772 one, and both hold the fitted value.
  const double fitted = *summary.parameters[0].value;
  EXPECT_LT(file[1].lower.value, file[0].lower.value);
  EXPECT_LT(file[0].lower.value, fitted);
  EXPECT_LT(fitted, file[0].upper.value);
  EXPECT_LT(file[0].upper.value, file[1].upper.value);
  // The signal was scanned from just below its fitted value: its lower limits lie beyond the grid.
  EXPECT_EQ(file[2].lower.kind, LimitBound::Kind::kNotReached);
  EXPECT_EQ(file[3].lower.kind, LimitBound::Kind::kNotReached);
  EXPECT_EQ(confidenceLimitsText(file, 2),
            "Confidence limits, logic # 2:\n"
            "p = 0.67: lower not reached, upper 1.60468\n"
            "p = 0.9772: lower not reached, upper 1.61252");
  EXPECT_EQ(confidenceLimitsText(file, 3), "");
}

// A kernel that marks its crossings and adds the standard limits: the summary and the limits
// file agree on every level, mark and basis; the window's text keeps the digits the grid of step
// 0.005 supports and says which bounds are coarse.
TEST(FitSummaryReader, StandardLimitsAndCoarseMarks) {
  const FitSummaryFile summary = summaryOf("two-titrations-standard-scan.json");
  const std::vector<ConfidenceLimitRow> file = limitsOf("two-titrations-standard-scan.lim");
  ASSERT_EQ(summary.converged, std::optional<bool>(true));
  EXPECT_EQ(summary.degreesOfFreedom, 26);
  EXPECT_EQ(summary.degreesOfFreedomFree, std::optional<int>(28));
  ASSERT_EQ(summary.limits.size(), size_t{2});
  ASSERT_EQ(summary.profileLimits.size(), size_t{4});
  ASSERT_EQ(file.size(), size_t{6});
  std::vector<ConfidenceLimitRow> json = summary.limits;
  json.insert(json.end(), summary.profileLimits.begin(), summary.profileLimits.end());
  for (size_t i = 0; i < file.size(); ++i) {
    const std::string where = "row " + std::to_string(i);
    EXPECT_EQ(file[i].p, json[i].p) << where;
    EXPECT_EQ(file[i].sigma, json[i].sigma) << where;
    EXPECT_EQ(file[i].lowerCoarse, json[i].lowerCoarse) << where;
    EXPECT_EQ(file[i].upperCoarse, json[i].upperCoarse) << where;
    expectSameBound(file[i].lower, json[i].lower, where);
    expectSameBound(file[i].upper, json[i].upper, where);
  }
  EXPECT_EQ(file[2].sigma, "estimated");
  EXPECT_TRUE(file[2].lowerCoarse);
  EXPECT_EQ(file[5].sigma, "known");
  EXPECT_FALSE(file[5].upperCoarse);
  EXPECT_EQ(confidenceLimitsText(file, 1, 0.005),
            "Confidence limits, logic # 1:\n"
            "p = 0.67: lower 6.9736, upper 7.0165\n"
            "p = 0.9772: lower not reached, upper not reached\n"
            "68.3 %, sigma estimated: lower 6.986 (coarse), upper 7.004 (coarse)\n"
            "95 %, sigma estimated: lower 6.9761, upper 7.0139\n"
            "68.3 %, sigma known: lower 6.9844, upper 7.0056\n"
            "95 %, sigma known: lower 6.9741, upper 7.0160");
}

TEST(FitSummaryReader, BoundsWithoutACrossing) {
  const FitSummaryFile summary = summaryOf("limit-null.json");
  EXPECT_EQ(summary.limits[2].lower.kind, LimitBound::Kind::kNone);
  EXPECT_EQ(boundText(summary.limits[2].lower), "none");
  EXPECT_EQ(summary.limits[3].lower.kind, LimitBound::Kind::kNotReached);

  // "none" in a file with CR LF line ends.
  const std::vector<ConfidenceLimitRow> limits = limitsOf("bound-none-crlf.lim");
  ASSERT_EQ(limits.size(), size_t{3});
  EXPECT_EQ(limits[2].lower.kind, LimitBound::Kind::kNone);
  EXPECT_EQ(limits[2].upper.kind, LimitBound::Kind::kValue);
  EXPECT_EQ(limits[2].upper.value, 1.604675834);
}

// A scan stopped on request ends its limits file with "stopped": the rows before it are read.
TEST(FitSummaryReader, StoppedScansLimitsAreRead) {
  const std::vector<ConfidenceLimitRow> limits = limitsOf("stopped-scan.lim");
  ASSERT_EQ(limits.size(), size_t{2});
  EXPECT_EQ(limits[1].logic, 1);
  EXPECT_EQ(limits[1].upper.kind, LimitBound::Kind::kNotReached);
}

TEST(FitSummaryReader, DamagedFilesNameTheFileAndThePlace) {
  struct Case {
    const char* file;
    const char* message;  // after the file's path
  };
  const Case cases[] = {
      {"bad-truncated.json", ": line 70: "},
      {"bad-value-is-text.json", ": field \"parameters[0].value\" is neither a number nor null"},
      {"bad-bound-word.lim", ": line 4: field lower is neither a number, \"not reached\" nor \"none\""},
      {"bad-mark-word.lim", ": line 2: marks after field upper are not \"coarse\" or \"fine\""},
  };
  for (const Case& c : cases) {
    const std::filesystem::path path = kFixtures / c.file;
    SummaryRead read;
    if (path.extension() == ".json") {
      FitSummaryFile summary;
      summary.end = "untouched";
      read = readFitSummary(path, summary);
      EXPECT_EQ(summary.end, "untouched") << c.file;
    } else {
      std::vector<ConfidenceLimitRow> limits;
      read = readConfidenceLimits(path, limits);
      EXPECT_TRUE(limits.empty()) << c.file;
    }
    EXPECT_EQ(read.status, SummaryReadStatus::kInvalid) << c.file;
    EXPECT_EQ(read.message.rfind(path.string() + c.message, 0), size_t{0}) << read.message;
  }

  // No file is what an older kernel or a simulation leaves: no message.
  FitSummaryFile summary;
  const SummaryRead missing = readFitSummary(kFixtures / "absent.json", summary);
  EXPECT_EQ(missing.status, SummaryReadStatus::kMissing);
  EXPECT_TRUE(missing.message.empty());
}

// A scan stopped before its end says so in both files; the summary lists the refits that failed.
TEST(FitSummaryReader, StoppedScanAndFailedRefits) {
  std::vector<ConfidenceLimitRow> limits;
  bool stopped = false;
  ASSERT_EQ(parseConfidenceLimits({"1 0.67 0.96 6.9 7.1", "stopped", ""}, "t.lim", limits, &stopped).status,
            SummaryReadStatus::kRead);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(limits.size(), 1u);
  ASSERT_EQ(parseConfidenceLimits({"1 0.67 0.96 6.9 7.1"}, "t.lim", limits, &stopped).status, SummaryReadStatus::kRead);
  EXPECT_FALSE(stopped);
  const SummaryRead late = parseConfidenceLimits({"stopped", "1 0.67 0.96 6.9 7.1"}, "t.lim", limits, &stopped);
  EXPECT_EQ(late.status, SummaryReadStatus::kInvalid);
  EXPECT_EQ(late.message, "t.lim: line 2: text after the line \"stopped\"");

  std::string json;
  ASSERT_TRUE(readWholeFile(kFixtures / "two-titrations-scan.json", json));
  ASSERT_EQ(json.back() == '\n' ? json[json.size() - 2] : json.back(), '}');
  json.erase(json.rfind('}'));
  json +=
      R"(, "scan_stopped": true, "scan_failed_points": [{"logic": 1, "values": [7.05]}, {"logic": 2, "value": 1.6}]})";
  FitSummaryFile summary;
  const SummaryRead read = parseFitSummary(json, "t.json", summary);
  ASSERT_EQ(read.status, SummaryReadStatus::kRead) << read.message;
  EXPECT_TRUE(summary.scanStopped);
  ASSERT_EQ(summary.scanFailedPoints.size(), 2u);
  EXPECT_EQ(summary.scanFailedPoints[0].logic, 1);
  EXPECT_EQ(summary.scanFailedPoints[0].values, std::vector<double>{7.05});
  EXPECT_EQ(summary.scanFailedPoints[1].values, std::vector<double>{1.6});
  EXPECT_FALSE(summaryOf("two-titrations-scan.json").scanStopped);
}

TEST(FitSummaryReader, DisplayTexts) {
  EXPECT_EQ(significantText(std::nullopt), "");
  EXPECT_EQ(significantText(0.1791951169, 4), "0.1792");
  EXPECT_EQ(significantText(179195.1169, 3), "1.79e+05");
  EXPECT_EQ(inverseUnit("uM^-1"), "uM");
  EXPECT_EQ(inverseUnit("nM^-2"), "");
  EXPECT_EQ(inverseUnit("dimensionless"), "");
}

TEST(FitSummaryReader, CopiedBesideTheAnswerFileWithTheOtherResults) {
  KernelFolder kernel;
  KernelFolder user;
  for (const char* file : {"t.res", "t.tmp", "t.con", "t.cov", "t.json", "t.lim"}) kernel.write(file, {file});
  ResultCopy copy{kernel.path(), kernel.path(), (user.path() / "run").string(), false, {}};
  ASSERT_TRUE(copyResultFiles(copy));
  EXPECT_EQ(user.lines("run.json"), std::vector<std::string>{"t.json"});
  EXPECT_EQ(user.lines("run.lim"), std::vector<std::string>{"t.lim"});

  // A later run that leaves no summary (an older kernel) takes the earlier copies away with it,
  // so that they never stand beside another run's result file.
  for (const char* file : {"t.json", "t.lim"}) std::filesystem::remove(kernel.path() / file);
  ASSERT_TRUE(copyResultFiles(copy));
  EXPECT_FALSE(std::filesystem::exists(user.path() / "run.json"));
  EXPECT_FALSE(std::filesystem::exists(user.path() / "run.lim"));
  EXPECT_TRUE(std::filesystem::exists(user.path() / "run.res"));
}

// The library as the desktop program calls it: an analysis, then a scan of deltaG.
TEST(FitSummaryReader, ReadsWhatTheKernelLibraryWrites) {
  KernelFolder folder;
  folder.addExample("two-titrations");
  KernelCall call;
  ASSERT_TRUE(folder.run(call));
  FitSummaryFile summary;
  SummaryRead read = readFitSummary(folder.path() / "t.json", summary);
  ASSERT_EQ(read.status, SummaryReadStatus::kRead) << read.message;
  ASSERT_EQ(summary.parameters.size(), size_t{4});
  EXPECT_NEAR(*summary.parameters[0].value, 7.0, 0.05);

  KernelCall scan = scanCall({1}, {{6.9, 7.1, 0.01}});
  ASSERT_TRUE(folder.run(scan));
  std::vector<ConfidenceLimitRow> limits;
  read = readConfidenceLimits(folder.path() / "t.lim", limits);
  ASSERT_EQ(read.status, SummaryReadStatus::kRead) << read.message;
  // The two specified levels, then the standard ones on both bases.
  ASSERT_EQ(limits.size(), size_t{6});
  for (const ConfidenceLimitRow& l : limits) {
    EXPECT_EQ(l.logic, 1);
    EXPECT_EQ(l.lower.kind, LimitBound::Kind::kValue);
    EXPECT_EQ(l.upper.kind, LimitBound::Kind::kValue);
    EXPECT_LT(l.lower.value, *summary.parameters[0].value);
    EXPECT_GT(l.upper.value, *summary.parameters[0].value);
  }
  EXPECT_EQ(limits[0].p, 0.67);
  EXPECT_EQ(limits[1].p, 0.9772);
  EXPECT_EQ(limits[2].p, 0.6827);
  EXPECT_EQ(limits[2].sigma, "estimated");
  EXPECT_EQ(limits[5].p, 0.95);
  EXPECT_EQ(limits[5].sigma, "known");
}
