/*
 * Prints the comparison table on out, or the error, prefixed with the command name, on err with
 * exit code 2.
 */
#include "console/compare_command.h"

#include "kernel/run/fit_comparison.h"

namespace talvor {

int runCompare(const std::vector<std::string>& paths, std::FILE* out, std::FILE* err) {
  std::string table, error;
  if (!compareFitSummaries(paths, table, error)) {
    std::fprintf(err, "talvor --compare: %s.\n", error.c_str());
    return 2;
  }
  std::fputs(table.c_str(), out);
  return 0;
}

}  // namespace talvor
