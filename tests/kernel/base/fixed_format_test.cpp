// Edit-descriptor output and fixed-column input against the reference vectors recorded from a
// Fortran run-time, and the free format of list lines against the column windows that the
// desktop program reads.

#include "kernel/base/fixed_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace talvor {
namespace {

std::vector<std::vector<std::string>> readTsv(const std::string& name) {
  std::ifstream in(std::string(TALVOR_REFERENCE_DIR) + "/vectors/" + name);
  EXPECT_TRUE(in.good()) << name;
  std::vector<std::vector<std::string>> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t')) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

std::string unquote(const std::string& s) { return s.substr(1, s.size() - 2); }

float hexFloat(const std::string& s) {
  if (s == "nan") return std::nanf("");
  if (s == "inf") return INFINITY;
  if (s == "-inf") return -INFINITY;
  return std::strtof(s.c_str(), nullptr);
}

// "F11.6" -> ('F', 11, 6); "I4" -> ('I', 4, 0).
void descriptor(const std::string& d, char& kind, int& w, int& digits) {
  kind = d[0];
  digits = 0;
  const size_t dot = d.find('.');
  w = std::stoi(d.substr(1, dot - 1));
  if (dot != std::string::npos) digits = std::stoi(d.substr(dot + 1));
}

void checkWriteFile(const std::string& name) {
  int checked = 0;
  for (const auto& row : readTsv(name)) {
    char kind;
    int w, d;
    if (row[0].rfind("LIST", 0) == 0) continue;
    descriptor(row[0], kind, w, d);
    const std::string expected = unquote(row[4]);
    std::string got;
    switch (kind) {
      case 'I':
        got = formatI(std::stoll(row[3]), w);
        break;
      case 'F':
        got = formatF(hexFloat(row[1]), w, d);
        break;
      case 'E':
        got = formatE(hexFloat(row[1]), w, d);
        break;
      case 'G':
        got = formatG(hexFloat(row[1]), w, d);
        break;
      default:
        FAIL() << "unexpected descriptor " << row[0];
    }
    EXPECT_EQ(got, expected) << row[0] << " of " << row[1] << " / " << row[3];
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

TEST(FixedFormatWrite, MatchesEditDescriptorVectors) { checkWriteFile("fortran-write.tsv"); }

TEST(FixedFormatWrite, MatchesGeneralFormBoundarySweep) { checkWriteFile("fortran-write-gsweep.tsv"); }

// An independent formatter for the checks below: digits from the C library's printf in the "C"
// locale, laid into the field by the edit-descriptor rules written out again here.
std::string fitReference(std::string s, int w) {
  if (static_cast<int>(s.size()) > w) {
    const size_t zero = s[0] == '-' ? 1 : 0;
    if (s.compare(zero, 2, "0.") == 0) s.erase(zero, 1);
  }
  if (static_cast<int>(s.size()) > w) return std::string(static_cast<size_t>(w), '*');
  return std::string(static_cast<size_t>(w) - s.size(), ' ') + s;
}

std::string printfF(float v, int w, int d) {
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", d, static_cast<double>(v));
  std::string s = buf;
  if (d == 0) s += '.';
  return fitReference(s, w);
}

std::string printfE(float v, int w, int d) {
  std::string digits(static_cast<size_t>(d), '0');
  int exponent = 0;
  if (v != 0.0f) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*e", d - 1, std::fabs(static_cast<double>(v)));
    digits.clear();
    const char* c = buf;
    for (; *c != 'e'; ++c)
      if (*c != '.') digits += *c;
    exponent = std::atoi(c + 1) + 1;
  }
  char tail[16];
  std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return fitReference(std::string(std::signbit(v) ? "-" : "") + "0." + digits + tail, w);
}

// Gw.d by its definition: the value rounded to d significant digits decides between the fixed
// form (0.1 <= rounded < 10^d, with d - (digits before the point) decimals) and the exponent form.
std::string printfG(float v, int w, int d) {
  if (v == 0.0f) return printfF(v, w - 4, d - 1) + "    ";
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*e", d - 1, static_cast<double>(v));
  const int decade = std::atoi(std::strchr(buf, 'e') + 1) + 1;
  if (decade < 0 || decade > d) return printfE(v, w, d);
  std::snprintf(buf, sizeof buf, "%.*f", d - decade, static_cast<double>(v));
  std::string fixed = buf;
  if (d == decade) fixed += '.';
  return fitReference(fixed, w - 4) + "    ";
}

// Values at the edges of the fixed and exponent forms: zeros, negatives, rounding that carries
// into a new digit (9.9996 to 10.000), the largest and smallest floats, fields too narrow.
TEST(FixedFormatWrite, AgreesWithThePrintfOfTheCLibrary) {
  const float values[] = {0.0f,      -0.0f,      1.0f,   -1.0f,           0.5f,   0.125f,  9.9996f,   -9.9996f,
                          99.9951f,  0.0999996f, 0.1f,   -0.00123456f,    5e-5f,  2.5f,    123456.7f, -123456.7f,
                          999999.5f, 1234567.0f, 1e-30f, 1.17549435e-38f, 1e-45f, 3.4e38f, -3.4e38f,  6.02214e23f,
                          1e10f,     0.3333333f, 7.0f,   42.42f};
  struct Descriptor {
    char kind;
    int w, d;
  } descriptors[] = {{'F', 10, 3}, {'F', 6, 2}, {'F', 4, 1},  {'F', 5, 0},  {'F', 14, 7}, {'E', 12, 4}, {'E', 9, 2},
                     {'E', 15, 7}, {'E', 6, 3}, {'G', 15, 7}, {'G', 12, 4}, {'G', 10, 3}, {'G', 8, 5}};
  for (float v : values) {
    for (const Descriptor& f : descriptors) {
      SCOPED_TRACE(std::string(1, f.kind) + std::to_string(f.w) + "." + std::to_string(f.d) + " of " +
                   std::to_string(v));
      switch (f.kind) {
        case 'F':
          EXPECT_EQ(formatF(v, f.w, f.d), printfF(v, f.w, f.d));
          break;
        case 'E':
          EXPECT_EQ(formatE(v, f.w, f.d), printfE(v, f.w, f.d));
          break;
        default:
          EXPECT_EQ(formatG(v, f.w, f.d), printfG(v, f.w, f.d));
      }
    }
    // A list line's real is G15.7 without its blanks.
    const std::string g = printfG(v, 15, 7);
    EXPECT_EQ(listReal(v),
              " " + g.substr(g.find_first_not_of(' '), g.find_last_not_of(' ') - g.find_first_not_of(' ') + 1))
        << v;
  }
}

// The digits of a list line's real in its fixed form against the C library's, with the decimals
// it chose (the choice itself is checked above), over every decade of that form: random floats,
// and values whose last digit is an exact tie (rounded to the even digit).
TEST(FixedFormatWrite, ListRealDigitsAgreeWithThePrintfOfTheCLibrary) {
  std::vector<float> values = {1234566.5f, 1234567.5f, 123456.25f, 123456.75f, 12345.125f,  1.0000005f,
                               0.5f,       9999999.0f, 9999999.5f, 0.1f,       0.099999994f};
  std::mt19937 random(20261213);
  std::uniform_real_distribution<float> mantissa(1.0f, 10.0f);
  for (int decade = -1; decade <= 6; ++decade)
    for (int k = 0; k < 2000; ++k) {
      const float v = mantissa(random) * std::pow(10.0f, static_cast<float>(decade));
      values.push_back(k % 2 == 0 ? v : -v);
    }
  for (float v : values) {
    const std::string text = listReal(v);
    if (text.find('E') != std::string::npos) continue;  // the exponent form, beyond 10^7 - 0.5
    const int decimals = static_cast<int>(text.size() - text.find('.') - 1);
    char expected[64];
    std::snprintf(expected, sizeof expected, " %.*f", decimals, static_cast<double>(v));
    ASSERT_EQ(text, std::string(expected) + (decimals == 0 ? "." : "")) << std::hexfloat << v;
  }
}

TEST(FixedFormatRead, MatchesFormattedReadVectors) {
  for (const auto& row : readTsv("fortran-read.tsv")) {
    if (row[0] != "FMT" || row[2] == "BZ") continue;
    char kind;
    int w, d;
    descriptor(row[1], kind, w, d);
    const std::string record = unquote(row[3]);
    const std::string field = record.substr(0, static_cast<size_t>(w));
    const bool ok = row[8] == "OK";
    SCOPED_TRACE(row[1] + " \"" + record + "\"");
    if (kind == 'I') {
      int64_t value = 0;
      ASSERT_EQ(readFixedInt(field, value), ok);
      if (ok) {
        EXPECT_EQ(value, std::stoll(row[7]));
      }
    } else {
      float value = 0;
      ASSERT_EQ(readFixedReal(field, d, value), ok);
      if (!ok) continue;
      const float expected = hexFloat(row[6]);
      if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(value));
      } else {
        EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << value << " vs " << expected;
      }
    }
  }
}

TEST(FixedFormatRead, ColumnsAreClippedToTheLine) {
  EXPECT_EQ(columns("abcdef", 2, 4), "bcd");
  EXPECT_EQ(columns("abc", 2, 10), "bc");
  EXPECT_EQ(columns("abc", 5, 10), "");
}

TEST(FixedFormatRead, FreeNumbersTakeTheWrittenValue) {
  struct Case {
    const char* token;
    bool ok;
    float value;
  } cases[] = {{"5", true, 5.0f},     {"-5.2", true, -5.2f}, {"1.0D+00", true, 1.0f},
               {"1e-5", true, 1e-5f}, {"1+5", true, 1e5f},   {"abc", false, 0},
               {".", false, 0},       {"1.5.5", false, 0},   {"", false, 0}};
  for (const auto& c : cases) {
    float v = 0;
    EXPECT_EQ(parseFreeReal(c.token, v), c.ok) << c.token;
    if (c.ok) {
      EXPECT_FLOAT_EQ(v, c.value) << c.token;
    }
  }
  int64_t i = 0;
  EXPECT_TRUE(parseFreeInt("61", i));
  EXPECT_EQ(i, 61);
  EXPECT_FALSE(parseFreeInt("1.5", i));
  EXPECT_FALSE(parseFreeInt("3e2", i));
}

// The desktop program reads the final chi-square of the result file in columns 19-35.
TEST(ListLine, ChiSquareStaysInsideItsColumnWindow) {
  for (float chi : {9.99E-02f, -1.23456E+30f, 123456.7f, 0.0f, 1.0f, 1e-30f, 3.4e38f}) {
    const std::string line = ListLine() << "Final chisquare = " << chi;
    const size_t first = line.find_first_not_of(' ', 19);
    ASSERT_NE(first, std::string::npos);
    EXPECT_GE(first + 1, 20u) << line;    // a blank before the number
    EXPECT_LE(line.size(), 35u) << line;  // ends by column 35
    EXPECT_FLOAT_EQ(std::strtof(line.c_str() + 19, nullptr), chi) << line;
  }
}

TEST(ListLine, TextAndNumbersAreSeparatedByBlanks) {
  const std::string line = ListLine() << "Line # = " << 2;
  EXPECT_EQ(line, " Line # =  2");
  EXPECT_EQ(static_cast<std::string>(ListLine() << "x" << 1.5f), " x 1.500000");
}

// The library runs inside the desktop process under the user's locale: a decimal comma there
// must not reach the kernel's files.
TEST(FixedFormat, IndependentOfTheProcessLocale) {
  struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
  float value = 0;
  const bool read = readFixedReal("1234.5", 2, value);
  const std::string written = formatF(1234.5f, 10, 3) + formatE(0.5f, 14, 7) + std::string(ListLine() << 1.5f);
  std::locale::global(previous);
  EXPECT_TRUE(read);
  EXPECT_EQ(value, 1234.5f);
  EXPECT_EQ(written, "  1234.500 0.5000000E+00  1.500000");
}

}  // namespace
}  // namespace talvor
