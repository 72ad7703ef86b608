/*
 * Checks how experiment numbers pick their colours from the sixteen-entry plot palette, and where
 * the legend shade differs from the plot colour.
 */
#include "results/plot_palette.h"

#include <gtest/gtest.h>

using namespace talvorgui;

namespace {

TEST(PlotPaletteTest, ExperimentsTakeTheSixteenColoursInOrder) {
  EXPECT_EQ(experimentColour(1), (PaletteColour{0, 0, 0}));
  EXPECT_EQ(experimentColour(2), (PaletteColour{0, 0, 128}));
  EXPECT_EQ(experimentColour(8), (PaletteColour{192, 192, 192}));
  EXPECT_EQ(experimentColour(13), (PaletteColour{255, 0, 0}));
  EXPECT_EQ(experimentColour(15), (PaletteColour{255, 255, 0}));
  // Sixteen experiments share black between the first and the last.
  EXPECT_EQ(experimentColour(16), experimentColour(1));
  // The palette's last entry is white, yet experiment 16 is drawn black, so experiment 16 does not
  // take the last entry.
  EXPECT_EQ(plotPalette()[15], (PaletteColour{255, 255, 255}));
}

TEST(PlotPaletteTest, LegendOfExperimentEightIsLighter) {
  // Experiment 8's silver plot colour gets a lighter legend shade, while experiment 9's legend
  // keeps its plot colour.
  EXPECT_EQ(legendColour(8), (PaletteColour{224, 224, 224}));
  EXPECT_EQ(legendColour(9), experimentColour(9));
}

}  // namespace
