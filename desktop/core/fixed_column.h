#pragma once

#include <string>
#include <string_view>

namespace talvorgui {

// Reading the kernel's fixed-column files: fields are addressed by 1-based start column and
// length, trimmed of blanks, and numbers are read leniently so that a damaged field gives 0
// instead of stopping the reader.

// The field of `length` characters from 1-based column `start`, trimmed; columns past the end
// of the line are empty.
std::string fieldAt(std::string_view line, int start, int length);

// From 1-based column `start` to the end of the line, trimmed.
std::string fieldFrom(std::string_view line, int start);

// Leading blanks skipped, then the longest leading number (sign, digits, point, exponent);
// anything else gives 0.
double leadingNumber(std::string_view text);

// The same for a whole number; a fraction is cut towards zero.
int leadingInteger(std::string_view text);

std::string trimmed(std::string_view text);

}  // namespace talvorgui
