#pragma once
// Fixed-width fields of the kernel's files and console lines, written and read the same way under
// any process locale. Output follows the classic edit descriptors: Iw, Aw, nX, Fw.d, Ew.d, Gw.d,
// with w asterisks when a value does not fit; the desktop program reads these by column.

#include <cstdint>
#include <string>
#include <string_view>

namespace talvor {

// Iw: integer right-aligned in w columns.
std::string formatI(int64_t value, int w);
// Aw: text blank-padded to w characters, or its first w characters.
std::string formatA(std::string_view text, int w);
// nX: n blanks.
std::string blanks(int n);
// Fw.d: fixed point with d decimals, right-aligned in w columns.
std::string formatF(float value, int w, int d);
// Ew.d: 0.ddddE+ee, right-aligned in w columns.
std::string formatE(float value, int w, int d);
// Gw.d: d significant digits, fixed point for 0.1 <= |x| < 10^d, exponent form otherwise.
std::string formatG(float value, int w, int d);

// Free-format items of a list line: each starts with one blank, so that numbers never touch the
// text before them. A real keeps 7 significant digits in at most 14 characters after its blank.
std::string listReal(float value);
std::string listInt(int64_t value);
// The same items added to the end of `text`.
void appendListReal(std::string& text, float value);
void appendListInt(std::string& text, int64_t value);

// Builds a list line: a leading blank, then texts as they are and numbers in free format.
class ListLine {
 public:
  ListLine() : text_(" ") {}
  ListLine& operator<<(std::string_view s) {
    text_ += s;
    return *this;
  }
  ListLine& operator<<(const char* s) {
    text_ += s;
    return *this;
  }
  ListLine& operator<<(const std::string& s) {
    text_ += s;
    return *this;
  }
  ListLine& operator<<(float v) {
    appendListReal(text_, v);
    return *this;
  }
  ListLine& operator<<(double v) {
    appendListReal(text_, static_cast<float>(v));
    return *this;
  }
  ListLine& operator<<(int v) {
    appendListInt(text_, v);
    return *this;
  }
  ListLine& operator<<(long v) {
    appendListInt(text_, v);
    return *this;
  }
  ListLine& operator<<(long long v) {
    appendListInt(text_, v);
    return *this;
  }
  operator std::string() const { return text_; }
  operator std::string_view() const { return text_; }
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

// Fixed-column input. `field` is the field's characters (shorter records count as blank-padded).
// Blanks are ignored, an all-blank field is 0, a real without a point takes its last `decimals`
// digits as decimals, E, D (and Q) exponents or a bare signed exponent are accepted.
// Return false when the field is not a number of the kind.
bool readFixedReal(std::string_view field, int decimals, float& value);
bool readFixedInt(std::string_view field, int64_t& value);

// Columns first..last (1-based, inclusive) of a line, cut short where the line ends: the missing
// characters count as blanks.
std::string columns(std::string_view line, int first, int last);

// Free-format numbers (list input): a real in integer, decimal or exponent notation, or an
// integer. Whole token must be the number. Locale-independent.
bool parseFreeReal(std::string_view token, float& value);
bool parseFreeInt(std::string_view token, int64_t& value);

// A text without the blanks around it, or after it: fixed fields are blank-padded, and the
// blanks are no part of a name or a number.
std::string_view trimmed(std::string_view text);
std::string_view trimmedRight(std::string_view text);

// Line end of a text file read with std::getline: drops a trailing CR so CR LF files read as LF.
void stripCarriageReturn(std::string& line);

}  // namespace talvor
