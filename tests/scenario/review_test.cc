// The review of a check run's pairs and the recall of marks, run whole
// and headless: decisions kept across sessions, marks set and taken back,
// the table byte for byte after a recall, and a kill during a review.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "scenario/check_home.h"
#include "scenario/scenario_util.h"

namespace twin::scenario {
namespace {

// The records of PEOPLE.DBF that carry the deletion mark, by number, and
// the records and deleted records dbfread counts.
std::string Marked(const CheckHome& h) {
  return Python(
      "import sys\n"
      "from dbfread import DBF\n"
      "t = DBF(sys.argv[1], load=True)\n"
      "data = open(sys.argv[1], 'rb').read()\n"
      "hl = int.from_bytes(data[8:10], 'little')\n"
      "rl = int.from_bytes(data[10:12], 'little')\n"
      "n = int.from_bytes(data[4:8], 'little')\n"
      "print([i + 1 for i in range(n) if data[hl + i * rl] == 42], len(t.records), "
      "len(t.deleted))\n",
      {(h.home.dir / "PEOPLE.DBF").string()});
}

std::vector<std::string> Rows(const std::string& screen) {
  std::vector<std::string> rows;
  size_t at = 0;
  while (at < screen.size()) {
    const size_t end = screen.find('\n', at);
    rows.push_back(screen.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return rows;
}

// The decisions table as dbfread reads it: one line a record.
std::string Decisions(const CheckHome& h) {
  return Python(
      "import sys\n"
      "from dbfread import DBF\n"
      "for r in DBF(sys.argv[1]):\n"
      "    print(r['FILE_NAME'].strip(), int(r['REC_1']), int(r['REC_2']), len(r['SUM_1']),\n"
      "          len(r['SUM_2']), repr(r['DECISION']), r['DATE_DEC'] is not None,\n"
      "          len(r['TIME_DEC']))\n",
      {(h.home.dir / "TWIN6D.DBF").string()});
}

// The marks journal as dbfread reads it.
std::string Journal(const CheckHome& h) {
  return Python(
      "import sys\n"
      "from dbfread import DBF\n"
      "for r in DBF(sys.argv[1]):\n"
      "    print(r['FILE_NAME'].strip(), r['SOURCE'], int(r['REC_NO']), len(r['SUM']),\n"
      "          r['RUN_DATE'] is not None, len(r['RUN_TIME']), r['RECALLED'])\n",
      {(h.home.dir / "TWIN6M.DBF").string()});
}

// The kept pairs as dbfread reads them: class, the two records, hits,
// pass and group.
std::string Kept(const CheckHome& h) {
  return Python(
      "import sys\n"
      "from dbfread import DBF\n"
      "for r in DBF(sys.argv[1]):\n"
      "    print(r['CLASS'], int(r['REC_1']), int(r['REC_2']), int(r['HITS']), int(r['PASS']),\n"
      "          int(r['GROUP_NO']))\n",
      {(h.home.dir / "TWIN6R.DBF").string()});
}

// The line of a screen that holds the text, or "".
std::string LineWith(const std::string& screen, const std::string& text) {
  size_t at = screen.find(text);
  if (at == std::string::npos) return "";
  size_t begin = screen.rfind('\n', at);
  begin = begin == std::string::npos ? 0 : begin + 1;
  return screen.substr(begin, screen.find('\n', at) - begin);
}

// The ten NameZip records give three pairs, in key order: BROWN 8/9
// (possible), JONES 5/6 (probable) and SMITH 1/2 (exact).
TEST(ReviewScenario, EveryDecisionAndUndoAreKeptAcrossSessions) {
  CheckHome h;
  h.Design(NameZip(), NameZipRows());
  // D on the first pair marks 9, N on the second marks nothing, O on the
  // third marks 1, and U takes that back, mark included.
  ScenarioRun run = h.home.Start("S{F3}{SNAP}DN{SNAP}O{SNAP}U{SNAP}{ESC}R");
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(Shows(run.Snap(1), "pair 1 of 3")) << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(1), "Record 8 (original)")) << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(1), "Record 9 (duplicate)")) << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(1), "Class: possible   Hits: 13   Pass: 1")) << run.Snap(1);
  // Every field side by side; ZIP differs and is flagged.
  EXPECT_NE(LineWith(run.Snap(1), "11111").find("# 11111"), std::string::npos) << run.Snap(1);
  EXPECT_NE(LineWith(run.Snap(1), "BROWN").find("= BROWN"), std::string::npos) << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(2), "pair 3 of 3")) << run.Snap(2);
  EXPECT_TRUE(Shows(run.Snap(2), "Class: exact")) << run.Snap(2);
  EXPECT_TRUE(Shows(run.Snap(3), "record 1 marked")) << run.Snap(3);
  EXPECT_TRUE(Shows(run.Snap(4), "taken back, record 1 unmarked")) << run.Snap(4);
  EXPECT_EQ(Marked(h), "[9] 9 1\n");
  EXPECT_EQ(Decisions(h),
            "PEOPLE.DBF 8 9 8 8 'D' True 8\n"
            "PEOPLE.DBF 5 6 8 8 'N' True 8\n"
            "PEOPLE.DBF 1 2 8 8 '' True 8\n");
  EXPECT_EQ(Journal(h),
            "PEOPLE.DBF R 9 8 True 8 False\n"
            "PEOPLE.DBF R 1 8 True 8 True\n");
  // The binding first (history record 1, the table's size, its header
  // date), then the pairs: class, records, hits, pass, group.
  const std::string kept = Kept(h);
  const std::string bound =
      "T 1 " + std::to_string(std::filesystem::file_size(h.home.dir / "PEOPLE.DBF")) + " 0 0 ";
  EXPECT_EQ(kept.substr(0, bound.size()), bound) << kept;
  EXPECT_EQ(kept.substr(kept.find('\n') + 1),
            "S 8 9 13 1 8\n"
            "P 5 6 14 1 5\n"
            "E 1 2 15 1 1\n");

  // A new session opens on the first undecided pair and shows the
  // decisions made.
  ScenarioRun again = h.home.Start("{F3}{SNAP}{HOME}{SNAP}{PGDN}{SNAP}{ESC}R");
  EXPECT_EQ(again.Wait(), 0) << again.Output();
  EXPECT_TRUE(Shows(again.Snap(1), "pair 3 of 3")) << again.Snap(1);
  EXPECT_TRUE(Shows(again.Snap(1), "Decision: undecided")) << again.Snap(1);
  EXPECT_FALSE(Shows(again.Snap(1), "changed since its check run")) << again.Snap(1);
  EXPECT_TRUE(Shows(again.Snap(2), "same, the second marked deleted (D)")) << again.Snap(2);
  EXPECT_TRUE(Shows(again.Snap(2), "second marked")) << again.Snap(2);
  EXPECT_TRUE(Shows(again.Snap(3), "Decision: not the same (N)")) << again.Snap(3);
  EXPECT_EQ(Marked(h), "[9] 9 1\n");
}

