#pragma once

#include <array>
#include <string>

#include "core/desktop_limits.h"

namespace talvorgui {

// The drawing of the Model Making Tool, free of widgets: species boxes on a vertical
// free-energy scale and element marks dropped inside them. Every position is in twips of the
// tool window's client area (1/1440 inch), y growing downwards, so the rules below do not
// depend on the screen. The window only copies this state to its controls and hands mouse and
// key events back.

inline constexpr int kMarkSlots = 30;
inline constexpr int kElementKinds = 3;
inline constexpr int kScaleLabels = 5;

inline constexpr double kBoxWidth = 1695;
inline constexpr double kBoxHeight = 495;
inline constexpr double kMarkSize = 255;

// The fixed furniture that the rules depend on.
inline constexpr double kScaleX = 1320;
inline constexpr double kScaleTop = 2520;
inline constexpr double kScaleBottom = 10200;
inline constexpr double kScaleLabelHeight = 255;
// Scale labels by index, top to bottom 0, 1, 4, 2, 3: label 0 marks Gmin and label 3 Gmax.
inline constexpr std::array<double, kScaleLabels> kScaleLabelTops{2400, 4320, 8160, 10080, 6240};
struct CommandPlace {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
  double bottom() const { return top + height; }
};
inline constexpr CommandPlace kSpeciesCommand{1800, 1080, 1695, 495};
inline constexpr std::array<CommandPlace, kElementKinds> kElementCommands{
    CommandPlace{3720, 1080, 855, 495}, CommandPlace{4680, 1080, 855, 495}, CommandPlace{5640, 1080, 855, 495}};

struct SpeciesBox {
  bool exists = false;
  bool shown = true;  // hidden while its energy is being typed
  double left = 0;
  double top = 0;
  int sites = 1;
  float energy = 0;
  std::string caption;
};

struct ElementMark {
  bool exists = false;
  double left = 0;
  double top = 0;
};

// The item that follows the pointer: a species box (kind 0) or a mark of kind 1..3.
struct PickedItem {
  bool active = false;
  int kind = 0;
  int slot = 0;
};

inline constexpr int kSpeciesKind = 0;

struct EnergyEditor {
  bool shown = false;
  int slot = 0;  // the species box whose energy is typed
  std::string text;
};

// Key codes of the classic virtual-key table; the window maps its toolkit's keys onto them.
enum KeyCode : int {
  kKeyEnter = 13,
  kKeyPageUp = 33,
  kKeyPageDown = 34,
  kKeyLeft = 37,
  kKeyUp = 38,
  kKeyRight = 39,
  kKeyDown = 40,
  kKeyDelete = 46,
  kKeyDigit1 = 49,
  kKeyPad1 = 97,
};
inline constexpr int kTrackedKeys = 101;

struct ModelDrawing {
  std::array<SpeciesBox, kMaxDrawnSpecies> species;
  std::array<std::array<ElementMark, kMarkSlots>, kElementKinds> marks;
  std::string experimentsText = "1";  // txtexptN
  std::string gMinText = "0";         // txtdeltaGmin
  std::string gMaxText = "30.00";     // txtdeltaGmax
  std::array<std::string, kScaleLabels> scaleLabels{"0.00", "7.5", "22.5", "30", "15"};
  PickedItem picked;
  EnergyEditor editor;
  // Keys held down: a key handler acts on the first matching key of its table, not only on
  // the key that raised the event.
  std::array<bool, kTrackedKeys> keysDown{};
  // A double click starts with a click; when that click dropped the box, the double click is
  // its end and must not pick the box up again.
  bool lastClickDropped = false;
};

// Energy of a control whose reference line is top - height / 2, linear between the reference
// lines of scale labels 0 (Gmin) and 3 (Gmax); the scale texts are read leniently.
float energyAt(const ModelDrawing& drawing, double top, double height);
// The top edge that puts a species box at `energy`; the box stays where it is when the scale
// has no extent.
double boxTopFor(const ModelDrawing& drawing, float energy, double currentTop);
std::string speciesCaption(float energy, int sites);

struct Creation {
  int slot = 0;         // 1-based, 0 when refused
  std::string message;  // the refusal to show
};

Creation createSpecies(ModelDrawing& drawing);
Creation createMark(ModelDrawing& drawing, int kind);
bool pictureShown(const ModelDrawing& drawing, int kind);

// Mouse. Positions are the pointer in the window's twips.
void doubleClickSpecies(ModelDrawing& drawing, int slot, double x, double y);
void clickSpecies(ModelDrawing& drawing, int slot);
void clickMark(ModelDrawing& drawing, int kind, int slot, double x, double y);
void followPointer(ModelDrawing& drawing, double x, double y);
// A click anywhere while an item follows the pointer puts it down there.
void dropAt(ModelDrawing& drawing, double x, double y);
void dropPicked(ModelDrawing& drawing);
bool isPicked(const ModelDrawing& drawing, int kind, int slot);

// Keys 0..100 held or released; others are not tracked.
void pressKey(ModelDrawing& drawing, int code);
void releaseKey(ModelDrawing& drawing, int code);

enum class KeyOutcome {
  kNone,
  kChanged,
  kDeleted,        // the focus goes to the item's create command
  kEditingEnergy,  // the focus goes to the energy editor
};

KeyOutcome speciesKey(ModelDrawing& drawing, int slot);
KeyOutcome markKey(ModelDrawing& drawing, int kind, int slot);

// Enter in the energy editor: the box comes back at the typed energy. A text that is not a
// number brings it back unchanged. Returns the slot of the box.
int enterEnergy(ModelDrawing& drawing, const std::string& text);

// Edits of the scale boxes relabel the scale; boxes keep their places and energies.
void setGMaxText(ModelDrawing& drawing, const std::string& text);
void setGMinText(ModelDrawing& drawing, const std::string& text);

void clearAll(ModelDrawing& drawing);

// Whether the mark's top-left corner lies strictly inside the box.
bool markInside(const ElementMark& mark, const SpeciesBox& box);

}  // namespace talvorgui
