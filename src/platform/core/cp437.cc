#include "platform/core/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace twin {
namespace {

constexpr char16_t kTable[256] = {
    // 0x00: the control range shows glyphs on a PC screen.
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  //
    // 0x20-0x7E: ASCII.
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  //
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  //
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  //
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  //
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  //
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  //
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  //
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  //
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  //
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  //
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  //
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  //
    // 0x80: accented letters and currency.
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  //
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  //
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    // 0xB0: shades and box drawing.
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    // 0xE0: Greek letters and mathematics.
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  //
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

// Characters outside the table that keyboards and other code pages produce
// for a glyph the table has.
constexpr std::pair<char16_t, uint8_t> kAliases[] = {
    {0x03B2, 0xE1},  // Greek small beta, for the sharp s that code page 437 uses as beta
    {0x03BC, 0xE6},  // Greek small mu, for the micro sign
    {0x2126, 0xEA},  // ohm sign, for capital omega
};

struct ReverseEntry {
  char16_t uni;
  uint8_t code;
};

// Sorted by Unicode value, built once from the table; read-only afterwards.
const std::array<ReverseEntry, 256 + std::size(kAliases)>& Reverse() {
  static const auto table = [] {
    std::array<ReverseEntry, 256 + std::size(kAliases)> t{};
    for (int i = 0; i < 256; ++i) t[i] = {kTable[i], static_cast<uint8_t>(i)};
    for (size_t i = 0; i < std::size(kAliases); ++i)
      t[256 + i] = {kAliases[i].first, kAliases[i].second};
    std::sort(t.begin(), t.end(),
              [](const ReverseEntry& a, const ReverseEntry& b) { return a.uni < b.uni; });
    return t;
  }();
  return table;
}

// ASCII stand-ins, chosen to keep a screen readable: accented letters lose
// their accent, single lines become - | +, double horizontals =, blocks #.
constexpr std::string_view kAsciiLow = " oo*****ooo*****><|!PS-|^v><L-^v";  // 0x00-0x1F
constexpr std::string_view kAsciiHigh =
    "CueaaaaceeeiiiAA"   // 0x80
    "EaAooouuyOUcLYPf"   // 0x90
    "aiounNao?--%%!<>"   // 0xA0
    "###|++++++|+++++"   // 0xB0
    "++++-++++++++=++"   // 0xC0
    "+++++++++++#####"   // 0xD0
    "asGpSsutFOOd8fen"   // 0xE0
    "=+><||/~o..vn2# ";  // 0xF0
static_assert(kAsciiLow.size() == 32 && kAsciiHigh.size() == 128);

// DEC special graphics letters for the box characters 0xB3-0xDA: j lower
// right, k upper right, l upper left, m lower left, n cross, q horizontal,
// t left tee, u right tee, v bottom tee, w top tee, x vertical. Double and
// mixed lines are shown with the single ones.
constexpr std::string_view kDecBox =
    "xuuukkuxkjjjk"     // 0xB3-0xBF
    "mvwtqnttmlvwtqnv"  // 0xC0-0xCF
    "vwwmmllnnjl";      // 0xD0-0xDA
static_assert(kDecBox.size() == 0xDA - 0xB3 + 1);

}  // namespace

char32_t Cp437ToUnicode(uint8_t code) { return kTable[code]; }

int UnicodeToCp437(char32_t ch) {
  if (ch < 0x7F && ch != 0 && (ch >= 0x20)) return static_cast<int>(ch);
  if (ch > 0xFFFF) return -1;
  const auto& rev = Reverse();
  auto it = std::lower_bound(rev.begin(), rev.end(), static_cast<char16_t>(ch),
                             [](const ReverseEntry& e, char16_t c) { return e.uni < c; });
  if (it == rev.end() || it->uni != ch) return -1;
  return it->code;
}

void AppendUtf8(std::string* out, char32_t ch) {
  if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) ch = 0xFFFD;
  if (ch < 0x80) {
    out->push_back(static_cast<char>(ch));
  } else if (ch < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (ch >> 6)));
    out->push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else if (ch < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (ch >> 12)));
    out->push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (ch >> 18)));
    out->push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  }
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (unsigned char c : text) AppendUtf8(&out, Cp437Glyph(c));
  return out;
}

int Utf8SequenceLength(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool DecodeUtf8(std::string_view text, size_t* pos, char32_t* out) {
  size_t p = *pos;
  if (p >= text.size()) return false;
  uint8_t lead = static_cast<uint8_t>(text[p]);
  int len = Utf8SequenceLength(lead);
  if (len == 0 || p + len > text.size()) {
    *pos = p + 1;
    return false;
  }
  char32_t ch = len == 1   ? lead
                : len == 2 ? (lead & 0x1F)
                : len == 3 ? (lead & 0x0F)
                           : (lead & 0x07);
  for (int i = 1; i < len; ++i) {
    uint8_t b = static_cast<uint8_t>(text[p + i]);
    if ((b & 0xC0) != 0x80) {
      *pos = p + 1;
      return false;
    }
    ch = (ch << 6) | (b & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (ch < kMin[len] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
    *pos = p + 1;
    return false;
  }
  *pos = p + len;
  *out = ch;
  return true;
}

FallbackGlyph Cp437Fallback(uint8_t code, bool dec_graphics) {
  if (code >= 0x20 && code < 0x7F) return {static_cast<char>(code), false};
  if (dec_graphics) {
    if (code >= 0xB3 && code <= 0xDA) return {kDecBox[code - 0xB3], true};
    switch (code) {
      case 0xB0:
      case 0xB1:
      case 0xB2:
      case 0xDB:
      case 0xDC:
      case 0xDD:
      case 0xDE:
      case 0xDF:
      case 0xFE:
        return {'a', true};  // checkerboard
      case 0x04:
        return {'`', true};  // diamond
      case 0xF8:
        return {'f', true};  // degree
      case 0xF1:
        return {'g', true};  // plus or minus
      case 0xF3:
        return {'y', true};  // less or equal
      case 0xF2:
        return {'z', true};  // greater or equal
      case 0xE3:
        return {'{', true};  // pi
      case 0x9C:
        return {'}', true};  // pound sign
      case 0xF9:
      case 0xFA:
        return {'~', true};  // centred dot
      default:
        break;
    }
  }
  if (code < 0x20) return {kAsciiLow[code], false};
  if (code == 0x7F) return {'^', false};
  return {kAsciiHigh[code - 0x80], false};
}

}  // namespace twin