// A table of the user's under the kept pairs' name in the home is never
// replaced: the run says its pairs were not kept, and the review finds none
// of its own.
TEST(ReviewScenario, AUsersTableUnderTheKeptPairsNameIsLeftAsItIs) {
  CheckHome h;
  h.Design(NameZip(), NameZipRows());
  const fs::path own = h.home.dir / "TWIN6R.DBF";
  fs::copy_file(h.home.dir / "PEOPLE.DBF", own);
  const std::string before = ReadFile(own);
  ScenarioRun run = h.home.Start("S{SNAP}{ENTER}{SNAP}{F3}{SNAP}{ENTER}R");
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(Shows(run.Snap(1), "The pairs of this run could not be kept for review:"))
      << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(1), "TWIN6R.DBF is not a table of kept pairs and is not replaced"))
      << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(2), "TWIN Main Menu")) << run.Snap(2);
  EXPECT_TRUE(Shows(run.Snap(3), "The kept pairs cannot be read:")) << run.Snap(3);
  EXPECT_EQ(ReadFile(own), before);
  EXPECT_FALSE(fs::exists(h.home.dir / "TWIN6R.$$$"));
}

// One key per decision: 1,000 pairs decided with 1,000 keystrokes, the
// screen moving on by itself.
TEST(ReviewScenario, AThousandPairsTakeAThousandKeys) {
  CheckHome h;
  std::vector<std::vector<Value>> rows;
  for (int i = 0; i < 1001; ++i) rows.push_back({T("SAME"), T("12345")});
  h.Design(NameZip(), rows);
  ScenarioRun run = h.home.Start("S{F3}" + std::string(999, 'N') + "{SNAP}N{SNAP}{ESC}R");
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(Shows(run.Snap(1), "pair 1,000 of 1,000")) << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(1), "Decision: undecided")) << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(2), "Decision: not the same (N)")) << run.Snap(2);
  EXPECT_EQ(Python("import sys\n"
                   "from dbfread import DBF\n"
                   "print(sum(1 for r in DBF(sys.argv[1]) if r['DECISION'] == 'N'))\n",
                   {(h.home.dir / "TWIN6D.DBF").string()}),
            "1000\n");
}

