#pragma once
// The model file: species, their stoichiometry and isomers, quantum yields, the concentration unit
// and the solver. Every evaluation of an experiment asks for it, so that a file edited during a
// run is honoured; it is parsed again only when its size or modification time has changed.

#include <istream>
#include <string_view>

#include "kernel/base/console.h"
#include "kernel/model/kernel_data.h"

namespace talvor {

// Reads a model file's text (LF or CR LF lines) into `model`. On a missing line, a field that is
// not a number, or counts beyond the model's capacities, prints an error line naming the file,
// line and field and returns false; `model` is then unchanged.
bool parseModelFile(std::istream& in, std::string_view fileName, ModelDefinition& model, Console& console);

// Makes `model` the contents of the file `fileName` (in the run's `folder`, see run_folder.h). Parses
// only when the file's identity differs from `stamp`, and records the new identity after a
// successful parse. A file that cannot be opened prints "Error in opening answer file"; on every
// failure the operator is asked to press Enter, the stamp is cleared and false is returned.
bool loadModelFile(std::string_view fileName, ModelDefinition& model, ModelFileStamp& stamp, Console& console,
                   const std::string& folder = {});

}  // namespace talvor
