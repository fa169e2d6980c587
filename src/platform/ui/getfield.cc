/*
 * Runs a READ: draws a list of entry fields and edits them one after another until a key or the
 * last field ends it. GetEngine::Read moves from field to field, and EditField runs the key loop
 * of one field. The picture and the value give a Layout, from which FieldEditor builds a text
 * buffer and keeps the cursor on its editable positions; ToValue turns the buffer back into a
 * value on leaving. The running ReadState hangs on the engine's current_, so GetVar, SaveGets and
 * Reget, called from a validation for example, can reach the field being edited.
 */
#include "platform/ui/getfield.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/core/date.h"

namespace twin {
namespace {

constexpr int kCtrlW = 23;
// Must stay below the 64-byte buffer of FormatNumber.
constexpr int kMaxNumberWidth = 30;

enum class Kind { kText, kNumber, kDate, kLogical };

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// Letters: ASCII, and the accented letters of code page 437 (128 to 165).
bool IsLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 128 && c <= 165);
}
unsigned char Upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }
// strchr also finds the terminating zero, so '\0' has to be ruled out first.
bool IsTemplateChar(char c) { return c != '\0' && std::strchr("9#ANX!YL", c) != nullptr; }

// How a field lays out its edit buffer, from its picture and the type of its
// variable's value.
struct Layout {
  Kind kind = Kind::kText;
  int width = 0;     // length of the edit buffer
  int decimals = 0;  // numbers: positions after the decimal point
  int shown = 0;     // columns on the screen
  // Per position: the template character, or '\0' for a fixed character
  // (a literal of the template, the date's "/", the number's ".").
  std::string mask;
  std::string fixed;  // the fixed character of each '\0' position
  bool upper = false;
  bool clear_first = false;
  int var_len = 0;  // texts: the variable's own length
};

// Depends on the present value as well as the picture, so it is worked out afresh at each load: a
// text without a template, for one, is as wide as the value it holds.
Layout MakeLayout(const Picture& pic, const Value& v) {
  Layout l;
  l.upper = pic.upper;
  l.clear_first = pic.clear_on_first_key;
  switch (v.type()) {
    case ValueType::kNumber: {
      l.kind = Kind::kNumber;
      if (!pic.tmpl.empty()) {
        // Of a number's template only the length and the place of the point count. "999.99" gives
        // width 6, 2 decimals and the point at position 3.
        l.width = static_cast<int>(pic.tmpl.size());
        size_t dot = pic.tmpl.find('.');
        l.decimals = dot == std::string::npos ? 0 : l.width - static_cast<int>(dot) - 1;
      } else {
        l.width = v.width() > 0 ? v.width() : 10;
        if (v.decimals() >= 0) {
          l.decimals = v.decimals();
        } else {
          double n = v.number();
          l.decimals = (std::isfinite(n) && n == std::floor(n)) ? 0 : 2;
        }
        // Leaves room for one digit and the point: 2 decimals need a width of at least 4.
        if (l.decimals > 0 && l.width < l.decimals + 2) l.width = l.decimals + 2;
      }
      if (l.width > kMaxNumberWidth) l.width = kMaxNumberWidth;
      // Otherwise the position of the point below would be negative.
      if (l.decimals >= l.width) l.decimals = 0;
      l.mask.assign(l.width, '9');
      l.fixed.assign(l.width, ' ');
      if (l.decimals > 0) {
        int dot = l.width - l.decimals - 1;
        l.mask[dot] = '\0';
        l.fixed[dot] = '.';
      }
      break;
    }
    case ValueType::kDate:
      l.kind = Kind::kDate;
      l.width = 8;
      // The length is given because the string holds zero bytes and would otherwise end at the
      // first one.
      l.mask = std::string(
          "99\0"
          "99\0"
          "99",
          8);
      l.fixed = "  /  /  ";
      break;
    case ValueType::kLogical:
      l.kind = Kind::kLogical;
      l.width = 1;
      // GCC 12 at -O3 reports a false overlap inside std::string for a
      // one-letter literal assigned (GCC bug 105329), so a char is assigned.
      l.mask = pic.tmpl.find('Y') != std::string::npos ? 'Y' : 'L';
      l.fixed = ' ';
      break;
    default: {
      l.kind = Kind::kText;
      l.var_len = static_cast<int>(v.text().size());
      if (!pic.tmpl.empty()) {
        l.width = static_cast<int>(pic.tmpl.size());
        l.mask.resize(l.width);
        l.fixed.assign(l.width, ' ');
        for (int i = 0; i < l.width; ++i) {
          char c = pic.tmpl[i];
          if (IsTemplateChar(c)) {
            l.mask[i] = c;
          } else {
            // A character outside the template set is a literal that the cursor skips: "99-99"
            // gets '-' as the fixed character at position 2.
            l.mask[i] = '\0';
            l.fixed[i] = c;
          }
        }
      } else {
        l.width = l.var_len;
        l.mask.assign(l.width, 'X');
        l.fixed.assign(l.width, ' ');
      }
      break;
    }
  }
  l.shown = l.width;
  if (l.kind == Kind::kText && pic.scroll_width > 0 && pic.scroll_width < l.width) {
    l.shown = pic.scroll_width;
  }
  return l;
}

