#include "platform/term/key_decoder.h"

#include <optional>

#include "platform/core/cp437.h"
#include "platform/core/keyboard.h"

namespace twin {
namespace {

constexpr char kEscByte = 0x1B;
constexpr size_t kMaxSequence = 32;  // longer "sequences" are noise

// Modifier bits as xterm encodes them in a parameter (value - 1).
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kMeta = 8;

// How a decoded key reacts to modifiers.
enum class Kind {
  kCursor,    // cursor and editing keys: Shift gives the plain key
  kPage,      // PgUp/PgDn: also Ctrl gives Ctrl+PgUp/Ctrl+PgDn
  kFunction,  // F1-F10: any modifier makes a key the program has no code for
};

struct Named {
  int key;
  Kind kind;
};

// CSI <n> ~ (and rxvt's ^ $ @ finals), by <n>.
struct TildeEntry {
  int number;
  Named named;
};
constexpr TildeEntry kTilde[] = {
    {1, {key::kHome, Kind::kCursor}},  // Linux console, screen, tmux (TERM=screen), VT220
    {2, {key::kIns, Kind::kCursor}},    {3, {key::kDel, Kind::kCursor}},
    {4, {key::kEnd, Kind::kCursor}},  // Linux console, screen, tmux (TERM=screen), VT220
    {5, {key::kPgUp, Kind::kPage}},     {6, {key::kPgDn, Kind::kPage}},
    {7, {key::kHome, Kind::kCursor}},   // rxvt, urxvt
    {8, {key::kEnd, Kind::kCursor}},    // rxvt, urxvt
    {11, {key::kF1, Kind::kFunction}},  // VT220-style xterm, rxvt, PuTTY
    {12, {key::kF2, Kind::kFunction}},  {13, {key::kF3, Kind::kFunction}},
    {14, {key::kF4, Kind::kFunction}},  {15, {key::kF5, Kind::kFunction}},
    {17, {key::kF6, Kind::kFunction}},  {18, {key::kF7, Kind::kFunction}},
    {19, {key::kF8, Kind::kFunction}},  {20, {key::kF9, Kind::kFunction}},
    {21, {key::kF10, Kind::kFunction}},
};

// CSI [1;<mod>] <letter> and SS3 [<mod>] <letter>, by letter.
struct LetterEntry {
  char final;
  Named named;
};
constexpr LetterEntry kCsiLetter[] = {
    {'A', {key::kUp, Kind::kCursor}},
    {'B', {key::kDown, Kind::kCursor}},
    {'C', {key::kRight, Kind::kCursor}},
    {'D', {key::kLeft, Kind::kCursor}},
    {'H', {key::kHome, Kind::kCursor}},  // xterm, tmux (TERM=xterm*, tmux-256color)
    {'F', {key::kEnd, Kind::kCursor}},   // xterm, tmux (TERM=xterm*, tmux-256color)
    {'P', {key::kF1, Kind::kFunction}},  // xterm F1-F4 with modifiers: CSI 1;2P
    {'Q', {key::kF2, Kind::kFunction}},
    {'R', {key::kF3, Kind::kFunction}},
    {'S', {key::kF4, Kind::kFunction}},
    {'a', {key::kUp, Kind::kCursor}},  // rxvt sends Shift+arrows as CSI a-d
    {'b', {key::kDown, Kind::kCursor}},
    {'c', {key::kRight, Kind::kCursor}},
    {'d', {key::kLeft, Kind::kCursor}},
};
constexpr LetterEntry kSs3Letter[] = {
    {'A', {key::kUp, Kind::kCursor}},  // application cursor mode (xterm, tmux, screen)
    {'B', {key::kDown, Kind::kCursor}},
    {'C', {key::kRight, Kind::kCursor}},
    {'D', {key::kLeft, Kind::kCursor}},
    {'H', {key::kHome, Kind::kCursor}},  // xterm in application cursor mode
    {'F', {key::kEnd, Kind::kCursor}},
    {'P', {key::kF1, Kind::kFunction}},  // xterm, tmux, screen F1-F4
    {'Q', {key::kF2, Kind::kFunction}},
    {'R', {key::kF3, Kind::kFunction}},
    {'S', {key::kF4, Kind::kFunction}},
    {'M', {key::kEnter, Kind::kCursor}},  // keypad Enter in application keypad mode
    {'j', {'*', Kind::kCursor}},          // keypad keys in application keypad mode
    {'k', {'+', Kind::kCursor}},
    {'l', {',', Kind::kCursor}},
    {'m', {'-', Kind::kCursor}},
    {'n', {'.', Kind::kCursor}},
    {'o', {'/', Kind::kCursor}},
    {'p', {'0', Kind::kCursor}},
    {'q', {'1', Kind::kCursor}},
    {'r', {'2', Kind::kCursor}},
    {'s', {'3', Kind::kCursor}},
    {'t', {'4', Kind::kCursor}},
    {'u', {'5', Kind::kCursor}},
    {'v', {'6', Kind::kCursor}},
    {'w', {'7', Kind::kCursor}},
    {'x', {'8', Kind::kCursor}},
    {'y', {'9', Kind::kCursor}},
    {'X', {'=', Kind::kCursor}},
    // rxvt sends Ctrl+arrows as SS3 a-d: Ctrl+arrow is another key on a PC.
    {'a', {0, Kind::kCursor}},
    {'b', {0, Kind::kCursor}},
    {'c', {0, Kind::kCursor}},
    {'d', {0, Kind::kCursor}},
};

// Linux console F1-F5: CSI [ A .. CSI [ E.
constexpr LetterEntry kLinuxF[] = {
    {'A', {key::kF1, Kind::kFunction}}, {'B', {key::kF2, Kind::kFunction}},
    {'C', {key::kF3, Kind::kFunction}}, {'D', {key::kF4, Kind::kFunction}},
    {'E', {key::kF5, Kind::kFunction}},
};

template <size_t N>
std::optional<Named> FindLetter(const LetterEntry (&table)[N], char c) {
  for (const LetterEntry& e : table)
    if (e.final == c) return e.named;
  return std::nullopt;
}

std::optional<Named> FindTilde(int number) {
  for (const TildeEntry& e : kTilde)
    if (e.number == number) return e.named;
  return std::nullopt;
}

// The key a named key gives with `mods`, or 0 when the combination has no code.
int Apply(Named named, int mods) {
  if (named.key == 0) return 0;
  if (mods == 0) return named.key;
  if (named.kind == Kind::kFunction) return 0;
  if ((mods & (kAlt | kMeta)) != 0) return 0;
  if ((mods & kCtrl) != 0) {
    if (named.kind != Kind::kPage) return 0;
    return named.key == key::kPgUp ? key::kCtrlPgUp : key::kCtrlPgDn;
  }
  return named.key;  // Shift alone
}

// Parses "n;m;..." of a CSI; returns false for anything but digits and ';'.
bool ParseParams(std::string_view p, int* first, int* mods) {
  int values[2] = {-1, -1};
  int index = 0;
  for (char c : p) {
    if (c == ';') {
      if (++index > 1) return false;  // more parameters than a key carries
      continue;
    }
    if (c < '0' || c > '9') return false;
    int& v = values[index];
    if (v < 0) v = 0;
    if (v > 10000) return false;
    v = v * 10 + (c - '0');
  }
  *first = values[0] < 0 ? 1 : values[0];
  int m = values[1] < 0 ? 1 : values[1];
  *mods = m >= 1 ? m - 1 : 0;
  return true;
}

KeyDecoder::Result Key(int key, size_t length) {
  if (key == 0) return {KeyDecoder::Match::kDrop, 0, length};
  return {KeyDecoder::Match::kKey, key, length};
}
KeyDecoder::Result Drop(size_t length) { return {KeyDecoder::Match::kDrop, 0, length}; }
KeyDecoder::Result NeedMore() { return {KeyDecoder::Match::kNeedMore, 0, 0}; }

// ESC [ ... : `b` starts with ESC [.
KeyDecoder::Result ClassifyCsi(std::string_view b) {
  if (b.size() < 3) return NeedMore();
  if (b[2] == '[') {
    // Linux console F1-F5: ESC [ [ A..E.
    if (b.size() < 4) return NeedMore();
    if (auto named = FindLetter(kLinuxF, b[3])) return Key(Apply(*named, 0), 4);
    return Drop(b[3] >= 0x40 && b[3] <= 0x7E ? 4 : 3);
  }
  size_t i = 2;
  while (i < b.size() && b[i] >= 0x30 && b[i] <= 0x3F) ++i;  // parameters
  size_t params_end = i;
  std::string_view params = b.substr(2, params_end - 2);
  bool digits_only = params.find_first_not_of("0123456789") == std::string_view::npos;
  // rxvt ends Shift-modified keys with '$', which is an intermediate byte in
  // a standard sequence: ESC [ 5 $ is Shift+PgUp.
  if (i < b.size() && b[i] == '$' && digits_only && !params.empty()) {
    int number = 1, mods = 0;
    ParseParams(params, &number, &mods);
    auto named = FindTilde(number);
    return Key(named ? Apply(*named, kShift) : 0, i + 1);
  }
  while (i < b.size() && b[i] >= 0x20 && b[i] <= 0x2F) ++i;  // intermediates
  bool has_intermediate = i != params_end;
  if (i >= b.size()) return b.size() >= kMaxSequence ? Drop(b.size()) : NeedMore();
  char final = b[i];
  if (final < 0x40 || final > 0x7E) return Drop(i);  // broken off: drop what came
  size_t length = i + 1;
  if (has_intermediate) return Drop(length);
  int number = 1, mods = 0;
  if (!ParseParams(params, &number, &mods)) return Drop(length);  // private: mouse, replies
  switch (final) {
    case '~':
      if (auto named = FindTilde(number)) return Key(Apply(*named, mods), length);
      return Drop(length);
    case '^':  // rxvt: Ctrl-modified keys end in ^ (ESC [ 5 ^ is Ctrl+PgUp)
      if (auto named = FindTilde(number)) return Key(Apply(*named, kCtrl), length);
      return Drop(length);
    case '@':  // rxvt: Ctrl+Shift-modified keys end in @
      if (auto named = FindTilde(number)) return Key(Apply(*named, kCtrl | kShift), length);
      return Drop(length);
    default:
      break;
  }
  if (auto named = FindLetter(kCsiLetter, final)) {
    // Letters carry their modifier as the second parameter (CSI 1;5A); a
    // first parameter other than 1 is not a key.
    if (number != 1) return Drop(length);
    return Key(Apply(*named, mods), length);
  }
  return Drop(length);  // Shift+Tab (CSI Z), keypad centre (CSI E), focus, ...
}

// ESC O ... : `b` starts with ESC O.
KeyDecoder::Result ClassifySs3(std::string_view b) {
  if (b.size() < 3) return NeedMore();
  size_t i = 2;
  // Some terminals put a modifier between O and the letter: ESC O 5 P
  // (older xterm, konsole) or ESC O 1;5P.
  while (i < b.size() && ((b[i] >= '0' && b[i] <= '9') || b[i] == ';')) ++i;
  if (i >= b.size()) return b.size() >= kMaxSequence ? Drop(b.size()) : NeedMore();
  auto named = FindLetter(kSs3Letter, b[i]);
  if (!named) {
    // Not a sequence: Esc typed ahead of an 'O'.
    if (i == 2) return Key(key::kEsc, 1);
    return Drop(i);
  }
  std::string_view params = b.substr(2, i - 2);
  int mods = 0;
  if (!params.empty()) {
    int first = 1;
    if (params.find(';') == std::string_view::npos) {
      ParseParams(std::string("1;").append(params), &first, &mods);
    } else if (!ParseParams(params, &first, &mods)) {
      return Drop(i + 1);
    }
  }
  return Key(Apply(*named, mods), i + 1);
}

}  // namespace

KeyDecoder::Result KeyDecoder::Classify(std::string_view b, bool utf8) {
  uint8_t c = static_cast<uint8_t>(b[0]);
  if (c == kEscByte) {
    if (b.size() < 2) return NeedMore();
    if (b[1] == '[') return ClassifyCsi(b);
    if (b[1] == 'O') return ClassifySs3(b);
    // Esc followed by anything else is Esc typed ahead of the next key. (A
    // terminal that sends Alt as an Esc prefix gives Esc and the key.)
    return Key(key::kEsc, 1);
  }
  if (c == 0x7F) return Key(key::kBackspace, 1);  // most terminals' Backspace
  if (c == 0x0A) return Key(key::kEnter, 1);      // LF: Ctrl+J, some serial terminals' Enter
  if (c == 0) return Drop(1);                     // Ctrl+Space
  if (c < 0x80) return Key(c, 1);  // printable, and control keys as DOS gives them (8, 9, 13, ...)
  if (!utf8) {
    int code = UnicodeToCp437(c);  // Latin-1 byte
    return Key(code >= 0x20 && code != 0x7F ? code : 0, 1);
  }
  int len = Utf8SequenceLength(c);
  if (len == 0) return Drop(1);
  for (size_t i = 1; i < b.size() && i < static_cast<size_t>(len); ++i) {
    if ((static_cast<uint8_t>(b[i]) & 0xC0) != 0x80) return Drop(i);
  }
  if (b.size() < static_cast<size_t>(len)) return NeedMore();
  size_t pos = 0;
  char32_t ch = 0;
  if (!DecodeUtf8(b.substr(0, len), &pos, &ch)) return Drop(len);
  int code = UnicodeToCp437(ch);
  // A character the code page lacks is dropped, and so is one whose code is
  // a control key (U+263A is code 1, which would be Home).
  return Key(code >= 0x20 && code != 0x7F ? code : 0, len);
}

void KeyDecoder::Feed(std::string_view bytes, int64_t now_ms) {
  if (bytes.empty()) return;
  buffer_.append(bytes);
  last_feed_ms_ = now_ms;
}

int KeyDecoder::Next(int64_t now_ms) {
  while (!buffer_.empty()) {
    Result r = Classify(buffer_, options_.utf8);
    if (r.match == Match::kNeedMore) {
      if (now_ms < last_feed_ms_ + options_.esc_timeout_ms) return 0;
      if (buffer_[0] == kEscByte && buffer_.size() <= 2) {
        // A lone Esc, or Esc typed ahead of '[' or 'O'.
        r = {Match::kKey, key::kEsc, 1};
      } else {
        r = {Match::kDrop, 0, buffer_.size()};  // a sequence that never finished
      }
    }
    buffer_.erase(0, r.length);
    if (r.match == Match::kKey) return r.key;
  }
  return 0;
}

}  // namespace twin
