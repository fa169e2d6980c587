/*
 * Pins down the exact text that comes out of normalising, cutting and padding, turning values into
 * comparison text, and building index keys. Pure functions with many small cases run from tables
 * through parameterised tests, where a case's name becomes part of the test's name. The forms that
 * take an argument list write to an output string, which the tests reuse from call to call so that
 * stale contents would show. Key tests go through a design first, because its total length is what
 * the key builder cuts or pads to.
 */
#include "engine/core/normalise.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/date.h"

namespace twin {
namespace {

const std::string kFill(1, kFillChar);

// The count must not be negative: the cast would turn it into a huge size and the string
// constructor would throw.
std::string Fill(int n) { return std::string(static_cast<size_t>(n), kFillChar); }

// --- STRIP ---------------------------------------------------------------

struct StripCase {
  const char* name;
  std::string text;
  // Given in braces in the order case, white space, punctuation, so {false, true, false} drops
  // only white space.
  IgnoreOptions options;
  std::string want;
};

class StripTest : public testing::TestWithParam<StripCase> {};

TEST_P(StripTest, Normalises) {
  const StripCase& c = GetParam();
  EXPECT_EQ(Strip(c.text, c.options), c.want);
}

// Case names may hold only letters, digits and underscores, and must differ within the suite,
// since the last argument hands them to the test framework. The text with a NUL inside is built
// with its length of 5; from the bare literal the string would already end at "AB" and the case
// would prove nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, StripTest,
    testing::Values(
        StripCase{"AllThreeOptions", "O'Neil, J.", {true, true, true}, "ONEILJ"},
        StripCase{"CaseOnly", "O'Neil, J.", {true, false, false}, "O'NEIL, J."},
        StripCase{"NoOptionsKeepsInput", "O'Neil, J.", {false, false, false}, "O'Neil, J."},
        StripCase{"TabIsWhiteSpace", "a\tb", {false, true, false}, "ab"},
        StripCase{"AllWhiteSpaceCodes", " \t\n\v\f\rX", {false, true, false}, "X"},
        StripCase{"SpacesKeptWhenOnlyPunctuationIgnored", "a b-c", {false, false, true}, "a bc"},
        // The punctuation ranges end exactly where the letters and digits begin.
        StripCase{"PunctuationRanges", "!/0 9:@A Z[`a z{~", {false, false, true}, "0 9A Za z"},
        StripCase{"DelIsNotPunctuation", "a\x7f", {false, false, true}, "a\x7f"},
        StripCase{
            "HighBytesNeverChange", "caf\x82 \xc4\xcd", {true, true, true}, "CAF\x82\xc4\xcd"},
        StripCase{"NulEndsTheText", std::string("AB\0CD", 5), {false, false, false}, "AB"},
        StripCase{"EmptyStaysEmpty", "", {true, true, true}, ""}),
    [](const testing::TestParamInfo<StripCase>& info) { return info.param.name; });

TEST(StripArgs, MissingOrBadArgumentsCountAsFalseOrEmpty) {
  Value text = Value::Text("a b."), yes = Value::Logical(true), num = Value::Number(1);
  std::string out;
  const Value* one[] = {&text};
  StripArgs(one, &out);
  EXPECT_EQ(out, "a b.");
  const Value* case_only[] = {&text, &yes};
  StripArgs(case_only, &out);
  EXPECT_EQ(out, "A B.");
  // Arguments count by position: text, case, space, punctuation. The number 1 is not taken as
  // true, so only the space option is on, and "a b." loses its blank but keeps its small letters
  // and full stop.
  const Value* non_logical[] = {&text, &num, &yes, &num};
  StripArgs(non_logical, &out);
  EXPECT_EQ(out, "ab.");
  // The output still holds "ab." here, so the empty result shows that it is overwritten even when
  // the text argument is of the wrong type.
  const Value* bad_first[] = {&num, &yes};
  StripArgs(bad_first, &out);
  EXPECT_EQ(out, "");
  StripArgs({}, &out);
  EXPECT_EQ(out, "");
}

TEST(StripInto, TextInsideTheOutputBuffer) {
  std::string buf = "a b, c";
  // The view points into the very buffer being written, so the input must be read before it is
  // overwritten, and the buffer must not be reallocated first. From offset 2 the text is "b, c",
  // which gives "BC".
  StripInto(std::string_view(buf).substr(2), {true, true, true}, &buf);
  EXPECT_EQ(buf, "BC");
}

// --- _UPPER, UNTRIM, TRAILCHAR -------------------------------------------

TEST(Upper, OnlyAsciiLetters) {
  EXPECT_EQ(Upper("abc-xyz"), "ABC-XYZ");
  EXPECT_EQ(Upper("caf\x82"), "CAF\x82");
  EXPECT_EQ(Upper(""), "");
}

TEST(UpperArgs, TextOrEmpty) {
  Value text = Value::Text("abc"), num = Value::Number(3);
  std::string out;
  const Value* t[] = {&text};
  UpperArgs(t, &out);
  EXPECT_EQ(out, "ABC");
  const Value* n[] = {&num};
  UpperArgs(n, &out);
  EXPECT_EQ(out, "");
}

TEST(Untrim, CutsOrPads) {
  EXPECT_EQ(Untrim("ABC", 5), "ABC  ");
  EXPECT_EQ(Untrim("ABC", 2), "AB");
  // A width below zero counts as zero.
  EXPECT_EQ(Untrim("ABC", -4), "");
  EXPECT_EQ(Untrim("ABC", 5, '*'), "ABC**");
  EXPECT_EQ(Untrim("A B", 4, '*'), "A B*");
}

TEST(UntrimArgs, PadTextAndBadArguments) {
  // Only the first character of the pad text is used: "*x" pads with stars alone.
  Value text = Value::Text("ABC"), w5 = Value::Number(5), star = Value::Text("*x");
  // One text holds a single NUL and the other holds nothing; both fall back to padding with
  // blanks, so no NUL gets into the result.
  Value nul = Value::Text(std::string(1, '\0')), empty = Value::Text("");
  std::string out;
  const Value* padded[] = {&text, &w5, &star};
  UntrimArgs(padded, &out);
  EXPECT_EQ(out, "ABC**");
  const Value* nul_pad[] = {&text, &w5, &nul};
  UntrimArgs(nul_pad, &out);
  EXPECT_EQ(out, "ABC  ");
  const Value* empty_pad[] = {&text, &w5, &empty};
  UntrimArgs(empty_pad, &out);
  EXPECT_EQ(out, "ABC  ");
  const Value* no_width[] = {&text, &text};
  // A missing or non-numeric width still returns true with an empty text; false is kept for a
  // width that is refused as too large.
  EXPECT_TRUE(UntrimArgs(no_width, &out));
  EXPECT_EQ(out, "");
}

TEST(UntrimArgs, WidthBeyondTheLongestTextIsRefused) {
  // A filter typed by the user must not make the program build a text of
  // a terabyte.
  Value text = Value::Text("ABC"), huge = Value::Number(1e12);
  // The limit itself is still allowed, so the comparison against it must not refuse an equal
  // width.
  Value widest = Value::Number(static_cast<double>(kUntrimMaxWidth));
  // Starts with old text so that a refusal has to clear the output as well as return false.
  std::string out = "old";
  const Value* too_wide[] = {&text, &huge};
  EXPECT_FALSE(UntrimArgs(too_wide, &out));
  EXPECT_EQ(out, "");
  const Value* at_limit[] = {&text, &widest};
  EXPECT_TRUE(UntrimArgs(at_limit, &out));
  EXPECT_EQ(out.size(), static_cast<size_t>(kUntrimMaxWidth));
}

// --- PARSE_STR -----------------------------------------------------------

struct ParseCase {
  const char* name;
  std::string text;
  // The start counts from 1. In "J. R. SMITH" a start of 4 is the R; what follows normalises to
  // "RSMITH", and a length of 4 then cuts it to "RSMI".
  int64_t start, length;
  IgnoreOptions options;
  std::string want;
};

class ParseStrTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseStrTest, CutsNormalisesAndFills) {
  const ParseCase& c = GetParam();
  EXPECT_EQ(ParseStr(c.text, c.start, c.length, c.options), c.want);
}

