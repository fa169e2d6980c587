#include "platform/core/codepage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace twin {
namespace {

// What Python's codecs make of bytes 0 to 255 in the named codec, as UTF-8,
// U+FFFD for a byte it leaves undefined.
std::string PythonDecoding(const std::string& codec) {
  const std::string command =
      "/usr/bin/python3 -c \"import sys; sys.stdout.buffer.write(bytes(range(256)).decode('" +
      codec + "', 'replace').encode('utf-8'))\"";
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return "";
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << codec;
  return out;
}

TEST(CodePageTest, EveryPageDecodesAsPythonsCodec) {
  std::string all(256, '\0');
  for (int b = 0; b < 256; ++b) all[static_cast<size_t>(b)] = static_cast<char>(b);
  ASSERT_GE(CodePages().size(), 19u);
  for (const CodePage& page : CodePages()) {
    std::string ours;
    AppendUtf8(page, all, &ours);
    EXPECT_EQ(ours, PythonDecoding(page.name)) << page.name;
  }
}

struct DriverCase {
  int driver;
  int page;
};

TEST(CodePageTest, LanguageDriverNamesItsCodePage) {
  const DriverCase cases[] = {
      {0x01, 437},
      {0x02, 850},
      {0x03, 1252},
      {0x57, 1252},
      {0x64, 852},
      {0x65, 866},
      {0x66, 865},
      {0xC8, 1250},
      {0xC9, 1251},
      {0xCA, 1254},
      {0xCB, 1253},
      {0x26, 866},
      {0x7D, 1255},
      {0xCC, 1257},
      {0x04, 10000},
      // No driver, an unlisted byte, and drivers of pages not held: 437.
      {0x00, 437},
      {0xFF, 437},
      {0x30, 437},
      {0x13, 437},
      {0x68, 437},
  };
  for (const DriverCase& c : cases) {
    EXPECT_EQ(CodePageOfDriver(static_cast<uint8_t>(c.driver)).number, c.page)
        << "driver 0x" << std::hex << c.driver;
  }
}

TEST(CodePageTest, PlaceNamesOfCodePage850) {
  // "Zürich", "São Paulo", "Ærøskøbing" as a DOS table of Western Europe
  // stores them.
  std::string out;
  const CodePage& cp850 = CodePageOfDriver(0x02);
  AppendUtf8(cp850,
             "Z\x81rich,S\xC6o Paulo,\x92r\x9Bsk\x9B"
             "bing",
             &out);
  EXPECT_EQ(out,
            "Z\xC3\xBCrich,S\xC3\xA3o Paulo,\xC3\x86r\xC3\xB8sk\xC3\xB8"
            "bing");
  // The same bytes read as code page 437 differ where the two pages do.
  std::string as437;
  AppendUtf8(CodePageOfDriver(0), "S\xC6o", &as437);
  EXPECT_EQ(as437, "S\xE2\x95\x9Eo");
}

}  // namespace
}  // namespace twin
