#include "engine/core/crc32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace twin {
namespace {

// The check values zlib's crc32() gives for these texts.
TEST(Crc32, MatchesZlibOnKnownTexts) {
  EXPECT_EQ(Crc32(""), 0u);
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
  // Summed in pieces, the same, whatever the pieces' lengths against the
  // eight bytes taken at a step.
  EXPECT_EQ(Crc32("6789", Crc32("12345")), 0xCBF43926u);
  const std::string text = "The quick brown fox jumps over the lazy dog";
  for (size_t cut = 0; cut <= text.size(); ++cut)
    EXPECT_EQ(Crc32(std::string_view(text).substr(cut), Crc32(std::string_view(text).substr(0, cut))),
              0x414FA339u)
        << cut;
}

// The CRC bit by bit, as its definition reads.
uint32_t BitByBit(std::string_view bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFFu;
}

// Long texts are folded 16 and 64 bytes at a time where the processor can,
// the rest by tables: every length around those steps, from starts at every
// alignment, and cut in two anywhere, gives the sum of the definition.
TEST(Crc32, LongTextsAtEveryLengthAndAlignmentMatchTheDefinition) {
  std::string text(700, '\0');
  uint32_t seed = 12345;
  for (char& ch : text) {
    seed = seed * 1103515245u + 12345u;
    ch = static_cast<char>(seed >> 24);
  }
  const std::string_view all(text);
  for (size_t start = 0; start < 16; ++start)
    for (size_t len = 0; len + start <= 400; ++len) {
      const std::string_view part = all.substr(start, len);
      ASSERT_EQ(Crc32(part), BitByBit(part)) << start << " " << len;
    }
  const std::string_view whole = all.substr(3, 650);
  for (size_t cut = 0; cut <= whole.size(); cut += 7)
    EXPECT_EQ(Crc32(whole.substr(cut), Crc32(whole.substr(0, cut))), BitByBit(whole)) << cut;
  // All ones and all zeros, where a wrong fold constant cancels least.
  for (const char fill : {'\0', '\xFF'})
    for (size_t len : {64, 80, 128, 144, 1000}) {
      const std::string same(len, fill);
      EXPECT_EQ(Crc32(same), BitByBit(same)) << len;
    }
}

TEST(RecordSum, LeavesTheDeletionMarkOutAndWritesUpperCaseHex) {
  EXPECT_EQ(RecordSum(" 123456789"), "CBF43926");
  EXPECT_EQ(RecordSum("*123456789"), "CBF43926");
  EXPECT_EQ(RecordSum(" "), "00000000");
  EXPECT_NE(RecordSum(" 123456780"), RecordSum(" 123456789"));
}

}  // namespace
}  // namespace twin
