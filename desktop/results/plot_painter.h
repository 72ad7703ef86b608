#pragma once

#include <QRectF>
#include <vector>

#include "results/plot_primitives.h"

class QFont;
class QPainter;

namespace talvorgui {

// Paints plot primitives into `area`, the 0..1000 plot coordinates stretched over it with y
// upwards. The window and the exported files share this, so a file shows what the window shows;
// `lineScale` widens lines and dots for a picture larger than a window.
void paintPrimitives(QPainter& painter, const QRectF& area, const std::vector<PlotPrimitive>& items, const QFont& font,
                     double lineScale = 1.0);

}  // namespace talvorgui
