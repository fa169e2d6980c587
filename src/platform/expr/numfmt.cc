#include "platform/expr/numfmt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace twin {
namespace {

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double Pow10(int e) { return e < 23 ? kPow10[e] : std::pow(10.0, e); }

// SCALED (>= 0) rounded to a whole number, halves up. Doubles seldom hold a
// decimal half exactly (1.005 * 100 is 100.49999...), so a value within a
// hair of a half is decided on its first 15 significant digits, the digits
// it was written with.
double RoundScaled(double scaled) {
  double whole = std::floor(scaled);
  double frac = scaled - whole;
  if (std::fabs(frac - 0.5) > 1e-7 || scaled >= 1e15) return frac >= 0.5 ? whole + 1 : whole;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.14e", scaled);  // d.dddddddddddddde+XX
  const char* e = std::strchr(buf, 'e');
  if (!e || buf[1] != '.') return frac >= 0.5 ? whole + 1 : whole;
  int exponent = std::atoi(e + 1);
  // Index of the first digit after the decimal point among the 15 digits.
  int first = exponent + 1;
  if (first < 0 || first >= 15) return whole;
  char digit = first == 0 ? buf[0] : buf[first + 1];
  return digit >= '5' ? whole + 1 : whole;
}

// The common case without printf: N (already rounded to DECIMALS places)
// whose digits fit in 17. False when it does not apply.
bool FastFixed(double n, int decimals, std::string* out) {
  if (decimals > 15) return false;
  double scaled = std::fabs(n) * kPow10[decimals];
  if (!(scaled < 1e17)) return false;
  uint64_t u = static_cast<uint64_t>(std::llround(scaled));
  char digits[24];
  int len = 0;
  do {
    digits[len++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  bool negative = n < 0 && !(len == 1 && digits[0] == '0');
  while (len <= decimals) digits[len++] = '0';  // at least one digit before the point
  out->clear();
  if (negative) out->push_back('-');
  for (int i = len - 1; i >= 0; --i) {
    if (i == decimals - 1) out->push_back('.');
    out->push_back(digits[i]);
  }
  return true;
}

// Writes N (already rounded) with DECIMALS places into *out.
void PrintFixed(double n, int decimals, std::string* out) {
  if (FastFixed(n, decimals, out)) return;
  char buf[128];
  int len = std::snprintf(buf, sizeof buf, "%.*f", decimals, n);
  if (len < 0) {
    out->clear();
    return;
  }
  if (static_cast<size_t>(len) < sizeof buf) {
    out->assign(buf, static_cast<size_t>(len));
    return;
  }
  out->resize(static_cast<size_t>(len) + 1);
  std::snprintf(out->data(), out->size(), "%.*f", decimals, n);
  out->resize(static_cast<size_t>(len));
}

}  // namespace

double RoundNumber(double n, int decimals) {
  if (!std::isfinite(n)) return n;
  if (decimals > 300) return n;
  if (decimals < -300) return 0.0;
  double p = Pow10(std::abs(decimals));
  double a = std::fabs(n);
  double scaled = decimals >= 0 ? a * p : a / p;
  if (!std::isfinite(scaled) || scaled >= 4503599627370496.0) return n;  // no fraction left
  double r = RoundScaled(scaled);
  r = decimals >= 0 ? r / p : r * p;
  if (r == 0.0) return 0.0;  // never a negative zero
  return n < 0 ? -r : r;
}

void FormatNumber(double n, int width, int decimals, std::string* out) {
  out->clear();
  if (width < 1) return;
  if (!std::isfinite(n)) {
    out->assign(static_cast<size_t>(width), '*');
    return;
  }
  if (decimals < 0) decimals = 0;
  // "0." and the decimals must fit at the least.
  if (decimals > width - 2) decimals = width > 2 ? width - 2 : 0;
  for (int d = decimals; d >= 0; --d) {
    PrintFixed(RoundNumber(n, d), d, out);
    if (out->size() <= static_cast<size_t>(width)) {
      out->insert(0, static_cast<size_t>(width) - out->size(), ' ');
      return;
    }
  }
  out->assign(static_cast<size_t>(width), '*');
}

std::string FormatNumber(double n, int width, int decimals) {
  std::string s;
  FormatNumber(n, width, decimals, &s);
  return s;
}

void FormatNumberDefault(const Value& v, std::string* out) {
  int decimals = v.decimals() > 0 ? v.decimals() : 0;
  if (v.width() > 0) {
    FormatNumber(v.number(), v.width(), decimals, out);
  } else {
    FormatNumber(v.number(), kStrDefaultWidth, decimals, out);
  }
}

Value ParseNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string digits;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) digits += text[i++];
  bool any = false, point = false;
  int decimals = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      any = true;
      digits += c;
      if (point) ++decimals;
    } else if (c == '.' && !point) {
      point = true;
      digits += c;
    } else {
      break;
    }
  }
  if (!any) return Value::Number(0.0, -1, decimals);
  double n = std::strtod(digits.c_str(), nullptr);
  if (n == 0.0) n = 0.0;
  return Value::Number(n, -1, std::min(decimals, 15));
}

std::string DEC2HEX(double number) {
  double whole = std::trunc(number);
  uint32_t value = 0;
  if (std::isfinite(whole)) {
    double m = std::fmod(whole, 4294967296.0);
    if (m < 0) m += 4294967296.0;
    value = static_cast<uint32_t>(m);
  }
  bool short_form = whole >= 0 && whole < 65536;
  char buf[16];
  std::snprintf(buf, sizeof buf, short_form ? "%04X" : "%08X", static_cast<unsigned>(value));
  return std::string(buf) + "H";
}

}  // namespace twin
