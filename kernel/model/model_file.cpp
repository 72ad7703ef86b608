/*
 * Reads the fixed-column model file into a ModelDefinition, and reloads it only when the file's
 * size or modification time has changed. ModelFileParser holds the stream, the current line and
 * how many lines have been read. next() advances one line, readInt and readReal read a column
 * range of that line, and fail prints one error naming the file, the line and the field.
 * parseModelFile reads the header counts and then the coefficient, extra and quantum-yield blocks,
 * with one skipped line before each block, and derives the element counts last. loadModelFile
 * compares the file's identity with the stamp, parses, and records the new identity under an
 * incremented generation.
 */
#include "kernel/model/model_file.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "kernel/base/fixed_format.h"
#include "kernel/base/run_folder.h"

namespace talvor {

namespace {

// Reads the file line by line with fixed columns and reports the first fault with its place.
class ModelFileParser {
 public:
  ModelFileParser(std::istream& in, std::string_view fileName, Console& console)
      : in_(in), fileName_(fileName), console_(console) {}

  // number_ counts the lines read so far, so a missing line is reported as number_ + 1. Removing
  // the carriage return lets CR LF files read like LF ones.
  bool next() {
    if (!std::getline(in_, line_)) {
      console_.errorLine(" Error reading model file " + std::string(fileName_) + ": line " +
                         std::to_string(number_ + 1) + " is missing");
      return false;
    }
    stripCarriageReturn(line_);
    ++number_;
    return true;
  }

  bool readInt(int first, int last, const char* what, int& value) {
    int64_t v = 0;
    if (!readFixedInt(columns(line_, first, last), v)) return fieldError(first, last, what, "an integer");
    value = static_cast<int>(v);
    return true;
  }

  bool readReal(int first, int last, const char* what, float& value) {
    if (!readFixedReal(columns(line_, first, last), 2, value)) return fieldError(first, last, what, "a number");
    if (!std::isfinite(value)) return fieldError(first, last, what, "a finite number");
    return true;
  }

  // Pads the result with blanks to the full field width, so columns 8..12 of a short line still
  // give five characters.
  std::string text(int first, int last) const {
    std::string s = columns(line_, first, last);
    s.resize(static_cast<size_t>(last - first + 1), ' ');
    return s;
  }

  // Always returns false, so that a caller can write return parser.fail(...).
  bool fail(const std::string& what) {
    console_.errorLine(" Error in model file " + std::string(fileName_) + ", line " + std::to_string(number_) + ": " +
                       what);
    return false;
  }

 private:
  bool fieldError(int first, int last, const char* what, const char* kind) {
    return fail(std::string(what) + " in columns " + std::to_string(first) + "-" + std::to_string(last) + " is not " +
                kind + ": \"" + columns(line_, first, last) + "\"");
  }