TEST(ReviewScenario, TabShowsOneClassOrTheUndecidedAndGGoesToAPair) {
  CheckHome h;
  h.Design(NameZip(), NameZipRows());
  ScenarioRun run =
      h.home.Start("S{F3}N{TAB}{SNAP}{TAB}{SNAP}{TAB}{TAB}{SNAP}{TAB}G3{ENTER}{SNAP}{ESC}R");
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(Shows(run.Snap(1), "Shown: exact")) << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(1), "pair 1 of 1")) << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(2), "Shown: probable")) << run.Snap(2);
  EXPECT_TRUE(Shows(run.Snap(3), "Shown: undecided")) << run.Snap(3);
  EXPECT_TRUE(Shows(run.Snap(3), "of 2")) << run.Snap(3);
  EXPECT_TRUE(Shows(run.Snap(4), "Shown: all")) << run.Snap(4);
  EXPECT_TRUE(Shows(run.Snap(4), "pair 3 of 3")) << run.Snap(4);
  EXPECT_TRUE(Shows(run.Snap(4), "Record 1 (original)")) << run.Snap(4);
}

TEST(ReviewScenario, EndOfCheckBoxOffersTheReviewOnRowSeventeen) {
  CheckHome h;
  h.Design(NameZip(), NameZipRows(), {{"SHOW_STATS", Value::Logical(true)}});
  ScenarioRun run = h.home.Start("S{SNAP}R{SNAP}{ESC}{SNAP}R");
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  const std::vector<std::string> rows = Rows(run.Snap(1));
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_NE(rows[17].find("Press R to review the pairs."), std::string::npos) << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(2), "[ Review of Pairs ]")) << run.Snap(2);
  EXPECT_TRUE(Shows(run.Snap(3), "TWIN Main Menu")) << run.Snap(3);
}

// M takes a mark back, and the D decision that set it with it.
TEST(ReviewScenario, UnmarkClearsTheMarkItsDecisionAndItsJournalRow) {
  CheckHome h;
  h.Design(NameZip(), NameZipRows());
  ScenarioRun run = h.home.Start("S{F3}D{PGUP}{SNAP}M{SNAP}{ESC}R");
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(Shows(run.Snap(1), "second marked")) << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(2), "Record 9 unmarked.")) << run.Snap(2);
  EXPECT_TRUE(Shows(run.Snap(2), "Decision: undecided")) << run.Snap(2);
  EXPECT_EQ(Marked(h), "[] 10 0\n");
  EXPECT_EQ(Decisions(h), "PEOPLE.DBF 8 9 8 8 '' True 8\n");
  EXPECT_EQ(Journal(h), "PEOPLE.DBF R 9 8 True 8 True\n");
}

