/*
 * Helpers for reading fixed-column text: trimming, cutting fields by 1-based column, and lenient
 * number reading. leadingNumber copies the longest numeric prefix into a clean string and hands it
 * to std::from_chars. leadingInteger truncates that result and clamps it to int.
 */
#include "core/fixed_column.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace talvorgui {

std::string trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

std::string fieldAt(std::string_view line, int start, int length) {
  // substr clips the length at the line's end; e.g. fieldAt("ab  12", 5, 10) takes from index 4
  // and gives "12".
  if (start < 1 || length <= 0 || static_cast<size_t>(start) > line.size()) return {};
  return trimmed(line.substr(start - 1, length));
}

std::string fieldFrom(std::string_view line, int start) {
  if (start < 1 || static_cast<size_t>(start) > line.size()) return {};
  return trimmed(line.substr(start - 1));
}

double leadingNumber(std::string_view text) {
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string_view::npos) return 0.0;
  std::string number;
  if (text[i] == '+' || text[i] == '-') number += text[i++];
  bool digits = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, digits = true) number += text[i];
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, digits = true) number += text[i];
  }
  if (!digits) return 0.0;
  // The exponent belongs to the number only when at least one exponent digit follows.
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::string exponent = "e";
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    const size_t digitsStart = j;
    for (; j < text.size() && text[j] >= '0' && text[j] <= '9'; ++j) exponent += text[j];
    // Example: "1.5E+" gives 1.5 because no exponent digit follows, while "2d3" becomes 2e3, with
    // D read like E.
    if (j > digitsStart) number += exponent;
  }
  const char* begin = number.data();
  const bool negative = *begin == '-';
  // from_chars does not accept a leading '+', so the sign is stepped over here and applied again
  // on return.
  if (*begin == '+' || *begin == '-') ++begin;
  double value = 0.0;
  const auto result = std::from_chars(begin, number.data() + number.size(), value);
  // A value outside double's range gives 0 rather than infinity.
  if (result.ec == std::errc::result_out_of_range) return 0.0;
  return negative ? -value : value;
}

int leadingInteger(std::string_view text) {
  const double value = std::trunc(leadingNumber(text));
  // Clamped before the cast, because converting a double beyond int's range is undefined; e.g.
  // "1e20" gives INT_MAX.
  if (value >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

}  // namespace talvorgui