  std::istream& in_;
  std::string_view fileName_;
  Console& console_;
  std::string line_;
  int number_ = 0;
};

}  // namespace

bool parseModelFile(std::istream& in, std::string_view fileName, ModelDefinition& model, Console& console) {
  ModelFileParser parser(in, fileName, console);
  // Filled locally and copied to model only on success, so any failure leaves the caller's model
  // as it was.
  ModelDefinition read;

  if (!parser.next() || !parser.readInt(33, 34, "number of free energy equations", read.freeEnergySpecies))
    return false;
  if (!parser.next() || !parser.readInt(28, 29, "number of species", read.species)) return false;
  // The species count is checked first because the allowed free-energy count depends on it: with 5
  // species, 6 free-energy equations fail.
  if (read.species < 1 || read.species > kMaxSpecies)
    return parser.fail("number of species " + std::to_string(read.species) + " is outside 1.." +
                       std::to_string(kMaxSpecies));
  if (read.freeEnergySpecies < 0 || read.freeEnergySpecies > read.species)
    return parser.fail("number of free energy equations " + std::to_string(read.freeEnergySpecies) + " is outside 0.." +
                       std::to_string(read.species));
  if (!parser.next() || !parser.readInt(20, 21, "number of elements", read.elements)) return false;
  if (!parser.next() || !parser.readInt(38, 39, "concentration scaler", read.scalerCode)) return false;
  if (!parser.next()) return false;
  read.solver = parser.text(8, 12);
  // The line after the solver line is skipped unread.
  if (!parser.next()) return false;

  for (int i = 1; i <= read.species; ++i) {
    SpeciesEntry& s = read.entry[i];
    if (!parser.next() || !parser.readReal(20, 24, "coefficient of element 1", s.coefficient[1]) ||
        !parser.readReal(27, 31, "coefficient of element 2", s.coefficient[2]) ||
        !parser.readReal(34, 38, "coefficient of element 3", s.coefficient[3]) ||
        !parser.readReal(41, 45, "number of isomers", s.isomerValue))
      return false;
    // The count is the integer part of a real: range-check the real, so that no cast sees a
    // value an int cannot hold.
    const bool castable = std::fabs(s.isomerValue) < 1.0e6f;
    // A count of 2.7 becomes 2, and -0.5 becomes 0. A real that is too large takes kMaxIsomers +
    // 1, so that it fails the range check below and the message shows the real as read.
    s.isomers = castable ? static_cast<int>(s.isomerValue) : kMaxIsomers + 1;
    if (s.isomers < 0 || s.isomers > kMaxIsomers)
      return parser.fail("number of isomers " +
                         (castable ? std::to_string(s.isomers) : listReal(s.isomerValue).substr(1)) + " of species " +
                         std::to_string(i) + " is outside 0.." + std::to_string(kMaxIsomers));
  }
  // The line before the extra-value block is skipped unread.
  if (!parser.next()) return false;
  for (int i = 1; i <= read.species; ++i) {
    SpeciesEntry& s = read.entry[i];
    if (!parser.next() || !parser.readReal(20, 23, "first value", s.extra[1]) ||
        !parser.readReal(26, 29, "second value", s.extra[2]) || !parser.readReal(32, 35, "third value", s.extra[3]))
      return false;
  }
  // The line before the quantum yields is skipped unread. Each isomer then has a line of its own,
  // and a species with 0 isomers has none.
  if (!parser.next()) return false;
  for (int i = 1; i <= read.species; ++i) {
    SpeciesEntry& s = read.entry[i];
    for (int k = 1; k <= s.isomers; ++k)
      if (!parser.next() || !parser.readReal(20, 23, "quantum yield", s.quantumYield[k])) return false;
  }

  // Runs over all kMaxElements and not the declared element count, so presence comes from the
  // coefficients alone. For example, positive coefficients only for elements 1 and 2 give
  // presentElements 2.
  for (int e = 1; e <= kMaxElements; ++e) {
    for (int i = 1; i <= read.species; ++i)
      if (read.entry[i].coefficient[e] > 0.0f) ++read.speciesWithElement[e];
    if (read.speciesWithElement[e] > 0) ++read.presentElements;
  }
  // Each element present needs a free species of its own at the end of the list.
  if (read.presentElements > read.species)
    return parser.fail(std::to_string(read.presentElements) + " elements need at least as many species, found " +
                       std::to_string(read.species));

  model = read;
  return true;
}

bool loadModelFile(std::string_view fileName, ModelDefinition& model, ModelFileStamp& stamp, Console& console,
                   const std::string& folder) {
  const std::filesystem::path path(inRunFolder(folder, fileName));
  std::error_code sizeError;
  std::error_code timeError;
  const auto size = std::filesystem::file_size(path, sizeError);
  const auto time = std::filesystem::last_write_time(path, timeError);
  // Both the size and the time must be readable for the stamp comparison. An unreadable file is
  // treated as not found.
  const bool found = !sizeError && !timeError;
  const int64_t ticks = found ? static_cast<int64_t>(time.time_since_epoch().count()) : 0;
  // The stamp holds the name as given and not the resolved path.
  if (found && stamp.path == fileName && stamp.size == static_cast<int64_t>(size) && stamp.modificationTime == ticks)
    return true;

  const int64_t generation = stamp.generation;
  // The stamp is cleared before parsing, so a failed parse forces a new parse on the next call.
  // The generation is carried over, so that checks made against earlier parses stay expired.
  stamp = ModelFileStamp{};
  stamp.generation = generation;
  std::ifstream in;
  if (found) in.open(path, std::ios::binary);
  if (!found || !in) {
    console.errorLine(" Error in opening answer file");
    console.pause();
    return false;
  }
  if (!parseModelFile(in, fileName, model, console)) {
    console.pause();
    return false;
  }
  stamp.path = std::string(fileName);
  stamp.size = static_cast<int64_t>(size);
  stamp.modificationTime = ticks;
  // The generation rises only after a successful parse, which is what ties PreparedExperiment
  // results to this model.
  ++stamp.generation;
  return true;
}

}  // namespace talvor