// Tables of the user's under the journal's and the decisions' names are
// never written: the check marks nothing without its journal, the review
// keeps no decision and sets no mark, and both say why.
TEST(ReviewScenario, UsersTablesUnderTheJournalAndDecisionsNamesAreLeftAsTheyAre) {
  CheckHome h;
  h.Design(NameZip(), NameZipRows(), {{"MARK_EXACT", Value::Logical(true)}});
  const std::string people = ReadFile(h.home.dir / "PEOPLE.DBF");
  for (const char* name : {"TWIN6M.DBF", "TWIN6D.DBF"})
    fs::copy_file(h.home.dir / "PEOPLE.DBF", h.home.dir / name);
  ScenarioRun run = h.home.Start("S{ENTER}{F3}D{SNAP}{ENTER}{ESC}R");
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(Shows(run.Snap(1), "The decision could not be kept:")) << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(1), "Nothing was marked.")) << run.Snap(1);
  for (const char* name : {"TWIN6M.DBF", "TWIN6D.DBF"})
    EXPECT_EQ(ReadFile(h.home.dir / name), people) << name;
  EXPECT_EQ(Marked(h), "[] 10 0\n");
}

// A run that found no pair opens no review and says why; the recall with
// no marks says so too.
TEST(ReviewScenario, ARunWithoutPairsOpensNoReviewAndSaysWhy) {
  CheckHome h;
  std::vector<std::vector<Value>> rows;
  for (int i = 1; i <= 12; ++i) rows.push_back({T(("NAME" + std::to_string(i)).c_str()), T("1")});
  h.Design(NameZip(), rows);
  ScenarioRun run = h.home.Start("S{F3}{SNAP}{ENTER}{F4}{SNAP}{ENTER}R");
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(Shows(run.Snap(1), "The last check run of PEOPLE.DBF found no pairs."))
      << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(2), "No mark the program set on PEOPLE.DBF is left to recall."))
      << run.Snap(2);
}

// A pair whose decision marked one of its records is not decided again
// over that mark: O then D would leave both records marked, and D then N a
// mark under "not the same". U or M takes the first decision back first.
TEST(ReviewScenario, ADecisionWhoseMarkStandsIsNotOverriddenByAnother) {
  CheckHome h;
  h.Design(NameZip(), NameZipRows());
  ScenarioRun run = h.home.Start("S{F3}O{PGUP}D{SNAP}N{SNAP}U{PGUP}{SNAP}D{SNAP}{ESC}R");
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  for (int snap : {1, 2}) {
    EXPECT_TRUE(Shows(run.Snap(snap), "Pair 1 is decided already, record 8 marked:"))
        << run.Snap(snap);
    EXPECT_TRUE(Shows(run.Snap(snap), "pair 1 of 3")) << run.Snap(snap);
  }
  EXPECT_TRUE(Shows(run.Snap(3), "Decision: undecided")) << run.Snap(3);
  EXPECT_TRUE(Shows(run.Snap(4), "record 9 marked")) << run.Snap(4);
  EXPECT_EQ(Marked(h), "[9] 9 1\n");
  EXPECT_EQ(Decisions(h),
            "PEOPLE.DBF 8 9 8 8 '' True 8\n"
            "PEOPLE.DBF 8 9 8 8 'D' True 8\n");
  EXPECT_EQ(Journal(h),
            "PEOPLE.DBF R 8 8 True 8 True\n"
            "PEOPLE.DBF R 9 8 True 8 False\n");
}

// A record changed by another program since the run: the review warns as
// it opens, shows the pair as changed and does not decide it.
TEST(ReviewScenario, PairChangedElsewhereIsShownAsChangedAndNotDecided) {
  CheckHome h;
  h.Design(NameZip(), NameZipRows());
  ScenarioRun check = h.home.Start("SR");
  ASSERT_EQ(check.Wait(), 0) << check.Output();
  {
    auto t = h.Open("PEOPLE.DBF");
    ASSERT_TRUE(t->Go(2).ok());
    CheckHome::Put(*t, "ZIP", T("12346"));
    // The table grows: its binding no longer holds. (An edit on the day
    // of the run leaves size and header date alone; the records' sums
    // still show the pair changed.)
    ASSERT_TRUE(t->AppendBlank().ok());
    CheckHome::Put(*t, "NAME", T("NEW"));
    ASSERT_TRUE(t->Close().ok());
  }
  const std::string before = ReadFile(h.home.dir / "PEOPLE.DBF");
  ScenarioRun run = h.home.Start("{F3}{SNAP}{ENTER}{END}D{SNAP}{HOME}{SNAP}{ESC}R");
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(Shows(run.Snap(1), "PEOPLE.DBF changed since its check run.")) << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(2), "The records of this pair changed since the check run."))
      << run.Snap(2);
  EXPECT_TRUE(Shows(run.Snap(2), "the pair is not decided")) << run.Snap(2);
  // The other pairs carry the warning of the table.
  EXPECT_TRUE(Shows(run.Snap(3), "PEOPLE.DBF changed since its check run.")) << run.Snap(3);
  EXPECT_EQ(ReadFile(h.home.dir / "PEOPLE.DBF"), before);
  EXPECT_FALSE(std::filesystem::exists(h.home.dir / "TWIN6D.DBF"));
}

