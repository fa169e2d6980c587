// A check of two passes run whole by the built program: the second pass
// written into the home's TWIN6P.DAT, the run started from the main menu,
// and its listing, statistics report, pairs file, history and marks read
// back (the tables with dbfread).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/passes.h"
#include "scenario/check_home.h"
#include "scenario/scenario_util.h"
#include "scenario/two_pass_table.h"

namespace twin::scenario {
namespace {

namespace fs = std::filesystem;

// What the check of the two passes gives: the pairs file, the listing, the
// history, the statistics report and the marks.
void ExpectTheTwoPassRun(CheckHome& h, const fs::path& pairs, const fs::path& printed) {
  // The pairs file, read with Python's csv module: pass 1's rows in its
  // key order, then the one only pass 2 found, each with its joined group.
  EXPECT_EQ(Python("import csv, sys\n"
                   "for r in csv.DictReader(open(sys.argv[1], newline='')):\n"
                   "    print(r['group'], r['group_size'], r['level'], r['pass'], r['original'],\n"
                   "          r['duplicate'], r['marked'], r['ZIP_2'])\n",
                   {pairs.string()}),
            "6 2 exact 1 6 7 true 55555\n"
            "1 3 exact 1 1 2 true 22222\n"
            "1 3 exact 2 2 3 false 22222\n");

  // The listing: the same blocks, each divider naming its pass and group.
  const std::vector<std::string> report = h.Report();
  ASSERT_EQ(report.size(), 18u);
  EXPECT_EQ(report[9], "     -- Pass 1   Group 6, 2 records -----");
  EXPECT_EQ(report[12], "     -- Pass 1   Group 1, 3 records -----");
  EXPECT_EQ(report[14], "     EXCT          3   JONES        22222   ");
  EXPECT_EQ(report[15], "     -- Pass 2   Group 1, 3 records -----");
  EXPECT_EQ(report.back(), "     # Duplicates: Exact/3  Probable/0  Possible/0");

  // One history record per pass, pass 1 first: TOT_RECS TOT_CHKED
  // EXCT_FND PROB_FND POSS_FND, the date, the key.
  EXPECT_EQ(h.History(), "10 9 2 0 0 True _upper(NAME)\n10 9 2 0 0 True _upper(ZIP)\n");

  // The statistics report adds the passes and the merged figures.
  const std::string stats = ReadFile(printed);
  EXPECT_NE(stats.find("There were 3 records marked."), std::string::npos) << stats;
  EXPECT_NE(stats.find("Passes:"), std::string::npos);
  EXPECT_NE(stats.find("Pairs:        3"), std::string::npos) << stats;
  EXPECT_NE(stats.find("Groups:        2"), std::string::npos);
  EXPECT_NE(stats.find("Records in groups:        5"), std::string::npos);

  // Record 3 stands first in pass 1's key order (JONES before SMITH): 1
  // and 2 are marked, and 7 of the other group.
  EXPECT_EQ(Python("import sys\n"
                   "from dbfread import DBF\n"
                   "t = DBF(sys.argv[1], load=True)\n"
                   "print(','.join(r['ID'].strip() for r in t.deleted))\n",
                   {(h.home.dir / "PEOPLE.DBF").string()}),
            "1,2,7\n");
}

TEST(PassesScenario, TwoPassesJoinGroupsNoSingleKeyBroughtTogether) {
  CheckHome h;
  h.Design(TwoPassFields(), TwoPassRows(),
           {{"MARK_EXACT", Value::Logical(true)}, {"PRINT_STAT", Value::Logical(true)}});
  PassesDesign design;
  ExtraPass zip;
  zip.fields.push_back({"ZIP", 1, 5});
  design.extra.push_back(zip);
  ASSERT_TRUE(SavePasses(h.Env(), (h.home.dir / "TWIN6P.DAT").string(), design).ok());
  const fs::path pairs = h.home.dir / "pairs.csv";
  const fs::path printed = h.home.dir / "printed.txt";
  StartOptions o;
  o.env["TWIN_PRINTER"] = printed.string();
  ScenarioRun run = h.home.Start("SR", {"--pairs=" + pairs.string()}, o);
  ASSERT_EQ(run.Wait(), 0) << run.Output();
  ExpectTheTwoPassRun(h, pairs, printed);
}

// The same design built the way a user builds it: F5 at the main menu, a
// pass added with ZIP and its checks, F10; then Start Checking in the same
// session.
TEST(PassesScenario, ADesignBuiltOnThePassesScreenIsCheckedInTheSameSession) {
  CheckHome h;
  h.Design(TwoPassFields(), TwoPassRows(),
           {{"MARK_EXACT", Value::Logical(true)}, {"PRINT_STAT", Value::Logical(true)}});
  const fs::path pairs = h.home.dir / "pairs.csv";
  const fs::path printed = h.home.dir / "printed.txt";
  StartOptions o;
  o.env["TWIN_PRINTER"] = printed.string();
  ScenarioRun run = h.home.Start(
      // Add a pass: ZIP, the second field of the list; its checks 1 to 5.
      "{F5}A{ENTER}{DOWN}{ENTER}{F10}{ENTER}1{ENTER}5{ENTER}{F10}{SNAP}{F10}SR",
      {"--pairs=" + pairs.string()}, o);
  ASSERT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(Shows(run.Snap(1), "Pass 2 ZIP")) << run.Snap(1);
  ExpectTheTwoPassRun(h, pairs, printed);
}

// Non-Stop mode refuses a design whose pass names a field the table no
// longer has, at once, as it refuses its other conflicts: the run does not
// start, and the history holds only the first run.
TEST(PassesScenario, NonStopModeRefusesAPassThatNoLongerFits) {
  CheckHome h;
  h.Design(TwoPassFields(), TwoPassRows());
  ScenarioRun first = h.home.Start("SR");
  ASSERT_EQ(first.Wait(), 0) << first.Output();
  PassesDesign design;
  ExtraPass phone;
  phone.fields.push_back({"PHONE", 1, 5});
  design.extra.push_back(phone);
  ASSERT_TRUE(SavePasses(h.Env(), (h.home.dir / "TWIN6P.DAT").string(), design).ok());
  ScenarioRun run = h.home.Start("{SNAP}{ENTER}R", {"-N"});
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  const std::string box = run.Snap(1);
  EXPECT_NE(box.find("Pass 2: field PHONE is not in the table."), std::string::npos) << box;
  EXPECT_EQ(h.History(), "10 9 2 0 0 True _upper(NAME)\n");
}

}  // namespace
}  // namespace twin::scenario