std::string FormatNumber(double n, int width, int decimals) {
  if (!std::isfinite(n)) return std::string(width, '*');
  // Halves round away from zero, as the run time rounds.
  double scale = std::pow(10.0, decimals);
  // Rounding here settles exact halves, which printf usually rounds to even: 0.125 with 2 decimals
  // becomes 12.5, then 13, and shows as 0.13. From 1e15 up the number is left as it is, because a
  // double has hardly any digits left for a fraction.
  double scaled = std::round(n * scale);
  if (std::isfinite(scaled) && std::fabs(scaled) < 1e15) n = scaled / scale;
  if (n == 0) n = 0;  // no "-0"
  char buf[64];
  int len = std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, n);
  if (len < 0 || len > width) return std::string(width, '*');
  return std::string(buf, len);
}

// VAL: leading blanks, a sign, digits, a point and digits; the rest is
// ignored. A text without a number gives 0.
double ParseNumber(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  // Copying only these characters keeps strtod from reading more, such as an exponent. A blank
  // ends the number, so "12 3" gives 12, and a sign alone gives 0.
  std::string num;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) num.push_back(s[i++]);
  while (i < s.size() && IsDigit(s[i])) num.push_back(s[i++]);
  if (i < s.size() && s[i] == '.') {
    num.push_back(s[i++]);
    while (i < s.size() && IsDigit(s[i])) num.push_back(s[i++]);
  }
  if (num.empty()) return 0;
  return std::strtod(num.c_str(), nullptr);
}

std::string MakeBuffer(const Layout& l, const Value& v) {
  switch (l.kind) {
    case Kind::kNumber:
      return FormatNumber(v.number(), l.width, l.decimals);
    case Kind::kDate:
      return DtocFromDay(v.day());
    case Kind::kLogical:
      if (l.mask == "Y") return v.logical() ? "Y" : "N";
      return v.logical() ? "T" : "F";
    case Kind::kText:
      break;
  }
  const std::string& t = v.text();
  std::string buf(l.width, ' ');
  // Buffer and text match position by position, literals included, so "12-34" under "99-99" comes
  // back unchanged. The value is not tested against the template here; only typed keys go through
  // Accept.
  for (int i = 0; i < l.width; ++i) {
    char m = l.mask[i];
    if (m == '\0') {
      buf[i] = l.fixed[i];
      continue;
    }
    unsigned char c = i < static_cast<int>(t.size()) ? static_cast<unsigned char>(t[i]) : ' ';
    if (l.upper || m == '!') c = Upper(c);
    buf[i] = static_cast<char>(c);
  }
  return buf;
}

