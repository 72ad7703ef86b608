// The results side's widget-free logic, against files the real kernel writes and small files
// in the kernel's exact layout.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <regex>

#include "core/fixed_column.h"
#include "core/text_file.h"
#include "kernel_folder.h"
#include "results/confidence_scan.h"
#include "results/fit_plot.h"
#include "results/result_files.h"
#include "results/result_transfer.h"
#include "results/results_summary.h"

using namespace talvorgui;

namespace {

// Kernel layouts: a curve-file point line, its filler, and its two header lines.
std::string curveLine(double x, double y, double fit) {
  char line[100];
  std::snprintf(line, sizeof line, "%10.4E   %12.6E  %12.6E    %12.6f  %12.6f", x, y, fit, y - fit, x);
  return line;
}

const std::string kFiller = "0.0000E+00   0.000000E+00  0.000000E+00        0.000000  **********";

std::vector<std::string> curveFile(const std::vector<std::vector<std::array<double, 3>>>& experiments) {
  size_t channels = 0;
  for (const auto& e : experiments) channels = std::max(channels, e.size());
  char count[80];
  std::snprintf(count, sizeof count, " %-30s  Number of channels per exp. = %5zu", "t.ans", channels);
  std::vector<std::string> lines{" Number of iterations =    5", count, " *****", " channel #", " *****"};
  for (size_t e = 0; e < experiments.size(); ++e) {
    lines.push_back("           --------------Experiment   " + std::to_string(e + 1) + " ------------");
    for (const auto& p : experiments[e]) lines.push_back(curveLine(p[0], p[1], p[2]));
    for (size_t k = experiments[e].size(); k < channels; ++k) lines.push_back(kFiller);
  }
  return lines;
}

// A result-file parameter line: blank, descriptor (A30), five blanks, "=  ", value.
std::string parameterLine(const std::string& descriptor, const std::string& value) {
  char line[100];
  std::snprintf(line, sizeof line, " %-30.30s     =  %14s", descriptor.c_str(), value.c_str());
  return line;
}

std::vector<std::string> resultHeader() {
  return {" Number of iterations =   12",
          " Final chisquare =  1.234567",
          " Answer file = t.ans",
          " Analysis begun on:01/02/2026",
          " At time: 10:11:12.3",
          " Analysis completed on:02/02/2026",
          " At time: 00:00:01.5",
          " Total degrees of freedom =  40",
          " Total number of fitting parameters =  5",
          " Total number of fixed parameters =  3",
          " Final fitting parameters are: "};
}

double number(const std::string& text) { return leadingNumber(text); }

const PaletteColour kNavy{0, 0, 128};

int countItems(const std::vector<PlotPrimitive>& items, PrimitiveKind kind, PaletteColour colour, int width) {
  int n = 0;
  for (const PlotPrimitive& p : items) n += p.kind == kind && p.colour == colour && p.width == width;
  return n;
}

// Today's date as the kernel writes it, day/month/year.
std::string today() {
  const std::time_t now = std::time(nullptr);
  char text[16];
  std::strftime(text, sizeof text, "%d/%m/%Y", std::localtime(&now));
  return text;
}

}  // namespace

TEST(AnswerFileBase, CutBeforeTheFirstPointOfTheFileName) {
  const std::pair<const char*, const char*> cases[] = {{"/runs/lyso.ans", "/runs/lyso"},
                                                       {"C:\\my.runs\\a.ans", "C:\\my.runs\\a"},
                                                       {"/home/first.last/a.b.ans", "/home/first.last/a"},
                                                       {"  /w/run.ans  ", "/w/run"}};
  for (const auto& [path, base] : cases) EXPECT_EQ(answerFileBase(path), base) << path;
}

