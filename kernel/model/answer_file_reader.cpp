#include "kernel/model/answer_file_reader.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/base/fixed_format.h"
#include "kernel/base/run_folder.h"
#include "kernel/model/charreal.h"
#include "kernel/model/data_file_reader.h"

namespace talvor {

namespace {

// Lines are cut to 72 characters, so fixed columns past 72 never hold text.
constexpr int kLineWidth = 72;
// The data-file line alone keeps up to 100 characters, so long file names survive.
constexpr int kFileLineWidth = 100;
// assoc matrices are indexed 1..kAssocSize in both dimensions.
constexpr int kAssocSize = 5;

enum class LineStatus { kLine, kEnd, kError };

bool isBlankText(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// An all-blank text gives npos + 1 = 0 and becomes empty.
std::string trimRight(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// A text field at fixed columns, blank-padded to its full width when the line is shorter.
std::string textField(std::string_view line, int first, int last) {
  std::string text = columns(line, first, last);
  // Padding gives a field its full width even on a short line.
  text.resize(static_cast<std::size_t>(last - first + 1), ' ');
  return text;
}

// The characters of a field without the blanks around them, for a message.
std::string trimmedField(std::string_view line, int first, int last) {
  std::string text = columns(line, first, last);
  const size_t begin = text.find_first_not_of(' ');
  // An all-blank field gives an empty string.
  return begin == std::string::npos ? std::string() : trimRight(text.substr(begin));
}

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// Holds references that must outlive it. lineNumber counts the lines read so far and is used in
// every message.
struct Reader {
  KernelState& state;
  Console& console;
  std::ifstream& in;
  std::string fileName;
  int lineNumber = 0;

  bool echo() const { return state.settings.debugEcho; }

  // The next line, cut to its first `width` characters; a CR before the line end is dropped.
  LineStatus next(std::string& line, int width = kLineWidth) {
    // A failed read counts as an error only when the stream is bad; otherwise it is end of file.
    if (!std::getline(in, line)) return in.bad() ? LineStatus::kError : LineStatus::kEnd;
    ++lineNumber;
    stripCarriageReturn(line);
    if (static_cast<int>(line.size()) > width) line.resize(width);
    return LineStatus::kLine;
  }

  // Malformed input that the file format has no message for: named by file, experiment and
  // line, and treated like an unreadable file so that nothing half-read is fitted.
  ReadResult inputError(int experiment, int line, std::string_view what) {
    ListLine text;
    text << "Fatal input error in answer file " << fileName;
    if (experiment > 0) text << ", experiment # " << experiment;
    text << ", line # " << line << ": " << what;
    console.errorLine(text.str());
    console.pause();
    return ReadResult::kFailed;
  }

  ReadResult lineError(int experiment, LineStatus status, std::string_view where) {
    const std::string what = status == LineStatus::kEnd ? "end of file inside " + std::string(where)
                                                        : "line cannot be read inside " + std::string(where);
    // The line that could not be read was never counted, so the message names the next line.
    return inputError(experiment, lineNumber + 1, what);
  }

  // Prints each line and returns kStopped, which callers pass through unchanged.
  ReadResult stop(std::initializer_list<std::string> lines, bool wait) {
    for (const std::string& text : lines) console.errorLine(text);
    if (wait) console.pause();
    return ReadResult::kStopped;
  }
};

void clearForAnswerFile(KernelState& state) {
  state.experimentCount = 0;
  state.timeDomainCount = 0;
  state.otherCount = 0;
  state.parameters.count = 0;
  // Blank descriptors mark entries not yet claimed; readParameterLines fills a descriptor only
  // while it is blank.
  state.parameters.descriptor.fill(std::string(kDescriptorWidth, ' '));
  for (ExperimentRecord& experiment : state.experiment) {
    experiment.slots.fill(ParameterSlot{});
    for (auto& row : experiment.assoc) row.fill(0.0f);
  }
}

// Parameter lines of experiment e, after its header line, up to the line holding "--".
ReadResult readParameterLines(Reader& r, int e) {
  ExperimentRecord& experiment = r.state.experiment[e];
  ParameterTable& parameters = r.state.parameters;
  std::string line;
  for (int j = 1;; ++j) {
    const LineStatus status = r.next(line);
    if (status != LineStatus::kLine) return r.lineError(e, status, "the parameter block");
    // A "--" anywhere in the line ends the block, checked before the line limit, so exactly
    // kMaxLocalParameters lines followed by "--" are accepted.
    if (contains(line, "--")) return ReadResult::kOk;
    if (j > kMaxLocalParameters) {
      return r.inputError(e, r.lineNumber,
                          "more than " + std::to_string(kMaxLocalParameters) + " parameter lines in one experiment");
    }

    FreeFields numbers;
    // Columns 35..46 hold two integers: the logic number, then the field-descriptor number.
    if (!CHARREAL(line, 35, 46, 2, FreeKind::kInteger, numbers)) {
      return r.inputError(e, r.lineNumber, "logic number is not an integer: " + numbers.badValue);
    }
    const int64_t logic = numbers.integer[0];
    // A descriptor of 0 falls back to the logic number: "3 0" gives L = 3 and D = 3.
    const int64_t descriptor = numbers.integer[1] != 0 ? numbers.integer[1] : logic;
    // The checks run in order: too large stops and waits, zero stops without waiting, negative is
    // an input error.
    if (logic > kMaxParameters) {
      return r.stop({ListLine() << "Number of fitting parameters" << static_cast<long long>(logic),
                     ListLine() << "Exceeds current allowable of " << kMaxParameters,
                     ListLine() << "Fatal error in subroutine: READFT."},
                    true);
    }
    if (descriptor > kMaxDescriptors) {
      return r.stop({ListLine() << "Number of field descriptor parameters" << static_cast<long long>(descriptor),
                     ListLine() << "Exceeds current allowable of " << kMaxDescriptors,
                     ListLine() << "Fatal error in subroutine: READFT."},
                    true);
    }
    if (logic == 0) {
      return r.stop(
          {ListLine() << "Fatal error on reading answer file # " << e,
           ListLine() << "No initial logic number supplied.", ListLine() << "Terminating in subroutine READFT."},
          false);
    }
    if (logic < 0 || descriptor < 0) {
      return r.inputError(e, r.lineNumber, "negative logic or field-descriptor number");
    }
    const int L = static_cast<int>(logic);
    const int D = static_cast<int>(descriptor);

    experiment.slots[j] = ParameterSlot{L, D};
    if (r.echo()) {
      r.console.line((ListLine() << "Mpoint of " << e << j << " 1  = " << L).str());
      r.console.line((ListLine() << "Mpoint of " << e << j << " 2  = " << D).str());
    }
    // The count is the highest logic number seen, not the number of parameter lines.
    parameters.count = std::max(parameters.count, L);
    // Only the first line naming a descriptor sets its text from columns 2..31; later lines
    // sharing it keep that text.
    if (isBlankText(parameters.descriptor[D])) parameters.descriptor[D] = textField(line, 2, 31);

    FreeFields initial;
    if (!CHARREAL(line, 47, 72, 1, FreeKind::kReal, initial)) {
      return r.inputError(e, r.lineNumber, "initial value is not a number: " + initial.badValue);
    }
    if (!std::isfinite(initial.real[0])) {
      return r.inputError(e, r.lineNumber, "initial value is not a finite number: " + trimmedField(line, 47, 72));
    }
    // A later line with the same logic number overwrites this initial value.
    parameters.value[L] = initial.real[0];
    if (r.echo()) {
      r.console.line((ListLine() << "Param. descriptor = " << parameters.descriptor[D] << "."
                                 << " Initial guess = " << parameters.value[L])
                         .str());
    }
    // A zero value without "fix" anywhere on the line only gets a warning here; the stored value
    // stays 0.
    if (parameters.value[L] == 0.0f && !contains(line, "fix")) {
      r.console.line((ListLine() << "Parameter of " << L << " =  0.0 and is NOT FIXED.").str());
      r.console.line((ListLine() << "WARNING: will supply small positive value to input").str());
    }
  }
}

ReadResult readExperiment(Reader& r, int e) {
  KernelState& state = r.state;
  ExperimentRecord& experiment = state.experiment[e];
  std::string line;
  // End of file at either of the first two lines gets its own message; a read error goes through
  // lineError.
  auto endOfFile = [&r] {
    r.console.errorLine((ListLine() << "EOF reached before completion of the number of exp.").str());
    r.console.pause();
    return ReadResult::kFailed;
  };

  LineStatus status = r.next(line);
  if (status == LineStatus::kEnd) return endOfFile();
  if (status == LineStatus::kError) return r.lineError(e, status, "the data-type line");
  // The data type comes from columns 12..17.
  experiment.dataType = textField(line, 12, 17);

  status = r.next(line, kFileLineWidth);
  if (status == LineStatus::kEnd) return endOfFile();
  if (status == LineStatus::kError) return r.lineError(e, status, "the data-file line");
  // The file name is taken from column 11 on.
  experiment.dataFileName = trimRight(columns(line, 11, kFileLineWidth));
  FreeFields record;
  // The record number is the first integer in columns 1..72, or 0 when none can be read.
  experiment.recordNumber =
      CHARREAL(line, 1, kLineWidth, 1, FreeKind::kInteger, record) ? static_cast<int>(record.integer[0]) : 0;

  if (experiment.isTimeDomain()) {
    // Time-domain experiments are numbered 1, 2, ... in file order; the others are only counted.
    experiment.timeDomainIndex = ++state.timeDomainCount;
  } else {
    experiment.timeDomainIndex = 0;
    ++state.otherCount;
  }

  if (!state.settings.automaticMode) {
    r.console.line(" Filename for experiment # " + formatI(e, 2) + " = " + formatA(experiment.dataFileName, 30));
    r.console.line((ListLine() << "Record number = " << experiment.recordNumber).str());
    if (r.echo()) r.console.line(" Data type = " + experiment.dataType);
  }

  CurveData curve;
  const ReadResult data =
      readExperimentData(e, experiment.timeDomainIndex, experiment.dataType, experiment.dataFileName,
                         state.settings.performSimulation, curve, r.console, state.folder);
  if (data != ReadResult::kOk) return data;
  // Beyond the time-domain capacity the run sequence rejects the file; nothing is stored.
  if (experiment.timeDomainIndex >= 1 && experiment.timeDomainIndex <= kMaxTimeDomainExperiments) {
    state.curve[experiment.timeDomainIndex] = curve;
  }

  status = r.next(line);
  // The line after the data-file line must exist, but its text is not used.
  if (status != LineStatus::kLine) return r.lineError(e, status, "the parameter block");
  return readParameterLines(r, e);
}

// Columns and implied decimals of a fixed-column field of a grstate line.
struct FixedField {
  int first;
  int last;
  int decimals;
};

// Two lines per experiment, in experiment order.
ReadResult readGroundStates(Reader& r) {
  std::string first;
  std::string second;
  for (int e = 1; e <= r.state.experimentCount; ++e) {
    LineStatus status = r.next(first);
    if (status == LineStatus::kLine) status = r.next(second);
    if (status != LineStatus::kLine) return r.lineError(e, status, "the grstate section");

    GroundState& ground = r.state.experiment[e].ground;
    // The number of the first of the two lines, used in messages.
    const int firstLine = r.lineNumber - 1;
    auto unreadable = [&r, e](int line, const FixedField& f) {
      return r.inputError(
          e, line,
          "grstate field in columns " + std::to_string(f.first) + ".." + std::to_string(f.last) + " cannot be read");
    };
    auto notFinite = [&r, e](int line, const FixedField& f) {
      return r.inputError(e, line,
                          "grstate field in columns " + std::to_string(f.first) + ".." + std::to_string(f.last) +
                              " is not a finite number");
    };
    int64_t species = 0;
    int64_t site = 0;
    if (!readFixedInt(columns(first, 8, 9), species)) return unreadable(firstLine, {8, 9, 0});
    if (!readFixedInt(columns(first, 11, 12), site)) return unreadable(firstLine, {11, 12, 0});

    // Fixed columns with implied decimals: three totals, the denaturant and the pressure. All
    // values are checked before ground is written, so an experiment that fails leaves its ground
    // untouched.
    const FixedField reals[] = {{20, 30, 6}, {32, 42, 6}, {44, 54, 6}, {56, 66, 6}, {68, 72, 2}};
    float value[5] = {};
    for (int k = 0; k < 5; ++k) {
      const FixedField& f = reals[k];
      if (!readFixedReal(columns(first, f.first, f.last), f.decimals, value[k])) {
        return unreadable(firstLine, f);
      }
      if (!std::isfinite(value[k])) return notFinite(firstLine, f);
    }
    float temperature = 0.0f;
    // Temperature is in columns 2..7 of the second line, with two implied decimals.
    if (!readFixedReal(columns(second, 2, 7), 2, temperature)) {
      return unreadable(firstLine + 1, {2, 7, 2});
    }
    if (!std::isfinite(temperature)) return notFinite(firstLine + 1, {2, 7, 2});

    ground.observable = textField(first, 2, 6);
    ground.fractionSpecies = static_cast<int>(species);
    ground.fractionSite = static_cast<int>(site);
    ground.experimentType = textField(first, 14, 18);
    ground.total[1] = value[0];
    ground.total[2] = value[1];
    ground.total[3] = value[2];
    ground.denaturant = value[3];
    ground.pressure = value[4];
    ground.temperature = temperature;
    if (r.echo()) {
      r.console.line((ListLine() << "gsobservabl of exp. # " << e << " = " << ground.observable).str());
    }
  }
  return ReadResult::kOk;
}

// Pairs a keyword with a member pointer, so one reader fills each legacy field.
struct LegacySection {
  const char* keyword;
  float ExperimentRecord::*value;
  const char* echoLabel;
};

// Keywords are matched as substrings of a line, so "intensit" matches any word that contains it.
constexpr LegacySection kLegacySections[] = {
    {"temperature", &ExperimentRecord::legacyTemperature, "Temperature of exp. # "},
    {"concentration", &ExperimentRecord::legacyConcentration, "Concentration of exp. # "},
    {"wavelength", &ExperimentRecord::legacyWavelength, "wavelength of exp. # "},
    {"intensit", &ExperimentRecord::legacyIntensity, "rintensity of exp. # "},
};

ReadResult readLegacy(Reader& r, const LegacySection& section) {
  std::string line;
  const std::string where = std::string("the ") + section.keyword + " section";
  for (int e = 1; e <= r.state.experimentCount; ++e) {
    LineStatus status;
    // Blank lines are skipped; each experiment takes the next line holding text.
    do {
      status = r.next(line);
    } while (status == LineStatus::kLine && isBlankText(line));
    if (status != LineStatus::kLine) return r.lineError(e, status, where);

    FreeFields fields;
    if (!CHARREAL(line, 1, kLineWidth, 1, FreeKind::kReal, fields)) {
      return r.inputError(e, r.lineNumber, "value is not a number: " + fields.badValue);
    }
    if (!std::isfinite(fields.real[0])) {
      return r.inputError(e, r.lineNumber, "value is not a finite number: " + trimmedField(line, 1, kLineWidth));
    }
    r.state.experiment[e].*section.value = fields.real[0];
    if (r.echo()) {
      r.console.line((ListLine() << section.echoLabel << e << " = " << fields.real[0]).str());
    }
  }
  return ReadResult::kOk;
}

// Groups i, j, k, l, each starting on a new line and read across lines until it has its four
// numbers; a group with i = 0 ends the section.
ReadResult readAssoc(Reader& r) {
  if (r.echo()) r.console.line((ListLine() << "associative model specs...: ").str());
  std::string line;
  for (;;) {
    int64_t group[4] = {};
    int taken = 0;
    // A group may span lines. Values after the fourth on its last line are ignored, and an empty
    // value counts as 0 but still fills a place.
    while (taken < 4) {
      const LineStatus status = r.next(line);
      if (status != LineStatus::kLine) return r.lineError(0, status, "the assoc section");
      for (std::string_view value : splitFreeValues(line)) {
        if (taken == 4) break;
        if (!value.empty() && !parseFreeInt(value, group[taken])) {
          return r.inputError(0, r.lineNumber, "assoc entry is not an integer: " + std::string(value));
        }
        ++taken;
      }
    }
    const int64_t i = group[0], j = group[1], k = group[2], l = group[3];
    // The terminating group is accepted whatever j, k and l hold.
    if (i == 0) return ReadResult::kOk;
    // Example: "2 3 1 4" sets assoc[2][3] to 1 for experiments 1 to 4. A k greater than l sets
    // nothing.
    if (i < 1 || i > kAssocSize || j < 1 || j > kAssocSize || k < 1 || l > kMaxExperiments) {
      return r.inputError(0, r.lineNumber, "assoc entry out of range");
    }
    for (int64_t e = k; e <= l; ++e) r.state.experiment[e].assoc[i][j] = 1.0f;
  }
}

void finish(Reader& r, bool assocRead) {
  KernelState& state = r.state;
  // With no assoc section, every pair is on for every experiment. With one, only the pairs listed
  // are on, because clearing zeroed the rest.
  if (!assocRead) {
    for (int e = 1; e <= state.experimentCount; ++e) {
      for (int i = 1; i <= kAssocSize; ++i) {
        for (int j = 1; j <= kAssocSize; ++j) state.experiment[e].assoc[i][j] = 1.0f;
      }
    }
  }
  if (!r.echo()) return;
  for (int e = 1; e <= state.experimentCount; ++e) {
    for (int i = 1; i <= kAssocSize; ++i) {
      for (int j = 1; j <= kAssocSize; ++j) {
        r.console.line(
            (ListLine() << "assoc of " << i << j << " exp. # " << e << " = " << state.experiment[e].assoc[i][j]).str());
      }
    }
  }
  r.console.line((ListLine() << "Total number of fitting parameters = " << state.parameters.count).str());
  r.console.line((ListLine() << "Total number of freq. experiments = " << state.otherCount).str());
  r.console.line((ListLine() << "Total number of time domain experiments = " << state.timeDomainCount).str());
}

ReadResult readKeywordSections(Reader& r, bool& assocRead) {
  std::string line;
  for (;;) {
    const LineStatus status = r.next(line);
    // End of file ends the sections normally; lines without a keyword are skipped.
    if (status == LineStatus::kEnd) return ReadResult::kOk;
    if (status == LineStatus::kError) return r.lineError(0, status, "the keyword sections");
    // Several keywords on one line open their sections in this order, each reading the lines
    // after the previous one's.
    const bool grstate = contains(line, "grstate");
    std::vector<const LegacySection*> legacy;
    for (const LegacySection& section : kLegacySections) {
      if (contains(line, section.keyword)) legacy.push_back(&section);
    }
    const bool assoc = contains(line, "assoc");

    ReadResult result = ReadResult::kOk;
    if (grstate) result = readGroundStates(r);
    for (const LegacySection* section : legacy) {
      if (result == ReadResult::kOk) result = readLegacy(r, *section);
    }
    if (assoc && result == ReadResult::kOk) {
      result = readAssoc(r);
      // Marked as read even if the section failed, but the failure is returned right away.
      assocRead = true;
    }
    if (result != ReadResult::kOk) return result;
  }
}

// Opens the answer file for reading, creating it empty when it does not exist.
bool openAnswerFile(const std::string& name, std::ifstream& in) {
  std::error_code error;
  // The error_code form does not throw; if the check fails, exists returns false and creation is
  // attempted. An empty name skips creation, and the open below then fails.
  if (!name.empty() && !std::filesystem::exists(name, error)) {
    // Append mode creates the file without truncating it.
    std::ofstream create(name, std::ios::app);
  }
  in.open(name);
  return in.is_open();
}

}  // namespace

ReadResult readAnswerFile(KernelState& state, Console& console) {
  clearForAnswerFile(state);
  const std::string name = trimRight(state.answerFileName);
  std::ifstream in;
  if (!openAnswerFile(inRunFolder(state.folder, name), in)) {
    console.errorLine((ListLine() << "Error on open of answer file name.").str());
    console.pause();
    return ReadResult::kStopped;
  }
  Reader r{state, console, in, name};

  std::string line;
  const LineStatus first = r.next(line);
  // End of file is not rejected here; the empty line goes on to the count parse.
  if (first == LineStatus::kError) {
    console.errorLine((ListLine() << "Error on reading file namr into internal file.").str());
    console.pause();
    return ReadResult::kFailed;
  }
  FreeFields count;
  // The number of experiments is in columns 31..72.
  if (!CHARREAL(line, 31, kLineWidth, 1, FreeKind::kInteger, count)) {
    return r.inputError(0, 1, "number of experiments is not an integer: " + count.badValue);
  }
  const int64_t experiments = count.integer[0];
  if (!state.settings.automaticMode) {
    console.line((ListLine() << "# of experiments = " << static_cast<long long>(experiments)).str());
  }
  // The limit is checked before the sign, and the count is shown first unless the run is
  // automatic.
  if (experiments > kMaxExperiments) {
    return r.stop({ListLine() << "Number of experiments " << static_cast<long long>(experiments)
                              << " exceeds current maximum allowed in program of " << kMaxExperiments,
                   ListLine() << "Fatal error in subroutine: READFT."},
                  true);
  }
  if (experiments < 0) return r.inputError(0, 1, "negative number of experiments");
  state.experimentCount = static_cast<int>(experiments);

  // Experiments are read in order, and the first failure ends the whole read.
  for (int e = 1; e <= state.experimentCount; ++e) {
    const ReadResult result = readExperiment(r, e);
    if (result != ReadResult::kOk) return result;
  }

  bool assocRead = false;
  const ReadResult result = readKeywordSections(r, assocRead);
  if (result != ReadResult::kOk) return result;
  // finish runs only after every section was read without error.
  finish(r, assocRead);
  return ReadResult::kOk;
}

}  // namespace talvor