// The character stored when c is typed at a position with template m, or 0
// when the position does not take it.
unsigned char Accept(const Layout& l, char m, unsigned char c) {
  switch (l.kind) {
    case Kind::kNumber:
      return (IsDigit(c) || c == ' ' || c == '-' || c == '+') ? c : 0;
    case Kind::kDate:
      return (IsDigit(c) || c == ' ') ? c : 0;
    case Kind::kLogical: {
      unsigned char u = Upper(c);
      if (m == 'Y') return (u == 'Y' || u == 'N') ? u : 0;
      if (u == 'T' || u == 'Y') return 'T';
      if (u == 'F' || u == 'N') return 'F';
      return 0;
    }
    case Kind::kText:
      break;
  }
  unsigned char out = c;
  switch (m) {
    case '9':
      if (!IsDigit(c)) return 0;
      break;
    case '#':
      if (!IsDigit(c) && c != ' ' && c != '+' && c != '-') return 0;
      break;
    case 'A':
      if (!IsLetter(c)) return 0;
      break;
    case 'N':
      if (!IsLetter(c) && !IsDigit(c)) return 0;
      break;
    case '!':
      out = Upper(c);
      break;
    case 'Y':
      out = Upper(c);
      if (out != 'Y' && out != 'N') return 0;
      break;
    case 'L':
      out = Upper(c);
      if (out != 'T' && out != 'F' && out != 'Y' && out != 'N') return 0;
      break;
    default:  // 'X'
      break;
  }
  if (l.upper) out = Upper(out);
  return out;
}

}  // namespace

// The edit buffer of the field being edited, with its cursor and the
// window of a scrolling field.
struct FieldEditor {
  Picture pic;
  Layout layout;
  std::string buf;
  std::vector<int> editable;  // positions the cursor can stand on
  int pos = 0;
  int offset = 0;  // first buffer position shown (scrolling texts)
  // While set, the first accepted key wipes the field. Moving the cursor or deleting drops it.
  bool clear_pending = false;
  // Edited since the buffer was last loaded or stored; EditField stores the value only when this
  // is set.
  bool changed = false;

  void Load(const Value& v) {
    layout = MakeLayout(pic, v);
    buf = MakeBuffer(layout, v);
    editable.clear();
    for (int i = 0; i < layout.width; ++i) {
      if (layout.mask[i] != '\0') editable.push_back(i);
    }
    changed = false;
  }
  void Start(const Value& v) {
    Load(v);
    pos = First();
    offset = 0;
    clear_pending = layout.clear_first;
  }
  // After the variable was changed under the field (N_REGET).
  void Reload(const Value& v) {
    // The new value can have another layout, so the cursor goes to the last editable position not
    // beyond its old place: from 7, in a text that is now 4 long, it goes to 3.
    int old = pos;
    Load(v);
    pos = First();
    for (int e : editable) {
      if (e <= old) pos = e;
    }
    Scroll();
  }

  // 0 also stands for "none", so with no editable position pos may not point into the buffer; Type
  // and DeleteAt check before they use it.
  int First() const { return editable.empty() ? 0 : editable.front(); }
  int Last() const { return editable.empty() ? 0 : editable.back(); }
  int Next(int p) const {
    for (int e : editable) {
      if (e > p) return e;
    }
    return -1;
  }
  int Prev(int p) const {
    for (auto it = editable.rbegin(); it != editable.rend(); ++it) {
      if (*it < p) return *it;
    }
    return -1;
  }
  void MoveTo(int p) {
    pos = p;
    clear_pending = false;
    Scroll();
  }
  // Keeps pos inside the window from offset to offset + shown - 1. With 5 columns shown from 0,
  // moving to 7 sets offset to 3, which shows 3 to 7.
  void Scroll() {
    if (layout.shown >= layout.width) {
      offset = 0;
      return;
    }
    if (pos < offset) offset = pos;
    if (pos >= offset + layout.shown) offset = pos - layout.shown + 1;
  }

