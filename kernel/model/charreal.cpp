/*
 * Reads up to four list-directed numbers from a column range of an answer-file line.
 * splitFreeValues breaks text into values at blanks and commas, and the data-file reader also uses
 * it. CHARREAL clips the range, splits it, and parses at most as many values as there are
 * blank-separated groups.
 */
#include "kernel/model/charreal.h"

#include <algorithm>

#include "kernel/base/fixed_format.h"

namespace talvor {

namespace {

constexpr int kMaxFieldWidth = 80;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Commas count as group characters. "1,2" is one group, so CHARREAL reads only the 1 even with
// maxCount 2.
int countGroups(std::string_view text) {
  int groups = 0;
  bool inGroup = false;
  for (char c : text) {
    if (isBlank(c)) {
      inGroup = false;
    } else if (!inGroup) {
      inGroup = true;
      ++groups;
    }
  }
  return groups;
}

}  // namespace

std::vector<std::string_view> splitFreeValues(std::string_view text) {
  std::vector<std::string_view> values;
  bool lastWasValue = false;
  std::size_t i = 0;
  while (i < text.size()) {
    if (isBlank(text[i])) {
      ++i;
    } else if (text[i] == ',') {
      // A comma right after a value only ends it. "5,,6" gives "5", "", "6", and ",,5" gives "",
      // "", "5".
      if (!lastWasValue) values.emplace_back();
      lastWasValue = false;
      ++i;
    } else {
      std::size_t end = i;
      while (end < text.size() && !isBlank(text[end]) && text[end] != ',') ++end;
      values.push_back(text.substr(i, end - i));
      lastWasValue = true;
      i = end;
    }
  }
  return values;
}

bool CHARREAL(std::string_view line, int first, int last, int maxCount, FreeKind kind, FreeFields& fields) {
  fields = FreeFields{};
  // Keeps the range to at most 80 columns from first.
  last = std::min(last, first + kMaxFieldWidth - 1);
  const std::string range = columns(line, first, last);
  const std::vector<std::string_view> values = splitFreeValues(range);
  const int wanted = std::min({countGroups(range), std::clamp(maxCount, 1, 4), static_cast<int>(values.size())});
  for (int i = 0; i < wanted; ++i) {
    const std::string_view value = values[i];
    bool ok = true;
    // An empty value stays 0 yet still counts toward fields.count.
    if (!value.empty()) {
      ok = kind == FreeKind::kInteger ? parseFreeInt(value, fields.integer[i]) : parseFreeReal(value, fields.real[i]);
    }
    // The failing slot is zeroed, and count keeps only the values read before it.
    if (!ok) {
      fields.integer[i] = 0;
      fields.real[i] = 0.0f;
      fields.badValue = std::string(value);
      return false;
    }
    fields.count = i + 1;
  }
  return true;
}

}  // namespace talvor