TEST(ResultsReader, ReadsTheKernelsResultFileOfAGlobalFit) {
  KernelFolder folder;
  folder.addExample("two-titrations");
  const std::vector<std::string> answer = folder.lines("t.ans");
  KernelCall call;
  const std::string dayBefore = today();
  ASSERT_TRUE(folder.run(call));
  const std::string dayAfter = today();
  ResultsSummary summary;
  ASSERT_EQ(readResultsSummary(folder.lines("t.res"), twoTitrationsProject(), summary), ResultsStatus::kRead);

  EXPECT_GT(number(summary.iterations), 0);
  // The completion date is the run's day (either side of a midnight during the run); the time
  // carries tenths of a second.
  EXPECT_TRUE(summary.date == dayBefore || summary.date == dayAfter) << summary.date;
  EXPECT_TRUE(std::regex_match(summary.time, std::regex(R"(\d\d:\d\d:\d\d\.\d)"))) << summary.time;
  // Every point is either spent on a fitted parameter or left as a degree of freedom: 2 x 15.
  EXPECT_EQ(number(summary.degreesOfFreedom) + number(summary.fittedCount), 30);
  EXPECT_EQ(number(summary.fixedCount), 2);
  // Noise of the stated sigma gives a reduced chi-square near 1.
  EXPECT_GT(number(summary.totalChi), 0.3);
  EXPECT_LT(number(summary.totalChi), 3.0);
  // The example's true values (README): deltaG 7.0, bound signal 1.6; the free signals stay at
  // their fixed 1.0 and carry the fix mark that the answer file gave them.
  for (int j = 0; j < 2; ++j) {
    const ExperimentResults& e = summary.experiments[j];
    EXPECT_GT(number(e.chi), 0.3);
    ASSERT_EQ(e.first.size(), 1u);
    ASSERT_EQ(e.obs.size(), 3u);
    EXPECT_TRUE(e.second.empty());
    EXPECT_NEAR(number(e.first[0].value), 7.0, 0.05);
    EXPECT_NEAR(number(e.obs[0].value), 1.6, 0.01);
    const std::vector<std::string> expectedMarks{"", "", "F", "F"};
    const std::vector<ResultValue> values{e.first[0], e.obs[0], e.obs[1], e.obs[2]};
    for (size_t i = 0; i < values.size(); ++i) {
      EXPECT_EQ(values[i].fixed, expectedMarks[i]) << i;
      EXPECT_EQ(answer[4 + i].find("fix") != std::string::npos, !values[i].fixed.empty());
    }
    EXPECT_EQ(number(e.obs[1].value), 1.0);
  }
}

TEST(ResultsReader, ScanExperimentsHaveTwoLinesPerEnergyAndMarksIgnoreCase) {
  // A titration and a temperature scan; species 1 has two sites.
  ProjectModel project = twoTitrationsProject();
  project.species[0].sites.text = "2";
  project.experiments[1].type = kTemperature;
  project.experiments[1].observable = 3;
  std::vector<std::string> lines = resultHeader();
  lines.push_back(" Experiment #  1 results: ");
  lines.push_back(" Local chisquare =  0.91");
  lines.push_back(parameterLine("  tm.ans deltaG", "6.5"));
  lines.push_back(parameterLine("  tm.ans xsiteG   FIX", "6.6"));
  for (int i = 1; i <= 4; ++i) lines.push_back(parameterLine("  tm.ans Xval", std::to_string(i) + ".0"));
  lines.push_back(" Experiment #  2 results: ");
  lines.push_back(" Local chisquare =  1.52");
  lines.push_back(parameterLine("  tm.ans deltaG", "8.1"));
  lines.push_back(parameterLine("  tm.ans xsiteG", "8.2"));
  lines.push_back(parameterLine("  tm.ans deltaH   Fixed", "-30.5"));
  lines.push_back(parameterLine("  tm.ans deltaH", "-31.5"));
  lines.push_back(parameterLine("  tm.ans Sval", "0.5"));
  lines.push_back(parameterLine("  tm.ans Eval   fix", "0.9"));

  ResultsSummary summary;
  ASSERT_EQ(readResultsSummary(lines, project, summary), ResultsStatus::kRead);
  EXPECT_EQ(summary.totalChi, "1.234567");
  EXPECT_EQ(summary.date, "02/02/2026");
  EXPECT_EQ(summary.time, "00:00:01.5");
  EXPECT_EQ(summary.degreesOfFreedom, "40");
  EXPECT_EQ(summary.fittedCount, "5");
  EXPECT_EQ(summary.fixedCount, "3");
  const ExperimentResults& titration = summary.experiments[0];
  EXPECT_EQ(titration.chi, "0.91");
  EXPECT_EQ(titration.first, (std::vector<ResultValue>{{"6.5", ""}, {"6.6", "F"}}));
  EXPECT_TRUE(titration.second.empty());
  EXPECT_EQ(titration.obs.size(), 4u);
  EXPECT_EQ(titration.obs[3].value, "4.0");
  const ExperimentResults& scan = summary.experiments[1];
  EXPECT_EQ(scan.chi, "1.52");
  EXPECT_EQ(scan.first, (std::vector<ResultValue>{{"8.1", ""}, {"8.2", ""}}));
  EXPECT_EQ(scan.second, (std::vector<ResultValue>{{"-30.5", "F"}, {"-31.5", ""}}));
  EXPECT_EQ(scan.obs, (std::vector<ResultValue>{{"0.5", ""}, {"0.9", "F"}}));

  // One line short of the last experiment.
  lines.pop_back();
  EXPECT_EQ(readResultsSummary(lines, project, summary), ResultsStatus::kTooShort);
}

