// Colour strings of the run time and the current colour setting.
//
// A colour string has up to five pairs joined by commas: standard, enhanced,
// border, background, unselected. A pair is foreground "/" background, each a
// letter code (N B G BG R RB GR W, "+" bright, "*" blink, in any order around
// the letters) or a number 0-15 ("7/0"). An empty pair leaves that colour as
// it was. Attribute byte = background * 16 + foreground, blink bit 7.
#ifndef TWIN_PLATFORM_UI_COLOUR_H_
#define TWIN_PLATFORM_UI_COLOUR_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace twin {

enum ColorSlot { kStandard = 0, kEnhanced = 1, kBorder = 2, kBackground = 3, kUnselected = 4 };

struct ColorSet {
  // Attribute bytes of the five colours.
  std::array<uint8_t, 5> attr{0x07, 0x70, 0x00, 0x00, 0x70};
  uint8_t standard() const { return attr[kStandard]; }
  uint8_t enhanced() const { return attr[kEnhanced]; }
  uint8_t unselected() const { return attr[kUnselected]; }
};

// Parses one pair ("GR+/R", "7/0", "W"); false when it is not a valid pair.
bool ParseColorPair(std::string_view pair, uint8_t* attr);

// Applies a colour string on top of `base`: pairs given replace their slot,
// empty or invalid pairs keep it.
ColorSet ApplyColorString(const ColorSet& base, std::string_view colors);

// Attribute of the first pair of a colour string over the default colours.
uint8_t StandardAttr(std::string_view colors);

// The colour string of an attribute byte, such as "GR+/R".
std::string AttrToColorString(uint8_t attr);

// The run time's current colour setting (SET COLOR TO).
class ColorState {
 public:
  const ColorSet& current() const { return set_; }
  const std::string& text() const { return text_; }
  // SETCOLOR(text): applies the string, returns the previous setting's text.
  std::string Set(std::string_view colors);

 private:
  ColorSet set_{};
  std::string text_ = "W/N,N/W,N,N,N/W";
};

}  // namespace twin

#endif  // TWIN_PLATFORM_UI_COLOUR_H_
