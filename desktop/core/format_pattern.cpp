/*
 * Formats numbers by picture patterns built from '0', '#', '.' and ',', with text before and after
 * and an optional E+ or E- exponent, and parses numeric text back. readPicture turns a pattern
 * into a NumberPicture. formatNumber splits the value into decimal digits and a point position,
 * rounds them with roundDecimals, then assembles the integer part, the decimals and the exponent.
 * A pattern of '@' signs right-aligns text instead. distinctTickLabels calls formatPattern
 * repeatedly, widening the decimals until neighbouring labels differ.
 */
#include "core/format_pattern.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace talvorgui {

namespace {

struct NumberPicture {
  std::string prefix;
  std::string suffix;
  int integerMin = 0;     // '0' before the point
  int integerPlaces = 0;  // '0' and '#' before the point: the mantissa width in exponent form
  // decimalsMin is the count up to the last '0' after the point, so "0.0##" gives a minimum of 1
  // and a maximum of 3.
  int decimalsMin = 0;
  int decimalsMax = 0;
  bool exponent = false;
  bool exponentPlus = false;
  int exponentDigits = 0;
};

bool isPlaceholder(char c) { return c == '0' || c == '#' || c == '.' || c == ','; }

NumberPicture readPicture(std::string_view pattern) {
  NumberPicture picture;
  size_t i = 0;
  while (i < pattern.size() && !isPlaceholder(pattern[i])) picture.prefix += pattern[i++];
  bool afterPoint = false;
  for (; i < pattern.size(); ++i) {
    const char c = pattern[i];
    // A second point ends the number and starts the suffix.
    if (c == '.' && !afterPoint) {
      afterPoint = true;
    } else if (c == '0' || c == '#') {
      if (afterPoint) {
        ++picture.decimalsMax;
        if (c == '0') picture.decimalsMin = picture.decimalsMax;
      } else {
        ++picture.integerPlaces;
        if (c == '0') ++picture.integerMin;
      }
    } else if (c == ',') {
      // Commas in the pattern are accepted but ignored; the output never groups digits.
      continue;
    } else if ((c == 'E' || c == 'e') && i + 1 < pattern.size() && (pattern[i + 1] == '+' || pattern[i + 1] == '-')) {
      picture.exponent = true;
      picture.exponentPlus = pattern[i + 1] == '+';
      i += 2;
      while (i < pattern.size() && (pattern[i] == '0' || pattern[i] == '#')) {
        ++picture.exponentDigits;
        ++i;
      }
      break;
    } else {
      break;
    }
  }
  // The rest of the pattern, from the first character that is not part of the number, is copied
  // unchanged.
  picture.suffix = std::string(pattern.substr(std::min(i, pattern.size())));
  return picture;
}

// |value| = 0.digits x 10^pointPos read as: the point stands after pointPos digits.
struct DecimalDigits {
  std::string digits;
  int pointPos = 0;
};

DecimalDigits decimalDigits(double magnitude) {
  DecimalDigits d;
  if (magnitude == 0.0) {
    d.digits = "0";
    d.pointPos = 1;
    return d;
  }
  char buffer[64];
  // Scientific to_chars without a precision gives the shortest digits that read back exactly; e.g.
  // 123.45 gives "1.2345e+02", so digits are "12345" and pointPos is 3.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
  const std::string_view text(buffer, result.ptr - buffer);
  const size_t e = text.find('e');
  for (char c : text.substr(0, e))
    if (c != '.') d.digits += c;
  d.pointPos = 1 + std::atoi(std::string(text.substr(e + 1)).c_str());
  return d;
}

// Keeps `decimals` digits after the point, rounding half away from zero.
void roundDecimals(DecimalDigits& d, int decimals) {
  // Example: digits "12345" with pointPos 3 and one decimal gives keep 4; digit '5' rounds up to
  // "1235", i.e. 123.5. With keep below 0, every digit lies beyond the kept places and the value
  // becomes 0.
  const int keep = d.pointPos + decimals;
  if (keep >= static_cast<int>(d.digits.size())) return;
  if (keep < 0) {
    d.digits = "0";
    d.pointPos = 1;
    return;
  }
  const bool up = d.digits[keep] >= '5';
  d.digits.resize(keep);
  if (!up) return;
  int i = keep - 1;
  while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
  if (i >= 0) {
    ++d.digits[i];
  } else {
    d.digits.insert(d.digits.begin(), '1');
    ++d.pointPos;
  }
}

bool allZero(const std::string& digits) { return digits.find_first_not_of('0') == std::string::npos; }

std::string integerText(const DecimalDigits& d, int integerMin) {
  std::string text;
  // Positions past the stored digits read as 0 (digits "12" with pointPos 4 give "1200"). Leading
  // zeros are dropped and then padded back up to integerMin, so 0.5 with "#.0" has empty integer
  // text and prints ".5".
  for (int i = 0; i < d.pointPos; ++i) text += i < static_cast<int>(d.digits.size()) ? d.digits[i] : '0';
  const size_t first = text.find_first_not_of('0');
  text = first == std::string::npos ? std::string() : text.substr(first);
  if (static_cast<int>(text.size()) < integerMin) text.insert(0, integerMin - text.size(), '0');
  return text;
}

std::string decimalText(const DecimalDigits& d, const NumberPicture& picture) {
  std::string text;
  for (int i = 0; i < picture.decimalsMax; ++i) {
    const int index = d.pointPos + i;
    // Positions before the first stored digit read as 0: 0.05 has pointPos -1, so its first
    // decimal is 0.
    text += index >= 0 && index < static_cast<int>(d.digits.size()) ? d.digits[index] : '0';
  }
  while (static_cast<int>(text.size()) > picture.decimalsMin && text.back() == '0') text.pop_back();
  return text;
}

std::string formatNumber(double value, const NumberPicture& picture) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value < 0 ? "-Infinity" : "Infinity");
  DecimalDigits d = decimalDigits(std::fabs(value));
  int exponent = 0;
  // Exponent form keeps integerPlaces digits before the point and moves the rest of the magnitude
  // into the exponent. For example, 12345 with "0.00E+00" has pointPos 5, so the exponent is 4;
  // the digits round to "123", giving 1.23E+04. A zero skips this and gets exponent 0.
  if (picture.exponent && !allZero(d.digits)) {
    exponent = d.pointPos - picture.integerPlaces;
    d.pointPos = picture.integerPlaces;
    roundDecimals(d, picture.decimalsMax);
    // Rounding can carry into a new leading digit: 9.996 with "0.00E+00" becomes "1000" with
    // pointPos 2. The exponent then rises by one, giving 1.00E+01.
    if (d.pointPos > picture.integerPlaces) {
      ++exponent;
      d.pointPos = picture.integerPlaces;
    }
  } else {
    roundDecimals(d, picture.decimalsMax);
  }
  std::string text;
  // The sign is decided after rounding and placed before the prefix, so -0.001 with "0.00" prints
  // "0.00", not "-0.00".
  if (value < 0 && !allZero(d.digits)) text += '-';
  text += picture.prefix;
  text += integerText(d, picture.integerMin);
  const std::string decimals = decimalText(d, picture);
  if (!decimals.empty()) text += '.' + decimals;
  if (picture.exponent) {
    text += 'E';
    if (exponent < 0) {
      text += '-';
    } else if (picture.exponentPlus) {
      text += '+';
    }
    std::string digits = std::to_string(std::abs(exponent));
    if (static_cast<int>(digits.size()) < picture.exponentDigits)
      digits.insert(0, picture.exponentDigits - digits.size(), '0');
    text += digits;
  }
  return text + picture.suffix;
}

