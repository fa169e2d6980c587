// What each screen says about its keys, as a user meets it: the key line on
// row 24, the help window F1 opens (and that Esc puts the screen back as it
// was), boxes that wait for any key taking F1 as that key, and F10 ending
// the input forms opened from the options screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/value.h"
#include "scenario/check_home.h"
#include "scenario/scenario_util.h"

namespace twin::scenario {
namespace {

// Ten records for NameZip().
std::vector<std::vector<Value>> Rows() {
  std::vector<std::vector<Value>> rows;
  for (int i = 0; i < 10; ++i) {
    const std::string name = i < 2 ? "SMITH" : "NAME" + std::to_string(i);
    rows.push_back({Value::Text(name), Value::Text("12345")});
  }
  return rows;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    out.push_back(text.substr(start, nl - start));
  return out;
}

// Row 24 of a screen file without the blanks around it.
std::string KeyLine(const std::string& screen) {
  const std::vector<std::string> lines = Lines(screen);
  if (lines.size() != 25) return "<no screen>";
  const std::string& row = lines[24];
  const size_t first = row.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return row.substr(first, row.find_last_not_of(' ') - first + 1);
}

std::string Frame(const std::string& left, const std::string& fill, int n,
                  const std::string& right) {
  std::string s = left;
  for (int i = 0; i < n; ++i) s += fill;
  return s + right;
}

struct KeyLineCase {
  const char* name;
  const char* keys;  // {SNAP} where the screen is in view
  std::string line;  // its row 24, trimmed
  std::map<std::string, Value> options = {};
};

void PrintTo(const KeyLineCase& c, std::ostream* os) { *os << c.name; }

class KeyLineTest : public ::testing::TestWithParam<KeyLineCase> {};

TEST_P(KeyLineTest, RowTwentyFourNamesTheKeysOfTheScreenInView) {
  const KeyLineCase& c = GetParam();
  CheckHome h;
  h.Design(NameZip(), Rows(), c.options);
  ScenarioRun run = h.home.Start(c.keys);
  run.Wait();
  const std::string snap = run.Snap(1);
  EXPECT_EQ(KeyLine(snap), c.line) << snap;
}

const std::string kHot = "    F1 Help    F2 Memory";
const std::string kMove = "\u2191\u2193 Move    ";

INSTANTIATE_TEST_SUITE_P(
    Screens, KeyLineTest,
    ::testing::Values(
        KeyLineCase{"MainMenu", "{SNAP}{ESC}",
                    "F3 Review    F4 Recall    F5 Passes    Esc Return to DOS    F1 Help    "
                    "F2 Memory"},
        KeyLineCase{"FileSelectionMenu", "D{SNAP}{ESC}{ESC}",
                    kMove + "Enter Choose    Esc Main menu" + kHot},
        KeyLineCase{"FilePickList", "DP{SNAP}{ESC}{ESC}{ESC}",
                    kMove + "Enter Choose    Esc Menu" + kHot},
        KeyLineCase{"TypeInName", "DT{SNAP}{ESC}{ESC}{ESC}",
                    "Enter Accept    Esc Cancel    Ins Insert" + kHot},
        KeyLineCase{"NewFileSpec", "DN{SNAP}{ESC}{ESC}{ESC}",
                    "Enter Accept    Esc Cancel    Ins Insert" + kHot},
        KeyLineCase{"DirectoryPicker", "DC{SNAP}{ESC}{ESC}{ESC}",
                    kMove + "Enter Open    F10 Select    Esc Cancel" + kHot},
        KeyLineCase{"DrivePicker", "DD{SNAP}{ESC}{ESC}{ESC}",
                    kMove + "Enter Choose    Esc Cancel" + kHot},
        // The field list's box covers row 24, and so goes without.
        KeyLineCase{"FieldSelection", "F{SNAP}{ESC}{ESC}", Frame("\u2559", "\u2500", 76, "\u255c")},
        KeyLineCase{"NumberOfChecks", "N{SNAP}{ESC}{ESC}",
                    kMove + "Enter Change    F10 Store    Esc Leave" + kHot},
        KeyLineCase{"CheckDesignationForm", "N{ENTER}{SNAP}{ESC}{ESC}{ESC}",
                    "Enter Next field   \u2191 Previous   PgDn Finish   Esc Cancel   F1 Help   "
                    "F2 Memory"},
        KeyLineCase{"PassesScreen", "{F5}{SNAP}{ESC}{ESC}",
                    kMove + "Enter Choose    F10 Store    Esc Leave" + kHot},
        KeyLineCase{"PassFields", "{F5}A{ENTER}{SNAP}{ESC}{ESC}{ESC}",
                    kMove + "Enter Mark    F10 Finish    Esc Cancel" + kHot},
        KeyLineCase{"OptionsScreen", "O{SNAP}{ESC}{ESC}",
                    kMove + "Enter Toggle    F10 Finish    Esc Leave" + kHot},
        KeyLineCase{"LevelsForm", "O{END}{UP}{ENTER}{SNAP}{ESC}{ESC}{ESC}",
                    "Enter Next field   \u2191 Previous   F10 Finish   Esc Cancel   F1 Help   "
                    "F2 Memory"},
        KeyLineCase{"ReportFields", "O{END}{ENTER}{SNAP}{ESC}{ESC}{ESC}",
                    kMove + "Enter Mark    F10 Finish    Esc Leave" + kHot},
        KeyLineCase{"ReportNameDialog",
                    "OW{ENTER}{SNAP}{ESC}{ESC}{ESC}",
                    "Enter Accept    F10 Accept    Esc Cancel    Ins Insert" + kHot,
                    {{"RPT_2_FILE", Value::Logical(false)}}},
        // Boxes that wait for any key take no hot key either.
        KeyLineCase{"MessageBox", "{F2}{SNAP}x{ESC}", "Any key Continue"},
        KeyLineCase{"QuestionBox",
                    "O{ESC}{SNAP}{ESC}{ESC}",
                    "\u2190\u2192 Move    Enter Choose    Esc No report" + kHot,
                    {{"PRINT_RPT", Value::Logical(true)}, {"NBR_PRINT", Value::Number(0)}}},
        KeyLineCase{"StopBoxOverTheProgressBox", "S{NOW}{ESC}{SNAP}{RIGHT}{ENTER}R",
                    "\u2190\u2192 Move    Enter Choose" + kHot},
        // The statistics screen's frame takes row 24, also under a box.
        KeyLineCase{"StopBoxOverTheStatisticsScreen",
                    "S{NOW}{ESC}{SNAP}{RIGHT}{ENTER}xR",
                    Frame("\u255a", "\u2550", 78, "\u255d"),
                    {{"SHOW_STATS", Value::Logical(true)}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct HelpCase {
  const char* name;
  const char* keys;    // the keys that bring the screen into view
  const char* title;   // the help window's title
  const char* phrase;  // a piece of its text
  std::map<std::string, Value> options = {};
  // Row 24 while the help is shown: its own key line, or the frame of a
  // screen whose box covers the row.
  std::string line = "Esc Close";
};

void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.name; }

class HelpTest : public ::testing::TestWithParam<HelpCase> {};

TEST_P(HelpTest, F1ShowsTheScreensHelpAndEscPutsTheScreenBack) {
  const HelpCase& c = GetParam();
  CheckHome h;
  h.Design(NameZip(), Rows(), c.options);
  ScenarioRun run = h.home.Start(std::string(c.keys) + "{SNAP}{F1}{SNAP}{ESC}{SNAP}");
  run.Wait();
  const std::string before = run.Snap(1), help = run.Snap(2), after = run.Snap(3);
  EXPECT_TRUE(Shows(help, std::string("[ Help: ") + c.title + " ]")) << help;
  EXPECT_TRUE(Shows(help, c.phrase)) << help;
  EXPECT_EQ(KeyLine(help), c.line) << help;
  // Characters and colours as they were, the key line included.
  EXPECT_EQ(after, before);
  EXPECT_EQ(run.SnapAttr(3), run.SnapAttr(1));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, HelpTest,
    ::testing::Values(
        HelpCase{"MainMenu", "", "TWIN Main Menu", "Return to DOS         leave the program"},
        HelpCase{"FileSelectionMenu", "D", "File Selection", "Drive change       choose another"},
        HelpCase{"FilePickList", "DP", "Pick a File", "The one chosen is verified at once."},
        HelpCase{"TypeInName", "DT", "Type in Name", "the name scrolls in its 56 columns"},
        HelpCase{"NewFileSpec", "DN", "File Specification", "? stands for any one"},
        HelpCase{"DirectoryPicker", "DC", "Change Directory", "F10            makes the"},
        HelpCase{"DrivePicker", "DD", "Drive Change", "TWIN_DRIVES adds others"},
        HelpCase{"FieldSelection",
                 "F",
                 "Field Selection",
                 "stores the picks and goes on",
                 {},
                 Frame("\u2559", "\u2500", 76, "\u255c")},
        HelpCase{"NumberOfChecks", "N", "Number of Checks", "the total must reach 4"},
        HelpCase{"CheckDesignationForm", "N{ENTER}", "Check Designations",
                 "Start Checking At: the first character"},
        HelpCase{"PassesScreen", "{F5}", "Passes", "join the pairs of all passes"},
        HelpCase{"PassFields", "{F5}A{ENTER}", "Pass Fields", "in the order the key is built"},
        HelpCase{"OptionsScreen", "O", "Options/Setup", "both keep every change made here"},
        HelpCase{"LevelsForm", "O{END}{UP}{ENTER}", "Duplication Levels", "F10, PgDn      end"},
        HelpCase{"ReportFields", "O{END}{ENTER}", "Report Fields", "The page"},
        HelpCase{"ReportNameDialog",
                 "OW{ENTER}",
                 "Report File Name",
                 "accept the name and create the file",
                 {{"RPT_2_FILE", Value::Logical(false)}}},
        // A question opened from a screen has its own help, not the screen's.
        HelpCase{"QuestionBox",
                 "O{ESC}",
                 "Question",
                 "two answers: Pick fields and No report",
                 {{"PRINT_RPT", Value::Logical(true)}, {"NBR_PRINT", Value::Number(0)}}},
        HelpCase{"StopBox", "S{NOW}{ESC}", "Stop Checking?", "Don't Abort goes on"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HelpScenario, FileErrorFormsHaveTheirHelp) {
  ScenarioHome home(false);
  ScenarioRun run = home.Start("{SNAP}{F1}{SNAP}{ESC}{SNAP}Y{SNAP}{F1}{SNAP}{ESC}{SNAP}{ESC}");
  run.Wait();
  EXPECT_TRUE(Shows(run.Snap(2), "[ Help: FILE ERROR ]")) << run.Snap(2);
  EXPECT_EQ(run.Snap(3), run.Snap(1));
  EXPECT_EQ(KeyLine(run.Snap(4)),
            "Enter Search    Esc Leave    Ins Insert    F1 Help    F2 Memory");
  EXPECT_TRUE(Shows(run.Snap(5), "[ Help: New Search Path ]")) << run.Snap(5);
  EXPECT_EQ(run.Snap(6), run.Snap(4));
}

TEST(HelpScenario, KeyLineColoursFollowTheDisplay) {
  struct Want {
    const char* env;
    int key, text;
  };
  for (const Want& w : {Want{"", 0x31, 0x30}, Want{"1", 0x0F, 0x07}}) {
    CheckHome h;
    StartOptions o;
    if (*w.env) o.env["TWIN_MONO"] = w.env;
    ScenarioRun run = h.home.Start("{SNAP}{ESC}", {}, o);
    run.Wait();
    const std::vector<std::string> attr = Lines(run.SnapAttr(1));
    ASSERT_EQ(attr.size(), 25u);
    // The main menu's line fills the row: "F3" at column 0, then " Review",
    // the gap, and "F4" at column 13.
    auto at = [&](int col) { return std::stoi(attr[24].substr(size_t(col) * 2, 2), nullptr, 16); };
    EXPECT_EQ(at(0), w.key) << "TWIN_MONO=" << w.env;
    EXPECT_EQ(at(3), w.text) << "TWIN_MONO=" << w.env;
    EXPECT_EQ(at(10), w.text) << "TWIN_MONO=" << w.env;
    EXPECT_EQ(at(13), w.key) << "TWIN_MONO=" << w.env;
  }
}

// Boxes that wait for any key take F1 as that key: no help window opens.
TEST(HelpScenario, BoxesThatWaitForAnyKeyTakeF1AsTheKey) {
  CheckHome h;
  h.Design(NameZip(), Rows(), {{"SHOW_STATS", Value::Logical(true)}});
  // The memory box, then the end-of-check box of a run on the statistics
  // screen.
  ScenarioRun run = h.home.Start("{F2}{F1}{SNAP}S{F1}{SNAP}R");
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  for (int n : {1, 2}) {
    const std::string snap = run.Snap(n);
    EXPECT_TRUE(Shows(snap, "[ TWIN Main Menu ]")) << snap;
    EXPECT_FALSE(Shows(snap, "Help:")) << snap;
    EXPECT_FALSE(Shows(snap, "Free Memory")) << snap;
    EXPECT_FALSE(Shows(snap, "Finished processing.")) << snap;
  }
}

// CONFIG's first record (the saved configuration) as dbfread reads it.
std::string SavedConfig(CheckHome& h, const std::string& fields) {
  return Python(
      "import sys\n"
      "from dbfread import DBF\n"
      "r = list(DBF(sys.argv[1]))[0]\n"
      "print(' '.join(str(r[f]).strip() for f in sys.argv[2].split()))\n",
      {(h.home.dir / "TWIN6.CFG").string(), fields});
}

TEST(F10Scenario, EndsTheLevelsFormWithTheTypedValueAndTheOptionsScreenStays) {
  CheckHome h;
  h.Design(NameZip(), Rows());  // 15 checks: levels 15, 14-14, 13-13
  ScenarioRun run = h.home.Start("O{END}{UP}{ENTER}12{F10}{SNAP}{F10}R");
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  const std::string snap = run.Snap(1);
  EXPECT_FALSE(Shows(snap, "Duplication Levels")) << snap;
  EXPECT_TRUE(Shows(snap, "Status \u2502 Option Description")) << snap;
  EXPECT_EQ(KeyLine(snap), kMove + "Enter Toggle    F10 Finish    Esc Leave" + kHot);
  // The value typed before F10 was taken and the levels below it settled.
  EXPECT_EQ(SavedConfig(h, "EXACT_LO PROB_HI PROB_LO POSS_HI POSS_LO"), "12 11 11 10 10\n");
}

TEST(F10Scenario, EndsTheReportNameDialogAndCreatesTheFile) {
  CheckHome h;
  h.Design(NameZip(), Rows(), {{"RPT_2_FILE", Value::Logical(false)}});
  ScenarioRun run = h.home.Start("OW{ENTER}NEW.TXT{F10}{SNAP}{F10}R");
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  const std::string snap = run.Snap(1);
  EXPECT_FALSE(Shows(snap, "Enter name of file to write report to:")) << snap;
  EXPECT_TRUE(Shows(snap, "   ON   \u2502 Write report to a file")) << snap;
  EXPECT_TRUE(fs::exists(h.home.dir / "NEW.TXT"));
  EXPECT_EQ(SavedConfig(h, "RPT_2_FILE RPT_FNAME"), "True NEW.TXT\n");
}

TEST(F10Scenario, EscInTheReportNameDialogStillCancels) {
  CheckHome h;
  h.Design(NameZip(), Rows(), {{"RPT_2_FILE", Value::Logical(false)}});
  ScenarioRun run = h.home.Start("OW{ENTER}NEW.TXT{ESC}{SNAP}{F10}R");
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(Shows(run.Snap(1), "   OFF  \u2502 Write report to a file")) << run.Snap(1);
  EXPECT_FALSE(fs::exists(h.home.dir / "NEW.TXT"));
}

}  // namespace
}  // namespace twin::scenario