  // The run of consecutive editable positions from p to the next fixed one.
  int SegmentEnd(int p) const {
    int e = p;
    while (e + 1 < layout.width && layout.mask[e + 1] != '\0') ++e;
    return e;
  }
  // Shifts only up to the next literal, so the fixed characters stay in place: deleting position 0
  // of "12-34" gives "2 -34".
  void DeleteAt(int p) {
    if (p < 0 || p >= layout.width || layout.mask[p] == '\0') return;
    int end = SegmentEnd(p);
    for (int i = p; i < end; ++i) buf[i] = buf[i + 1];
    buf[end] = ' ';
    changed = true;
  }
  // The last character of the segment falls out: 5 put in at position 0 of "12-34" gives "51-34".
  // Setting changed is left to Type.
  void InsertAt(int p, char c) {
    int end = SegmentEnd(p);
    for (int i = end; i > p; --i) buf[i] = buf[i - 1];
    buf[p] = c;
  }
  void Clear() {
    for (int e : editable) buf[e] = ' ';
    pos = First();
    offset = 0;
    clear_pending = false;
    changed = true;
  }

  void Home() { MoveTo(First()); }
  void End() {
    if (layout.kind != Kind::kText) {
      MoveTo(Last());
      return;
    }
    // Goes one editable position past the last character that is not blank: to 2 in "AB  ". A full
    // field leaves the cursor on its last position, a blank one on its first.
    int after = First();
    for (int e : editable) {
      if (buf[e] != ' ') {
        int n = Next(e);
        after = n < 0 ? e : n;
      }
    }
    MoveTo(after);
  }
  void Left() {
    int p = Prev(pos);
    MoveTo(p < 0 ? pos : p);
  }
  void Right() {
    int n = Next(pos);
    MoveTo(n < 0 ? pos : n);
  }
  void Backspace() {
    int p = Prev(pos);
    clear_pending = false;
    if (p < 0) return;
    DeleteAt(p);
    MoveTo(p);
  }
  void Delete() {
    clear_pending = false;
    DeleteAt(pos);
  }

  // Types c at the cursor; true when it filled the last position (the
  // cursor then leaves the field).
  bool Type(unsigned char c, bool insert) {
    if (editable.empty()) return false;
    if (layout.kind == Kind::kNumber && c == '.') {
      // Without decimals the point is ignored. Otherwise it moves the digits typed so far up
      // against the point and goes to the first decimal: in width 6 with 2 decimals, "12 .  "
      // becomes " 12.  " and the cursor goes to 4.
      if (layout.decimals == 0) return false;
      if (clear_pending) Clear();
      int dot = layout.width - layout.decimals - 1;
      std::string whole = buf.substr(0, dot);
      size_t b = whole.find_first_not_of(' ');
      size_t e = whole.find_last_not_of(' ');
      whole = b == std::string::npos ? "" : whole.substr(b, e - b + 1);
      buf.replace(0, dot, std::string(dot - whole.size(), ' ') + whole);
      changed = true;
      MoveTo(dot + 1);
      return false;
    }
    // Tested before the pending clear, so a key that the position refuses does not wipe the field.
    unsigned char stored = Accept(layout, layout.mask[pos], c);
    if (stored == 0) return false;
    if (clear_pending) Clear();
    if (insert) {
      InsertAt(pos, static_cast<char>(stored));
    } else {
      buf[pos] = static_cast<char>(stored);
    }
    changed = true;
    int n = Next(pos);
    if (n < 0) return true;
    MoveTo(n);
    return false;
  }

