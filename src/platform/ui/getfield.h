// Input fields of the run time (@ ... GET with PICTURE and VALID) and the
// READ that edits a list of them as one form.
//
// A field is bound to a variable through a getter and a setter (helpers below
// bind a Value, an int, a bool or a std::string). The variable's type decides
// the kind of field: text, number, date or logical.
//
// PICTURE: an optional function part, "@" and function letters up to the
// first blank, then an optional template.
//   Functions: K  the first typed character clears the field;
//              !  letters are upper-cased;
//              S<n>  a text wider than n is shown and scrolled in n columns.
//              Other function letters are accepted and have no effect.
//   Template, one character per position:
//              9  a digit (in a number also a blank or a sign);
//              #  a digit, blank or sign;
//              A  a letter;  N  a letter or digit;  X  any character;
//              !  any character, upper-cased;
//              Y  Y or N (a logical shows Y/N; typed y/n are upper-cased);
//              L  T, F, Y or N;
//              in a number "." is the decimal point;
//              any other character of a text template is shown and kept in
//              the value as it stands; the cursor passes over it.
//   Examples: "@K!S48", "@! Y", "@K 999999", "@K !!!!!!!!!!!!", "999".
//
// Widths: a text field is as wide as its template, else as its variable.
// An edited text is as long as the template, or keeps the variable's length
// when that is longer (blanks after the template's positions). A number is as
// wide as its template (decimals = positions after "."), else as the width
// and decimals the number carries, else 10 columns with no decimals for a
// whole number and 2 otherwise; it is shown right-aligned, rounded half away
// from zero, and as asterisks when it does not fit; an edited number keeps
// the width and decimals it carried. A date is "MM/DD/YY"; two typed digits
// of year stay in the century of the date the field held (the 1900s for an
// empty date). A logical is one column, T/F, or Y/N with the "Y" template.
//
// READ, keys in a field:
//   Enter, Down, Tab        next field; on the last field the READ ends;
//   Up                      previous field (stays on the first);
//   PgDn, PgUp, Ctrl+W (23) end the READ;
//   Esc                     abandons the field being edited: its variable
//                           gets back the value it had when the cursor came
//                           into the field, its VALID is not run, and the
//                           READ ends; values accepted in other fields stay;
//   Left, Right, Home, End  move in the field (Home first position, End after
//                           the last non-blank character);
//   Backspace, Del          delete left of / under the cursor;
//   Ins                     toggles insert mode (kept across READs, as the
//                           run time's insert setting); the cursor takes
//                           Ui::insert_shape in insert mode and the shape it
//                           had when the READ began otherwise;
//   a character             typed at the cursor if the position takes it.
//   A number takes "." as a jump to its decimals: the digits typed so far are
//   right-aligned before the point.
// Typing into the last position of a field moves to the next field, or ends
// the READ on the last one (the run time with CONFIRM off); the typed
// character is then the READ's last key. Every exit except Esc first puts the
// typed value into the variable (only when the field was changed) and runs
// VALID, which sees the new value; a false answer keeps the cursor in the
// field. A date that is not a valid date is refused in the same way (with a
// bell); an all-blank date is the empty date. All waits go through
// Keyboard::WaitKey, so hot keys (F2) work in every field. When the READ ends,
// LASTKEY is the key that ended it.
//
// Colours are taken from the current colour setting when the READ begins:
// fields are drawn in the unselected colour, the field being edited in the
// enhanced colour.
#ifndef TWIN_PLATFORM_UI_GETFIELD_H_
#define TWIN_PLATFORM_UI_GETFIELD_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.h"
#include "platform/ui/ui.h"

