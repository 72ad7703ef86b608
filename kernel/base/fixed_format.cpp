#include "kernel/base/fixed_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace talvor {
namespace {

std::string stars(int w) { return std::string(static_cast<size_t>(w > 0 ? w : 0), '*'); }

std::string rightAlign(const std::string& s, int w) {
  if (static_cast<int>(s.size()) >= w) return s;
  return std::string(static_cast<size_t>(w) - s.size(), ' ') + s;
}

// NaN and infinities are right-justified in every numeric form, never replaced by asterisks
// unless even the short spelling does not fit.
bool formatNonFinite(float value, int w, std::string& out) {
  if (std::isfinite(value)) return false;
  std::string text;
  if (std::isnan(value)) {
    text = "NaN";
  } else {
    const bool negative = value < 0;
    text = negative ? "-Infinity" : "Infinity";
    if (static_cast<int>(text.size()) > w) text = negative ? "-Inf" : "Inf";
  }
  out = static_cast<int>(text.size()) > w ? stars(w) : rightAlign(text, w);
  return true;
}

// Exact decimal rendering of the float's binary value (to_chars is locale-independent and
// rounds the exact value correctly, ties to even).
std::string fixedDigits(float value, int d) {
  char buf[128];
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::fixed, d);
  std::string s(buf, r.ptr);
  if (d == 0) s += '.';
  return s;
}

// Fits a fixed-point text into w columns, dropping the zero before the point only when the
// field is one character short.
std::string fitFixed(std::string s, int w) {
  if (static_cast<int>(s.size()) <= w) return rightAlign(s, w);
  const bool negative = s[0] == '-';
  const size_t zero = negative ? 1 : 0;
  if (s.size() > zero + 1 && s[zero] == '0' && s[zero + 1] == '.') {
    s.erase(zero, 1);
    if (static_cast<int>(s.size()) <= w) return rightAlign(s, w);
  }
  return stars(w);
}

// 10^k for |k| <= 22, the powers a double holds exactly and their correctly rounded reciprocals
// (the values std::pow returns for them), without a library call per digit of every number.
constexpr int kPowerRange = 22;
constexpr double kPowersOfTen[2 * kPowerRange + 1] = {
    1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8,
    1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,   1e4,   1e5,   1e6,  1e7,
    1e8,   1e9,   1e10,  1e11,  1e12,  1e13,  1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21, 1e22};

double powerOfTen(int k) {
  if (k >= -kPowerRange && k <= kPowerRange) return kPowersOfTen[k + kPowerRange];
  return std::pow(10.0, k);
}

// The decimals of Gw.d's fixed form for a finite, non-zero value, or -1 for its exponent form.
// The decade boundaries 10^s (1 - 0.5 10^-d) are computed in single precision, as the reference
// run-time does; the float just below a boundary therefore takes the next decade's form. The top
// boundary 10^d - 0.5 is compared exactly.
int generalDecimals(float value, int d) {
  const float a = std::fabs(value);
  const volatile float half = 0.5f * static_cast<float>(powerOfTen(-d));
  const volatile float factor = 1.0f - half;
  const volatile float low = 0.1f - 0.5f * static_cast<float>(powerOfTen(-d - 1));
  if (a < low || static_cast<double>(a) >= powerOfTen(d) - 0.5) return -1;
  for (int k = 0; k < d; ++k) {
    const volatile float bound = static_cast<float>(powerOfTen(k)) * factor;
    if (a < bound) return d - k;
  }
  return 0;
}

}  // namespace

std::string formatI(int64_t value, int w) {
  std::string s = std::to_string(value);
  return static_cast<int>(s.size()) > w ? stars(w) : rightAlign(s, w);
}

std::string formatA(std::string_view text, int w) {
  std::string s(text.substr(0, static_cast<size_t>(w)));
  s.resize(static_cast<size_t>(w), ' ');
  return s;
}

std::string blanks(int n) { return std::string(static_cast<size_t>(n > 0 ? n : 0), ' '); }

std::string formatF(float value, int w, int d) {
  std::string out;
  if (formatNonFinite(value, w, out)) return out;
  return fitFixed(fixedDigits(value, d), w);
}

