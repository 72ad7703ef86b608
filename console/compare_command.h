#pragma once
// talvor --compare: a table of information criteria and nested-model F tests over two or more
// fit summaries of the same data.

#include <cstdio>
#include <string>
#include <vector>

namespace talvor {

// `paths` are project folders (their t.json) or summary files. Prints the table on `out`, or a
// message naming the summary and the difference on `err`. Returns the process's exit code: 0,
// or 2 when a summary cannot be read or the data differ.
int runCompare(const std::vector<std::string>& paths, std::FILE* out, std::FILE* err);

}  // namespace talvor
