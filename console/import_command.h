#pragma once
// `talvor import`: turns an instrument's or a spreadsheet's delimited text (or a 96-well plate
// export with its map of series) into experiment data files, printing what it detected and wrote.

#include <iosfwd>

namespace talvor {

// `argc`/`argv` are the words after "import". Returns the exit status: 0 when the files were
// written, 1 when the input or a choice was refused (nothing written), 2 for a wrong command line.
int runImportCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace talvor
