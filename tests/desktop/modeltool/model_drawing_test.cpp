/*
 * Tests the model drawing's free functions without any widgets. Boxes and element marks are
 * created into numbered slots, then moved with simulated clicks, double clicks, pointer moves and
 * held keys. Energies and captions are read back from each box's top edge on the energy scale.
 * Each test builds a fresh ModelDrawing, so slot numbers start at 1, and the helpers below fold
 * the pick, move and drop sequences into one call. Keys go through pressKey and releaseKey around
 * speciesKey or markKey, because the drawing acts on the keys it holds rather than on the key of a
 * single event.
 */
#include "modeltool/model_drawing.h"

#include <gtest/gtest.h>

using namespace talvorgui;

namespace {

// Places a box with its top-left corner at (left, top) by a double click, a move and a click.
int boxAt(ModelDrawing& drawing, double left, double top) {
  const int slot = createSpecies(drawing).slot;
  // A plain click always comes before a double click. The double click picks the box and moves it
  // so its horizontal centre and its top edge sit on the pointer, which is why x is left plus half
  // the width. The closing click drops the box where it is.
  clickSpecies(drawing, slot);
  doubleClickSpecies(drawing, slot, left + kBoxWidth / 2, top);
  clickSpecies(drawing, slot);
  return slot;
}

int markAt(ModelDrawing& drawing, int kind, double left, double top) {
  const int slot = createMark(drawing, kind).slot;
  // The first click picks the mark and the second drops it. The pointer aims at the mark's centre
  // because a picked mark is centred on it, which puts the mark's corner at (left, top).
  clickMark(drawing, kind, slot, left + kMarkSize / 2, top + kMarkSize / 2);
  clickMark(drawing, kind, slot, left + kMarkSize / 2, top + kMarkSize / 2);
  return slot;
}

KeyOutcome pressOn(ModelDrawing& drawing, int slot, std::initializer_list<int> held) {
  // Held keys are recorded before speciesKey reads them and released afterwards, so a later call
  // finds none of them held.
  for (int code : held) pressKey(drawing, code);
  const KeyOutcome outcome = speciesKey(drawing, slot);
  for (int code : held) releaseKey(drawing, code);
  return outcome;
}

// The scale is linear: the box's top edge at 2520 is Gmin, at 10200 Gmax.
TEST(ModelDrawingTest, EnergyIsLinearInTheTopEdgeBetweenTheScaleEnds) {
  struct Case {
    const char* gMin;
    const char* gMax;
    double top;
    double energy;
  };
  // On 0..30 the 7680 twips from 2520 to 10200 give 30/7680 kcal/mol per twip. So 6360, 3840 twips
  // down, is 15, and 1775, 745 twips above the top end, is -2.91015625. For -10..10, 8280 is three
  // quarters down, giving 5. For 5..45, 4440 is a quarter down, giving 15.
  const Case cases[] = {
      {"0", "30.00", 2520, 0.0},         {"0", "30.00", 10200, 30.0}, {"0", "30.00", 6360, 15.0},
      {"0", "30.00", 1775, -2.91015625}, {"-10", "10", 8280, 5.0},    {"5", "45", 4440, 15.0},
  };
  for (const Case& c : cases) {
    ModelDrawing drawing;
    drawing.gMinText = c.gMin;
    drawing.gMaxText = c.gMax;
    EXPECT_NEAR(energyAt(drawing, c.top, kBoxHeight), c.energy, 1e-5) << c.gMin << ".." << c.gMax << " at " << c.top;
    // boxTopFor runs the same line backwards, so each energy must give back the top edge it came
    // from.
    EXPECT_NEAR(boxTopFor(drawing, static_cast<float>(c.energy), 0), c.top, 1e-3);
  }
}

TEST(ModelDrawingTest, CaptionShowsEnergyAndIsomers) {
  // One isomer shows the energy alone, and more isomers add the count after two spaces. A whole
  // number keeps one decimal, as the 0.0 case shows.
  EXPECT_EQ(speciesCaption(5.5f, 1), "5.5");
  EXPECT_EQ(speciesCaption(5.5f, 2), "5.5  Isomers:  2");
  EXPECT_EQ(speciesCaption(-2.25f, 4), "-2.25  Isomers:  4");
  EXPECT_EQ(speciesCaption(0.0f, 1), "0.0");
}

TEST(ModelDrawingTest, NewItemsTakeTheLowestFreeSlotBelowTheirCommand) {
  ModelDrawing drawing;
  // Twelve species fill slots 1 to 12 in order. The thirteenth request gets slot 0 and a message
  // instead of a box.
  for (int slot = 1; slot <= kMaxDrawnSpecies; ++slot) EXPECT_EQ(createSpecies(drawing).slot, slot);
  const Creation refused = createSpecies(drawing);
  EXPECT_EQ(refused.slot, 0);
  EXPECT_EQ(refused.message, "Only 12 species allowed!!");
  // New boxes appear at the command's left edge, 200 twips below its bottom.
  EXPECT_EQ(drawing.species[11].left, kSpeciesCommand.left);
  EXPECT_EQ(drawing.species[11].top, kSpeciesCommand.top + kSpeciesCommand.height + 200);

  // Deleting slot 5 frees it. The next box reuses that slot with its isomer count back at 1, not
  // the deleted box's value.
  pressOn(drawing, 5, {kKeyDelete});
  EXPECT_EQ(createSpecies(drawing).slot, 5);
  EXPECT_EQ(drawing.species[4].sites, 1);

  for (int kind = 1; kind <= kElementKinds; ++kind) {
    // A kind's picture stays hidden until its first mark exists. The first two marks of each kind
    // take slots 1 and 2 and appear 300 twips below that kind's command.
    EXPECT_FALSE(pictureShown(drawing, kind));
    EXPECT_EQ(createMark(drawing, kind).slot, 1);
    EXPECT_EQ(createMark(drawing, kind).slot, 2);
    const ElementMark& mark = drawing.marks[kind - 1][1];
    EXPECT_EQ(mark.left, kElementCommands[kind - 1].left);
    EXPECT_EQ(mark.top, kElementCommands[kind - 1].bottom() + 300);
    EXPECT_TRUE(pictureShown(drawing, kind));
  }
  // Once every kind 2 slot is filled, the next request returns 0. Deleting mark 7 with Delete held
  // makes 7 the lowest free slot again.
  for (int slot = 3; slot <= kMarkSlots; ++slot) createMark(drawing, 2);
  EXPECT_EQ(createMark(drawing, 2).slot, 0);
  pressKey(drawing, kKeyDelete);
  EXPECT_EQ(markKey(drawing, 2, 7), KeyOutcome::kDeleted);
  releaseKey(drawing, kKeyDelete);
  EXPECT_EQ(createMark(drawing, 2).slot, 7);
}

TEST(ModelDrawingTest, PictureGoesWithTheLastMarkOfItsKind) {
  ModelDrawing drawing;
  createMark(drawing, 3);
  pressKey(drawing, kKeyDelete);
  // Deleting the only kind 3 mark hides the picture. A second Delete on the emptied slot reports
  // kNone because nothing is left there.
  EXPECT_EQ(markKey(drawing, 3, 1), KeyOutcome::kDeleted);
  EXPECT_FALSE(pictureShown(drawing, 3));
  EXPECT_EQ(markKey(drawing, 3, 1), KeyOutcome::kNone);
}

// Keyboard moves carry the marks whose corner lies inside the box at its new place.
TEST(ModelDrawingTest, ArrowAndPageKeysMoveTheBoxAndCarryItsContents) {
  struct Case {
    int key;
    double dx;
    double dy;
  };
  // Up and PageUp move 25 twips up, Down and PageDown move 25 down, and Left and Right move 100
  // sideways.
  const Case cases[] = {{kKeyUp, 0, -25},      {kKeyPageUp, 0, -25}, {kKeyDown, 0, 25},
                        {kKeyPageDown, 0, 25}, {kKeyLeft, -100, 0},  {kKeyRight, 100, 0}};
  for (const Case& c : cases) {
    ModelDrawing drawing;
    // The kind 1 mark at (3500, 6500) lies inside the box at (3000, 6360). The kind 2 mark at 6000
    // lies beyond the box's right edge and must stay put.
    const int box = boxAt(drawing, 3000, 6360);
    const int inside = markAt(drawing, 1, 3500, 6500);
    const int outside = markAt(drawing, 2, 6000, 6500);
    const float before = drawing.species[box - 1].energy;
    EXPECT_EQ(pressOn(drawing, box, {c.key}), KeyOutcome::kChanged) << c.key;
    const SpeciesBox& moved = drawing.species[box - 1];
    EXPECT_EQ(moved.left, 3000 + c.dx);
    EXPECT_EQ(moved.top, 6360 + c.dy);
    // Only vertical moves change the energy. 25 twips on the 0..30 scale of 7680 twips is
    // 25*30/7680, about 0.0977 kcal/mol.
    EXPECT_NEAR(moved.energy - before, c.dy * 30 / 7680, 1e-5);
    EXPECT_EQ(drawing.marks[0][inside - 1].left, 3500 + c.dx);
    EXPECT_EQ(drawing.marks[0][inside - 1].top, 6500 + c.dy);
    EXPECT_EQ(drawing.marks[1][outside - 1].left, 6000);
    EXPECT_EQ(moved.caption, speciesCaption(moved.energy, 1));
  }
}

TEST(ModelDrawingTest, MarkLeftBehindByTheMoveStaysWhereItIs) {
  ModelDrawing drawing;
  const int box = boxAt(drawing, 3000, 6360);
  // 480 below the top edge: inside now, outside once the box is 25 higher.
  const int mark = markAt(drawing, 1, 3500, 6840);
  pressOn(drawing, box, {kKeyUp});
  // The markInside cases put the bottom edge 495 twips below the top: 6855 before the move and
  // 6830 after. So 6840 falls outside the box at its new place and the mark is not carried.
  EXPECT_EQ(drawing.marks[0][mark - 1].top, 6840);
}

TEST(ModelDrawingTest, FirstHeldKeyOfTheTableWins) {
  ModelDrawing drawing;
  const int box = boxAt(drawing, 3000, 6360);
  // With Up and digit 2 both held, Up is applied and the isomer count stays 1. With Enter and
  // Delete held, Delete is chosen and the box is deleted rather than opened for typing.
  EXPECT_EQ(pressOn(drawing, box, {kKeyUp, kKeyDigit1 + 1}), KeyOutcome::kChanged);
  EXPECT_EQ(drawing.species[box - 1].sites, 1);
  EXPECT_EQ(drawing.species[box - 1].top, 6335);
  EXPECT_EQ(pressOn(drawing, box, {kKeyEnter, kKeyDelete}), KeyOutcome::kDeleted);
  EXPECT_FALSE(drawing.species[box - 1].exists);
}

TEST(ModelDrawingTest, DigitKeysSetTheIsomers) {
  const struct {
    int key;
    int sites;
  } cases[] = {{kKeyDigit1 + 1, 2}, {kKeyDigit1 + 3, 4}, {kKeyPad1 + 2, 3}, {kKeyPad1, 1}};
  for (const auto& c : cases) {
    ModelDrawing drawing;
    const int box = boxAt(drawing, 3000, 6360);
    drawing.species[box - 1].sites = 2;
    EXPECT_EQ(pressOn(drawing, box, {c.key}), KeyOutcome::kChanged);
    EXPECT_EQ(drawing.species[box - 1].sites, c.sites);
    EXPECT_EQ(drawing.species[box - 1].caption, speciesCaption(15.0f, c.sites));
  }
  ModelDrawing drawing;
  const int box = boxAt(drawing, 3000, 6360);
  // Digit 5 is outside the accepted counts, so the key reports kNone and the box keeps 1 isomer.
  EXPECT_EQ(pressOn(drawing, box, {kKeyDigit1 + 4}), KeyOutcome::kNone);
  EXPECT_EQ(drawing.species[box - 1].sites, 1);
}

TEST(ModelDrawingTest, TypedEnergyPlacesTheBox) {
  ModelDrawing drawing;
  const int box = boxAt(drawing, 3000, 4440);
  // Enter hides the box and opens the editor holding the box's current energy, 7.5 for a top edge
  // at 4440.
  EXPECT_EQ(pressOn(drawing, box, {kKeyEnter}), KeyOutcome::kEditingEnergy);
  EXPECT_FALSE(drawing.species[box - 1].shown);
  EXPECT_TRUE(drawing.editor.shown);
  EXPECT_EQ(drawing.editor.text, "7.5");

  EXPECT_EQ(enterEnergy(drawing, "15"), box);
  const SpeciesBox& placed = drawing.species[box - 1];
  EXPECT_TRUE(placed.shown);
  EXPECT_FALSE(drawing.editor.shown);
  // 15 on the 0..30 scale gives a top edge of 6360. The left edge is unchanged, and the caption is
  // the typed text as entered.
  EXPECT_EQ(placed.top, 6360);
  EXPECT_EQ(placed.left, 3000);
  EXPECT_EQ(placed.energy, 15.0f);
  EXPECT_EQ(placed.caption, "15");

  pressOn(drawing, box, {kKeyEnter});
  // Text that does not read as a number leaves the top edge where it was, but the box is still
  // shown again.
  enterEnergy(drawing, "12.x");
  EXPECT_EQ(drawing.species[box - 1].top, 6360);
  EXPECT_TRUE(drawing.species[box - 1].shown);
}

TEST(ModelDrawingTest, PickedBoxFollowsThePointerByItsTopEdge) {
  ModelDrawing drawing;
  const int box = createSpecies(drawing).slot;
  clickSpecies(drawing, box);
  doubleClickSpecies(drawing, box, 4000, 2000);
  // The double click, preceded by its plain click, leaves the box picked and following the
  // pointer.
  EXPECT_TRUE(isPicked(drawing, kSpeciesKind, box));
  followPointer(drawing, 5000, 10200);
  EXPECT_EQ(drawing.species[box - 1].left, 5000 - kBoxWidth / 2);
  EXPECT_EQ(drawing.species[box - 1].top, 10200);
  // A top edge at 10200 is the far end of the scale, so the energy is Gmax, 30, and the caption is
  // redrawn from it.
  EXPECT_FLOAT_EQ(drawing.species[box - 1].energy, 30.0f);
  EXPECT_EQ(drawing.species[box - 1].caption, "30.0");

  // A double click to drop: its first click drops, the double click itself does nothing.
  clickSpecies(drawing, box);
  doubleClickSpecies(drawing, box, 5000, 10200);
  EXPECT_FALSE(drawing.picked.active);
  followPointer(drawing, 100, 100);
  // Once the box is dropped, pointer moves no longer reach it.
  EXPECT_EQ(drawing.species[box - 1].top, 10200);
}

TEST(ModelDrawingTest, MarkFollowsThePointerCentredAndBoxMovesAlone) {
  ModelDrawing drawing;
  const int box = boxAt(drawing, 3000, 6360);
  const int mark = markAt(drawing, 2, 3200, 6400);
  clickMark(drawing, 2, mark, 3300, 6500);
  followPointer(drawing, 8000, 9000);
  // A picked mark is centred on the pointer, so its corner sits half a mark size up and left of
  // the pointer.
  EXPECT_EQ(drawing.marks[1][mark - 1].left, 8000 - kMarkSize / 2);
  EXPECT_EQ(drawing.marks[1][mark - 1].top, 9000 - kMarkSize / 2);
  clickMark(drawing, 2, mark, 8000, 9000);
  EXPECT_FALSE(drawing.picked.active);

  const int carried = markAt(drawing, 1, 3200, 6400);
  clickSpecies(drawing, box);
  // A box moved with the pointer carries nothing. Unlike an arrow-key move, this drag leaves the
  // mark inside the box at 3200.
  doubleClickSpecies(drawing, box, 7000, 3000);
  clickSpecies(drawing, box);
  EXPECT_EQ(drawing.marks[0][carried - 1].left, 3200);
}

TEST(ModelDrawingTest, MarkOnTheEdgeIsNotInside) {
  SpeciesBox box;
  box.exists = true;
  box.left = 1000;
  box.top = 2000;
  const struct {
    double left;
    double top;
    bool inside;
  } cases[] = {{1001, 2001, true},  {1000, 2100, false}, {1100, 2000, false}, {2695, 2100, false},
               {1100, 2495, false}, {2694, 2494, true},  {999, 2100, false}};
  for (const auto& c : cases)
    EXPECT_EQ(markInside(ElementMark{true, c.left, c.top}, box), c.inside) << c.left << "," << c.top;
}

TEST(ModelDrawingTest, ScaleLabelsFollowTheScaleTexts) {
  struct Case {
    const char* gMin;
    const char* gMax;
    std::array<std::string, kScaleLabels> labels;  // by index, label 4 in the middle
  };
  // These are the labels the drawing starts with. A scale text that does not read as a number
  // leaves all five labels as they are.
  const std::array<std::string, kScaleLabels> design{"0.00", "7.5", "22.5", "30", "15"};
  // An empty Gmax reads as 0, so all five labels become 0.0. An empty Gmin writes 0.000 to the
  // lowest label and leaves the other four unchanged.
  const Case cases[] = {
      {"0", "40", {"0.0", "10.0", "30.0", "40.0", "20.0"}},
      {"-2", "2", {"-2.0", "-1.0", "1.0", "2.0", "0.0"}},
      {"1.5", "2.5", {"1.5", "1.75", "2.25", "2.5", "2.0"}},
      {"0", "", {"0.0", "0.0", "0.0", "0.0", "0.0"}},
      {"0", "-", design},
      {"0", "abc", design},
      {"", "30.00", {"0.000", "7.5", "22.5", "30", "15"}},
      {"x", "30.00", design},
  };
  for (const Case& c : cases) {
    ModelDrawing drawing;
    const int box = boxAt(drawing, 3000, 6360);
    // The defaults are 30.00 and 0, so a setter runs only for a changed text, Gmax before Gmin.
    if (std::string(c.gMax) != "30.00") setGMaxText(drawing, c.gMax);
    if (std::string(c.gMin) != "0") setGMinText(drawing, c.gMin);
    EXPECT_EQ(drawing.scaleLabels, c.labels) << c.gMin << ".." << c.gMax;
    // Changing the scale relabels it but neither moves existing boxes nor recomputes their
    // energies.
    EXPECT_EQ(drawing.species[box - 1].top, 6360);
    EXPECT_FLOAT_EQ(drawing.species[box - 1].energy, 15.0f);
  }
  ModelDrawing drawing;
  setGMaxText(drawing, "40");
  setGMinText(drawing, "4");
  // On 4..40 the labels stand at the two ends, at the quarters 13 and 31, and at the middle 22.
  EXPECT_EQ(drawing.scaleLabels, (std::array<std::string, kScaleLabels>{"4.0", "13.0", "31.0", "40.0", "22.0"}));
}

TEST(ModelDrawingTest, ClearAllEmptiesTheDrawing) {
  ModelDrawing drawing;
  const int box = boxAt(drawing, 3000, 6360);
  createMark(drawing, 1);
  createMark(drawing, 3);
  pressOn(drawing, box, {kKeyEnter});
  // Clearing also closes the energy editor that Enter left open, hides every picture and frees
  // slot 1 for the next box.
  clearAll(drawing);
  EXPECT_FALSE(drawing.editor.shown);
  EXPECT_FALSE(drawing.species[box - 1].exists);
  for (int kind = 1; kind <= kElementKinds; ++kind) EXPECT_FALSE(pictureShown(drawing, kind));
  EXPECT_EQ(createSpecies(drawing).slot, 1);
}

}  // namespace