  // The value the buffer stands for; false when it is not a valid value of
  // the field's type (a date that does not exist).
  bool ToValue(const Value& original, Value* out) const {
    switch (layout.kind) {
      case Kind::kNumber:
        *out = Value::Number(ParseNumber(buf), original.width(), original.decimals());
        return true;
      case Kind::kDate: {
        bool blank = true;
        for (int e : editable) blank = blank && buf[e] == ' ';
        if (blank) {
          *out = Value::Date(0);
          return true;
        }
        // Gives -1 unless both places hold digits, so a month typed as "1 " makes the date
        // invalid.
        auto two = [this](int at) {
          if (!IsDigit(buf[at]) || !IsDigit(buf[at + 1])) return -1;
          return (buf[at] - '0') * 10 + (buf[at + 1] - '0');
        };
        int m = two(0), d = two(3), y = two(6);
        if (m < 0 || d < 0 || y < 0) return false;
        // Two digits of year stay in the century of the date the field
        // held, so that editing the day of a 2005 date keeps it in 2005;
        // an empty date takes the 1900s, as the run time does.
        int century = 1900;
        if (original.day() > 0) century = CivilFromDay(original.day()).year / 100 * 100;
        int32_t day = DayFromCivil(century + y, m, d);
        if (day == 0) return false;
        *out = Value::Date(day);
        return true;
      }
      case Kind::kLogical:
        *out = Value::Logical(buf == "Y" || buf == "T");
        return true;
      case Kind::kText: {
        std::string t = buf;
        // The buffer is shorter than the variable when the template is; the blanks bring the text
        // back to the variable's length.
        if (layout.var_len > layout.width) t.resize(layout.var_len, ' ');
        *out = Value::Text(std::move(t));
        return true;
      }
    }
    return false;
  }
};

// One READ: its fields, the colours it draws them in and the field being
// edited.
struct ReadState {
  Ui* ui = nullptr;
  std::vector<GetField> fields;
  uint8_t plain_attr = 0x70;
  uint8_t edit_attr = 0x70;
  int active = -1;
  // Points at a local of EditField, so it is null whenever no field is being edited.
  FieldEditor* editor = nullptr;  // the edit buffer of fields[active]
  bool updated = false;
  std::vector<int> finish_keys;  // further keys that end the READ as PgDn does
};

namespace {

enum class Exit { kNone, kNext, kPrev, kWrite, kEscape };

Value ReadVar(const GetField& f) { return f.get ? f.get() : Value(); }

void PutField(Ui& ui, const GetField& f, std::string_view text, uint8_t attr) {
  ui.screen->PutText(f.row, f.col, text, attr);
}

void DrawPlain(ReadState& st, int i) {
  PutField(*st.ui, st.fields[i], FieldText(st.fields[i]), st.plain_attr);
}

void DrawEditing(ReadState& st, const GetField& f, const FieldEditor& ed) {
  PutField(*st.ui, f, std::string_view(ed.buf).substr(ed.offset, ed.layout.shown), st.edit_attr);
  st.ui->screen->SetCursor(f.row, f.col + ed.pos - ed.offset);
}

void Bell(Ui& ui) {
  if (ui.bell && !ui.quiet) ui.bell();
}

struct FieldOutcome {
  Exit exit = Exit::kNone;
  int key = 0;
};

FieldOutcome EditField(ReadState& st, int i, bool* insert, CursorShape normal_shape) {
  Ui& ui = *st.ui;
  GetField& f = st.fields[i];
  // Kept as it was on entry: Esc puts it back, and ToValue takes the century, width and decimals
  // from it.
  const Value original = ReadVar(f);
  FieldEditor ed;
  ed.pic = ParsePicture(f.picture);
  ed.Start(original);
  bool assigned = false;

  st.active = i;
  st.editor = &ed;
  // Clears the pointer to ed on every way out, exceptions included. Being declared after ed, it is
  // destroyed first, so the READ never holds a pointer to a dead editor.
  struct Leave {
    ReadState& st;
    ~Leave() {
      st.editor = nullptr;
      st.active = -1;
    }
  } leave{st};

  for (;;) {
    DrawEditing(st, f, ed);
    ui.screen->SetCursorShape(*insert ? ui.insert_shape : normal_shape);
    int k = ui.keyboard->WaitKey();
    Exit exit = Exit::kNone;
    switch (k) {
      case key::kEsc:
        // The variable has been changed at this point only if a validation turned the stored value
        // down, since an accepted one ends the loop.
        if (assigned && f.set) f.set(original);
        DrawPlain(st, i);
        return {Exit::kEscape, k};
      case key::kEnter:
      case key::kDown:
      case key::kTab:
        exit = Exit::kNext;
        break;
      case key::kUp:
        exit = Exit::kPrev;
        break;
      case key::kPgDn:
      case key::kPgUp:
      case kCtrlW:
        exit = Exit::kWrite;
        break;
      case key::kLeft:
        ed.Left();
        break;
      case key::kRight:
        ed.Right();
        break;
      case key::kHome:
        ed.Home();
        break;
      case key::kEnd:
        ed.End();
        break;
      case key::kBackspace:
        ed.Backspace();
        break;
      case key::kDel:
        ed.Delete();
        break;
      case key::kIns:
        *insert = !*insert;
        break;
      default:
        // Looked up only for keys without a case above, and before typing, so a printable finish
        // key ends the READ instead of going into the field.
        if (std::find(st.finish_keys.begin(), st.finish_keys.end(), k) != st.finish_keys.end()) {
          exit = Exit::kWrite;
        } else if (k >= 32 && k <= 255 && k != 127) {
          if (ed.Type(static_cast<unsigned char>(k), *insert)) exit = Exit::kNext;
        }
        break;
    }
    if (exit == Exit::kNone) continue;

    // An untouched buffer is not stored, so a number shown rounded or as stars keeps its full
    // value.
    if (ed.changed) {
      Value typed;
      if (!ed.ToValue(original, &typed)) {
        Bell(ui);
        continue;
      }
      // Stored before the validation runs, so that valid sees the new value in the variable.
      if (f.set) f.set(typed);
      assigned = true;
      st.updated = true;
      ed.changed = false;
    }
    // Runs for each leaving key except Esc, even if nothing was typed. A refusal keeps the cursor
    // in the field, with the value already stored.
    if (f.valid && !f.valid()) continue;
    DrawPlain(st, i);
    return {exit, k};
  }
}

}  // namespace

