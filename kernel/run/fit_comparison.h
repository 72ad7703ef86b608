#pragma once
// The comparison of two or more fit summaries of the same data: information criteria, Akaike
// weights and nested-model F tests, as a table of text. Used by talvor --compare and by the
// library routine the desktop program calls.

#include <string>
#include <vector>

namespace talvor {

// `paths` are project folders (their t.json) or summary files. True with the table in `table`;
// false with `error` naming the summary and what is wrong (no leading program name, no full
// stop), when a summary cannot be read or the data differ.
bool compareFitSummaries(const std::vector<std::string>& paths, std::string& table, std::string& error);

}  // namespace talvor
