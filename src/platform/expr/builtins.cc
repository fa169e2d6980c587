/*
 * Implements the expression language's built-in functions and finds them by name. FindBuiltin
 * looks a name up in kBuiltins, whose entries pair a name and an argument count range with a
 * function taking an ExprCall. A function checks its argument types where they matter, computes,
 * and stores one result through the call's Set methods; wrong types or values end in
 * TypeMismatch() or Fail(), whose return is passed straight back. Required arguments are read
 * without looking at argc(), so the count range must be enforced before the call. Argument text is
 * often read after SetText(), so the result buffer must be separate from the arguments and start
 * out empty.
 */
#include "platform/expr/builtins.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/date.h"
#include "platform/expr/numfmt.h"

namespace twin::expr_internal {
namespace {

// A numeric argument as a whole number, kept in a range every caller can
// add and multiply without overflow.
int64_t ToInt(double d) {
  // NaN has to go first: std::clamp would let it through, and casting it to an integer is
  // undefined. Infinities end at the limits. The fraction is dropped toward zero, so 2.9 gives 2
  // and -2.9 gives -2.
  if (std::isnan(d)) return 0;
  constexpr double kLimit = 4503599627370496.0;  // 2^52
  d = std::clamp(d, -kLimit, kLimit);
  return static_cast<int64_t>(std::trunc(d));
}

// Checks arguments from up to but not including to, stopping at argc(), so an optional argument
// that was left out passes. AllNumber works the same way: for SUBSTR with two arguments,
// AllNumber(c, 1, 3) looks at argument 1 only.
bool AllText(ExprCall& c, int from, int to) {
  for (int i = from; i < to && i < c.argc(); ++i) {
    if (!c.arg(i).is_text()) return false;
  }
  return true;
}
bool AllNumber(ExprCall& c, int from, int to) {
  for (int i = from; i < to && i < c.argc(); ++i) {
    if (!c.arg(i).is_number()) return false;
  }
  return true;
}

// Returns what Fail() returns, so a caller can report and leave in one statement. Callers test
// sizes before they grow the result, which keeps an oversized request from being allocated first.
bool TooLong(ExprCall& c) { return c.Fail("Text too long in " + std::string(c.name()) + "()"); }

// Plain byte ranges rather than the C library's classification, so the result does not change with
// the locale and bytes above 127 belong to neither class.
bool IsUpperAscii(unsigned char ch) { return ch >= 'A' && ch <= 'Z'; }
bool IsLowerAscii(unsigned char ch) { return ch >= 'a' && ch <= 'z'; }

// ---- texts ----

bool Upper(ExprCall& c) {
  if (!AllText(c, 0, 1)) return c.TypeMismatch();
  std::string& out = c.SetText();
  out.assign(c.arg(0).text());
  // The two ASCII cases lie 32 apart ('a' is 97, 'A' is 65). Other bytes, accented letters
  // included, stay as they are, so the length never changes.
  for (char& ch : out) {
    if (IsLowerAscii(static_cast<unsigned char>(ch))) ch = static_cast<char>(ch - 32);
  }
  return true;
}

bool Lower(ExprCall& c) {
  if (!AllText(c, 0, 1)) return c.TypeMismatch();
  std::string& out = c.SetText();
  out.assign(c.arg(0).text());
  for (char& ch : out) {
    if (IsUpperAscii(static_cast<unsigned char>(ch))) ch = static_cast<char>(ch + 32);
  }
  return true;
}

// Blank trimming: trailing (mode 1), leading (2) or both (3).
bool Trim(ExprCall& c, int mode) {
  if (!AllText(c, 0, 1)) return c.TypeMismatch();
  const std::string& s = c.arg(0).text();
  size_t begin = 0, end = s.size();
  // mode is a pair of bits, so 3 runs both loops. In a text of blanks only, begin reaches end here
  // and the trailing loop stops at once, leaving length 0. Tabs and line ends are not trimmed.
  if (mode & 2) {
    while (begin < end && s[begin] == ' ') ++begin;
  }
  if (mode & 1) {
    while (end > begin && s[end - 1] == ' ') --end;
  }
  c.SetText().assign(s, begin, end - begin);
  return true;
}
bool RTrim(ExprCall& c) { return Trim(c, 1); }
bool LTrim(ExprCall& c) { return Trim(c, 2); }
bool AllTrim(ExprCall& c) { return Trim(c, 3); }

// SUBSTR(text, start [, count]): a start below 0 counts from the right end,
// 0 is taken as 1; a start past the end or a count below 1 gives "".
bool Substr(ExprCall& c) {
  if (!AllText(c, 0, 1) || !AllNumber(c, 1, 3)) return c.TypeMismatch();
  const std::string& s = c.arg(0).text();
  int64_t size = static_cast<int64_t>(s.size());
  int64_t start = ToInt(c.arg(1).number());
  // With size 5, start -2 becomes 4, so SUBSTR("HELLO", -2) gives "LO". A start further left than
  // the text, say -9, becomes -3 and is then raised to 1 by the next test, which must therefore
  // come second.
  if (start < 0) start = size + start + 1;
  if (start < 1) start = 1;
  int64_t count = c.argc() > 2 ? ToInt(c.arg(2).number()) : size;
  std::string& out = c.SetText();
  if (start > size || count < 1) return true;
  // Cuts the count to what is left from start: size 5, start 4 and count 10 leave 2. The test
  // above has ensured that start is within the text, so the limit is at least 1.
  count = std::min(count, size - start + 1);
  out.assign(s, static_cast<size_t>(start - 1), static_cast<size_t>(count));
  return true;
}

// A negative length counts as 0 and one beyond the text takes all of it.
bool Left(ExprCall& c) {
  if (!AllText(c, 0, 1) || !AllNumber(c, 1, 2)) return c.TypeMismatch();
  const std::string& s = c.arg(0).text();
  int64_t n = std::clamp<int64_t>(ToInt(c.arg(1).number()), 0, static_cast<int64_t>(s.size()));
  c.SetText().assign(s, 0, static_cast<size_t>(n));
  return true;
}

bool Right(ExprCall& c) {
  if (!AllText(c, 0, 1) || !AllNumber(c, 1, 2)) return c.TypeMismatch();
  const std::string& s = c.arg(0).text();
  // The clamp also protects the subtraction below: a count larger than the text would make the
  // unsigned start position wrap.
  int64_t n = std::clamp<int64_t>(ToInt(c.arg(1).number()), 0, static_cast<int64_t>(s.size()));
  c.SetText().assign(s, s.size() - static_cast<size_t>(n), static_cast<size_t>(n));
  return true;
}

// Counts bytes, not characters, in line with the byte positions used by SUBSTR and AT.
bool Len(ExprCall& c) {
  if (!AllText(c, 0, 1)) return c.TypeMismatch();
  c.SetNumber(static_cast<double>(c.arg(0).text().size()), -1, 0);
  return true;
}

// AT(needle, text) / RAT(needle, text): 1-based position of the first / last
// occurrence, 0 when none or when the needle is empty.
bool At(ExprCall& c) {
  if (!AllText(c, 0, 2)) return c.TypeMismatch();
  const std::string& needle = c.arg(0).text();
  // The empty needle needs its own case because find() would report it at position 0, which would
  // come out as 1. In RAT, rfind() would likewise report it at the end of the text.
  size_t pos = needle.empty() ? std::string::npos : c.arg(1).text().find(needle);
  c.SetNumber(pos == std::string::npos ? 0.0 : static_cast<double>(pos + 1), -1, 0);
  return true;
}
bool Rat(ExprCall& c) {
  if (!AllText(c, 0, 2)) return c.TypeMismatch();
  const std::string& needle = c.arg(0).text();
  size_t pos = needle.empty() ? std::string::npos : c.arg(1).text().rfind(needle);
  c.SetNumber(pos == std::string::npos ? 0.0 : static_cast<double>(pos + 1), -1, 0);
  return true;
}

// Zero or a negative count leaves the result empty; only too large a count is an error.
bool Space(ExprCall& c) {
  if (!AllNumber(c, 0, 1)) return c.TypeMismatch();
  int64_t n = ToInt(c.arg(0).number());
  if (n > static_cast<int64_t>(kExprMaxText)) return TooLong(c);
  std::string& out = c.SetText();
  if (n > 0) out.assign(static_cast<size_t>(n), ' ');
  return true;
}

bool Replicate(ExprCall& c) {
  if (!AllText(c, 0, 1) || !AllNumber(c, 1, 2)) return c.TypeMismatch();
  const std::string& s = c.arg(0).text();
  int64_t n = ToInt(c.arg(1).number());
  // Divides the limit instead of multiplying n by the size, so the check itself cannot overflow.
  // The empty() test before it prevents a division by zero.
  if (n > 0 && !s.empty() && static_cast<uint64_t>(n) > kExprMaxText / s.size()) return TooLong(c);
  std::string& out = c.SetText();
  // The empty text is tested in the loop condition because the limit check above skips it: a huge
  // n would otherwise spin through that many useless passes.
  for (int64_t i = 0; i < n && !s.empty(); ++i) out.append(s);
  return true;
}

// PADR / PADL / PADC(text, length [, fill]): cut or filled to the length.
bool Pad(ExprCall& c, char where) {
  if (!AllText(c, 0, 1) || !AllNumber(c, 1, 2) || !AllText(c, 2, 3)) return c.TypeMismatch();
  int64_t n = ToInt(c.arg(1).number());
  if (n > static_cast<int64_t>(kExprMaxText)) return TooLong(c);
  // Only the first character of fill is used; an empty fill counts as a blank.
  char fill = c.argc() > 2 && !c.arg(2).text().empty() ? c.arg(2).text()[0] : ' ';
  const std::string& s = c.arg(0).text();
  std::string& out = c.SetText();
  if (n <= 0) return true;
  size_t len = static_cast<size_t>(n);
  // A text that is too long keeps its left part in all three functions, PADL included.
  if (s.size() >= len) {
    out.assign(s, 0, len);
    return true;
  }
  size_t extra = len - s.size();
  // When the fill cannot be halved evenly, PADC puts the odd character on the right: "ABC" to
  // length 8 needs 5, of which 2 go left and 3 right.
  size_t left = where == 'L' ? extra : where == 'C' ? extra / 2 : 0;
  out.assign(left, fill);
  out.append(s);
  out.append(extra - left, fill);
  return true;
}
bool PadR(ExprCall& c) { return Pad(c, 'R'); }
bool PadL(ExprCall& c) { return Pad(c, 'L'); }
bool PadC(ExprCall& c) { return Pad(c, 'C'); }

// STRTRAN(text, search [, replace [, first [, count]]]): replaces the
// occurrences of search from the first-th on, count of them (all when not
// given); replace defaults to "".
bool StrTran(ExprCall& c) {
  if (!AllText(c, 0, 3) || !AllNumber(c, 3, 5)) return c.TypeMismatch();
  const std::string& s = c.arg(0).text();
  const std::string& search = c.arg(1).text();
  static const std::string kEmpty;
  const std::string& repl = c.argc() > 2 ? c.arg(2).text() : kEmpty;
  int64_t first = c.argc() > 3 ? ToInt(c.arg(3).number()) : 1;
  // Any negative count means no limit. A count of 0 stops the loop at the first hit, so the text
  // comes back unchanged.
  int64_t count = c.argc() > 4 ? ToInt(c.arg(4).number()) : -1;
  if (first < 1) first = 1;
  std::string& out = c.SetText();
  // Without this case the loop would not end by itself: an empty search is found at every position
  // and at would never advance.
  if (search.empty()) {
    out.assign(s);
    return true;
  }
  size_t at = 0;
  int64_t seen = 0, done = 0;
  // Copies the text piece by piece, each hit followed by either repl or the original search text.
  // STRTRAN("a-b-c-d", "-", "+", 2, 1) copies "a-" for the first hit, "b+" for the second, then
  // stops because done is 1, and the tail "c-d" is added below: "a-b+c-d".
  for (;;) {
    size_t hit = s.find(search, at);
    if (hit == std::string::npos || (count >= 0 && done >= count)) break;
    ++seen;
    if (out.size() + (hit - at) > kExprMaxText) return TooLong(c);
    out.append(s, at, hit - at);
    if (seen >= first) {
      if (out.size() + repl.size() > kExprMaxText) return TooLong(c);
      out.append(repl);
      ++done;
    } else {
      out.append(search);
    }
    // Continues behind the hit in the source text, so occurrences do not overlap and replaced text
    // is not searched again.
    at = hit + search.size();
  }
  if (out.size() + (s.size() - at) > kExprMaxText) return TooLong(c);
  out.append(s, at, std::string::npos);
  return true;
}

// The empty text gives 0. The unsigned cast makes bytes above 127 come out as 128 to 255 instead
// of negative where char is signed.
bool Asc(ExprCall& c) {
  if (!AllText(c, 0, 1)) return c.TypeMismatch();
  const std::string& s = c.arg(0).text();
  c.SetNumber(s.empty() ? 0.0 : static_cast<unsigned char>(s[0]), -1, 0);
  return true;
}

bool Chr(ExprCall& c) {
  if (!AllNumber(c, 0, 1)) return c.TypeMismatch();
  int64_t n = ToInt(c.arg(0).number());
  // Tested after truncation, so 255.9 is accepted as 255. CHR(0) is valid and gives a text of one
  // zero byte, not an empty one.
  if (n < 0 || n > 255) return c.Fail("Argument out of range in CHR()");
  c.SetText().assign(1, static_cast<char>(static_cast<unsigned char>(n)));
  return true;
}

// ISALPHA and the like look at the first character (plain ASCII classes).
bool FirstIs(ExprCall& c, bool (*test)(unsigned char)) {
  if (!AllText(c, 0, 1)) return c.TypeMismatch();
  const std::string& s = c.arg(0).text();
  // An empty text is false for every class.
  c.SetLogical(!s.empty() && test(static_cast<unsigned char>(s[0])));
  return true;
}
bool IsAlpha(ExprCall& c) {
  return FirstIs(c, [](unsigned char ch) { return IsUpperAscii(ch) || IsLowerAscii(ch); });
}
bool IsDigitFn(ExprCall& c) {
  return FirstIs(c, [](unsigned char ch) { return ch >= '0' && ch <= '9'; });
}
bool IsUpperFn(ExprCall& c) { return FirstIs(c, IsUpperAscii); }
bool IsLowerFn(ExprCall& c) { return FirstIs(c, IsLowerAscii); }

// ---- numbers ----

// STR(n [, length [, decimals]]).
bool Str(ExprCall& c) {
  if (!AllNumber(c, 0, 3)) return c.TypeMismatch();
  const Value& n = c.arg(0);
  if (c.argc() == 1) {
    FormatNumberDefault(n, &c.SetText());
    return true;
  }
  int64_t width = ToInt(c.arg(1).number());
  if (width < 1 || width > static_cast<int64_t>(kExprMaxText)) {
    return c.Fail("Length out of range in STR()");
  }
  int64_t decimals = c.argc() > 2 ? ToInt(c.arg(2).number()) : 0;
  // Unlike the length, decimals out of range are adjusted, not refused: STR(n, 5, 9) formats with
  // 5 decimals and a negative number of them counts as 0.
  decimals = std::clamp<int64_t>(decimals, 0, width);
  FormatNumber(n.number(), static_cast<int>(width), static_cast<int>(decimals), &c.SetText());
  return true;
}

bool Val(ExprCall& c) {
  if (!AllText(c, 0, 1)) return c.TypeMismatch();
  c.Set(ParseNumber(c.arg(0).text()));
  return true;
}

// Keeps the argument's number of decimals, whereas INT always reports 0.
bool Abs(ExprCall& c) {
  if (!AllNumber(c, 0, 1)) return c.TypeMismatch();
  c.SetNumber(std::fabs(c.arg(0).number()), -1, c.arg(0).decimals());
  return true;
}

bool Int(ExprCall& c) {
  if (!AllNumber(c, 0, 1)) return c.TypeMismatch();
  double t = std::trunc(c.arg(0).number());
  // Truncating -0.5 gives negative zero; this turns it into plain 0 so that no minus sign can
  // reach later formatting. The value does not pass through ToInt, so large numbers are not cut to
  // its limit.
  c.SetNumber(t == 0 ? 0.0 : t, -1, 0);
  return true;
}

bool Round(ExprCall& c) {
  if (!AllNumber(c, 0, 2)) return c.TypeMismatch();
  // Bounds the places so that the cast to int is exact. A negative d reaches RoundNumber
  // unchanged, but the result then reports 0 decimals; a positive d reports at most
  // kExprMaxDecimals.
  int64_t d = std::clamp<int64_t>(ToInt(c.arg(1).number()), -300, 300);
  c.SetNumber(RoundNumber(c.arg(0).number(), static_cast<int>(d)), -1,
              d > 0 ? static_cast<int>(std::min<int64_t>(d, kExprMaxDecimals)) : 0);
  return true;
}

// MOD(a, b) as the expression language has it: the result takes the sign
// of b.
bool Mod(ExprCall& c) {
  if (!AllNumber(c, 0, 2)) return c.TypeMismatch();
  double a = c.arg(0).number(), b = c.arg(1).number();
  if (b == 0) return c.Fail("Division by zero in MOD()");
  double r = std::fmod(a, b);
  // fmod gives the sign of a, so a remainder whose sign differs from b's is moved by one b:
  // MOD(-7, 3) goes from -1 to 2 and MOD(7, -3) from 1 to -2. A zero remainder is left alone,
  // otherwise MOD(-6, 3) would become 3.
  if (r != 0 && ((r < 0) != (b < 0))) r += b;
  c.SetNumber(r, -1, std::max(c.arg(0).decimals(), c.arg(1).decimals()));
  return true;
}

// MAX / MIN of two numbers, two dates or two texts.
bool Extreme(ExprCall& c, bool want_max) {
  const Value& a = c.arg(0);
  const Value& b = c.arg(1);
  // Mixed types are refused, not converted; two logical or two undefined values end in the default
  // case.
  if (a.type() != b.type()) return c.TypeMismatch();
  bool a_less;
  switch (a.type()) {
    case ValueType::kNumber:
      a_less = a.number() < b.number();
      break;
    case ValueType::kDate:
      a_less = a.day() < b.day();
      break;
    case ValueType::kText:
      a_less = a.text() < b.text();
      break;
    default:
      return c.TypeMismatch();
  }
  // MAX(3, 5) has a_less true and wants the maximum, so b is taken; MIN(3, 5) takes a. On a tie
  // MAX returns a and MIN returns b. The whole Value is passed on, not just the compared part.
  c.Set(a_less == want_max ? b : a);
  return true;
}
bool Max(ExprCall& c) { return Extreme(c, true); }
bool Min(ExprCall& c) { return Extreme(c, false); }

// ---- dates ----

bool NeedDate(ExprCall& c) { return c.argc() >= 1 && c.arg(0).is_date(); }

// Written digit by digit: DTOS is in most comparison keys.
bool Dtos(ExprCall& c) {
  if (!NeedDate(c)) return c.TypeMismatch();
  std::string& out = c.SetText();
  int32_t day = c.arg(0).day();
  // Eight blanks keep the width of a real date, so keys built from DTOS stay aligned, and blanks
  // sort before digits, which puts empty dates first.
  if (day <= 0) {
    out.assign(8, ' ');
    return true;
  }
  CivilDate d = CivilFromDay(day);
  int v[3] = {d.year, d.month, d.day};
  int width[3] = {4, 2, 2};
  out.resize(8);
  size_t at = 8;
  // Fills from the right, day then month then year, with a fixed number of digits for each part,
  // which supplies the leading zeros: 2024, 3, 5 is written as 05, 03, 2024 and reads "20240305".
  for (int k = 2; k >= 0; --k) {
    for (int i = 0; i < width[k]; ++i) {
      out[--at] = static_cast<char>('0' + v[k] % 10);
      v[k] /= 10;
    }
  }
  return true;
}

bool Dtoc(ExprCall& c) {
  if (!NeedDate(c)) return c.TypeMismatch();
  c.SetText().assign(DtocFromDay(c.arg(0).day()));
  return true;
}

// Reads up to MAX digits at s[*at]; false when there is none.
bool ReadNumber(std::string_view s, size_t* at, int max, int* out) {
  // *at is left on the first character not taken. Since max stops the reading, a third digit in a
  // month stays where Ctod expects a "/" and makes the date invalid.
  int v = 0, n = 0;
  while (*at < s.size() && n < max && s[*at] >= '0' && s[*at] <= '9') {
    v = v * 10 + (s[(*at)++] - '0');
    ++n;
  }
  *out = v;
  return n > 0;
}

// CTOD: month, day and year joined by "/" (MM/DD/YY, M/D/YY, MM/DD/YYYY),
// blanks around allowed; a year of one or two digits is 19YY. Anything else,
// or a date that does not exist, is the empty date.
bool Ctod(ExprCall& c) {
  if (!AllText(c, 0, 1)) return c.TypeMismatch();
  std::string_view s = c.arg(0).text();
  size_t at = s.find_first_not_of(' ');
  int m = 0, d = 0, y = 0;
  int32_t day = 0;
  // The steps rely on && running left to right, each one moving at. For "3/7/95", m is read at 0,
  // d at 2 and the year at 4. Blanks next to a "/" fail, as only those around the whole date are
  // skipped.
  if (at != std::string_view::npos && ReadNumber(s, &at, 2, &m) && at < s.size() && s[at] == '/' &&
      ReadNumber(s, &++at, 2, &d) && at < s.size() && s[at] == '/') {
    size_t year_at = ++at;
    if (ReadNumber(s, &at, 4, &y) && s.find_first_not_of(' ', at) == std::string_view::npos) {
      // Goes by the digits typed, not by the value: "95" becomes 1995, while "0095" stays year 95.
      if (at - year_at <= 2) y += 1900;
      day = DayFromCivil(y, m, d);
    }
  }
  c.SetDate(day);
  return true;
}

// Without a clock in the environment this is an error rather than an empty date; TIME and SECONDS
// behave the same way.
bool Date(ExprCall& c) {
  if (!c.env().clock) return c.Fail("DATE() has no clock");
  LocalTime t = c.env().clock->Now();
  c.SetDate(DayFromCivil(t.year, t.month, t.day));
  return true;
}

bool Time(ExprCall& c) {
  if (!c.env().clock) return c.Fail("TIME() has no clock");
  LocalTime t = c.env().clock->Now();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour % 100, t.minute % 100, t.second % 100);
  c.SetText().assign(buf);
  return true;
}

bool Seconds(ExprCall& c) {
  if (!c.env().clock) return c.Fail("SECONDS() has no clock");
  LocalTime t = c.env().clock->Now();
  // Seconds since midnight: 01:02:03 and 50 hundredths gives 3600 + 120 + 3 + 0.5 = 3723.5.
  // Dividing by 100.0 keeps the fraction, which integer division would lose.
  c.SetNumber(t.hour * 3600 + t.minute * 60 + t.second + t.centisecond / 100.0, -1, 2);
  return true;
}

bool DatePart(ExprCall& c, int which) {
  if (!NeedDate(c)) return c.TypeMismatch();
  CivilDate d = CivilFromDay(c.arg(0).day());
  int v = which == 0 ? d.year : which == 1 ? d.month : d.day;
  // The empty date has no parts, so YEAR, MONTH and DAY all give 0 for it, whatever CivilFromDay
  // made of the day number.
  c.SetNumber(c.arg(0).day() <= 0 ? 0 : v, -1, 0);
  return true;
}
bool Year(ExprCall& c) { return DatePart(c, 0); }
bool Month(ExprCall& c) { return DatePart(c, 1); }
bool Day(ExprCall& c) { return DatePart(c, 2); }

// Passes on DayOfWeek's number, which CDow reads as 1 for Sunday to 7 for Saturday.
bool Dow(ExprCall& c) {
  if (!NeedDate(c)) return c.TypeMismatch();
  c.SetNumber(DayOfWeek(c.arg(0).day()), -1, 0);
  return true;
}

bool CMonth(ExprCall& c) {
  static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};
  if (!NeedDate(c)) return c.TypeMismatch();
  std::string& out = c.SetText();
  // An empty date gets month 0, which fails the range test below and leaves the result an empty
  // text.
  int month = c.arg(0).day() > 0 ? CivilFromDay(c.arg(0).day()).month : 0;
  if (month >= 1 && month <= 12) out.assign(kMonths[month - 1]);
  return true;
}

