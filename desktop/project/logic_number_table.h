#pragma once

#include <array>
#include <vector>

namespace talvorgui {

// The logic number written on every parameter line of every experiment block of the last
// answer file written; the covariance window takes the numbers of the parameters it scans from
// here. Experiments and lines are 1-based.
struct LogicNumberTable {
  std::array<std::vector<int>, 17> lines;  // lines[k][p - 1]: line p of experiment k

  void clear() {
    for (auto& l : lines) l.clear();
  }
  void add(int experiment, int logic) { lines[static_cast<size_t>(experiment)].push_back(logic); }
  // 0 when the experiment has no such line.
  int at(int experiment, int line) const {
    const auto& l = lines[static_cast<size_t>(experiment)];
    return line >= 1 && line <= static_cast<int>(l.size()) ? l[static_cast<size_t>(line - 1)] : 0;
  }

  bool operator==(const LogicNumberTable&) const = default;
};

}  // namespace talvorgui
