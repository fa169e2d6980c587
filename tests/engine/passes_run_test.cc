// Checks of several passes: the design read from the home's passes table,
// each pass walked with its own key and levels, the pairs joined into groups
// across the passes, and what the run writes after its last walk.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/options.h"
#include "config/passes.h"
#include "engine/check_fixture.h"
#include "engine/chk_sec.h"
#include "engine/core/compare.h"
#include "options/rpt_name.h"
#include "platform/core/keyboard.h"
#include "support/status_matchers.h"

namespace twin {
namespace {

Value T(const char* s) { return Value::Text(s); }

CheckSettings MenuSettings() {
  CheckSettings settings;
  settings.report_name = RPT_NAME;
  return settings;
}

std::string PassesPath(CheckFixture& f) { return (f.cs.dir / kPassesFileName).string(); }

void SaveDesign(CheckFixture& f, const PassesDesign& design) {
  ASSERT_OK(SavePasses(DbEnv{DiskHost(), f.cs.t.clock.get()}, PassesPath(f), design));
}

ExtraPass PassOn(std::vector<PassField> fields) {
  ExtraPass p;
  p.fields = std::move(fields);
  return p;
}

// NAME and ZIP picked in pass 1 (NAME 10 checks) and ZIP in pass 2 (5
// checks). Pass 1 pairs 1-2 and 6-7; pass 2 pairs 2-3 (found by it alone)
// and 6-7 again. Records 1 and 3 are never neighbours in either key, yet
// 1-2 and 2-3 join them into one group.
struct TwoPassTable {
  std::vector<DesignField> fields = {Pick("NAME", 'C', 10, 10),
                                     DesignField{{"ZIP", 'C', 5, 0}, false, 0, 0, true},
                                     DesignField{{"ID", 'C', 2, 0}, false, 0, 0, false}};
  std::vector<std::vector<Value>> rows = {
      {T("SMITH"), T("11111"), T("1")}, {T("SMITH"), T("22222"), T("2")},
      {T("JONES"), T("22222"), T("3")}, {T("BROWN"), T("33333"), T("4")},
      {T("WHITE"), T("44444"), T("5")}, {T("GREEN"), T("55555"), T("6")},
      {T("GREEN"), T("55555"), T("7")}};
  void Make(CheckFixture& f, bool mark) {
    f.MakeTable(fields, rows);
    f.ReportToFile();
    f.Config("MARK_EXACT", Value::Logical(mark));
    PassesDesign d;
    d.extra.push_back(PassOn({{"ZIP", 1, 5}}));
    SaveDesign(f, d);
    f.app().pairs_path = (f.cs.dir / "pairs.csv").string();
  }
};

std::vector<std::string> PairsLines(CheckFixture& f) {
  return twin::testing::CrLfLines(FileBytes(f.cs.dir / "pairs.csv"));
}

class TwoPassTest : public ::testing::TestWithParam<bool> {};

TEST_P(TwoPassTest, PairsOfBothPassesJoinGroupsAndMarkAfterTheLastWalk) {
  const bool spill = GetParam();
  CheckFixture f;
  TwoPassTable t;
  t.Make(f, /*mark=*/true);
  const uint32_t history_before = f.HistoryCount();
  CheckSettings settings = MenuSettings();
  if (spill) settings.memory_budget = 100;  // pieces of one record, through the work file
  EXPECT_EQ(CHK_SEC(f.app(), settings), CheckOutcome::kComplete);
  EXPECT_FALSE(f.IndexFileThere());

  // Pass 1's rows in its key order (GREEN, SMITH), then the one only pass 2
  // found; the group of 1, 2 and 3 is numbered 1. Record 3 stands first
  // in pass 1's key order (JONES before SMITH): 1 and 2 are marked, not 3.
  EXPECT_EQ(PairsLines(f),
            (std::vector<std::string>{
                "group,group_size,level,hits,checks,pass,original,duplicate,marked,NAME_1,"
                "NAME_2,ZIP_1,ZIP_2",
                "6,2,exact,10,10,1,6,7,true,GREEN,GREEN,55555,55555",
                "1,3,exact,10,10,1,1,2,true,SMITH,SMITH,11111,22222",
                "1,3,exact,5,5,2,2,3,false,SMITH,JONES,22222,22222"}));

  std::vector<std::string> lines = f.ReportLines();
  ASSERT_GE(lines.size(), 18u);
  const std::string d = "     --";
  EXPECT_EQ(lines[7], "       10          6   GREEN        55555   ");
  EXPECT_EQ(lines[9], d + " Pass 1   Group 6, 2 records -----");
  EXPECT_EQ(lines[12], d + " Pass 1   Group 1, 3 records -----");
  EXPECT_EQ(lines[13], "        5          2   SMITH        22222   ");
  EXPECT_EQ(lines[14], "     EXCT          3   JONES        22222   ");
  EXPECT_EQ(lines[15], d + " Pass 2   Group 1, 3 records -----");
  EXPECT_EQ(lines[16], "     # checks:   10   Total Found: 3");
  EXPECT_EQ(lines[17], "     # Duplicates: Exact/3  Probable/0  Possible/0");
  // The labelled dividers keep the page width.
  for (size_t i : {9, 12, 15}) EXPECT_EQ(lines[i].size(), 41u) << lines[i];

  // One history record per pass, pass 1 first, with pass 1's date and time.
  ASSERT_EQ(f.HistoryCount(), history_before + 2);
  WorkArea& h = f.cs.Area("HIST_DAT");
  ASSERT_OK(h.GoTo(history_before + 1));
  EXPECT_EQ(h.GetField("NUM_CHKS").number(), 10);
  EXPECT_EQ(h.GetField("TOT_CHKED").number(), 6);
  EXPECT_EQ(h.GetField("EXCT_FND").number(), 2);
  const std::string time1 = h.GetField("TIME_CHKD").text();
  const Value date1 = h.GetField("DATE_CHKD");
  ASSERT_OK(h.GoTo(history_before + 2));
  EXPECT_EQ(h.GetField("NUM_CHKS").number(), 5);
  EXPECT_EQ(h.GetField("EXCT_FND").number(), 2);
  EXPECT_EQ(h.GetField("TIME_CHKD").text(), time1);
  EXPECT_EQ(h.GetField("DATE_CHKD").day(), date1.day());
  EXPECT_NE(h.GetField("NKEY").text(), "");

  EXPECT_OK(f.cs.areas->CloseAll());
  EXPECT_EQ(MarksByDbfread(f.DataPath(), "ID"), "deleted=1,2,7;live=3,4,5,6");
}

INSTANTIATE_TEST_SUITE_P(Memory, TwoPassTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return i.param ? std::string("Spilled") : std::string("InMemory");
                         });

// The record filter reads the fields of the records of every pass, whatever
// each pass keeps of them: the passes built from one read give what the
// passes read one at a time (through the work file) give.
TEST(PassesRun, FilterSeesTheSameRecordsReadOnceOrPassByPass) {
  struct FilterCase {
    const char* filter;
    size_t rows;  // the pairs file's, heading included
  };
  // The records the filter is true for are passed over: all of them; all
  // but 2 (ID, kept for the filter alone), so that only pass 2's pair of 2
  // and 3 is left; 1, 6 and 7 (ZIP, a listed field), the same.
  for (const FilterCase& c : {FilterCase{"ZIP <> \"X\"", 1}, FilterCase{"ID <> \"2\"", 2},
                              FilterCase{"ZIP = \"11111\" .OR. NAME = \"GREEN\"", 2}}) {
    std::vector<std::string> got[2];
    for (int spill = 0; spill < 2; ++spill) {
      CheckFixture f;
      TwoPassTable t;
      t.Make(f, /*mark=*/false);
      ::setenv("TWNFLT", c.filter, 1);
      CheckSettings settings = MenuSettings();
      if (spill) settings.memory_budget = 100;
      EXPECT_EQ(CHK_SEC(f.app(), settings), CheckOutcome::kComplete) << c.filter;
      got[spill] = PairsLines(f);
      got[spill].push_back(std::to_string(f.History("TOT_CHKED").number()));
    }
    EXPECT_EQ(got[0], got[1]) << c.filter;
    EXPECT_EQ(got[0].size(), c.rows + 1) << c.filter;
  }
}

// On a table of many blocks read on several threads, the passes built from
// one read and the records in pairs read again for their listed bytes give
// what the passes read one at a time through the work file give.
TEST(PassesRun, ReadOnceGivesWhatPassByPassGivesOnALargerTable) {
  TwoPassTable t;
  t.rows.clear();
  for (int i = 1; i <= 9000; ++i) {
    // Records 500k + 1 and 500k + 2 share a name; 700k + 3 and 700k + 5 a ZIP.
    const int name = i % 500 == 2 ? i - 1 : i;
    const int zip = i % 700 == 5 ? i - 2 : i;
    char name_text[12], zip_text[12], id[4];
    std::snprintf(name_text, sizeof name_text, "N%d", name);
    std::snprintf(zip_text, sizeof zip_text, "%d", 10000 + zip);
    std::snprintf(id, sizeof id, "%d", i % 97);
    t.rows.push_back({T(name_text), T(zip_text), T(id)});
  }
  std::vector<std::string> got[2];
  for (int spill = 0; spill < 2; ++spill) {
    CheckFixture f;
    t.Make(f, /*mark=*/false);
    CheckSettings settings = MenuSettings();
    settings.threads = 4;
    if (spill) settings.memory_budget = 100 << 10;
    EXPECT_EQ(CHK_SEC(f.app(), settings), CheckOutcome::kComplete);
    got[spill] = PairsLines(f);
    for (const std::string& line : f.ReportLines()) {
      if (line.find("Date:") == std::string::npos) got[spill].push_back(line);
    }
  }
  EXPECT_EQ(got[0], got[1]);
  // The 18 pairs by name and 13 by ZIP at least (names that differ in a
  // digit or two pair too), and the heading.
  ASSERT_FALSE(got[0].empty());
  size_t rows = 0;
  while (rows < got[0].size() && got[0][rows].find(',') != std::string::npos) ++rows;
  EXPECT_GE(rows, 1u + 18 + 13);
}

TEST(PassesRun, StoppedDuringALaterPassMarksNothingAndSaysSo) {
  CheckFixture f;
  TwoPassTable t;
  t.Make(f, /*mark=*/true);
  // Esc once the progress box names pass 2.
  f.cs.t.keyboard.SetIdleHook([&f, fired = false]() mutable {
    f.cs.seen.push_back(f.cs.ScreenText());
    if (!fired && f.cs.t.screen.RowText(6).find("PASS 2 OF 2") != std::string::npos) {
      fired = true;
      f.cs.t.keyboard.Push(key::kEsc);
    }
  });
  f.cs.t.keys.Add(key::kLeft);  // " Abort Check "
  f.cs.t.keys.Add(key::kEnter);
  f.cs.t.keys.Add(key::kEnter);  // "You created ...": Delete
  f.cs.t.keys.Add(key::kEnter);  // the message that nothing was marked
  EXPECT_EQ(CHK_SEC(f.app(), MenuSettings()), CheckOutcome::kStopped);
  EXPECT_GE(f.cs.Seen("PASS 1 OF 2"), 1);
  EXPECT_GE(f.cs.Seen("No record was marked."), 1);
  EXPECT_EQ(f.cs.t.keys.starved(), 0);
  EXPECT_FALSE(std::filesystem::exists(f.cs.dir / "REPORT.TXT"));
  // The pairs file holds what the passes walked found.
  EXPECT_EQ(PairsLines(f).size(), 3u);
  EXPECT_OK(f.cs.areas->CloseAll());
  EXPECT_EQ(MarksByDbfread(f.DataPath(), "ID"), "deleted=;live=1,2,3,4,5,6,7");
}

// With the statistics screen, its title names the pass being walked, and
// the end box adds each pass's counts and the merged figures.
TEST(PassesRun, StatisticsScreenAndEndBoxNameThePasses) {
  CheckFixture f;
  TwoPassTable t;
  t.Make(f, /*mark=*/false);
  f.Config("SHOW_STATS", Value::Logical(true));
  f.cs.t.keyboard.SetIdleHook([&f] { f.cs.seen.push_back(f.cs.ScreenText()); });
  f.cs.t.keys.Add(' ');  // the end box: any other key
  EXPECT_EQ(CHK_SEC(f.app(), MenuSettings()), CheckOutcome::kComplete);
  EXPECT_GE(f.cs.Seen("Check Statistics - Pass 1 of 2"), 1);
  EXPECT_GE(f.cs.Seen("Check Statistics - Pass 2 of 2"), 1);
  EXPECT_GE(f.cs.Seen("Pass 1: 2 exact, 0 prob., 0 poss."), 1);
  EXPECT_GE(f.cs.Seen("Pass 2: 2 exact, 0 prob., 0 poss."), 1);
  EXPECT_GE(f.cs.Seen("Merged: 3 pairs, 2 groups,"), 1);
  EXPECT_GE(f.cs.Seen("5 records in groups"), 1);
  EXPECT_EQ(f.cs.t.keys.starved(), 0);
}

// A passes table that no longer fits the data table refuses the whole run
// before anything is written.
struct RefusalCase {
  const char* name;
  std::vector<PassField> fields;
  std::string seen;
};

class PassesRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(PassesRefusalTest, RefusesTheRunNamingThePass) {
  const RefusalCase& c = GetParam();
  CheckFixture f;
  TwoPassTable t;
  t.Make(f, /*mark=*/true);
  PassesDesign d;
  d.extra.push_back(PassOn({{"ZIP", 1, 5}}));
  d.extra.push_back(PassOn(c.fields));
  SaveDesign(f, d);
  const uint32_t history_before = f.HistoryCount();
  f.cs.t.keys.Add(key::kEnter);
  EXPECT_EQ(CHK_SEC(f.app(), MenuSettings()), CheckOutcome::kRefused);
  EXPECT_GE(f.cs.Seen(c.seen), 1);
  EXPECT_EQ(f.HistoryCount(), history_before);
  EXPECT_FALSE(std::filesystem::exists(f.cs.dir / "pairs.csv"));
  EXPECT_FALSE(std::filesystem::exists(f.cs.dir / "REPORT.TXT"));
  EXPECT_OK(f.cs.areas->CloseAll());
  EXPECT_EQ(MarksByDbfread(f.DataPath(), "ID"), "deleted=;live=1,2,3,4,5,6,7");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PassesRefusalTest,
    ::testing::Values(RefusalCase{"FieldGone", {{"PHONE", 1, 5}}, "Pass 3: field PHONE"},
                      RefusalCase{"ChecksPastTheWidth", {{"ZIP", 3, 5}}, "Pass 3: the checks"}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

TEST(PassesRun, ABrokenPassesTableRefusesTheRun) {
  CheckFixture f;
  TwoPassTable t;
  t.Make(f, false);
  // Pass 3 without a pass 2: written by another tool.
  std::unique_ptr<DbfTable> table;
  ASSERT_OK(DbfTable::Create(DbEnv{DiskHost(), f.cs.t.clock.get()}, PassesPath(f),
                             PassesTableSpecs(), true, &table));
  ASSERT_OK(table->AppendBlank());
  ASSERT_OK(table->PutField(table->FieldIndex("PASS_NO"), Value::Number(3)));
  ASSERT_OK(table->PutField(table->FieldIndex("KEY_ORDER"), Value::Number(1)));
  ASSERT_OK(table->PutField(table->FieldIndex("FIELD_NAME"), T("ZIP")));
  ASSERT_OK(table->PutField(table->FieldIndex("CHK_STRT"), Value::Number(1)));
  ASSERT_OK(table->PutField(table->FieldIndex("CHK_LEN"), Value::Number(5)));
  ASSERT_OK(table->WriteRecord());
  ASSERT_OK(table->Close());
  f.cs.t.keys.Add(key::kEnter);
  EXPECT_EQ(CHK_SEC(f.app(), MenuSettings()), CheckOutcome::kRefused);
  EXPECT_GE(f.cs.Seen("(TWIN6P.DAT) cannot be used"), 1);
  EXPECT_GE(f.cs.Seen("Pass "), 1);
}

// A home without the passes table, and one with an empty table, check as
// always: the same listing, pairs file and history.
TEST(PassesRun, AnEmptyPassesTableChangesNothing) {
  std::string report[2], pairs[2];
  for (int empty = 0; empty < 2; ++empty) {
    CheckFixture f;
    TwoPassTable t;
    f.MakeTable(t.fields, t.rows);
    f.ReportToFile();
    f.app().pairs_path = (f.cs.dir / "pairs.csv").string();
    if (empty) SaveDesign(f, PassesDesign{});
    EXPECT_EQ(std::filesystem::exists(PassesPath(f)), empty == 1);
    EXPECT_EQ(CHK_SEC(f.app(), MenuSettings()), CheckOutcome::kComplete);
    std::vector<std::string> lines = f.ReportLines();
    ASSERT_GT(lines.size(), 3u);
    lines[2].clear();
    for (const std::string& l : lines) report[empty] += l + "\n";
    pairs[empty] = FileBytes(f.cs.dir / "pairs.csv");
  }
  EXPECT_EQ(report[1], report[0]);
  EXPECT_EQ(pairs[1], pairs[0]);
  EXPECT_EQ(pairs[0].substr(0, 14), "group,group_si");
  EXPECT_EQ(pairs[0].find("pass"), std::string::npos);
}

// The blank rule N of a one-pass design: two records that agree only on an
// empty NAME are no pair; with the rule as the Parts score, they are exact.
TEST(PassesRun, BlankRuleNoHitKeepsBlankRecordsApart) {
  for (const bool no_hit : {false, true}) {
    CheckFixture f;
    f.MakeTable({Pick("NAME", 'C', 10, 10), Pick("ZIP", 'C', 5, 5)}, {{T(""), T("12345")},
                                                                      {T(""), T("12345")},
                                                                      {T("SMITH"), T("12345")},
                                                                      {T("SMITH"), T("12345")}});
    PassesDesign d;
    if (no_hit) d.blank = BlankRule::kNoHit;
    SaveDesign(f, d);
    EXPECT_EQ(CHK_SEC(f.app(), MenuSettings()), CheckOutcome::kComplete);
    EXPECT_EQ(f.History("EXCT_FND").number(), no_hit ? 1 : 2) << no_hit;
    EXPECT_EQ(f.History("POSS_FND").number() + f.History("PROB_FND").number(), 0);
  }
}

// Non-Stop mode refuses at once a design of passes the run would refuse.
TEST(PassesRun, NonStopModeRefusesAPassThatNoLongerFits) {
  CheckFixture f;
  TwoPassTable t;
  f.MakeTable(t.fields, t.rows);
  // The history's last record is a complete check of the table.
  EXPECT_EQ(CHK_SEC(f.app(), MenuSettings()), CheckOutcome::kComplete);
  EXPECT_TRUE(CHK_CONFIG(f.app()));
  PassesDesign d;
  d.extra.push_back(PassOn({{"ZIP", 1, 5}}));
  SaveDesign(f, d);
  EXPECT_TRUE(CHK_CONFIG(f.app()));
  d.extra.push_back(PassOn({{"PHONE", 1, 5}}));
  SaveDesign(f, d);
  f.cs.t.keys.Add(key::kEnter);
  EXPECT_FALSE(CHK_CONFIG(f.app()));
  EXPECT_GE(f.cs.Seen("Pass 3: field PHONE is not in the table."), 1);
}

}  // namespace
}  // namespace twin
