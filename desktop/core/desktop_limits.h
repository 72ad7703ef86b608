#pragma once
// The desktop program's own limits: how many elements, species, experiments, scanned
// parameters and points its windows and readers hold. They are the desktop's, apart from the
// kernel's capacities (which may be larger); the kernel library checks its own.

namespace talvorgui {

// Project.
inline constexpr int kMaxElements = 3;
inline constexpr int kMaxSpecies = 15;
inline constexpr int kMaxFreeEnergies = 12;
inline constexpr int kMaxExperiments = 16;

// Answer files: the kernel reads a data-file name from columns 11 to 100 of its line.
inline constexpr int kDataFileNameStart = 11;
inline constexpr int kDataFileNameColumns = 90;

// Recent files on the File menu.
inline constexpr int kRecentFileSlots = 3;

// Simulation abscissa values per experiment.
inline constexpr int kMaxAbscissaValues = 5000;

// Result readers: free-energy entries and observable rows per experiment, points per curve.
inline constexpr int kMaxResultEntries = 100;
inline constexpr int kMaxObservableRows = 50;
inline constexpr int kMaxPlotPoints = 100;

// Confidence scan: scanned parameters, points a plot can hold, rows of the set-up table.
inline constexpr int kMaxScanned = 20;
inline constexpr int kMaxScanSteps = 100;
inline constexpr int kSetupRows = 5;

// Model Making Tool: species a drawing may hold.
inline constexpr int kMaxDrawnSpecies = 12;

}  // namespace talvorgui