namespace twin {

// A PICTURE taken apart.
struct Picture {
  bool clear_on_first_key = false;  // @K
  bool upper = false;               // @!
  int scroll_width = 0;             // @S<n>; 0 when not given
  std::string tmpl;                 // the template; "" when none
};
Picture ParsePicture(std::string_view picture);

// One input field.
struct GetField {
  int row = 0;
  int col = 0;
  // The variable's name as the program spells it, and its element number
  // (1-based) when it is an array element, else 0. GetVar() reports them.
  std::string name;
  int index = 0;
  std::string picture;
  std::function<Value()> get;
  std::function<void(const Value&)> set;
  // VALID: runs with the typed value already in the variable; false keeps
  // the cursor in the field. Empty: every value is accepted.
  std::function<bool()> valid;
};

// Fields bound to a variable that outlives the READ.
GetField GetValue(int row, int col, std::string name, Value* var, std::string picture = "",
                  std::function<bool()> valid = {});
// A whole number; shown in the picture's width or in 10 columns.
GetField GetInt(int row, int col, std::string name, int* var, std::string picture = "",
                std::function<bool()> valid = {});
GetField GetBool(int row, int col, std::string name, bool* var, std::string picture = "",
                 std::function<bool()> valid = {});
GetField GetText(int row, int col, std::string name, std::string* var, std::string picture = "",
                 std::function<bool()> valid = {});

// The text a field shows for its variable's current value (the whole edit
// buffer; a scrolling field shows its first columns of it).
std::string FieldText(const GetField& field);

// Draws a field with its variable's current value in the unselected colour
// of the current setting (@ ... GET before the READ).
void DrawField(Ui& ui, const GetField& field);

struct ReadResult {
  int last_key = 0;      // the key that ended the READ
  bool updated = false;  // some field's variable was given a typed value
};

struct ReadState;

// What SaveGets() hands back: the READ in progress at that moment, to be
// put back in force by RestGets(). Holds no ownership of the READ.
class SavedGets {
 public:
  SavedGets() = default;

 private:
  friend class GetEngine;
  std::weak_ptr<ReadState> state_;
};

// The READ engine. The program keeps one for the session and hands it to
// the code that edits forms; VALID callbacks reach it to ask for the field
// being edited, to keep the form across a nested READ and to redraw it.
//
//   GetEngine gets;
//   std::vector<GetField> form = {
//       GetInt(7, 43, "OEXACT_LO", &exact_lo, "@K 999999", [&] { return ValDSets(gets); }),
//       ...};
//   ReadResult r = gets.Read(ui, std::move(form));
//
// A READ started while another is in progress (from a VALID) is a READ of
// its own; when it ends, the one before is in force again.
class GetEngine {
 public:
  GetEngine() = default;
  GetEngine(const GetEngine&) = delete;
  GetEngine& operator=(const GetEngine&) = delete;

  // Draws the fields and edits them as one form; returns when the READ ends.
  // An empty list returns at once with LASTKEY as it was. `finish_keys` are
  // keys that end this READ as PgDn does (typed value taken, VALID run), for
  // a form whose screen names another finishing key, such as F10.
  ReadResult Read(Ui& ui, std::vector<GetField> fields, std::vector<int> finish_keys = {});

  // N_GETVAR: the name of the variable of the field being edited, with "[",
  // its element number and "]" for an array element; "" when no READ is in
  // force.
  std::string GetVar() const;

  // N_SAVEGETS: the READ in force, which is then no longer in force, so that
  // another READ can run and GetVar/Reget do not touch the saved one.
  SavedGets SaveGets();
  // N_RESTGETS: puts a saved READ back in force. True when it did; false when
  // that READ has already ended (nothing changes then).
  bool RestGets(const SavedGets& saved);

  // N_REGET: redraws every field of the READ in force with its variable's
  // current value; the field being edited takes that value into its edit
  // buffer too. Nothing happens when no READ is in force.
  void Reget();

  bool insert_mode() const { return insert_; }
  void set_insert_mode(bool on) { insert_ = on; }
  // True while a READ is in force.
  bool reading() const { return current_ != nullptr; }

 private:
  friend struct ReadState;
  std::shared_ptr<ReadState> current_;
  bool insert_ = false;
};

}  // namespace twin

#endif  // TWIN_PLATFORM_UI_GETFIELD_H_
