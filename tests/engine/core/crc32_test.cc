#include "engine/core/crc32.h"

#include <gtest/gtest.h>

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

TEST(RecordSum, LeavesTheDeletionMarkOutAndWritesUpperCaseHex) {
  EXPECT_EQ(RecordSum(" 123456789"), "CBF43926");
  EXPECT_EQ(RecordSum("*123456789"), "CBF43926");
  EXPECT_EQ(RecordSum(" "), "00000000");
  EXPECT_NE(RecordSum(" 123456780"), RecordSum(" 123456789"));
}

}  // namespace
}  // namespace twin
