/*
 * Exercises the project model's free functions on a default project. activateModel checks the
 * species and element counts typed as text, clears a count that is out of range on its own, opens
 * the rows and columns in use, and sets the free elements. showModel rebuilds the formulas,
 * normalizeYields rescales the yields, and checkForZeros scans the visible condition boxes of each
 * experiment. Each test calls activateModel before the functions that rely on the opened rows.
 */
#include "project/project_model.h"

#include <gtest/gtest.h>

using namespace talvorgui;

namespace {

// Every case starts from the same default project with one experiment, so only the two count texts
// differ between cases.
ProjectModel counts(const char* nsp, const char* nele) {
  ProjectModel project = defaultProjectModel();
  project.nspText = nsp;
  project.neleText = nele;
  setNumberOfExperiments(project, 1);
  return project;
}

TEST(ProjectModelTest, ActivationChecksTheCounts) {
  struct Case {
    const char* nsp;
    const char* nele;
    const char* message;
    const char* nspAfter;
    const char* neleAfter;
  };
  // An empty message means the counts are accepted. Each message follows from nfe = species −
  // elements: 15 − 3 = 12 passes, 15 − 2 = 13 exceeds twelve, and 3 − 3 = 0 leaves no free energy.
  // Only the count that is out of range on its own is cleared: "16" species or "4" elements.
  const Case cases[] = {
      {"15", "3", "", "15", "3"},
      {"15", "2", "Program can only deal with 12 independent variables. Change Element or Species Number.", "15", "2"},
      {"3", "3", "Negative or no independent free energy variables!", "3", "3"},
      {"16", "3", "Currently the program can only do up to 15 species.", "", "3"},
      {"5", "4", "Currently the program can do up to 3 elements.", "5", ""},
      {"", "2",
       "Please type a value for the number of species, elements and experiments in the Model Tab.Or load a ANS file",
       "", "2"},
  };
  for (const Case& c : cases) {
    ProjectModel project = counts(c.nsp, c.nele);
    // Streaming the two counts names the failing case in the test output.
    EXPECT_EQ(activateModel(project), c.message) << c.nsp << "/" << c.nele;
    EXPECT_EQ(project.nspText, c.nspAfter);
    EXPECT_EQ(project.neleText, c.neleAfter);
  }
}

TEST(ProjectModelTest, ActivationOpensTheUsedRowsAndSetsTheElements) {
  ProjectModel project = counts("4", "2");
  ASSERT_EQ(activateModel(project), "");
  // The free energy count is written back as text: 4 species − 2 elements = "2".
  EXPECT_EQ(project.nfeText, "2");
  // Rows 0–3 open for four species; element column 1 opens for two elements, and column 2 stays
  // closed with its coefficient reset to "0".
  EXPECT_TRUE(project.species[3].sites.open);
  EXPECT_FALSE(project.species[4].sites.open);
  EXPECT_TRUE(project.species[0].stoich[1].open);
  EXPECT_FALSE(project.species[0].stoich[2].open);
  EXPECT_EQ(project.species[0].stoich[2].text, "0");
  EXPECT_TRUE(project.elementNames[1].open);
  EXPECT_FALSE(project.elementNames[2].open);
  // The free elements are the last two species: M1 and D1.
  EXPECT_EQ(project.species[2].formula, "M1");
  EXPECT_EQ(project.species[3].formula, "D1");
  // An accepted activation also enables normalizing and the master table.
  EXPECT_TRUE(project.normalizeEnabled);
  EXPECT_TRUE(project.masterTableEnabled);
}

TEST(ProjectModelTest, FormulaLeavesOutAbsentElements) {
  ProjectModel project = counts("4", "2");
  ASSERT_EQ(activateModel(project), "");
  // Species 0 gets 2 of the first element. Species 1 gets zero of both elements, so its formula
  // must vanish entirely.
  project.species[0].stoich[0].text = "2";
  project.species[1].stoich[0].text = "0";
  project.species[1].stoich[1].text = "0";
  showModel(project);
  // Each element appears with its coefficient, so the second element's 1 is written out as D1.
  EXPECT_EQ(project.species[0].formula, "M2D1");
  EXPECT_EQ(project.species[1].formula, "");
}

TEST(ProjectModelTest, SingleElementZeroesTheOtherCoefficients) {
  ProjectModel project = counts("3", "1");
  ASSERT_EQ(activateModel(project), "");
  for (int i = 0; i < 3; ++i) {
    // With one element, columns 1 and 2 of all three species are forced to "0".
    EXPECT_EQ(project.species[i].stoich[1].text, "0");
    EXPECT_EQ(project.species[i].stoich[2].text, "0");
  }
}

TEST(ProjectModelTest, NormalizeDividesByTheLargestYield) {
  ProjectModel project = counts("3", "1");
  ASSERT_EQ(activateModel(project), "");
  project.species[0].yield.text = "2";
  project.species[1].yield.text = "4";
  project.species[2].yield.text = "1";
  // The largest yield is 4, so 2/4 = 0.5, 4/4 = 1 and 1/4 = 0.25, written back in their shortest
  // text.
  normalizeYields(project);
  EXPECT_EQ(project.species[0].yield.text, "0.5");
  EXPECT_EQ(project.species[1].yield.text, "1");
  EXPECT_EQ(project.species[2].yield.text, "0.25");
}

TEST(ProjectModelTest, ZeroCheckNamesTheLastExperimentWithAZero) {
  ProjectModel project = counts("3", "2");
  setNumberOfExperiments(project, 3);
  for (int k = 1; k <= 3; ++k) {
    setExperimentType(project, k, kTitrationFirst);
    // For this experiment type the second concentration box is visible. Filling it in all three
    // experiments leaves no zero.
    project.experiments[k - 1].conditions[kSecondConcentration].text = "1.5";
  }
  EXPECT_EQ(checkForZeros(project).status, ZeroCheck::kClean);
  // Both experiment 1 ("0") and experiment 2 ("0.000") now hold a zero. The check must report 2,
  // the later one, and must read "0.000" as zero.
  project.experiments[0].conditions[kTemperatureCondition].text = "0";
  project.experiments[1].conditions[kSecondConcentration].text = "0.000";
  const ZeroCheck check = checkForZeros(project);
  EXPECT_EQ(check.status, ZeroCheck::kZeroFound);
  EXPECT_EQ(check.experiment, 2);
  // A hidden box is not looked at, whatever it holds.
  project.experiments[1].conditions[kSecondConcentration].text = "1";
  project.experiments[0].conditions[kTemperatureCondition].text = "291";
  project.experiments[2].conditions[kFirstConcentration].text = "0";
  EXPECT_EQ(checkForZeros(project).status, ZeroCheck::kClean);
  // A temperature scan keeps its reference temperature in the check.
  setExperimentType(project, 3, kTemperature);
  project.experiments[2].conditions[kFirstConcentration].text = "1";
  project.experiments[2].conditions[kTemperatureCondition].text = "0";
  EXPECT_EQ(checkForZeros(project).experiment, 3);
  project.experiments[2].conditions[kTemperatureCondition].text = "";
  // An empty visible box cannot be read as a number, which is a different status from a zero.
  EXPECT_EQ(checkForZeros(project).status, ZeroCheck::kUnreadable);
}

}  // namespace
