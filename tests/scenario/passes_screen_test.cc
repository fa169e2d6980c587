// The passes screen as a user meets it: F5 at the main menu, a pass added
// with its fields in an order of the user's choosing and its checks, the
// join and blank settings, and TWIN6P.DAT as another dBase reader sees it;
// Esc keeps the table as it was, a data table chosen with -F empties it,
// and the automatic walk shows the screen only for a design with passes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/passes.h"
#include "platform/core/value.h"
#include "scenario/check_home.h"
#include "scenario/scenario_util.h"

namespace twin::scenario {
namespace {

// NAME, CITY and ZIP; NAME and ZIP picked for pass 1.
std::vector<Field> NameCityZip() {
  return {{{"NAME", 'C', 10, 0}, true, 10, true},
          {{"CITY", 'C', 12, 0}, false, 0, false},
          {{"ZIP", 'C', 5, 0}, true, 5, true}};
}

std::vector<std::vector<Value>> Rows() {
  std::vector<std::vector<Value>> rows;
  for (int i = 0; i < 10; ++i) {
    rows.push_back({Value::Text("NAME" + std::to_string(i)), Value::Text("TOWN"),
                    Value::Text("1234" + std::to_string(i % 3))});
  }
  return rows;
}

// The records of TWIN6P.DAT as dbfread reads them, one line each, the
// fields in table order joined by "|" (an empty field as nothing).
std::string PassesRecords(const CheckHome& h) {
  return Python(
      "import sys\n"
      "from dbfread import DBF\n"
      "t = DBF(sys.argv[1])\n"
      "print(','.join(t.field_names))\n"
      "for r in t:\n"
      "    print('|'.join('' if v is None else str(v).strip() for v in r.values()))\n",
      {(h.home.dir / kPassesFileName).string()});
}

const std::string kLayout =
    "PASS_NO,KEY_ORDER,FIELD_NAME,CHK_STRT,CHK_LEN,EXACT_LO,PROB_HI,PROB_LO,POSS_HI,POSS_LO,"
    "JOIN_CLASS,BLANK_RULE\n";

// Every screen of the program is 25 rows of 80 cells.
void ExpectFullScreen(const std::string& snap) {
  std::vector<std::string> rows;
  size_t start = 0;
  for (size_t nl; (nl = snap.find('\n', start)) != std::string::npos; start = nl + 1)
    rows.push_back(snap.substr(start, nl - start));
  ASSERT_EQ(rows.size(), 25u) << snap;
  for (const std::string& row : rows) {
    size_t cells = 0;
    for (unsigned char c : row) cells += (c & 0xC0) != 0x80;
    EXPECT_EQ(cells, 80u) << row;
  }
}

// A design with a second pass on ZIP and CITY, written as another tool may.
void WriteDesign(CheckHome& h) {
  PassesDesign d;
  ExtraPass p;
  p.fields = {{"ZIP", 1, 5}, {"CITY", 1, 4}};
  d.extra.push_back(p);
  ASSERT_TRUE(SavePasses(h.Env(), (h.home.dir / kPassesFileName).string(), d).ok());
}

TEST(PassesScreen, F5BuildsATwoPassDesignWithItsFieldsInTheChosenOrder) {
  CheckHome h;
  h.Design(NameCityZip(), Rows());
  // The screen writes its own table only, never pass 1's.
  const std::string fields_before = ReadFile(h.home.dir / "TWIN6A.DAT"),
                    config_before = ReadFile(h.home.dir / "TWIN6.CFG");
  ScenarioRun run = h.home.Start(
      "{SNAP}{F5}{SNAP}"
      // Add a pass: ZIP first, then NAME.
      "A{ENTER}{END}{ENTER}{HOME}{ENTER}{SNAP}{F10}"
      // ZIP from its second character, three checks; NAME as offered.
      "{ENTER}2{ENTER}3{ENTER}{SNAP}{F10}{SNAP}"
      // Join on exact pairs; the blank rule N.
      "J{ENTER}{SNAP}EB{ENTER}{SNAP}{F10}{SNAP}{ESC}");
  run.Wait();
  const std::string menu = run.Snap(1), screen = run.Snap(2), fields = run.Snap(3),
                    checks = run.Snap(4), added = run.Snap(5), join = run.Snap(6),
                    settings = run.Snap(7), back = run.Snap(8);
  EXPECT_TRUE(Shows(menu, "F5 Passes")) << menu;
  for (const std::string* s : {&screen, &fields, &checks, &added, &join, &settings}) {
    ExpectFullScreen(*s);
  }
  EXPECT_TRUE(Shows(screen, "[ Passes ]")) << screen;
  EXPECT_TRUE(Shows(screen, "Pass 1 NAME, ZIP                           15     15     14-14"))
      << screen;
  EXPECT_TRUE(Shows(screen, "Add a pass"));
  EXPECT_TRUE(Shows(screen, "Join across passes:  P  exact and probable pairs"));
  EXPECT_TRUE(Shows(fields, "[ Pass 2 Fields ]")) << fields;
  EXPECT_TRUE(Shows(fields, "Field name  Type  Length   Key")) << fields;
  EXPECT_TRUE(Shows(fields, "NAME        C         10     2")) << fields;
  EXPECT_TRUE(Shows(fields, "CITY        C         12      ")) << fields;
  EXPECT_TRUE(Shows(fields, "ZIP         C          5     1")) << fields;
  EXPECT_TRUE(Shows(fields, "ZIP, NAME")) << fields;
  EXPECT_TRUE(Shows(checks, "ZIP         \u2502      2 \u2502      4 \u2502      3")) << checks;
  EXPECT_TRUE(Shows(checks, "Total checks: 00007")) << checks;
  EXPECT_TRUE(Shows(added, "Pass 2 ZIP, NAME                            7      7       6-6"))
      << added;
  EXPECT_TRUE(Shows(join, "[ Join across passes ]")) << join;
  EXPECT_TRUE(Shows(join, "A  all pairs: possible ones chain unrelated records")) << join;
  EXPECT_TRUE(Shows(settings, "Join across passes:  E  exact pairs only")) << settings;
  EXPECT_TRUE(Shows(settings, "Blank rule:          N  a stretch blank in both records scores"))
      << settings;
  EXPECT_TRUE(Shows(back, "[ TWIN Main Menu ]")) << back;

  EXPECT_EQ(PassesRecords(h), kLayout +
                                  "2|1|ZIP|2|3|0|0|0|0|0||\n"
                                  "2|2|NAME|1|4|||||||\n"
                                  "0||||||||||E|N\n");
  EXPECT_EQ(ReadFile(h.home.dir / "TWIN6A.DAT"), fields_before);
  EXPECT_EQ(ReadFile(h.home.dir / "TWIN6.CFG"), config_before);
}

// Field Selection's limits hold for a pass: a key over 225 characters asks
// whether to try it anyway, an index expression over 256 is refused.
TEST(PassesScreen, PickingKeepsFieldSelectionsKeyLimits) {
  {
    CheckHome h;
    std::vector<Field> fields = NameCityZip();
    fields.push_back({{"NOTE", 'C', 230, 0}, false, 0, false});
    h.Design(fields, Rows());
    ScenarioRun run = h.home.Start(
        "{F5}A{ENTER}N{ENTER}{F10}{SNAP}{ESC}{SNAP}{F10}{ENTER}{SNAP}{ESC}{SNAP}{ESC}{ESC}");
    run.Wait();
    EXPECT_TRUE(Shows(run.Snap(1), "Your index key is greater than 225.  Try it anyway?"))
        << run.Snap(1);
    EXPECT_TRUE(Shows(run.Snap(2), "[ Pass 2 Fields ]")) << "No: the picking goes on";
    EXPECT_TRUE(Shows(run.Snap(3), "NOTE        \u2502      1 \u2502      4")) << run.Snap(3);
    EXPECT_TRUE(Shows(run.Snap(4), "Add a pass")) << run.Snap(4);
    EXPECT_FALSE(Shows(run.Snap(4), "Pass 2 ")) << "Esc at the checks adds no pass";
  }
  CheckHome h;
  std::vector<Field> fields;
  std::vector<std::vector<Value>> rows(10);
  for (int i = 1; i <= 22; ++i) {
    const std::string name = (i < 10 ? "FIELDNAM0" : "FIELDNAM") + std::to_string(i);
    fields.push_back({{name, 'C', 1, 0}, i <= 4, i <= 4 ? 1 : 0, false});
    for (auto& row : rows) row.push_back(Value::Text("x"));
  }
  h.Design(fields, rows);
  std::string keys = "{F5}A{ENTER}";
  for (int i = 0; i < 21; ++i) keys += "{ENTER}{DOWN}";
  // The 22nd field takes the expression to 267.
  keys += "{ENTER}{SNAP}x{F10}{SNAP}x{ESC}{ESC}{ESC}";
  ScenarioRun run = h.home.Start(keys);
  run.Wait();
  EXPECT_TRUE(Shows(run.Snap(1), "deselect enough fields to bring it below 256.")) << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(2), "one or two fields to make EXPR less than or equal to 256."))
      << run.Snap(2);
}

