/*
 * Tests transferModel, which writes a drawing read by readDrawing into a project model and a
 * master table store. sketch builds each drawing directly: boxes sit 2000 twips apart at the top
 * edge for their energy, each with its marks in a row inside it. row reads a species back as its
 * three coefficients, isomer count and formula. The cases cover how mark kinds become elements,
 * how slots become species, where energies land in the store, and when the project is left
 * unchanged.
 */
#include "modeltool/model_transfer.h"

#include <gtest/gtest.h>

#include <vector>

using namespace talvorgui;

namespace {

// A drawing given as boxes on the scale with the marks inside each, by kind.
struct BoxSketch {
  float energy;
  std::vector<int> kinds;  // one entry per mark inside
  int sites = 1;
};

ModelDrawing sketch(const std::vector<BoxSketch>& boxes) {
  ModelDrawing drawing;
  for (const BoxSketch& sketched : boxes) {
    const int slot = createSpecies(drawing).slot;
    SpeciesBox& box = drawing.species[slot - 1];
    // Boxes start 2000 twips apart so that no mark falls inside two boxes.
    box.left = 2000 + 2000 * (slot - 1);
    box.top = boxTopFor(drawing, sketched.energy, box.top);
    box.energy = sketched.energy;
    box.sites = sketched.sites;
    // Marks start 60 twips in and 120 down, 300 apart, so even four marks end 960 twips in, still
    // inside their box.
    double left = box.left + 60;
    for (int kind : sketched.kinds) {
      ElementMark& mark = drawing.marks[kind - 1][createMark(drawing, kind).slot - 1];
      mark.left = left;
      mark.top = box.top + 120;
      left += 300;
    }
  }
  return drawing;
}

std::vector<std::string> row(const ProjectModel& project, int species) {
  const SpeciesRow& r = project.species[species - 1];
  return {r.stoich[0].text, r.stoich[1].text, r.stoich[2].text, r.sites.text, r.formula};
}

using Row = std::vector<std::string>;

// A protein M that dimerises and binds a ligand D one to one: M2 and M1D1 from the drawing,
// then the free elements M1 and D1 that activation appends.
TEST(ModelTransferTest, DimerAndOneToOneComplexBecomeTheModel) {
  const ModelDrawing drawing = sketch({{4.5f, {1, 1}}, {7.25f, {1, 2}}});
  const DrawnModel model = readDrawing(drawing);
  ProjectModel project = defaultProjectModel();
  MasterTableStore store;
  // The text "3" sets the number of experiments.
  const TransferResult result = transferModel(model, "3", project, store);
  EXPECT_TRUE(result.written);
  EXPECT_EQ(result.message, "");
  // Two elements come from kinds 1 and 2. The four species are the two drawn boxes plus the two
  // free elements.
  EXPECT_EQ(project.neleText, "2");
  EXPECT_EQ(project.nspText, "4");
  EXPECT_EQ(project.nfeText, "2");
  EXPECT_EQ(project.nexp, 3);
  EXPECT_EQ(row(project, 1), (Row{"2", "0", "0", "1", "M2"}));
  EXPECT_EQ(row(project, 2), (Row{"1", "1", "0", "1", "M1D1"}));
  EXPECT_EQ(row(project, 3), (Row{"1", "0", "0", "1", "M1"}));
  EXPECT_EQ(row(project, 4), (Row{"0", "1", "0", "1", "D1"}));
  EXPECT_TRUE(project.masterTableEnabled);

  // Nele + 2 S + 1 rows, 2 Nexp + 1 columns; each energy starts the deltaG of its species in
  // every experiment's value column.
  EXPECT_EQ(store.rows, 2 + 4 + 1);
  EXPECT_EQ(store.cols, 7);
  for (int k = 1; k <= 3; ++k) {
    // Experiment k's values are in column 2k-1. Row 1 is species 1 and row 3 is species 2, at two
    // rows per site, while row 2 and the even columns stay empty.
    EXPECT_EQ(store.text(1, 2 * k - 1), "4.5000000E+00");
    EXPECT_EQ(store.text(3, 2 * k - 1), "7.2500000E+00");
    EXPECT_EQ(store.text(1, 2 * k), "");
    EXPECT_EQ(store.text(2, 2 * k - 1), "");
  }
}

TEST(ModelTransferTest, ElementsAreTheKindsThatHaveMarks) {
  struct Case {
    std::vector<BoxSketch> boxes;
    int nele;
    Row first;  // coefficients of species 1
  };
  // Used kinds are renumbered in ascending order: with kinds 1 and 3 marked, kind 3 becomes
  // element 2, and kind 2 alone becomes element 1.
  const Case cases[] = {
      {{{1.0f, {1, 3, 3}}}, 2, {"1", "2", "0"}},
      {{{1.0f, {2}}}, 1, {"1", "0", "0"}},
      {{{1.0f, {3, 2, 1, 1}}, {2.0f, {}}}, 3, {"2", "1", "1"}},
  };
  for (const Case& c : cases) {
    ProjectModel project = defaultProjectModel();
    MasterTableStore store;
    transferModel(readDrawing(sketch(c.boxes)), "1", project, store);
    EXPECT_EQ(project.neleText, std::to_string(c.nele));
    const Row first = row(project, 1);
    EXPECT_EQ(Row(first.begin(), first.begin() + 3), c.first);
  }
}

TEST(ModelTransferTest, MarksOutsideEveryBoxStillNameAnElement) {
  ModelDrawing drawing = sketch({{2.0f, {1}}});
  // A mark in no box still counts toward Nele but adds nothing to any species' coefficients.
  createMark(drawing, 2);  // left under its command, in no box
  ProjectModel project = defaultProjectModel();
  MasterTableStore store;
  transferModel(readDrawing(drawing), "1", project, store);
  EXPECT_EQ(project.neleText, "2");
  EXPECT_EQ(row(project, 1), (Row{"1", "0", "0", "1", "M1"}));
}

TEST(ModelTransferTest, DeletedSlotLeavesNoGapInTheSpecies) {
  ModelDrawing drawing = sketch({{1.0f, {1}}, {2.0f, {1, 1}}, {3.0f, {1, 1, 1}}});
  pressKey(drawing, kKeyDelete);
  // Deleting slot 2 leaves slots 1 and 3, which become species 1 and 2. With the free element, Nsp
  // is 3, and energy 3.0 lands on row 3.
  speciesKey(drawing, 2);
  releaseKey(drawing, kKeyDelete);
  ProjectModel project = defaultProjectModel();
  MasterTableStore store;
  transferModel(readDrawing(drawing), "1", project, store);
  EXPECT_EQ(project.nspText, "3");
  EXPECT_EQ(row(project, 1)[4], "M1");
  EXPECT_EQ(row(project, 2)[4], "M3");
  EXPECT_EQ(store.text(3, 1), "3.0000000E+00");
}

// Every site owns two rows, so a species after a two-site one starts two rows further down.
TEST(ModelTransferTest, EnergiesLandOnTheDeltaGRowsWhenSpeciesHaveSeveralSites) {
  // Species 1 has two sites and takes rows 1 to 4, so row 3 stays empty and species 2 starts on
  // row 5.
  const ModelDrawing drawing = sketch({{1.5f, {1, 2, 2}, 2}, {-3.0f, {1, 2}}});
  ProjectModel project = defaultProjectModel();
  MasterTableStore store;
  transferModel(readDrawing(drawing), "2", project, store);
  EXPECT_EQ(row(project, 1), (Row{"1", "2", "0", "2", "M1D2"}));
  EXPECT_EQ(store.rows, 2 + 2 * 3 + 1);
  for (int k = 1; k <= 2; ++k) {
    EXPECT_EQ(store.text(1, 2 * k - 1), "1.5000000E+00");
    EXPECT_EQ(store.text(3, 2 * k - 1), "");
    EXPECT_EQ(store.text(5, 2 * k - 1), "-3.0000000E+00");
  }
}

TEST(ModelTransferTest, NumberOfExperimentsOutsideItsRangeIsKept) {
  const struct {
    const char* text;
    int nexp;
  } cases[] = {{"16", 16}, {"1", 1}, {"17", 4}, {"0", 4}, {"", 4}, {"two", 4}};
  for (const auto& c : cases) {
    ProjectModel project = defaultProjectModel();
    setNumberOfExperiments(project, 4);
    MasterTableStore store;
    transferModel(readDrawing(sketch({{1.0f, {1}}})), c.text, project, store);
    EXPECT_EQ(project.nexp, c.nexp) << '"' << c.text << '"';
    EXPECT_EQ(store.cols, 2 * c.nexp + 1);
  }
}

TEST(ModelTransferTest, DrawingWithoutMarksLeavesTheProject) {
  ProjectModel project = defaultProjectModel();
  project.neleText = "1";
  project.nspText = "2";
  MasterTableStore store;
  resizeMasterStore(store, 2, 2);
  // No marks means no elements, so nothing is written: the default nexp of 0 and the 2-row store
  // stay as they were.
  const TransferResult result = transferModel(readDrawing(sketch({{1.0f, {}}})), "3", project, store);
  EXPECT_FALSE(result.written);
  EXPECT_EQ(project.neleText, "1");
  EXPECT_EQ(project.nspText, "2");
  EXPECT_EQ(project.nexp, 0);
  EXPECT_EQ(store.rows, 2);
}

TEST(ModelTransferTest, MarksWithoutBoxesAreRefusedByActivation) {
  ModelDrawing drawing;
  createMark(drawing, 1);
  ProjectModel project = defaultProjectModel();
  MasterTableStore store;
  // Marks without boxes are written, but activation refuses them. Only the free element becomes a
  // species, and the master table stays disabled.
  const TransferResult result = transferModel(readDrawing(drawing), "1", project, store);
  EXPECT_TRUE(result.written);
  EXPECT_EQ(result.message, "Negative or no independent free energy variables!");
  EXPECT_EQ(project.nspText, "1");
  EXPECT_FALSE(project.masterTableEnabled);
}

}  // namespace
