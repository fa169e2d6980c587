#include "engine/core/normalise.h"

#include <algorithm>
#include <cstddef>
#include <functional>

#include "platform/core/date.h"
#include "platform/expr/numfmt.h"

namespace twin {
namespace {

// Flags per byte: bit 0 white space, bit 1 punctuation, bit 2 lower case.
struct ClassTable {
  unsigned char bits[256] = {};
  constexpr ClassTable() {
    for (int c = 9; c <= 13; ++c) bits[c] |= 1;
    bits[32] |= 1;
    for (int c = 33; c <= 47; ++c) bits[c] |= 2;
    for (int c = 58; c <= 64; ++c) bits[c] |= 2;
    for (int c = 91; c <= 96; ++c) bits[c] |= 2;
    for (int c = 123; c <= 126; ++c) bits[c] |= 2;
    for (int c = 'a'; c <= 'z'; ++c) bits[c] |= 4;
  }
};
constexpr ClassTable kClasses;

bool ArgIsTrue(std::span<const Value* const> args, size_t i) {
  return i < args.size() && args[i] != nullptr && args[i]->logical();
}

void AppendTwoDigits(int v, std::string* out) {
  out->push_back(static_cast<char>('0' + (v / 10) % 10));
  out->push_back(static_cast<char>('0' + v % 10));
}

void NumberLayout(const Value& value, int width, int decimals, int* w, int* d) {
  *w = value.width() > 0 ? value.width() : (width > 0 ? width : kStrDefaultWidth);
  *d = value.decimals() >= 0 ? value.decimals() : (decimals > 0 ? decimals : 0);
}

}  // namespace

namespace {

// Copies text into dst (room for at most n characters), dropping and
// folding as the options say; stops at a NUL. Returns the count kept; the
// characters of dst past them may have been written too.
size_t StripTo(std::string_view text, const IgnoreOptions& options, char* dst, size_t n) {
  // Which classes are dropped, as a mask of the table's bits.
  const unsigned char drop = (options.ign_space ? 1 : 0) | (options.ign_punct ? 2 : 0);
  const unsigned char fold = options.ign_case ? 4 : 0;
  // Every character is written at dst[w], and w moves on past the ones
  // kept: no branch on the kind of character. (A dropped one is written
  // over by the next, or lies past the end returned.)
  size_t w = 0;
  for (size_t i = 0; i < text.size() && w < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0) break;
    const unsigned char bits = kClasses.bits[c];
    dst[w] = static_cast<char>(c - ((bits & fold) != 0 ? 32 : 0));
    w += (bits & drop) == 0 ? 1 : 0;
  }
  return w;
}

}  // namespace

void StripInto(std::string_view text, const IgnoreOptions& options, std::string* out) {
  const std::less<const char*> before;  // a total order, also across unrelated buffers
  if (!text.empty() && !before(text.data(), out->data()) &&
      before(text.data(), out->data() + out->size())) {
    std::string copy(text);  // the text lies in *out itself
    StripInto(copy, options, out);
    return;
  }
  out->resize(text.size());
  out->resize(StripTo(text, options, out->data(), text.size()));
}

std::string Strip(std::string_view text, const IgnoreOptions& options) {
  std::string out;
  StripInto(text, options, &out);
  return out;
}

void StripArgs(std::span<const Value* const> args, std::string* out) {
  out->clear();
  if (args.empty() || args[0] == nullptr || !args[0]->is_text()) return;
  IgnoreOptions options;
  options.ign_case = ArgIsTrue(args, 1);
  options.ign_space = ArgIsTrue(args, 2);
  options.ign_punct = ArgIsTrue(args, 3);
  StripInto(args[0]->text(), options, out);
}

void UpperInPlace(std::string* text) {
  for (char& ch : *text) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
  }
}

std::string Upper(std::string_view text) {
  std::string out(text);
  UpperInPlace(&out);
  return out;
}

void UpperArgs(std::span<const Value* const> args, std::string* out) {
  if (args.empty() || args[0] == nullptr || !args[0]->is_text()) {
    out->clear();
    return;
  }
  out->assign(args[0]->text());
  UpperInPlace(out);
}

void UntrimInto(std::string_view text, int64_t width, char pad, std::string* out) {
  size_t w = width > 0 ? static_cast<size_t>(width) : 0;
  size_t keep = text.size() < w ? text.size() : w;
  out->assign(text.data(), keep);
  out->append(w - keep, pad);
}

std::string Untrim(std::string_view text, int64_t width, char pad) {
  std::string out;
  UntrimInto(text, width, pad, &out);
  return out;
}

bool UntrimArgs(std::span<const Value* const> args, std::string* out) {
  std::string_view text;
  if (!args.empty() && args[0] != nullptr && args[0]->is_text()) text = args[0]->text();
  int64_t width = 0;
  if (args.size() > 1 && args[1] != nullptr && args[1]->is_number()) {
    double n = args[1]->number();
    if (n > static_cast<double>(kUntrimMaxWidth)) {
      out->clear();
      return false;
    }
    width = n > 0 ? static_cast<int64_t>(n) : 0;
  }
  char pad = ' ';
  if (args.size() > 2 && args[2] != nullptr && args[2]->is_text() && !args[2]->text().empty() &&
      args[2]->text()[0] != '\0') {
    pad = args[2]->text()[0];
  }
  UntrimInto(text, width, pad, out);  // assign() copes with a text that lies in *out
  return true;
}

