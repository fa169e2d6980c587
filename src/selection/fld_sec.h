// Field selection: the screen on which the user marks the fields of the data
// table that identify a record. It lists the usable fields from the
// field-designation table (FLDS_DAT), shows as the user goes how long the
// comparison index's key expression and key become, refuses an expression
// that is too long, checks that the current drive has room for the index and
// then stores the picks with a default check design: every picked field is
// compared on its first characters, at most four, and the duplicate levels
// are set from the total number of checks.
#ifndef TWIN_SELECTION_FLD_SEC_H_
#define TWIN_SELECTION_FLD_SEC_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "dialogs/pick_list.h"

namespace twin {

// The key expression estimate with no field picked, and the longest one the
// index takes.
inline constexpr int kEmptyExprLen = 25;
inline constexpr int kMaxExprLen = 256;
// Longest index key that is accepted without asking.
inline constexpr int kKeyLenLimit = 225;
// Checks a newly picked field is given at most.
inline constexpr int kDefaultChecks = 4;
// The mark in front of a picked field's line: character 251 and a blank.
inline constexpr std::string_view kPickMark = "\xFB ";

// The working values of one visit to the screen.
struct FieldPicks {
  int nbrflds = 0;                   // NBRFLDS: records of FLDS_DAT
  std::vector<std::string> fldname;  // FLDNAME: display lines, the mark in front when picked
  std::vector<std::string> fldtype;  // FLDTYPE
  std::vector<int> fldlen;           // FLDLEN
  std::vector<bool> pick;            // PICK
  int nbrpick = 0;                   // NBRPICK
  int exprlen = kEmptyExprLen;       // EXPRLEN: estimated key expression length
  int keylen = 0;                    // KEYLEN: sum of the picked fields' widths
  int totchks = 0;                   // TOTCHKS: summed when the picks are stored
  PickState list{1, 0};              // ELEMENT and OLD_POS of the pick list
};

// What a field's piece adds to the key expression beyond its name, the "+"
// that joins it to the next piece included: "C" 1, "D" 7, "N" 6, "L" 14;
// any other type 0.
int KeyOverhead(std::string_view field_type);

// The running totals of the picked fields: the expression estimate, the key
// length and the field-list text ("NAME, CITY, ").
struct KeyMeasure {
  int exprlen = kEmptyExprLen;
  int keylen = 0;
  std::string field_list;
};
KeyMeasure MeasureKey(const FieldPicks& picks);

// Reads FLDS_DAT into the working values (the lines of picked fields get
// the mark and are counted).
FieldPicks LoadFieldPicks(App& app);

// Marks or unmarks field n (1-based) of the list.
void TogglePick(FieldPicks& picks, int n);

// SAYDLIST: recomputes EXPRLEN and KEYLEN, writes the field list (rows 22
// and 23) and both lengths, and warns when the expression has become too
// long (the pick stays).
void SAYDLIST(App& app, FieldPicks& picks);

// The estimated size in kilobytes of the index over `records` keys of
// `keylen` characters (SAVG). For keys so long that not even one fits in
// half a page (331 characters and more) the fewest keys per page is taken
// as 1, or the estimate counts their bytes with the same slack (a page
// holds two thirds of its bytes on average) when that gives more.
int64_t IndexKilobytes(uint32_t records, int keylen);

// Whether a pick whose index expression is `exprlen` and whose key is
// `keylen` characters long may be taken: an expression over 256 is
// refused with a message, a key over 225 asks "Try it anyway?". False
// sends the user back to the pick.
bool KeyLimitsAllow(App& app, int exprlen, int keylen);

// SPACE_CHEC: true when the current drive has more free space than the
// index over the data table (CHK_FILE) with keys of `keylen` characters
// needs; otherwise tells the user how much is needed and returns false.
bool SPACE_CHEC(App& app, int keylen);

// FLD_SEC: the screen. Returns at once at progress level 1 or 8. Esc, or F10
// with no field picked, stores nothing and sets level 2; too little room
// for the index stores nothing and sets level 8; otherwise the picks and
// their default design are stored and the level becomes 5.
void FLD_SEC(App& app);

}  // namespace twin

#endif  // TWIN_SELECTION_FLD_SEC_H_
