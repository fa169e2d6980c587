#include "platform/core/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace twin {
namespace {

TEST(Cp437Test, EveryCodeRoundTripsThroughUnicode) {
  std::set<char32_t> seen;
  for (int code = 0; code < 256; ++code) {
    char32_t ch = Cp437ToUnicode(static_cast<uint8_t>(code));
    // insert reports false for a character already in the set, so this proves that the 256 codes
    // map to 256 different characters.
    EXPECT_TRUE(seen.insert(ch).second) << "code " << code << " shares its character";
    if (code == 0) continue;  // NUL is no character to look up
    EXPECT_EQ(UnicodeToCp437(ch), code) << "code " << code;
  }
}

TEST(Cp437Test, ControlRangeShowsItsGlyphs) {
  EXPECT_EQ(Cp437ToUnicode(0x01), U'\u263A');  // white smiling face
  EXPECT_EQ(Cp437ToUnicode(0x03), U'\u2665');  // heart
  EXPECT_EQ(Cp437ToUnicode(0x10), U'\u25BA');  // right-pointing pointer
  EXPECT_EQ(Cp437ToUnicode(0x1F), U'\u25BC');  // down-pointing triangle
  EXPECT_EQ(Cp437ToUnicode(0x7F), U'\u2302');  // house
  // Code 0 is drawn as a blank, yet Cp437ToUnicode must not give a space for it, or it would
  // collide with 0x20 in the round trip.
  EXPECT_EQ(Cp437Glyph(0x00), U' ');
}

TEST(Cp437Test, BoxAndAccentedCodes) {
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB\xB3\xC4\xDB"), "╔═╗│─█");
  EXPECT_EQ(Cp437ToUtf8("\x80\x81\x82\x9A\xE1\xFD"), "ÇüéÜß²");
}

TEST(Cp437Test, CharactersTheCodePageLacks) {
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), -1);  // euro sign
  EXPECT_EQ(UnicodeToCp437(U'\U0001F600'), -1);
  // A one-way mapping: 0xE1 itself decodes to the sharp s, so the round trip from code to
  // character is not disturbed.
  EXPECT_EQ(UnicodeToCp437(U'\u03B2'), 0xE1);  // beta shows as the sharp s
}

// ch counts only when ok is true. next is the position expected after the call, and it is checked
// for failures too.
struct Utf8Case {
  const char* name;
  std::string bytes;
  bool ok;
  char32_t ch;
  size_t next;
};

class Utf8DecodeTest : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8DecodeTest, Decodes) {
  const Utf8Case& c = GetParam();
  size_t pos = 0;
  char32_t ch = 0;
  EXPECT_EQ(DecodeUtf8(c.bytes, &pos, &ch), c.ok);
  if (c.ok) {
    EXPECT_EQ(ch, c.ch);
  }
  // A malformed sequence moves the position by exactly one byte, so a caller's loop always gets on
  // and can pick up valid text right after it, such as the "(" in BadContinuation.
  EXPECT_EQ(pos, c.next);
}

// The rejected cases sit at the rules' edges: C0 AF and E0 80 AF are longer spellings of "/", ED
// A0 80 would be the surrogate D800, and F4 90 80 80 would be 110000, one past the last code
// point.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8DecodeTest,
    testing::Values(Utf8Case{"Ascii", "A", true, U'A', 1},
                    Utf8Case{"TwoBytes", "\xc3\xa9", true, U'\u00E9', 2},
                    Utf8Case{"ThreeBytes", "\xe2\x95\x94", true, U'\u2554', 3},
                    Utf8Case{"FourBytes", "\xf0\x9f\x98\x80", true, U'\U0001F600', 4},
                    Utf8Case{"Overlong", "\xc0\xaf", false, 0, 1},
                    Utf8Case{"OverlongThree", "\xe0\x80\xaf", false, 0, 1},
                    Utf8Case{"Surrogate", "\xed\xa0\x80", false, 0, 1},
                    Utf8Case{"BeyondUnicode", "\xf4\x90\x80\x80", false, 0, 1},
                    Utf8Case{"Truncated", "\xe2\x95", false, 0, 1},
                    Utf8Case{"LoneContinuation", "\x80", false, 0, 1},
                    Utf8Case{"BadContinuation", "\xc3(", false, 0, 1}),
    [](const testing::TestParamInfo<Utf8Case>& info) { return info.param.name; });

TEST(Cp437Test, EncodesWhatItDecodes) {
  // One character for each UTF-8 length, from one byte to four.
  for (char32_t ch : {U'\u0041', U'\u00E9', U'\u2554', U'\U0001F600'}) {
    std::string s;
    AppendUtf8(&s, ch);
    size_t pos = 0;
    char32_t back = 0;
    ASSERT_TRUE(DecodeUtf8(s, &pos, &back));
    EXPECT_EQ(back, ch);
    EXPECT_EQ(pos, s.size());
  }
  std::string bad;
  // A surrogate has no UTF-8 form, so U+FFFD is written in its place.
  AppendUtf8(&bad, 0xD800);
  EXPECT_EQ(bad, "\xef\xbf\xbd");
}

TEST(Cp437FallbackTest, BoxCharactersUseTheLineDrawingSet) {
  // Corners, lines and tees of a double box.
  const std::string box = "\xC9\xCD\xBB\xBA\xC8\xBC\xCC\xB9\xCB\xCA\xCE";
  std::string dec;
  for (unsigned char c : box) {
    FallbackGlyph g = Cp437Fallback(c, true);
    EXPECT_TRUE(g.line_drawing) << int(c);
    dec.push_back(g.ch);
  }
  // These letters select line pieces in the terminal's line-drawing set, which has single lines
  // only, so the double box comes out single.
  EXPECT_EQ(dec, "lqkxmjtuwvn");
  std::string ascii;
  for (unsigned char c : box) ascii.push_back(Cp437Fallback(c, false).ch);
  EXPECT_EQ(ascii, "+=+|+++++++");
}

TEST(Cp437FallbackTest, EveryCodeHasAPrintableAsciiStandIn) {
  for (int code = 0; code < 256; ++code) {
    for (bool dec : {false, true}) {
      FallbackGlyph g = Cp437Fallback(static_cast<uint8_t>(code), dec);
      EXPECT_GE(g.ch, 0x20) << code;
      EXPECT_LT(g.ch, 0x7F) << code;
      if (!dec) {
        EXPECT_FALSE(g.line_drawing);
      }
    }
  }
  EXPECT_EQ(Cp437Fallback(0x82, false).ch, 'e');  // e acute loses its accent
  EXPECT_EQ(Cp437Fallback('Q', true).ch, 'Q');
  // In the line-drawing set "q" is the horizontal line, so the flag must stay false for the letter
  // to show as itself.
  EXPECT_FALSE(Cp437Fallback('q', true).line_drawing);
}

}  // namespace
}  // namespace twin
