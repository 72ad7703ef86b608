#pragma once
// The Monte Carlo samples the kernel writes beside t.json (t.mc: a header "# sample at_minimum
// chisquare" and the logic numbers, then one line per refit) and the two pictures of them: a
// histogram of one parameter and a scatter of two (with the histograms, a corner view).

#include <filesystem>
#include <string>
#include <vector>

#include "results/plot_primitives.h"

namespace talvorgui {

struct RefitSamples {
  std::vector<int> logic;                   // the sampled parameters' logic numbers
  std::vector<std::vector<double>> values;  // per parameter, the refits that reached a minimum
  int refits = 0;                           // lines read, minimum or not
};

// Reads `path`; false with `error` naming the file and line that cannot be read.
bool readRefitSamples(const std::filesystem::path& path, RefitSamples& samples, std::string& error);

// Median and percentile interval of `values` (p from 0 to 1), linear between order statistics.
double samplePercentile(std::vector<double> values, double p);

// Bars of `bins` equal classes from the smallest to the largest value, the 68.3 % interval and
// the median dashed, the range's ends and the highest count as text; `title` above.
std::vector<PlotPrimitive> histogramPrimitives(const std::vector<double>& values, int bins, const std::string& title);

// One dot per sample, x against y, each axis over its values' range, the ends as text.
std::vector<PlotPrimitive> scatterPrimitives(const std::vector<double>& x, const std::vector<double>& y,
                                             const std::string& title);

}  // namespace talvorgui
