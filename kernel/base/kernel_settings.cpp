/*
 * Reads the kernel's settings table from the file at `path` into a KernelSettings, in file order:
 * seven header lines that are ignored, ten logical lines read by one column each, one separator
 * line, then fourteen parameter lines read by a column range each. The two tables below say where
 * each value sits and which member receives it, through member pointers. A missing line or an
 * unreadable field prints an error block and returns false; members assigned before that point
 * keep their new values. Keyword mismatches are gathered while reading and printed before any
 * error block, or at the end.
 */
#include "kernel/base/kernel_settings.h"

#include <cctype>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/base/console.h"
#include "kernel/base/fixed_format.h"

namespace talvor {
namespace {

// The header lines are read and ignored; a file that ends within them stops reading with an
// end-of-file message naming the 1-based line that was missing.
constexpr int kHeaderLines = 7;
// Real fields of the table take their last seven digits as decimals when no point is written.
constexpr int kImpliedDecimals = 7;

// Each line carries one keyword (compared without regard to case) in its text. A line without
// its keyword has probably been duplicated, dropped or shifted: its value is still taken, as
// tables written elsewhere may word their lines differently, but the operator is told.
struct LogicalLine {
  // 1-based column of the T/F character; a line too short to reach it reads as blank, which is
  // false.
  int column;
  const char* keyword;
  const char* label;
  bool KernelSettings::*field;
};

// Order is file order. DEBUG comes first, so debugEcho is already set when the later lines decide
// whether to echo; its null label means it is never echoed itself.
const LogicalLine kLogicalLines[] = {
    {9, "DEBUG", nullptr, &KernelSettings::debugEcho},
    {9, "TRACE", "Perform Trace = ", &KernelSettings::performTrace},
    {14, "SIMULATION", "Perform simulation = ", &KernelSettings::performSimulation},
    {33, "FORWARD", "Forward difference derivatives = ", &KernelSettings::forwardDifference},
    {33, "FREQUENCY", "Frequency dependent weighting  = ", &KernelSettings::frequencyWeighting},
    {40, "AUTOMATIC", "Automatic mode of analysis = ", &KernelSettings::automaticMode},
    {34, "INTERMEDIATE", "Print out intermediate results = ", &KernelSettings::printIntermediate},
    {45, "GRAPH", "Graph out derivatives = ", &KernelSettings::graphDerivatives},
    {67, "WINDOW", "Window graphis mode = ", &KernelSettings::windowGraphics},
    {67, "INTENSITY", "Fx. intensity weighting = ", &KernelSettings::intensityWeighting},
};

// A line with a null `real` is read as an integer and stored in `short16` when that is set,
// otherwise in `int32`.
struct ParameterLine {
  // `first` and `last` are 1-based inclusive columns handed to columns(); the real fields span 14
  // columns, while "# OF ITERATIONS" spans only 32-34.
  int first;
  int last;
  const char* keyword;
  const char* label;
  float KernelSettings::*real;  // null for the integer lines
  int16_t KernelSettings::*short16;
  int32_t KernelSettings::*int32;
};

const ParameterLine kParameterLines[] = {
    {38, 51, "IN PHASE", "Std.dev. in phase = ", &KernelSettings::stdDevPhase, nullptr, nullptr},
    {43, 56, "IN MOD", "Std.dev. in mod. = ", &KernelSettings::stdDevModulation, nullptr, nullptr},
    {42, 55, "SINGULAR", "Threshold for singular values = ", &KernelSettings::svdThreshold, nullptr, nullptr},
    {34, 47, "FLAMDE", "Initial value of flamde = ", &KernelSettings::initialFlamde, nullptr, nullptr},
    {32, 34, "# OF ITERATIONS", "Maximum # of iterations = ", nullptr, &KernelSettings::maxIterations, nullptr},
    {57, 70, "SMALLEST", "Smallest change in chisquare = ", &KernelSettings::smallestChange, nullptr, nullptr},
    {56, 69, "EPSILON", "Numerical derivatives epsilon = ", &KernelSettings::derivativeEpsilon, nullptr, nullptr},
    {55, 68, "TOLERANCE FOR PHASE", "Integration tolerance for phase = ", &KernelSettings::integrationTolerancePhase,
     nullptr, nullptr},
    {54, 67, "TOLERANCE FOR MOD", "Integration tolerance for mod. = ", &KernelSettings::integrationToleranceModulation,
     nullptr, nullptr},
    {44, 45, "TOTAL ITERATIONS", "Maximum number of total iterations = ", nullptr, nullptr,
     &KernelSettings::maxTotalIterations},
    {62, 75, "GAUSSIAN", "Gaussian distr. integ. limits = ", &KernelSettings::gaussianLimits, nullptr, nullptr},
    {56, 69, "LORENTZIAN", "Lorentzian distr. integ. limits = ", &KernelSettings::lorentzianLimits, nullptr, nullptr},
    {49, 62, "GAMMA", "Gamma distr. integ. limits = ", &KernelSettings::gammaLimits, nullptr, nullptr},
    {65, 78, "TIME DOMAIN", "Time domain tolerance limits = ", &KernelSettings::timeDomainTolerance, nullptr, nullptr},
};

// The setting's name is its echo label without the " = " that follows it.
std::string settingName(const char* label) {
  std::string name = label;
  // Cuts the trailing blanks and '=' signs: "Std.dev. in phase = " becomes "Std.dev. in phase".
  name.erase(name.find_last_not_of(" =") + 1);
  return name;
}

bool holdsKeyword(const std::string& line, const char* keyword) {
  // The whole line is upper-cased, so a table keyword must be written in upper case to match; it
  // may stand anywhere in the line.
  std::string upper;
  for (char c : line) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.find(keyword) != std::string::npos;
}

struct KeywordWarnings {
  std::vector<std::string> lines;
  // Records a warning and never stops the read: the value is taken whatever the line says.
  void check(const std::string& line, int lineNumber, const char* section, int position, const char* keyword) {
    if (holdsKeyword(line, keyword)) return;
    // `lineNumber` counts lines of the whole file; `position` is the 1-based index within the
    // section.
    lines.push_back(ListLine() << "Warning: GLOBAL.TBL line # " << lineNumber << " (" << section << " line # "
                               << position << ") does not hold its keyword " << keyword
                               << "; its value is used all the same.");
  }
  void print(Console& console) const {
    for (const std::string& l : lines) console.line(l);
  }
};

bool nextLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  stripCarriageReturn(line);
  return true;
}

// Five error lines; `position` is the 1-based line within the section named by `section`.
void faulty(Console& console, const char* section, int position) {
  console.errorLine(ListLine() << "Error in reading GLOBAL.TBL file.");
  console.errorLine(ListLine() << section);
  console.errorLine(ListLine() << "Line # = " << position);
  console.errorLine(ListLine() << "See GLOBAL ANALYSIS MANUAL for details.");
  console.errorLine(ListLine() << "Error # 002 (terminating) ");
}

void endOfFile(Console& console, int lineNumber) {
  console.errorLine(ListLine() << "End of file reading GLOBAL.TBL at line " << lineNumber << ".");
}

}  // namespace