bool CDow(ExprCall& c) {
  static const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                      "Thursday", "Friday", "Saturday"};
  if (!NeedDate(c)) return c.TypeMismatch();
  std::string& out = c.SetText();
  int dow = DayOfWeek(c.arg(0).day());
  // A number below 1 means there is no weekday to name; the result stays empty and the table is
  // not indexed with -1.
  if (dow >= 1) out.assign(kDays[dow - 1]);
  return true;
}

// ---- any type, records ----

bool Empty(ExprCall& c) {
  const Value& v = c.arg(0);
  // Stays true for an undefined value, whose case below changes nothing.
  bool empty = true;
  switch (v.type()) {
    case ValueType::kText:
      // Tabs and line ends count as empty here although the trim functions keep them, so a text
      // can be EMPTY() and still have a length after ALLTRIM().
      empty = v.text().find_first_not_of(" \t\r\n") == std::string::npos;
      break;
    case ValueType::kNumber:
      empty = v.number() == 0;
      break;
    case ValueType::kDate:
      empty = v.day() == 0;
      break;
    case ValueType::kLogical:
      empty = !v.logical();
      break;
    case ValueType::kUndefined:
      break;
  }
  c.SetLogical(empty);
  return true;
}

// With no record source in the environment DELETED() is false and RECNO() is 0, not an error, so
// expressions can be evaluated without a table.
bool Deleted(ExprCall& c) {
  c.SetLogical(c.env().data && c.env().data->Deleted());
  return true;
}

