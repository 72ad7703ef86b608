/*
 * Holds the fixed 16-colour palette and picks colours from it by 1-based experiment number.
 */
#include "results/plot_palette.h"

namespace talvorgui {

const std::array<PaletteColour, kPaletteSize>& plotPalette() {
  static constexpr std::array<PaletteColour, kPaletteSize> palette{{
      {0, 0, 0},
      {0, 0, 128},
      {0, 128, 0},
      {0, 128, 128},
      {128, 0, 0},
      {128, 0, 128},
      {128, 128, 0},
      {192, 192, 192},
      {128, 128, 128},
      {0, 0, 255},
      {0, 255, 0},
      {0, 255, 255},
      {255, 0, 0},
      {255, 0, 255},
      {255, 255, 0},
      {255, 255, 255},
  }};
  return palette;
}

PaletteColour experimentColour(int experiment) {
  // Numbers below 1, and those from 16 up, all get index 0 (black); experiments 1..15 get their
  // own colour.
  if (experiment < 1 || experiment >= kPaletteSize) return plotPalette()[0];
  return plotPalette()[experiment - 1];
}

PaletteColour legendColour(int experiment) {
  // Experiment 8's own colour is grey 192.
  if (experiment == 8) return {224, 224, 224};
  return experimentColour(experiment);
}

}  // namespace talvorgui
