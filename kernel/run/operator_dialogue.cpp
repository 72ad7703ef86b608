/*
 * Reads, logs and parses the operator's answers. askOperator shows a prompt and reads one line
 * with any carriage return stripped, and the parse helpers turn an answer into a logical value or
 * into blank- or comma-separated items.
 */
#include "kernel/run/operator_dialogue.h"

#include "kernel/base/console.h"
#include "kernel/base/fixed_format.h"

namespace talvor {

bool askOperator(Console& console, std::string_view prompt, std::string& answer) {
  console.line(prompt);
  if (!console.readLine(answer)) return false;
  stripCarriageReturn(answer);
  return true;
}

void logAnswer(Console& console, std::string_view prompt, std::string_view answer) {
  std::string text(prompt);
  text += answer;
  console.line(text);
}

bool parseLogicalAnswer(std::string_view answer, bool& value) {
  size_t i = answer.find_first_not_of(" \t");
  // An empty or all-blank answer is accepted as false.
  if (i == std::string_view::npos) {
    value = false;
    return true;
  }
  if (answer[i] == '.') ++i;
  // A lone point has no letter after it and is refused.
  if (i >= answer.size()) return false;
  // Only the first letter counts: "true" and "Tx" both give true.
  switch (answer[i]) {
    case 't':
    case 'T':
      value = true;
      return true;
    case 'f':
    case 'F':
      value = false;
      return true;
    default:
      return false;
  }
}

int splitAnswer(std::string_view answer, std::string* items, int maxItems) {
  int count = 0;
  size_t i = 0;
  while (count < maxItems) {
    // Runs of blanks and commas act as one separator, so "1, 2,,3" gives three items and no empty
    // one. Items past maxItems are left unread, and items must hold maxItems strings.
    i = answer.find_first_not_of(" \t,", i);
    if (i == std::string_view::npos) break;
    const size_t end = answer.find_first_of(" \t,", i);
    items[count++] = std::string(answer.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
    if (end == std::string_view::npos) break;
    i = end;
  }
  return count;
}

}  // namespace talvor
