// The single-byte code pages that table text is written in, and the
// language-driver byte of a table header (byte 29) that names the one a
// table uses. Text leaves the program as UTF-8 through these tables; the
// screen has its own code page 437 mapping (platform/core/cp437.h), which
// shows the control range as glyphs, while here bytes 0x00 to 0x7F are
// ASCII as they are in every one of these code pages.
#ifndef TWIN_PLATFORM_CORE_CODEPAGE_H_
#define TWIN_PLATFORM_CORE_CODEPAGE_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace twin {

struct CodePage {
  int number;            // 437, 850, 1252, ...
  const char* name;      // the usual name of its codec: "cp850", "mac_roman"
  const char16_t* high;  // the characters of bytes 0x80 to 0xFF, U+FFFD where it has none
};

// Every code page held, in order of number.
std::span<const CodePage> CodePages();

// The code page of that number; nullptr when it is not held.
const CodePage* FindCodePage(int number);

// The code page a language-driver byte names, by the published table of
// language drivers. 0, a byte the table does not list and a driver of a
// code page that is not held (the multi-byte Asian ones, Kamenicky and
// Mazovia) give code page 437, as a table with no driver is read.
const CodePage& CodePageOfDriver(uint8_t driver);

// Appends the UTF-8 form of bytes written in the code page.
void AppendUtf8(const CodePage& page, std::string_view bytes, std::string* out);

}  // namespace twin

#endif  // TWIN_PLATFORM_CORE_CODEPAGE_H_
