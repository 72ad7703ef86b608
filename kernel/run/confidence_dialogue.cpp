/*
 * Reads the setup of a confidence scan one question at a time: how many parameters, then for each
 * one its logic and field numbers, a confirmation, and its lower bound, upper bound and increment.
 * Every question passes through answer, which takes the operator's typed line at the console or,
 * in the library, the caller's value turned into text and logged. Both paths are therefore checked
 * by the same parsing and the same refusals. At the console a refused answer is asked again; in
 * the library it ends the dialogue with false, since the same given text would only be refused
 * again. RIGINTInput sets the order: files opened, count read, levels set, intervals read, scan
 * started.
 */
#include "kernel/run/confidence_dialogue.h"

#include <charconv>
#include <cmath>
#include <string>

#include "kernel/base/console.h"
#include "kernel/base/fixed_format.h"
#include "kernel/run/operator_dialogue.h"

namespace talvor {
namespace {

const char* const kCountPrompt = "Enter number of fitting parameters to examine: ";
const char* const kLogicPrompt = "Enter param.logic # and field # of parameter: ";
const char* const kOkPrompt = "OK? (t/f) ";
const char* const kBoundsPrompt = "Enter lower, upper bounds, and delta increment:";

// The answer to one question: from the operator, or from the library's caller (logged).
bool answer(Console& console, const RunRequest& request, const char* prompt, const std::string& given,
            std::string& text) {
  // In the library the caller's value stands in for the typed answer and is logged with its
  // prompt, so the record reads as if it had been typed.
  if (request.library) {
    text = given;
    logAnswer(console, prompt, given);
    return true;
  }
  // When the operator gives no answer, the question is abandoned with an error that names the
  // prompt, and the caller stops the dialogue.
  if (askOperator(console, prompt, text)) return true;
  console.errorLine(ListLine() << "Input error: no answer to \"" << prompt << "\".");
  return false;
}

// A refused answer is asked again at the console; the library has no second answer to give.
void refuse(Console& console, const RunRequest& request, const std::string& text) {
  // A library refusal is an error, because the run stops after it; at the console it is a plain
  // line, and the question is asked again.
  if (request.library)
    console.errorLine(text);
  else
    console.line(text);
}

// The caller's number as text, whatever the locale of the process that loaded the library.
std::string decimal(double value) {
  char buffer[40];
  // std::to_chars does not depend on the locale, so no decimal comma can appear; nine significant
  // digits are written in fixed or scientific form, whichever suits the exponent.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 9);
  return std::string(buffer, result.ptr);
}

bool readScanCount(Console& console, const RunRequest& request, int& count) {
  for (;;) {
    std::string text;
    if (!answer(console, request, kCountPrompt, std::to_string(request.scanCount), text)) return false;
    std::string item;
    int64_t n = 0;
    // Exactly one item is accepted, and it must be a whole number; "2 3" is refused.
    if (splitAnswer(text, &item, 1) != 1 || !parseFreeInt(item, n)) {
      refuse(console, request, ListLine() << "The number of parameters must be a whole number.");
    } else if (n > kMaxScanParameters) {
      refuse(console, request, ListLine() << "Too many parameters for current program. ");
      refuse(console, request, ListLine() << "# of parameters must be less than " << kMaxScanParameters);
    } else if (n <= 0) {
      refuse(console, request, ListLine() << "The number of parameters must be at least 1.");
    } else {
      count = static_cast<int>(n);
      return true;
    }
    // The caller's answer was refused, and asking again would bring back the same text.
    if (request.library) return false;
  }
}

bool readLogic(const KernelState& state, Console& console, const RunRequest& request, int i,
               ConfidenceInterval& interval) {
  for (;;) {
    std::string text;
    // The library's answer for interval i is its logic and field number, separated by a space.
    const std::string given = std::to_string(request.scanLogic[i]) + " " + std::to_string(request.scanField[i]);
    if (!answer(console, request, kLogicPrompt, given, text)) return false;
    std::string items[2];
    int64_t logic = 0, field = 0;
    const int count = splitAnswer(text, items, 2);
    // The field number is optional: a single item leaves field at 0.
    if (count == 0 || !parseFreeInt(items[0], logic) || (count == 2 && !parseFreeInt(items[1], field))) {
      refuse(console, request, ListLine() << "A logic number and a field number are needed.");
    } else if (logic < 1 || logic > state.parameters.count) {
      refuse(console, request,
             ListLine() << "Logic number " << static_cast<int>(logic) << " is not a fitting parameter (1 to "
                        << state.parameters.count << ").");
    } else if (field > kMaxDescriptors) {
      refuse(console, request,
             ListLine() << "Field number " << static_cast<int>(field) << " exceeds " << kMaxDescriptors << ".");
    } else {
      interval.logic = static_cast<int>(logic);
      // A field of zero or less, or none given, falls back to the logic number: "3" gives logic 3
      // and field 3, while "3 7" gives field 7.
      interval.field = field <= 0 ? interval.logic : static_cast<int>(field);
      return true;
    }
    if (request.library) return false;
  }
}

bool readBounds(Console& console, const RunRequest& request, int i, ConfidenceInterval& interval) {
  for (;;) {
    std::string text;
    const auto& range = request.scanRange[i];
    const std::string given = decimal(range[0]) + " " + decimal(range[1]) + " " + decimal(range[2]);
    if (!answer(console, request, kBoundsPrompt, given, text)) return false;
    std::string items[3];
    float value[3] = {};
    // Exactly three items must be present, and each must parse as a real number.
    bool readable = splitAnswer(text, items, 3) == 3;
    for (int k = 0; readable && k < 3; ++k) readable = parseFreeReal(items[k], value[k]);
    if (!readable) {
      refuse(console, request, ListLine() << "Three numbers are needed: lower bound, upper bound, increment.");
    } else if (!std::isfinite(value[0]) || !std::isfinite(value[1]) || !std::isfinite(value[2])) {
      refuse(console, request, ListLine() << "The bounds and the delta increment must be finite numbers.");
    } else if (!(value[2] > 0.0f)) {
      refuse(console, request, ListLine() << "The delta increment must be greater than 0.");
    } else if (!gridCanAdvance(value[0], value[1], value[2])) {
      refuse(console, request,
             ListLine() << "The delta increment" << value[2] << " is below the float spacing of the values from"
                        << value[0] << " to" << value[1] << ": the grid cannot advance.");
    } else {
      interval.lower = value[0];
      interval.upper = value[1];
      interval.step = value[2];
      return true;
    }
    if (request.library) return false;
  }
}

// Dialogue for interval i: which parameter, confirmed, and its grid.
bool readInterval(const KernelState& state, Console& console, const RunRequest& request, int i,
                  ConfidenceInterval& interval) {
  // The header is printed once; the loop below asks for the logic number again until the operator
  // confirms it.
  console.line(ListLine() << "Enter values for rigorous confidence interval # " << i);
  console.line("");
  for (;;) {
    if (!readLogic(state, console, request, i, interval)) return false;
    console.line(ListLine() << "This param. logic # corresponds to : ");
    console.line("");
    console.line(" " + state.parameters.descriptor[interval.field].text());
    console.line("");
    std::string text;
    // In the library the confirmation is always "t", so the caller's first logic number is taken.
    if (!answer(console, request, kOkPrompt, "t", text)) return false;
    bool ok = false;
    // Unlike the other questions, an unreadable answer here ends the dialogue even at the console.
    if (!parseLogicalAnswer(text, ok)) {
      console.errorLine(ListLine() << "Input error: the answer \"" << text << "\" to \"" << kOkPrompt
                                   << "\" is not t or f.");
      return false;
    }
    // An answer of f goes back to asking for the logic and field numbers.
    if (ok) break;
  }
  console.line("");
  // The parameter's current value is shown before its bounds are asked for.
  console.line(ListLine() << "Recovered value = " << state.parameters.value[interval.logic]);
  console.line("");
  return readBounds(console, request, i, interval);
}

}  // namespace

bool RIGINTInput(KernelState& state, FitState& fit, ConfidenceScan& scan, const std::string& confidenceFile,
                 const std::string& covarianceFile, Console& console, const RunRequest& request) {
  console.line(ListLine() << "RIGOROUS ERROR ANALYSIS INPUT SECTION...");
  // Each step depends on the one before it, and the first failure stops the run.
  if (!openScanFiles(state, scan, confidenceFile, covarianceFile, console)) return false;
  if (!readScanCount(console, request, scan.count)) return false;
  setScanLevels(scan, fit, console);
  // Intervals are numbered from 1 to scan.count, and the first refusal ends the dialogue.
  for (int i = 1; i <= scan.count; ++i)
    if (!readInterval(state, console, request, i, scan.interval[i])) return false;
  startScan(state, fit, scan, console);
  return true;
}

void fillLevels(const ConfidenceScan& scan, int experimentCount, double* levels) {
  // With no level array, nothing is written.
  if (levels == nullptr) return;
  // Rows beyond kLevelRows are dropped. The array is column-major, so experiment 2 gets x67 at
  // levels[1] and x98 at levels[kLevelRows + 1].
  const int rows = experimentCount < kLevelRows ? experimentCount : kLevelRows;
  for (int e = 1; e <= rows; ++e) {
    levels[e - 1] = scan.x67;
    levels[kLevelRows + e - 1] = scan.x98;
  }
}

}  // namespace talvor