TEST(ResultsTable, ValuesGoToTheMasterTablesCellsAndLinkPatternsAreCopied) {
  ProjectModel project = twoTitrationsProject();
  project.experiments[1].type = kFolding;
  MasterTable master;
  labelMasterTable(master, project);
  master.text(1, master.cols - 1) = "       1,2";
  ResultsSummary summary;
  summary.experiments[0].first = {{"7.0", ""}};
  summary.experiments[0].obs = {{"1.6", ""}, {"1.0", "F"}, {"1.0", "F"}};
  summary.experiments[1].first = {{"7.1", ""}};
  summary.experiments[1].second = {{"2.5", "F"}};
  summary.experiments[1].obs = {{"1.7", ""}, {"1.0", "F"}, {"1.1", ""}};
  MasterTable results;
  buildResultsTable(results, project);
  ASSERT_TRUE(fillResultsTable(results, summary, project, master));
  // Rows: deltaG, second variable, three observables; columns: value and fix per experiment.
  ASSERT_EQ(results.rows, 6);
  ASSERT_EQ(results.cols, 6);
  const std::vector<std::vector<std::string>> expected{{"7.0", "", "7.1", "", "1,2"},
                                                       {kNotApplicable, "", "2.5", "F", kNotApplicable},
                                                       {"1.6", "", "1.7", "", ""},
                                                       {"1.0", "F", "1.0", "F", ""},
                                                       {"1.0", "F", "1.1", "", ""}};
  for (int r = 1; r < results.rows; ++r)
    for (int c = 1; c < results.cols; ++c) EXPECT_EQ(results.text(r, c), expected[r - 1][c - 1]) << r << "," << c;
  EXPECT_EQ(results.columnTwips[results.cols - 1], 3000);
  EXPECT_EQ(results.text(0, 3), "Exp. # 2 Type: Fold");

  // A simulation shows the master table's own values.
  master.text(1, 1) = "6.0";
  master.text(2, 4) = "F";
  ASSERT_TRUE(copyMasterIntoResults(results, project, master));
  EXPECT_EQ(results.text(1, 1), "6.0");
  EXPECT_EQ(results.text(2, 4), "F");
}

TEST(Transfer, RestoresTheUsersModelAndDataFileNames) {
  const std::vector<std::string> kernelAnswer{" Total number of experiments =   2",
                                              " Data type:TIMEGS",
                                              " Filename:temp/binding1.dat",
                                              "      tm.ans deltaG                 01  01       0.6994950E+01",
                                              " Data type:TIMEGS",
                                              " Filename:temp/binding2.dat",
                                              "      tm.ans Xval   fix             03  03       0.1000000E+01",
                                              " grstate parameters follow:"};
  std::vector<std::string> out;
  ASSERT_TRUE(transferredAnswerLines(kernelAnswer, "model.ans", {"/w/b1.dat", "/w/b2.dat"}, out));
  const std::vector<std::string> expected{kernelAnswer[0],
                                          kernelAnswer[1],
                                          " Filename:/w/b1.dat",
                                          "   model.ans deltaG                 01  01       0.6994950E+01",
                                          kernelAnswer[4],
                                          " Filename:/w/b2.dat",
                                          "   model.ans Xval   fix             03  03       0.1000000E+01",
                                          kernelAnswer[7]};
  EXPECT_EQ(out, expected);

  // A name longer than the field stays whole.
  ASSERT_TRUE(transferredAnswerLines({kernelAnswer[3]}, "averylongmodel.ans", {}, out));
  EXPECT_EQ(out[0], "averylongmodel.ans deltaG                 01  01       0.6994950E+01");

  const std::vector<std::string> tooLong(kMaxTransferLines + 1, " line");
  EXPECT_FALSE(transferredAnswerLines(tooLong, "model.ans", {}, out));
}

TEST(Transfer, CopiesResultFilesBesideTheAnswerFile) {
  struct Case {
    const char* name;
    bool simulation;
    bool scanned;
    std::vector<std::string> expected;
  };
  const Case cases[] = {{"analysis", false, false, {"run.res", "run.tmp"}},
                        {"analysis after a scan", false, true, {"run.res", "run.tmp", "run.con", "run.cov"}},
                        {"simulation", true, false, {"run_xval.res", "b1.dat"}}};
  for (const Case& c : cases) {
    KernelFolder kernel;
    KernelFolder user;
    for (const char* file : {"t.res", "t.tmp", "xval.res"}) kernel.write(file, {file});
    if (c.scanned)
      for (const char* file : {"t.con", "t.cov"}) kernel.write(file, {file});
    std::filesystem::create_directory(kernel.path() / "temp");
    kernel.write("temp/b1.dat", {"simulated"});
    user.write("b1.dat", {"measured"});
    ResultCopy copy{kernel.path(),
                    kernel.path(),
                    (user.path() / "run").string(),
                    c.simulation,
                    {(user.path() / "b1.dat").string()}};
    ASSERT_TRUE(copyResultFiles(copy)) << c.name;
    std::vector<std::string> present;
    for (const auto& entry : std::filesystem::directory_iterator(user.path()))
      present.push_back(entry.path().filename().string());
    std::sort(present.begin(), present.end());
    std::vector<std::string> expected = c.expected;
    if (!c.simulation) expected.push_back("b1.dat");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(present, expected) << c.name;
    EXPECT_EQ(user.lines("b1.dat")[0], c.simulation ? "simulated" : "measured") << c.name;
  }

  KernelFolder empty;
  EXPECT_FALSE(copyResultFiles({empty.path(), empty.path(), (empty.path() / "run").string(), false, {}}));
}