// A later check of the table keeps what the review decided: the pair
// decided "not the same" is not marked although it is exact, the end box
// says how many pairs were decided already, and the pairs file gains its
// decision column.
TEST(ReviewScenario, LaterCheckKeepsTheDecisionsOfTheReview) {
  CheckHome h;
  h.Design(NameZip(), NameZipRows(),
           {{"MARK_EXACT", Value::Logical(false)}, {"SHOW_STATS", Value::Logical(true)}});
  ScenarioRun review = h.home.Start("S{ENTER}{F3}D{END}N{ESC}R");
  ASSERT_EQ(review.Wait(), 0) << review.Output();
  EXPECT_EQ(Marked(h), "[9] 9 1\n");
  h.Configure(NameZip(),
              {{"MARK_EXACT", Value::Logical(true)}, {"SHOW_STATS", Value::Logical(true)}});
  const fs::path pairs = h.home.dir / "pairs.csv";
  ScenarioRun again = h.home.Start("S{SNAP}{ENTER}R", {"--pairs=" + pairs.string()});
  EXPECT_EQ(again.Wait(), 0) << again.Output();
  EXPECT_TRUE(Shows(again.Snap(1), "2 pairs were decided already.")) << again.Snap(1);
  EXPECT_EQ(Marked(h), "[9] 9 1\n");  // the exact pair 1/2 stays unmarked
  const std::vector<std::string> lines = twin::testing::CrLfLines(ReadFile(pairs));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0],
            "group,group_size,level,hits,checks,original,duplicate,marked,NAME_1,NAME_2,ZIP_1,"
            "ZIP_2,decision");
  EXPECT_EQ(lines[1].substr(lines[1].rfind(',')), ",D") << lines[1];
  EXPECT_EQ(lines[2].substr(lines[2].rfind(',')), ",") << lines[2];
  EXPECT_EQ(lines[3].substr(lines[3].rfind(',')), ",N") << lines[3];
  EXPECT_NE(lines[3].find(",false,SMITH"), std::string::npos) << lines[3];
}

// Without a decision on the table, the end box and the pairs file are as
// they always were.
TEST(ReviewScenario, WithoutDecisionsTheEndBoxAndPairsFileAreAsBefore) {
  CheckHome h;
  h.Design(NameZip(), NameZipRows(), {{"SHOW_STATS", Value::Logical(true)}});
  const fs::path pairs = h.home.dir / "pairs.csv";
  ScenarioRun run = h.home.Start("S{SNAP}{ENTER}R", {"--pairs=" + pairs.string()});
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_FALSE(Shows(run.Snap(1), "decided already")) << run.Snap(1);
  const std::vector<std::string> lines = twin::testing::CrLfLines(ReadFile(pairs));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].find("decision"), std::string::npos) << lines[0];
}

