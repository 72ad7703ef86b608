#pragma once

#include <array>
#include <cstdint>

namespace talvorgui {

// The 16-colour palette in which the fit graph and the confidence plots draw experiments.

struct PaletteColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const PaletteColour&, const PaletteColour&) = default;
};

inline constexpr int kPaletteSize = 16;

const std::array<PaletteColour, kPaletteSize>& plotPalette();

// Experiment e (1..16): index e - 1, except experiment 16, which wraps to index 0 (black, as
// experiment 1).
PaletteColour experimentColour(int experiment);

// The legend line: the experiment's colour, except experiment 8, whose legend is drawn in a
// lighter grey (224) than its curves (192).
PaletteColour legendColour(int experiment);

}  // namespace talvorgui