// A simulation copied over a file of measured points keeps those points once as name.dat.bak
// and says so; an abscissa file (one number a line) is replaced without one. A second
// simulation leaves the measured backup alone; the first simulation's points in the other
// file are data points now, and are kept the same way.
TEST(Transfer, SimulationKeepsMeasuredDataOnce) {
  KernelFolder kernel;
  KernelFolder user;
  kernel.write("xval.res", {"x"});
  std::filesystem::create_directory(kernel.path() / "temp");
  kernel.write("temp/m.dat", {"0.5 1.2 0.01", "1 1.4 0.01"});
  kernel.write("temp/a.dat", {"0.5 1.1 0.01"});
  user.write("m.dat", {"0.5, 1.05, 0.02", "1, 1.12, 0.02"});
  user.write("a.dat", {"0.5", "1"});
  const ResultCopy copy{kernel.path(),
                        kernel.path(),
                        (user.path() / "run").string(),
                        true,
                        {(user.path() / "m.dat").string(), (user.path() / "a.dat").string()}};
  std::vector<std::string> backups;
  ASSERT_TRUE(copyResultFiles(copy, &backups));
  EXPECT_EQ(backups, (std::vector<std::string>{(user.path() / "m.dat.bak").string()}));
  EXPECT_EQ(user.lines("m.dat.bak"), (std::vector<std::string>{"0.5, 1.05, 0.02", "1, 1.12, 0.02"}));
  EXPECT_EQ(user.lines("m.dat")[0], "0.5 1.2 0.01");
  EXPECT_FALSE(std::filesystem::exists(user.path() / "a.dat.bak"));
  EXPECT_NE(measuredDataKeptMessage((user.path() / "m.dat").string(), backups[0]).find(backups[0]),
            std::string::npos);

  kernel.write("temp/m.dat", {"0.5 1.3 0.01"});
  backups.clear();
  ASSERT_TRUE(copyResultFiles(copy, &backups));
  EXPECT_EQ(backups, (std::vector<std::string>{(user.path() / "a.dat.bak").string()}));
  EXPECT_EQ(user.lines("m.dat.bak")[0], "0.5, 1.05, 0.02");
  EXPECT_EQ(user.lines("m.dat")[0], "0.5 1.3 0.01");
}

TEST(FitPlot, TwoTitrationsOfDifferentLengthsFromTheKernelsCurveFile) {
  KernelFolder folder;
  folder.addExample("two-titrations");
  folder.truncate("binding2.dat", 12);
  KernelCall call;
  ASSERT_TRUE(folder.run(call));
  FitPlotData data;
  ASSERT_TRUE(readFitPlotData(folder.lines("t.tmp"), 2, data));
  EXPECT_EQ(data.valid[0], 15);
  EXPECT_EQ(data.valid[1], 12);
  const std::vector<std::string> measured = folder.lines("binding1.dat");
  for (int k = 0; k < 15; ++k) {
    std::istringstream in(measured[k]);
    double x, y;
    in >> x >> y;
    EXPECT_NEAR(data.points[0][k].x, x, 1e-6 * x);
    EXPECT_NEAR(data.points[0][k].y, y, 1e-5);
    EXPECT_NEAR(data.points[0][k].y - data.points[0][k].fit, data.points[0][k].residual, 1e-5);
  }

  FitPlotRequest request{2, {kTitrationSecond, kTitrationSecond}, {true, true}, false};
  const FitPlotDrawing drawing = drawFitPlot(data, request);
  ASSERT_EQ(drawing.status, FitPlotDrawing::kDrawn);
  EXPECT_TRUE(drawing.warning.empty());
  // Ligand 0.5 to 100 uM: a logarithmic axis from 0.1 to 250.
  EXPECT_TRUE(data.logarithmic);
  EXPECT_EQ(data.xmin, 0.1);
  EXPECT_EQ(data.xmax, 250.0);
  // One dot per measured point, a fitted curve of thin segments and a residual trace of thick
  // ones per experiment, in the experiment's colour; the filler lines add nothing.
  EXPECT_EQ(countItems(drawing.items, PrimitiveKind::kDot, kBlack, 3), 15);
  EXPECT_EQ(countItems(drawing.items, PrimitiveKind::kDot, kNavy, 3), 12);
  EXPECT_EQ(countItems(drawing.items, PrimitiveKind::kLine, kNavy, 1), 11);
  EXPECT_EQ(countItems(drawing.items, PrimitiveKind::kLine, kNavy, 2), 11);
  EXPECT_EQ(countItems(drawing.items, PrimitiveKind::kLine, kBlack, 1), 14);
  for (const PlotPrimitive& p : drawing.items) {
    if (p.kind != PrimitiveKind::kDot) continue;
    EXPECT_GE(p.x1, 150.0);
    EXPECT_LE(p.x1, 975.0);
    EXPECT_GE(p.y1, 400.0);
    EXPECT_LE(p.y1, 975.0);
  }
  // The first dot sits log10(0.5 / 0.1) of log10(250 / 0.1) decades into the 825 units.
  const auto first = std::find_if(drawing.items.begin(), drawing.items.end(),
                                  [](const PlotPrimitive& p) { return p.kind == PrimitiveKind::kDot; });
  EXPECT_NEAR(first->x1, 150.0 + 825.0 * std::log10(5.0) / std::log10(2500.0), 1e-9);
  // Residual traces stay inside their panel.
  for (const PlotPrimitive& p : drawing.items)
    if (p.kind == PrimitiveKind::kLine && p.width == 2 && p.colour == kNavy) {
      EXPECT_GE(std::min(p.y1, p.y2), 20.0 - 1e-9);
      EXPECT_LE(std::max(p.y1, p.y2), 340.0 + 1e-9);
    }
}

