/*
 * Parameterised tests of CHARREAL and splitFreeValues. CHARREAL reads at most maxCount integer or
 * real values from columns first..last of a line into FreeFields. splitFreeValues splits text at
 * blanks and commas. Each case gives the expected success flag, count and values, and any value
 * not listed is expected to be zero.
 */
#include "kernel/model/charreal.h"

#include <gtest/gtest.h>

#include <vector>

namespace talvor {
namespace {

// first and last are 1-based, inclusive column numbers. In "99 1 2 99", columns 4 to 6 hold "1 2".
struct FieldCase {
  const char* name;
  const char* line;
  int first;
  int last;
  int maxCount;
  FreeKind kind;
  bool ok;
  int count;
  std::vector<double> values;  // expected outputs 1..4; missing ones are 0
};

class CharRealTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(CharRealTest, ReadsTheValuesOfTheField) {
  const FieldCase& c = GetParam();
  FreeFields fields;
  // Count and values are checked even when the read fails. For example, SecondValueMalformed keeps
  // count 1 and value 3.
  ASSERT_EQ(CHARREAL(c.line, c.first, c.last, c.maxCount, c.kind, fields), c.ok);
  EXPECT_EQ(fields.count, c.count);
  for (int i = 0; i < 4; ++i) {
    const double expected = i < static_cast<int>(c.values.size()) ? c.values[i] : 0.0;
    if (c.kind == FreeKind::kInteger) {
      EXPECT_EQ(fields.integer[i], static_cast<int64_t>(expected)) << "value " << i + 1;
    } else {
      EXPECT_FLOAT_EQ(fields.real[i], static_cast<float>(expected)) << "value " << i + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, CharRealTest,
    ::testing::Values(
        FieldCase{"EmptyFieldGivesZeros", "", 31, 72, 1, FreeKind::kInteger, true, 0, {}},
        FieldCase{"IntegerAfterLabel", " Total number of experiments = 3", 31, 72, 1,
                  FreeKind::kInteger, true, 1, {3}},
        FieldCase{"LogicAndDescriptor", "  01  07 ", 1, 12, 2, FreeKind::kInteger, true, 2,
                  {1, 7}},
        FieldCase{"OnlyLogicGiven", "  12", 1, 12, 2, FreeKind::kInteger, true, 1, {12}},
        FieldCase{"AtMostMaxCount", "1 2 3 4 5", 1, 20, 2, FreeKind::kInteger, true, 2, {1, 2}},
        FieldCase{"FourValues", "1 2 3 4 5", 1, 20, 4, FreeKind::kInteger, true, 4,
                  {1, 2, 3, 4}},
        // Values are counted by blank-separated groups, so a comma inside one group hides
        // the value after it.
        FieldCase{"CommaInsideOneGroup", "1,2", 1, 10, 2, FreeKind::kInteger, true, 1, {1}},
        FieldCase{"CommaThenBlank", "1, 2", 1, 10, 2, FreeKind::kInteger, true, 2, {1, 2}},
        FieldCase{"EmptyValueBetweenCommas", "5 ,, 7", 1, 10, 3, FreeKind::kInteger, true, 3,
                  {5, 0, 7}},
        FieldCase{"ColumnsOutsideIgnored", "99 1 2 99", 4, 6, 4, FreeKind::kInteger, true, 2,
                  {1, 2}},
        FieldCase{"RealDecimal", "   -5.2", 1, 26, 1, FreeKind::kReal, true, 1, {-5.2}},
        FieldCase{"RealExponent", " -0.5200000E+01", 1, 26, 1, FreeKind::kReal, true, 1,
                  {-5.2}},
        FieldCase{"RealFromInteger", " 291", 1, 26, 1, FreeKind::kReal, true, 1, {291}},
        FieldCase{"IntegerRejectsDecimal", "1.5", 1, 10, 1, FreeKind::kInteger, false, 0, {}},
        FieldCase{"RealRejectsLetters", "-5.2x", 1, 10, 1, FreeKind::kReal, false, 0, {}},
        FieldCase{"SecondValueMalformed", "3 x", 1, 10, 2, FreeKind::kInteger, false, 1, {3}}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

TEST(CharRealTest, NamesTheValueThatIsNotANumber) {
  FreeFields fields;
  // The second group begins with the letter O, not zero, and badValue holds the whole offending
  // group.
  ASSERT_FALSE(CHARREAL("  01  O7", 1, 12, 2, FreeKind::kInteger, fields));
  EXPECT_EQ(fields.badValue, "O7");
}

TEST(SplitFreeValuesTest, SeparatesByBlanksAndCommas) {
  struct Case {
    const char* text;
    std::vector<std::string_view> values;
  };
  const Case cases[] = {
      {"", {}},
      {"   ", {}},
      {"1 2\t3", {"1", "2", "3"}},
      {"1, 2 ,3", {"1", "2", "3"}},
      {"1,,2", {"1", "", "2"}},
      {",1", {"", "1"}},
      {"4,", {"4"}},
  };
  // A leading comma or a pair of commas gives an empty value, but a trailing comma adds none.
  for (const Case& c : cases) EXPECT_EQ(splitFreeValues(c.text), c.values) << '"' << c.text << '"';
}

}  // namespace
}  // namespace talvor
