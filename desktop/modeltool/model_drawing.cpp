/*
 * Applies the Model Making Tool's rules to a ModelDrawing without touching any widget. Species
 * boxes and marks are created in their first free slot; an item is picked up to follow the pointer
 * and later dropped; key handlers act on keys recorded as held by pressKey and releaseKey, so
 * those must be called before speciesKey and markKey. A box's vertical place and its energy are
 * tied by a linear map between the reference lines of scale labels 0 (Gmin) and 3 (Gmax), so a
 * vertical move recomputes the energy and caption, and typing an energy moves the box. A keyboard
 * move also carries the marks lying in the box.
 */
#include "modeltool/model_drawing.h"

#include <optional>

#include "core/fixed_column.h"
#include "core/format_pattern.h"

namespace talvorgui {

namespace {

// Keyboard moves in the order they are tried: fine steps vertically, where the energy is
// read, coarse ones sideways.
struct KeyMove {
  int code;
  double dx;
  double dy;
};
// Vertical steps are 25 twips from both the page keys and the up and down arrows; sideways steps
// are 100. Only the first held key of this table acts: with Page Up and Left both held the box
// only moves up.
constexpr std::array<KeyMove, 6> kKeyMoves{{{kKeyPageUp, 0, -25},
                                            {kKeyPageDown, 0, 25},
                                            {kKeyLeft, -100, 0},
                                            {kKeyRight, 100, 0},
                                            {kKeyUp, 0, -25},
                                            {kKeyDown, 0, 25}}};

// Label 0 (top 2400, height 255) gives 2272.5.
double referenceLine(double top, double height) { return top - height / 2; }

// Label 0 gives 2272.5 and label 3 (top 10080) gives 9952.5, a span of 7680 twips.
double scaleReference(int label) { return referenceLine(kScaleLabelTops[label], kScaleLabelHeight); }

void refreshFromPosition(const ModelDrawing& drawing, SpeciesBox& box) {
  box.energy = energyAt(drawing, box.top, kBoxHeight);
  box.caption = speciesCaption(box.energy, box.sites);
}

// Marks whose corner lies inside the box at its new place travel with it.
void carryContents(ModelDrawing& drawing, const SpeciesBox& box, double dx, double dy) {
  for (auto& kind : drawing.marks) {
    for (ElementMark& mark : kind) {
      // Deleted slots are skipped.
      if (!mark.exists || !markInside(mark, box)) continue;
      mark.left += dx;
      mark.top += dy;
    }
  }
}

void moveBox(ModelDrawing& drawing, SpeciesBox& box, double dx, double dy) {
  box.left += dx;
  box.top += dy;
  // Only a vertical move changes the energy; a sideways one keeps energy and caption.
  if (dy != 0) refreshFromPosition(drawing, box);
  carryContents(drawing, box, dx, dy);
}

// `code` must be below kTrackedKeys; every KeyCode used here, up to kKeyPad1 + 3 = 100, is.
bool held(const ModelDrawing& drawing, int code) { return drawing.keysDown[code]; }

// The digit 1..4 held on the main keys or the numeric pad, 0 when none.
int heldSites(const ModelDrawing& drawing) {
  // The lowest digit held wins: with 2 and 3 held the result is 2.
  for (int n = 1; n <= 4; ++n)
    if (held(drawing, kKeyDigit1 + n - 1) || held(drawing, kKeyPad1 + n - 1)) return n;
  return 0;
}

void relabelScale(ModelDrawing& drawing) {
  const char* const pattern = "###0.0##";
  drawing.scaleLabels[0] = formatPattern(drawing.gMinText, pattern);
  for (int label : {1, 4, 2})
    drawing.scaleLabels[label] = formatPattern(energyAt(drawing, kScaleLabelTops[label], kScaleLabelHeight), pattern);
  drawing.scaleLabels[3] = formatPattern(drawing.gMaxText, pattern);
}

// Drops the picked item only when it is this one.
void unpick(ModelDrawing& drawing, int kind, int slot) {
  if (isPicked(drawing, kind, slot)) drawing.picked = PickedItem{};
}

}  // namespace

// With Gmin 0 and Gmax 30, a box whose top is at 6360 (height 495) has its reference line at
// 6112.5, halfway along the 7680-twip span, so its energy is 15. When Gmax equals Gmin every place
// gives Gmin.
float energyAt(const ModelDrawing& drawing, double top, double height) {
  const double gMin = leadingNumber(drawing.gMinText);
  const double gMax = leadingNumber(drawing.gMaxText);
  const double ref0 = scaleReference(0);
  const double ref3 = scaleReference(3);
  return static_cast<float>(gMin + (gMax - gMin) * (referenceLine(top, height) - ref0) / (ref3 - ref0));
}

// The inverse of energyAt: energy 15 on the 0..30 scale gives 2272.5 + 3840 + 247.5 = 6360. Equal
// Gmin and Gmax would divide by zero, so the box stays put.
double boxTopFor(const ModelDrawing& drawing, float energy, double currentTop) {
  const double gMin = leadingNumber(drawing.gMinText);
  const double gMax = leadingNumber(drawing.gMaxText);
  if (gMax == gMin) return currentTop;
  const double ref0 = scaleReference(0);
  const double ref3 = scaleReference(3);
  return ref0 + (energy - gMin) * (ref3 - ref0) / (gMax - gMin) + kBoxHeight / 2;
}

// One site shows the energy alone; 3 sites add "  Isomers:  3".
std::string speciesCaption(float energy, int sites) {
  std::string caption = formatPattern(energy, "#####0.0####");
  if (sites != 1) caption += "  Isomers:  " + formatPattern(sites, "#");
  return caption;
}

// Takes the lowest free slot, so deleted boxes' slots are reused, and resets it to defaults:
// energy 0, one site, shown. The new box sits 200 twips below the species command, at left 1800
// and top 1775.
Creation createSpecies(ModelDrawing& drawing) {
  int slot = 1;
  while (slot <= kMaxDrawnSpecies && drawing.species[slot - 1].exists) ++slot;
  if (slot > kMaxDrawnSpecies) return Creation{0, "Only 12 species allowed!!"};
  drawing.editor.text.clear();
  SpeciesBox& box = drawing.species[slot - 1];
  box = SpeciesBox{};
  box.exists = true;
  box.left = kSpeciesCommand.left;
  box.top = kSpeciesCommand.bottom() + 200;
  box.caption = speciesCaption(box.energy, box.sites);
  return Creation{slot, {}};
}

// `kind` is 1..3 and indexes the tables unchecked. A new kind-1 mark is put at left 3720, top
// 1875, 300 twips under its command.
Creation createMark(ModelDrawing& drawing, int kind) {
  auto& marks = drawing.marks[kind - 1];
  int slot = 1;
  while (slot <= kMarkSlots && marks[slot - 1].exists) ++slot;
  if (slot > kMarkSlots) return Creation{0, "Only 30 marks of each element allowed!!"};
  const CommandPlace& command = kElementCommands[kind - 1];
  marks[slot - 1] = ElementMark{true, command.left, command.bottom() + 300};
  return Creation{slot, {}};
}

// An element's picture shows while at least one mark of that kind exists.
bool pictureShown(const ModelDrawing& drawing, int kind) {
  for (const ElementMark& mark : drawing.marks[kind - 1])
    if (mark.exists) return true;
  return false;
}

bool isPicked(const ModelDrawing& drawing, int kind, int slot) {
  return drawing.picked.active && drawing.picked.kind == kind && drawing.picked.slot == slot;
}

// The click that opens a double click has already gone through clickSpecies; if it dropped this
// box, the double click only clears the flag. Otherwise a picked box is dropped and an unpicked
// one is picked up and moved to the pointer.
void doubleClickSpecies(ModelDrawing& drawing, int slot, double x, double y) {
  if (drawing.lastClickDropped) {
    drawing.lastClickDropped = false;
    return;
  }
  if (isPicked(drawing, kSpeciesKind, slot)) {
    dropPicked(drawing);
    return;
  }
  drawing.picked = PickedItem{true, kSpeciesKind, slot};
  followPointer(drawing, x, y);
}

// A single click only ever drops a box; picking one up takes a double click. Clicking a box that
// is not picked clears the flag.
void clickSpecies(ModelDrawing& drawing, int slot) {
  drawing.lastClickDropped = isPicked(drawing, kSpeciesKind, slot);
  if (drawing.lastClickDropped) dropPicked(drawing);
}

// Unlike boxes, a mark is picked up by a single click and dropped by the next.
void clickMark(ModelDrawing& drawing, int kind, int slot, double x, double y) {
  if (isPicked(drawing, kind, slot)) {
    dropPicked(drawing);
    return;
  }
  drawing.picked = PickedItem{true, kind, slot};
  followPointer(drawing, x, y);
}

// A box is centred horizontally on the pointer with its top edge at the pointer, and its energy
// follows; a mark is centred on the pointer.
void followPointer(ModelDrawing& drawing, double x, double y) {
  const PickedItem& picked = drawing.picked;
  if (!picked.active) return;
  if (picked.kind == kSpeciesKind) {
    SpeciesBox& box = drawing.species[picked.slot - 1];
    box.left = x - kBoxWidth / 2;
    box.top = y;
    refreshFromPosition(drawing, box);
  } else {
    ElementMark& mark = drawing.marks[picked.kind - 1][picked.slot - 1];
    mark.left = x - kMarkSize / 2;
    mark.top = y - kMarkSize / 2;
  }
}

void dropAt(ModelDrawing& drawing, double x, double y) {
  if (!drawing.picked.active) return;
  followPointer(drawing, x, y);
  // The flag keeps the double click that may follow a box's drop from picking it up again.
  drawing.lastClickDropped = drawing.picked.kind == kSpeciesKind;
  dropPicked(drawing);
}

void dropPicked(ModelDrawing& drawing) { drawing.picked = PickedItem{}; }

// Codes outside 0..100 are ignored.
void pressKey(ModelDrawing& drawing, int code) {
  if (code >= 0 && code < kTrackedKeys) drawing.keysDown[code] = true;
}

void releaseKey(ModelDrawing& drawing, int code) {
  if (code >= 0 && code < kTrackedKeys) drawing.keysDown[code] = false;
}

// Checks in a fixed order and does one thing per event: Delete, then the moves, then the digits
// 1..4, then Enter. A deleted box only loses `exists`; createSpecies resets the rest when the slot
// is reused.
KeyOutcome speciesKey(ModelDrawing& drawing, int slot) {
  SpeciesBox& box = drawing.species[slot - 1];
  if (!box.exists) return KeyOutcome::kNone;
  if (held(drawing, kKeyDelete)) {
    unpick(drawing, kSpeciesKind, slot);
    box.exists = false;
    return KeyOutcome::kDeleted;
  }
  for (const KeyMove& move : kKeyMoves) {
    if (!held(drawing, move.code)) continue;
    moveBox(drawing, box, move.dx, move.dy);
    return KeyOutcome::kChanged;
  }
  // The energy stays; only the caption gains or loses the isomer count.
  if (const int sites = heldSites(drawing); sites != 0) {
    box.sites = sites;
    refreshFromPosition(drawing, box);
    return KeyOutcome::kChanged;
  }
  // The box is hidden and dropped while the editor opens with its energy in the caption's format.
  if (held(drawing, kKeyEnter)) {
    unpick(drawing, kSpeciesKind, slot);
    box.shown = false;
    drawing.editor = EnergyEditor{true, slot, formatPattern(box.energy, "#####0.0####")};
    return KeyOutcome::kEditingEnergy;
  }
  return KeyOutcome::kNone;
}

KeyOutcome markKey(ModelDrawing& drawing, int kind, int slot) {
  ElementMark& mark = drawing.marks[kind - 1][slot - 1];
  // Marks react only to Delete.
  if (!mark.exists || !held(drawing, kKeyDelete)) return KeyOutcome::kNone;
  unpick(drawing, kind, slot);
  mark.exists = false;
  return KeyOutcome::kDeleted;
}

// The editor is closed and keeps the text even when no box is being edited (slot below 1).
int enterEnergy(ModelDrawing& drawing, const std::string& text) {
  const int slot = drawing.editor.slot;
  drawing.editor.shown = false;
  drawing.editor.text = text;
  if (slot < 1) return 0;
  SpeciesBox& box = drawing.species[slot - 1];
  box.shown = true;
  if (const std::optional<double> typed = parseNumber(text)) {
    box.energy = static_cast<float>(*typed);
    // With the default 0..30 scale, typing 15 puts the top at 6360.
    box.top = boxTopFor(drawing, box.energy, box.top);
    box.caption = shortestText(box.energy);
  }
  return slot;
}

void setGMaxText(ModelDrawing& drawing, const std::string& text) {
  drawing.gMaxText = text;
  // An empty Gmax resets every label to "0.0"; a non-numeric one is stored but leaves the labels.
  // Box energies are not recomputed either way.
  if (text.empty()) {
    drawing.scaleLabels.fill("0.0");
    return;
  }
  if (parseNumber(text)) relabelScale(drawing);
}

void setGMinText(ModelDrawing& drawing, const std::string& text) {
  drawing.gMinText = text;
  if (text.empty()) {
    drawing.scaleLabels[0] = "0.000";
    return;
  }
  // Relabels only when Gmax reads as a number as well; an empty Gmin resets label 0 alone.
  if (parseNumber(text) && parseNumber(drawing.gMaxText)) relabelScale(drawing);
}

// Slots keep their data and only become free; held keys and lastClickDropped stay as they are.
void clearAll(ModelDrawing& drawing) {
  for (SpeciesBox& box : drawing.species) box.exists = false;
  for (auto& kind : drawing.marks)
    for (ElementMark& mark : kind) mark.exists = false;
  drawing.picked = PickedItem{};
  drawing.editor.shown = false;
}

bool markInside(const ElementMark& mark, const SpeciesBox& box) {
  // Strict comparisons: a corner exactly on an edge, such as mark left equal to box left, is
  // outside.
  return box.left < mark.left && mark.left < box.left + kBoxWidth && box.top < mark.top &&
         mark.top < box.top + kBoxHeight;
}

}  // namespace talvorgui
