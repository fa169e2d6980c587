/*
 * Checks the expression language from syntax to evaluation against a fake record, fake variables
 * and functions registered by the tests. Tables of cases compile and evaluate a text in one step
 * and compare a tagged result string, while the longer tests hold a compiled expression to check
 * positions, errors and re-evaluation. The environment points at the fixture's members, so a test
 * can change a field, a variable or the function registry and the next evaluation sees it. Later
 * tests cover limits on depth and text size, and how registered functions are found, restricted
 * and checked.
 */
#include "platform/expr/expr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/date.h"
#include "platform/expr/fake_data.h"
#include "support/status_matchers.h"

namespace twin {
namespace {

using testing::EvalText;
using testing::FakeData;
using testing::FakeVariables;

// A record of a people table, a second work area and a few variables.
class ExprTest : public ::testing::Test {
 protected:
  // Numeric fields carry width and decimals besides the value, and STR() uses them: BAL at 9 and 2
  // prints as "  1234.50". LASTNAME is padded to 15 characters as a fixed-width field would be,
  // which the key test counts on.
  ExprTest() {
    data_.Add("LASTNAME", Value::Text("Smith          "));
    data_.Add("ZIP", Value::Text("53111"));
    data_.Add("BIRTH", Value::Date(DayFromCivil(1961, 5, 17)));
    // Day number 0 is the empty date, which sorts before real dates and stays empty when days are
    // added.
    data_.Add("NOBIRTH", Value::Date(0));
    data_.Add("BAL", Value::Number(1234.5, 9, 2));
    data_.Add("QTY", Value::Number(42, 5, 0));
    data_.Add("ACTIVE", Value::Logical(true));
    data_.Add("NOTES", Value::Text("memo text"));
    // NAME exists as a field in the second area and as a variable, but not in the current area. A
    // bare NAME therefore gives the variable, and the field needs its alias.
    data_.Add("NAME", Value::Text("Other area"), "CHK_FILE");
    vars_.Set("OIGN_CASE", Value::Logical(true));
    // Equals the full width of the comparison key: 15 for the name, 8 for the date, 9 for the
    // balance and 1 for the flag.
    vars_.Set("KEY_LEN", Value::Number(33));
    vars_.Set("NAME", Value::Text("variable"));
    env_.data = &data_;
    env_.variables = &vars_;
    env_.functions = &functions_;
  }
  // Errors come back as ERR: plus the message without its position, so tables using this helper do
  // not check positions. Tests that care about the position compile the expression themselves.
  std::string Eval(std::string_view text) { return EvalText(text, env_); }

