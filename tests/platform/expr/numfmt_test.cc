/*
 * Pins the exact text and values that number formatting, default formatting, rounding, parsing and
 * hex conversion give. Two table-driven suites feed literal cases through one assertion each, so a
 * new case needs only a row with a unique name. The plain tests cover functions whose results
 * depend on a value's own width and decimals or on how doubles are stored. Expected strings
 * include their padding, so the column count is checked as well as the digits.
 */
#include "platform/expr/numfmt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace twin {
namespace {

struct FormatCase {
  const char* name;
  double n;
  int width;
  int decimals;
  const char* expected;
};

class FormatNumberTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatNumberTest, Formats) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(FormatNumber(c.n, c.width, c.decimals), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Str, FormatNumberTest,
    ::testing::Values(
        FormatCase{"RightAligned", 42, 5, 0, "   42"}, FormatCase{"Decimals", 1.5, 6, 2, "  1.50"},
        FormatCase{"ExactFit", -12.5, 5, 1, "-12.5"},
        FormatCase{"HalfAwayFromZero", 0.5, 3, 0, "  1"},
        FormatCase{"NegativeHalf", -0.5, 3, 0, " -1"},
        FormatCase{"BinaryHalf", 2.675, 5, 2, " 2.68"},
        FormatCase{"OverflowStars", 1000, 3, 0, "***"},
        FormatCase{"NegativeOverflow", -100, 3, 0, "***"},
        FormatCase{"FewerDecimalsToFit", 9.87, 3, 2, "9.9"},
        FormatCase{"NoDecimalsToFit", 9.87, 2, 2, "10"},
        FormatCase{"RoundingOverflows", 99.9, 2, 0, "**"},
        FormatCase{"DecimalsWiderThanWidth", 1.25, 4, 9, "1.25"},
        FormatCase{"HugeNumberStars", 1e300, 10, 0, "**********"},
        FormatCase{"HugeNumberWide", 1e20, 25, 0, "    100000000000000000000"},
        FormatCase{"ZeroWidth", 1, 0, 0, ""},
        FormatCase{"LeadingZeroDecimals", 0.007, 6, 3, " 0.007"},
        FormatCase{"SmallHalfUp", 0.05, 4, 1, " 0.1"},
        FormatCase{"SmallNegativeHalf", -0.05, 5, 1, " -0.1"}, FormatCase{"Zero", 0, 5, 2, " 0.00"},
        FormatCase{"SixteenDigits", 1234567890123456.0, 18, 0, "  1234567890123456"},
        FormatCase{"BeyondSeventeenDigits", 123456789012345678.0, 20, 0, "  123456789012345680"},
        FormatCase{"FifteenDecimals", 0.1, 17, 15, "0.100000000000000"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// A value with a width uses it, otherwise the text is ten columns wide. Width -1 counts as none
// but keeps its two decimals, giving "      7.25". Each call replaces what the string held before.
TEST(FormatNumberDefault, FieldLayoutOrTenWide) {
  std::string s;
  FormatNumberDefault(Value::Number(1234.5, 9, 2), &s);
  EXPECT_EQ(s, "  1234.50");
  FormatNumberDefault(Value::Number(0, 3, 0), &s);
  EXPECT_EQ(s, "  0");
  FormatNumberDefault(Value::Number(7), &s);
  EXPECT_EQ(s, "         7");
  FormatNumberDefault(Value::Number(7.25, -1, 2), &s);
  EXPECT_EQ(s, "      7.25");
  // A value too wide for its field shows as the field shows it: stars.
  FormatNumberDefault(Value::Number(12345, 3, 0), &s);
  EXPECT_EQ(s, "***");
}

// 1.005 is stored slightly below the half, yet must round up to 1.01. Negative places round left
// of the point, so 1250 at -2 gives 1300.
TEST(RoundNumber, HalvesAwayFromZero) {
  EXPECT_EQ(RoundNumber(1.005, 2), 1.01);
  EXPECT_EQ(RoundNumber(-1.005, 2), -1.01);
  EXPECT_EQ(RoundNumber(2.4, 0), 2);
  EXPECT_EQ(RoundNumber(1250, -2), 1300);
  EXPECT_EQ(RoundNumber(0.285, 2), 0.29);
  EXPECT_EQ(RoundNumber(1234567.891, 2), 1234567.89);
  // Large values keep their digits; only a true half moves up.
  EXPECT_EQ(RoundNumber(1234567890123.25, 0), 1234567890123.0);
  EXPECT_EQ(RoundNumber(1234567890123.5, 0), 1234567890124.0);
  EXPECT_EQ(RoundNumber(1234567890123456.0, 0), 1234567890123456.0);
  EXPECT_EQ(RoundNumber(1e300, 2), 1e300);
  // Equality cannot tell -0.0 from 0.0, so the sign bit is checked directly.
  EXPECT_FALSE(std::signbit(RoundNumber(-0.001, 2)));
}

TEST(ParseNumber, ReadsUpToTheFirstOtherCharacter) {
  Value v = ParseNumber("  -12.50x");
  EXPECT_EQ(v.number(), -12.5);
  EXPECT_EQ(v.decimals(), 2);
  EXPECT_EQ(ParseNumber("1.2.3").number(), 1.2);
  EXPECT_EQ(ParseNumber("").number(), 0);
  EXPECT_EQ(ParseNumber("-").number(), 0);
  EXPECT_EQ(ParseNumber("1e5").number(), 1);
}

struct HexCase {
  const char* name;
  double n;
  const char* text;
};

class Dec2HexTest : public testing::TestWithParam<HexCase> {};

TEST_P(Dec2HexTest, Form) { EXPECT_EQ(DEC2HEX(GetParam().n), GetParam().text); }

// Up to 65535 the text has four digits, above that eight. The fraction is dropped, negatives show
// as 32-bit two's complement, and 4294967296 + 26 keeps just its low 32 bits, 1A.
INSTANTIATE_TEST_SUITE_P(
    Numbers, Dec2HexTest,
    testing::Values(HexCase{"Zero", 0, "0000H"}, HexCase{"Small", 255, "00FFH"},
                    HexCase{"LastShort", 65535, "FFFFH"}, HexCase{"FirstLong", 65536, "00010000H"},
                    HexCase{"Fraction", 10.9, "000AH"}, HexCase{"Large", 3000000000.0, "B2D05E00H"},
                    HexCase{"Negative", -1, "FFFFFFFFH"},
                    HexCase{"TooLarge", 4294967296.0 + 26, "0000001AH"}),
    [](const testing::TestParamInfo<HexCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace twin
