// Colour strings.
//
// A side of a pair ("W+", "+W", "BR", "7") is read as follows:
//   - letters, in either case: N black, W white, and B, G, R the three colour
//     bits, which add up in any order (B 1, G 2, R 4; so "BG" = "GB" = cyan,
//     "RB" = "BR" = magenta, "GR" = "RG" = brown); U underline is blue on a
//     colour display (1), I inverse and X blank are taken as black (0), as
//     the run time does for them on a colour display;
//   - or a number 0 to 15;
//   - "+" anywhere in the pair makes the foreground bright (bit 3), "*"
//     anywhere in the pair sets the blink bit (bit 7).
// A pair with no "/" is a foreground on black. An empty side is black.
#include "platform/ui/colour.h"

#include "platform/core/trim.h"

#include <cctype>
#include <optional>

namespace twin {
namespace {

struct Side {
  int colour = 0;  // 0 to 15 for numbers, 0 to 7 for letters
  bool bright = false;
  bool blink = false;
};

// One side of a pair; nullopt when it holds anything unknown.
std::optional<Side> ParseSide(std::string_view text) {
  Side side;
  bool has_letters = false;
  bool has_digits = false;
  int number = 0;
  for (char raw : text) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(raw)));
    switch (c) {
      case '+':
        side.bright = true;
        break;
      case '*':
        side.blink = true;
        break;
      case ' ':
      case '\t':
        break;
      case 'N':
      case 'I':
      case 'X':
        has_letters = true;
        break;
      case 'B':
        side.colour |= 1;
        has_letters = true;
        break;
      case 'U':
        side.colour |= 1;
        has_letters = true;
        break;
      case 'G':
        side.colour |= 2;
        has_letters = true;
        break;
      case 'R':
        side.colour |= 4;
        has_letters = true;
        break;
      case 'W':
        side.colour |= 7;
        has_letters = true;
        break;
      default:
        if (c >= '0' && c <= '9') {
          has_digits = true;
          number = number * 10 + (c - '0');
          if (number > 15) return std::nullopt;
        } else {
          return std::nullopt;
        }
    }
  }
  if (has_letters && has_digits) return std::nullopt;
  if (has_digits) side.colour = number;
  return side;
}

const char* kLetters[8] = {"N", "B", "G", "BG", "R", "RB", "GR", "W"};

}  // namespace

bool ParseColorPair(std::string_view pair, uint8_t* attr) {
  pair = TrimBlanks(pair, TrimEnds::kBoth, kBlankOrTab);
  if (pair.empty()) return false;
  size_t slash = pair.find('/');
  std::string_view fg_text = pair.substr(0, slash);
  std::string_view bg_text =
      slash == std::string_view::npos ? std::string_view() : pair.substr(slash + 1);
  if (bg_text.find('/') != std::string_view::npos) return false;
  std::optional<Side> fg = ParseSide(fg_text);
  std::optional<Side> bg = ParseSide(bg_text);
  if (!fg || !bg) return false;
  int value = (bg->colour << 4) | fg->colour;
  if (fg->bright || bg->bright) value |= 0x08;
  if (fg->blink || bg->blink) value |= 0x80;
  *attr = static_cast<uint8_t>(value & 0xFF);
  return true;
}

ColorSet ApplyColorString(const ColorSet& base, std::string_view colors) {
  ColorSet out = base;
  size_t slot = 0;
  size_t start = 0;
  while (slot < out.attr.size()) {
    size_t comma = colors.find(',', start);
    std::string_view pair = colors.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    uint8_t a;
    if (ParseColorPair(pair, &a)) out.attr[slot] = a;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
    ++slot;
  }
  return out;
}

uint8_t StandardAttr(std::string_view colors) {
  return ApplyColorString(ColorSet{}, colors).standard();
}

std::string AttrToColorString(uint8_t attr) {
  std::string s = kLetters[attr & 0x07];
  if (attr & 0x08) s += '+';
  if (attr & 0x80) s += '*';
  s += '/';
  s += kLetters[(attr >> 4) & 0x07];
  return s;
}

std::string ColorState::Set(std::string_view colors) {
  std::string old = text_;
  // An empty string gives back the default colours, as SET COLOR TO alone does.
  set_ = TrimBlanks(colors, TrimEnds::kBoth, kBlankOrTab).empty() ? ColorSet{}
                                                                  : ApplyColorString(set_, colors);
  text_.clear();
  for (size_t i = 0; i < set_.attr.size(); ++i) {
    if (i) text_ += ',';
    text_ += AttrToColorString(set_.attr[i]);
  }
  return old;
}

}  // namespace twin
