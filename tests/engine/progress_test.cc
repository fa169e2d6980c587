/*
 * Tests the displays of a check run: the statistics screen, the simple progress box, the abort
 * questions, the end-of-check box and the progress lines of an unattended run. A test fills a
 * CheckRun by hand, lets SHOW_STAT lay the stored image and the fixed values, then calls the
 * refresh functions, which write changing values over it. Expected cells come either from literal
 * text or from the image in MISC_DAT, so an untouched cell can be told from a written one. Keys
 * come by two ways: a key pushed into the keyboard is already waiting when CHKABORT looks, while
 * keys added to the key source answer the windows that then open. The screens recorded during
 * those waits show what a window said after it has gone.
 */
#include "engine/progress.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "config/control_tables.h"
#include "dialogs/net_use.h"
#include "platform/db/workarea.h"
#include "platform/expr/numfmt.h"
#include "platform/fs/printer.h"
#include "platform/ui/kit.h"
#include "platform/ui/timefn.h"
#include "session/control_set.h"
#include "support/fault_host.h"
#include "support/forwarding_host.h"
#include "support/golden.h"
#include "util/file_fn.h"
#include "util/screen_fn.h"

namespace twin {
namespace {

namespace fs = std::filesystem;

// The high four bits are the background and the low four the foreground, where 8 stands for "+":
// blue is 1 and bright cyan 3 + 8 = 0xB, which gives 0x1B. The first three must match the colour
// strings that SetUp puts into the run.
constexpr uint8_t kTxtAttr = 0x1F;    // W+/B
constexpr uint8_t kPct1Attr = 0x1B;   // BG+/B
constexpr uint8_t kPct2Attr = 0x14;   // R/B
constexpr uint8_t kTotalAttr = 0x1E;  // GR+/B

// Reads in binary so that form feeds and box characters arrive unchanged. A file that cannot be
// opened gives an empty string, so check that before calling back() on the result.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A key source whose waits can run out: 0 in the list is a wait that ends
// without a key (the virtual clock moves on by the time asked for). It
// remembers the time limit of every wait; with the list used up it answers
// Esc, so that a wait under test always ends.
class TimedKeys : public KeySource {
 public:
  TimedKeys(Clock* clock, std::initializer_list<int> events) : clock_(clock), events_(events) {}
  // Only an event of 0 moves the clock, by the whole limit asked for; a real key costs no time.
  // Elapsed time in a test is therefore the sum of the waits that ran out.
  int Wait(int64_t timeout_ms, std::deque<int>* /*push*/) override {
    timeouts.push_back(timeout_ms);
    // The Esc of a used-up list is not counted anywhere, so a test that must prove which key ended
    // a wait leaves a spare event and checks remaining().
    if (events_.empty()) return key::kEsc;
    int k = events_.front();
    events_.pop_front();
    if (k == 0) clock_->Advance(timeout_ms);
    return k;
  }
  int Poll() override { return 0; }
  size_t remaining() const { return events_.size(); }
  std::vector<int64_t> timeouts;

 private:
  // Borrowed from the fixture's control set, which outlives the key source that a test makes on
  // its stack.
  Clock* clock_;
  std::deque<int> events_;
};

// The control tables of a fresh set open as during a session, and a check
// run filled as the run fills it before it draws the statistics screen.
class ProgressTest : public ::testing::Test {
 protected:
  // The host and the kind of world have to be known when the control set is built, so derived
  // fixtures choose them through this constructor and not in SetUp.
  explicit ProgressTest(Host* host = nullptr, World world = World::kToday)
      : cs(true, host, world) {}
  // A derived fixture with its own SetUp must call this one first, because the displays read their
  // image and texts from the open control tables.
  void SetUp() override {
    cs.OpenControlTables();
    run.opt.OSHOW_STAT = true;
    // Path and name carry trailing blanks like fixed-width table fields, so the tests also prove
    // that the blanks are cut before the two are joined on the screen.
    run.plan.dbfpath = "C:\\DATA\\" + std::string(40, ' ');
    run.plan.dbfname = "CUSTOMER.DBF" + std::string(20, ' ');
    run.plan.tot_chks = 42;
    run.nbr_recs = 1000;
    run.plan.picked = {PickedField{"NAME      "}, PickedField{"CITY      "}};
    // Kept in step with plan.picked by hand; a test that changes the list has to change this
    // number too.
    run.opt.ONBR_PICKE = 2;
    run.pct1col = "BG+/B";
    run.pct2col = "R/B";
    run.txtcol = "W+/B";
    // The start of the run. Elapsed time on the screen counts from here, so a test shows a
    // duration by advancing the clock afterwards.
    run.stime = TIME(*cs.t.clock);
  }

  App& app() { return cs.app(); }
  Ui& ui() { return cs.t.ui; }
  Screen& screen() { return cs.t.screen; }
  std::string Text(int row, int col, int len) const {
    return cs.t.screen.RowText(row).substr(static_cast<size_t>(col), static_cast<size_t>(len));
  }
  uint8_t Attr(int row, int col) const { return cs.t.screen.Get(row, col).attr; }
  std::string Misc(const char* field) { return cs.Area("MISC_DAT").GetField(field).text(); }
  // The cell of the statistics screen's image.
  Cell ImageCell(int row, int col) {
    // The image holds two bytes for each cell, the character and then its attribute, row after
    // row. Cell (23,15) starts at byte 2 * (23 * 80 + 15) = 3710.
    std::string image = Misc("STAT_SCRN");
    size_t at = 2 * static_cast<size_t>(row * Screen::kCols + col);
    return Cell{static_cast<uint8_t>(image[at]), static_cast<uint8_t>(image[at + 1])};
  }
  // Opens a data table in work area 9 as the verification does.
  void OpenData() {
    std::string path = cs.MakeData("CUSTOMER.DBF", {{"NAME", 'C', 20, 0}}, 10);
    // Area 9 stays selected afterwards, and the end-of-check tests rely on that when they ask for
    // the name of the current table. A failed ASSERT here leaves only this helper, not the test
    // that called it.
    cs.areas->Select(9);
    ASSERT_TRUE(N_USE(app(), path + " alias CHK_FILE exclusive"));
  }

