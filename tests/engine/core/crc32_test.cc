#include "engine/core/crc32.h"

#include <gtest/gtest.h>

namespace twin {
namespace {

// The check values zlib's crc32() gives for these texts.
TEST(Crc32, MatchesZlibOnKnownTexts) {
  EXPECT_EQ(Crc32(""), 0u);
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
  // Summed in pieces, the same.
  EXPECT_EQ(Crc32("6789", Crc32("12345")), 0xCBF43926u);
}

TEST(RecordSum, LeavesTheDeletionMarkOutAndWritesUpperCaseHex) {
  EXPECT_EQ(RecordSum(" 123456789"), "CBF43926");
  EXPECT_EQ(RecordSum("*123456789"), "CBF43926");
  EXPECT_EQ(RecordSum(" "), "00000000");
  EXPECT_NE(RecordSum(" 123456780"), RecordSum(" 123456789"));
}

}  // namespace
}  // namespace twin