TEST(PassesScreen, ChangedChecksSetTheLevelsBackAndRemovingAPassRenumbersTheRest) {
  CheckHome h;
  h.Design(NameCityZip(), Rows());
  PassesDesign d;
  ExtraPass p2, p3;
  p2.fields = {{"CITY", 1, 6}};
  p2.levels = {6, 4, 4, 3, 3};
  p3.fields = {{"ZIP", 1, 5}};
  p3.levels = {5, 4, 3, 2, 1};
  d.extra = {p2, p3};
  ASSERT_TRUE(SavePasses(h.Env(), (h.home.dir / kPassesFileName).string(), d).ok());
  ScenarioRun run = h.home.Start(
      "{F5}{SNAP}"
      // Pass 2: remove it.
      "{DOWN}{ENTER}R{SNAP}"
      // Pass 2 (the former 3, highlighted now): its checks, ZIP from 2 for
      // 4, which sets its levels back.
      "{ENTER}C{ENTER}2{ENTER}4{ENTER}{F10}{SNAP}{F10}{ESC}");
  run.Wait();
  const std::string before = run.Snap(1), removed = run.Snap(2), changed = run.Snap(3);
  EXPECT_TRUE(
      Shows(before, "Pass 2 CITY                                 6      6       4-4      3-3"))
      << before;
  EXPECT_TRUE(
      Shows(before, "Pass 3 ZIP                                  5      5       3-4      1-2"))
      << before;
  EXPECT_TRUE(
      Shows(removed, "Pass 2 ZIP                                  5      5       3-4      1-2"))
      << removed;
  EXPECT_FALSE(Shows(removed, "Pass 3")) << removed;
  EXPECT_TRUE(
      Shows(changed, "Pass 2 ZIP                                  4      4       3-3      2-2"))
      << changed;
  EXPECT_EQ(PassesRecords(h), kLayout +
                                  "2|1|ZIP|2|4|0|0|0|0|0||\n"
                                  "0||||||||||P|\n");
}

