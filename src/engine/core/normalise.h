// Normalising field values for a check run: the comparison key of the
// temporary index and the compared part of each picked field.
//
// Everything here is pure: texts and values in, texts out. The functions
// that run once per record (the key, the compared parts) write into a
// caller's std::string, which keeps its capacity from one record to the
// next, so a loop over millions of records does not touch the heap once the
// buffers have grown.
//
// Texts are code page 437 bytes. The character classes are plain ASCII:
// bytes 128 to 255 are never dropped and never change case.
#ifndef TWIN_ENGINE_CORE_NORMALISE_H_
#define TWIN_ENGINE_CORE_NORMALISE_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.h"

namespace twin {

// Replaces the trailing blanks of a compared part; the comparison stops at it.
inline constexpr char kFillChar = static_cast<char>(245);

// The three "ignore" options of a check.
struct IgnoreOptions {
  bool ign_case = false;   // OIGN_CASE
  bool ign_space = false;  // OIGN_SPACE
  bool ign_punct = false;  // OIGN_PUNCT
};

// STRIP: drops white space (ign_space), then punctuation (ign_punct), and
// upper-cases a to z (ign_case); everything else is copied. A NUL byte ends
// the text. *out is replaced.
void StripInto(std::string_view text, const IgnoreOptions& options, std::string* out);
std::string Strip(std::string_view text, const IgnoreOptions& options);

// STRIP as the expression language calls it: args[0] is the text, args[1]
// to args[3] the three options; a missing or non-logical option counts as
// false, and a missing, non-text or empty first argument gives the empty
// text.
void StripArgs(std::span<const Value* const> args, std::string* out);

// _UPPER: a to z made capital, every other byte kept.
void UpperInPlace(std::string* text);
std::string Upper(std::string_view text);
// _UPPER as the expression language calls it: a first argument that is not
// text gives the empty text.
void UpperArgs(std::span<const Value* const> args, std::string* out);

// UNTRIM: exactly width characters: the text cut, or padded on the right
// with pad. A width below 0 counts as 0.
void UntrimInto(std::string_view text, int64_t width, char pad, std::string* out);
std::string Untrim(std::string_view text, int64_t width, char pad = ' ');

// Widest text UNTRIM builds for the expression language (the longest text
// an expression may hold).
inline constexpr int64_t kUntrimMaxWidth = 65535;

// UNTRIM as the expression language calls it: text, width and an optional
// pad text whose first character (when it is not NUL) replaces the blank.
// A width that is not a number counts as 0; a text that is not text as the
// empty text. False (and *out empty) when the width passes kUntrimMaxWidth:
// the caller reports it as an error of the expression instead of building
// a text the run time cannot hold.
bool UntrimArgs(std::span<const Value* const> args, std::string* out);

// PARSE_STR: the text from the 1-based start position to its end, normalised
// by STRIP, cut or blank-padded to length and its trailing blanks turned
// into the fill character. The start counts on the text before normalising,
// the length after it. A start below 1 counts as 1; a length below 0 as 0.
// ParseStrTo writes into dst, which has room for exactly max(length, 0)
// characters (a check's row); ParseStr returns a new text.
void ParseStrTo(std::string_view text, int64_t start, int64_t length, const IgnoreOptions& options,
                char* dst);
std::string ParseStr(std::string_view text, int64_t start, int64_t length,
                     const IgnoreOptions& options);

// CCAST: the comparison text of a field value, by the field's type:
//   'C' the value as stored, trailing blanks kept;
//   'N' (and 'F') STR() of the number with the field's width and decimals
//       (the run time's FormatNumber), without leading and trailing blanks
//       (1.5 in a field with 2 decimals is "1.50");
//   'D' "MM/DD/YY", "  /  /  " for an empty date;
//   'L' "T" or "F";
//   anything else the empty text.
// width and decimals are the field's; a number value that carries its own
// width and decimals (as read from a table) uses those.
void CcastInto(char field_type, const Value& value, int width, int decimals, std::string* out);
std::string Ccast(char field_type, const Value& value, int width = -1, int decimals = -1);
// Whether CCAST of a field of this type is its value's text as it stands
// (a character field's), so that a caller may take that text without a copy.
inline bool CcastIsTheText(char field_type) { return field_type == 'C'; }

// A picked field of the check design, as the field-designation table holds
// it.
struct PickedField {
  std::string name;  // FIELD_NAME, trailing blanks allowed
  char type = 'C';   // FIELD_TYPE: 'C', 'D', 'N' or 'L'
  int len = 0;       // FIELD_LEN
  int chk_strt = 0;  // CHK_STRT, 1-based start of the compared part
  int chk_len = 0;   // CHK_LEN, number of checks
};

// What the index builder derives from the picked fields.
struct KeyDesign {
  bool ok = false;      // false: no field picked, or a field of a type the key cannot hold
  int key_len = 0;      // KEY_LEN: the sum of the picked fields' widths
  std::string express;  // EXPRESS: "_upper(" + per-field expressions joined by "+" + ")"
  // The key expression handed to the index store:
  // "untrim(strip(" + EXPRESS + ",oign_case,oign_space,oign_punct),key_len)".
  std::string key_expression;
};

// The per-field expression of one picked field: N, dtos(N), str(N) or
// iif(N,"T","F"), where N is the name without trailing blanks. Empty for a
// type the key cannot hold.
std::string FieldKeyExpression(const PickedField& field);

// Builds EXPRESS, the key expression and KEY_LEN from the picked fields in
// field-designation order. With no field, or with a field whose type is not
// C, D, N (F) or L, the result is not ok, with KEY_LEN 0 and both texts
// empty.
KeyDesign BuildKeyDesign(std::span<const PickedField> picked);

// The index key of one record, computed directly (the same text the key
// expression yields): each field's index form appended in turn, then
// upper-cased, normalised by STRIP and cut or blank-padded to KEY_LEN.
//
//   KeyBuilder kb(options, design.key_len);
//   for each record: kb.Begin(); for each picked field kb.Add(field, value);
//                    kb.Finish(&key);
class KeyBuilder {
 public:
  KeyBuilder(const IgnoreOptions& options, int key_len);

  void Begin() { concat_.clear(); }
  // Appends the index form of the field's value: C as stored; D as the
  // eight digits year, month, day (eight blanks when empty); N as STR() in
  // the field's width and decimals; L as "T" or "F".
  void Add(const PickedField& field, const Value& value);
  // Writes the finished key (exactly key_len characters) into *key.
  void Finish(std::string* key);
  // The same into dst, which has room for key_len characters.
  void Finish(char* dst);

  int key_len() const { return key_len_; }

 private:
  IgnoreOptions options_;
  int key_len_;
  std::string concat_;
  std::string number_;
};

// Appends the index form of one field value to *out (see KeyBuilder::Add).
void AppendIndexForm(const PickedField& field, const Value& value, std::string* out,
                     std::string* scratch);

}  // namespace twin

#endif  // TWIN_ENGINE_CORE_NORMALISE_H_
