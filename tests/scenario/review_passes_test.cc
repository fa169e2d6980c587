// The review and the recall fed by a check of two passes, run whole and
// headless: the pairs kept with their pass and joined group, the marks
// journalled and recalled, and a review's decisions obeyed by the next
// check of both passes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "config/passes.h"
#include "scenario/check_home.h"
#include "scenario/scenario_util.h"
#include "scenario/two_pass_table.h"

namespace twin::scenario {
namespace {

namespace fs = std::filesystem;

// A home with the table, its design and a second pass on ZIP.
struct TwoPassHome : CheckHome {
  explicit TwoPassHome(const std::map<std::string, Value>& options) {
    Design(TwoPassFields(), TwoPassRows(), options);
    PassesDesign design;
    ExtraPass zip;
    zip.fields.push_back({"ZIP", 1, 5});
    design.extra.push_back(zip);
    EXPECT_TRUE(SavePasses(Env(), (home.dir / "TWIN6P.DAT").string(), design).ok());
  }
  std::string Table() const { return (home.dir / "PEOPLE.DBF").string(); }
};

// The records that carry the deletion mark, by number.
std::string Marked(const TwoPassHome& h) {
  return Python(
      "import sys\n"
      "from dbfread import DBF\n"
      "t = DBF(sys.argv[1], load=True)\n"
      "print(sorted(int(r['ID']) for r in t.deleted))\n",
      {h.Table()});
}

// The kept pairs after their binding: class, records, hits, pass, group.
std::string KeptPairs(const TwoPassHome& h) {
  const std::string all = Python(
      "import sys\n"
      "from dbfread import DBF\n"
      "for r in DBF(sys.argv[1]):\n"
      "    print(r['CLASS'], int(r['REC_1']), int(r['REC_2']), int(r['HITS']),\n"
      "          int(r['PASS']), int(r['GROUP_NO']))\n",
      {(h.home.dir / "TWIN6R.DBF").string()});
  return all.substr(all.find('\n') + 1);
}

// The binding line: the history record the pairs are bound to.
std::string BoundTo(const TwoPassHome& h) {
  const std::string all = Python(
      "import sys\n"
      "from dbfread import DBF\n"
      "print(int(next(iter(DBF(sys.argv[1])))['REC_1']))\n",
      {(h.home.dir / "TWIN6R.DBF").string()});
  return all;
}

// The marks journal: source, record, length of its sum, recalled.
std::string Journal(const TwoPassHome& h) {
  return Python(
      "import sys\n"
      "from dbfread import DBF\n"
      "for r in DBF(sys.argv[1]):\n"
      "    print(r['SOURCE'], int(r['REC_NO']), len(r['SUM']), r['RUN_DATE'] is not None,\n"
      "          r['RECALLED'])\n",
      {(h.home.dir / "TWIN6M.DBF").string()});
}

// A check of two passes that marks keeps every merged pair with its pass
// and joined group, bound to pass 1's history record, journals exactly
// the marks it sets, and its recall gives the table back byte for byte
// apart from the header's date.
TEST(ReviewPassesScenario, KeptPairsJournalAndRecallOfATwoPassCheck) {
  TwoPassHome h({{"MARK_EXACT", Value::Logical(true)}, {"RPT_2_FILE", Value::Logical(false)}});
  const std::string before = ReadFile(h.Table());
  ScenarioRun check = h.home.Start("SR");
  ASSERT_EQ(check.Wait(), 0) << check.Output();
  EXPECT_EQ(KeptPairs(h),
            "E 6 7 10 1 6\n"
            "E 1 2 10 1 1\n"
            "E 2 3 5 2 1\n");
  EXPECT_EQ(BoundTo(h), "1\n");
  EXPECT_EQ(Marked(h), "[1, 2, 7]\n");
  // One row a mark, in the order the marks were due.
  EXPECT_EQ(Journal(h),
            "C 1 8 True False\n"
            "C 2 8 True False\n"
            "C 7 8 True False\n");

  ScenarioRun recall = h.home.Start("{F4}{SNAP}{ENTER}R{SNAP}{ENTER}R");
  EXPECT_EQ(recall.Wait(), 0) << recall.Output();
  EXPECT_TRUE(Shows(recall.Snap(1), "3 marks")) << recall.Snap(1);
  EXPECT_TRUE(Shows(recall.Snap(2), "3 of 3 marks of the check run")) << recall.Snap(2);
  const std::string after = ReadFile(h.Table());
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 1), before.substr(0, 1));
  EXPECT_EQ(after.substr(4), before.substr(4));
  EXPECT_EQ(Marked(h), "[]\n");
}