bool RecNo(ExprCall& c) {
  c.SetNumber(c.env().data ? static_cast<double>(c.env().data->RecNo()) : 0.0, -1, 0);
  return true;
}

bool Type(ExprCall& c) {
  if (!AllText(c, 0, 1)) return c.TypeMismatch();
  // Passes the call's environment and nesting along, so the text is examined in the same setting
  // as the expression around it.
  c.SetText().assign(TypeOfText(c.arg(0).text(), c.env(), c.nesting()));
  return true;
}

bool ValType(ExprCall& c) {
  // The enumerator's own value is the type letter returned, so changing the values of ValueType
  // changes what programs see. Any argument is accepted, undefined ones included.
  c.SetText().assign(1, static_cast<char>(c.arg(0).type()));
  return true;
}

// Sorted by name for the abbreviation search.
const Builtin kBuiltins[] = {
    {"ABS", 1, 1, Abs},           {"ALLTRIM", 1, 1, AllTrim},
    {"ASC", 1, 1, Asc},           {"AT", 2, 2, At},
    {"CDOW", 1, 1, CDow},         {"CHR", 1, 1, Chr},
    {"CMONTH", 1, 1, CMonth},     {"CTOD", 1, 1, Ctod},
    {"DATE", 0, 0, Date},         {"DAY", 1, 1, Day},
    {"DELETED", 0, 0, Deleted},   {"DOW", 1, 1, Dow},
    {"DTOC", 1, 1, Dtoc},         {"DTOS", 1, 1, Dtos},
    {"EMPTY", 1, 1, Empty},       {"INT", 1, 1, Int},
    {"ISALPHA", 1, 1, IsAlpha},   {"ISDIGIT", 1, 1, IsDigitFn},
    {"ISLOWER", 1, 1, IsLowerFn}, {"ISUPPER", 1, 1, IsUpperFn},
    {"LEFT", 2, 2, Left},         {"LEN", 1, 1, Len},
    {"LOWER", 1, 1, Lower},       {"LTRIM", 1, 1, LTrim},
    {"MAX", 2, 2, Max},           {"MIN", 2, 2, Min},
    {"MOD", 2, 2, Mod},           {"MONTH", 1, 1, Month},
    {"PADC", 2, 3, PadC},         {"PADL", 2, 3, PadL},
    {"PADR", 2, 3, PadR},         {"RAT", 2, 2, Rat},
    {"RECNO", 0, 0, RecNo},       {"REPLICATE", 2, 2, Replicate},
    {"RIGHT", 2, 2, Right},       {"ROUND", 2, 2, Round},
    {"RTRIM", 1, 1, RTrim},       {"SECONDS", 0, 0, Seconds},
    {"SPACE", 1, 1, Space},       {"STR", 1, 3, Str},
    {"STRTRAN", 2, 5, StrTran},   {"SUBSTR", 2, 3, Substr},
    {"TIME", 0, 0, Time},         {"TRIM", 1, 1, RTrim},
    {"TYPE", 1, 1, Type},         {"UPPER", 1, 1, Upper},
    {"VAL", 1, 1, Val},           {"VALTYPE", 1, 1, ValType},
    {"YEAR", 1, 1, Year},
};

}  // namespace

// Tries the exact name first, which lets "STR" be found although STRTRAN begins with it. Otherwise
// a name of four or more letters may abbreviate one entry: "SUBS" finds SUBSTR, "SUB" finds
// nothing. The comparison is case-sensitive, so the name must arrive in upper case. The pointer
// returned refers to the static table and stays valid; nullptr means unknown or ambiguous.
const Builtin* FindBuiltin(std::string_view name) {
  for (const Builtin& b : kBuiltins) {
    if (name == b.name) return &b;
  }
  if (name.size() < 4) return nullptr;
  const Builtin* found = nullptr;
  for (const Builtin& b : kBuiltins) {
    std::string_view full(b.name);
    // A name longer than the entry cannot match, because substr() then yields just the shorter
    // full name: "UPPERX" does not find UPPER.
    if (full.substr(0, name.size()) == name) {
      // No two names in the table share their first four letters at present, so this takes effect
      // only when an added entry does.
      if (found) return nullptr;  // more than one
      found = &b;
    }
  }
  return found;
}

}  // namespace twin::expr_internal
