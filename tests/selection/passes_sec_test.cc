#include "selection/passes_sec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/passes.h"
#include "platform/db/workarea.h"
#include "selection/filecheck.h"
#include "selection/fld_sec.h"
#include "session/control_set.h"
#include "support/golden.h"
#include "support/status_matchers.h"
#include "util/screen_fn.h"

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

// The passes screen in a fixed world (tests/golden): a table of three fields
// whose pass 1 checks CITY and NAME, and a design with two passes more.
struct PassesScreen {
  ControlSet cs{true, nullptr, World::kFixed};

  PassesScreen() {
    App& app = cs.app();
    cs.OpenControlTables();
    const std::string path = cs.MakeData(
        "DATA.DBF", {{"CODE", 'C', 2, 0}, {"CITY", 'C', 10, 0}, {"NAME", 'C', 30, 0}}, 10);
    EXPECT_TRUE(FILECHECK(app, path));
    EXPECT_OK(FILL_UP(app, path));
    app.session.g_level = SetupLevel::kDesigned;
    app.session.SetHome(cs.dos_dir);
    // Pass 1 as Field Selection and Number of Checks leave it.
    WorkArea& f = cs.Area("FLDS_DAT");
    for (const auto& [rec, start, len] : {std::tuple{2, 1, 6}, std::tuple{3, 1, 9}}) {
      EXPECT_OK(f.GoTo(static_cast<uint32_t>(rec)));
      EXPECT_OK(f.PutField("PICKED", Value::Logical(true)));
      EXPECT_OK(f.PutField("CHK_STRT", Value::Number(start)));
      EXPECT_OK(f.PutField("CHK_LEN", Value::Number(len)));
    }
    EXPECT_OK(f.Flush());
    WorkArea& config = cs.Area("CONFIG");
    const std::pair<const char*, int> figures[] = {{"TOT_CHKS", 15}, {"EXACT_LO", 15},
                                                   {"PROB_HI", 14},  {"PROB_LO", 12},
                                                   {"POSS_HI", 11},  {"POSS_LO", 9}};
    for (const auto& [name, n] : figures) EXPECT_OK(config.PutField(name, Value::Number(n)));
    EXPECT_OK(config.Flush());
    PassesDesign d;
    ExtraPass second;
    second.fields = {{"NAME", 1, 8}, {"CODE", 1, 2}};
    ExtraPass third;
    third.fields = {{"CITY", 1, 10}};
    third.levels = {10, 9, 8, 7, 5};
    d.extra = {second, third};
    d.join = JoinClass::kExact;
    EXPECT_OK(SavePasses(app.areas->env(), PassesPath(app), d));
    cs.t.Pattern();
  }

  void Keys(std::initializer_list<int> keys) {
    for (int k : keys) cs.t.keys.Add(k);
  }
  // The first screen seen at a wait that shows the text.
  const Screen* First(const std::string& text) const {
    for (const Screen& s : cs.screens) {
      for (int r = 0; r < 25; ++r) {
        if (s.RowText(r).find(text) != std::string::npos) return &s;
      }
    }
    return nullptr;
  }
};

TEST(PassesGolden, TheListWithPassOneAndTwoMore) {
  PassesScreen ps;
  ps.Keys({key::kEsc});
  PASSES_SEC(ps.cs.app());
  ASSERT_FALSE(ps.cs.screens.empty());
  ExpectGoldenScreen("selection/passes_sec", ps.cs.screens[0]);
}

// Pass 2's fields: its two in their key order, the third not picked.
TEST(PassesGolden, TheFieldPickingListOfAPass) {
  PassesScreen ps;
  ps.Keys({key::kDown, key::kEnter, key::kEnter, key::kEsc, key::kEsc, key::kEsc});
  PASSES_SEC(ps.cs.app());
  const Screen* picking = ps.First("[ Pass 2 Fields ]");
  ASSERT_NE(picking, nullptr);
  ExpectGoldenScreen("selection/passes_fields", *picking);
}

}  // namespace
}  // namespace twin
