/*
 * Evaluates short expression texts through the built-in functions and compares the outcome as
 * text. A result comes back as a type letter, a colon and the value, such as N:4 or C:"abc", and a
 * failure comes back as ERR: plus its message, so one parameterised test body serves values and
 * errors alike. The fixture wires a fake record and a fixed clock into the environment, which
 * makes record and date functions repeatable. The lookup tests go past evaluation and ask the name
 * search directly which spellings it accepts.
 */
#include "platform/expr/builtins.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/clock.h"
#include "platform/core/date.h"
#include "platform/expr/fake_data.h"

namespace twin {
namespace {

// Stands still on 29 February 2024 at 13:05:09 plus 50 hundredths, so expected dates and times can
// be written as constants. The last part shows in SECONDS(): 13*3600 + 5*60 + 9 + 0.50 = 47109.5.
// The leap day also exercises the calendar code.
class NoonClock : public Clock {
 public:
  int64_t NowMs() override { return 0; }
  LocalTime Now() override { return LocalTime{2024, 2, 29, 13, 5, 9, 50}; }
  void SleepMs(int64_t) override {}
};

struct Case {
  const char* name;
  const char* text;
  const char* expected;
};
// GoogleTest finds this overload by argument type and uses it to show the parameter as its
// expression text instead of raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.text; }

class BuiltinTest : public ::testing::TestWithParam<Case> {
 protected:
  // The environment holds pointers into this same fixture, so the record and clock live as long as
  // it does. The record number 17 and the deleted mark are what the RECNO() and DELETED() cases
  // expect; changing them here breaks those.
  BuiltinTest() {
    data_.recno = 17;
    data_.deleted = true;
    env_.data = &data_;
    env_.clock = &clock_;
  }
  testing::FakeData data_;
  NoonClock clock_;
  ExprEnv env_;
};

TEST_P(BuiltinTest, Evaluates) {
  EXPECT_EQ(testing::EvalText(GetParam().text, env_), GetParam().expected) << GetParam().text;
}

// The name becomes part of the test's name, so it must be unique within its table and use letters,
// digits or underscores.
std::string Name(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

// Out-of-range positions and counts are clamped, not refused: a start of 0 acts as 1, a negative
// start counts from the end, and 10**300 is simply past the end. PADC puts the odd fill character
// on the right: 'ab' in 5 needs three, one before and two after. In STRTRAN the fourth argument is
// the first occurrence to replace and the fifth is how many. Length limits concern the result, so
// 60000 blanks doubled to 120000 fail, while repeating an empty text 10**9 times is fine.
INSTANTIATE_TEST_SUITE_P(
    Texts, BuiltinTest,
    ::testing::Values(
        Case{"UpperAsciiOnly", "UPPER('caf' + CHR(130) + 'x')", "C:\"CAF\x82X\""},
        Case{"Lower", "LOWER('AbC')", "C:\"abc\""},
        Case{"TrimTrailing", "TRIM('  a  ')", "C:\"  a\""},
        Case{"RtrimSameAsTrim", "RTRIM('a  ')", "C:\"a\""},
        Case{"LtrimLeading", "LTRIM('  a  ')", "C:\"a  \""},
        Case{"AlltrimBoth", "ALLTRIM('  a b  ')", "C:\"a b\""},
        Case{"TrimAllBlank", "TRIM('   ')", "C:\"\""},
        Case{"SubstrMiddle", "SUBSTR('ABCDEF', 2, 3)", "C:\"BCD\""},
        Case{"SubstrToEnd", "SUBSTR('ABCDEF', 4)", "C:\"DEF\""},
        Case{"SubstrPastEnd", "SUBSTR('ABC', 5)", "C:\"\""},
        Case{"SubstrCountTooLong", "SUBSTR('ABC', 2, 99)", "C:\"BC\""},
        Case{"SubstrZeroCount", "SUBSTR('ABC', 1, 0)", "C:\"\""},
        Case{"SubstrStartZero", "SUBSTR('ABC', 0, 2)", "C:\"AB\""},
        Case{"SubstrNegativeStart", "SUBSTR('ABCDE', -2)", "C:\"DE\""},
        Case{"SubstrHugeStart", "SUBSTR('ABC', 10**300)", "C:\"\""},
        Case{"LeftRight", "LEFT('ABCDE', 2) + RIGHT('ABCDE', 2)", "C:\"ABDE\""},
        Case{"LeftTooMany", "LEFT('AB', 5)", "C:\"AB\""},
        Case{"RightNegative", "RIGHT('AB', -1)", "C:\"\""}, Case{"Len", "LEN('ab  ')", "N:4"},
        Case{"LenEmpty", "LEN('')", "N:0"}, Case{"At", "AT('CD', 'ABCDCD')", "N:3"},
        Case{"AtMissing", "AT('X', 'ABC')", "N:0"}, Case{"AtEmptyNeedle", "AT('', 'ABC')", "N:0"},
        Case{"Rat", "RAT('CD', 'ABCDCD')", "N:5"},
        Case{"Space", "'[' + SPACE(3) + ']'", "C:\"[   ]\""},
        Case{"SpaceNegative", "SPACE(-3)", "C:\"\""},
        Case{"Replicate", "REPLICATE('ab', 3)", "C:\"ababab\""},
        Case{"ReplicateZero", "REPLICATE('ab', 0)", "C:\"\""},
        Case{"ReplicateEmpty", "REPLICATE('', 10**9)", "C:\"\""},
        Case{"PadR", "PADR('ab', 4) + '|'", "C:\"ab  |\""},
        Case{"PadLFill", "PADL('7', 3, '0')", "C:\"007\""},
        Case{"PadC", "PADC('ab', 5, '*')", "C:\"*ab**\""},
        Case{"PadCuts", "PADR('abcdef', 3)", "C:\"abc\""},
        Case{"PadTooLong", "PADR('a', 70000)", "ERR:Text too long in PADR()"},
        Case{"StrTranAll", "STRTRAN('a.b.c', '.', '')", "C:\"abc\""},
        Case{"StrTranFromSecond", "STRTRAN('a.b.c.d', '.', '-', 2)", "C:\"a.b-c-d\""},
        Case{"StrTranCount", "STRTRAN('a.b.c.d', '.', '-', 1, 2)", "C:\"a-b-c.d\""},
        Case{"StrTranEmptySearch", "STRTRAN('abc', '', 'x')", "C:\"abc\""},
        Case{"StrTranGrowsTooLong", "STRTRAN(SPACE(60000), ' ', 'xx')",
             "ERR:Text too long in STRTRAN()"},
        Case{"Asc", "ASC('A')", "N:65"}, Case{"AscHighByte", "ASC(CHR(245))", "N:245"},
        Case{"AscEmpty", "ASC('')", "N:0"}, Case{"Chr", "CHR(65)", "C:\"A\""},
        Case{"ChrOutOfRange", "CHR(256)", "ERR:Argument out of range in CHR()"},
        Case{"IsAlpha", "ISALPHA('x1') .AND. .NOT. ISALPHA('1x')", "L:.T."},
        Case{"IsDigit", "ISDIGIT('1x') .AND. .NOT. ISDIGIT('')", "L:.T."},
        Case{"IsUpperLower", "ISUPPER('Ab') .AND. ISLOWER('aB')", "L:.T."}),
    Name);

// STR without a length is ten wide. When the number does not fit, decimals go first: 123.456 with
// two decimals needs six characters, so in five it becomes 123.5. If the whole part alone is too
// wide, stars fill the field. 1.005 lies slightly below its decimal spelling in binary, yet must
// round to 1.01. MOD takes the sign of the divisor, so MOD(-1, 3) is 2, unlike the % operator,
// which follows the dividend.
INSTANTIATE_TEST_SUITE_P(
    Numbers, BuiltinTest,
    ::testing::Values(
        Case{"StrDefaultWidth", "STR(42)", "C:\"        42\""},
        Case{"StrLength", "STR(42, 4)", "C:\"  42\""},
        Case{"StrRoundsHalfUp", "STR(2.5, 3)", "C:\"  3\""},
        Case{"StrNegativeHalf", "STR(-2.5, 3)", "C:\" -3\""},
        Case{"StrDecimals", "STR(3.14159, 8, 3)", "C:\"   3.142\""},
        Case{"StrOverflowStars", "STR(12345, 3)", "C:\"***\""},
        Case{"StrDropsDecimalsToFit", "STR(123.456, 5, 2)", "C:\"123.5\""},
        Case{"StrDecimalRounding", "STR(1.005, 5, 2)", "C:\" 1.01\""},
        Case{"StrNoNegativeZero", "STR(-0.001, 5, 2)", "C:\" 0.00\""},
        Case{"StrZeroLength", "STR(1, 0)", "ERR:Length out of range in STR()"},
        Case{"StrOfText", "STR('1')", "ERR:Type mismatch in STR()"},
        Case{"Val", "VAL('  12.50abc')", "N:12.5"},
        Case{"ValKeepsDecimals", "STR(VAL('12.50'))", "C:\"     12.50\""},
        Case{"ValNegative", "VAL('-.5')", "N:-0.5"}, Case{"ValNoDigits", "VAL('abc')", "N:0"},
        Case{"ValTooBig", "VAL(REPLICATE('9', 400))", "ERR:Numeric overflow in VAL()"},
        Case{"Abs", "ABS(-3)", "N:3"}, Case{"IntTruncates", "INT(-3.7) + INT(3.7)", "N:0"},
        Case{"Round", "ROUND(2.345, 2)", "N:2.35"},
        Case{"RoundNegativePlaces", "ROUND(1250, -2)", "N:1300"},
        Case{"ModSignOfDivisor", "MOD(-1, 3)", "N:2"},
        Case{"ModNegativeDivisor", "MOD(1, -3)", "N:-2"},
        Case{"ModByZero", "MOD(1, 0)", "ERR:Division by zero in MOD()"},
        Case{"MaxMin", "MAX(1, 2) + MIN(1, 2)", "N:3"},
        Case{"MaxTexts", "MAX('a', 'b')", "C:\"b\""},
        Case{"MaxMixed", "MAX(1, 'b')", "ERR:Type mismatch in MAX()"}),
    Name);

// CTOD answers unusable text with the empty date, not an error, so the bad inputs here are checked
// through EMPTY() or the blank DTOS form. The empty date keeps its shape in text: eight blanks
// from DTOS, blanks around the slashes from DTOC. Two-digit years fall in the 1900s. DOW counts
// from Sunday as 1, which makes Thursday 5.
INSTANTIATE_TEST_SUITE_P(
    Dates, BuiltinTest,
    ::testing::Values(
        Case{"Dtos", "DTOS(CTOD('05/17/61'))", "C:\"19610517\""},
        Case{"Dtoc", "DTOC(CTOD('05/17/1961'))", "C:\"05/17/61\""},
        Case{"DtocEmpty", "DTOC(CTOD(''))", "C:\"  /  /  \""},
        Case{"CtodInvalid", "DTOS(CTOD('02/30/99'))", "C:\"        \""},
        Case{"CtodBlanks", "EMPTY(CTOD('  /  /  '))", "L:.T."},
        Case{"CtodShortParts", "DTOS(CTOD(' 1/5/90 '))", "C:\"19900105\""},
        Case{"CtodFourDigitYear", "DTOS(CTOD('02/29/2000'))", "C:\"20000229\""},
        Case{"CtodTrailingJunk", "EMPTY(CTOD('01/05/90x'))", "L:.T."},
        Case{"CtodNoYear", "EMPTY(CTOD('01/05/'))", "L:.T."},
        Case{"CtodOtherSeparator", "EMPTY(CTOD('01-05-90'))", "L:.T."},
        Case{"Date", "DATE()", "D:20240229"}, Case{"Time", "TIME()", "C:\"13:05:09\""},
        Case{"Seconds", "SECONDS()", "N:47109.5"},
        Case{"YearMonthDay", "YEAR(DATE())*10000 + MONTH(DATE())*100 + DAY(DATE())", "N:20240229"},
        Case{"YearOfEmpty", "YEAR(CTOD(''))", "N:0"},
        Case{"CMonth", "CMONTH(DATE())", "C:\"February\""},
        Case{"CDow", "CDOW(DATE())", "C:\"Thursday\""}, Case{"Dow", "DOW(DATE())", "N:5"},
        Case{"CDowEmpty", "CDOW(CTOD(''))", "C:\"\""},
        Case{"DtosOfText", "DTOS('x')", "ERR:Type mismatch in DTOS()"}),
    Name);

// TYPE takes an expression as text, so its argument is quoted twice when it holds a text itself. A
// text that does not parse yields U rather than failing the outer expression.
INSTANTIATE_TEST_SUITE_P(
    AnyType, BuiltinTest,
    ::testing::Values(Case{"EmptyBlanks", "EMPTY('  ')", "L:.T."},
                      Case{"EmptyText", "EMPTY(' a')", "L:.F."},
                      Case{"EmptyZero", "EMPTY(0) .AND. EMPTY(.F.)", "L:.T."},
                      Case{"EmptyNumber", "EMPTY(0.1)", "L:.F."},
                      Case{"Deleted", "DELETED()", "L:.T."}, Case{"Recno", "RECNO()", "N:17"},
                      Case{"ValType", "VALTYPE(1)+VALTYPE('a')+VALTYPE(DATE())+VALTYPE(.T.)",
                           "C:\"NCDL\""},
                      Case{"TypeOfInvalid", "TYPE('1 +')", "C:\"U\""},
                      Case{"TypeOfText", "TYPE('\"a\"')", "C:\"C\""}),
    Name);

// Four letters are enough to shorten a longer name, while a shorter spelling must match exactly.
// STR is found as itself, although STRTRAN starts with the same letters.
TEST(BuiltinLookup, AbbreviatedToFourLetters) {
  using expr_internal::FindBuiltin;
  // Stops the test on a null result, because the next line reads through the same lookup.
  ASSERT_NE(FindBuiltin("SUBS"), nullptr);
  EXPECT_STREQ(FindBuiltin("SUBS")->name, "SUBSTR");
  EXPECT_STREQ(FindBuiltin("REPL")->name, "REPLICATE");
  EXPECT_STREQ(FindBuiltin("STR")->name, "STR");
  EXPECT_STREQ(FindBuiltin("TRIM")->name, "TRIM");
  EXPECT_EQ(FindBuiltin("SUB"), nullptr);      // too short to be a shortening
  EXPECT_EQ(FindBuiltin("SUBSTRX"), nullptr);  // longer than the name
  EXPECT_EQ(FindBuiltin("NOPE"), nullptr);
}

TEST(BuiltinLookup, ProgramFunctionsAreNotBuiltIn) {
  using expr_internal::FindBuiltin;
  // STRIP shares its first letters with STR and STRTRAN, and UNTRIM ends in TRIM, so a looser
  // match would wrongly claim them. Such names must stay free for functions the program registers.
  for (const char* name : {"_UPPER", "UNTRIM", "STRIP", "CCAST", "TRANSFORM"}) {
    EXPECT_EQ(FindBuiltin(name), nullptr) << name;
  }
}

TEST(BuiltinClock, DateWithoutClockIsAnError) {
  // Left as constructed, with no clock set. DATE() has to report that as an ordinary error instead
  // of reaching through a missing clock.
  ExprEnv env;
  EXPECT_EQ(testing::EvalText("DATE()", env), "ERR:DATE() has no clock");
}

}  // namespace
}  // namespace twin