// A new key order keeps every field's checks, so the pass's levels stay.
TEST(PassesScreen, ANewKeyOrderKeepsThePassLevels) {
  CheckHome h;
  h.Design(NameCityZip(), Rows());
  PassesDesign d;
  ExtraPass p;
  p.fields = {{"CITY", 1, 6}, {"ZIP", 1, 5}};
  p.levels = {10, 9, 8, 7, 6};
  d.extra = {p};
  ASSERT_TRUE(SavePasses(h.Env(), (h.home.dir / kPassesFileName).string(), d).ok());
  // CITY unmarked and marked again: ZIP first now.
  ScenarioRun run = h.home.Start("{F5}{DOWN}{ENTER}FC{ENTER}{ENTER}{F10}{F10}{SNAP}{F10}{ESC}");
  run.Wait();
  EXPECT_TRUE(
      Shows(run.Snap(1), "Pass 2 ZIP, CITY                           11     10       8-9      6-7"))
      << run.Snap(1);
  EXPECT_EQ(PassesRecords(h), kLayout +
                                  "2|1|ZIP|1|5|10|9|8|7|6||\n"
                                  "2|2|CITY|1|6|||||||\n"
                                  "0||||||||||P|\n");
}

TEST(PassesScreen, LevelsFormKeepsTheLevelsInOrder) {
  CheckHome h;
  h.Design(NameCityZip(), Rows());
  WriteDesign(h);
  // Exact 8, then probable LO 9 is lowered under it to 7, HI 7; possible
  // 5 to 6.
  ScenarioRun run = h.home.Start(
      "{F5}{DOWN}{ENTER}L{SNAP}8{ENTER}9{ENTER}9{ENTER}5{ENTER}6{ENTER}{SNAP}{F10}{ESC}");
  run.Wait();
  const std::string form = run.Snap(1), after = run.Snap(2);
  EXPECT_TRUE(Shows(form, "[ Pass 2 Levels ]")) << form;
  EXPECT_TRUE(Shows(form, "Total Checks:      9")) << form;
  EXPECT_TRUE(
      Shows(after, "Pass 2 ZIP, CITY                            9      8       7-7      5-6"))
      << after;
  EXPECT_EQ(PassesRecords(h), kLayout +
                                  "2|1|ZIP|1|5|8|7|7|6|5||\n"
                                  "2|2|CITY|1|4|||||||\n"
                                  "0||||||||||P|\n");
}