// Marks set by a check run, then recalled: the table is what it was, byte
// for byte, but for the header's date of last update.
TEST(ReviewScenario, RecallOfACheckRunsMarksGivesTheTableBack) {
  CheckHome h;
  std::vector<std::vector<Value>> rows;
  for (int i = 1; i <= 10; ++i) {
    std::string name = i >= 4 && i <= 6 ? "SAME" : "OTHER" + std::to_string(i);
    rows.push_back({T(name.c_str()), Value::Number(i)});
  }
  h.Design({{{"NAME", 'C', 10, 0}, true, 10, true}, {{"ID", 'N', 3, 0}, false, 0, false}}, rows,
           {{"MARK_EXACT", Value::Logical(true)}, {"RPT_2_FILE", Value::Logical(false)}});
  const std::string before = ReadFile(h.home.dir / "PEOPLE.DBF");
  ScenarioRun check = h.home.Start("SR");
  ASSERT_EQ(check.Wait(), 0) << check.Output();
  EXPECT_EQ(Marked(h), "[5, 6] 8 2\n");
  EXPECT_EQ(Journal(h),
            "PEOPLE.DBF C 5 8 True 8 False\n"
            "PEOPLE.DBF C 6 8 True 8 False\n");
  ScenarioRun recall = h.home.Start("{F4}{SNAP}{ENTER}{SNAP}R{SNAP}{ENTER}{F4}{SNAP}{ENTER}R");
  EXPECT_EQ(recall.Wait(), 0) << recall.Output();
  EXPECT_TRUE(Shows(recall.Snap(1), "[ Recall Marks ]")) << recall.Snap(1);
  EXPECT_TRUE(Shows(recall.Snap(1), "Check run")) << recall.Snap(1);
  EXPECT_TRUE(Shows(recall.Snap(1), "2 marks")) << recall.Snap(1);
  EXPECT_TRUE(Shows(recall.Snap(2), "Recall the 2 marks of the check run of")) << recall.Snap(2);
  EXPECT_TRUE(Shows(recall.Snap(3), "2 of 2 marks of the check run")) << recall.Snap(3);
  EXPECT_TRUE(Shows(recall.Snap(4), "No mark the program set on PEOPLE.DBF is left to recall."))
      << recall.Snap(4);
  const std::string after = ReadFile(h.home.dir / "PEOPLE.DBF");
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 1), before.substr(0, 1));
  EXPECT_EQ(after.substr(4), before.substr(4));
  EXPECT_EQ(Journal(h),
            "PEOPLE.DBF C 5 8 True 8 True\n"
            "PEOPLE.DBF C 6 8 True 8 True\n");
}

// A record changed elsewhere after it was marked keeps its mark; the
// recall says why.
TEST(ReviewScenario, RecallLeavesARecordChangedSinceItsMarkAndSaysSo) {
  CheckHome h;
  std::vector<std::vector<Value>> rows;
  for (int i = 1; i <= 10; ++i) {
    std::string name = i >= 4 && i <= 6 ? "SAME" : "OTHER" + std::to_string(i);
    rows.push_back({T(name.c_str()), Value::Number(i)});
  }
  h.Design({{{"NAME", 'C', 10, 0}, true, 10, true}, {{"ID", 'N', 3, 0}, false, 0, false}}, rows,
           {{"MARK_EXACT", Value::Logical(true)}, {"RPT_2_FILE", Value::Logical(false)}});
  ScenarioRun check = h.home.Start("SR");
  ASSERT_EQ(check.Wait(), 0) << check.Output();
  {
    auto t = h.Open("PEOPLE.DBF");
    ASSERT_TRUE(t->Go(6).ok());
    CheckHome::Put(*t, "ID", Value::Number(66));
    ASSERT_TRUE(t->Close().ok());
  }
  ScenarioRun recall = h.home.Start("{F4}{ENTER}R{SNAP}{ENTER}R");
  EXPECT_EQ(recall.Wait(), 0) << recall.Output();
  EXPECT_TRUE(Shows(recall.Snap(1), "1 of 2 marks of the check run")) << recall.Snap(1);
  EXPECT_TRUE(Shows(recall.Snap(1), "1 records changed since they were marked")) << recall.Snap(1);
  EXPECT_EQ(Marked(h), "[6] 9 1\n");
  EXPECT_EQ(Journal(h),
            "PEOPLE.DBF C 5 8 True 8 True\n"
            "PEOPLE.DBF C 6 8 True 8 False\n");
}

