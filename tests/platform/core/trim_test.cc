// The one trim: each end on its own or both, blanks only unless other
// padding characters are named, and texts that are nothing but padding.
#include "platform/core/trim.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace twin {
namespace {

// One case feeds one TrimBlanks call. The characters to strip come as a view, so what it points at
// must outlive the case, as string literals do.
struct TrimCase {
  const char* name;
  std::string text;
  TrimEnds ends;
  std::string_view blanks;
  std::string want;
};

class TrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimTest, KeepsTheMiddle) {
  const TrimCase& c = GetParam();
  EXPECT_EQ(std::string(TrimBlanks(c.text, c.ends, c.blanks)), c.want);
}

// Five bytes: a blank, '1', '2' and two NULs. The length 4 is needed because a string built from a
// bare literal would stop at the first NUL.
const std::string kNulPadded = std::string(" 12\0", 4) + std::string(1, '\0');

// Inner blanks stay, as in "a b". With only the blank named, the NULs at the right end stop the
// trim there, so NulIsNoBlank loses just its first byte and keeps "12" and both NULs.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrimTest,
    ::testing::Values(TrimCase{"Both", "  a b  ", TrimEnds::kBoth, " ", "a b"},
                      TrimCase{"LeftOnly", "  a b  ", TrimEnds::kLeft, " ", "a b  "},
                      TrimCase{"RightOnly", "  a b  ", TrimEnds::kRight, " ", "  a b"},
                      TrimCase{"Empty", "", TrimEnds::kBoth, " ", ""},
                      TrimCase{"AllBlanks", "    ", TrimEnds::kBoth, " ", ""},
                      TrimCase{"AllBlanksRight", "    ", TrimEnds::kRight, " ", ""},
                      TrimCase{"TabIsNoBlank", "\ta\t", TrimEnds::kBoth, " ", "\ta\t"},
                      TrimCase{"TabsNamed", " \ta\t ", TrimEnds::kBoth, kBlankOrTab, "a"},
                      TrimCase{"NulsNamed", kNulPadded, TrimEnds::kBoth, kBlankOrNul, "12"},
                      TrimCase{"NulIsNoBlank", kNulPadded, TrimEnds::kBoth, " ",
                               kNulPadded.substr(1)}),
    [](const ::testing::TestParamInfo<TrimCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace twin