  ControlSet cs;
  CheckRun run;
};

// --- The statistics screen ---------------------------------------------------

TEST_F(ProgressTest, ShowStatDrawsTheImageAndTheRunsFixedValues) {
  cs.t.Pattern();
  SHOW_STAT(app(), run);
  // The image is under everything: a label and the frame corner.
  EXPECT_EQ(Text(2, 2, 10), "Data file:");
  // Opposite corners are compared with character and attribute, which shows that the image was
  // laid over the full 25 by 80 cells.
  EXPECT_EQ(screen().Get(0, 0), ImageCell(0, 0));
  EXPECT_EQ(screen().Get(24, 79), ImageCell(24, 79));
  EXPECT_EQ(Text(2, 13, 21), "C:\\DATA\\CUSTOMER.DBF ");
  // The names lose their padding and are joined by "*", and the last "*" is dropped: "NAME      "
  // and "CITY      " become "NAME*CITY".
  EXPECT_EQ(Text(3, 13, 10), "NAME*CITY ");
  EXPECT_EQ(Text(23, 3, 7), "R.6.00 ");
  EXPECT_EQ(Text(6, 13, 11), AMPM(TIME(*cs.t.clock)));
  EXPECT_EQ(Text(9, 54, 10), "      1000");
  EXPECT_EQ(Text(11, 69, 6), "000042");
  // Values of the screen itself are in the standard colour.
  EXPECT_EQ(Attr(9, 54 + 9), ui().color.current().standard());
  // The clock runs at (7,13) in the 12-hour form with seconds.
  const ScreenClock& clock = ui().screen_clock;
  // The running clock is a state of the user interface and not just text, so both the settings and
  // the text they give at the present time are checked.
  EXPECT_TRUE(clock.on);
  EXPECT_EQ(clock.row, 7);
  EXPECT_EQ(clock.col, 13);
  EXPECT_TRUE(clock.twelve_hour);
  EXPECT_TRUE(clock.seconds);
  EXPECT_EQ(Text(7, 13, 10), ClockText(cs.t.clock->Now(), true, true));
  // Nothing dynamic is drawn before the first refresh.
  EXPECT_EQ(screen().Get(10, 63), ImageCell(10, 63));
  EXPECT_EQ(screen().Get(5, 63), ImageCell(5, 63));
}

struct MarkCase {
  const char* name;
  bool on;
  const char* mark;   // what every option mark shows
  const char* file;   // (13,13)
  const char* exact;  // (14,13)
};

// Runs once with all six options on and once with all off, so a mark wired to a wrong option of
// the same group would not be noticed here.
class ShowStatMarksTest : public ProgressTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(ShowStatMarksTest, OptionMarksFollowTheRunsOptions) {
  const MarkCase& c = GetParam();
  OptionSet& o = run.opt;
  o.OPRINT_RPT = o.OIGN_SPACE = o.OPRN_GRPHI = o.OIGN_CASE = o.ORPT_2_FIL = o.OMARK_EXAC = c.on;
  o.ORPT_FNAME = "C:\\REPORTS\\DUPES.TXT" + std::string(30, ' ');
  SHOW_STAT(app(), run);
  // Only as many columns as the mark has are compared: one for the set mark, three for "N/A".
  const int len = static_cast<int>(std::string(c.mark).size());
  for (auto [row, col] : {std::pair{10, 13}, {10, 33}, {11, 13}, {11, 33}, {12, 13}})
    EXPECT_EQ(Text(row, col, len), c.mark) << row << "," << col;
  // Only the file name is shown, without its directory: "C:\REPORTS\DUPES.TXT" and its padding
  // become "DUPES.TXT". With the option off the name is not shown although it is still set.
  EXPECT_EQ(Text(13, 13, 10), c.file);
  EXPECT_EQ(Text(14, 13, 5), c.exact);
}

INSTANTIATE_TEST_SUITE_P(OnAndOff, ShowStatMarksTest,
                         ::testing::Values(MarkCase{"On", true, "\xFB", "DUPES.TXT ", "EXACT"},
                                           MarkCase{"Off", false, "N/A", "N/A       ", "N/A  "}),
                         [](const auto& info) { return std::string(info.param.name); });

// After five names the list has 1 + 5 * 11 = 56 characters, so a sixth is taken and makes it 67;
// names seven and eight are left out. The length is tested between names, so a name is never cut
// in the middle.
TEST_F(ProgressTest, FieldListStopsOnceItReachesSixtyFiveCharacters) {
  run.plan.picked.clear();
  for (int i = 1; i <= 8; ++i)
    run.plan.picked.push_back(PickedField{"FIELDNAME" + std::to_string(i)});
  run.opt.ONBR_PICKE = 8;
  SHOW_STAT(app(), run);
  // " " and six names of 11 characters with their "*" pass 65; the list
  // stops there and loses its last "*".
  const std::string six = "FIELDNAME1*FIELDNAME2*FIELDNAME3*FIELDNAME4*FIELDNAME5*FIELDNAME6";
  EXPECT_EQ(Text(3, 13, static_cast<int>(six.size()) + 1), six + " ");
}

// With nothing picked there is no last "*" to drop, and the image's own cell must remain.
TEST_F(ProgressTest, NoPickedFieldShowsAnEmptyList) {
  run.plan.picked.clear();
  run.opt.ONBR_PICKE = 0;
  SHOW_STAT(app(), run);
  EXPECT_EQ(screen().Get(3, 13), ImageCell(3, 13));
}

// The release number comes from the miscellaneous table's text.
struct ReleaseCase {
  const char* name;
  const char* rel_ver_no;
  const char* shown;  // at (23,3), 10 columns
};

// The text shown starts eight places after the one-based position of the first "Rel". In "Release
// 6.00" that is 1 + 8 = 9, the "6". When "Rel" is missing the position is 0, so the text starts at
// the eighth character, which in "Version 6.00" is the blank before the number. When "Rel" stands
// at the end, the start lies past the text and only "R." is left.
class ReleaseTest : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(ReleaseTest, ShowsTheTextAfterRelease) {
  // Starts without the usual control tables, since the release text has to be written into them
  // when they are made, before they are opened.
  ControlSet cs(false);
  MakeTablesOptions options;
  options.texts.rel_ver_no = GetParam().rel_ver_no;
  ASSERT_TRUE(
      MakeControlTables(DbEnv{DiskHost(), cs.t.clock.get()}, cs.dir.string(), options).ok());
  cs.OpenControlTables();
  // A run with nothing filled in is enough, which also shows that SHOW_STAT copes with default
  // values.
  CheckRun run;
  SHOW_STAT(cs.app(), run);
  EXPECT_EQ(cs.t.screen.RowText(23).substr(3, 10), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReleaseTest,
    ::testing::Values(ReleaseCase{"Release", "Release 6.00", "R.6.00    "},
                      ReleaseCase{"ReleaseInside", "TWIN Release 6.1b", "R.6.1b    "},
                      ReleaseCase{"FirstRelCounts", "Rel 6.00 Release 7", "R. Release"},
                      ReleaseCase{"NoRelFromEighth", "Version 6.00", "R. 6.00   "},
                      ReleaseCase{"RelAtTheEnd", "Version Rel", "R.        "}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The refresh -------------------------------------------------------------

TEST_F(ProgressTest, RefreshWritesEveryValueInItsPlaceAndColour) {
  // The values are set after the screen is drawn, so everything checked below except the untouched
  // cell was put there by the refresh.
  SHOW_STAT(app(), run);
  run.numdone = 250;
  run.counts.exact = 3;
  run.counts.probable = 4;
  run.counts.possible = 5;
  // One hour, two minutes and three seconds in milliseconds, chosen so that each part of the
  // elapsed time has a different digit.
  cs.t.clock->Advance((3600 + 2 * 60 + 3) * 1000);
  StatRefresh(app(), run);

  EXPECT_EQ(Text(8, 13, 8), "01:02:03");
  EXPECT_EQ(Attr(8, 13), kTxtAttr);
  EXPECT_EQ(Text(10, 54, 10), "       250");
  EXPECT_EQ(Text(11, 54, 10), "       750");
  struct Row {
    int row;
    const char* count;
    const char* percent;
    uint8_t attr;
  };
  // Percentages are taken of all 1000 records, not of the 250 done: 3 exact duplicates are 0.300.
  // Row 19 adds the three kinds, 3 + 4 + 5 = 12, which is 1.200.
  for (const Row& r :
       {Row{15, "        3", "    0.300", kTxtAttr}, Row{16, "        4", "    0.400", kTxtAttr},
        Row{17, "        5", "    0.500", kTxtAttr},
        Row{19, "       12", "    1.200", kTotalAttr}}) {
    EXPECT_EQ(Text(r.row, 55, 9), r.count) << r.row;
    EXPECT_EQ(Text(r.row, 67, 9), r.percent) << r.row;
    EXPECT_EQ(Attr(r.row, 55), r.attr) << r.row;
    // Column 75 is the last of the nine columns that start at 67, so the colour is checked at both
    // ends of the line.
    EXPECT_EQ(Attr(r.row, 75), r.attr) << r.row;
  }
  // 250 of 1000: INT(12.5 + 1) = 13 cells from column 15, the end mark after.
  EXPECT_EQ(run.pct, 13);
  for (int c = 15; c < 28; ++c) {
    EXPECT_EQ(screen().Get(23, c).ch, 0xDB) << c;
    EXPECT_EQ(Attr(23, c), kPct1Attr) << c;
  }
  EXPECT_EQ(screen().Get(23, 28).ch, 8);
  EXPECT_EQ(Attr(23, 28), kPct2Attr);
  // The cell after the end mark still belongs to the image: the bar does not clear the rest of its
  // row.
  EXPECT_EQ(screen().Get(23, 29), ImageCell(23, 29));
}

// No SHOW_STAT comes first, since the refresh does not need the image beneath it. The exact share
// is 2 * 100 / 3 = 66.667, and the total reaches 100.000 although only two of the three records
// are done.
TEST_F(ProgressTest, PercentagesAreOfAllRecordsRoundedToThreeDecimals) {
  run.nbr_recs = 3;
  run.numdone = 2;
  run.counts.exact = 2;
  run.counts.probable = 1;
  StatRefresh(app(), run);
  EXPECT_EQ(Text(15, 67, 9), "   66.667");
  EXPECT_EQ(Text(16, 67, 9), "   33.333");
  EXPECT_EQ(Text(17, 67, 9), "    0.000");
  EXPECT_EQ(Text(19, 67, 9), "  100.000");
}

// Values are written over the earlier ones at full width, and elapsed time still counts from the
// start of the run and not from the last refresh.
TEST_F(ProgressTest, LaterRefreshShowsTheNewValues) {
  SHOW_STAT(app(), run);
  run.numdone = 1;
  StatRefresh(app(), run);
  run.numdone = 2;
  run.counts.possible = 1;
  cs.t.clock->Advance(5000);
  StatRefresh(app(), run);
  EXPECT_EQ(Text(8, 13, 8), "00:00:05");
  EXPECT_EQ(Text(10, 54, 10), "         2");
  EXPECT_EQ(Text(11, 54, 10), "       998");
  EXPECT_EQ(Text(17, 55, 9), "        1");
  EXPECT_EQ(Text(19, 55, 9), "        1");
  EXPECT_EQ(Text(19, 67, 9), "    0.100");
}

struct BarCase {
  const char* name;
  int64_t numdone, nbr_recs;
  // INT(numdone * 50 / nbr_recs + 1). 19 of 1000 gives 0.95 + 1, cut to 1; 20 gives exactly 2; 999
  // gives 49.95 + 1, cut to 50. While a record is left the value stays between 1 and 50.
  int pct;
};

class ProgressBarTest : public ProgressTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(ProgressBarTest, BarOfPctCellsWithItsEndMark) {
  const BarCase& c = GetParam();
  SHOW_STAT(app(), run);
  run.numdone = c.numdone;
  run.nbr_recs = c.nbr_recs;
  StatRefresh(app(), run);
  EXPECT_EQ(run.pct, c.pct);
  // Walks to the right edge of the screen, so a bar or mark drawn too far is caught as well. A
  // value of 1 draws neither cells nor mark.
  for (int col = 15; col < 80; ++col) {
    const Cell cell = screen().Get(23, col);
    if (c.pct > 1 && col < 15 + c.pct) {
      EXPECT_EQ(cell, (Cell{0xDB, kPct1Attr})) << col;
    } else if (c.pct > 1 && col == 15 + c.pct) {
      EXPECT_EQ(cell, (Cell{8, kPct2Attr})) << col;
    } else {
      EXPECT_EQ(cell, ImageCell(23, col)) << col;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, ProgressBarTest,
                         ::testing::Values(BarCase{"NothingDone", 0, 1000, 1},
                                           BarCase{"BelowTwoPercent", 19, 1000, 1},
                                           BarCase{"TwoPercent", 20, 1000, 2},
                                           BarCase{"Half", 500, 1000, 26},
                                           BarCase{"LastPass", 999, 1000, 50},
                                           BarCase{"TenMillionLastPass", 9999999, 10000000, 50}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first refresh leaves its end mark in column 15 + 6 = 21. The second has to draw from column
// 15 again, or that mark would stay inside the longer bar.
TEST_F(ProgressTest, BarGrowsFromColumnFifteenEachTime) {
  SHOW_STAT(app(), run);
  run.numdone = 100;  // PCT 6
  StatRefresh(app(), run);
  run.numdone = 200;  // PCT 11
  StatRefresh(app(), run);
  for (int c = 15; c < 26; ++c) EXPECT_EQ(screen().Get(23, c), (Cell{0xDB, kPct1Attr})) << c;
  EXPECT_EQ(screen().Get(23, 26), (Cell{8, kPct2Attr}));
}

// With no records there is nothing to divide by: the shares must come out as zero and the bar
// value as its lowest, 1.
TEST_F(ProgressTest, RefreshOfATableWithoutRecordsDrawsNoBarAndNoNonsense) {
  run.nbr_recs = 0;
  StatRefresh(app(), run);
  EXPECT_EQ(run.pct, 1);
  EXPECT_EQ(Text(15, 67, 9), "    0.000");
}

// --- The pair displays -------------------------------------------------------

TEST_F(ProgressTest, PairNumbersInTenDigitsWithLeadingZeros) {
  run.origrec = 12;
  run.duperec = 9999999;
  StatPairNumbers(app(), run);
  EXPECT_EQ(Text(5, 54, 10), "0000000012");
  EXPECT_EQ(Text(7, 54, 10), "0009999999");
  EXPECT_EQ(Attr(5, 54), kTxtAttr);
  EXPECT_EQ(Attr(7, 63), kTxtAttr);
}

// The hexrec flag of the run chooses the notation, not the size of the single number. Eight digits
// and the "H" take nine columns, so even the largest 32-bit record number fits the ten-column
// field.
TEST_F(ProgressTest, PairNumbersOfAHugeTableInHexadecimal) {
  SHOW_STAT(app(), run);
  run.hexrec = true;
  run.origrec = 10000000;
  run.duperec = 4294967295;
  StatPairNumbers(app(), run);
  EXPECT_EQ(Text(5, 54, 9), DEC2HEX(10000000));
  EXPECT_EQ(Text(5, 54, 9), "00989680H");
  EXPECT_EQ(Text(7, 54, 9), "FFFFFFFFH");
  EXPECT_EQ(Attr(5, 54), kTxtAttr);
}

// The first pair fills nine columns and the second only five, so the shorter text has to be padded
// with blanks; otherwise four characters of the old number would stay behind it.
TEST_F(ProgressTest, ShortHexNumberLeavesNoDigitsOfTheLongerOneBeforeIt) {
  SHOW_STAT(app(), run);
  run.hexrec = true;
  run.origrec = 10000000;
  run.duperec = 10000001;
  StatPairNumbers(app(), run);
  run.origrec = 5;
  run.duperec = 65535;
  StatPairNumbers(app(), run);
  EXPECT_EQ(Text(5, 54, 9), DEC2HEX(5) + "    ");
  EXPECT_EQ(Text(7, 54, 9), "FFFFH    ");
}

TEST_F(ProgressTest, PairHitsInSixDigitsWithLeadingZeros) {
  run.num_hits = 42;
  StatPairHits(app(), run);
  EXPECT_EQ(Text(5, 69, 6), "000042");
  EXPECT_EQ(Attr(5, 69), kTxtAttr);
  run.num_hits = 0;
  StatPairHits(app(), run);
  EXPECT_EQ(Text(5, 69, 6), "000000");
  // More digits than columns: the run time's STR fills them with asterisks.
  run.num_hits = 1234567;
  StatPairHits(app(), run);
  EXPECT_EQ(Text(5, 69, 6), "******");
}

// "Checking" is one letter shorter than "Filtering", so it is written with a blank after it;
// without that the old "g" would stay in column 35.
TEST_F(ProgressTest, FilterStateTexts) {
  StatFilterState(app(), run, true);
  EXPECT_EQ(Text(14, 27, 9), "Filtering");
  EXPECT_EQ(Attr(14, 27), kTotalAttr);
  StatFilterState(app(), run, false);
  EXPECT_EQ(Text(14, 27, 9), "Checking ");
  EXPECT_EQ(Attr(14, 35), kTotalAttr);
}

// --- The keyboard look-up and the F10 switch ---------------------------------

TEST_F(ProgressTest, NoKeyWaitingReturnsAtOnceWithoutWaiting) {
  SHOW_STAT(app(), run);
  const std::string before = SAVESCREEN(ui());
  EXPECT_FALSE(CHKABORT(app(), run));
  // The look must not turn into a wait: in a run it comes between records, and a wait would hold
  // up the check.
  EXPECT_EQ(cs.t.keys.starved(), 0);
  EXPECT_EQ(SAVESCREEN(ui()), before);
}

TEST_F(ProgressTest, OtherKeysAreTakenAndDropped) {
  SHOW_STAT(app(), run);
  const std::string before = SAVESCREEN(ui());
  // The braces around 'x' make it an int, since all elements of the list must have one type for
  // the loop to compile.
  for (int k : {int{'x'}, key::kEnter, key::kF2, key::kF9, key::kF1}) {
    cs.t.keyboard.Push(k);
    EXPECT_FALSE(CHKABORT(app(), run)) << k;
    // An empty keyboard afterwards shows that the key was consumed. A key left waiting would be
    // found again by the next look and hide an Esc behind it.
    EXPECT_EQ(NEXTKEY(ui()), 0) << k;
  }
  EXPECT_EQ(SAVESCREEN(ui()), before);
  EXPECT_TRUE(run.opt.OSHOW_STAT);
  EXPECT_TRUE(ui().screen_clock.on);
}

TEST_F(ProgressTest, EscThenDontAbortChangesNothing) {
  SHOW_STAT(app(), run);
  run.opt.ORPT_2_FIL = run.opt.OPRINT_RPT = run.opt.OPRINT_STA = true;
  run.opt.ORPT_FNAME = "REPORT.TXT";
  // Not an open file, only a recognisable number: refusing to abort must neither close nor forget
  // the report handle.
  app().session.rpt_handle = 7;
  const OptionSet before_opt = run.opt;
  const std::string before = SAVESCREEN(ui());
  // Esc is pushed as the key already waiting, which CHKABORT finds without a wait; the answer goes
  // to the key source, where the question window reads it.
  cs.t.keyboard.Push(key::kEsc);
  cs.t.keys.Add('D');  // " Don't Abort "
  EXPECT_FALSE(CHKABORT(app(), run));
  EXPECT_EQ(cs.Seen("[ Stop Checking? ]"), 1);
  EXPECT_EQ(cs.t.keys.remaining(), 0u);
  EXPECT_EQ(SAVESCREEN(ui()), before);
  EXPECT_TRUE(ui().screen_clock.on);
  EXPECT_EQ(run.opt.ORPT_2_FIL, before_opt.ORPT_2_FIL);
  EXPECT_EQ(run.opt.OPRINT_RPT, before_opt.OPRINT_RPT);
  EXPECT_EQ(run.opt.OPRINT_STA, before_opt.OPRINT_STA);
  EXPECT_EQ(app().session.rpt_handle, 7);
}

TEST_F(ProgressTest, AbortAndDeleteClosesAndErasesTheReportFile) {
  SHOW_STAT(app(), run);
  const int handle = cs.files->FCREATE(cs.dos_dir + "REPORT.TXT");
  // Zero in session.rpt_handle means that no report file is open, so a usable handle has to be
  // greater than zero.
  ASSERT_GT(handle, 0);
  ASSERT_TRUE(cs.files->FWRITELINE(handle, "a report line"));
  app().session.rpt_handle = handle;
  run.opt.ORPT_2_FIL = true;
  // The padded name also checks that the blanks are cut before the file is named in the question
  // and erased.
  run.opt.ORPT_FNAME = cs.dos_dir + "REPORT.TXT" + std::string(20, ' ');
  cs.t.keyboard.Push(key::kEsc);
  cs.t.keys.Add('A');  // " Abort Check "
  cs.t.keys.Add('D');  // "Delete"
  EXPECT_TRUE(CHKABORT(app(), run));
  EXPECT_EQ(cs.Seen("You created " + cs.dos_dir + "REPORT.TXT"), 1);
  EXPECT_EQ(cs.Seen("You chose to print"), 0);
  EXPECT_FALSE(fs::exists(cs.dir / "REPORT.TXT"));
  EXPECT_EQ(app().session.rpt_handle, 0);
  // Closing the handle a second time fails, which proves that CHKABORT closed the file itself and
  // did not merely reset the session's number.
  EXPECT_FALSE(cs.files->FCLOSE(handle));  // already closed
  EXPECT_FALSE(run.opt.ORPT_2_FIL);
  EXPECT_FALSE(ui().screen_clock.on);
}

// The handle is zero, so this run has not created the file that bears the report's name. "Delete"
// then only switches the report off and leaves the earlier file alone.
TEST_F(ProgressTest, AbortAndDeleteWithoutAnOpenFileErasesNothing) {
  std::ofstream(cs.dir / "REPORT.TXT") << "an earlier report";
  run.opt.ORPT_2_FIL = true;
  run.opt.ORPT_FNAME = cs.dos_dir + "REPORT.TXT";
  cs.t.keyboard.Push(key::kEsc);
  cs.t.keys.Add('A');
  cs.t.keys.Add('D');
  EXPECT_TRUE(CHKABORT(app(), run));
  EXPECT_FALSE(run.opt.ORPT_2_FIL);
  EXPECT_TRUE(fs::exists(cs.dir / "REPORT.TXT"));
  EXPECT_EQ(app().session.rpt_handle, 0);
}

struct AbortCase {
  const char* name;
  bool rpt_2_fil, print_sta, print_rpt;
  std::vector<int> answers;  // after " Abort Check "
  // The options expected after the abort. An open report that is kept also keeps its handle, so
  // closing it is left to the caller of CHKABORT.
  bool file_kept, rpt_2_fil_after, print_sta_after, print_rpt_after;
  int questions;  // how many of the two questions were asked
};

class AbortQuestionsTest : public ProgressTest, public ::testing::WithParamInterface<AbortCase> {};

TEST_P(AbortQuestionsTest, AnswersChangeOnlyThisRunsOptions) {
  const AbortCase& c = GetParam();
  // The file is open in every case, even when the report option is off, so that "NothingToAsk" can
  // show it stays untouched when no question is asked.
  const int handle = cs.files->FCREATE(cs.dos_dir + "REPORT.TXT");
  ASSERT_GT(handle, 0);
  app().session.rpt_handle = handle;
  run.opt.ORPT_2_FIL = c.rpt_2_fil;
  run.opt.OPRINT_STA = c.print_sta;
  run.opt.OPRINT_RPT = c.print_rpt;
  run.opt.ORPT_FNAME = cs.dos_dir + "REPORT.TXT";
  cs.t.keyboard.Push(key::kEsc);
  cs.t.keys.Add('A');
  for (int k : c.answers) cs.t.keys.Add(k);
  EXPECT_TRUE(CHKABORT(app(), run));
  // No answer left over and no wait without an answer: together these show that exactly the
  // expected questions were put, in the expected order.
  EXPECT_EQ(cs.t.keys.remaining(), 0u);
  EXPECT_EQ(cs.t.keys.starved(), 0);
  EXPECT_EQ(cs.Seen("You created") + cs.Seen("You chose to print a report and/or statistics"),
            c.questions);
  EXPECT_EQ(fs::exists(cs.dir / "REPORT.TXT"), c.file_kept);
  EXPECT_EQ(app().session.rpt_handle != 0, c.file_kept);
  EXPECT_EQ(run.opt.ORPT_2_FIL, c.rpt_2_fil_after);
  EXPECT_EQ(run.opt.OPRINT_STA, c.print_sta_after);
  EXPECT_EQ(run.opt.OPRINT_RPT, c.print_rpt_after);
}

// Esc takes the answer that keeps things, "Save" for the file and "Print" for the printing.
// "Abort" at the second question clears both print options, whichever of them was set.
INSTANTIATE_TEST_SUITE_P(
    Answers, AbortQuestionsTest,
    ::testing::Values(
        AbortCase{"NothingToAsk", false, false, false, {}, true, false, false, false, 0},
        AbortCase{"Save", true, false, false, {'S'}, true, true, false, false, 1},
        AbortCase{"EscIsSave", true, false, false, {key::kEsc}, true, true, false, false, 1},
        AbortCase{
            "DeleteThenAbortPrinting", true, true, true, {'D', 'A'}, false, false, false, false, 2},
        AbortCase{"SaveThenPrint", true, true, false, {'S', 'P'}, true, true, true, false, 2},
        AbortCase{"EscIsPrint", false, false, true, {key::kEsc}, true, false, false, true, 1},
        AbortCase{"AbortPrintingOfStatisticsOnly",
                  false,
                  true,
                  false,
                  {'A'},
                  true,
                  false,
                  false,
                  false,
                  1}),
    [](const auto& info) { return std::string(info.param.name); });

// A report file that cannot be erased is said on the screen.
class ProgressFaultTest : public FaultHostBase, public ProgressTest {
 protected:
  // FaultHostBase must stay first in the list of bases: bases are built in that order, and
  // ProgressTest hands the address of host to its control set while it is being built.
  ProgressFaultTest() : ProgressTest(&host) {}
};

TEST_F(ProgressFaultTest, ReportFileThatCannotBeErasedIsSaid) {
  const int handle = cs.files->FCREATE(cs.dos_dir + "REPORT.TXT");
  ASSERT_GT(handle, 0);
  app().session.rpt_handle = handle;
  run.opt.ORPT_2_FIL = true;
  run.opt.ORPT_FNAME = cs.dos_dir + "REPORT.TXT";
  // Set only after the report was created, since the same directory has to accept the new file
  // first.
  host.SetReadOnlyDir(cs.dir.string());
  cs.t.keyboard.Push(key::kEsc);
  cs.t.keys.Add('A');
  cs.t.keys.Add('D');
  cs.t.keys.Add(' ');  // closes the message
  EXPECT_TRUE(CHKABORT(app(), run));
  EXPECT_EQ(cs.Seen("could not be erased"), 1);
  EXPECT_TRUE(fs::exists(cs.dir / "REPORT.TXT"));
  // A failed erase does not stop the abort: the handle is still given up and the report option
  // cleared, so nothing later writes to the file.
  EXPECT_EQ(app().session.rpt_handle, 0);
  EXPECT_FALSE(run.opt.ORPT_2_FIL);
}

TEST_F(ProgressTest, F10SwitchesToTheSimpleBoxAndBack) {
  SHOW_STAT(app(), run);
  run.numdone = 300;
  run.origrec = 17;
  run.num_hits = 9;
  // Draws every changing value first, so that anything wrongly left over from the old screen would
  // show after the two switches.
  StatRefresh(app(), run);
  StatPairNumbers(app(), run);
  StatPairHits(app(), run);

  cs.t.keyboard.Push(key::kF10);
  EXPECT_FALSE(CHKABORT(app(), run));
  EXPECT_FALSE(run.opt.OSHOW_STAT);
  EXPECT_FALSE(ui().screen_clock.on);
  // The background under the simple box.
  const std::string beg = Misc("BEG_SCRN");
  // Compares the top four rows, 4 * 160 bytes with two bytes a cell. The box begins further down,
  // with its title in row 6.
  EXPECT_EQ(SAVESCREEN(ui(), 0, 0, 3, 79), beg.substr(0, 4 * 160));
  EXPECT_NE(cs.t.screen.RowText(6).find("[ CHECKING "), std::string::npos);

  cs.t.keyboard.Push(key::kF10);
  EXPECT_FALSE(CHKABORT(app(), run));
  EXPECT_TRUE(run.opt.OSHOW_STAT);
  EXPECT_TRUE(ui().screen_clock.on);
  // The fixed values are back; the dynamic ones wait for the next pass.
  EXPECT_EQ(Text(2, 13, 20), "C:\\DATA\\CUSTOMER.DBF");
  EXPECT_EQ(Text(9, 54, 10), "      1000");
  EXPECT_EQ(screen().Get(10, 63), ImageCell(10, 63));
  EXPECT_EQ(screen().Get(5, 63), ImageCell(5, 63));
  EXPECT_EQ(screen().Get(5, 74), ImageCell(5, 74));
  EXPECT_EQ(screen().Get(23, 15), ImageCell(23, 15));

  // The switches kept the run's numbers, so the next pass restores the whole display without
  // anything being counted again.
  StatRefresh(app(), run);
  StatPairNumbers(app(), run);
  StatPairHits(app(), run);
  EXPECT_EQ(Text(10, 54, 10), "       300");
  EXPECT_EQ(Text(5, 54, 10), "0000000017");
  EXPECT_EQ(Text(5, 69, 6), "000009");
  EXPECT_EQ(screen().Get(23, 15), (Cell{0xDB, kPct1Attr}));
}

// The progress box names the keys the run looks for on row 24; the
// statistics screen's frame takes that row, and so does nothing else while
// it is shown.
TEST_F(ProgressTest, KeyLinesFollowTheProgressDisplay) {
  // Gives row 24 without its outer blanks. A blank row is handled apart, because find_first_not_of
  // then returns npos, which is no valid start for substr.
  auto line = [this] {
    const std::string r = cs.t.screen.RowText(24);
    const size_t a = r.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : r.substr(a, r.find_last_not_of(' ') - a + 1);
  };
  SHOW_STAT(app(), run);
  EXPECT_EQ(screen().Get(24, 40), ImageCell(24, 40));
  EXPECT_TRUE(ui().key_line_covered);
  CHG_STAT(app(), run);
  EXPECT_EQ(line(), "Esc Stop    F10 Statistics screen");
  EXPECT_FALSE(ui().key_line_covered);
  CHG_STAT(app(), run);
  EXPECT_EQ(screen().Get(24, 40), ImageCell(24, 40));

  // Going back to the main screen must also lift the cover from the key line, or the box below
  // could not show its keys there.
  RestoreMainScreen(app());
  EXPECT_FALSE(ui().key_line_covered);
  const std::string background = cs.t.screen.RowText(24);
  {
    // Names only Esc, since there is no other display to switch to during indexing. Close puts the
    // old row back, and the destructor that follows at the end of the block must not change it
    // again.
    IndexingBox box(app(), run.plan.dbfname);
    EXPECT_EQ(line(), "Esc Stop");
    box.Close();
    EXPECT_EQ(cs.t.screen.RowText(24), background);
  }
  EXPECT_EQ(cs.t.screen.RowText(24), background);
}

// CHG_STAT goes by OSHOW_STAT alone and needs no earlier screen: off draws the statistics screen,
// on returns to the box.
TEST_F(ProgressTest, ChgStatDirectlyFromTheSimpleBox) {
  run.opt.OSHOW_STAT = false;
  CHG_STAT(app(), run);
  EXPECT_TRUE(run.opt.OSHOW_STAT);
  EXPECT_EQ(Text(2, 2, 10), "Data file:");
  CHG_STAT(app(), run);
  EXPECT_FALSE(run.opt.OSHOW_STAT);
}

// --- The end-of-check box ----------------------------------------------------

TEST_F(ProgressTest, EndOfCheckBoxIsNeverShownWithTheSimpleBox) {
  run.opt.OSHOW_STAT = false;
  cs.t.Pattern();
  const std::string before = SAVESCREEN(ui());
  // Queued as a trap: it must still be there afterwards, which proves that EOC returned without
  // waiting.
  cs.t.keys.Add('x');
  EXPECT_FALSE(EOC(app(), run));
  EXPECT_EQ(SAVESCREEN(ui()), before);
  EXPECT_EQ(cs.t.keys.remaining(), 1u);
  EXPECT_TRUE(cs.seen.empty());
}

TEST_F(ProgressTest, EndOfCheckBoxTextsAndTheTableName) {
  OpenData();
  SHOW_STAT(app(), run);
  const std::string before = SAVESCREEN(ui());
  // Drops the screens recorded during set-up, so that the one entry expected below is the wait of
  // the box.
  cs.seen.clear();
  cs.t.keys.Add('x');
  EXPECT_TRUE(EOC(app(), run));
  ASSERT_EQ(cs.seen.size(), 1u);
  // The screen while it waited, row by row.
  std::vector<std::string> rows;
  // A recorded screen has 80 characters and one separator for each row, hence the step of 81.
  for (size_t at = 0; at < cs.seen[0].size(); at += 81) rows.push_back(cs.seen[0].substr(at, 80));
  const std::string name = N_DBF(app());
  ASSERT_FALSE(name.empty());
  // The half is kept in the subtraction and cut only at the end. A name of 21 characters starts at
  // 40 - 10.5 = 29.5, cut to 29, where whole-number division would give 30.
  const int col = static_cast<int>(40 - static_cast<double>(name.size()) / 2);
  EXPECT_EQ(rows[11].substr(30, 20), "Finished processing.");
  EXPECT_EQ(rows[12].substr(static_cast<size_t>(col), name.size()), name);
  EXPECT_EQ(rows[14].substr(23, 34), "Press V to view statistics screen.");
  EXPECT_EQ(rows[15].substr(23, 35), "Press P to print statistics screen.");
  EXPECT_EQ(rows[16].substr(23, 32), "Press any other key to continue.");
  EXPECT_EQ(static_cast<uint8_t>(rows[9][20]), 0xC9);
  EXPECT_EQ(static_cast<uint8_t>(rows[18][60]), 0xBC);
  // Any other key: the statistics screen is whole again.
  EXPECT_EQ(SAVESCREEN(ui()), before);
}

TEST_F(ProgressTest, EndOfCheckBoxShortensALongTableNameInsideItsFrame) {
  OpenData();
  // The table as its open request named it, far wider than the box.
  app().opened_as[static_cast<size_t>(cs.areas->current_number())] =
      "C:\\" + std::string(60, 'D') + "\\CUSTOMER.DBF";
  SHOW_STAT(app(), run);
  const std::string before = SAVESCREEN(ui());
  cs.seen.clear();
  cs.t.keys.Add('x');
  EXPECT_TRUE(EOC(app(), run));
  ASSERT_EQ(cs.seen.size(), 1u);
  const std::string row = cs.seen[0].substr(12 * 81, 80);
  EXPECT_EQ(static_cast<uint8_t>(row[20]), 0xBA) << row;
  EXPECT_EQ(static_cast<uint8_t>(row[60]), 0xBA) << row;
  // The middle is replaced by dots and the file name is kept whole: 11 characters, 3 dots and 23
  // characters make 37. Centring gives 40 - 18.5, cut to 21, the first column inside the frame.
  EXPECT_EQ(row.substr(21, 37), "C:\\DDDDDDDD...DDDDDDDDDD\\CUSTOMER.DBF") << row;
  EXPECT_EQ(SAVESCREEN(ui()), before);
}

TEST_F(ProgressTest, EndOfCheckWaitsInStepsAndOnlyAPositiveKeyEndsIt) {
  SHOW_STAT(app(), run);
  const std::string before = SAVESCREEN(ui());
  // Three waits run out, the function keys between them are dropped, 'x' ends the box, and 'y' is
  // there to show that nothing is read after it.
  TimedKeys keys(cs.t.clock.get(), {0, key::kF10, 0, key::kF2, key::kF9, 0, 'x', 'y'});
  Keyboard keyboard(&keys, cs.t.clock.get());
  ui().keyboard = &keyboard;
  ui().quiet = false;
  int bells = 0;
  ui().bell = [&bells] { ++bells; };
  const int64_t start = cs.t.clock->NowMs();

  EXPECT_TRUE(EOC(app(), run));
  EXPECT_EQ(keys.remaining(), 1u);  // 'x' ended the wait; 'y' is left
  EXPECT_EQ(bells, 3);              // one tone after each step that ran out
  // A dropped key starts a new full step; the time left of the old one is not carried over.
  for (int64_t t : keys.timeouts) EXPECT_EQ(t, 1250);
  EXPECT_EQ(cs.t.clock->NowMs() - start, 3 * 1250);
  EXPECT_EQ(SAVESCREEN(ui()), before);
  // The keyboard is a local object and dies with the test body, while the fixture and its user
  // interface live on, so the pointer has to be put back.
  ui().keyboard = &cs.t.keyboard;
}

TEST_F(ProgressTest, EndOfCheckViewShowsTheScreenForUpToThreeMinutes) {
  SHOW_STAT(app(), run);
  const std::string before = SAVESCREEN(ui());
  TimedKeys keys(cs.t.clock.get(), {'v', 0});
  Keyboard keyboard(&keys, cs.t.clock.get());
  ui().keyboard = &keyboard;
  std::string during;
  // The hook overwrites its copy each time it runs, so what remains belongs to the last wait, the
  // one in which the statistics screen is viewed.
  keyboard.SetIdleHook([&] { during = SAVESCREEN(ui()); });
  EXPECT_TRUE(EOC(app(), run));
  ASSERT_EQ(keys.timeouts.size(), 2u);
  // The first wait is a step of the box and was answered by 'v'; the second is the view, 3 * 60 *
  // 1000 milliseconds.
  EXPECT_EQ(keys.timeouts[1], 180000);
  EXPECT_EQ(during, before);  // the box was gone during the view
  EXPECT_EQ(SAVESCREEN(ui()), before);
  ui().keyboard = &cs.t.keyboard;
}

// The screen print goes to the printer file of TWIN_PRINTER.
class EocPrintTest : public FaultHostBase, public ProgressTest {
 protected:
  EocPrintTest() : ProgressTest(&host) {}
  void SetUp() override {
    ProgressTest::SetUp();
    printer_file = cs.dir / "printer.out";
    host.SetEnv("TWIN_PRINTER", printer_file.string());
    printer = std::make_unique<Printer>(cs.fs.get());
    app().printer = printer.get();
  }
  // The printer is a member of this fixture and is destroyed before the control set in the base,
  // so the application must not keep a pointer to it.
  void TearDown() override { app().printer = nullptr; }

  fs::path printer_file;
  std::unique_ptr<Printer> printer;
};

TEST_F(EocPrintTest, PrintInPlainCharactersWithoutPrinterGraphics) {
  run.opt.OPRN_GRPHI = false;
  SHOW_STAT(app(), run);
  cs.t.keys.Add('P');
  EXPECT_TRUE(EOC(app(), run));
  const std::string out = ReadAll(printer_file);
  ASSERT_FALSE(out.empty());
  EXPECT_NE(out.find("Data file:"), std::string::npos);
  EXPECT_NE(out.find("C:\\DATA\\CUSTOMER.DBF"), std::string::npos);
  EXPECT_EQ(out.find("Finished processing."), std::string::npos);  // the box was taken away
  // 176 to 223 are the shading, line and block characters of the PC character set. The loop
  // variable is unsigned because with a signed char these codes are negative and the test could
  // not fail.
  for (unsigned char ch : out) EXPECT_FALSE(ch >= 176 && ch <= 223) << static_cast<int>(ch);
  EXPECT_NE(out.find('+'), std::string::npos);
  EXPECT_EQ(out.back(), '\f');
  // Plain characters are a setting for this one print and must be switched back, or later jobs on
  // the same printer would lose their box characters.
  EXPECT_FALSE(printer->plain_box_chars());
}

TEST_F(EocPrintTest, PrintWithPrinterGraphicsKeepsTheBoxCharacters) {
  run.opt.OPRN_GRPHI = true;
  SHOW_STAT(app(), run);
  cs.t.keys.Add('p');
  EXPECT_TRUE(EOC(app(), run));
  const std::string out = ReadAll(printer_file);
  EXPECT_NE(out.find('\xC9'), std::string::npos);
  EXPECT_EQ(out.back(), '\f');
}

// Giving up at the printer window cancels only the print: EOC still returns true, and not even an
// empty printer file may be left.
TEST_F(EocPrintTest, PrinterNotReadyAndEscPrintsNothing) {
  host.SetEnv("TWIN_PRINTER_STATUS", "1");
  SHOW_STAT(app(), run);
  const std::string before = SAVESCREEN(ui());
  cs.t.keys.Add('P');
  cs.t.keys.Add(key::kEsc);
  EXPECT_TRUE(EOC(app(), run));
  EXPECT_EQ(cs.Seen("[ PRINTER NOT READY ]"), 1);
  EXPECT_FALSE(fs::exists(printer_file));
  EXPECT_EQ(SAVESCREEN(ui()), before);
}

TEST_F(EocPrintTest, RefusedPrintGoesToTheErrorWindowAndPrinterTxtTakesIt) {
  host.FailOpen(printer_file.string(), EACCES);
  SHOW_STAT(app(), run);
  const std::string before = SAVESCREEN(ui());
  cs.t.keys.Add('P');
  cs.t.keys.Add('P');  // the error window's "PRINTER.TXT"
  EXPECT_TRUE(EOC(app(), run));
  EXPECT_GE(cs.Seen("Printer does not take the statistics screen"), 1);
  // The page that was refused has to arrive here complete, from its first label to the closing
  // form feed, although the printer had already turned it down.
  const std::string out = ReadAll(cs.dir / "PRINTER.TXT");
  EXPECT_NE(out.find("Data file:"), std::string::npos);
  EXPECT_EQ(out.back(), '\f');
  EXPECT_EQ(SAVESCREEN(ui()), before);
}

// A printer file that holds a table is refused with that reason, and is
// not written to.
TEST_F(EocPrintTest, PrinterFileThatIsATableIsRefusedWithItsReason) {
  const std::string table(40, '\x03');
  { std::ofstream(printer_file, std::ios::binary) << table; }
  // Stands in for the real test and goes by the path alone, so the content written above matters
  // only for the comparison at the end, which shows that not a byte was added or lost.
  printer->set_table_test(
      [this](const std::string& path) { return path == printer_file.string(); });
  SHOW_STAT(app(), run);
  cs.t.keys.Add('P');
  cs.t.keys.Add('I');  // "Ignore"
  EXPECT_TRUE(EOC(app(), run));
  EXPECT_EQ(cs.Seen("The printer file holds a dBase table"), 1);
  EXPECT_EQ(ReadAll(printer_file), table);
}

TEST_F(EocPrintTest, RefusedPrintIgnoredLeavesTheScreenWhole) {
  host.FailOpen(printer_file.string(), EACCES);
  SHOW_STAT(app(), run);
  const std::string before = SAVESCREEN(ui());
  cs.t.keys.Add('P');
  cs.t.keys.Add('I');  // "Ignore"
  EXPECT_TRUE(EOC(app(), run));
  EXPECT_EQ(cs.Seen("Printer does not take the statistics screen"), 1);
  // The failure is set for opening the file, so no trace of the printer file may exist; "Ignore"
  // must not try again.
  EXPECT_FALSE(fs::exists(printer_file));
  EXPECT_EQ(cs.t.keys.starved(), 0);
  EXPECT_EQ(SAVESCREEN(ui()), before);
}

TEST_F(EocPrintTest, ScreenPrintRefusedByACommandIsRetriedWhole) {
  // The command fails once, then takes its input.
  const fs::path works = cs.dir / "works";
  // The first run creates the marker, reads all its input and fails; later runs find the marker
  // and append to the output. Reading the input matters: if the command left early, the writer
  // could meet a broken pipe instead of the exit status.
  host.SetEnv("TWIN_PRINTER", "|if [ -e '" + works.string() + "' ]; then cat >> '" +
                                  printer_file.string() + "'; else touch '" + works.string() +
                                  "'; cat > /dev/null; exit 1; fi");
  // The assignment destroys the old printer, so the application's pointer has to be renewed before
  // anything prints.
  printer = std::make_unique<Printer>(cs.fs.get());
  app().printer = printer.get();
  SHOW_STAT(app(), run);
  const std::string before = SAVESCREEN(ui());
  cs.t.keys.Add('P');
  cs.t.keys.Add('R');  // the error window's "Retry"
  EXPECT_TRUE(EOC(app(), run));
  EXPECT_EQ(cs.Seen("The printer command failed with exit status 1"), 1);
  const std::string out = ReadAll(printer_file);
  // The first and last find agree when the text occurs once, but also when it is missing, so the
  // next check is needed as well.
  EXPECT_EQ(out.find("Data file:"), out.rfind("Data file:"));  // once
  EXPECT_NE(out.find("Data file:"), std::string::npos);
  EXPECT_EQ(out.back(), '\f');
  EXPECT_EQ(cs.t.keys.starved(), 0);
  EXPECT_EQ(SAVESCREEN(ui()), before);
}

// --- Progress lines of an unattended run ----------------------------------

struct PhaseCase {
  const char* name;
  int64_t total;
  std::vector<int64_t> done;  // the At calls, in order
  bool finish;                // the phase ends as it should
  std::vector<int> tenths;    // the percentages written, in order
};

class PhaseLinesTest : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(PhaseLinesTest, OneLinePerTenthReachedOnce) {
  const PhaseCase& c = GetParam();
  // A bare application is enough: the progress lines go out through batch_line alone, without a
  // screen or control tables.
  App app;
  std::vector<std::string> lines;
  app.batch_line = [&lines](std::string_view l) { lines.emplace_back(l); };
  {
    // The inner block ends the phase before the lines are compared, so a line written by its
    // destructor would be noticed. A phase left without Finish must write no more.
    PhaseLines phase(app, "checking", c.total);
    for (int64_t d : c.done) phase.At(d);
    if (c.finish) phase.Finish();
  }
  std::vector<std::string> want;
  for (int t : c.tenths) want.push_back("checking " + std::to_string(t) + "%");
  EXPECT_EQ(lines, want);
}

// A tenth counts once done * 100 / total reaches it: 99 of 1000 is 9.9 and writes nothing, 100
// writes 10. Repeated or slightly higher values add no line. With a total of zero, Finish writes
// all ten without dividing by it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhaseLinesTest,
    ::testing::Values(
        PhaseCase{"StepByStep",
                  20,
                  {0, 1, 2, 3, 4, 19, 20},
                  false,
                  {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        // A jump over several tenths writes each of them, in order.
        PhaseCase{"JumpWritesEachTenthPassed", 100, {0, 35, 35, 36}, false, {10, 20, 30}},
        // A tenth lies where the done reach it first: 9 of 9 is 100 %, 8 is 80 %.
        PhaseCase{"SmallTotalRoundsUp", 9, {1, 8}, false, {10, 20, 30, 40, 50, 60, 70, 80}},
        PhaseCase{"StoppedWritesNoMore", 1000, {0, 99, 100, 450}, false, {10, 20, 30, 40}},
        PhaseCase{
            "FinishWritesTheRest", 1000, {250}, true, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        PhaseCase{
            "NothingToDoIsDoneAtOnce", 0, {}, true, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}}),
    [](const ::testing::TestParamInfo<PhaseCase>& info) { return info.param.name; });

// The statistics screen after a refresh, and the end box over it, as whole
// screens (tests/golden), on the fixed clock.
class ProgressGoldenTest : public ProgressTest {
 protected:
  // The screens show the time, so whole-screen comparison needs the fixed clock; under today's
  // clock the stored pictures would differ at each run.
  ProgressGoldenTest() : ProgressTest(nullptr, World::kFixed) {}
};

TEST_F(ProgressGoldenTest, StatisticsScreen) {
  OpenData();
  run.opt.OIGN_CASE = run.opt.ORPT_2_FIL = run.opt.OMARK_EXAC = true;
  run.opt.ORPT_FNAME = "C:\\REPORTS\\DUPES.TXT" + std::string(30, ' ');
  SHOW_STAT(app(), run);
  run.numdone = 250;
  run.counts.exact = 3;
  run.counts.probable = 4;
  run.counts.possible = 5;
  cs.t.clock->Advance((3600 + 2 * 60 + 3) * 1000);
  StatRefresh(app(), run);
  ExpectGoldenScreen("engine/statistics", screen());
}

TEST_F(ProgressGoldenTest, IndexingBox) {
  // Fills the screen around the box beforehand, so the stored picture also shows which cells the
  // box leaves alone.
  cs.t.Pattern();
  IndexingBox box(app(), run.plan.dbfname);
  ExpectGoldenScreen("engine/indexing_box", screen());
  box.Close();
}

TEST_F(ProgressGoldenTest, EndBox) {
  OpenData();
  SHOW_STAT(app(), run);
  cs.screens.clear();
  cs.t.keys.Add('x');
  EXPECT_TRUE(EOC(app(), run));
  ASSERT_EQ(cs.screens.size(), 1u);
  // Uses the screen recorded during the wait, because the box has already been taken away when EOC
  // returns.
  ExpectGoldenScreen("engine/end_box", cs.screens[0]);
}

}  // namespace
}  // namespace twin
