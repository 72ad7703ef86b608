#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvorgui {

// Number formatting by a picture pattern, the one way the desktop program turns numbers into
// cell and file texts.
//
// Before the point a "0" is a digit always shown and a "#" one shown only when needed; after
// the point "0" is a decimal always shown and "#" one shown only when it is not a trailing zero
// (both count towards the decimals kept after rounding). "E+00" asks for exponent form with a
// sign and at least as many exponent digits as zeros ("E-00" shows only a minus sign). A pattern
// made of n at-signs right-aligns a text in n characters; a longer text stays whole.
//
// Rounding is decimal, half away from zero, applied to the shortest decimal text that reads
// back as the same double, so 0.125 with two decimals gives 0.13 as a user expects.
std::string formatPattern(double value, std::string_view pattern);

// Text input: an at-sign pattern aligns the text; any other pattern formats the text's number
// and returns a text that is not a number unchanged.
std::string formatPattern(std::string_view text, std::string_view pattern);

// Strict reading of a whole text as a number: blanks around it, an optional sign, digits with
// "," as thousands separator, "." as decimal point and an optional exponent (E or D). Returns
// nothing when any other character is present. Independent of the process locale.
std::optional<double> parseNumber(std::string_view text);

// Axis labels of evenly spaced ticks: every value formatted with `pattern`, with one more
// decimal at a time (up to eight more) while two neighbouring labels would read the same.
std::vector<std::string> distinctTickLabels(const std::vector<double>& values, std::string pattern);

// The shortest decimal text that reads back as the same single-precision value ("0.5", "1").
std::string shortestText(float value);

}  // namespace talvorgui
