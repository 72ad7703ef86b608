#pragma once
// Free-format number fields of the answer file: a range of columns holding up to four numbers
// separated by blanks or commas, read the way list-directed input reads them.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvor {

enum class FreeKind { kInteger, kReal };

struct FreeFields {
  int count = 0;                     // values taken from the field
  std::array<int64_t, 4> integer{};  // filled for FreeKind::kInteger
  std::array<float, 4> real{};       // filled for FreeKind::kReal
  std::string badValue;              // the text that is not a number of the kind, on failure
};

// CHARREAL. Takes columns first..last of `line` (blank-padded, at most 80 characters), counts
// its groups of non-blank characters and reads min(groups, maxCount) values (maxCount 1..4).
// Values not read, and empty values between two commas, are 0. An integer field accepts only
// an integer; a real field accepts integer, decimal and exponent notation.
// Returns false, with `fields.badValue` set, when a value is not a number of the kind.
bool CHARREAL(std::string_view line, int first, int last, int maxCount, FreeKind kind, FreeFields& fields);

// The values of a free-format record in order. Blanks separate values, and so does one comma
// with optional blanks around it; a comma that follows no value stands for an empty value,
// returned as an empty view.
std::vector<std::string_view> splitFreeValues(std::string_view text);

}  // namespace talvor
