// Labels of the fitted parameters and the correlation matrix built from a fit summary.

#include "results/parameter_labels.h"

#include <gtest/gtest.h>

#include <cmath>

#include "project/answer_file_writer.h"
#include "results/correlation_table.h"
#include "results/sign_note.h"

using namespace talvorgui;

namespace {

TEST(ExperimentRanges, RunsOfThreeOrMoreBecomeRanges) {
  const struct {
    std::vector<int> experiments;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{4}, "4"},
      {{1, 2}, "1, 2"},
      {{1, 2, 3, 5}, "1-3, 5"},
      {{5, 3, 2, 1, 3}, "1-3, 5"},
      {{1, 3, 4, 5, 6, 9, 10}, "1, 3-6, 9, 10"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, "1-16"},
  };
  for (const auto& c : cases) EXPECT_EQ(experimentRanges(c.experiments), c.text);
}

// P + L = PL with two sites on PL, three ligand titrations observing every site. The free energy
// of PL's first site is linked over all three experiments, the signal of P over experiments 2
// and 3. Written in order, the answer file numbers the lines
//   exp 1: deltaG 1, xsiteG 2, Xval PL1 3, PL2 4, P 5, L 6
//   exp 2: deltaG 1, xsiteG 7, Xval PL1 8, PL2 9, P 10, L 11
//   exp 3: deltaG 1, xsiteG 12, Xval PL1 13, PL2 14, P 10, L 15
ProjectModel twoSiteProject() {
  ProjectModel project = defaultProjectModel();
  project.neleText = "2";
  project.nspText = "3";
  project.nfeText = "1";
  const char* formulas[] = {"P1L1", "P1", "L1"};
  for (int s = 0; s < 3; ++s) {
    project.species[s].sites.text = s == 0 ? "2" : "1";
    project.species[s].formula = formulas[s];
  }
  project.nexp = 3;
  for (int k = 0; k < 3; ++k) {
    project.experiments[k].open = true;
    project.experiments[k].type = kTitrationSecond;
    project.experiments[k].observable = 0;
  }
  return project;
}

MasterTable linkedTable(const ProjectModel& project) {
  MasterTableState state;
  buildMasterTable(state, project);
  MasterTable& table = state.table;
  const int link = table.cols - 1;
  table.text(1, link) = "1,2,3";
  table.text(7, link) = "2,3";
  return table;
}

FitSummaryFile summaryOf(const std::vector<std::pair<int, std::vector<int>>>& parameters, const char* kind) {
  FitSummaryFile summary;
  for (const auto& [logic, experiments] : parameters) {
    SummaryParameterRow row;
    row.logic = logic;
    row.kind = kind;
    row.experiments = experiments;
    summary.parameters.push_back(row);
  }
  return summary;
}

TEST(ParameterLabels, NameSpeciesSiteAndExperimentsByTheAnswerFilesNumbering) {
  const ProjectModel project = twoSiteProject();
  const MasterTable table = linkedTable(project);
  const struct {
    int logic;
    std::vector<int> experiments;
    const char* kind;
    const char* label;
  } cases[] = {
      {1, {1, 2, 3}, "deltaG", "deltaG P1L1 site 1, exp 1-3"},
      {2, {1}, "xsiteG", "xsiteG P1L1 site 2, exp 1"},
      {9, {2}, "Xval", "Xval P1L1 site 2, exp 2"},
      {10, {2, 3}, "Xval", "Xval P1, exp 2, 3"},
      {15, {3}, "Xval", "Xval L1, exp 3"},
  };
  for (const auto& c : cases) {
    const auto labels = parameterLabels(project, table, summaryOf({{c.logic, c.experiments}}, c.kind));
    EXPECT_EQ(labels.at(c.logic).text(), c.label) << "logic " << c.logic;
  }
}

TEST(ParameterLabels, FollowTheLastAnswerFileWrittenWhenTheTableChangedSince) {
  ProjectModel project = twoSiteProject();
  MasterTable table = linkedTable(project);
  answerFileLines(project, table, {}, project.logicNumbers);
  table.text(7, table.cols - 1).clear();
  // Unlinked, the current table would give logic 10 to experiment 2's signal of L.
  const auto labels = parameterLabels(project, table, summaryOf({{10, {2, 3}}, {16, {}}}, "Xval"));
  EXPECT_EQ(labels.at(10).text(), "Xval P1, exp 2, 3");
  // A number the file never gave keeps its kind alone.
  EXPECT_EQ(labels.at(16).text(), "Xval");
}