TEST(PassesScreen, EscLeavesTheTableAsItWas) {
  CheckHome h;
  h.Design(NameCityZip(), Rows());
  // No table: none is made.
  {
    ScenarioRun run = h.home.Start("{F5}A{ENTER}{ENTER}{F10}{F10}B{ENTER}{SNAP}{ESC}{ESC}");
    run.Wait();
    EXPECT_TRUE(Shows(run.Snap(1), "Pass 2 NAME")) << run.Snap(1);
    EXPECT_FALSE(std::filesystem::exists(h.home.dir / kPassesFileName));
  }
  WriteDesign(h);
  const std::string before = ReadFile(h.home.dir / kPassesFileName);
  ScenarioRun run = h.home.Start("{F5}{DOWN}{ENTER}R{SNAP}{ESC}{ESC}");
  run.Wait();
  EXPECT_FALSE(Shows(run.Snap(1), "Pass 2")) << run.Snap(1);
  EXPECT_EQ(ReadFile(h.home.dir / kPassesFileName), before);
}

// A table the program cannot use is named with the whole reason, on lines
// of their own inside the box, and stays as it was until F10.
TEST(PassesScreen, ARefusedTableIsReportedWithItsWholeReason) {
  CheckHome h;
  h.Design(NameCityZip(), Rows());
  std::vector<DbfFieldSpec> specs = PassesTableSpecs();
  specs.push_back({"NOTES", 'M', 10, 0});
  {
    std::unique_ptr<DbfTable> t;
    ASSERT_TRUE(
        DbfTable::Create(h.Env(), (h.home.dir / kPassesFileName).string(), specs, true, &t).ok());
    ASSERT_TRUE(t->Close().ok());
  }
  const std::string before = ReadFile(h.home.dir / kPassesFileName);
  ScenarioRun run = h.home.Start("{F5}{SNAP}{ENTER}{SNAP}{ESC}{ESC}");
  run.Wait();
  const std::string message = run.Snap(1);
  ExpectFullScreen(message);
  EXPECT_TRUE(Shows(message, "TWIN6P.DAT cannot be used:")) << message;
  EXPECT_TRUE(
      Shows(message, "TWIN6P.DAT must be a dBase III table without memo (version byte 0x03)."))
      << message;
  EXPECT_TRUE(Shows(message, "[F10] replaces it with the passes shown here.")) << message;
  EXPECT_FALSE(Shows(message, "cannot be use...")) << "not cut in the middle";
  EXPECT_TRUE(Shows(run.Snap(2), "[ Passes ]")) << run.Snap(2);
  EXPECT_EQ(ReadFile(h.home.dir / kPassesFileName), before);
}

