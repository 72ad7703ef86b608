#pragma once

#include <string>
#include <vector>

#include "results/plot_palette.h"

namespace talvorgui {

// A drawing as a list of primitives in the plots' own coordinates: x from 0 at the left edge to
// 1000 at the right, y from 0 at the bottom to 1000 at the top, whatever the picture's pixel
// size. The geometry is computed without widgets; a thin widget only paints the list.

enum class PrimitiveKind { kLine, kDot, kText };

struct PlotPrimitive {
  PrimitiveKind kind = PrimitiveKind::kLine;
  double x1 = 0.0;  // a dot's centre, a text's top-left corner
  double y1 = 0.0;
  double x2 = 0.0;
  double y2 = 0.0;
  int width = 1;  // line width, or a dot's size
  bool dashed = false;
  PaletteColour colour;
  std::string text;
};

inline constexpr PaletteColour kBlack{0, 0, 0};

inline PlotPrimitive plotLine(double x1, double y1, double x2, double y2, int width, PaletteColour colour) {
  return {PrimitiveKind::kLine, x1, y1, x2, y2, width, false, colour, {}};
}

inline PlotPrimitive plotDot(double x, double y, int size, PaletteColour colour) {
  return {PrimitiveKind::kDot, x, y, x, y, size, false, colour, {}};
}

inline PlotPrimitive plotText(double x, double y, std::string text, PaletteColour colour = kBlack) {
  return {PrimitiveKind::kText, x, y, x, y, 1, false, colour, std::move(text)};
}

}  // namespace talvorgui
