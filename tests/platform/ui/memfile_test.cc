/*
 * Checks that variables saved to a memory file come back exactly, and that a damaged file or a
 * failed save is refused without harm. The fixture gives each test its own temporary directory and
 * a FaultHost over the real disk, through which SaveVariables and RestoreVariables reach the file.
 * Tests of the byte format call EncodeVariables and DecodeVariables directly and need no file. The
 * failure tests look at the state left behind as well as the status: the earlier file must be
 * unchanged and the output list empty.
 */
#include "platform/ui/memfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/fault_host.h"
#include "support/forwarding_host.h"

namespace twin {
namespace {

class MemFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the name it chose over the X
    // characters.
    char tmpl[] = "/tmp/twin_memfile_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    path_ = dir_ + "/DOS_VARS.MEM";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Reads the file directly and not through the host, so armed faults do not affect it. A file
  // that cannot be opened gives an empty string.
  std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  std::string dir_, path_;
  // Part of the fixture, so a fault armed in one test is gone in the next.
  FaultHost host_{DiskHost()};
};

// Since 7 is odd, i * 7 % 256 runs through all 256 byte values before it repeats. The text thus
// holds zero bytes, line ends and other control bytes, which a save that treats it as a C string
// or as lines would damage.
std::string ScreenImage() {
  std::string img(4000, '\0');
  for (size_t i = 0; i < img.size(); ++i) img[i] = static_cast<char>(i * 7 % 256);
  return img;
}

TEST_F(MemFileTest, SavesTheMatchingVariablesAndRestoresThemExactly) {
  std::vector<NamedValue> vars = {
      {"dos_screen", Value::Text(ScreenImage())},
      {"DOS_ROW", Value::Number(12, 3, 0)},
      {"DOS_PRICE", Value::Number(-3.25, 8, 2)},
      {"DOS_WHEN", Value::Date(2451545)},
      {"DOS_EMPTY", Value::Date(0)},
      {"DOS_FLAG", Value::Logical(true)},
      {"DOS_BLANK", Value::Text("")},
      {"OTHER", Value::Text("not saved")},
      {"DOSX", Value::Logical(false)},
  };
  int saved = 0;
  MemFileStatus s = SaveVariables(&host_, path_, vars, "DOS_*", &saved);
  ASSERT_TRUE(s.ok()) << s.message();
  // Nine variables go in. OTHER does not match, and neither does DOSX, which lacks the underscore;
  // dos_screen does match in spite of its lower case.
  EXPECT_EQ(saved, 7);

  std::vector<NamedValue> back;
  s = RestoreVariables(&host_, path_, &back);
  ASSERT_TRUE(s.ok()) << s.message();
  ASSERT_EQ(back.size(), 7u);
  EXPECT_EQ(back[0].first, "DOS_SCREEN") << "names are kept upper-cased";
  EXPECT_EQ(back[0].second.text(), ScreenImage());
  EXPECT_EQ(back[1].second.number(), 12);
  EXPECT_EQ(back[1].second.width(), 3);
  EXPECT_EQ(back[1].second.decimals(), 0);
  // -3.25 has an exact binary form, so comparing for equality is sound. Width and decimals are
  // checked too, since they are stored with the number.
  EXPECT_EQ(back[2].second.number(), -3.25);
  EXPECT_EQ(back[2].second.width(), 8);
  EXPECT_EQ(back[2].second.decimals(), 2);
  EXPECT_EQ(back[3].second, Value::Date(2451545));
  EXPECT_EQ(back[4].second, Value::Date(0));
  EXPECT_EQ(back[5].second, Value::Logical(true));
  EXPECT_EQ(back[6].second, Value::Text(""));
  // The save goes through a second file with this ending, which must not remain after a success.
  EXPECT_FALSE(std::filesystem::exists(path_ + ".new"));
}

TEST_F(MemFileTest, UndefinedValuesAreNotSaved) {
  std::vector<NamedValue> vars = {{"A", Value()}, {"B", Value::Logical(false)}};
  // Starts at -1 so that a count that was never written cannot pass for a real one.
  int saved = -1;
  ASSERT_TRUE(SaveVariables(&host_, path_, vars, "*", &saved).ok());
  EXPECT_EQ(saved, 1);
  std::vector<NamedValue> back;
  ASSERT_TRUE(RestoreVariables(&host_, path_, &back).ok());
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].first, "B");
}