TEST(FitPlot, AxesAndSpecialPoints) {
  struct Case {
    const char* name;
    int type;
    std::vector<std::array<double, 3>> points;
    FitPlotDrawing::Status status;
    double xmin;
    double xmax;
    int minorTicks;   // x minor ticks (length 5)
    int fitSegments;  // thin segments of experiment 1
    bool warning;
  };
  const Case cases[] = {
      {"temperature scan",
       kTemperature,
       {{280, 1, 1.1}, {300, 2, 1.9}, {330, 3, 3.05}},
       FitPlotDrawing::kDrawn,
       0,
       400,
       0,
       2,
       false},
      {"wide titration",
       kTitrationFirst,
       {{0.003, 1, 1.1}, {1, 2, 1.9}, {40, 3, 3.05}},
       FitPlotDrawing::kDrawn,
       0.001,
       100,
       56,
       2,
       false},
      {"titration from zero",
       kTitrationFirst,
       {{0, 1, 1.1}, {1, 2, 1.9}, {4, 3, 2.9}, {9, 3.5, 3.6}},
       FitPlotDrawing::kDrawn,
       0.000001,
       10,
       56,
       2,
       true},
      {"zero inside a titration",
       kTitrationFirst,
       {{1, 1, 1.1}, {2, 2, 1.9}, {0, 3, 2.9}},
       FitPlotDrawing::kFailed,
       1,
       10,
       0,
       0,
       false},
      // Simulated data fitted back: every residual 0.
      {"perfect fit", kFolding, {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, FitPlotDrawing::kDrawn, 0, 3, 0, 2, false},
      {"one x only", kFolding, {{0, 1, 1.1}, {0, 2, 1.9}}, FitPlotDrawing::kFailed, 0, 0, 0, 0, true},
      // 0 M is a denaturation's baseline: its fit segment is drawn like any other.
      {"denaturation from zero",
       kFolding,
       {{0, 1, 1.1}, {1, 2, 1.9}, {2, 3, 2.9}},
       FitPlotDrawing::kDrawn,
       0,
       2,
       0,
       2,
       true},
  };
  for (const Case& c : cases) {
    FitPlotData data;
    ASSERT_TRUE(readFitPlotData(curveFile({c.points}), 1, data)) << c.name;
    const FitPlotDrawing drawing = drawFitPlot(data, {1, {c.type}, {true}, false});
    EXPECT_EQ(drawing.status, c.status) << c.name;
    EXPECT_EQ(!drawing.warning.empty(), c.warning) << c.name;
    if (c.status != FitPlotDrawing::kDrawn) continue;
    EXPECT_EQ(data.xmin, c.xmin) << c.name;
    EXPECT_EQ(data.xmax, c.xmax) << c.name;
    int minor = 0;
    for (const PlotPrimitive& p : drawing.items) minor += p.kind == PrimitiveKind::kLine && p.y1 - p.y2 == 5.0;
    EXPECT_EQ(minor, c.minorTicks) << c.name;
    EXPECT_EQ(countItems(drawing.items, PrimitiveKind::kLine, kBlack, 1), c.fitSegments) << c.name;
  }
}

TEST(FitPlot, SelectionAndColours) {
  // Sixteen short experiments: the sixteenth wraps to black, as the first.
  std::vector<std::vector<std::array<double, 3>>> experiments(16, {{1, 1, 1.1}, {2, 2, 1.9}});
  experiments[4].push_back({3, 3, 3.1});
  FitPlotData data;
  ASSERT_TRUE(readFitPlotData(curveFile(experiments), 16, data));
  EXPECT_EQ(data.valid[4], 3);
  EXPECT_EQ(data.valid[3], 2);  // its third line is a filler
  FitPlotRequest request;
  request.nexp = 16;
  request.types.fill(kFolding);
  request.selected.fill(false);
  EXPECT_EQ(drawFitPlot(data, request).status, FitPlotDrawing::kNoneSelected);
  request.selected[0] = request.selected[15] = true;
  const FitPlotDrawing drawing = drawFitPlot(data, request);
  ASSERT_EQ(drawing.status, FitPlotDrawing::kDrawn);
  EXPECT_EQ(data.firstSelected, 1);
  EXPECT_EQ(countItems(drawing.items, PrimitiveKind::kDot, kBlack, 3), 4);
  EXPECT_EQ(countItems(drawing.items, PrimitiveKind::kDot, kNavy, 3), 0);
}

TEST(ConfidenceScan, StepCountsRefuseAHundredPoints) {
  const std::array<std::tuple<double, double, double, int>, 4> cases{
      {{0, 10, 0.1, 100}, {0, 10, 0.11, 91}, {1, 2, 0.25, 4}, {1, 2, 0, -1}}};
  for (const auto& [lower, upper, delta, steps] : cases) EXPECT_EQ(scanStepCount(lower, upper, delta), steps) << delta;
}

TEST(ConfidenceScan, AnswerLinesFollowTheWritersOrder) {
  // Species 1 with two sites; a folding experiment lists both energies, then both slopes.
  ProjectModel project = twoTitrationsProject();
  project.species[0].sites.text = "2";
  project.experiments[1].type = kFolding;
  const std::array<std::tuple<int, int, int>, 8> cases{
      {{1, 1, 1}, {1, 3, 2}, {1, 2, 0}, {1, 5, 3}, {2, 1, 1}, {2, 3, 2}, {2, 2, 3}, {2, 5, 5}}};
  for (const auto& [experiment, row, line] : cases)
    EXPECT_EQ(answerLineOfRow(project, experiment, row), line) << experiment << "/" << row;
}

TEST(ConfidenceScan, TwoParameterScanThroughTheKernelLibrary) {
  KernelFolder folder;
  folder.addExample("two-titrations");
  KernelCall fit;
  ASSERT_TRUE(folder.run(fit));
  ResultsSummary summary;
  ASSERT_EQ(readResultsSummary(folder.lines("t.res"), twoTitrationsProject(), summary), ResultsStatus::kRead);
  const double bestEnergy = number(summary.experiments[0].first[0].value);

  const std::vector<ScanRange> ranges{{6.8, 7.2, 0.1}, {1.55, 1.65, 0.025}};
  KernelCall call = scanCall({1, 2}, ranges);
  EXPECT_EQ(call.mode, 1);
  EXPECT_EQ(call.scanLogicAgain[1], 2);
  ASSERT_TRUE(folder.run(call));
  ScanResult scan;
  takeLevels(call, 2, scan);
  readConfidenceLines(folder.lines("t.con"), 2, scan);
  readCovarianceLines(folder.lines("t.cov"), 2, scan);

  for (int j = 1; j <= 2; ++j) {
    const ScanRange& r = ranges[j - 1];
    ASSERT_GE(scan.points[j].size(), 4u) << j;
    // The grid the call asked for, each point refitted to a chi-square above the best one.
    for (size_t k = 0; k < scan.points[j].size(); ++k) {
      EXPECT_NEAR(scan.points[j][k].value, r.lower + k * r.delta, 1e-5) << j << "/" << k;
      EXPECT_GE(scan.points[j][k].chi, number(summary.totalChi) * (1 - 1e-5));
    }
    // The vectors of the scan hold the scanned value in the parameter's own row.
    ASSERT_EQ(scan.columns[j].size(), scan.points[j].size());
    for (size_t k = 0; k < scan.points[j].size(); ++k)
      EXPECT_NEAR(scan.columns[j][k][j - 1], scan.points[j][k].value, 1e-5);
  }
  // The lowest chi-square of the energy scan lies at the grid value next to the best fit.
  const auto& energy = scan.points[1];
  const auto lowest = std::min_element(energy.begin(), energy.end(),
                                       [](const ScanPoint& a, const ScanPoint& b) { return a.chi < b.chi; });
  EXPECT_NEAR(lowest->value, bestEnergy, 0.05);
  // Both levels lie above the best chi-square, the wider confidence higher, for every experiment.
  for (int e = 1; e <= 2; ++e) {
    EXPECT_GT(scan.level67[e], number(summary.totalChi));
    EXPECT_GT(scan.level9772[e], scan.level67[e]);
  }
  EXPECT_EQ(scan.names, (std::vector<std::string>{"deltaG", "Xval", "Xval   fix", "Xval   fix"}));

  const ConfidencePlot plot = confidencePlot(scan, 1, scan.level67[1], scan.level9772[1]);
  ASSERT_FALSE(plot.flat);
  EXPECT_EQ(countItems(plot.items, PrimitiveKind::kDot, PaletteColour{255, 0, 0}, 5), static_cast<int>(energy.size()));
  const CovarianceTable table = covarianceTable(scan, 1, 1);
  EXPECT_EQ(table.rows, 5);
  EXPECT_EQ(table.cols, static_cast<int>(energy.size()) + 1);
  EXPECT_EQ(table.highlightedRow, 1);
  EXPECT_EQ(table.text(0, 1).rfind("chisq: ", 0), 0u);
  EXPECT_NEAR(number(table.text(1, 1)), 6.8, 1e-6);
}

TEST(ConfidenceScan, LevelsAboveOrBelowThePlotAreReported) {
  ScanResult scan;
  scan.points[1] = {{1.0, 10.0}, {2.0, 5.0}, {3.0, 20.0}};
  struct Case {
    double level;
    const char* text;  // empty: a line across the plot
  };
  // cmax = 1.005 x 20 = 20.1; above 1.05 x 20.1 is out of bounds, below 0.95 x 5 too.
  const Case cases[] = {{20.5, ""}, {21.2, "Out of Bounds: High"}, {4.7, "Out of Bounds: Low"}, {6.0, ""}};
  for (const Case& c : cases) {
    const ConfidencePlot plot = confidencePlot(scan, 1, c.level, 1e9);
    const PaletteColour blue{0, 0, 255};
    const auto item =
        std::find_if(plot.items.begin(), plot.items.end(), [&](const PlotPrimitive& p) { return p.colour == blue; });
    ASSERT_NE(item, plot.items.end());
    EXPECT_EQ(item->text, c.text) << c.level;
    if (item->kind == PrimitiveKind::kLine) {
      EXPECT_NEAR(item->y1, 100 + 850 * (c.level - 5.0) / (20.1 - 5.0), 1e-9);
    }
  }
  scan.points[1] = {{1.0, 10.0}, {1.0, 5.0}};
  EXPECT_TRUE(confidencePlot(scan, 1, 1, 2).flat);
}

// The standard levels are dashed and labelled beside the specified ones, which keep their lines;
// a standard level outside the plotted range is left out without a word.
TEST(ConfidenceScan, StandardLevelsAreDashedAndLabelled) {
  ScanResult scan;
  scan.points[1] = {{1.0, 10.0}, {2.0, 5.0}, {3.0, 20.0}};
  const ConfidencePlot plot =
      confidencePlot(scan, 1, 6.0, 12.0, {{5.5, "68.3 %"}, {9.0, "95 %"}, {40.0, "beyond"}});
  std::vector<double> dashed;
  for (const PlotPrimitive& p : plot.items)
    if (p.kind == PrimitiveKind::kLine && p.dashed) dashed.push_back(p.y1);
  ASSERT_EQ(dashed.size(), 2u);
  EXPECT_NEAR(dashed[1], 100 + 850 * (9.0 - 5.0) / (20.1 - 5.0), 1e-9);
  const auto hasText = [&](const std::string& text) {
    return std::any_of(plot.items.begin(), plot.items.end(), [&](const PlotPrimitive& p) { return p.text == text; });
  };
  EXPECT_TRUE(hasText("68.3 %"));
  EXPECT_TRUE(hasText("95 %"));
  EXPECT_FALSE(hasText("beyond"));
  EXPECT_EQ(countItems(plot.items, PrimitiveKind::kLine, PaletteColour{0, 0, 255}, 2), 1);
  EXPECT_EQ(countItems(plot.items, PrimitiveKind::kLine, PaletteColour{0, 255, 0}, 2), 1);
}

// A grid value whose refit failed is no point of the curve: it is crossed out in grey on the
// value axis, inside the same x range as the points.
TEST(ConfidenceScan, FailedRefitsAreDrawnApart) {
  ScanResult scan;
  scan.points[1] = {{1.0, 10.0}, {2.0, 99.0}, {3.0, 20.0}};
  scan.failed[1] = {2.0, 4.0};
  const ConfidencePlot plot = confidencePlot(scan, 1, 1e9, 1e9);
  const PaletteColour red{255, 0, 0};
  const PaletteColour grey{128, 128, 128};
  EXPECT_EQ(countItems(plot.items, PrimitiveKind::kDot, red, 5), 2);
  std::vector<double> crossedAt;
  for (const PlotPrimitive& p : plot.items)
    if (p.colour == grey) crossedAt.push_back((p.x1 + p.x2) / 2);
  // Two lines per cross; x from 1 to 4 maps to 150..950.
  ASSERT_EQ(crossedAt.size(), 4u);
  EXPECT_NEAR(crossedAt[0], 150 + 800.0 / 3, 1e-9);
  EXPECT_NEAR(crossedAt[2], 950, 1e-9);
  // The chi-square axis spans the good points alone (its top label is 1.005 x 20), not 99.
  const auto high = std::find_if(plot.items.begin(), plot.items.end(),
                                 [](const PlotPrimitive& p) { return p.text.rfind("20.", 0) == 0; });
  EXPECT_NE(high, plot.items.end());
}

TEST(ConfidenceScan, CovarianceVectorsWrapAfterFiveNumbers) {
  // Seven parameters: two lines per scan point.
  std::vector<std::string> lines;
  for (int j = 1; j <= 7; ++j)
    lines.push_back(" column   " + std::to_string(j) + " =             name" + std::to_string(j));
  lines.push_back(std::string(47, '-'));
  for (int point = 0; point < 2; ++point) {
    lines.push_back("1.000000     2.000000     3.000000     4.000000     5.000000    ");
    lines.push_back("6.000000     " + std::to_string(7 + point) + ".000000    ");
  }
  lines.push_back(" Confidence interval on parameter =   name1");
  ScanResult scan;
  readCovarianceLines(lines, 1, scan);
  ASSERT_EQ(scan.names.size(), 7u);
  EXPECT_EQ(scan.names[6], "name7");
  ASSERT_EQ(scan.columns[1].size(), 2u);
  EXPECT_EQ(scan.columns[1][1], (std::vector<double>{1, 2, 3, 4, 5, 6, 8}));
}

TEST(FitPlot, SimulationShowsOnlyTheDataFilesPoints) {
  // A folding scan up to 20 M: the simulation axis keeps 20 (a fit would round it to 25).
  FitPlotData data;
  ASSERT_TRUE(readSimulationPoints({"0.0         1.000000", "10.0        1.500000", "20.0        2.000000"}, 1, data));
  const FitPlotDrawing drawing = drawFitPlot(data, {1, {kFolding}, {true}, true});
  ASSERT_EQ(drawing.status, FitPlotDrawing::kDrawn);
  EXPECT_EQ(data.xmax, 20.0);
  EXPECT_EQ(countItems(drawing.items, PrimitiveKind::kDot, kBlack, 4), 3);
  EXPECT_EQ(countItems(drawing.items, PrimitiveKind::kLine, kBlack, 1), 0);
  // No residual panel: nothing is drawn below the data frame's axis labels.
  for (const PlotPrimitive& p : drawing.items) EXPECT_GE(std::min(p.y1, p.y2), 50.0);
  // x labels are tenths of xmax.
  const auto label = std::find_if(drawing.items.begin(), drawing.items.end(), [](const PlotPrimitive& p) {
    return p.kind == PrimitiveKind::kText && p.y1 == 55.0 && p.text == "10.0";
  });
  EXPECT_NE(label, drawing.items.end());
}

// The kernel writes simulated data in free format; the graph reads the items, not columns.
TEST(FitPlot, SimulationReadsTheKernelsFreeFormatLines) {
  FitPlotData data;
  ASSERT_TRUE(readSimulationPoints({" 0.5 8.992925 0.01", " 12.25,9.5", "3"}, 1, data));
  ASSERT_EQ(data.points[0].size(), 3u);
  EXPECT_EQ(data.points[0][0].x, 0.5);
  EXPECT_EQ(data.points[0][0].y, 8.992925);
  EXPECT_EQ(data.points[0][1].x, 12.25);
  EXPECT_EQ(data.points[0][1].y, 9.5);
  EXPECT_EQ(data.points[0][2].y, 0.0);
}

// Signals that vary in the third decimal: the y labels get the decimals that tell them apart.
TEST(FitPlot, NeighbouringTickLabelsNeverReadTheSame) {
  FitPlotData data;
  ASSERT_TRUE(readFitPlotData(curveFile({{{280, 1.000, 1.001}, {300, 1.002, 1.002}, {330, 1.004, 1.003}}}), 1, data));
  const FitPlotDrawing drawing = drawFitPlot(data, {1, {kTemperature}, {true}, false});
  ASSERT_EQ(drawing.status, FitPlotDrawing::kDrawn);
  std::vector<std::string> yLabels;
  for (const PlotPrimitive& p : drawing.items)
    if (p.kind == PrimitiveKind::kText && p.x1 == 75.0) yLabels.push_back(p.text);
  ASSERT_EQ(yLabels.size(), 11u);
  for (size_t i = 1; i < yLabels.size(); ++i) EXPECT_NE(yLabels[i], yLabels[i - 1]) << i;
}

TEST(Transfer, BlockHeadersGetTheProjectsElementNamesBack) {
  const std::vector<std::string> kernelAnswer{" Total number of experiments = 1", " Data type:TIMEGS",
                                              " Filename:/app/temp/a.dat",
                                              " -------parameter type--------  ---logic #---  ---initial value---",
                                              "      tm.ans deltaG                 01  01       5.5"};
  std::vector<std::string> out;
  ASSERT_TRUE(transferredAnswerLines(kernelAnswer, "bindm.ans", {"a.dat"}, out, {"P", "L", ""}));
  EXPECT_EQ(out[3], " -------parameter type-  P  L   ---logic #---  ---initial value---");
  EXPECT_EQ(out[2], " Filename:a.dat");
}
