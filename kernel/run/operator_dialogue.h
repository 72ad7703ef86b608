#pragma once
// Questions the kernel puts to its operator. At the console the prompt is shown and a line is
// read; in the library the caller's argument stands in for the operator, and the log records the
// prompt with the answer that was used, so that output.txt reads like a console session.

#include <string>
#include <string_view>

namespace talvor {

class Console;

// Shows `prompt` and reads one line into `answer`. False when no input can come.
bool askOperator(Console& console, std::string_view prompt, std::string& answer);

// Logs `prompt` followed by the answer given on the operator's behalf.
void logAnswer(Console& console, std::string_view prompt, std::string_view answer);

// A one-character logical answer: t or T is true, f, F or nothing is false, an optional point
// may come first (.t). False when the answer is none of these.
bool parseLogicalAnswer(std::string_view answer, bool& value);

// Splits a free-format answer into its items, separated by blanks or commas.
int splitAnswer(std::string_view answer, std::string* items, int maxItems);

}  // namespace talvor