// Blanks at the end of the text turn into fill, while blanks between letters stay: "A B " at
// length 5 is "A B" and two fills. The literal with \xf5 is split in two because C is a hex digit
// and would otherwise be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseStrTest,
    testing::Values(
        ParseCase{"TrailingBlanksBecomeFill", "SMITH     ", 1, 8, {}, "SMITH" + Fill(3)},
        ParseCase{"MiddleOfTheText", "SMITH     ", 3, 2, {}, "IT"},
        ParseCase{"AllBlankIsAllFill", "          ", 1, 6, {}, Fill(6)},
        // The start counts before normalising, the length after it.
        ParseCase{
            "IgnoredCharactersDoNotCount", "J. R. SMITH", 1, 6, {false, true, true}, "JRSMIT"},
        ParseCase{"StartBeforeNormalising", "J. R. SMITH", 4, 4, {false, true, true}, "RSMI"},
        ParseCase{"InnerBlanksStay", "A B ", 1, 5, {}, "A B" + Fill(2)},
        ParseCase{"PaddingBeyondTheText", "AB", 1, 4, {}, "AB" + Fill(2)},
        ParseCase{"StartPastTheEnd", "ABC", 7, 3, {}, Fill(3)},
        ParseCase{"StartBelowOneCountsAsOne", "ABC", 0, 3, {}, "ABC"},
        ParseCase{"NegativeLengthIsEmpty", "ABC", 1, -2, {}, ""},
        ParseCase{"CaseFolded", "smith", 1, 6, {true, false, false}, "SMITH" + kFill},
        ParseCase{"EmptyTextIsAllFill", "", 1, 3, {true, true, true}, Fill(3)},
        ParseCase{"OwnFillCharacterKept",
                  "AB\xf5"
                  "C",
                  1,
                  4,
                  {},
                  "AB\xf5"
                  "C"},
        // A number's comparison text: a start of 2 on 1.50 compares from the full stop.
        ParseCase{"NumberFromTheFullStop", "1.50", 2, 3, {}, ".50"}),
    [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

// --- CCAST ---------------------------------------------------------------

struct CcastCase {
  const char* name;
  char type;
  Value value;
  std::string want;
};

class CcastTest : public testing::TestWithParam<CcastCase> {};

TEST_P(CcastTest, ComparisonText) {
  const CcastCase& c = GetParam();
  EXPECT_EQ(Ccast(c.type, c.value), c.want);
}

// Numbers carry a value, a width and a count of decimals, and come out without leading blanks.
// When the text is too wide, decimals go first: 123.45 needs six characters, so in a width of 5 it
// becomes "123.5". If the whole part alone does not fit, the width is filled with stars. The
// double nearest 1.005 lies just below it, so rounding its exact binary value would give "1.00"
// instead of the expected "1.01".
INSTANTIATE_TEST_SUITE_P(
    Cases, CcastTest,
    testing::Values(CcastCase{"TextKeepsTrailingBlanks", 'C', Value::Text("SMITH   "), "SMITH   "},
                    CcastCase{"NumberWithDecimals", 'N', Value::Number(1.5, 9, 2), "1.50"},
                    CcastCase{"NegativeNumber", 'N', Value::Number(-12.25, 9, 2), "-12.25"},
                    CcastCase{"WholeNumber", 'N', Value::Number(42, 5, 0), "42"},
                    CcastCase{"RoundsHalfAwayFromZero", 'N', Value::Number(1.005, 9, 2), "1.01"},
                    CcastCase{"BlankNumberIsZero", 'N', Value::Number(0, 6, 1), "0.0"},
                    CcastCase{"TooWideForTheField", 'N', Value::Number(123456, 4, 0), "****"},
                    CcastCase{"TooWideKeepsWholePart", 'N', Value::Number(123.45, 5, 2), "123.5"},
                    CcastCase{"FloatIsANumber", 'F', Value::Number(2.5, 8, 3), "2.500"},
                    CcastCase{"Date", 'D', Value::Date(DayFromCivil(1993, 10, 1)), "10/01/93"},
                    CcastCase{"EmptyDate", 'D', Value::Date(0), "  /  /  "},
                    CcastCase{"LogicalTrue", 'L', Value::Logical(true), "T"},
                    CcastCase{"LogicalFalse", 'L', Value::Logical(false), "F"},
                    CcastCase{"MemoIsEmpty", 'M', Value::Text("some memo"), ""}),
    [](const testing::TestParamInfo<CcastCase>& info) { return info.param.name; });

TEST(Ccast, NumberWithoutItsOwnLayoutUsesTheFields) {
  // The width and decimals passed to the call serve only as a fallback here, because this value
  // was made without its own.
  EXPECT_EQ(Ccast('N', Value::Number(1.5), 9, 2), "1.50");
  EXPECT_EQ(Ccast('N', Value::Number(7)), "7");
}

// --- Key expression --------------------------------------------------------

TEST(BuildKeyDesign, ExpressionOfTheFourTypes) {
  // Names come with padding blanks and in mixed case to show that the expression trims them and
  // turns them to upper case.
  std::vector<PickedField> picked = {{"LASTNAME  ", 'C', 15, 1, 4},
                                     {"BIRTH", 'D', 8, 1, 4},
                                     {"bal", 'N', 9, 1, 4},
                                     {"ACTIVE", 'L', 1, 1, 1}};
  KeyDesign d = BuildKeyDesign(picked);
  ASSERT_TRUE(d.ok);
  // The sum of the field widths, 15 + 8 + 9 + 1; the two numbers after each width do not enter
  // into it.
  EXPECT_EQ(d.key_len, 33);
  EXPECT_EQ(d.express, "_upper(LASTNAME+DTOS(BIRTH)+STR(BAL)+IIF(ACTIVE,\"T\",\"F\"))");
  EXPECT_EQ(d.key_expression,
            "untrim(strip(_upper(LASTNAME+DTOS(BIRTH)+STR(BAL)+IIF(ACTIVE,\"T\",\"F\")),"
            "oign_case,oign_space,oign_punct),key_len)");
}

TEST(BuildKeyDesign, NoPickedFieldIsNotOk) {
  KeyDesign d = BuildKeyDesign({});
  EXPECT_FALSE(d.ok);
  EXPECT_EQ(d.key_len, 0);
  EXPECT_EQ(d.express, "");
  EXPECT_EQ(d.key_expression, "");
}

TEST(BuildKeyDesign, FieldTheKeyCannotHoldIsRefused) {
  // One field of an unsupported type refuses the whole design, even though the field before it is
  // fine.
  std::vector<PickedField> memo = {{"NAME", 'C', 10, 1, 4}, {"NOTES", 'M', 10, 1, 4}};
  EXPECT_FALSE(BuildKeyDesign(memo).ok);
  std::vector<PickedField> nameless = {{"   ", 'C', 10, 1, 4}};
  EXPECT_FALSE(BuildKeyDesign(nameless).ok);
}

// --- Index key -------------------------------------------------------------

std::string KeyOf(const std::vector<PickedField>& fields, const std::vector<Value>& values,
                  IgnoreOptions options) {
  // The design is used only for its key length. Values are matched to fields by position, so there
  // must be at least as many values as fields.
  KeyDesign d = BuildKeyDesign(fields);
  KeyBuilder kb(options, d.key_len);
  kb.Begin();
  for (size_t i = 0; i < fields.size(); ++i) kb.Add(fields[i], values[i]);
  std::string key;
  kb.Finish(&key);
  return key;
}

TEST(KeyBuilder, FieldsInTheirIndexForm) {
  std::vector<PickedField> f = {
      {"LASTNAME", 'C', 8}, {"BIRTH", 'D', 8}, {"BAL", 'N', 7}, {"ACTIVE", 'L', 1}};
  std::vector<Value> v = {Value::Text("o'neil  "), Value::Date(DayFromCivil(1961, 7, 4)),
                          Value::Number(-3.5, 7, 2), Value::Logical(true)};
  // Widths 8 + 8 + 7 + 1 give 24 characters. The date is written year first, so that keys sort by
  // date, and the number is padded on the left to its full width.
  EXPECT_EQ(KeyOf(f, v, {}), "O'NEIL  19610704  -3.50T");
  // Dropped characters shorten the text; the key is padded back to its length.
  EXPECT_EQ(KeyOf(f, v, {false, true, true}), "ONEIL19610704350T" + std::string(7, ' '));
  std::vector<Value> empty = {Value::Text("        "), Value::Date(0), Value::Number(0, 7, 2),
                              Value::Logical(false)};
  // The sixteen blanks are eight for the name and eight for the empty date, which keeps its width
  // so that later fields stay in place.
  EXPECT_EQ(KeyOf(f, empty, {}), std::string(16, ' ') + "   0.00F");
}

TEST(KeyBuilder, AlwaysUpperCaseWhateverIgnoreCaseSays) {
  std::vector<PickedField> f = {{"NAME", 'C', 6}};
  // The ignore-case option is off on both sides, yet the keys must be equal.
  EXPECT_EQ(KeyOf(f, {Value::Text("Smith ")}, {false, false, false}),
            KeyOf(f, {Value::Text("SMITH ")}, {false, false, false}));
  EXPECT_EQ(KeyOf(f, {Value::Text("smith ")}, {true, false, false}), "SMITH ");
}

TEST(KeyBuilder, IgnoredSpacesBringNamesTogether) {
  std::vector<PickedField> f = {{"NAME", 'C', 10}};
  EXPECT_EQ(KeyOf(f, {Value::Text("MC DONALD ")}, {false, true, false}),
            KeyOf(f, {Value::Text("MCDONALD  ")}, {false, true, false}));
  EXPECT_NE(KeyOf(f, {Value::Text("MC DONALD ")}, {}), KeyOf(f, {Value::Text("MCDONALD  ")}, {}));
}

TEST(KeyBuilder, LongerValueIsCutToTheKeyLength) {
  // A text longer than its field (a stale design) cannot make the key longer.
  std::vector<PickedField> f = {{"NAME", 'C', 4}};
  EXPECT_EQ(KeyOf(f, {Value::Text("ABCDEFG")}, {}), "ABCD");
}

TEST(KeyBuilder, ReusesItsBuffersFromRecordToRecord) {
  std::vector<PickedField> f = {{"NAME", 'C', 20}, {"BAL", 'N', 12}};
  // The key length of 32 is the two field widths, 20 + 12.
  KeyBuilder kb({true, true, true}, 32);
  std::string key;
  kb.Begin();
  kb.Add(f[0], Value::Text("first record text   "));
  kb.Add(f[1], Value::Number(12345.678, 12, 3));
  kb.Finish(&key);
  // Kept to compare after the second record. A very short key could sit inside the string object
  // itself and keep its address anyway; at 32 characters, common standard libraries put it on the
  // heap, so the comparison tells something.
  const char* buffer = key.data();
  kb.Begin();
  kb.Add(f[0], Value::Text("second              "));
  kb.Add(f[1], Value::Number(1, 12, 3));
  kb.Finish(&key);
  EXPECT_EQ(key.data(), buffer);
  // The number's text "1.000" loses its full stop, leaving ten characters and 22 blanks of
  // padding. Nothing of the longer first record may remain.
  EXPECT_EQ(key, "SECOND1000" + std::string(22, ' '));
}

}  // namespace
}  // namespace twin