// A design made for another form of the data table: the screen says what
// no longer fits instead of letting it be stored as it is.
TEST(PassesScreen, ChecksThatNoLongerFitTheDataTableAreNamed) {
  CheckHome h;
  h.Design(NameCityZip(), Rows());
  const std::string path = (h.home.dir / kPassesFileName).string();
  PassesDesign d;
  ExtraPass gone, wide;
  gone.fields = {{"GONE", 1, 5}, {"CITY", 1, 4}};
  wide.fields = {{"CITY", 3, 12}, {"ZIP", 1, 4}};
  d.extra = {gone, wide};
  ASSERT_TRUE(SavePasses(h.Env(), path, d).ok());
  const std::string before = ReadFile(h.home.dir / kPassesFileName);
  ScenarioRun run = h.home.Start(
      // Pass 2's checks: GONE is not there to designate.
      "{F5}{DOWN}{ENTER}C{SNAP}{ESC}"
      // Pass 3's checks taken as they are: CITY's run past its width; the
      // list stays until they are mended or left.
      "{DOWN}{ENTER}C{F10}{SNAP}{ESC}{SNAP}{ESC}{SNAP}{ESC}{ESC}");
  run.Wait();
  EXPECT_TRUE(Shows(run.Snap(1), "GONE is not a field of the data table any more:")) << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(1), "pick the pass's fields again."));
  EXPECT_FALSE(Shows(run.Snap(1), "[ Pass 2 ]")) << "no checks list for a field not there";
  EXPECT_TRUE(Shows(run.Snap(2), "The checks of CITY (3, 12) run past its width of 12."))
      << run.Snap(2);
  EXPECT_TRUE(Shows(run.Snap(3), "[ Pass 3 ]")) << run.Snap(3);
  EXPECT_TRUE(Shows(run.Snap(4), "[ Passes ]")) << run.Snap(4);
  EXPECT_EQ(ReadFile(h.home.dir / kPassesFileName), before);
}

TEST(PassesScreen, ADataTableChosenOnTheCommandLineEmptiesTheTable) {
  CheckHome h;
  h.Design(NameCityZip(), Rows());
  WriteDesign(h);
  ScenarioRun run = h.home.Start("{SNAP}{ESC}", {"-F" + h.home.dos + "PEOPLE"});
  run.Wait();
  EXPECT_EQ(PassesRecords(h), kLayout);
}

TEST(PassesScreen, TheAutomaticWalkShowsItOnlyForADesignWithPasses) {
  for (bool passes : {false, true}) {
    CheckHome h;
    h.Design(NameCityZip(), Rows());
    if (passes) WriteDesign(h);
    // Use the stored table, store the picks and the checks as they are.
    ScenarioRun run = h.home.Start("{ENTER}{F10}{F10}{SNAP}{ESC}{ESC}{ESC}{ESC}", {"-A"});
    run.Wait();
    const std::string next = run.Snap(1);
    EXPECT_EQ(Shows(next, "[ Passes ]"), passes) << next;
    if (passes) {
      EXPECT_TRUE(Shows(next, "Pass 2 ZIP, CITY")) << next;
    }
  }
}

}  // namespace
}  // namespace twin::scenario
