#pragma once
// A run works on one folder given with it, never on the process's current folder: a program may
// then run several projects one after the other (or a notebook run one beside its own work)
// without changing its current folder. Every file the kernel opens, creates, replaces or removes
// is named by the answer file or the settings as a relative name and resolved here, at the open
// itself; messages keep the name the user wrote.

#include <string>
#include <string_view>

namespace talvor {

// `name` inside `folder`. An empty folder leaves the name to the current folder, as the library
// entry's callers expect; an absolute name stays as it is.
std::string inRunFolder(const std::string& folder, std::string_view name);

}  // namespace talvor