std::string formatE(float value, int w, int d) {
  std::string out;
  if (formatNonFinite(value, w, out)) return out;
  const bool negative = std::signbit(value);
  std::string digits;
  int exponent = 0;
  if (value == 0.0f) {
    digits.assign(static_cast<size_t>(d), '0');
  } else {
    // d significant digits of the exact value: d.ddd e x, read as 0.dddd E x+1.
    char buf[128];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(static_cast<double>(value)), std::chars_format::scientific,
                           d > 0 ? d - 1 : 0);
    std::string s(buf, r.ptr);
    const size_t e = s.find('e');
    for (size_t i = 0; i < e; ++i)
      if (s[i] != '.') digits += s[i];
    exponent = std::atoi(s.c_str() + e + 1) + 1;
    if (d == 0) digits.clear();
  }
  std::string mantissa = "0." + digits;
  char expText[8];
  const int absExp = exponent < 0 ? -exponent : exponent;
  expText[0] = 'E';
  expText[1] = exponent < 0 ? '-' : '+';
  expText[2] = static_cast<char>('0' + (absExp / 10) % 10);
  expText[3] = static_cast<char>('0' + absExp % 10);
  expText[4] = '\0';
  std::string s = (negative ? "-" : "") + mantissa + expText;
  return fitFixed(s, w);
}

std::string formatG(float value, int w, int d) {
  std::string out;
  if (formatNonFinite(value, w, out)) return out;
  if (value == 0.0f) {
    const int fw = w - 4;
    std::string s = fixedDigits(value, d > 0 ? d - 1 : 0);
    return fitFixed(s, fw) + blanks(4);
  }
  const int decimals = generalDecimals(value, d);
  if (decimals < 0) return formatE(value, w, d);
  return fitFixed(fixedDigits(value, decimals), w - 4) + blanks(4);
}

// G15.7 without its blanks. The fixed form of seven significant digits takes at most ten
// characters and the exponent form fourteen, so both always fit their fields; the common fixed
// form is written straight from the digits.
void appendListReal(std::string& text, float value) {
  if (std::isfinite(value) && value != 0.0f) {
    const int decimals = generalDecimals(value, 7);
    if (decimals >= 0) {
      // |value| 10^decimals is exact in double (a 24-bit and at most a 17-bit significand), so
      // rounding it to an integer, ties to even, gives the correctly rounded decimal digits.
      const double scaled = std::fabs(static_cast<double>(value)) * powerOfTen(decimals);
      char digits[24];
      const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<uint64_t>(std::nearbyint(scaled))).ptr;
      const int count = static_cast<int>(end - digits);
      const int whole = std::max(count - decimals, 0);  // digits before the point
      char buf[40];
      char* out = buf;
      *out++ = ' ';
      if (value < 0.0f) *out++ = '-';
      out = std::copy_n(digits, whole, out);
      if (whole == 0) *out++ = '0';
      *out++ = '.';
      out = std::fill_n(out, std::max(decimals - count, 0), '0');
      out = std::copy(digits + whole, end, out);
      text.append(buf, out);
      return;
    }
  }
  const std::string g = formatG(value, 15, 7);
  const size_t first = g.find_first_not_of(' ');
  const size_t last = g.find_last_not_of(' ');
  text += ' ';
  text.append(g, first, last - first + 1);
}

void appendListInt(std::string& text, int64_t value) {
  char buf[24];
  buf[0] = ' ';
  text.append(buf, std::to_chars(buf + 1, buf + sizeof buf, value).ptr);
}

std::string listReal(float value) {
  std::string text;
  appendListReal(text, value);
  return text;
}

std::string listInt(int64_t value) {
  std::string text;
  appendListInt(text, value);
  return text;
}