TEST(CorrelationTable, LabelsCellsAndCopiedTextWithHeaders) {
  const ProjectModel project = twoSiteProject();
  const MasterTable table = linkedTable(project);
  FitSummaryFile summary = summaryOf({{1, {1, 2, 3}}, {2, {1}}}, "deltaG");
  summary.parameters[1].kind = "xsiteG";
  summary.correlationOrder = {1, 2};
  summary.correlation = {{1.0, -0.80613}, {-0.80613, 1.0}};
  const CorrelationTable matrix = correlationTable(summary, parameterLabels(project, table, summary));
  ASSERT_EQ(matrix.size(), 2);
  EXPECT_EQ(correlationCopyText(matrix),
            "Correlation\tdeltaG P1L1 site 1, exp 1-3\txsiteG P1L1 site 2, exp 1\n"
            "deltaG P1L1 site 1, exp 1-3\t1.000\t-0.806\n"
            "xsiteG P1L1 site 2, exp 1\t-0.806\t1.000\n");
  EXPECT_EQ(correlationCopyText(matrix, {1}, {0}),
            "Correlation\tdeltaG P1L1 site 1, exp 1-3\nxsiteG P1L1 site 2, exp 1\t-0.806\n");

  // A matrix that does not match its order is not shown.
  summary.correlation.pop_back();
  EXPECT_EQ(correlationTable(summary, {}).size(), 0);
  EXPECT_EQ(correlationCopyText(CorrelationTable()), "");
}

TEST(CorrelationTable, TextHasThreeDecimalsWhateverTheLocale) {
  const struct {
    double r;
    const char* text;
  } cases[] = {{1.0, "1.000"}, {-0.80613, "-0.806"}, {0.0004, "0.000"}, {-0.0004, "0.000"}, {0.9996, "1.000"}};
  for (const auto& c : cases) EXPECT_EQ(correlationText(c.r), c.text);
}

// WCAG 2 contrast ratio, computed here apart from the code under test.
double contrast(const PaletteColour& a, const PaletteColour& b) {
  const auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  const auto lum = [&](const PaletteColour& c) {
    return 0.2126 * channel(c.red) + 0.7152 * channel(c.green) + 0.0722 * channel(c.blue);
  };
  const double la = lum(a);
  const double lb = lum(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(CorrelationShade, SignByHueStrengthByDepthTextAlwaysReadable) {
  const PaletteColour white{255, 255, 255};
  EXPECT_EQ(correlationShade(0.0).background, white);
  const CorrelationShade positive = correlationShade(0.9);
  const CorrelationShade negative = correlationShade(-0.9);
  EXPECT_GT(positive.background.blue, positive.background.red);
  EXPECT_GT(negative.background.red, negative.background.blue);
  // Darker as |r| grows, for either sign.
  for (const double sign : {1.0, -1.0}) {
    double previous = contrast(white, {0, 0, 0});
    for (double t = 0.05; t <= 1.0001; t += 0.05) {
      const double light = contrast(correlationShade(sign * t).background, {0, 0, 0});
      EXPECT_LT(light, previous) << "r = " << sign * t;
      previous = light;
    }
  }
  for (double r = -1.0; r <= 1.0001; r += 0.01) {
    const CorrelationShade shade = correlationShade(r);
    EXPECT_GE(contrast(shade.background, shade.text), 4.5) << "r = " << r;
  }
}

TEST(SignNote, MarksFreeEnergiesAndTheirSlopesOnly) {
  for (const char* kind : {"deltaG", "xsiteG", "mslope", "deltaV", "deltaH"}) EXPECT_TRUE(kindIsFreeEnergy(kind));
  for (const char* kind : {"Xval", "Sval", "Eval", ""}) EXPECT_FALSE(kindIsFreeEnergy(kind));
  EXPECT_TRUE(rowHoldsFreeEnergy("P1L1  Site: 1"));
  EXPECT_TRUE(rowHoldsFreeEnergy("mslope:M2D1  Site: 1"));
  EXPECT_FALSE(rowHoldsFreeEnergy("OBS: P1 Site: 1"));
  EXPECT_FALSE(rowHoldsFreeEnergy("SValue or P1"));
  EXPECT_NE(signNote().find("RT ln K"), std::string::npos);
}

}  // namespace
