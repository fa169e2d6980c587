#include "engine/chk_sec.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "engine/check_fixture.h"
#include "engine/walk.h"
#include "options/rpt_name.h"
#include "platform/core/keyboard.h"
#include "support/fault_host.h"
#include "support/forwarding_host.h"
#include "support/golden.h"
#include "support/numbered.h"
#include "support/status_matchers.h"
#include "util/string_fn.h"

// Every allocation of this test program is counted, so that a test can
// see whether the walk allocates per record.
namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// The replacement pair hands out and takes back malloc memory; the
// compiler cannot see that the two belong together.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace twin {
namespace {

Value T(const char* s) { return Value::Text(s); }

// NAME with check length 10 and ZIP with 5: the pairs in key order score
// 0, 13, 1, 9, 14, 1, 15, 10 and 9 hits.
std::vector<std::vector<Value>> NameZipRows() {
  return {{T("SMITH"), T("12345")},  {T("SMITH"), T("12345")}, {T("SMYTH"), T("12345")},
          {T("SMITHE"), T("12345")}, {T("JONES"), T("54321")}, {T("JONES"), T("54322")},
          {T("JONAS"), T("54321")},  {T("BROWN"), T("11111")}, {T("BROWN"), T("11122")},
          {T(""), T("99999")}};
}

std::vector<DesignField> NameZip() { return {Pick("NAME", 'C', 10, 10), Pick("ZIP", 'C', 5, 5)}; }

// The report of the NAME/ZIP table with the default levels, line 3 (date and
// time) left out: the golden file that the whole-program run shares.
std::vector<std::string> NameZipReport() {
  std::vector<std::string> lines = GoldenLines("reports/name_zip_report.txt");
  if (!lines.empty()) lines[0] = "     File Name: C:\\PEOPLE.DBF";
  return lines;
}

// Line 3 of each page header holds the date, time and page number.
void ExpectReport(std::vector<std::string> got, const std::vector<std::string>& want) {
  std::string all;
  for (const std::string& l : got) all += l + "\n";
  ASSERT_EQ(got.size(), want.size()) << all;
  for (size_t i = 0; i < want.size(); ++i) {
    if (want[i] == "<date and time>") {
      EXPECT_EQ(got[i].rfind("     Date: ", 0), 0u) << got[i];
      EXPECT_NE(got[i].find("Page: "), std::string::npos) << got[i];
      continue;
    }
    EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
  }
}

// The run as the main menu starts it, with the report-name dialog.
CheckSettings MenuSettings() {
  CheckSettings settings;
  settings.report_name = RPT_NAME;
  return settings;
}

void Check(App& app, const CheckSettings& settings = MenuSettings()) { CHK_SEC(app, settings); }

TEST(CheckRun, NameAndZipExamplesGiveTheListingInTheReportFile) {
  CheckFixture f;
  f.MakeTable(NameZip(), NameZipRows());
  f.ReportToFile();
  Check(f.app());
  EXPECT_EQ(f.cs.t.keys.starved(), 0);
  ExpectReport(f.ReportLines(), NameZipReport());
  EXPECT_FALSE(f.IndexFileThere());
  EXPECT_EQ(f.History("TOT_RECS").number(), 10);
  EXPECT_EQ(f.History("TOT_CHKED").number(), 9);
  EXPECT_EQ(f.History("EXCT_FND").number(), 1);
  EXPECT_EQ(f.History("PROB_FND").number(), 1);
  EXPECT_EQ(f.History("POSS_FND").number(), 1);
  // The report file stays open for the session.
  EXPECT_NE(f.app().session.rpt_handle, 0);
  // The data table is open, current and in record order again.
  EXPECT_EQ(f.cs.areas->current_number(), 9);
  EXPECT_EQ(f.Data().IndexCount(), 0);
}

// With no field chosen for the report the run keeps no bytes of any
// record for the listing: the pair lines hold only the hits or class and
// the record number.
TEST(CheckRun, ListingWithNoFieldShowsOnlyHitsAndRecordNumbers) {
  CheckFixture f;
  std::vector<DesignField> fields = NameZip();
  for (DesignField& d : fields) d.print = false;
  f.MakeTable(fields, NameZipRows());
  f.ReportToFile();
  Check(f.app());
  const std::string rule = "     " + std::string(15, '_');
  const std::string divider = "     " + std::string(15, '-');
  // A page 20 wide leaves no room for the directory or the field list.
  ExpectReport(f.ReportLines(),
               {"     File Name: PEOPLE.DBF", "        Fields:", "<date and time>", rule,
                "     DL/H | Record #", rule, " ", "       13          8   ",
                "     Poss          9   ", divider, "       14          5   ",
                "     Prob          6   ", divider, "       15          1   ",
                "     EXCT          2   ", divider, "     # checks:   15   Total Found: 3",
                "     # Duplicates: Exact/1  Probable/1  Possible/1"});
  EXPECT_EQ(f.cs.t.keys.starved(), 0);
}

// Counts the keyboard looks of the walk; at look `at` runs `then`.
struct WalkHook {
  CheckFixture& f;
  int looks = 0;
  void At(int at, std::function<void()> then) {
    f.cs.t.keyboard.SetIdleHook([this, at, then] {
      f.cs.seen.push_back(f.cs.ScreenText());
      if (++looks == at) then();
    });
  }
  // At the first look at which the progress box shows `pairs` pairs done
  // (the walk counts a stretch of pairs no class takes at once, and looks
  // at the keyboard after it).
  void WhenDone(int64_t pairs, std::function<void()> then) {
    f.cs.t.keyboard.SetIdleHook([this, pairs, then, fired = false]() mutable {
      f.cs.seen.push_back(f.cs.ScreenText());
      const std::string shown = ALLTRIM(f.cs.t.screen.RowText(10).substr(32, 8));
      if (fired || shown.empty() || shown.find_first_not_of("0123456789") != std::string::npos)
        return;
      if (std::stoll(shown) >= pairs) {
        fired = true;
        then();
      }
    });
  }
};

struct IgnoreCase {
  const char* name;
  const char* a;
  const char* b;
  bool ign_case, ign_space, ign_punct;
  int exact;  // pairs found exact
};

class IgnoreOptionsTest : public ::testing::TestWithParam<IgnoreCase> {};

TEST_P(IgnoreOptionsTest, DecideWhetherTwoSpellingsAreExact) {
  const IgnoreCase& c = GetParam();
  CheckFixture f;
  std::vector<std::vector<Value>> rows = {{T(c.a), T("1")}, {T(c.b), T("2")}};
  for (int i = 0; i < 8; ++i) rows.push_back({T(("ZZ" + std::to_string(i)).c_str()), T("9")});
  f.MakeTable({Pick("NAME", 'C', 12, 10), DesignField{{"ID", 'C', 2, 0}, false, 0, 0, false}},
              rows);
  f.Config("IGN_CASE", Value::Logical(c.ign_case));
  f.Config("IGN_SPACES", Value::Logical(c.ign_space));
  f.Config("IGN_PUNCT", Value::Logical(c.ign_punct));
  Check(f.app());
  EXPECT_EQ(f.History("EXCT_FND").number(), c.exact);
  EXPECT_EQ(f.History("TOT_CHKED").number(), 9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IgnoreOptionsTest,
    ::testing::Values(IgnoreCase{"CaseCounts", "smith", "SMITH", false, false, false, 0},
                      IgnoreCase{"CaseIgnored", "smith", "SMITH", true, false, false, 1},
                      IgnoreCase{"SpaceCounts", "MC DONALD", "MCDONALD", false, false, false, 0},
                      IgnoreCase{"SpaceIgnored", "MC DONALD", "MCDONALD", false, true, false, 1},
                      IgnoreCase{"PunctCounts", "O'NEIL", "ONEIL", false, false, false, 0},
                      IgnoreCase{"PunctIgnored", "O'NEIL", "ONEIL", false, false, true, 1},
                      IgnoreCase{"AllIgnored", "o'neil, j.", "ONEILJ", true, true, true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct LevelCase {
  const char* name;
  double exact_lo, prob_lo, prob_hi, poss_lo, poss_hi;
  int exact, probable, possible;
};

class LevelsTest : public ::testing::TestWithParam<LevelCase> {};

// The NAME/ZIP pairs score 0, 13, 1, 9, 14, 1, 15, 10 and 9.
TEST_P(LevelsTest, ClassifyTheNameZipPairs) {
  const LevelCase& c = GetParam();
  CheckFixture f;
  f.MakeTable(NameZip(), NameZipRows());
  f.Levels(c.exact_lo, c.prob_lo, c.prob_hi, c.poss_lo, c.poss_hi);
  Check(f.app());
  EXPECT_EQ(f.History("EXCT_FND").number(), c.exact);
  EXPECT_EQ(f.History("PROB_FND").number(), c.probable);
  EXPECT_EQ(f.History("POSS_FND").number(), c.possible);
}

INSTANTIATE_TEST_SUITE_P(Cases, LevelsTest,
                         ::testing::Values(LevelCase{"Defaults", 15, 14, 14, 13, 13, 1, 1, 1},
                                           // 14 lies in the gap between probable and exact.
                                           LevelCase{"Gapped", 15, 12, 13, 10, 11, 1, 1, 1},
                                           // Overlapping ranges go to the higher class.
                                           LevelCase{"Overlapping", 13, 13, 14, 9, 15, 3, 0, 3},
                                           // Nothing below the possible low is classified.
                                           LevelCase{"HighPossibleLow", 9, 9, 15, 14, 15, 2, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CheckRun, NumberWithDecimalsAndDateCompareByTheirComparisonTexts) {
  CheckFixture f;
  const int32_t d1 = DayFromCivil(1990, 1, 2);
  std::vector<std::vector<Value>> rows = {
      {T("ANN"), Value::Number(1.5), Value::Date(d1)},
      {T("ANN"), Value::Number(1.5), Value::Date(d1)},
      {T("ANN"), Value::Number(1.55), Value::Date(d1)},
      {T("ANN"), Value::Number(1.55), Value::Date(DayFromCivil(1991, 1, 2))},
      {T("ANN"), Value::Number(1.55), Value::Date(0)}};
  // Names that differ from the first character on.
  for (int i = 0; i < 5; ++i) {
    rows.push_back(
        {T(std::string(1, char('Q' + i)).c_str()), Value::Number(100 + i), Value::Date(0)});
  }
  f.MakeTable({Pick("NAME", 'C', 10, 3), Pick("BAL", 'N', 9, 4, 1, 2), Pick("BIRTH", 'D', 8, 8)},
              rows);
  f.ReportToFile();
  Check(f.app());
  // Total 15. In key order (the empty date's blanks before the digits) the
  // ANN pairs are 1-2 (15, exact), 2-5 (8: "1.50"/"1.55" and a date against
  // "  /  /  ", which matches at the two "/"), 5-3 (9) and 3-4 (14,
  // "01/02/90"/"01/02/91", probable). The other pairs score at most 11.
  const std::string rule = "     " + std::string(4 + 3 + 8 + 3 + 10 + 3 + 9 + 3 + 8, '_');
  const std::string divider = "     " + std::string(rule.size() - 5, '-');
  ExpectReport(f.ReportLines(),
               {"     File Name: C:\\PEOPLE.DBF", "        Fields:  NAME*BAL*BIRTH",
                "<date and time>", rule, "     DL/H | Record # | NAME       | BAL       | BIRTH",
                rule, " ", "       15          1   ANN          1.50        01/02/90   ",
                "     EXCT          2   ANN          1.50        01/02/90   ", divider,
                "       14          3   ANN          1.55        01/02/90   ",
                "     Prob          4   ANN          1.55        01/02/91   ", divider,
                "     # checks:   15   Total Found: 2",
                "     # Duplicates: Exact/1  Probable/1  Possible/0"});
}

TEST(CheckRun, MarkingThreeIdenticalRecordsMarksTheSecondAndThird) {
  CheckFixture f;
  MakeThreeOfAKind(f, true);
  Check(f.app());
  EXPECT_EQ(f.History("EXCT_FND").number(), 2);
  EXPECT_OK(f.cs.areas->CloseAll());
  EXPECT_EQ(MarksByDbfread(f.DataPath(), "ID"), "deleted=2,3;live=1,4,5,6,7,8,9,10");
}

TEST(CheckRun, FilterTrueForEveryRecordPassesOverEveryRecord) {
  CheckFixture f;
  f.MakeTable(NameZip(), NameZipRows());
  f.ReportToFile();
  ::setenv("TWNFLT", "ZIP <> \"X\"", 1);
  Check(f.app());
  EXPECT_EQ(f.History("TOT_CHKED").number(), 10);
  EXPECT_EQ(f.History("EXCT_FND").number(), 0);
  EXPECT_EQ(f.History("POSS_FND").number(), 0);
  EXPECT_EQ(f.cs.t.keys.starved(), 0);
}

TEST(CheckRun, FilterPassesOverOnlyTheRecordsItIsTrueFor) {
  CheckFixture f;
  f.MakeTable(NameZip(), NameZipRows());
  // The BROWN pair's first record and the JONES pair's first record are
  // passed over; the SMITH pair is still compared.
  ::setenv("TWNFLT", "ZIP = \"11111\" .OR. RECNO() = 5", 1);
  Check(f.app());
  EXPECT_EQ(f.History("TOT_CHKED").number(), 9);
  EXPECT_EQ(f.History("EXCT_FND").number(), 1);
  EXPECT_EQ(f.History("PROB_FND").number(), 0);
  EXPECT_EQ(f.History("POSS_FND").number(), 0);
}

// The filter reads a field that is neither picked nor listed, by name and
// through CCAST, whose field name the run only learns while it walks.
TEST(CheckRun, FilterReadsFieldsTheCheckDoesNotUse) {
  for (const char* filter : {"ID = \"5\" .OR. ID = \"8\"", "TRIM(CCAST(\"ID\")) $ \"5/8\""}) {
    CheckFixture f;
    std::vector<std::vector<Value>> rows = NameZipRows();
    for (size_t i = 0; i < rows.size(); ++i) rows[i].push_back(T(std::to_string(i + 1).c_str()));
    std::vector<DesignField> fields = NameZip();
    fields.push_back(DesignField{{"ID", 'C', 2, 0}, false, 0, 0, false});
    f.MakeTable(fields, rows);
    ::setenv("TWNFLT", filter, 1);
    Check(f.app());
    // The BROWN and JONES pairs start on records 8 and 5 and are passed over.
    EXPECT_EQ(f.History("TOT_CHKED").number(), 9) << filter;
    EXPECT_EQ(f.History("EXCT_FND").number(), 1) << filter;
    EXPECT_EQ(f.History("PROB_FND").number(), 0) << filter;
    EXPECT_EQ(f.History("POSS_FND").number(), 0) << filter;
  }
}

// DELETED() in the filter sees the marks the walk has put so far.
TEST(CheckRun, FilterSeesTheMarksOfThisRun) {
  CheckFixture f;
  std::vector<std::vector<Value>> rows;
  for (int i = 1; i <= 10; ++i) {
    std::string name = i <= 3 ? "A" : Numbered("Z", i);
    rows.push_back({T(name.c_str()), T(std::to_string(i).c_str())});
  }
  f.MakeTable({Pick("NAME", 'C', 10, 10), DesignField{{"ID", 'C', 2, 0}, false, 0, 0, false}},
              rows);
  f.Config("MARK_EXACT", Value::Logical(true));
  ::setenv("TWNFLT", "DELETED()", 1);
  Check(f.app());
  // 1-2 is exact and marks 2; record 2 is then passed over, so 2-3 is
  // never a pair.
  EXPECT_EQ(f.History("EXCT_FND").number(), 1);
  EXPECT_OK(f.cs.areas->CloseAll());
  EXPECT_EQ(MarksByDbfread(f.DataPath(), "ID"), "deleted=2;live=1,3,4,5,6,7,8,9,10");
}

// Rows that do not fit in the memory the run may take go through the work
// file in sorted pieces: the same listing, counts and marks as a run in
// memory, the work file there during the walk and gone after it.
class WorkFileSeen : public PairSink {
 public:
  explicit WorkFileSeen(CheckFixture& f) : f_(f) {}
  bool OnPair(const WalkPair&) override {
    there = there || f_.IndexFileThere();
    return true;
  }
  bool there = false;

 private:
  CheckFixture& f_;
};

TEST(CheckRun, RowsOverTheMemoryBudgetGiveTheSameResultsThroughTheWorkFile) {
  std::vector<std::vector<Value>> rows = NameZipRows();
  for (int i = 0; i < 3; ++i) rows.push_back({T("SMITH"), T("12345")});
  std::vector<DesignField> fields = NameZip();
  fields.push_back(DesignField{{"ID", 'C', 2, 0}, false, 0, 0, false});
  for (size_t r = 0; r < rows.size(); ++r) rows[r].push_back(T(std::to_string(r + 1).c_str()));
  std::string report[2], marks[2];
  double exact[2] = {0, 0};
  for (int spill = 0; spill < 2; ++spill) {
    CheckFixture f;
    f.MakeTable(fields, rows);
    f.ReportToFile();
    f.Config("MARK_EXACT", Value::Logical(true));
    // DELETED() sees the marks put so far, also when the rows come back
    // from the work file.
    ::setenv("TWNFLT", "DELETED() .AND. ZIP = \"1\"", 1);
    CheckSettings settings = MenuSettings();
    WorkFileSeen seen(f);
    settings.pairs = &seen;
    if (spill) settings.memory_budget = 100;  // pieces of one record
    Check(f.app(), settings);
    ::unsetenv("TWNFLT");
    EXPECT_EQ(seen.there, spill == 1);
    EXPECT_FALSE(f.IndexFileThere());
    std::vector<std::string> lines = f.ReportLines();
    ASSERT_GT(lines.size(), 3u);
    lines[2].clear();  // the date and time
    for (const std::string& l : lines) report[spill] += l + "\n";
    exact[spill] = f.History("EXCT_FND").number();
    EXPECT_OK(f.cs.areas->CloseAll());
    marks[spill] = MarksByDbfread(f.DataPath(), "ID");
    EXPECT_EQ(f.cs.t.keys.starved(), 0);
  }
  EXPECT_EQ(report[1], report[0]);
  EXPECT_EQ(marks[1], marks[0]);
  EXPECT_EQ(exact[1], exact[0]);
  EXPECT_GE(exact[0], 2);
  EXPECT_NE(marks[0].find("deleted=2,"), std::string::npos) << marks[0];
}

TEST(CheckRun, NumericFilterIsRefusedAndEscEndsTheRunBeforeTheWalk) {
  CheckFixture f;
  f.MakeTable(NameZip(), NameZipRows());
  ::setenv("TWNFLT", "LEN(NAME)", 1);
  f.cs.t.keys.Add(key::kEsc);
  const uint32_t before = f.HistoryCount();
  Check(f.app());
  EXPECT_GE(f.cs.Seen("Invalid expression: "), 1);
  EXPECT_GE(f.cs.Seen("TWIN will not use filter during check."), 1);
  EXPECT_EQ(f.cs.Seen("Processing, please wait."), 0);
  EXPECT_FALSE(f.IndexFileThere());
  // Only the first stage of the history was written.
  ASSERT_EQ(f.HistoryCount(), before + 1);
  EXPECT_EQ(f.History("FILE_NAME").text().substr(0, 10), "PEOPLE.DBF");
  EXPECT_NE(f.History("NKEY").text().find("_upper(NAME+ZIP)"), std::string::npos);
  EXPECT_EQ(f.History("TOT_CHKED").number(), 0);
  EXPECT_EQ(f.History("DATE_CHKD").day(), 0);
  EXPECT_EQ(f.cs.t.keys.starved(), 0);
}

TEST(CheckRun, FilterTextWiderThanTheScreenIsRefusedSafely) {
  CheckFixture f;
  f.MakeTable(NameZip(), NameZipRows());
  std::string wide = "1";
  while (wide.size() < 300) wide += "+1";
  ::setenv("TWNFLT", wide.c_str(), 1);
  f.cs.t.keys.Add(key::kEsc);
  Check(f.app());
  EXPECT_GE(f.cs.Seen("TWIN will not use filter during check."), 1);
  EXPECT_FALSE(f.IndexFileThere());
  EXPECT_EQ(f.cs.t.keys.starved(), 0);
}

TEST(CheckRun, FilterNamingAMissingFieldIsRefused) {
  CheckFixture f;
  f.MakeTable(NameZip(), NameZipRows());
  ::setenv("TWNFLT", "NOSUCH = 1", 1);
  f.cs.t.keys.Add(key::kEnter);
  Check(f.app());
  EXPECT_GE(f.cs.Seen("Invalid expression: "), 1);
  EXPECT_EQ(f.History("TOT_CHKED").number(), 9);
}

TEST(CheckRun, NumericFilterIsRefusedAndAnotherKeyRunsWithoutIt) {
  CheckFixture f;
  f.MakeTable(NameZip(), NameZipRows());
  ::setenv("TWNFLT", "LEN(NAME)", 1);
  f.cs.t.keys.Add(key::kEnter);
  Check(f.app());
  EXPECT_EQ(f.History("TOT_CHKED").number(), 9);
  EXPECT_EQ(f.History("EXCT_FND").number(), 1);
  EXPECT_EQ(f.cs.t.keys.starved(), 0);
}

TEST(CheckRun, FilterThatFailsOnSomeRecordsGoesToTheErrorWindow) {
  CheckFixture f;
  f.MakeTable(NameZip(), NameZipRows());
  // Fails (division by zero) on record 5 and is false elsewhere. TYPE on
  // the first record in key order (record 10) is "L".
  ::setenv("TWNFLT", "1 / (RECNO() - 5) > 100", 1);
  f.cs.t.keys.Add('I');  // Ignore: record 5 is compared
  Check(f.app());
  EXPECT_GE(f.cs.Seen("Retry"), 1);
  EXPECT_EQ(f.History("TOT_CHKED").number(), 9);
  EXPECT_EQ(f.History("PROB_FND").number(), 1);
  EXPECT_EQ(f.cs.t.keys.starved(), 0);
}

TEST(CheckRun, FilterErrorAnsweredWithBreakEndsTheWalk) {
  CheckFixture f;
  f.MakeTable(NameZip(), NameZipRows());
  ::setenv("TWNFLT", "1 / (RECNO() - 5) > 100", 1);
  f.cs.t.keys.Add('B');
  Check(f.app());
  // Records 10, 8, 9, 7 were compared before record 5 came up.
  EXPECT_EQ(f.History("TOT_CHKED").number(), 4);
  EXPECT_FALSE(f.IndexFileThere());
  EXPECT_EQ(f.cs.t.keys.starved(), 0);
}

TEST(CheckRun, QuitAtTheErrorWindowEndsTheRunAndThenTheProgram) {
  CheckFixture f;
  f.MakeTable(NameZip(), NameZipRows());
  f.cs.areas->Select(1);  // the run makes the data table current itself
  ::setenv("TWNFLT", "1 / (RECNO() - 5) > 100", 1);
  f.cs.t.keys.Add('Q');
  Check(f.app());
  EXPECT_EQ(f.app().session.mainelem, 6);
  EXPECT_EQ(f.History("TOT_CHKED").number(), 4);
  EXPECT_FALSE(f.IndexFileThere());
  EXPECT_EQ(f.cs.areas->current_number(), 9);
  EXPECT_EQ(f.cs.t.keys.starved(), 0);
}

TEST(CheckRun, ExistingReportFileHoldsOnlyTheNewReport) {
  CheckFixture f;
  f.MakeTable(NameZip(), NameZipRows());
  f.ReportToFile();
  {
    std::ofstream old(f.cs.dir / "REPORT.TXT", std::ios::binary);
    for (int i = 0; i < 200; ++i) old << "an older and much longer report line " << i << "\r\n";
  }
  Check(f.app());
  ExpectReport(f.ReportLines(), NameZipReport());
}

TEST(CheckRun, TwoRunsInOneSessionAppendToTheSameReportFile) {
  CheckFixture f;
  f.MakeTable(NameZip(), NameZipRows());
  f.ReportToFile();
  Check(f.app());
  const int handle = f.app().session.rpt_handle;
  Check(f.app());
  EXPECT_EQ(f.app().session.rpt_handle, handle);
  std::vector<std::string> both = NameZipReport();
  std::vector<std::string> again = NameZipReport();
  both.insert(both.end(), again.begin(), again.end());
  ExpectReport(f.ReportLines(), both);
  EXPECT_EQ(f.HistoryCount(), 2u);
}

TEST(CheckRun, ReportFileThatCannotBeCreatedCanBeGivenUp) {
  CheckFixture f;
  f.MakeTable(NameZip(), NameZipRows());
  f.ReportToFile("NO_SUCH_DIR\\REPORT.TXT");
  f.cs.t.keys.Add(key::kEnter);  // "Yes": no report file this run
  Check(f.app());
  // The long name is shown by its end, so that the question fits.
  EXPECT_GE(f.cs.Seen("NO_SUCH_DIR\\REPORT.TXT. Abort writing report?"), 1);
  EXPECT_GE(f.cs.Seen("Error: writing to ..."), 1);
  EXPECT_EQ(f.app().session.rpt_handle, 0);
  EXPECT_EQ(f.History("TOT_CHKED").number(), 9);
  EXPECT_EQ(f.cs.t.keys.starved(), 0);
}

// A configured report file that is a table is refused before anything is
// emptied: the message naming it and why comes first, then the question of
// a report file that cannot be created. The table the run itself writes
// (the history) grows only by the run's record; the others keep every byte.
TEST(CheckRun, ReportFileThatIsATableIsRefusedAndTheTableKept) {
  struct Case {
    const char* name;
    const char* why;
    int records_added;  // by the run itself
    const char* field;  // one of its fields
  };
  for (const Case& c : {Case{"PEOPLE.DBF", "is the table being checked.", 0, "NAME"},
                        Case{"TWIN6HIS.DBF", "is TWIN's control table HIST_DAT.", 1, "FILE_NAME"},
                        Case{"TWIN6.CFG", "is TWIN's control table CONFIG.", 0, "DBFNAME"}}) {
    SCOPED_TRACE(c.name);
    CheckFixture f;
    f.MakeTable(NameZip(), NameZipRows());
    f.ReportToFile(c.name);
    ASSERT_TRUE(f.cs.areas->FlushAll().ok());
    const std::filesystem::path path = f.cs.dir / c.name;
    const std::string before = FileBytes(path);
    ASSERT_GE(before.size(), 12u);
    const int record_length =
        static_cast<unsigned char>(before[10]) | (static_cast<unsigned char>(before[11]) << 8);
    f.cs.t.keys.Add(key::kEnter);  // closes the refusal
    f.cs.t.keys.Add(key::kEnter);  // "Yes": no report file this run
    Check(f.app());
    const int refused = f.cs.FirstSeen(c.why);
    EXPECT_GE(refused, 0);
    EXPECT_GT(f.cs.FirstSeen("Abort writing report?"), refused);
    EXPECT_EQ(f.app().session.rpt_handle, 0);
    EXPECT_EQ(f.History("TOT_CHKED").number(), 9);
    ASSERT_TRUE(f.cs.areas->FlushAll().ok());
    const std::string after = FileBytes(path);
    EXPECT_EQ(after.size(), before.size() + static_cast<size_t>(c.records_added * record_length));
    if (std::string(c.name) == "PEOPLE.DBF") {
      EXPECT_EQ(after, before);
    }
    // Still a table to an independent reader.
    EXPECT_EQ(MarksByDbfread(path.string(), c.field).rfind("deleted=", 0), 0u)
        << MarksByDbfread(path.string(), c.field);
    EXPECT_EQ(f.cs.t.keys.starved(), 0);
  }
}

TEST(CheckRun, ReportFileThatCannotBeCreatedCanBeRenamed) {
  CheckFixture f;
  f.MakeTable(NameZip(), NameZipRows());
  f.ReportToFile("NO_SUCH_DIR\\REPORT.TXT");
  f.cs.t.keys.Add(key::kRight);  // "No": another name
  f.cs.t.keys.Add(key::kEnter);
  f.cs.t.keys.AddText(f.cs.dos_dir + "OTHER.TXT");
  f.cs.t.keys.Add(key::kEnter);
  Check(f.app());
  EXPECT_GE(f.cs.Seen("Enter name of file to write report to:"), 1);
  EXPECT_NE(f.app().session.rpt_handle, 0);
  ExpectReport(f.ReportLines("OTHER.TXT"), NameZipReport());
  EXPECT_EQ(f.cs.t.keys.starved(), 0);
}

TEST(CheckRun, EscAbortCheckDeleteRemovesTheReportFile) {
  CheckFixture f;
  f.MakeTable(NameZip(), NameZipRows());
  f.ReportToFile();
  WalkHook hook{f};
  hook.At(3, [&] { f.cs.t.keyboard.Push(key::kEsc); });
  f.cs.t.keys.Add(key::kLeft);  // " Abort Check "
  f.cs.t.keys.Add(key::kEnter);
  f.cs.t.keys.Add(key::kEnter);  // "Delete"
  Check(f.app());
  EXPECT_FALSE(std::filesystem::exists(f.cs.dir / "REPORT.TXT"));
  EXPECT_EQ(f.app().session.rpt_handle, 0);
  EXPECT_EQ(f.History("TOT_CHKED").number(), 2);
  EXPECT_FALSE(f.IndexFileThere());
  EXPECT_EQ(f.cs.t.keys.starved(), 0);
  // A later run opens a new report file.
  Check(f.app());
  EXPECT_NE(f.app().session.rpt_handle, 0);
  ExpectReport(f.ReportLines(), NameZipReport());
}

TEST(CheckRun, EscAfterFivePairsKeepsTheirCounts) {
  CheckFixture f;
  f.MakeTable(NameZip(), NameZipRows());
  WalkHook hook{f};
  hook.WhenDone(5, [&] { f.cs.t.keyboard.Push(key::kEsc); });
  f.cs.t.keys.Add(key::kLeft);  // " Abort Check "
  f.cs.t.keys.Add(key::kEnter);
  Check(f.app());
  EXPECT_GE(f.cs.Seen("[ Stop Checking? ]"), 1);
  // Pairs 0, 13, 1, 9 and 14 hits: one possible and one probable.
  EXPECT_EQ(f.History("TOT_CHKED").number(), 5);
  EXPECT_EQ(f.History("EXCT_FND").number(), 0);
  EXPECT_EQ(f.History("PROB_FND").number(), 1);
  EXPECT_EQ(f.History("POSS_FND").number(), 1);
  EXPECT_EQ(f.cs.t.keys.starved(), 0);
}

TEST(CheckRun, PrintedListingEndsWithAPageEject) {
  CheckFixture f;
  f.MakeTable(NameZip(), NameZipRows());
  f.Config("PRINT_RPT", Value::Logical(true));
  f.Config("PRN_EXACT", Value::Logical(true));
  ::setenv("TWIN_PRINTER_STATUS", "0", 1);
  Check(f.app());
  ::unsetenv("TWIN_PRINTER_STATUS");
  f.printer.reset();  // ends the print job
  const std::string printed = FileBytes(f.cs.dir / "PRINTER.PRN");
  EXPECT_NE(printed.find("     File Name: C:\\PEOPLE.DBF"), std::string::npos) << printed;
  EXPECT_NE(printed.find("     EXCT          2   SMITH"), std::string::npos);
  EXPECT_NE(printed.find("     # Duplicates: Exact/1  Probable/1  Possible/1"), std::string::npos);
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed.back(), '\f');
}

TEST(CheckRun, PrinterGivenUpAtTheFirstHeaderEndsTheRunBeforeTheWalk) {
  CheckFixture f;
  f.MakeTable(NameZip(), NameZipRows());
  f.Config("PRINT_RPT", Value::Logical(true));
  ::setenv("TWIN_PRINTER_STATUS", "1", 1);  // off line
  f.cs.t.keys.Add(key::kEsc);               // the printer dialog: give up
  Check(f.app());
  ::unsetenv("TWIN_PRINTER_STATUS");
  EXPECT_EQ(f.cs.Seen("Processing, please wait."), 0);
  EXPECT_FALSE(f.IndexFileThere());
  EXPECT_EQ(f.Data().IndexCount(), 0);
  EXPECT_EQ(f.History("DATE_CHKD").day(), 0);
  EXPECT_EQ(f.cs.t.keys.starved(), 0);
}

TEST(CheckRun, F10TwiceComesBackToTheSimpleBoxAndTheRunCompletes) {
  CheckFixture f;
  f.MakeTable(NameZip(), NameZipRows());
  int looks = 0;
  std::string last;
  f.cs.t.keyboard.SetIdleHook([&] {
    last = f.cs.ScreenText();
    f.cs.seen.push_back(last);
    ++looks;
    if (looks == 2 || looks == 6) f.cs.t.keyboard.Push(key::kF10);
  });
  Check(f.app());
  // The statistics screen showed in between, and the simple box at the end.
  EXPECT_GE(f.cs.Seen("Remaining:"), 1);
  EXPECT_NE(last.find("Processing, please wait."), std::string::npos) << last;
  EXPECT_EQ(last.find("Remaining:"), std::string::npos) << last;
  EXPECT_EQ(f.History("TOT_CHKED").number(), 9);
  EXPECT_EQ(f.cs.t.keys.starved(), 0);
}

TEST(CheckRun, SimpleProgressBoxShowsTheRecordsDone) {
  CheckFixture f;
  f.MakeTable(NameZip(), NameZipRows());
  std::string last_walk_screen;
  f.cs.t.keyboard.SetIdleHook([&] { last_walk_screen = f.cs.ScreenText(); });
  Check(f.app());
  EXPECT_NE(last_walk_screen.find("[ CHECKING PEOPLE.DBF ]"), std::string::npos);
  EXPECT_NE(last_walk_screen.find(" Number done:        9"), std::string::npos) << last_walk_screen;
  EXPECT_NE(last_walk_screen.find("Elapsed time: 00:00:00"), std::string::npos);
  EXPECT_NE(last_walk_screen.find("[ Press [ESC] to stop/[F10] switch screens. ]"),
            std::string::npos);
}

// Allocations of a whole run over n records, with a filter that is false
// for most of them and no listing, and nothing watching the keyboard. On
// one thread: each thread that joins the pass has scratch of its own, a
// cost per thread, not per record.
long AllocationsOfARun(int n) {
  CheckFixture f;
  std::vector<std::vector<Value>> rows;
  for (int i = 0; i < n; ++i) {
    rows.push_back({T(i % 3 ? "SMITH" : "SMYTH"), T(std::to_string(i % 50).c_str())});
  }
  f.MakeTable(NameZip(), rows);
  f.Config("MARK_EXACT", Value::Logical(true));
  ::setenv("TWNFLT", "ZIP = \"7\"", 1);
  f.cs.t.keyboard.SetIdleHook({});
  CheckSettings settings = MenuSettings();
  settings.threads = 1;
  const long before = g_allocations;
  Check(f.app(), settings);
  return g_allocations - before;
}

TEST(CheckRun, TheWalkAllocatesNothingPerRecord) {
  const long small = AllocationsOfARun(500);
  const long large = AllocationsOfARun(5500);
  // The same fixed cost, whatever the number of records.
  EXPECT_LE(large - small, 16) << small << " against " << large;
}

TEST(CheckRun, NothingHappensBelowProgressLevelFive) {
  CheckFixture f;
  f.MakeTable(NameZip(), NameZipRows());
  f.app().session.g_level = SetupLevel::kFileChosen;
  f.cs.t.Pattern();
  const std::string before = f.cs.ScreenText();
  const uint32_t hist = f.HistoryCount();
  Check(f.app());
  EXPECT_EQ(f.cs.ScreenText(), before);
  EXPECT_EQ(f.HistoryCount(), hist);
}

TEST(CheckRun, NoPickedFieldIsAProblemWithCreatingTheIndex) {
  CheckFixture f;
  std::vector<DesignField> fields = NameZip();
  for (DesignField& d : fields) d.picked = false;
  f.MakeTable(fields, NameZipRows());
  f.cs.t.keys.Add(key::kEnter);
  const uint32_t hist = f.HistoryCount();
  Check(f.app());
  EXPECT_EQ(f.cs.Seen("Problem with creating index..."), 1);
  EXPECT_EQ(f.cs.Seen("I N D E X I N G"), 0);
  EXPECT_EQ(f.HistoryCount(), hist);
  EXPECT_EQ(f.cs.t.keys.starved(), 0);
}

TEST(CheckRunBadInput, TableThatShrankSinceItWasVerified) {
  CheckFixture f;
  std::vector<std::vector<Value>> rows;
  for (int i = 0; i < 600; ++i)
    for (const auto& r : NameZipRows()) rows.push_back(r);
  f.MakeTable(NameZip(), rows);
  // Most of the records are gone from the file behind the open table.
  const int64_t cut = 32 * 3 + 1 + 16 * 500;
  std::filesystem::resize_file(f.DataPath(), static_cast<uintmax_t>(cut));
  const std::string bytes = FileBytes(f.DataPath());
  f.cs.t.keys.Add('B');          // the error window: Break
  f.cs.t.keys.Add(key::kEnter);  // "Problem with creating index..."
  Check(f.app());
  EXPECT_GE(f.cs.Seen("Retry"), 1);
  EXPECT_EQ(f.cs.Seen("Problem with creating index..."), 1);
  EXPECT_FALSE(f.IndexFileThere());
  EXPECT_EQ(FileBytes(f.DataPath()), bytes);
  EXPECT_EQ(f.cs.t.keys.starved(), 0);
}

struct CutCase {
  const char* name;
  size_t records_left;  // records the cut leaves in the file
  bool race;            // the cut comes between the run's look at the file and a mark
};

class CutDuringTheWalkTest : public ::testing::TestWithParam<CutCase> {};

// Another program cuts the table while a marking run walks it. The walk
// reads nothing of the table, so it sees the cut at the next mark: it
// marks nothing more, never grows the file back, ends as a run stopped
// during the walk does (the history's last stage with the counts reached)
// and says at its end that the table changed.
TEST_P(CutDuringTheWalkTest, StopsMarkingAndLeavesTheFileAsItWasCut) {
  const CutCase& c = GetParam();
  FaultHost host(DiskHost());
  CheckFixture f(&host);
  std::vector<std::vector<Value>> rows;
  for (int i = 0; i < 600; ++i)
    for (const auto& r : NameZipRows()) rows.push_back(r);
  f.MakeTable(NameZip(), rows);
  f.Config("MARK_EXACT", Value::Logical(true));
  constexpr size_t kHeader = 32 * 3 + 1, kRecord = 16;
  const size_t cut = kHeader + kRecord * c.records_left;
  // What the cut leaves of the file.
  const std::string bytes = FileBytes(f.DataPath()).substr(0, cut);
  WalkHook hook{f};
  hook.At(1, [&] {
    if (c.race) {
      host.CutBeforeNextWrite(f.DataPath(), static_cast<int64_t>(cut));
    } else {
      std::filesystem::resize_file(f.DataPath(), cut);
    }
  });
  f.cs.t.keys.Add(key::kEnter);  // the message at the end
  Check(f.app());
  EXPECT_EQ(f.cs.Seen("PEOPLE.DBF changed while it was checked."), 1);
  EXPECT_EQ(f.cs.Seen("The check stopped there; no more records were marked."), 1);
  EXPECT_EQ(f.cs.Seen("Retry"), 0);
  // The first pair in key order (two blank names) is exact: the walk
  // stopped at its mark, or at the next one when the cut came after the
  // look at the size and the mark fell inside what the cut left.
  EXPECT_GE(f.History("TOT_CHKED").number(), 1);
  EXPECT_LT(f.History("TOT_CHKED").number(), 20);
  EXPECT_EQ(f.History("TOT_RECS").number(), 6000);
  EXPECT_FALSE(f.IndexFileThere());
  EXPECT_OK(f.cs.areas->CloseAll());
  const std::string after = FileBytes(f.DataPath());
  ASSERT_EQ(after.size(), cut);
  EXPECT_EQ(MarksByDbfread(f.DataPath(), "NAME").find("Traceback"), std::string::npos);
  // Only the header's date of last update and deletion marks may differ
  // from what the cut left.
  size_t marks = 0;
  for (size_t i = 0; i < after.size(); ++i) {
    const bool mark = i >= kHeader && (i - kHeader) % kRecord == 0;
    const bool date = i >= 1 && i <= 3;
    if (mark && after[i] != bytes[i]) {
      EXPECT_EQ(after[i], '*') << "byte " << i;
      ++marks;
    } else if (!date) {
      ASSERT_EQ(after[i], bytes[i]) << "byte " << i;
    }
  }
  EXPECT_LE(marks, 1u);
  EXPECT_EQ(f.cs.t.keys.starved(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cuts, CutDuringTheWalkTest,
                         ::testing::Values(CutCase{"ToItsHeader", 0, false},
                                           CutCase{"ToHalf", 3000, false},
                                           CutCase{"ToItsHeaderJustBeforeAMark", 0, true},
                                           CutCase{"ToHalfJustBeforeAMark", 3000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CheckRunBadInput, KeyLongerThanAnyTextTheRunTimeHolds) {
  CheckFixture f;
  std::vector<DesignField> fields;
  std::vector<Value> row;
  for (int i = 0; i < 70; ++i) {
    fields.push_back(Pick(Numbered("F", i), 'C', 10, 10));
    row.push_back(T("X"));
  }
  f.MakeTable(fields, std::vector<std::vector<Value>>(10, row));
  // The field list claims 999 characters per field: a key of 69930.
  WorkArea& d = f.cs.Area("FLDS_DAT");
  for (Status st = d.GoTop(); st.ok() && !d.Eof(); st = d.Skip(1))
    EXPECT_OK(d.PutField("FIELD_LEN", Value::Number(999)));
  EXPECT_OK(d.Flush());
  const std::string bytes = FileBytes(f.DataPath());
  f.cs.t.keys.Add('B');
  f.cs.t.keys.Add(key::kEnter);
  Check(f.app());
  EXPECT_GE(f.cs.Seen("Retry"), 1);
  EXPECT_EQ(f.cs.Seen("Problem with creating index..."), 1);
  EXPECT_FALSE(f.IndexFileThere());
  EXPECT_EQ(FileBytes(f.DataPath()), bytes);
  EXPECT_EQ(f.cs.t.keys.starved(), 0);
}

TEST(CheckRunBadInput, WorkFileOnAFullDiskSaysSoUnderTheIndexMessage) {
  FaultHost host(DiskHost());
  CheckFixture f(&host);
  f.MakeTable(NameZip(), NameZipRows());
  const std::string bytes = FileBytes(f.DataPath());
  CheckSettings settings = MenuSettings();
  settings.memory_budget = 100;  // pieces of one record: the work file is written
  host.FailWritesAfter(40);
  f.cs.t.keys.Add('B');          // the error window: Break
  f.cs.t.keys.Add(key::kEnter);  // the index message
  Check(f.app(), settings);
  host.FailWritesAfter(-1);
  EXPECT_EQ(f.cs.Seen("Problem with creating index..."), 1);
  EXPECT_EQ(f.cs.Seen("T_W_I_N_.NTX: no space left on the disk"), 1);
  EXPECT_EQ(f.cs.Seen("short transfer"), 0);
  EXPECT_FALSE(f.IndexFileThere());
  EXPECT_EQ(FileBytes(f.DataPath()), bytes);
  EXPECT_EQ(f.cs.t.keys.starved(), 0);
}

// Quit at the pairs file's error window ends the run and then the
// program, whether the file cannot be made at the start or the disk fills
// up before its last rows are written; the table is left as it was and no
// part of the pairs file stays.
TEST(CheckRunBadInput, QuitAtThePairsFileWindowEndsTheRunAndThenTheProgram) {
  for (const bool at_start : {true, false}) {
    SCOPED_TRACE(at_start ? "cannot be made" : "disk full before the last rows");
    FaultHost host(DiskHost());
    CheckFixture f(&host);
    f.MakeTable(NameZip(), NameZipRows());
    for (const char* s : {"PRN_EXACT", "PRN_PROB", "PRN_POSS"}) f.Config(s, Value::Logical(true));
    const std::string pairs = (f.cs.dir / "pairs.csv").string();
    f.app().pairs_path = pairs;
    const std::string bytes = FileBytes(f.DataPath());
    WalkHook hook{f};
    if (at_start) {
      host.FailOpen(pairs, EACCES);
    } else {
      hook.At(1, [&] { host.FailWritesAfter(0); });
    }
    f.cs.t.keys.Add('Q');
    // The history's last stage, which the full disk refuses as well.
    if (!at_start) f.cs.t.keys.Add('I');
    const CheckOutcome outcome = CHK_SEC(f.app(), CheckSettings{});
    host.FailWritesAfter(-1);
    EXPECT_EQ(outcome, at_start ? CheckOutcome::kRefused : CheckOutcome::kIncomplete);
    EXPECT_EQ(f.app().session.mainelem, 6);
    EXPECT_GE(f.cs.Seen("The pairs file"), 1);
    EXPECT_FALSE(std::filesystem::exists(pairs));
    EXPECT_EQ(FileBytes(f.DataPath()), bytes);
    EXPECT_FALSE(f.IndexFileThere());
    EXPECT_EQ(f.cs.t.keys.starved(), 0);
  }
}

TEST(CheckRunBadInput, ReportFileOnAFullDisk) {
  FaultHost host(DiskHost());
  CheckFixture f(&host);
  f.MakeTable(NameZip(), NameZipRows());
  f.ReportToFile();
  const std::string bytes = FileBytes(f.DataPath());
  // The disk fills up once the walk has begun: the listing and the footer
  // cannot be written, nor the history's last stage.
  WalkHook hook{f};
  hook.At(1, [&] { host.FailWritesAfter(0); });
  for (int i = 0; i < 4; ++i) f.cs.t.keys.Add('I');  // error windows: Ignore
  f.cs.t.keys.Add(key::kEnter);                      // the incomplete report
  Check(f.app());
  host.FailWritesAfter(-1);
  EXPECT_GE(f.cs.Seen("The report file is incomplete."), 1);
  EXPECT_EQ(FileBytes(f.DataPath()), bytes);
  EXPECT_FALSE(f.IndexFileThere());
  // What reached the file is the header.
  std::vector<std::string> lines = f.ReportLines();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "     File Name: C:\\PEOPLE.DBF");
}

}  // namespace
}  // namespace twin