// A review's marks recalled take their D and O decisions with them, so
// that the next start finds nothing to put back.
TEST(ReviewScenario, RecallOfAReviewsMarksBlanksItsDecisions) {
  CheckHome h;
  h.Design(NameZip(), NameZipRows());
  const std::string before = ReadFile(h.home.dir / "PEOPLE.DBF");
  ScenarioRun run = h.home.Start("S{F3}DSD{F4}{ENTER}R{ENTER}{ESC}R");
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_EQ(Marked(h), "[] 10 0\n");
  EXPECT_EQ(Decisions(h),
            "PEOPLE.DBF 8 9 8 8 '' True 8\n"
            "PEOPLE.DBF 1 2 8 8 '' True 8\n");
  ScenarioRun again = h.home.Start("{SNAP}R");
  EXPECT_EQ(again.Wait(), 0) << again.Output();
  EXPECT_TRUE(Shows(again.Snap(1), "TWIN Main Menu")) << again.Snap(1);
  EXPECT_EQ(Marked(h), "[] 10 0\n");
  EXPECT_EQ(ReadFile(h.home.dir / "PEOPLE.DBF").substr(4), before.substr(4));
}

// A kill while the review waits for its next key loses nothing decided:
// the decision, its journal row and its mark are all there.
TEST(ReviewScenario, KillDuringTheReviewKeepsEveryDecisionMade) {
  CheckHome h;
  h.Design(NameZip(), NameZipRows());
  ScenarioRun run = h.home.Start("S{F3}DN{SNAP}{SNAP}{ESC}R", {}, Holding({1, 2}));
  run.TakeSnap(1);
  kill(run.pid(), SIGKILL);
  EXPECT_EQ(run.Wait(), 128 + SIGKILL);
  EXPECT_EQ(Marked(h), "[9] 9 1\n");
  EXPECT_EQ(Decisions(h),
            "PEOPLE.DBF 8 9 8 8 'D' True 8\n"
            "PEOPLE.DBF 5 6 8 8 'N' True 8\n");
  EXPECT_EQ(Journal(h), "PEOPLE.DBF R 9 8 True 8 False\n");
  ScenarioRun again = h.home.Start("{F3}{SNAP}{ESC}R");
  EXPECT_EQ(again.Wait(), 0) << again.Output();
  EXPECT_TRUE(Shows(again.Snap(1), "pair 3 of 3")) << again.Snap(1);
}

// What a kill between the steps of a decision leaves, put in step at the
// next start: a D decision synced before its mark gets its mark (and a
// journal row first), a journal row whose mark never came is RECALLED.
TEST(ReviewScenario, StartAfterAKillBetweenTheStepsOfADecisionPutsThemInStep) {
  CheckHome h;
  h.Design(NameZip(), NameZipRows());
  ScenarioRun run = h.home.Start("S{F3}DSD{ESC}R");
  ASSERT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_EQ(Marked(h), "[2, 9] 8 2\n");
  // The marks are gone again, as if the kill came after the decision of 8/9
  // and the journal row of record 2, but before either mark.
  {
    auto t = h.Open("PEOPLE.DBF");
    for (uint32_t r : {2u, 9u}) {
      ASSERT_TRUE(t->Go(r).ok());
      ASSERT_TRUE(t->SetDeleted(false).ok());
    }
    ASSERT_TRUE(t->Close().ok());
    auto d = h.Open("TWIN6D.DBF");
    ASSERT_TRUE(d->Go(2).ok());
    CheckHome::Put(*d, "DECISION", T(" "));  // the decision on 1/2 never came
    ASSERT_TRUE(d->Close().ok());
  }
  ScenarioRun again = h.home.Start("{SNAP}{ENTER}{SNAP}R");
  EXPECT_EQ(again.Wait(), 0) << again.Output();
  EXPECT_TRUE(Shows(again.Snap(1), "1 records marked deleted, as the review decided."))
      << again.Snap(1);
  EXPECT_TRUE(Shows(again.Snap(2), "TWIN Main Menu")) << again.Snap(2);
  EXPECT_EQ(Marked(h), "[9] 9 1\n");
  // Record 9's first row was RECALLED (its mark was gone), and the repair
  // journalled it again before it set the mark; record 2's row is RECALLED.
  EXPECT_EQ(Journal(h),
            "PEOPLE.DBF R 9 8 True 8 True\n"
            "PEOPLE.DBF R 2 8 True 8 True\n"
            "PEOPLE.DBF R 9 8 True 8 False\n");
}

}  // namespace
}  // namespace twin::scenario