void ParseStrTo(std::string_view text, int64_t start, int64_t length, const IgnoreOptions& options,
                char* dst) {
  size_t want = length > 0 ? static_cast<size_t>(length) : 0;
  size_t from = start > 1 ? static_cast<size_t>(start - 1) : 0;
  // STRIP and the cut in one pass: characters past the length never count.
  size_t got = from < text.size() ? StripTo(text.substr(from), options, dst, want) : 0;
  // Blanks added to reach the length and the part's own trailing blanks
  // alike become fill characters.
  while (got > 0 && dst[got - 1] == ' ') --got;
  std::fill(dst + got, dst + want, kFillChar);
}

std::string ParseStr(std::string_view text, int64_t start, int64_t length,
                     const IgnoreOptions& options) {
  std::string out(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  ParseStrTo(text, start, length, options, out.data());
  return out;
}

void CcastInto(char field_type, const Value& value, int width, int decimals, std::string* out) {
  out->clear();
  switch (field_type) {
    case 'C':
      out->assign(value.text());
      return;
    case 'N':
    case 'F': {
      int w, d;
      NumberLayout(value, width, decimals, &w, &d);
      FormatNumber(value.number(), w, d, out);
      size_t first = out->find_first_not_of(' ');
      if (first == std::string::npos) {
        out->clear();
      } else {
        out->erase(0, first);
        out->erase(out->find_last_not_of(' ') + 1);
      }
      return;
    }
    case 'D': {
      if (value.day() <= 0) {
        out->assign("  /  /  ");
        return;
      }
      CivilDate c = CivilFromDay(value.day());
      AppendTwoDigits(c.month, out);
      out->push_back('/');
      AppendTwoDigits(c.day, out);
      out->push_back('/');
      AppendTwoDigits(c.year % 100, out);
      return;
    }
    case 'L':
      // GCC 12 at -O3 reports a false overlap inside std::string for a
      // one-letter literal assigned (GCC bug 105329), so a char is written.
      out->assign(1, value.logical() ? 'T' : 'F');
      return;
    default:
      return;
  }
}

std::string Ccast(char field_type, const Value& value, int width, int decimals) {
  std::string out;
  CcastInto(field_type, value, width, decimals, &out);
  return out;
}

std::string FieldKeyExpression(const PickedField& field) {
  std::string name = field.name.substr(0, field.name.find_last_not_of(' ') + 1);
  switch (field.type) {
    case 'C':
      return name;
    case 'D':
      return "dtos(" + name + ")";
    case 'N':
    case 'F':
      return "str(" + name + ")";
    case 'L':
      return "iif(" + name + ",\"T\",\"F\")";
    default:
      return std::string();
  }
}

KeyDesign BuildKeyDesign(std::span<const PickedField> picked) {
  KeyDesign design;
  std::string joined;
  int key_len = 0;
  for (const PickedField& field : picked) {
    // A field without a name, or of a type the key cannot hold, would make
    // the expression unusable (or silently leave the field out of the
    // order): refuse the design.
    if (field.name.find_first_not_of(' ') == std::string::npos) return KeyDesign();
    std::string piece = FieldKeyExpression(field);
    if (piece.empty()) return KeyDesign();
    joined += piece;
    joined += '+';
    key_len += field.len;
  }
  if (joined.empty()) return design;
  joined.pop_back();
  UpperInPlace(&joined);
  design.ok = true;
  design.key_len = key_len;
  design.express = "_upper(" + joined + ")";
  design.key_expression =
      "untrim(strip(" + design.express + ",oign_case,oign_space,oign_punct),key_len)";
  return design;
}

void AppendIndexForm(const PickedField& field, const Value& value, std::string* out,
                     std::string* scratch) {
  switch (field.type) {
    case 'C':
      out->append(value.text());
      return;
    case 'D': {
      if (value.day() <= 0) {
        out->append(8, ' ');
        return;
      }
      CivilDate c = CivilFromDay(value.day());
      AppendTwoDigits(c.year / 100, out);
      AppendTwoDigits(c.year % 100, out);
      AppendTwoDigits(c.month, out);
      AppendTwoDigits(c.day, out);
      return;
    }
    case 'N':
    case 'F': {
      int w, d;
      NumberLayout(value, field.len, 0, &w, &d);
      FormatNumber(value.number(), w, d, scratch);
      out->append(*scratch);
      return;
    }
    case 'L':
      out->push_back(value.logical() ? 'T' : 'F');
      return;
    default:
      return;
  }
}

KeyBuilder::KeyBuilder(const IgnoreOptions& options, int key_len)
    : options_(options), key_len_(key_len > 0 ? key_len : 0) {
  concat_.reserve(static_cast<size_t>(key_len_) + 16);
}

void KeyBuilder::Add(const PickedField& field, const Value& value) {
  AppendIndexForm(field, value, &concat_, &number_);
}

void KeyBuilder::Finish(std::string* key) {
  key->resize(static_cast<size_t>(key_len_));
  Finish(key->data());
}

void KeyBuilder::Finish(char* dst) {
  // Upper-casing and STRIP in one pass: a letter is neither blank nor
  // punctuation in either case, so folding first or while copying is the
  // same.
  IgnoreOptions upper = options_;
  upper.ign_case = true;
  const size_t w = static_cast<size_t>(key_len_);
  const size_t got = StripTo(concat_, upper, dst, w);
  std::fill(dst + got, dst + w, ' ');
}

}  // namespace twin
