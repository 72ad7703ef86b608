/*
 * Reads the fixed-column settings table into KernelSettings. After skipping kHeaderLines header
 * lines, it reads one line per kLogicalLines entry and takes the character at that entry's 1-based
 * column as a flag. It then skips one separating line, reads one line per kParameterLines entry
 * and parses the field between the entry's first and last columns as a real or an integer. Both
 * tables hold member pointers, so each loop fills whichever KernelSettings field its entry names.
 * A missing line or an unreadable field prints the terminating messages and returns false, and the
 * fields read before it stay set.
 */
#include "kernel/run/kernel_settings.h"

#include <fstream>
#include <string>

#include "kernel/base/console.h"
#include "kernel/base/fixed_format.h"

namespace talvor {
namespace {

constexpr int kHeaderLines = 7;
// Real fields of the table take their last seven digits as decimals when no point is written.
constexpr int kImpliedDecimals = 7;

// One flag line: the 1-based column of its character, the label used for echoing and the field it
// sets.
struct LogicalLine {
  int column;
  const char* label;
  bool KernelSettings::*field;
};

// debugEcho comes first and has no label: it is set before any other line is read, so it decides
// whether each later value is echoed, and it is never echoed itself.
const LogicalLine kLogicalLines[] = {
    {9, nullptr, &KernelSettings::debugEcho},
    {9, "Perform Trace = ", &KernelSettings::performTrace},
    {14, "Perform simulation = ", &KernelSettings::performSimulation},
    {33, "Forward difference derivatives = ", &KernelSettings::forwardDifference},
    {33, "Frequency dependent weighting  = ", &KernelSettings::frequencyWeighting},
    {40, "Automatic mode of analysis = ", &KernelSettings::automaticMode},
    {34, "Print out intermediate results = ", &KernelSettings::printIntermediate},
    {45, "Graph out derivatives = ", &KernelSettings::graphDerivatives},
    {67, "Window graphis mode = ", &KernelSettings::windowGraphics},
    {67, "Fx. intensity weighting = ", &KernelSettings::intensityWeighting},
};

// One value line: the 1-based column range of its field and its label. Exactly one of the three
// member pointers is set, the real one for reals, otherwise short16 or int32.
struct ParameterLine {
  int first;
  int last;
  const char* label;
  float KernelSettings::*real;  // null for the integer lines
  int16_t KernelSettings::*short16;
  int32_t KernelSettings::*int32;
};

const ParameterLine kParameterLines[] = {
    {38, 51, "Std.dev. in phase = ", &KernelSettings::stdDevPhase, nullptr, nullptr},
    {43, 56, "Std.dev. in mod. = ", &KernelSettings::stdDevModulation, nullptr, nullptr},
    {42, 55, "Threshold for singular values = ", &KernelSettings::svdThreshold, nullptr, nullptr},
    {34, 47, "Initial value of flamde = ", &KernelSettings::initialFlamde, nullptr, nullptr},
    {32, 34, "Maximum # of iterations = ", nullptr, &KernelSettings::maxIterations, nullptr},
    {57, 70, "Smallest change in chisquare = ", &KernelSettings::smallestChange, nullptr, nullptr},
    {56, 69, "Numerical derivatives epsilon = ", &KernelSettings::derivativeEpsilon, nullptr, nullptr},
    {55, 68, "Integration tolerance for phase = ", &KernelSettings::integrationTolerancePhase, nullptr, nullptr},
    {54, 67, "Integration tolerance for mod. = ", &KernelSettings::integrationToleranceModulation, nullptr, nullptr},
    {44, 45, "Maximum number of total iterations = ", nullptr, nullptr, &KernelSettings::maxTotalIterations},
    {62, 75, "Gaussian distr. integ. limits = ", &KernelSettings::gaussianLimits, nullptr, nullptr},
    {56, 69, "Lorentzian distr. integ. limits = ", &KernelSettings::lorentzianLimits, nullptr, nullptr},
    {49, 62, "Gamma distr. integ. limits = ", &KernelSettings::gammaLimits, nullptr, nullptr},
    {65, 78, "Time domain tolerance limits = ", &KernelSettings::timeDomainTolerance, nullptr, nullptr},
};

bool nextLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  stripCarriageReturn(line);
  return true;
}

// position is the 1-based index of the line within its section, not its line in the file.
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
  // Opened in binary mode, so any carriage return stays in each line until nextLine strips it.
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
  for (; lineNumber < kHeaderLines; ++lineNumber) {
    if (!nextLine(in, line)) {
      endOfFile(console, lineNumber + 1);
      return false;
    }
  }

  int position = 0;
  for (const LogicalLine& entry : kLogicalLines) {
    ++position;
    ++lineNumber;
    if (!nextLine(in, line)) {
      faulty(console, "Faulty file in LOGICAL section.", position);
      return false;
    }
    // A line too short to reach the column reads as a blank. A blank, F or f is false, T or t is
    // true, and any other character is a fault.
    const char c = entry.column <= static_cast<int>(line.size()) ? line[entry.column - 1] : ' ';
    bool value;
    if (c == 'T' || c == 't') {
      value = true;
    } else if (c == 'F' || c == 'f' || c == ' ') {
      value = false;
    } else {
      faulty(console, "Faulty file in LOGICAL section.", position);
      return false;
    }
    settings.*entry.field = value;
    if (entry.label != nullptr && settings.debugEcho) console.line(ListLine() << entry.label << (value ? "T" : "F"));
  }

  // The line between the two sections is read and ignored; only its absence is an error.
  ++lineNumber;
  if (!nextLine(in, line)) {
    endOfFile(console, lineNumber);
    return false;
  }

  position = 0;
  for (const ParameterLine& entry : kParameterLines) {
    ++position;
    if (!nextLine(in, line)) {
      faulty(console, "Faulty file PARAMETER section.", position);
      return false;
    }
    const std::string field = columns(line, entry.first, entry.last);
    // The echo line is built for every value but printed only under debug echo.
    ListLine echo;
    echo << entry.label;
    if (entry.real != nullptr) {
      float value;
      if (!readFixedReal(field, kImpliedDecimals, value)) {
        faulty(console, "Faulty file PARAMETER section.", position);
        return false;
      }
      settings.*entry.real = value;
      echo << value;
    } else {
      int64_t value = 0;
      const bool read = readFixedInt(field, value);
      // The 16-bit field accepts only -32768 to 32767, so 40000 on that line is a fault.
      const bool fits = entry.short16 == nullptr || (value >= -32768 && value <= 32767);
      if (!read || !fits) {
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
  return true;
}

}  // namespace talvor