TEST_F(MemFileTest, BadNameRefusesTheSaveAndLeavesTheOldFile) {
  ASSERT_TRUE(SaveVariables(&host_, path_, {{"KEEP", Value::Logical(true)}}, "*").ok());
  std::string before = ReadBytes(path_);
  // The name length is kept in a single byte, so 255 is the longest that fits and 256 N characters
  // are one too many. The save must fail as a whole and not shorten the name.
  MemFileStatus s =
      SaveVariables(&host_, path_, {{std::string(256, 'N'), Value::Logical(true)}}, "*");
  EXPECT_FALSE(s.ok());
  EXPECT_FALSE(s.message().empty());
  EXPECT_EQ(ReadBytes(path_), before);
}

TEST_F(MemFileTest, FailedWriteKeepsTheEarlierFile) {
  ASSERT_TRUE(SaveVariables(&host_, path_, {{"KEEP", Value::Text("old")}}, "*").ok());
  std::string before = ReadBytes(path_);
  // Armed only after the first save, which needs working writes, so that the failure hits the
  // replacement.
  host_.FailWritesAfter(10);
  MemFileStatus s = SaveVariables(&host_, path_, {{"KEEP", Value::Text(ScreenImage())}}, "*");
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.message().find("DOS_VARS.MEM"), std::string::npos) << s.message();
  EXPECT_EQ(ReadBytes(path_), before);
  // The partly written file has to be removed as well.
  EXPECT_FALSE(std::filesystem::exists(path_ + ".new"));
}

TEST_F(MemFileTest, UnwritableDirectoryIsAClearFailure) {
  host_.FailAllOpens(EACCES);
  MemFileStatus s = SaveVariables(&host_, path_, {{"A", Value::Logical(true)}}, "*");
  EXPECT_FALSE(s.ok());
  EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(MemFileTest, MissingFileIsAClearFailure) {
  // Starts with an entry in the list to show that a failed restore empties it, so a caller cannot
  // take old values for restored ones.
  std::vector<NamedValue> back = {{"STALE", Value::Logical(true)}};
  MemFileStatus s = RestoreVariables(&host_, dir_ + "/NONE.MEM", &back);
  EXPECT_FALSE(s.ok());
  EXPECT_TRUE(back.empty());
}

TEST_F(MemFileTest, EveryCutOfAFileIsRefused) {
  std::string bytes = EncodeVariables({{"DOS_SCREEN", Value::Text(std::string(50, '\0'))},
                                       {"N", Value::Number(1.5, 5, 1)},
                                       {"D", Value::Date(5)},
                                       {"L", Value::Logical(true)}});
  std::vector<NamedValue> out;
  // Decoding the whole file first proves that the bytes are good, and it fills out, so the check
  // for an empty list after the first cut means something.
  ASSERT_TRUE(DecodeVariables(bytes, &out).ok());
  ASSERT_EQ(out.size(), 4u);
  // Runs from an empty input up to one byte short of the whole, so cuts fall inside the header,
  // the names, the values and the closing check.
  for (size_t n = 0; n < bytes.size(); ++n) {
    MemFileStatus s = DecodeVariables(std::string_view(bytes).substr(0, n), &out);
    EXPECT_FALSE(s.ok()) << "cut at " << n;
    EXPECT_TRUE(out.empty());
  }
  MemFileStatus s = DecodeVariables(bytes + "x", &out);
  EXPECT_FALSE(s.ok()) << "a byte too many";
}

TEST_F(MemFileTest, EveryChangedByteIsRefused) {
  std::string bytes = EncodeVariables({{"A", Value::Text("abc")}, {"B", Value::Number(2)}});
  std::vector<NamedValue> out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::string bad = bytes;
    // The mask is not zero, so the byte always changes. A CRC-32 detects any change confined to
    // one byte, so no position may slip through.
    bad[i] = static_cast<char>(bad[i] ^ 0x5A);
    EXPECT_FALSE(DecodeVariables(bad, &out).ok()) << "byte " << i;
    EXPECT_TRUE(out.empty());
  }
}

struct GarbageCase {
  const char* name;
  std::string bytes;
};