bool readSettings(const char* path, KernelSettings& settings, Console& console) {
  // Binary mode keeps CR characters, which nextLine strips so that CR LF and LF files read alike.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    console.errorLine("");
    console.errorLine(
        ListLine() << "The file GLOBAL.TBL does not currently exist on this operating system." << blanks(10)
                   << "This file must be accesible from the current directory. Please correct this" << blanks(5)
                   << "condition and reschedule program.  See GLOBAL ANALYSIS MANUAL for details.");
    console.errorLine(ListLine() << "Error # 001 (terminating)");
    return false;
  }

  std::string line;
  int lineNumber = 0;
  // After this loop `lineNumber` equals kHeaderLines, the count of lines read so far.
  for (; lineNumber < kHeaderLines; ++lineNumber) {
    if (!nextLine(in, line)) {
      endOfFile(console, lineNumber + 1);
      return false;
    }
  }

  KeywordWarnings warnings;
  int position = 0;
  for (const LogicalLine& entry : kLogicalLines) {
    ++position;
    ++lineNumber;
    if (!nextLine(in, line)) {
      // Pending keyword warnings are printed first, so they appear ahead of the error that ends
      // the read.
      warnings.print(console);
      faulty(console, "Faulty file in LOGICAL section.", position);
      return false;
    }
    warnings.check(line, lineNumber, "LOGICAL", position, entry.keyword);
    const char c = entry.column <= static_cast<int>(line.size()) ? line[entry.column - 1] : ' ';
    bool value;
    if (c == 'T' || c == 't') {
      value = true;
    } else if (c == 'F' || c == 'f' || c == ' ') {
      value = false;
    } else {
      warnings.print(console);
      faulty(console, "Faulty file in LOGICAL section.", position);
      return false;
    }
    settings.*entry.field = value;
    if (entry.label != nullptr && settings.debugEcho) console.line(ListLine() << entry.label << (value ? "T" : "F"));
  }

  // The line between the two sections is read only to keep the count; its text is not examined,
  // but a file ending here is an error.
  ++lineNumber;
  if (!nextLine(in, line)) {
    warnings.print(console);
    endOfFile(console, lineNumber);
    return false;
  }

  position = 0;
  for (const ParameterLine& entry : kParameterLines) {
    ++position;
    ++lineNumber;
    if (!nextLine(in, line)) {
      warnings.print(console);
      faulty(console, "Faulty file PARAMETER section.", position);
      return false;
    }
    warnings.check(line, lineNumber, "PARAMETER", position, entry.keyword);
    const std::string field = columns(line, entry.first, entry.last);
    ListLine echo;
    echo << entry.label;
    if (entry.real != nullptr) {
      float value;
      // With no point written, the last seven digits are decimals: the field "12345" reads as
      // 12345e-7 = 0.0012345.
      if (!readFixedReal(field, kImpliedDecimals, value)) {
        warnings.print(console);
        faulty(console, "Faulty file PARAMETER section.", position);
        return false;
      }
      // NaN, an infinity or a value beyond float range would poison every step of the fit.
      if (!std::isfinite(value)) {
        warnings.print(console);
        faulty(console, "Faulty file PARAMETER section.", position);
        console.errorLine(ListLine() << "GLOBAL.TBL line # " << lineNumber << ", columns " << entry.first << "-"
                                     << entry.last << " (" << settingName(entry.label)
                                     << "): not a finite number: " << field);
        return false;
      }
      settings.*entry.real = value;
      echo << value;
    } else {
      int64_t value = 0;
      const bool read = readFixedInt(field, value);
      // Only 16-bit members need a range check here: readFixedInt itself refuses anything outside
      // -2147483648..2147483647, so the 32-bit cast below cannot lose digits.
      const bool fits = entry.short16 == nullptr || (value >= -32768 && value <= 32767);
      if (!read || !fits) {
        warnings.print(console);
        faulty(console, "Faulty file PARAMETER section.", position);
        return false;
      }
      if (entry.short16 != nullptr)
        settings.*entry.short16 = static_cast<int16_t>(value);
      else
        settings.*entry.int32 = static_cast<int32_t>(value);
      echo << static_cast<long long>(value);
    }
    if (settings.debugEcho) console.line(echo.str());
  }
  // Warnings are printed on success as well, after any echoed values.
  warnings.print(console);
  return true;
}

}  // namespace talvor
