#pragma once
// Measured data in: delimited text as instruments and spreadsheets write it (a header, one
// column per sample, replicates side by side, decimal commas) becomes the triples x, y, sigma of
// an experiment data file.
//   delimited_text.h  the layout of a text (delimiter, header lines, decimal mark) and its cells
//   data_import.h     the user's choices (columns, sigma, unit, rows) and the triples they give
//   plate_layout.h    a 96-well plate export with a map of titration series
//   units.h           the units of an abscissa and their conversion

#include "import/data_import.h"
#include "import/delimited_text.h"
#include "import/plate_layout.h"
#include "import/units.h"