// MemFileTest already derives from testing::Test. The parameter therefore comes in through
// WithParamInterface, as TestWithParam would bring in a second testing::Test base.
class MemFileGarbageTest : public MemFileTest, public testing::WithParamInterface<GarbageCase> {};

TEST_P(MemFileGarbageTest, IsRefusedWithAMessage) {
  WriteBytes(path_, GetParam().bytes);
  std::vector<NamedValue> out;
  MemFileStatus s = RestoreVariables(&host_, path_, &out);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.message().find("DOS_VARS.MEM"), std::string::npos) << s.message();
  EXPECT_TRUE(out.empty());
}

// A file with a right check but a huge text length: the length must not be
// trusted.
std::string HugeLength() {
  std::string bytes = EncodeVariables({{"A", Value::Text("abc")}});
  // The text length sits after magic (8), count (4), name length (1),
  // name (1) and type (1).
  bytes[15] = '\xFF';
  bytes[16] = '\xFF';
  bytes[17] = '\xFF';
  bytes[18] = '\x7F';
  // Put a right check over the changed bytes.
  std::string body = bytes.substr(0, bytes.size() - 4);
  // Bitwise CRC-32 in its reflected form, starting from all ones and inverted at the end, over
  // everything but the last four bytes. With a wrong check the file would be refused for that
  // alone and the length would not be put to the test.
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : body) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  crc ^= 0xFFFFFFFFu;
  // The check is stored low byte first: 0x11223344 would be written as 44 33 22 11.
  for (int i = 0; i < 4; ++i)
    bytes[bytes.size() - 4 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
  return bytes;
}

// The DosMemFile bytes are built with an explicit length of 12, because the zeros after DOS_ROW
// would end a plain C string. MagicOnly has the right first eight bytes and nothing after them.
INSTANTIATE_TEST_SUITE_P(
    Files, MemFileGarbageTest,
    testing::Values(GarbageCase{"Empty", ""}, GarbageCase{"Text", "HELLO WORLD, NOT A MEM FILE"},
                    GarbageCase{"MagicOnly", "TWINMEM1"},
                    GarbageCase{"DosMemFile",
                                std::string("DOS_ROW\0\0\0\0N", 12) + std::string(20, '\0')},
                    GarbageCase{"TrustedHugeLength", HugeLength()}),
    [](const auto& info) { return std::string(info.param.name); });

struct LikeCase {
  const char* name;
  const char* pattern;
  const char* var;
  bool match;
};

class MemFileLikeTest : public testing::TestWithParam<LikeCase> {};

TEST_P(MemFileLikeTest, Matches) {
  const LikeCase& c = GetParam();
  EXPECT_EQ(MatchesLike(c.pattern, c.var), c.match);
}

// A star may match nothing, as in DOS_* against DOS_, but a question mark needs exactly one
// character. For *A*B against XAYAB the first star takes X and the second has to stretch over YA
// to reach the last B. The pattern must cover the whole name, so G_LEVEL does not match G_LEVEL2.
INSTANTIATE_TEST_SUITE_P(Patterns, MemFileLikeTest,
                         testing::Values(LikeCase{"PrefixStar", "DOS_*", "DOS_SCREEN", true},
                                         LikeCase{"PrefixStarEmptyRest", "DOS_*", "DOS_", true},
                                         LikeCase{"PrefixStarOther", "DOS_*", "DOSX", false},
                                         LikeCase{"CaseDoesNotMatter", "dos_*", "Dos_Row", true},
                                         LikeCase{"QuestionIsOneChar", "O?RINT", "OPRINT", true},
                                         LikeCase{"QuestionNeedsAChar", "OPRINT?", "OPRINT", false},
                                         LikeCase{"StarInTheMiddle", "O*_LO", "OEXACT_LO", true},
                                         LikeCase{"StarInTheMiddleNoMatch", "O*_LO", "OEXACT_HI",
                                                  false},
                                         LikeCase{"StarBacktracks", "*A*B", "XAYAB", true},
                                         LikeCase{"AllStar", "*", "ANY", true},
                                         LikeCase{"ExactName", "G_LEVEL", "g_level", true},
                                         LikeCase{"LongerName", "G_LEVEL", "G_LEVEL2", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace twin