// The review of a pair only pass 2 found names its pass and every record
// of the group the passes joined, not only the two of the pair.
TEST(ReviewPassesScenario, ReviewShowsThePassAndTheJoinedGroupOfAPassTwoPair) {
  TwoPassHome h({{"MARK_EXACT", Value::Logical(false)}, {"RPT_2_FILE", Value::Logical(false)}});
  ScenarioRun run = h.home.Start("S{F3}{END}{SNAP}{HOME}{PGDN}{SNAP}{ESC}R");
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(Shows(run.Snap(1), "pair 3 of 3")) << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(1), "Class: exact   Hits: 5   Pass: 2")) << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(1), "Group 1: 1 2 3 ")) << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(1), "Record 2 (original)")) << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(1), "Record 3 (duplicate)")) << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(2), "pair 2 of 3")) << run.Snap(2);
  EXPECT_TRUE(Shows(run.Snap(2), "Pass: 1")) << run.Snap(2);
  EXPECT_TRUE(Shows(run.Snap(2), "Group 1: 1 2 3 ")) << run.Snap(2);
}

// Decisions made in review obeyed by the next check of both passes: the
// pair decided not the same joins no group that marks come from (3 is
// not kept apart from 1 and 2 any more, so 1 stays), the pair decided D
// keeps its mark (set by the review, so not "marked" by this run), and
// the end box, the statistics report and the pairs file's decision
// column, one column on every row, count and show them.
TEST(ReviewPassesScenario, NextTwoPassCheckKeepsTheDecisionsOfTheReview) {
  TwoPassHome h({{"MARK_EXACT", Value::Logical(false)}, {"RPT_2_FILE", Value::Logical(false)}});
  // D on 6/7 marks 7; N on 2/3.
  ScenarioRun review = h.home.Start("S{F3}D{END}N{ESC}R");
  ASSERT_EQ(review.Wait(), 0) << review.Output();
  EXPECT_EQ(Marked(h), "[7]\n");
  h.Configure(TwoPassFields(), {{"MARK_EXACT", Value::Logical(true)},
                         {"SHOW_STATS", Value::Logical(true)},
                         {"PRINT_STAT", Value::Logical(true)},
                         {"RPT_2_FILE", Value::Logical(false)}});
  const fs::path pairs = h.home.dir / "pairs.csv";
  const fs::path printed = h.home.dir / "printed.txt";
  StartOptions o;
  o.env["TWIN_PRINTER"] = printed.string();
  ScenarioRun again = h.home.Start("S{SNAP}{ENTER}R", {"--pairs=" + pairs.string()}, o);
  ASSERT_EQ(again.Wait(), 0) << again.Output();
  EXPECT_TRUE(Shows(again.Snap(1), "2 pairs were decided already.")) << again.Snap(1);
  const std::string stats = ReadFile(printed);
  EXPECT_NE(stats.find("There were 2 pairs decided already in review."), std::string::npos)
      << stats;
  EXPECT_EQ(Marked(h), "[2, 7]\n");
  // The review's mark of 7 and this run's of 2, and nothing else.
  EXPECT_EQ(Journal(h),
            "R 7 8 True False\n"
            "C 2 8 True False\n");
  EXPECT_EQ(Python("import csv, sys\n"
                   "for r in csv.DictReader(open(sys.argv[1], newline='')):\n"
                   "    print(r['pass'], r['original'], r['duplicate'], r['marked'],\n"
                   "          repr(r['decision']), None in r)\n",
                   {pairs.string()}),
            "1 6 7 false 'D' False\n"
            "1 1 2 true '' False\n"
            "2 2 3 false 'N' False\n");
}

}  // namespace
}  // namespace twin::scenario