  FakeData data_;
  FakeVariables vars_;
  // Starts empty. The environment keeps its address, so functions registered inside a test body
  // are visible to the expressions compiled after that.
  ExprFunctions functions_;
  ExprEnv env_;
};

// The text is a std::string because some cases build theirs at run time, such as a literal with
// 301 decimals.
struct Case {
  const char* name;
  std::string text;
  const char* expected;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.text; }

// Adds the parameter to the existing fixture instead of deriving from TestWithParam, so plain
// tests and tables share one record and one set of variables.
class ExprCaseTest : public ExprTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ExprCaseTest, Evaluates) {
  EXPECT_EQ(Eval(GetParam().text), GetParam().expected) << GetParam().text;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

// Operands are chosen so that the wrong grouping gives a different answer. 2**3**2 is 64 as
// (2**3)**2 but would be 512 grouped to the right, and -2**2 is 4 because the minus binds before
// the power. .T. .OR. .F. .AND. .F. is true only if .AND. binds first. In 1.AND.2 the point
// belongs to the operator, not to the number, and the type mismatch proves it was read that way.
INSTANTIATE_TEST_SUITE_P(
    Precedence, ExprCaseTest,
    ::testing::Values(
        Case{"MulBeforeAdd", "1+2*3", "N:7"}, Case{"Parens", "(1+2)*3", "N:9"},
        Case{"PowerBeforeMul", "2*3**2", "N:18"}, Case{"PowerGroupsLeft", "2**3**2", "N:64"},
        Case{"Caret", "2^10", "N:1024"}, Case{"UnaryMinusBeforePower", "-2**2", "N:4"},
        Case{"UnaryMinusOperand", "2*-3", "N:-6"}, Case{"UnaryPlus", "+4", "N:4"},
        Case{"DoubleMinus", "- -4", "N:4"}, Case{"SubGroupsLeft", "10-4-3", "N:3"},
        Case{"DivGroupsLeft", "12/3/2", "N:2"}, Case{"ModSignOfDividend", "-7%3", "N:-1"},
        Case{"SumBeforeRelation", "1+2=3", "L:.T."}, Case{"NotBelowRelation", ".NOT. 1=2", "L:.T."},
        Case{"NotAboveAnd", ".NOT. .T. .AND. .F.", "L:.F."},
        Case{"NotAboveOr", ".NOT. .T. .OR. .T.", "L:.T."},
        Case{"AndAboveOr", ".T. .OR. .F. .AND. .F.", "L:.T."}, Case{"BangIsNot", "!.F.", "L:.T."},
        Case{"RelationsJoined", "1 < 2 .and. 2 < 3", "L:.T."},
        Case{"LeadingPointNumber", ".5+.5", "N:1"},
        Case{"PointBeforeWord", "1.AND.2", "ERR:Type mismatch: .AND."},
        Case{"YesNoLiterals", ".y. .and. !.n.", "L:.T."},
        Case{"BlanksAndTabs", " \t1 +\t2 ", "N:3"}),
    CaseName);

// Minus between texts moves the left operand's trailing blanks to the end of the result, so the
// length stays the same: "AB  " and "CD" give six characters either way. An empty text counts as
// not contained, the opposite of what a usual substring search answers.
INSTANTIATE_TEST_SUITE_P(
    Texts, ExprCaseTest,
    ::testing::Values(Case{"Concat", "\"AB\"+'CD'+[EF]", "C:\"ABCDEF\""},
                      Case{"MinusMovesBlanks", "\"AB  \"-\"CD\"", "C:\"ABCD  \""},
                      Case{"MinusNoBlanks", "\"AB\"-\"CD\"", "C:\"ABCD\""},
                      Case{"QuoteInsideOtherQuotes", "'say \"hi\"'", "C:\"say \"hi\"\""},
                      Case{"Contains", "\"B\" $ \"ABC\"", "L:.T."},
                      Case{"NotContained", "\"D\" $ \"ABC\"", "L:.F."},
                      Case{"EmptyNotContained", "\"\" $ \"ABC\"", "L:.F."},
                      Case{"FieldKeepsBlanks", "LASTNAME+\"|\"", "C:\"Smith          |\""},
                      Case{"MemoAsText", "NOTES", "C:\"memo text\""}),
    CaseName);

// `=` between texts compares the right-hand text over its own length; `==`
// compares the whole texts, trailing blanks included.
INSTANTIATE_TEST_SUITE_P(
    Comparison, ExprCaseTest,
    ::testing::Values(Case{"LongerEqualsPrefix", "\"ABC\" = \"A\"", "L:.T."},
                      Case{"ShorterNotEqual", "\"A\" = \"ABC\"", "L:.F."},
                      Case{"AnythingEqualsEmpty", "\"ABC\" = \"\"", "L:.T."},
                      Case{"EmptyNotEqualText", "\"\" = \"ABC\"", "L:.F."},
                      Case{"FieldPrefix", "ZIP = \"5\"", "L:.T."},
                      Case{"FieldOtherPrefix", "ZIP = \"6\"", "L:.F."},
                      Case{"ExactPrefixFalse", "\"ABC\" == \"A\"", "L:.F."},
                      Case{"ExactSame", "\"ABC\" == \"ABC\"", "L:.T."},
                      Case{"ExactTrailingBlank", "\"ABC \" == \"ABC\"", "L:.F."},
                      Case{"NotEqualFollowsPrefixRule", "\"ABC\" <> \"A\"", "L:.F."},
                      Case{"Hash", "\"ABC\" # \"B\"", "L:.T."},
                      Case{"BangEquals", "\"ABC\" != \"ABD\"", "L:.T."},
                      Case{"Greater", "\"B\" > \"A\"", "L:.T."},
                      Case{"ShorterIsLess", "\"AB\" < \"ABC\"", "L:.T."},
                      Case{"PrefixNotGreater", "\"ABC\" > \"AB\"", "L:.F."},
                      Case{"PrefixGreaterEqual", "\"ABC\" >= \"AB\"", "L:.T."},
                      Case{"HighBytesAfterAscii", "CHR(130) > \"z\"", "L:.T."},
                      Case{"Numbers", "1 = 1.0 .AND. 2 > 1 .AND. 1 <= 1 .AND. 1 == 1", "L:.T."},
                      Case{"NumberLess", "-1 < -0.5", "L:.T."},
                      Case{"Dates", "CTOD(\"01/02/90\") < CTOD(\"01/03/90\")", "L:.T."},
                      Case{"DateField", "BIRTH = CTOD(\"05/17/61\")", "L:.T."},
                      Case{"EmptyDateFirst", "NOBIRTH < BIRTH", "L:.T."},
                      Case{"Logicals", ".T. = .T. .AND. .F. < .T.", "L:.T."},
                      Case{"MixedTypes", "1 = \"1\"", "ERR:Type mismatch: ="}),
    CaseName);

// Adding a number to a date drops the fraction, so 1.9 days moves one day. CTOD reads year 00 as
// 1900, which was not a leap year, hence 28 February before 1 March; February 2000 does have 29
// days. The last valid day is 31 December 9999, and going past it is an error rather than an empty
// date.
INSTANTIATE_TEST_SUITE_P(
    Dates, ExprCaseTest,
    ::testing::Values(Case{"PlusDays", "CTOD(\"12/31/99\") + 1", "D:20000101"},
                      Case{"DaysPlusDate", "1 + CTOD(\"12/31/99\")", "D:20000101"},
                      Case{"MinusDaysNotLeap1900", "CTOD(\"03/01/00\") - 1", "D:19000228"},
                      Case{"DateMinusDate", "CTOD(\"03/01/2000\") - CTOD(\"02/01/2000\")", "N:29"},
                      Case{"FractionDropped", "CTOD(\"01/01/2000\") + 1.9", "D:20000102"},
                      Case{"EmptyStaysEmpty", "DTOS(NOBIRTH + 5)", "C:\"        \""},
                      Case{"PastLastDay", "CTOD(\"12/31/9999\") + 1", "ERR:Date out of range"},
                      Case{"DateTimesNumber", "BIRTH * 2", "ERR:Type mismatch: *"}),
    CaseName);

// A computed number carries decimals for STR(): a sum keeps the larger count, a product adds them,
// so 1.5*1.5 shows 2.25, and a quotient of whole numbers has none, so 7/2 prints rounded as 4. BAL
// prints nine wide, but its negation is a computed value and prints ten wide. The division by zero
// placed in the unused branch of IIF, or after a decided .AND. or .OR., proves that those parts
// are not evaluated.
INSTANTIATE_TEST_SUITE_P(
    Names, ExprCaseTest,
    ::testing::Values(Case{"LowerCaseField", "lastname", "C:\"Smith          \""},
                      Case{"FieldBeforeVariable", "TRIM(NAME)", "C:\"variable\""},
                      Case{"AliasField", "chk_file->name", "C:\"Other area\""},
                      Case{"MemoryAlias", "m->oign_case", "L:.T."},
                      Case{"MemvarAlias", "MEMVAR->NAME", "C:\"variable\""},
                      Case{"FieldAlias", "FIELD->ZIP", "C:\"53111\""},
                      Case{"Variable", "KEY_LEN + 1", "N:34"},
                      Case{"FieldArithmetic", "BAL * 2", "N:2469"},
                      Case{"StrOfField", "STR(BAL)", "C:\"  1234.50\""},
                      Case{"StrOfIntegerField", "STR(QTY)", "C:\"   42\""},
                      Case{"StrOfNegatedField", "STR(-BAL)", "C:\"  -1234.50\""},
                      Case{"StrOfLiteral", "STR(1.5)", "C:\"       1.5\""},
                      Case{"StrOfSum", "STR(1.25+1)", "C:\"      2.25\""},
                      Case{"StrOfProduct", "STR(1.5*1.5)", "C:\"      2.25\""},
                      Case{"StrOfQuotient", "STR(7/2)", "C:\"         4\""},
                      Case{"LongLiteralDecimals", "STR(1." + std::string(300, '0') + "1)",
                           "C:\"1.00000000\""},
                      Case{"AbbreviatedFunction", "subs(\"ABCDEF\", 2, 3)", "C:\"BCD\""},
                      Case{"FourLetterAbbreviation", "ISLO(\"a\")", "L:.T."},
                      Case{"TooShortAbbreviation", "SUB(\"A\",1)", "ERR:Unknown function: SUB()"},
                      Case{"IifOnlyChosenBranch", "IIF(ACTIVE, \"T\", 1/0)", "C:\"T\""},
                      Case{"IifOtherBranch", "IIF(.NOT. ACTIVE, \"T\", \"F\")", "C:\"F\""},
                      Case{"AndStopsEarly", ".F. .AND. 1/0 = 1", "L:.F."},
                      Case{"OrStopsEarly", ".T. .OR. 1/0 = 1", "L:.T."},
                      Case{"RecordFunctions", "RECNO() = 1 .AND. .NOT. DELETED()", "L:.T."}),
    CaseName);

// Run-time errors: a value with a message, never a crash.
INSTANTIATE_TEST_SUITE_P(
    RunTimeErrors, ExprCaseTest,
    ::testing::Values(Case{"DivideByZero", "1/0", "ERR:Division by zero"},
                      Case{"ModByZero", "5%0", "ERR:Division by zero"},
                      Case{"TextPlusNumber", "\"a\"+1", "ERR:Type mismatch: +"},
                      Case{"NotOfNumber", ".NOT. 1", "ERR:Type mismatch: .NOT."},
                      Case{"NegateText", "-\"a\"", "ERR:Type mismatch: -"},
                      Case{"AndNeedsLogical", ".T. .AND. 1", "ERR:Type mismatch: .AND."},
                      Case{"IifNeedsLogical", "IIF(1, 2, 3)", "ERR:Type mismatch: IIF()"},
                      Case{"FunctionArgument", "UPPER(1)", "ERR:Type mismatch in UPPER()"},
                      Case{"UnknownVariable", "NOSUCH", "ERR:Variable not found: NOSUCH"},
                      Case{"Overflow", "10**400", "ERR:Numeric overflow"},
                      Case{"NotANumber", "(-8)**0.5", "ERR:Numeric overflow"},
                      Case{"ConcatTooLong", "SPACE(65535)+\"x\"", "ERR:Text too long"},
                      Case{"ConcatAtLimit", "LEN(SPACE(65534)+\"x\")", "N:65535"},
                      Case{"ReplicateTooLong", "REPLICATE(\"ab\", 40000)",
                           "ERR:Text too long in REPLICATE()"},
                      Case{"SpaceTooLong", "SPACE(70000)", "ERR:Text too long in SPACE()"}),
    CaseName);

// The position counts from 1, and 0 means the error has no place in the text and the message
// carries no position.
struct SyntaxCase {
  const char* name;
  std::string text;
  const char* message;
  size_t position;
};

class ExprSyntaxTest : public ExprTest, public ::testing::WithParamInterface<SyntaxCase> {};

// Checks the error through each channel the compiler offers: the status code, the separate
// position output and the position repeated inside the message. The output pointer must stay null,
// so a caller cannot evaluate a half-built tree.
TEST_P(ExprSyntaxTest, ReportsWhereAndWhat) {
  std::unique_ptr<CompiledExpr> e;
  size_t position = 0;
  const Status status = CompiledExpr::Compile(GetParam().text, env_, &e, &position);
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(status.code(), StatusCode::kInvalid);
  EXPECT_EQ(position, GetParam().position);
  std::string shown = GetParam().message;
  if (GetParam().position != 0) shown += " at position " + std::to_string(GetParam().position);
  EXPECT_EQ(status.message(), shown);
}

// Errors at the end of the text point one past the last character: "1 +" has three characters and
// reports 4. Unterminated texts and wrong argument counts point back to where the text or function
// name starts. In SUBSTR("a",,1) the operand is missing at the second comma, character 12. A
// control byte is shown by its code, because printing it would leave the message unreadable.
INSTANTIATE_TEST_SUITE_P(
    Syntax, ExprSyntaxTest,
    ::testing::Values(
        SyntaxCase{"Empty", "  ", "Empty expression", 0},
        SyntaxCase{"MissingOperand", "1 +", "Operand expected at end of expression", 4},
        SyntaxCase{"MissingParen", "(1+2", "Missing )", 5},
        SyntaxCase{"ExtraParen", "1+2)", "Unbalanced )", 4},
        SyntaxCase{"TwoOperands", "1 2", "Operator expected", 3},
        SyntaxCase{"UnterminatedText", "UPPER(\"abc)", "Unterminated text", 7},
        SyntaxCase{"UnterminatedBracket", "[abc", "Unterminated text", 1},
        SyntaxCase{"UnknownFunction", "1+FOO(1)", "Unknown function: FOO()", 3},
        SyntaxCase{"WrongArgCount", "SUBSTR(\"a\")", "Wrong number of arguments: SUBSTR()", 1},
        SyntaxCase{"IifArgCount", "IIF(.T., 1)", "Wrong number of arguments: IIF()", 1},
        SyntaxCase{"UnknownAliasField", "X->Y", "Unknown field: X->Y", 1},
        SyntaxCase{"ArrowWithoutName", "CHK_FILE->1", "Field name expected after ->", 11},
        SyntaxCase{"UnknownDotWord", "1 .XOR. 2", "Unknown operator: .XOR.", 3},
        SyntaxCase{"LoneDot", "1 . 2", "Unexpected character: .", 3},
        SyntaxCase{"StrayCharacter", "1 @ 2", "Unexpected character: @", 3},
        SyntaxCase{"ControlByte", "1\x01", "Unexpected character: code 1", 2},
        SyntaxCase{"MacroNotSupported", "&X", "Unexpected character: &", 1},
        SyntaxCase{"MissingArgument", "SUBSTR(\"a\",,1)", "Operand expected: ,", 12},
        SyntaxCase{"BinaryAtStart", "* 2", "Operand expected: *", 1},
        SyntaxCase{"NumberTooLarge", "1+1" + std::string(400, '0'), "Number too large", 3}),
    [](const ::testing::TestParamInfo<SyntaxCase>& info) { return std::string(info.param.name); });

// Parentheses, minus signs and .NOT. each nest in their own way, so each must run into the depth
// limit before the stack is exhausted. The parentheses are not closed on purpose: the limit has to
// strike on the way in, before a missing one could be noticed.
TEST_F(ExprTest, DeepNestingIsAnErrorNotACrash) {
  std::string deep(5000, '(');
  EXPECT_EQ(EvalText(deep + "1", env_), "ERR:Expression too complex");

  std::string unary(5000, '-');
  EXPECT_EQ(EvalText(unary + "1", env_), "ERR:Expression too complex");

  std::string nots;
  for (int i = 0; i < 3000; ++i) nots += ".NOT.";
  EXPECT_EQ(EvalText(nots + ".T.", env_), "ERR:Expression too complex");
}

// Sums group to the left, so a chain of additions deepens the tree by one level per term even
// without parentheses. 500 terms must still work and 5000 must be refused; the limit lies in
// between.
TEST_F(ExprTest, LongChainsCompileUpToTheTreeLimit) {
  // Joins the given number of ones with plus signs, so the value equals the number of terms.
  auto chain = [](int terms) {
    std::string s = "1";
    for (int i = 1; i < terms; ++i) s += "+1";
    return s;
  };
  EXPECT_EQ(Eval(chain(500)), "N:500");
  EXPECT_EQ(EvalText(chain(5000), env_), "ERR:Expression too complex");
}

// Many long texts side by side: each within the length limit, together
// more than one evaluation may build.
TEST_F(ExprTest, WideTreeOfLongTextsStops) {
  // LEN reduces the text to a number at once, so no single text or sum grows too long and what
  // counts is the total built during one evaluation.
  std::string t = "LEN(SPACE(65535))";
  // Doubling keeps the tree balanced: seven rounds add few levels, so the depth limit is not what
  // stops it. The total would be 128 * 65535 = 8388480 characters.
  for (int i = 0; i < 7; ++i) t = "(" + t + "+" + t + ")";  // 128 texts of 64 KiB
  EXPECT_EQ(Eval(t), "ERR:Expression builds too much text");
  std::string small = "LEN(SPACE(65535))";
  // Five doublings give 32 texts, and 32 * 65535 = 2097120, which must still fit the allowance. A
  // new limit has to lie between this total and the one above.
  for (int i = 0; i < 5; ++i) small = "(" + small + "+" + small + ")";  // 32 of them
  EXPECT_EQ(Eval(small), "N:2097120");
}

// A compiled expression reads its fields anew at each evaluation, so moving to another record
// needs no second compile. STR(QTY,3) right-aligns, which supplies the blank in "Smith 42" and the
// two blanks in "Jones  7".
TEST_F(ExprTest, CompiledOnceEvaluatedPerRecord) {
  std::unique_ptr<CompiledExpr> e;
  ASSERT_OK(CompiledExpr::Compile("TRIM(LASTNAME)+STR(QTY,3)", env_, &e));
  // Evaluate() returns null on failure, so this must hold before the lines below read through its
  // result.
  ASSERT_NE(e->Evaluate(), nullptr);
  EXPECT_EQ(e->Evaluate()->text(), "Smith 42");
  data_.Set("LASTNAME", Value::Text("Jones          "));
  data_.Set("QTY", Value::Number(7, 5, 0));
  EXPECT_EQ(e->Evaluate()->text(), "Jones  7");
}

// QTY is 42, so the divisor is 0 and the slash, the ninth character, is blamed. After the failure
// the same compiled object must work again: with QTY at 40 the result is 40 + 10/(-2) = 35.
TEST_F(ExprTest, ErrorCarriesPositionOfTheFailingOperator) {
  std::unique_ptr<CompiledExpr> e;
  ASSERT_OK(CompiledExpr::Compile("QTY + 10/(QTY-42)", env_, &e));
  EXPECT_EQ(e->Evaluate(), nullptr);
  EXPECT_EQ(e->error().code(), StatusCode::kInvalid);
  EXPECT_EQ(e->error_position(), 9u);
  EXPECT_EQ(e->error().message(), "Division by zero at position 9");
  // The next record may evaluate again.
  data_.Set("QTY", Value::Number(40, 5, 0));
  ASSERT_NE(e->Evaluate(), nullptr);
  EXPECT_EQ(e->Evaluate()->number(), 35);
}

// A program may hand over a day number no calendar date has.
TEST_F(ExprTest, DayNumberBeforeTheCalendarFromAVariable) {
  // Formatting treats the impossible day like the empty date: no month or weekday name, eight
  // blanks from DTOS, and 0 for both year and weekday, which leaves a single 0 after the blanks.
  // Arithmetic is stricter: adding a day to it fails, whereas the empty date would stay empty.
  vars_.Set("D", Value::Date(-5));
  EXPECT_EQ(Eval("CMONTH(D) + CDOW(D) + DTOS(D) + STR(YEAR(D) + DOW(D), 1)"), "C:\"        0\"");
  EXPECT_EQ(Eval("D + 1"), "ERR:Date out of range");
}

// A failed read must surface as an error naming the field. Treating it as an empty value would
// make the filter quietly skip the record.
TEST_F(ExprTest, UnreadableFieldIsAnError) {
  data_.Break("ZIP");
  EXPECT_EQ(Eval("ZIP = \"5\""), "ERR:Read error in ZIP");
}

// Without data, a bare name is looked up as a variable and fails when evaluated, DELETED() is
// false and RECNO() is not above 0. An alias can only mean a field, so A->B already fails at
// compile time.
TEST_F(ExprTest, NoDataMeansNamesAreVariables) {
  ExprEnv bare;
  EXPECT_EQ(EvalText("LASTNAME", bare), "ERR:Variable not found: LASTNAME");
  EXPECT_EQ(EvalText("DELETED() .OR. RECNO() > 0", bare), "L:.F.");
  std::unique_ptr<CompiledExpr> e;
  EXPECT_FALSE(CompiledExpr::Compile("A->B", bare, &e).ok());
  EXPECT_EQ(e, nullptr);
}

struct TypeCase {
  const char* name;
  const char* text;
  const char* type;
};

class ExprTypeTest : public ExprTest, public ::testing::WithParamInterface<TypeCase> {};

// ExprType answers with a letter even for unusable text, so callers can probe an expression
// without handling an error.
TEST_P(ExprTypeTest, TypeOfText) { EXPECT_EQ(ExprType(GetParam().text, env_), GetParam().type); }

// U covers more than bad syntax. 'a'+1 and 1/0 both parse, yet have no usable value and therefore
// no type.
INSTANTIATE_TEST_SUITE_P(
    Type, ExprTypeTest,
    ::testing::Values(TypeCase{"Text", "LASTNAME", "C"}, TypeCase{"Number", "BAL*2", "N"},
                      TypeCase{"Date", "BIRTH+1", "D"}, TypeCase{"Logical", "ZIP = '5'", "L"},
                      TypeCase{"Memo", "NOTES", "C"}, TypeCase{"UnknownName", "NOSUCH", "U"},
                      TypeCase{"UnknownFunction", "NOSUCH()", "U"},
                      TypeCase{"BadSyntax", "1 +", "U"}, TypeCase{"Empty", "", "U"},
                      TypeCase{"TypeMismatch", "'a'+1", "U"},
                      TypeCase{"DivisionByZero", "1/0", "U"}),
    [](const ::testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.name); });

// The argument is evaluated first and must give a text, which is then examined as an expression of
// its own. A bad inner text yields U, but a number as the argument is an error of the outer call.
TEST_F(ExprTest, TypeFunctionInsideAnExpression) {
  EXPECT_EQ(Eval("TYPE(\"BIRTH\")"), "C:\"D\"");
  EXPECT_EQ(Eval("TYPE('FOO(')"), "C:\"U\"");
  EXPECT_EQ(Eval("TYPE(1)"), "ERR:Type mismatch in TYPE()");
}

// X holds a call that examines X again, so without a limit this would recurse forever. Whatever
// letter the innermost call gives, the result of TYPE is itself a text, so the outermost answer is
// C.
TEST_F(ExprTest, TypeThatNamesItselfStops) {
  vars_.Set("X", Value::Text("TYPE(X)"));
  EXPECT_EQ(Eval("TYPE(X)"), "C:\"C\"");
}

// The program's own functions: registered by name, found in any case, and
// given the current data.
TEST_F(ExprTest, ProgramFunctionsByName) {
  // Registered in lower case and called in upper case below, to show that case does not matter on
  // either side.
  functions_.Register("_upper", 1, 1, [](ExprCall& c) {
    if (!c.arg(0).is_text()) return c.TypeMismatch();
    // The function writes into the result's own buffer, which avoids a copy. The loop appends, so
    // it depends on starting from an empty text.
    std::string& out = c.SetText();
    for (char ch : c.arg(0).text())
      out += (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
    return true;
  });
  // Reaches the current record through the call's environment, the way a program function that
  // takes a field name as text has to. The lookup gives a negative handle for an unknown field,
  // and this must be tested before reading.
  functions_.Register("CCAST", 1, 1, [](ExprCall& c) {
    std::string name = c.arg(0).text();
    int h = c.env().data->FindField("", name);
    if (h < 0) return c.Fail("No field " + name);
    std::string why;
    // On success the field value is already in the result and the right side is skipped. On
    // failure, Fail() records the reason and its outcome is returned.
    return c.env().data->ReadField(h, &c.result(), &why) || c.Fail(why);
  });
  EXPECT_EQ(Eval("_UPPER(LASTNAME)"), "C:\"SMITH          \"");
  EXPECT_EQ(Eval("ccast('ZIP')"), "C:\"53111\"");
  EXPECT_EQ(Eval("CCAST('NOPE')"), "ERR:No field NOPE");
  EXPECT_EQ(Eval("_UPPER(1)"), "ERR:Type mismatch in _UPPER()");
  // The argument count is checked against the registered minimum and maximum, so the function body
  // may read argument 0 without testing that it is there.
  EXPECT_EQ(Eval("_UPPER()"), "ERR:Wrong number of arguments: _UPPER()");
}

// A VALID clause is an expression that calls a program function.
TEST_F(ExprTest, ValidClauseCallsProgramFunction) {
  // Counts the calls, since a function with side effects must run exactly once per evaluation.
  int calls = 0;
  functions_.Register("VAL_D_SETS", 0, 0, [&calls](ExprCall& c) {
    ++calls;
    c.SetLogical(true);
    return true;
  });
  EXPECT_EQ(Eval("(VAL_D_SETS())"), "L:.T.");
  EXPECT_EQ(calls, 1);
}

// A filter typed by the user may call the program's reading functions but
// not one that changes the program's state, not even through TYPE().
TEST_F(ExprTest, ReadingOnlyRefusesStateChangingFunctions) {
  int changes = 0;
  // Registered without stating an effect, which has to count as state-changing: a function must
  // declare itself harmless before a restricted expression may use it.
  functions_.Register("VAL_D_SETS", 0, 0, [&changes](ExprCall& c) {
    ++changes;
    c.SetLogical(true);
    return true;
  });
  functions_.Register(
      "STRIP", 1, 4,
      [](ExprCall& c) {
        c.Set(c.arg(0));
        return true;
      },
      ExprEffect::kReadsOnly);
  // The restriction is applied while compiling, so it must be set before Compile() is called.
  env_.reading_only = true;
  std::unique_ptr<CompiledExpr> e;
  EXPECT_EQ(CompiledExpr::Compile("VAL_D_SETS() .AND. .T.", env_, &e).message(),
            "Function not allowed here: VAL_D_SETS() at position 1");
  EXPECT_EQ(e, nullptr);
  // TYPE and ExprType evaluate the text they are given, so they would be a way around the
  // restriction. Both must answer U, and the counter below confirms that the function did not run.
  EXPECT_EQ(ExprType("VAL_D_SETS()", env_), "U");
  EXPECT_EQ(Eval("TYPE('VAL_D_SETS()')"), "C:\"U\"");
  EXPECT_EQ(changes, 0);
  // STRIP was registered as reading only and stays usable. The single equals sign compares over
  // the length of the right-hand text, so 53111 matches '5'.
  EXPECT_EQ(Eval("STRIP(ZIP) = '5'"), "L:.T.");
  env_.reading_only = false;
  EXPECT_EQ(Eval("VAL_D_SETS()"), "L:.T.");
  EXPECT_EQ(changes, 1);
}

// The built-in would return A here, so the result shows which of the two was called. Registering a
// function under a built-in name replaces it for this environment.
TEST_F(ExprTest, ProgramFunctionTakesPrecedenceOverBuiltin) {
  functions_.Register("UPPER", 1, 1, [](ExprCall& c) {
    c.SetText() = "mine";
    return true;
  });
  EXPECT_EQ(Eval("UPPER('a')"), "C:\"mine\"");
}

// Returning false without setting a message must still produce an error that names the function.
TEST_F(ExprTest, ProgramFunctionFailureWithoutMessage) {
  functions_.Register("VCHKSTRT", 0, 0, [](ExprCall&) { return false; });
  EXPECT_EQ(Eval("VCHKSTRT()"), "ERR:Error in VCHKSTRT()");
}

TEST_F(ExprTest, ProgramFunctionTooLongResultIsAnError) {
  functions_.Register("BIG", 0, 0, [](ExprCall& c) {
    // The function fills the result buffer directly and can exceed the limit by one character, so
    // the length has to be checked after the call returns.
    c.SetText().assign(kExprMaxText + 1, 'x');
    return true;
  });
  EXPECT_EQ(Eval("BIG()"), "ERR:Text too long in BIG()");
}

// Simple versions of the program's key functions, enough to evaluate the
// comparison key the check run hands to the index store.
void RegisterKeyFunctions(ExprFunctions* f) {
  f->Register("_UPPER", 1, 1, [](ExprCall& c) {
    std::string& out = c.SetText();
    for (char ch : c.arg(0).text())
      out += (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
    return true;
  });
  // Reads the third and fourth arguments as flags for dropping blanks and punctuation, and ignores
  // the second. The expressions below pass all four.
  f->Register("STRIP", 1, 4, [](ExprCall& c) {
    bool space = c.arg(2).logical(), punct = c.arg(3).logical();
    std::string& out = c.SetText();
    for (char ch : c.arg(0).text()) {
      if (space && ch == ' ') continue;
      if (punct && (ch == ',' || ch == '.' || ch == '\'')) continue;
      out += ch;
    }
    return true;
  });
  f->Register("UNTRIM", 2, 2, [](ExprCall& c) {
    std::string& out = c.SetText();
    out = c.arg(0).text();
    // Resizing cuts a longer text and pads a shorter one with blanks, so keys come out at one
    // fixed width.
    out.resize(static_cast<size_t>(c.arg(1).number()), ' ');
    return true;
  });
}

// The raw key is 15 + 8 + 9 + 1 = 33 characters. Dropping blanks leaves 5 + 8 + 7 + 1 = 21, and
// UNTRIM adds 12 blanks to reach KEY_LEN again. The punctuation flag is off, so the decimal point
// in 1234.50 stays.
TEST_F(ExprTest, ComparisonKeyExpression) {
  RegisterKeyFunctions(&functions_);
  vars_.Set("OIGN_SPACE", Value::Logical(true));
  vars_.Set("OIGN_PUNCT", Value::Logical(false));
  EXPECT_EQ(Eval("_upper(LASTNAME+DTOS(BIRTH)+STR(BAL)+IIF(ACTIVE,\"T\",\"F\"))"),
            "C:\"SMITH          19610517  1234.50T\"");
  EXPECT_EQ(Eval("untrim(strip(_upper(LASTNAME+DTOS(BIRTH)+STR(BAL)+IIF(ACTIVE,\"T\",\"F\")),"
                 "oign_case,oign_space,oign_punct),key_len)"),
            "C:\"SMITH196105171234.50T            \"");
}

// The one-step form returns both kinds of failure through the same status, with the position in
// the message. The division fails while evaluating, at the slash, and the missing operand fails
// while compiling, one past the end.
TEST_F(ExprTest, EvaluateTextOnce) {
  Value v;
  EXPECT_OK(EvaluateText("QTY*2", env_, &v));
  EXPECT_EQ(v.number(), 84);
  EXPECT_EQ(EvaluateText("QTY/0", env_, &v).message(), "Division by zero at position 4");
  EXPECT_EQ(EvaluateText("QTY+", env_, &v).message(),
            "Operand expected at end of expression at position 5");
}

}  // namespace
}  // namespace twin