std::string_view trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string_view trimmedRight(std::string_view text) {
  const size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string columns(std::string_view line, int first, int last) {
  const size_t begin = static_cast<size_t>(first - 1);
  if (begin >= line.size() || last < first) return std::string();
  return std::string(line.substr(begin, static_cast<size_t>(last - first + 1)));
}

bool readFixedReal(std::string_view field, int decimals, float& value) {
  // A comma ends the field early, as in external records.
  const size_t comma = field.find(',');
  if (comma != std::string_view::npos) field = field.substr(0, comma);
  std::string s;
  for (char c : field)
    if (c != ' ' && c != '\t') s += c;
  value = 0.0f;
  if (s.empty() || s == "+" || s == "-") return true;

  size_t i = 0;
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';

  // Non-finite spellings, any letter case.
  std::string rest;
  for (size_t k = i; k < s.size(); ++k) rest += static_cast<char>(std::tolower(static_cast<unsigned char>(s[k])));
  if (rest == "nan") {
    value = std::numeric_limits<float>::quiet_NaN();
    return true;
  }
  if (rest == "inf" || rest == "infinity") {
    value = negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return true;
  }

  std::string digits;
  bool point = false;
  int decimalsSeen = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      digits += c;
      if (point) ++decimalsSeen;
    } else if (c == '.') {
      if (point) return false;
      point = true;
    } else {
      break;
    }
  }
  long exponent = 0;
  if (i < s.size()) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    if (c == 'E' || c == 'D' || c == 'Q') {
      ++i;
      if (i == s.size()) return false;
    } else if (c != '+' && c != '-') {
      return false;
    }
    bool expNegative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) expNegative = s[i++] == '-';
    if (i == s.size()) return false;
    for (; i < s.size(); ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
    }
    if (expNegative) exponent = -exponent;
  }
  const long scale = exponent - (point ? decimalsSeen : decimals);
  if (digits.empty()) digits = "0";
  // Digits and a decimal exponent only: no point, so the conversion cannot depend on the locale.
  std::string text = digits + "e" + std::to_string(scale);
  const float magnitude = std::strtof(text.c_str(), nullptr);
  value = negative ? -magnitude : magnitude;
  return true;
}

bool readFixedInt(std::string_view field, int64_t& value) {
  const size_t comma = field.find(',');
  if (comma != std::string_view::npos) field = field.substr(0, comma);
  value = 0;
  // A sign that ends the record has no digits to go with it; a sign followed by blanks reads 0.
  const size_t lastChar = field.find_last_not_of(' ');
  if (lastChar != std::string_view::npos && lastChar + 1 == field.size() &&
      (field[lastChar] == '+' || field[lastChar] == '-')) {
    bool onlySign = true;
    for (size_t k = 0; k < lastChar; ++k) onlySign = onlySign && field[k] == ' ';
    if (onlySign) return false;
  }
  std::string s;
  for (char c : field)
    if (c != ' ' && c != '\t') s += c;
  if (s.empty()) return true;
  size_t i = 0;
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
  int64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    magnitude = magnitude * 10 + (s[i] - '0');
    if (magnitude > 2147483648LL) return false;
  }
  if (!negative && magnitude > 2147483647LL) return false;
  value = negative ? -magnitude : magnitude;
  return true;
}

bool parseFreeReal(std::string_view token, float& value) {
  if (token.empty()) return false;
  // Free-format reals accept everything a fixed field does except blanks, and take the
  // written value as it stands (no implied decimals).
  for (char c : token)
    if (c == ' ' || c == ',') return false;
  bool anyDigit = false;
  for (char c : token) anyDigit = anyDigit || (c >= '0' && c <= '9');
  std::string lower;
  for (char c : token) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t signless = (lower[0] == '+' || lower[0] == '-') ? 1 : 0;
  const std::string word = lower.substr(signless);
  if (!anyDigit && word != "nan" && word != "inf" && word != "infinity") return false;
  return readFixedReal(token, 0, value);
}

bool parseFreeInt(std::string_view token, int64_t& value) {
  if (token.empty()) return false;
  for (char c : token)
    if (c == ' ' || c == ',') return false;
  bool anyDigit = false;
  for (char c : token) anyDigit = anyDigit || (c >= '0' && c <= '9');
  return anyDigit && readFixedInt(token, value);
}

void stripCarriageReturn(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace talvor
