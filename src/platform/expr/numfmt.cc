#include "platform/expr/numfmt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace twin {
namespace {

// Doubles seldom hold a decimal half exactly (1.005 is 1.00499999...); a
// nudge of a few units in the last place rounds it the way it was written.
constexpr double kHalfNudge = 1.0 / (1LL << 44);

// Writes N (already rounded) with DECIMALS places into *out.
void PrintFixed(double n, int decimals, std::string* out) {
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
  double p = std::pow(10.0, std::abs(decimals));
  double a = std::fabs(n);
  double scaled = decimals >= 0 ? a * p : a / p;
  if (!std::isfinite(scaled) || scaled >= 4503599627370496.0) return n;  // no fraction left
  double r = std::floor(scaled + 0.5 + scaled * kHalfNudge);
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

}  // namespace twin