Picture ParsePicture(std::string_view picture) {
  Picture p;
  std::string_view rest = picture;
  // Splits "@K!S10 AAA" at the first blank into the functions K, ! and S10 and the template AAA.
  // Without a leading @ the whole picture is template. Unknown function letters are skipped.
  if (!rest.empty() && rest.front() == '@') {
    size_t blank = rest.find(' ');
    std::string_view funcs =
        rest.substr(1, blank == std::string_view::npos ? rest.npos : blank - 1);
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    for (size_t i = 0; i < funcs.size(); ++i) {
      char c = static_cast<char>(Upper(static_cast<unsigned char>(funcs[i])));
      if (c == 'K') {
        p.clear_on_first_key = true;
      } else if (c == '!') {
        p.upper = true;
      } else if (c == 'S') {
        int n = 0;
        while (i + 1 < funcs.size() && IsDigit(funcs[i + 1]) && n < 10000) {
          n = n * 10 + (funcs[++i] - '0');
        }
        p.scroll_width = n;
      }
    }
  }
  p.tmpl = std::string(rest);
  return p;
}

GetField GetValue(int row, int col, std::string name, Value* var, std::string picture,
                  std::function<bool()> valid) {
  GetField f;
  f.row = row;
  f.col = col;
  f.name = std::move(name);
  f.picture = std::move(picture);
  // Both functions hold the bare pointer, so the variable must outlive the field. The same goes
  // for GetInt, GetBool and GetText.
  f.get = [var] { return *var; };
  f.set = [var](const Value& v) { *var = v; };
  f.valid = std::move(valid);
  return f;
}

GetField GetInt(int row, int col, std::string name, int* var, std::string picture,
                std::function<bool()> valid) {
  GetField f;
  f.row = row;
  f.col = col;
  f.name = std::move(name);
  f.picture = std::move(picture);
  f.get = [var] { return Value::Number(*var, -1, 0); };
  f.set = [var](const Value& v) {
    double n = std::round(v.number());
    // A double outside the int range has no defined conversion, so it is limited before the cast.
    if (n > 2147483647.0) n = 2147483647.0;
    if (n < -2147483648.0) n = -2147483648.0;
    *var = static_cast<int>(n);
  };
  f.valid = std::move(valid);
  return f;
}

