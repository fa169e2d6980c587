/*
 * Runs STATPRN on prepared figures and compares the captured printout with the expected layout, by
 * page, row and column, all counted from 0. The fixture leaves a history record and a base set of
 * figures, the tests adjust figures_ before the call, and the output is then read back as pages of
 * rows. The expected places depend on the last field row: fields start on row 19, the totals
 * follow three rows below the last one or move to a new page, and the footer begins on row 55.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/date.h"
#include "report_fixture.h"
#include "reports/statprn.h"
#include "support/numbered.h"

namespace twin {
namespace {

// Text placed on a page of rows at (row, col), blanks filling up to it.
void Place(std::vector<std::string>* rows, size_t row, size_t col, const std::string& text) {
  // Rows that do not exist yet are added empty, so an expected page can be built with gaps. The
  // row is padded to col first because replace throws when its start lies beyond the end. Whatever
  // stood at col or to its right is dropped, so texts on one row must be placed from left to
  // right.
  if (rows->size() <= row) rows->resize(row + 1);
  std::string& r = (*rows)[row];
  if (r.size() < col) r.resize(col, ' ');
  r.replace(col, std::string::npos, text);
}

// Makes one string of a page, so that a single comparison covers every row, trailing blanks and
// the number of rows included, and a failure shows the differing lines.
std::string Joined(const std::vector<std::string>& rows) {
  std::string s;
  for (const std::string& r : rows) s += r + "\n";
  return s;
}

// Holds the base run and the builders of expected pages. The figures are set by hand and no check
// is run, so a test that changes the fields must keep names, checks and their total in step.
class StatprnTest : public ReportFixture {
 protected:
  void SetUp() override {
    MakePeople({"A", "B"});
    ListPeople();
    // The history record of the run: the walk started on 1 October 1993
    // at 14:05:09.
    WorkArea& hist = *cs_->areas->AreaOf("HIST_DAT");
    // The values go into the record just appended, so this comes before both PutField calls. A
    // fatal failure in SetUp also keeps the test body from running.
    ASSERT_TRUE(hist.AppendBlank().ok());
    ASSERT_TRUE(hist.PutField("DATE_CHKD", Value::Date(DayFromCivil(1993, 10, 1))).ok());
    ASSERT_TRUE(hist.PutField("TIME_CHKD", Value::Text("14:05:09")).ok());
    figures_.nbr_recs = 1000;
    figures_.numdone = 999;
    figures_.exact = 3;
    figures_.probable = 2;
    figures_.possible = 1;
    // Names are padded to ten characters. The three check counts add up to tot_chks: 10 + 5 + 3 =
    // 18.
    figures_.fields = {"NAME      ", "ZIP       ", "CITY      "};
    figures_.checks = {10, 5, 3};
    figures_.tot_chks = 18;
  }

  // n picked fields F1, F2, ... of 2 checks each.
  void PickFields(int n) {
    // The base fields are dropped first, otherwise the three from SetUp would still be printed and
    // move every expected row down.
    figures_.fields.clear();
    figures_.checks.clear();
    for (int i = 1; i <= n; ++i) {
      std::string name = Numbered("F", i);
      name.resize(10, ' ');
      figures_.fields.push_back(name);
      figures_.checks.push_back(2);
    }
    figures_.tot_chks = 2 * n;
  }

  // The page header and footer of page `page`.
  static void HeaderAndFooter(std::vector<std::string>* rows, int page) {
    Place(rows, 6, 18, "TWIN Db MatchFinder Release 6.00");
    Place(rows, 7, 5, std::string(70, '='));
    Place(rows, 8, 5, "Report Date:  October 1, 1993");
    // The history record's 14:05:09 appears on a 12-hour clock, with a blank in front of the
    // one-digit hour.
    Place(rows, 9, 5, "Report Time:   2:05:09 pm");
    Place(rows, 10, 5, "       Page:  " + std::to_string(page));
    Place(rows, 12, 10, "File checked:  C:\\DATA\\PEOPLE.DBF");
    Place(rows, 55, 15, "Copyright (c) 2026 Twin Data Tools");
    Place(rows, 56, 18, "Twin Data Tools, MatchFinder support desk");
    Place(rows, 57, 12, "6 Mill Lane, Riverton");
    Place(rows, 58, 18, "support@matchfinder.example");
  }
  static void FieldHead(std::vector<std::string>* rows, const std::string& title) {
    Place(rows, 14, 10, title);
    Place(rows, 16, 30, "Fieldname");
    Place(rows, 16, 50, "# Checks");
    Place(rows, 17, 25, std::string(40, '-'));
    // The row under the rule holds two blanks and is not empty, which matters because pages are
    // compared exactly.
    Place(rows, 18, 0, "  ");
  }

  // The row of the first "Totals:" line on page `page`, or -1.
  int TotalsRow(const std::vector<std::string>& rows) {
    // The whole row must match, indent and case included, so neither the "Subtotals" row nor the
    // closing "TOTALS:" row is taken for it.
    for (size_t r = 0; r < rows.size(); ++r)
      if (rows[r] == std::string(10, ' ') + "Totals:") return static_cast<int>(r);
    return -1;
  }
};

TEST_F(StatprnTest, OnePageWithTheMarkedLine) {
  figures_.marked = true;
  STATPRN(app(), figures_);
  ASSERT_TRUE(app().printer->Eject());

  std::vector<std::string> page;
  HeaderAndFooter(&page, 1);
  FieldHead(&page, "Fieldnames and number of checks:");
  Place(&page, 19, 30, "NAME                    10");
  Place(&page, 20, 30, "ZIP                      5");
  Place(&page, 21, 30, "CITY                     3");
  Place(&page, 24, 10, "Totals:");
  Place(&page, 26, 10, "Records to check:     1000");
  Place(&page, 27, 10, " Records checked:      999");
  Place(&page, 29, 10, "Counts and Precentages:");
  Place(&page, 31, 20, "Type           Count     Precentage");
  Place(&page, 32, 10, std::string(60, '-'));
  Place(&page, 34, 20, "EXACT              3       0.300%");
  Place(&page, 35, 20, "Probable           2       0.200%");
  Place(&page, 36, 20, "Possible           1       0.100%");
  Place(&page, 37, 10, std::string(60, '-'));
  Place(&page, 39, 20, "TOTALS:            6       0.600%");
  Place(&page, 41, 5, "There were 3 records marked.");
  std::vector<std::vector<std::string>> pages = PrintedPages();
  // The eject after the report accounts for the second page; a one-page report without it gives a
  // single page, as in StoppedRunWithoutMarking.
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(Joined(pages[0]), Joined(page));
}

// With decisions on the table, the report counts the pairs decided
// already, under the marked line.
TEST_F(StatprnTest, PairsDecidedAlreadyFollowTheMarkedLine) {
  figures_.marked = true;
  figures_.decided = 2;
  STATPRN(app(), figures_);
  ASSERT_TRUE(app().printer->Eject());
  std::vector<std::vector<std::string>> pages = PrintedPages();
  ASSERT_EQ(pages.size(), 2u);
  // Guards the indexing below: row 43 exists only if the page has at least 44 rows.
  ASSERT_GT(pages[0].size(), 43u);
  EXPECT_EQ(pages[0][41], "     There were 3 records marked.");
  EXPECT_EQ(pages[0][43], "     There were 2 pairs decided already in review.");
}

// Forty fields: 27 on the first page (rows 19 to 45), the subtotal with the
// design's total, the rest and the totals on page 2.
TEST_F(StatprnTest, FortyFieldsContinueOnPageTwo) {
  PickFields(40);
  STATPRN(app(), figures_);
  std::vector<std::vector<std::string>> pages = PrintedPages();
  ASSERT_EQ(pages.size(), 2u);
  const std::vector<std::string>& p1 = pages[0];
  const std::vector<std::string>& p2 = pages[1];
  // The first page runs through the last footer row, 58, hence 59 rows.
  ASSERT_EQ(p1.size(), 59u);
  EXPECT_EQ(p1[19], std::string(30, ' ') + "F1                       2");
  EXPECT_EQ(p1[45], std::string(30, ' ') + "F27                      2");
  EXPECT_EQ(p1[46], std::string(25, ' ') + std::string(40, '-'));
  // The field count is that of this page, but the checks are those of all forty fields: 40 * 2 =
  // 80, not 27 * 2 = 54.
  EXPECT_EQ(p1[47], std::string(10, ' ') + "Subtotals # fields: 27        # checks: 80");
  EXPECT_EQ(p1[51], std::string(10, ' ') + "Continued on next page . . . .");
  EXPECT_EQ(p1[55], std::string(15, ' ') + "Copyright (c) 2026 Twin Data Tools");
  EXPECT_EQ(p2[10], std::string(12, ' ') + "Page:  2");
  EXPECT_EQ(p2[14],
            std::string(10, ' ') + "Fieldnames and number of checks continued from previous page:");
  EXPECT_EQ(p2[19], std::string(30, ' ') + "F28                      2");
  EXPECT_EQ(p2[31], std::string(30, ' ') + "F40                      2");
  // The remaining 13 fields fill rows 19 to 31, and the totals again start three rows below.
  EXPECT_EQ(TotalsRow(p2), 34);
  EXPECT_EQ(TotalsRow(p1), -1);
}

// Where the totals go: three rows below the last field row, or on a new
// page when they would not fit above the footer.
struct TotalsCase {
  // Becomes the end of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  int fields;  // last field row is 18 + fields
  bool marking;
  size_t pages;
  int totals_row;  // on the last page
};

class StatprnTotalsTest : public StatprnTest, public ::testing::WithParamInterface<TotalsCase> {};

TEST_P(StatprnTotalsTest, TotalsPlace) {
  const TotalsCase& c = GetParam();
  PickFields(c.fields);
  figures_.marked = c.marking;
  STATPRN(app(), figures_);
  std::vector<std::vector<std::string>> pages = PrintedPages();
  // Fatal, because back() on an empty vector below would be undefined.
  ASSERT_EQ(pages.size(), c.pages);
  EXPECT_EQ(TotalsRow(pages.back()), c.totals_row);
  // No line is printed over another: nothing returns the carriage.
  for (const std::vector<std::string>& page : pages)
    for (const std::string& row : page) EXPECT_EQ(row.find('\r'), std::string::npos) << row;
}

// The cases stand on both sides of each limit. With 17 fields the last is on row 35, the totals
// start on 38 and the marked line would be on 38 + 17 = 55, so the same count fits without marking
// but not with it. On a new page the totals start on row 15.
INSTANTIATE_TEST_SUITE_P(
    Statprn, StatprnTotalsTest,
    ::testing::Values(TotalsCase{"LastFieldOnRow35", 17, false, 1, 38},
                      TotalsCase{"LastFieldOnRow36", 18, false, 2, 15},
                      TotalsCase{"MarkedLastFieldOnRow34", 16, true, 1, 37},
                      // The marked line would land on row 55, the footer's first row.
                      TotalsCase{"MarkedLineNeverOverprintsTheFooter", 17, true, 2, 15}),
    [](const ::testing::TestParamInfo<TotalsCase>& info) { return std::string(info.param.name); });

// A run stopped after 5 pairs of 1000 records: percentages of all records.
TEST_F(StatprnTest, StoppedRunWithoutMarking) {
  // With 5 records done, 1 exact pair would be 20% of those checked; the expected 0.100% shows
  // that the divisor is nbr_recs. The base figures cannot tell the two apart, as 3 of 999 also
  // rounds to 0.300%.
  figures_.numdone = 5;
  figures_.exact = 1;
  figures_.probable = 0;
  figures_.possible = 0;
  STATPRN(app(), figures_);
  std::vector<std::vector<std::string>> pages = PrintedPages();
  ASSERT_EQ(pages.size(), 1u);
  const std::vector<std::string>& p = pages[0];
  EXPECT_EQ(p[27], std::string(10, ' ') + " Records checked:        5");
  EXPECT_EQ(p[34], std::string(20, ' ') + "EXACT              1       0.100%");
  EXPECT_EQ(p[39], std::string(20, ' ') + "TOTALS:            1       0.100%");
  EXPECT_EQ(Printed().find("There were"), std::string::npos);
}

TEST_F(StatprnTest, GraphicRules) {
  // Only the characters of the rules change; their columns and lengths stay 70 from column 5 and
  // 40 from column 25.
  figures_.graphic = true;
  STATPRN(app(), figures_);
  std::vector<std::string> p = PrintedPages()[0];
  EXPECT_EQ(p[7], std::string(5, ' ') + std::string(70, static_cast<char>(205)));
  EXPECT_EQ(p[17], std::string(25, ' ') + std::string(40, static_cast<char>(196)));
}

TEST_F(StatprnTest, LongDirectoryCutAfterABackslash) {
  // The directory has 3 + 30 + 1 + 20 + 1 = 55 characters. The second directory name is dropped
  // whole, not cut in its middle, and the file name still follows in full.
  figures_.dbfpath = "C:\\" + std::string(30, 'A') + "\\" + std::string(20, 'B') + "\\";
  STATPRN(app(), figures_);
  EXPECT_EQ(PrintedPages()[0][12],
            std::string(10, ' ') + "File checked:  C:\\" + std::string(30, 'A') + "\\PEOPLE.DBF");
}

TEST_F(StatprnTest, PrinterNotReadyThenEscPrintsNothing) {
  host_.SetEnv("TWIN_PRINTER_STATUS", "3");
  // The key is queued before the call, since STATPRN reads it while it runs.
  cs_->t.keys.Add(27);
  STATPRN(app(), figures_);
  EXPECT_GT(cs_->Seen("Printer has no paper.  Please put some in."), 0);
  EXPECT_EQ(Printed(), "");
}

}  // namespace
}  // namespace twin
