#pragma once

#include <QPoint>

namespace talvorgui {

class ModelToolWindow;

// Drives the Model Making Tool as a hand on the mouse would; positions are in the window's
// twips.

QPoint toolPixels(double x, double y);
void clickCommand(ModelToolWindow* tool, const char* name);
void movePointer(ModelToolWindow* tool, double x, double y);
void clickAt(ModelToolWindow* tool, double x, double y);
// Picks a species box up by a double click and puts it down with its top edge at y, centred on x.
void placeSpecies(ModelToolWindow* tool, int slot, double x, double y);
// Picks a mark up by a click and puts it down centred on (x, y).
void placeMark(ModelToolWindow* tool, int kind, int slot, double x, double y);

}  // namespace talvorgui