GetField GetBool(int row, int col, std::string name, bool* var, std::string picture,
                 std::function<bool()> valid) {
  GetField f;
  f.row = row;
  f.col = col;
  f.name = std::move(name);
  f.picture = std::move(picture);
  f.get = [var] { return Value::Logical(*var); };
  f.set = [var](const Value& v) { *var = v.logical(); };
  f.valid = std::move(valid);
  return f;
}

GetField GetText(int row, int col, std::string name, std::string* var, std::string picture,
                 std::function<bool()> valid) {
  GetField f;
  f.row = row;
  f.col = col;
  f.name = std::move(name);
  f.picture = std::move(picture);
  f.get = [var] { return Value::Text(*var); };
  f.set = [var](const Value& v) { *var = v.text(); };
  f.valid = std::move(valid);
  return f;
}

std::string FieldText(const GetField& field) {
  Picture pic = ParsePicture(field.picture);
  Value v = ReadVar(field);
  Layout l = MakeLayout(pic, v);
  return MakeBuffer(l, v).substr(0, l.shown);
}

void DrawField(Ui& ui, const GetField& field) {
  PutField(ui, field, FieldText(field), ui.color.current().unselected());
}

ReadResult GetEngine::Read(Ui& ui, std::vector<GetField> fields, std::vector<int> finish_keys) {
  ReadResult result;
  result.last_key = ui.keyboard->LastKey();
  if (fields.empty()) return result;

  auto st = std::make_shared<ReadState>();
  st->ui = &ui;
  st->fields = std::move(fields);
  st->finish_keys = std::move(finish_keys);
  st->plain_attr = ui.color.current().unselected();
  st->edit_attr = ui.color.current().enhanced();
  // Remembered so that a READ started from within another, by a validation for example, gives the
  // outer one back when it ends.
  std::shared_ptr<ReadState> before = current_;
  current_ = st;

  const CursorShape normal_shape = ui.screen->cursor_shape();
  const int n = static_cast<int>(st->fields.size());
  for (int i = 0; i < n; ++i) DrawPlain(*st, i);

  int i = 0;
  int end_key = 0;
  for (;;) {
    // insert_ belongs to the engine, so insert mode carries over to the next field and the next
    // READ.
    FieldOutcome out = EditField(*st, i, &insert_, normal_shape);
    end_key = out.key;
    if (out.exit == Exit::kEscape || out.exit == Exit::kWrite) break;
    if (out.exit == Exit::kNext) {
      if (++i >= n) break;
    } else if (out.exit == Exit::kPrev) {
      if (i > 0) --i;
    }
  }

  ui.screen->SetCursorShape(normal_shape);
  // Set again because a validation may have read keys of its own since.
  ui.keyboard->SetLastKey(end_key);
  current_ = before;
  result.last_key = end_key;
  result.updated = st->updated;
  return result;
}

std::string GetEngine::GetVar() const {
  if (!current_ || current_->active < 0) return "";
  const GetField& f = current_->fields[current_->active];
  if (f.index > 0) return f.name + "[" + std::to_string(f.index) + "]";
  return f.name;
}

SavedGets GetEngine::SaveGets() {
  SavedGets s;
  // The saved handle does not keep the READ alive, so RestGets has to lock it. With current_ taken
  // away, GetVar returns "" and Reget does nothing until a READ is current again.
  s.state_ = current_;
  current_ = nullptr;
  return s;
}

bool GetEngine::RestGets(const SavedGets& saved) {
  // Fails once the saved READ is gone, and current_ then stays as it is.
  std::shared_ptr<ReadState> st = saved.state_.lock();
  if (!st) return false;
  current_ = std::move(st);
  return true;
}

void GetEngine::Reget() {
  if (!current_) return;
  ReadState& st = *current_;
  for (int i = 0; i < static_cast<int>(st.fields.size()); ++i) {
    // The field being edited is loaded into its editor again, so what was typed but not stored
    // gives way to the variable's value. The others are simply drawn from their variables.
    if (i == st.active && st.editor != nullptr) {
      st.editor->Reload(ReadVar(st.fields[i]));
      DrawEditing(st, st.fields[i], *st.editor);
    } else {
      DrawPlain(st, i);
    }
  }
}

}  // namespace twin