bool isAtSigns(std::string_view pattern) {
  return !pattern.empty() && pattern.find_first_not_of('@') == std::string_view::npos;
}

std::string_view trimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::string formatPattern(double value, std::string_view pattern) {
  // With '@' signs, the number is first written with up to 15 decimals and no trailing zeros, then
  // right-aligned to the pattern's width.
  if (isAtSigns(pattern)) return formatPattern(formatPattern(value, "0.###############"), pattern);
  return formatNumber(value, readPicture(pattern));
}

std::string formatPattern(std::string_view text, std::string_view pattern) {
  if (isAtSigns(pattern)) {
    std::string aligned(text);
    // Text longer than the pattern comes back whole, not cut.
    if (aligned.size() < pattern.size()) aligned.insert(0, pattern.size() - aligned.size(), ' ');
    return aligned;
  }
  const std::optional<double> value = parseNumber(text);
  // Text that does not parse as a number comes back unchanged.
  return value ? formatNumber(*value, readPicture(pattern)) : std::string(text);
}

std::optional<double> parseNumber(std::string_view text) {
  text = trimBlanks(text);
  std::string clean;
  size_t i = 0;
  // Only a '-' is kept in the clean text, and it is stepped over before from_chars, which does not
  // accept a leading '+'.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') clean += '-';
    ++i;
  }
  int mantissaDigits = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      clean += c;
      ++mantissaDigits;
    } else if (c == ',' && mantissaDigits > 0 && clean.find('.') == std::string::npos) {
      continue;
    } else {
      break;
    }
  }
  if (i < text.size() && text[i] == '.') {
    clean += '.';
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      clean += text[i];
      ++mantissaDigits;
    }
  }
  if (mantissaDigits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    clean += 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) clean += text[i++];
    int exponentDigits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++exponentDigits) clean += text[i];
    if (exponentDigits == 0) return std::nullopt;
  }
  // Anything left after the number, such as letters or a second point, makes the whole text
  // unreadable; blanks around it were trimmed first.
  if (i != text.size()) return std::nullopt;
  double value = 0.0;
  const char* begin = clean.data();
  if (*begin == '-') ++begin;
  const auto result = std::from_chars(begin, clean.data() + clean.size(), value);
  if (result.ec != std::errc()) return std::nullopt;
  return clean.front() == '-' ? -value : value;
}

std::vector<std::string> distinctTickLabels(const std::vector<double>& values, std::string pattern) {
  std::vector<std::string> labels;
  // At most nine tries: the pattern as given, then up to eight widenings. The last labels are
  // returned even if neighbours still match.
  for (int more = 0; more <= 8; ++more) {
    labels.clear();
    for (double v : values) labels.push_back(formatPattern(v, pattern));
    bool distinct = true;
    for (size_t i = 1; i < labels.size() && distinct; ++i)
      distinct = values[i] == values[i - 1] || labels[i] != labels[i - 1];
    if (distinct) break;
    // One more decimal, all of them shown, so that neighbours differ in a digit one can see.
    const size_t exponent = pattern.find_first_of("Ee");
    const size_t end = exponent == std::string::npos ? pattern.size() : exponent;
    const size_t point = pattern.find('.');
    const size_t decimals = point == std::string::npos || point > end ? 0 : end - point - 1;
    const size_t from = point == std::string::npos || point > end ? end : point;
    // Example: "0.#" becomes "0.00", "0" becomes "0.0", and "0.0E+00" becomes "0.00E+00"; the
    // exponent part is kept.
    pattern.replace(from, end - from, "." + std::string(decimals + 1, '0'));
  }
  return labels;
}

std::string shortestText(float value) {
  char buffer[32];
  // to_chars on a float without a format gives the shortest text that reads back to the same
  // float, e.g. 0.1f gives "0.1".
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace talvorgui
