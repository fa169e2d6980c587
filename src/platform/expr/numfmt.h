// Numbers as the run time writes and reads them: STR(), ROUND() and VAL(),
// and the kit's DEC2HEX.
#ifndef TWIN_PLATFORM_EXPR_NUMFMT_H_
#define TWIN_PLATFORM_EXPR_NUMFMT_H_

#include <string>
#include <string_view>

#include "platform/core/value.h"

namespace twin {

// Width STR() gives a number that does not come from a field.
inline constexpr int kStrDefaultWidth = 10;

// N rounded to DECIMALS places, halves away from zero (DECIMALS may be
// negative: ROUND(1250, -2) is 1300).
double RoundNumber(double n, int decimals);

// STR(n, width, decimals) into *out: the number rounded to DECIMALS places,
// right-aligned in WIDTH characters. When it does not fit, fewer decimals
// are shown; when even the whole part does not fit, WIDTH asterisks. WIDTH
// must be at least 1.
void FormatNumber(double n, int width, int decimals, std::string* out);
std::string FormatNumber(double n, int width, int decimals);

// STR(n) without a length: a number read from a numeric field keeps the
// field's width and decimals; any other number gets width 10 and the
// decimals it carries (0 when unknown).
void FormatNumberDefault(const Value& v, std::string* out);

// VAL(text): leading blanks, an optional sign, digits and one decimal point,
// up to the first other character; 0 when there are no digits. The result
// remembers how many decimals the text had.
Value ParseNumber(std::string_view text);

// DEC2HEX: upper-case hexadecimal and "H"; four digits below 65536, else
// eight. The whole part is taken; a negative number or one of 2^32 or more
// is taken modulo 2^32 (as a 32-bit register holds it), which gives eight
// digits.
std::string DEC2HEX(double number);

}  // namespace twin

#endif  // TWIN_PLATFORM_EXPR_NUMFMT_H_
