#include "selection/passes_sec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "selection/fld_sec.h"

namespace twin {
namespace {

const std::vector<DataField> kFields = {
    {"NAME", "C", 20}, {"BORN", "D", 8}, {"AMOUNT", "N", 9}, {"ACTIVE", "L", 1}};

// A pass's key is measured as Field Selection measures its picks, whatever
// the order of the fields; a name the field list does not hold adds nothing.
TEST(MeasurePassKey, AddsEachFieldsNameOverheadAndWidth) {
  struct Case {
    std::vector<std::string> names;
    int exprlen, keylen;
  };
  const Case cases[] = {
      {{}, kEmptyExprLen, 0},
      {{"NAME"}, kEmptyExprLen + 1 + 4, 20},
      {{"BORN", "NAME"}, kEmptyExprLen + 7 + 4 + 1 + 4, 28},
      {{"ACTIVE", "AMOUNT"}, kEmptyExprLen + 14 + 6 + 6 + 6, 10},
      {{"GONE", "NAME"}, kEmptyExprLen + 1 + 4, 20},
  };
  for (const Case& c : cases) {
    const PassKeyMeasure m = MeasurePassKey(c.names, kFields);
    EXPECT_EQ(m.exprlen, c.exprlen) << c.names.size();
    EXPECT_EQ(m.keylen, c.keylen) << c.names.size();
  }
}

TEST(PassListLine, ALongFieldListIsCutAndTheFiguresStayInTheirColumns) {
  const std::string shortline = PassListLine(2, {"NAME"}, 12, PassLevels{12, 11, 10, 9, 8});
  const std::string longline =
      PassListLine(3, {"GIVEN_NAME", "SURNAME", "ADDRESS_1", "POSTCODE", "DOB"}, 131,
                   PassLevels{131, 130, 120, 119, 100});
  EXPECT_EQ(shortline.substr(0, 11), "Pass 2 NAME");
  EXPECT_EQ(longline.substr(0, 39), "Pass 3 GIVEN_NAME, SURNAME, ADDRESS_...");
  ASSERT_EQ(shortline.size(), longline.size());
  EXPECT_LE(longline.size(), 71u) << "the list window's width";
  // The total, the exact level and the two ranges end under their headings
  // (columns 44, 51, 61 and 70 of the line), however long the figures.
  struct Figure {
    size_t last;
    const char* in_short;
    const char* in_long;
  };
  for (const Figure& f : {Figure{44, "12", "131"}, Figure{51, "12", "131"},
                          Figure{61, "10-11", "120-130"}, Figure{70, "8-9", "100-119"}}) {
    const std::string a = f.in_short, b = f.in_long;
    EXPECT_EQ(shortline.substr(f.last + 1 - a.size(), a.size()), a) << shortline;
    EXPECT_EQ(shortline[f.last - a.size()], ' ') << shortline;
    EXPECT_EQ(longline.substr(f.last + 1 - b.size(), b.size()), b) << longline;
  }
}

}  // namespace
}  // namespace twin
