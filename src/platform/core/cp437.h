// Code page 437, the PC's character set, against Unicode: every screen cell
// holds a code page 437 byte, the terminal wants UTF-8, and typed UTF-8 has
// to come back as code page 437. For terminals whose locale is not UTF-8,
// each code also has a readable stand-in: the terminal's own line-drawing set
// (DEC special graphics) for the box characters, plain ASCII for the rest.
#ifndef TWIN_PLATFORM_CORE_CP437_H_
#define TWIN_PLATFORM_CORE_CP437_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace twin {

// The Unicode character a DOS screen shows for `code`. The control range 1-31
// shows its glyphs (1 is U+263A, ...), 127 is U+2302. Code 0 is U+0000 here;
// use Cp437Glyph for what a screen shows.
char32_t Cp437ToUnicode(uint8_t code);

// The character a screen cell shows: as Cp437ToUnicode, but code 0 is a blank.
inline char32_t Cp437Glyph(uint8_t code) { return code == 0 ? U' ' : Cp437ToUnicode(code); }

// The code page 437 code of `ch`, or -1 when the code page lacks it. Inverse
// of Cp437ToUnicode for all 256 codes; a few look-alike characters that
// keyboards produce (Greek beta for the sharp s, the micro sign's Greek mu,
// the ohm sign) map to the code that shows them.
int UnicodeToCp437(char32_t ch);

// Appends `ch` encoded as UTF-8. Values that are not characters (surrogates,
// beyond U+10FFFF) append U+FFFD.
void AppendUtf8(std::string* out, char32_t ch);

// A whole code page 437 text as UTF-8, screen glyphs (code 0 is a blank).
std::string Cp437ToUtf8(std::string_view text);

// Decodes one UTF-8 character of `text` at *pos and moves *pos past it.
// Returns false for a malformed, overlong or truncated sequence (*pos then
// moves past the bad byte).
bool DecodeUtf8(std::string_view text, size_t* pos, char32_t* out);

// How many bytes a UTF-8 sequence that starts with `lead` has (1-4), or 0
// when `lead` cannot start one.
int Utf8SequenceLength(uint8_t lead);

// A readable stand-in for `code` on a terminal without UTF-8: `ch` is an
// ASCII character; with `line_drawing` it is to be shown from the terminal's
// line-drawing set (DEC special graphics, selected by ESC ( 0).
struct FallbackGlyph {
  char ch;
  bool line_drawing;
};
// `dec_graphics` says whether the terminal has the line-drawing set; without
// it box characters become + - | = and blocks #.
FallbackGlyph Cp437Fallback(uint8_t code, bool dec_graphics);

}  // namespace twin

#endif  // TWIN_PLATFORM_CORE_CP437_H_
