// Edit-descriptor output and fixed-column input against the reference vectors recorded from a
// Fortran run-time, and the free format of list lines against the column windows that the
// desktop program reads.

#include "kernel/base/fixed_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <locale>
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
