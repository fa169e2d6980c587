/*
 * Trims, cuts, pads and searches text, writes dates in words, and computes over arrays of Value.
 * The text functions take views and return new strings, so the caller's text stays unchanged; of
 * the array functions only AINS alters its argument. Positions given and returned count from 1,
 * with 0 as "not found".
 */
#include "util/string_fn.h"

#include <cstring>

#include "platform/core/date.h"
#include "platform/core/trim.h"

namespace twin {
namespace {

constexpr const char* kMonths[12] = {"January",   "February", "March",    "April",
                                     "May",       "June",     "July",     "August",
                                     "September", "October",  "November", "December"};

}  // namespace

std::string ALLTRIM(std::string_view text) { return std::string(TrimBlanks(text)); }

std::string TRIM(std::string_view text) { return std::string(TrimBlanks(text, TrimEnds::kRight)); }

// Keeps the end of the text: "ABCDEFGHIJ" in width 8 gives "...FGHIJ".
std::string FitEnd(std::string_view text, size_t width) {
  if (text.size() <= width) return std::string(text);
  return "..." + std::string(text.substr(text.size() - (width - 3)));
}

// "ABCDEF" in width 4 gives "ABC~". Width 0 is raised to 1 because width - 1 would wrap round.
std::string FitCut(std::string_view text, size_t width) {
  if (width < 1) width = 1;
  if (text.size() <= width) return std::string(text);
  return std::string(text.substr(0, width - 1)) + '~';
}

// A third of the room goes to the head and the rest to the tail: in width 12, 9 characters are
// kept, 3 in front and 6 behind the dots.
std::string FitWidth(std::string_view text, size_t width) {
  if (width < 5) width = 5;
  if (text.size() <= width) return std::string(text);
  const size_t keep = width - 3;
  const size_t head = keep / 3;
  return std::string(text.substr(0, head)) + "..." +
         std::string(text.substr(text.size() - (keep - head)));
}

int ALLTRIMLEN(std::string_view text) { return static_cast<int>(TrimBlanks(text).size()); }

std::string LEFT(std::string_view text, int64_t count) {
  // A negative count returns the whole text, not an empty one; testing it first makes the unsigned
  // comparison valid.
  if (count < 0 || static_cast<uint64_t>(count) >= text.size()) return std::string(text);
  return std::string(text.substr(0, static_cast<size_t>(count)));
}

std::string RIGHT(std::string_view text, int64_t count) {
  if (count < 0 || static_cast<uint64_t>(count) >= text.size()) return std::string(text);
  return std::string(text.substr(text.size() - static_cast<size_t>(count)));
}

// "SALES" to width 8 with pad "." gives "SALES...", to width 3 "SAL". Only the pad's first
// character counts, and the cap limits what resize can allocate.
std::string UNTRIM(std::string_view text, int64_t width, std::optional<std::string_view> pad) {
  char fill = ' ';
  if (pad && !pad->empty() && (*pad)[0] != '\0') fill = (*pad)[0];
  if (width < 0) width = 0;
  if (width > kMaxTextLength) width = kMaxTextLength;
  size_t w = static_cast<size_t>(width);
  std::string out(text.substr(0, w < text.size() ? w : text.size()));
  out.resize(w, fill);
  return out;
}

std::string LEADCHAR(std::string_view text, std::string_view pad) {
  std::string out(text);
  if (out.empty() || pad.empty()) return out;
  // "  42" with pad "0" becomes "0042"; the length stays the same, and an all-blank text is
  // replaced entirely.
  for (char& c : out) {
    if (c != ' ') break;
    c = pad[0];
  }
  return out;
}

std::string TRAILCHAR(std::string_view text, std::string_view pad) {
  std::string out(text);
  if (out.empty() || pad.empty()) return out;
  // i stays one above the cell tested, so the unsigned index cannot pass below zero.
  for (size_t i = out.size(); i > 0 && out[i - 1] == ' '; --i) out[i - 1] = pad[0];
  return out;
}

std::string _UPPER(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

std::string DTOW(int32_t day) {
  if (day == 0) return "";
  CivilDate d = CivilFromDay(day);
  // Keeps the index into kMonths within 0 to 11.
  if (d.month < 1 || d.month > 12) return "";
  std::string out = kMonths[d.month - 1];
  out += ' ';
  out += std::to_string(d.day);
  out += ", ";
  // Four year digits, as the date's eight-character form holds them.
  std::string year = std::to_string(d.year);
  if (year.size() < 4) year.insert(0, 4 - year.size(), '0');
  out += year;
  return out;
}

std::string DTOW(const Value& date) { return date.is_date() ? DTOW(date.day()) : std::string(); }

int ALEN(const std::vector<Value>& array) {
  int n = 0;
  for (const Value& v : array) {
    if (!v.is_undefined()) ++n;
  }
  return n;
}

int AMAXSTRLEN(const std::vector<Value>& array) {
  size_t longest = 0;
  for (const Value& v : array) {
    if (!v.is_text()) continue;
    // Text counts only up to its first NUL, so "AB", NUL, "CD" has length 2.
    size_t len = v.text().find('\0');
    if (len == std::string::npos) len = v.text().size();
    if (len > longest) longest = len;
  }
  return static_cast<int>(longest);
}

double ATOTAL(const std::vector<Value>& array) {
  double sum = 0.0;
  for (const Value& v : array) sum += v.number();
  return sum;
}

double AAVERAGE(const std::vector<Value>& array) {
  if (array.empty()) return 0.0;
  double sum = ATOTAL(array);
  if (sum == 0.0) return 0.0;
  // Divides by the full array size, not by ALEN, so undefined elements count too.
  return sum / static_cast<double>(array.size());
}

void AINS(std::vector<Value>* array, int64_t pos) {
  if (pos < 1 || static_cast<uint64_t>(pos) > array->size()) return;
  size_t i = static_cast<size_t>(pos - 1);
  // Inserting at 2 in A, B, C, D gives A, a new Value, B, C: the size stays and the last element
  // drops out. Going from the end down moves each element before its place is overwritten.
  for (size_t k = array->size() - 1; k > i; --k) (*array)[k] = std::move((*array)[k - 1]);
  (*array)[i] = Value();
}

int RAT(std::string_view search, std::string_view text) {
  // rfind would match an empty search at the end of the text, so that case is answered first. "AB"
  // in "ABCAB" gives 4.
  if (search.empty() || search.size() > text.size()) return 0;
  size_t at = text.rfind(search);
  return at == std::string_view::npos ? 0 : static_cast<int>(at + 1);
}

}  // namespace twin
