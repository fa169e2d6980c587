/*
 * Drives the options screen OPT_SEC with queued keys and checks the screens recorded at each
 * keyboard wait, the working record stored in TWIN6.CFG, and the session's level and report file
 * handle. OPT_SEC returns when the screen is left, so a test fills the tables and queues its whole
 * key sequence, down to the key that leaves, before the call. Leaving with a report on and no
 * field chosen brings up a question; tests that are not about it set NBR_PRINT to 1 or leave with
 * the reports off.
 */
#include "options/opt_sec.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "options/option_fixture.h"
#include "platform/ui/colour.h"
#include "support/fault_host.h"
#include "support/forwarding_host.h"
#include "support/golden.h"
#include "util/file_fn.h"

namespace twin {
namespace {

// The fields of the working record that the options screen stores.
const std::vector<std::string> kStored = {
    "IGN_CASE",   "IGN_SPACES", "IGN_PUNCT", "RPT_2_FILE", "PRINT_RPT", "PRINT_STAT", "PRN_GRPHIC",
    "SHOW_STATS", "MARK_EXACT", "EXACT_LO",  "PROB_LO",    "PROB_HI",   "POSS_LO",    "POSS_HI",
    "PRN_EXACT",  "PRN_PROB",   "PRN_POSS",  "PAGE_WIDTH", "NBR_PRINT"};

// A name as the upper-casing name field gives it back.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

struct OptSecTest : ::testing::Test {
  OptionFixture f;
  explicit OptSecTest(Host* host = nullptr) : f(host) {}
  void SetUp() override {
    // Neither field is marked for printing, so a report switched on has nothing to print until a
    // test picks a field.
    f.ListFields({{"NAME", 30}, {"CITY", 2}});
    f.Levels(10, 10, 9, 9, 8, 8);
  }
  App& app() { return f.app(); }
  // The working record of TWIN6.CFG as another dBase reader sees it.
  std::string Stored(const std::vector<std::string>& fields = kStored) {
    // Record 2 is the one the fixture's Config sets. It is read from the file, so a change that
    // stayed in memory does not pass.
    return RecordByDbfread((f.cs.dir / "TWIN6.CFG").string(), 2, fields);
  }
  // Moves the highlight from the first row to option `row`.
  void To(int row) { f.Press(key::kDown, row - 1); }
  // Option 1 stands on screen row 9, and the status takes three cells from column 11, so ON is
  // compared with a blank after it.
  std::string Status(size_t wait, int row) { return f.SeenAt(wait, 8 + row, 11, 3); }
  size_t LastOnScreen() { return f.LastSeenWith("Option Description"); }
};

class OptSecLevelTest : public ::testing::TestWithParam<int> {};

TEST_P(OptSecLevelTest, ReturnsAtOnceUnlessTheCheckIsDesigned) {
  OptionFixture f;
  // The fixture starts at kDesigned; this replaces it by 1, 2 or 8. No key is queued, since
  // OPT_SEC must return without waiting for one, which the empty list of seen screens then
  // confirms.
  f.app().session.g_level = static_cast<SetupLevel>(GetParam());
  f.cs.t.Pattern();
  const std::string before = f.cs.ScreenText();
  OPT_SEC(f.app());
  EXPECT_EQ(f.cs.ScreenText(), before);
  EXPECT_TRUE(f.cs.seen.empty());
  EXPECT_EQ(f.app().session.g_level, static_cast<SetupLevel>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Levels, OptSecLevelTest, ::testing::Values(1, 2, 8),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return "Level" + std::to_string(i.param);
                         });

TEST_F(OptSecTest, DrawsTheScreenAndRestoresIt) {
  f.Config("PRN_GRPHIC", Value::Logical(true));
  f.cs.t.Pattern();
  const std::string before = f.cs.ScreenText();
  f.Press(key::kF10);
  OPT_SEC(app());
  ASSERT_FALSE(f.cs.seen.empty());
  // Over the pattern; shadows change only attributes. Rows 10 and 11 show
  // "N/A".
  EXPECT_EQ(Area(f.cs.seen[0], 0, 7, 23, 72),
            "hijklmnop┌─[ Instructions ]─────────────────────────────┐mnopqrstu\n"
            "ijklmnopq│ Highlight option, press [ENTER] to toggle.   │nopqrstuv\n"
            "jklmnopqr│ Press [F10] when finished or [ESC] to abort. │opqrstuvw\n"
            "klmnopqrs└──────────────────────────────────────────────┘pqrstuvwx\n"
            "lmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxy\n"
            "mnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz\n"
            "╔════════╤════════════════════════════════════════════════════╤═╗a\n"
            "║ Status │ Option Description                                 │↑║b\n"
            "╟────────┼────────────────────────────────────────────────────┼─╢c\n"
            "║   ON   │ Ignore letter case differences while checking      │█║d\n"
            "║   OFF  │ Ignore ALL spaces in records                       │▓║e\n"
            "║   OFF  │ Ignore ALL punctuation                             │▓║f\n"
            "║   OFF  │ Write report to a file                             │▓║g\n"
            "║   OFF  │ Print report to printer                            │▓║h\n"
            "║   OFF  │ Print statistics to printer                        │▓║i\n"
            "║   ON   │ Print with graphic ═ │ or ascii = | characters     │▓║j\n"
            "║   ON   │ Show statistics while checking                     │▓║k\n"
            "║   OFF  │ Mark EXACT duplicates found                        │▓║l\n"
            "║   N/A  │ Set HI and LO duplication levels                   │▓║m\n"
            "║   N/A  │ Pick fields to use in report(s)                    │▓║n\n"
            "╟────────┴────────────────────────────────────────────────────┼─╢o\n"
            "║   N/A = Multiple choice(s), not ON/OFF.                     │↓║p\n"
            "╚═════════════════════════════════════════════════════════════╧═╝q\n"
            "efghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqr\n");
  EXPECT_EQ(f.cs.ScreenText(), before);
}

TEST_F(OptSecTest, TheScreenTakesTheSessionColoursAndCastsItsShadows) {
  f.Press(key::kF10);
  OPT_SEC(app());
  ASSERT_FALSE(f.screens.empty());
  const Screen& s = f.screens[0];
  const Session& session = app().session;
  const uint8_t active = StandardAttr(session.active_col);
  EXPECT_EQ(s.Get(0, 16).attr, session.inst_box);  // instruction frame
  EXPECT_EQ(s.Get(1, 18).attr, StandardAttr(session.inst_col));
  EXPECT_EQ(s.Get(6, 7).attr, session.active_box);  // option frame
  EXPECT_EQ(s.Get(7, 9).attr, active);              // heading
  EXPECT_EQ(s.Get(10, 11).attr, active);            // a status
  EXPECT_EQ(s.Get(10, 70).attr, active);            // the track
  // The list opens on its first row, so the thumb is at the top of the track in row 9, and row 10
  // shows the plain track.
  EXPECT_EQ(s.Get(9, 70).attr, StandardAttr("n"));  // the thumb
  // The option box covers rows 6 to 22 and columns 7 to 71, so its shadow shows in row 23 and
  // column 72; the instruction box ends at row 3 and shades row 4.
  EXPECT_EQ(s.Get(23, 40).attr, 8);                 // shadow under the option box
  EXPECT_EQ(s.Get(12, 72).attr, 8);                 // and right of it
  EXPECT_EQ(s.Get(4, 40).attr, 8);                  // shadow under the instructions
}

// The row counts from 1 down the option list, as To and Status take it; the field is the logical
// field of CONFIG that this row flips.
struct SwitchCase {
  const char* name;
  int row;
  const char* field;
};

// WithParamInterface adds the parameter alone; TestWithParam would bring in a second
// ::testing::Test base beside that of OptSecTest.
class OptSecSwitchTest : public OptSecTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(OptSecSwitchTest, EnterFlipsTheSwitchAndLeavingStoresIt) {
  const SwitchCase& c = GetParam();
  f.Config("NBR_PRINT", Value::Number(1));  // no question about report fields
  const bool was = f.Config(c.field).logical();
  // Read after NBR_PRINT is set, so this is the record as OPT_SEC finds it. One field is then
  // rewritten, for example IGN_PUNCT=False to IGN_PUNCT=True, and comparing the whole string also
  // catches a neighbouring field that changed by mistake.
  std::string expected = Stored();
  const std::string before = std::string(c.field) + (was ? "=True" : "=False");
  const std::string after = std::string(c.field) + (was ? "=False" : "=True");
  ASSERT_NE(expected.find(before), std::string::npos) << expected;
  expected.replace(expected.find(before), before.size(), after);
  To(c.row);
  f.Press(key::kEnter);
  f.Press(key::kEsc);
  OPT_SEC(app());
  EXPECT_EQ(Status(LastOnScreen(), c.row), PRES_CON(!was));
  EXPECT_EQ(Stored(), expected);
  EXPECT_EQ(f.keys().starved(), 0);
}

// Rows 4, 10 and 11 are not here because Enter does more there than flip a switch: turning row 4
// on asks for a file name, row 10 opens the levels form and row 11 the list of report fields.
INSTANTIATE_TEST_SUITE_P(Rows, OptSecSwitchTest,
                         ::testing::Values(SwitchCase{"IgnoreCase", 1, "IGN_CASE"},
                                           SwitchCase{"IgnoreSpaces", 2, "IGN_SPACES"},
                                           SwitchCase{"IgnorePunctuation", 3, "IGN_PUNCT"},
                                           SwitchCase{"PrintReport", 5, "PRINT_RPT"},
                                           SwitchCase{"PrintStatistics", 6, "PRINT_STAT"},
                                           SwitchCase{"GraphicCharacters", 7, "PRN_GRPHIC"},
                                           SwitchCase{"ShowStatistics", 8, "SHOW_STATS"},
                                           SwitchCase{"MarkExact", 9, "MARK_EXACT"}),
                         [](const ::testing::TestParamInfo<SwitchCase>& i) {
                           return std::string(i.param.name);
                         });

class OptSecLeaveTest : public OptSecTest, public ::testing::WithParamInterface<int> {};

TEST_P(OptSecLeaveTest, F10AndEscBothStoreEveryChange) {
  // Down counts from the current highlight: row 3 and seven more is row 10, the levels, and one
  // more is row 11. This works because the list keeps its place while the form is open.
  To(3);
  f.Press(key::kEnter);  // Ignore ALL punctuation ON
  f.Press(key::kDown, 7);
  f.Press(key::kEnter);  // the levels
  f.Type("7");
  f.Press(key::kEnter);
  f.Press(key::kEsc);  // leaves the form; the options screen stays
  f.Press(key::kDown);
  f.Press(key::kEnter);  // the report fields
  f.Press(key::kDown);
  f.Press(key::kEnter);  // CITY
  f.Press(key::kEsc);    // leaves the list; the options screen stays
  f.Press(GetParam());
  OPT_SEC(app());
  // Exact 7 pulls Probable to 6..6 and Possible to 5..5. The page width is 27 with CITY and 53
  // with NAME in a later test; the difference of 26 fits CITY counted at the 4 letters of its
  // name, not its length of 2, against NAME at 30.
  EXPECT_EQ(Stored({"IGN_PUNCT", "EXACT_LO", "PROB_LO", "PROB_HI", "POSS_LO", "POSS_HI",
                    "PRN_EXACT", "NBR_PRINT", "PAGE_WIDTH"}),
            "IGN_PUNCT=True;EXACT_LO=7;PROB_LO=6;PROB_HI=6;POSS_LO=5;POSS_HI=5;PRN_EXACT=True;"
            "NBR_PRINT=1;PAGE_WIDTH=27");
  EXPECT_EQ(f.Printed(), "NAME:F CITY:T");
  EXPECT_EQ(f.keys().starved(), 0);
  EXPECT_EQ(app().session.g_level, SetupLevel::kDesigned);
}

INSTANTIATE_TEST_SUITE_P(Keys, OptSecLeaveTest, ::testing::Values(key::kF10, key::kEsc),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return i.param == key::kF10 ? std::string("F10") : std::string("Esc");
                         });

struct NameCase {
  const char* name;
  std::vector<int> keys;
};

// Both answers give up the file name, one by leaving it empty and one by Esc after a letter. The
// switch must then stay off, with the session's handle still 0.
class OptSecNoReportFileTest : public OptSecTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(OptSecNoReportFileTest, WriteReportToAFileStaysOff) {
  To(4);
  f.Press(key::kEnter);
  for (int k : GetParam().keys) f.Press(k);
  f.Press(key::kF10);
  OPT_SEC(app());
  EXPECT_EQ(Status(LastOnScreen(), 4), "OFF");
  EXPECT_EQ(Stored({"RPT_2_FILE"}), "RPT_2_FILE=False");
  EXPECT_EQ(app().session.rpt_handle, 0);
  EXPECT_EQ(f.keys().starved(), 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, OptSecNoReportFileTest,
                         ::testing::Values(NameCase{"EmptyName", {key::kEnter}},
                                           NameCase{"Esc", {'X', key::kEsc}}),
                         [](const ::testing::TestParamInfo<NameCase>& i) {
                           return std::string(i.param.name);
                         });

TEST_F(OptSecTest, WriteReportToAFileCreatesTheFileAndStoresItsName) {
  f.Config("NBR_PRINT", Value::Number(1));
  To(4);
  f.Press(key::kEnter);
  // The program is given the directory as dos_dir, while the check at the end looks for the file
  // through dir, the path the test process uses.
  f.Type(f.cs.dos_dir + "DUPES.TXT");
  f.Press(key::kEnter);
  f.Press(key::kF10);
  OPT_SEC(app());
  EXPECT_EQ(Status(LastOnScreen(), 4), "ON ");
  EXPECT_EQ(Stored({"RPT_2_FILE", "RPT_FNAME"}),
            "RPT_2_FILE=True;RPT_FNAME=" + Upper(f.cs.dos_dir) + "DUPES.TXT");
  EXPECT_NE(app().session.rpt_handle, 0);
  EXPECT_TRUE(std::filesystem::exists(f.cs.dir / "DUPES.TXT"));
}

TEST_F(OptSecTest, TurningTheReportFileOffLeavesTheFileOpen) {
  f.Config("NBR_PRINT", Value::Number(1));
  To(4);
  f.Press(key::kEnter);
  f.Type(f.cs.dos_dir + "DUPES.TXT");
  f.Press(key::kEnter);
  f.Press(key::kEnter);  // OFF again
  f.Press(key::kF10);
  OPT_SEC(app());
  EXPECT_EQ(Stored({"RPT_2_FILE"}), "RPT_2_FILE=False");
  EXPECT_NE(app().session.rpt_handle, 0);
  EXPECT_TRUE(std::filesystem::exists(f.cs.dir / "DUPES.TXT"));
  // FCLOSE fails on a handle that is closed already, so its success here means the handle was
  // still live; it also releases the file.
  EXPECT_TRUE(app().files->FCLOSE(app().session.rpt_handle));
}

TEST_F(OptSecTest, PickFieldsReturnsToTheListOnItsLastRow) {
  To(5);
  f.Press(key::kEnter);  // Print report to printer ON, no field chosen
  // A report is on and no field is chosen, so this Esc brings up the question instead of leaving.
  f.Press(key::kEsc);
  f.Press(key::kEnter);  // "Pick fields"
  // No Down comes before this Enter: it opens the field list only because the highlight was put on
  // row 11.
  f.Press(key::kEnter);  // the highlighted row: the report fields
  f.Press(key::kEnter);  // NAME
  f.Press(key::kF10);
  f.Press(key::kEsc);  // now there is a field: the screen is left
  OPT_SEC(app());
  EXPECT_GE(f.cs.Seen("No fields were chosen for the report."), 1);
  EXPECT_GE(f.cs.Seen("Page width needed:"), 1);
  EXPECT_EQ(Stored({"PRINT_RPT", "NBR_PRINT", "PAGE_WIDTH"}),
            "PRINT_RPT=True;NBR_PRINT=1;PAGE_WIDTH=53");
  EXPECT_EQ(f.Printed(), "NAME:T CITY:F");
  EXPECT_EQ(f.keys().starved(), 0);
}

TEST_F(OptSecTest, NoReportTurnsBothReportSwitchesOffAndErasesTheNewFile) {
  To(4);
  f.Press(key::kEnter);
  f.Type(f.cs.dos_dir + "DUPES.TXT");
  f.Press(key::kEnter);
  f.Press(key::kDown);
  f.Press(key::kEnter);  // Print report to printer ON
  f.Press(key::kF10);
  // Leaving with reports on and no field asks first, with the highlight on "Pick fields"; Right
  // moves it to "No report".
  f.Press(key::kRight);
  f.Press(key::kEnter);  // "No report"
  OPT_SEC(app());
  EXPECT_EQ(Stored({"RPT_2_FILE", "PRINT_RPT"}), "RPT_2_FILE=False;PRINT_RPT=False");
  EXPECT_EQ(app().session.rpt_handle, 0);
  // The file was created on this visit to the screen and holds no report, so it is erased. The
  // next test gives the same answer over a file that has a listing in it, and that one stays.
  EXPECT_FALSE(std::filesystem::exists(f.cs.dir / "DUPES.TXT"));
  EXPECT_EQ(f.keys().starved(), 0);
}

TEST_F(OptSecTest, NoReportKeepsAReportFileThatAlreadyHoldsAReport) {
  // A check run wrote its listing into the open report file.
  FileFns& files = *app().files;
  const std::string name = f.cs.dos_dir + "DUPES.TXT";
  const int handle = files.FCREATE(name);
  ASSERT_GT(handle, 0);
  ASSERT_TRUE(files.FWRITELINE(handle, "the listing of the last run"));
  // The handle, the switch and the name together make the report file look on from the start. With
  // no field chosen, the first Esc is then enough to bring up the question.
  app().session.rpt_handle = handle;
  f.Config("RPT_2_FILE", Value::Logical(true));
  f.Config("RPT_FNAME", Value::Text(name));
  f.Press(key::kEsc);
  f.Press(key::kRight);
  f.Press(key::kEnter);  // "No report"
  OPT_SEC(app());
  EXPECT_EQ(Stored({"RPT_2_FILE", "PRINT_RPT"}), "RPT_2_FILE=False;PRINT_RPT=False");
  EXPECT_EQ(app().session.rpt_handle, 0);
  EXPECT_FALSE(files.FCLOSE(handle));  // closed already
  std::ifstream in(f.cs.dir / "DUPES.TXT");
  std::string line;
  std::getline(in, line);
  // The line ends in a carriage return and a line feed, and std::getline takes off the line feed
  // alone.
  EXPECT_EQ(line, "the listing of the last run\r");
}

TEST_F(OptSecTest, TurningTheReportFileOnAgainClosesTheEarlierOne) {
  f.Config("NBR_PRINT", Value::Number(1));
  To(4);
  f.Press(key::kEnter);
  f.Type(f.cs.dos_dir + "FIRST.TXT");
  f.Press(key::kEnter);
  f.Press(key::kEnter);  // OFF
  f.Press(key::kEnter);  // ON again
  f.Type(f.cs.dos_dir + "SECOND.TXT");
  f.Press(key::kEnter);
  f.Press(key::kF10);
  // Handles are given lowest free first: FIRST.TXT gets this one and, once
  // it is closed, SECOND.TXT the same again; the next file then gets the one
  // after it.
  FileFns& files = *app().files;
  // The probe runs before OPT_SEC, while no report file is open, to learn the lowest free handle
  // and give it back. Had FIRST.TXT stayed open, SECOND.TXT would have got lowest + 1.
  const int lowest = files.FCREATE(f.cs.dos_dir + "PROBE.TXT");
  ASSERT_GT(lowest, 0);
  ASSERT_TRUE(files.FCLOSE(lowest));
  OPT_SEC(app());
  EXPECT_EQ(app().session.rpt_handle, lowest);
  EXPECT_EQ(files.FCREATE(f.cs.dos_dir + "PROBE.TXT"), lowest + 1);
  EXPECT_TRUE(std::filesystem::exists(f.cs.dir / "FIRST.TXT"));
  EXPECT_EQ(Stored({"RPT_2_FILE", "RPT_FNAME"}),
            "RPT_2_FILE=True;RPT_FNAME=" + Upper(f.cs.dos_dir) + "SECOND.TXT");
}

TEST_F(OptSecTest, AConfigurationThatCannotBeReadIsReported) {
  // Closing area 1 is what makes the configuration unreadable here. Area 9 is made current
  // afterwards, so that the check below can tell whether the caller's area survives the early
  // return.
  f.cs.areas->Select(1);
  ASSERT_TRUE(f.cs.areas->CloseArea().ok());
  f.cs.areas->Select(9);
  f.Press(key::kEnter);  // closes the message
  OPT_SEC(app());
  EXPECT_EQ(f.cs.Seen("Problem reading TWIN6.CFG"), 1);
  EXPECT_EQ(f.cs.Seen("Option Description"), 0);
  EXPECT_EQ(f.cs.areas->current_number(), 9);
  EXPECT_EQ(f.keys().starved(), 0);
}

// Keys typed before the list waits for them (fast typing, key repeat) act
// as the same keys typed one by one: the list stays beside its status
// column and the thumb where it belongs.
TEST(OptSecTypeAhead, KeysTypedAheadActAsKeysTypedSlowly) {
  std::vector<std::string> at_esc;  // every cell, character and attribute
  // The slow run comes first and is the reference: at_esc[0] comes from it, at_esc[1] from the run
  // with the keys typed ahead.
  for (bool ahead : {false, true}) {
    OptionFixture f;
    f.ListFields({{"NAME", 30}, {"CITY", 2}});
    f.Levels(10, 10, 9, 9, 8, 8);
    // Row 6 toggled, Home (the list puts Ctrl+PgUp in the buffer for it),
    // row 9 toggled, Up past the first row (Ctrl+PgDn), Enter on row 11
    // opens the report fields, Esc there and Esc on the list.
    f.keys().SetTypeAhead(ahead);
    // Five Downs from row 1 reach row 6, eight after Home reach row 9, and Up from row 1 goes
    // round to row 11.
    f.Press(key::kDown, 5);
    f.Press(key::kEnter);
    f.Press(key::kHome);
    f.Press(key::kDown, 8);
    f.Press(key::kEnter);
    f.Press(key::kHome);
    f.Press(key::kUp);
    f.Press(key::kEsc);
    OPT_SEC(f.app());
    EXPECT_EQ(f.keys().starved(), 0);
    ASSERT_GE(f.screens.size(), 1u);
    // Holds two bytes a cell, the character and then its attribute, so that a highlight or thumb
    // in the wrong place counts even where the characters agree.
    std::string cells;
    for (int r = 0; r < Screen::kRows; ++r) {
      for (int c = 0; c < Screen::kCols; ++c) {
        cells.push_back(static_cast<char>(f.screens.back().Get(r, c).ch));
        cells.push_back(static_cast<char>(f.screens.back().Get(r, c).attr));
      }
    }
    at_esc.push_back(cells);
    // Each option stands on its own row, beside its status.
    const std::string& last = f.cs.seen.back();
    // A row of screen text is 81 characters with its newline, and the option text starts at column
    // 18. Screen row 14 is option 6, row 17 is option 9 and row 19 is option 11.
    EXPECT_EQ(last.substr(static_cast<size_t>(14) * 81 + 18, 27), "Print statistics to printer")
        << (ahead ? "typed ahead" : "typed slowly") << "\n"
        << last;
    EXPECT_EQ(last.substr(static_cast<size_t>(17) * 81 + 18, 27), "Mark EXACT duplicates found");
    EXPECT_EQ(last.substr(static_cast<size_t>(19) * 81 + 18, 31),
              "Pick fields to use in report(s)");
  }
  ASSERT_EQ(at_esc.size(), 2u);
  // Goes cell by cell so that a failure names its place: i = 2754 is cell 1377, which is row 17,
  // column 17.
  for (size_t i = 0; i < at_esc[0].size() && i < at_esc[1].size(); i += 2) {
    EXPECT_EQ(at_esc[0].substr(i, 2), at_esc[1].substr(i, 2))
        << "row " << i / 2 / Screen::kCols << ", column " << i / 2 % Screen::kCols;
  }
}

TEST_F(OptSecTest, TheCallersWorkAreaStaysCurrent) {
  f.cs.areas->Select(9);
  // Flips a switch, so that leaving has a change to store before area 9 is checked.
  f.Press(key::kEnter);
  f.Press(key::kF10);
  OPT_SEC(app());
  EXPECT_EQ(f.cs.areas->current_number(), 9);
}

// FaultHostBase comes first because bases are built in the order listed: host has to exist before
// OptSecTest hands its address to the fixture, and it outlives the fixture on the way down.
struct OptSecFaultTest : FaultHostBase, OptSecTest {
  OptSecFaultTest() : OptSecTest(&host) {}
};

TEST_F(OptSecFaultTest, AFailedSaveIsReportedAndTheSessionStartsOver) {
  const std::string stored = Stored();
  // Set only now because SetUp needs writes that work to fill the tables. With 0, the first write
  // after this line already fails.
  host.FailWritesAfter(0);
  f.Press(key::kEnter);  // Ignore letter case flipped
  f.Press(key::kF10);
  f.Press(key::kEnter);  // closes the message
  OPT_SEC(app());
  EXPECT_EQ(f.cs.Seen("Problem writting to TWIN6.CFG"), 1);
  // A failed save does not leave the check designed: the level falls from kDesigned to kNoFile,
  // and the record on disk stays as it was read at the start.
  EXPECT_EQ(app().session.g_level, SetupLevel::kNoFile);
  EXPECT_EQ(Stored(), stored);
  EXPECT_EQ(f.keys().starved(), 0);
}

// The whole screen at its first wait, over the pattern, so that a frame, a
// colour or a shadow that moves shows in tests/golden/options.
TEST(OptSecGolden, WholeScreen) {
  // Repeats the fields and levels of OptSecTest::SetUp by hand, since that class builds its
  // fixture with the default world and this test asks for World::kFixed.
  OptionFixture f(nullptr, World::kFixed);
  f.ListFields({{"NAME", 30}, {"CITY", 2}});
  f.Levels(10, 10, 9, 9, 8, 8);
  f.Config("PRN_GRPHIC", Value::Logical(true));
  f.cs.t.Pattern();
  f.Press(key::kF10);
  OPT_SEC(f.app());
  ASSERT_FALSE(f.screens.empty());
  ExpectGoldenScreen("options/opt_sec", f.screens[0]);
}

}  // namespace
}  // namespace twin
