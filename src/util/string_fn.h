// The program's string and array functions, callable like built-in
// functions of the expression language (the index key of a check run calls
// _UPPER and UNTRIM). None changes its arguments; each returns a new value.
//
// A blank is the space character (32) only. Counts are whole numbers; a
// negative count of LEFT and RIGHT counts as larger than any text (the
// run time reads counts as 16-bit values), while UNTRIM takes a negative
// width as 0. Arrays are 1-based in the language and held here as a vector
// of their declared size; an element that was never given a value is an
// undefined Value.
#ifndef TWIN_UTIL_STRING_FN_H_
#define TWIN_UTIL_STRING_FN_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.h"

namespace twin {

// The largest text the run time holds; UNTRIM never makes a longer one.
inline constexpr int64_t kMaxTextLength = 65535;

// The text without its leading and trailing blanks; blanks inside stay.
std::string ALLTRIM(std::string_view text);
// The run time's TRIM: the text without its trailing blanks.
std::string TRIM(std::string_view text);
// The length of ALLTRIM(text).
int ALLTRIMLEN(std::string_view text);
// The text in at most width characters, for a box it must not run out of:
// as it stands when it fits, else its beginning, "..." and its end (the end
// longer, since a path's file name stands there). Width at least 5.
std::string FitWidth(std::string_view text, size_t width);
// The text in at most width characters: as it stands when it fits, else
// "..." and its end (a name whose end tells it apart). Width at least 4.
std::string FitEnd(std::string_view text, size_t width);
// The text in at most width characters: as it stands when it fits, else
// its beginning with "~" as the last character, as a list marks a line it
// cuts. Width at least 1.
std::string FitCut(std::string_view text, size_t width);
// The first / last count characters; the whole text when count is at least
// its length or negative; "" for 0.
std::string LEFT(std::string_view text, int64_t count);
std::string RIGHT(std::string_view text, int64_t count);
// Exactly width characters: the text cut, or padded on the right with the
// pad character: the first character of pad, or a blank when pad is absent,
// empty or begins with NUL. A negative width is 0; a width above
// kMaxTextLength is kMaxTextLength.
std::string UNTRIM(std::string_view text, int64_t width,
                   std::optional<std::string_view> pad = std::nullopt);
// The text with its leading / trailing blanks replaced by the first
// character of pad; unchanged when the text or pad is empty.
std::string LEADCHAR(std::string_view text, std::string_view pad);
std::string TRAILCHAR(std::string_view text, std::string_view pad);
// The letters a-z made capital; every other byte stays (also the letters of
// code page 437 above 127).
std::string _UPPER(std::string_view text);
// A date written out: "March 5, 1991". Takes a Value date; the empty date
// (or a value that is not a date) gives "".
std::string DTOW(const Value& date);
// DTOW of a day number (0, the empty date, gives "").
std::string DTOW(int32_t day);

// The number of elements that hold a value of any type.
int ALEN(const std::vector<Value>& array);
// The length of the longest text element, each counted up to its first NUL
// byte; elements that are not texts count 0.
int AMAXSTRLEN(const std::vector<Value>& array);
// The sum of the numeric elements; others add 0.
double ATOTAL(const std::vector<Value>& array);
// ATOTAL divided by the declared size (unset and non-numeric elements
// count); 0 for an empty array or a sum of 0.
double AAVERAGE(const std::vector<Value>& array);

// AINS: moves the elements from position pos (1-based) one place down,
// dropping the last, and makes element pos unset. The size stays; a
// position outside 1..size changes nothing.
void AINS(std::vector<Value>* array, int64_t pos);
// RAT: the 1-based position of the last occurrence of search in text; 0
// when it does not occur or search is empty.
int RAT(std::string_view search, std::string_view text);

}  // namespace twin

#endif  // TWIN_UTIL_STRING_FN_H_
