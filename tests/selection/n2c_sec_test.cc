/*
 * Runs the check design screen and its edit dialog with scripted keys, then compares what was on
 * screen at each wait and what ended up in the FLDS_DAT and CONFIG tables. DesignScreen builds the
 * tables and fills in picks and levels; a test queues its keys first, because N2C_SEC and CHK_GET
 * take them while they run and return only when done. LoadCheckDesign turns the picked records
 * into parallel arrays, CHK_GET edits one row of them, and N2C_SEC writes them back on F10.
 * Several tests also compare the screen before and after, since both calls must put back what they
 * covered.
 */
#include "selection/n2c_sec.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/db/workarea.h"
#include "selection/filecheck.h"
#include "session/control_set.h"
#include "support/fault_host.h"
#include "support/forwarding_host.h"
#include "support/golden.h"
#include "support/status_matchers.h"
#include "util/screen_fn.h"

namespace twin {
namespace {

// A data table with its field list over a fresh set of control tables, some
// fields picked (progress level 5).
struct DesignScreen {
  // Declared before cs, whose constructor takes host.get(). Members are built in this order and
  // destroyed in reverse, so the host outlives the session that uses it.
  std::unique_ptr<FaultHost> host = std::make_unique<FaultHost>(DiskHost());
  ControlSet cs;

  explicit DesignScreen(const std::vector<DbfFieldSpec>& fields, World world = World::kToday)
      : cs(true, host.get(), world) {
    host->set_inherit_env(true);
    cs.OpenControlTables();
    const std::string path = cs.MakeData("DATA.DBF", fields, 10);
    EXPECT_TRUE(FILECHECK(cs.app(), path));
    EXPECT_OK(FILL_UP(cs.app(), path));
    cs.app().session.g_level = SetupLevel::kDesigned;
  }

  App& app() { return cs.app(); }
  // Keys and Type append to one queue, so a script is read in the order of the calls, for example
  // Keys, then Type, then Keys again.
  void Keys(std::initializer_list<int> keys) {
    for (int k : keys) cs.t.keys.Add(k);
  }
  void Type(const std::string& text) { cs.t.keys.AddText(text); }

  WorkArea& Fields() { return cs.Area("FLDS_DAT"); }
  WorkArea& Config() { return cs.Area("CONFIG"); }
  double ConfigNumber(const char* field) { return Config().GetField(field).number(); }

  // Picks field n (1-based) with a stored design and counts it.
  void Pick(int n, int start = 0, int len = 0) {
    // The defaults of 0 for start and len stand for a field that is picked but not designed yet;
    // loading then fills in a start of 1 and the default number of checks.
    WorkArea& f = Fields();
    EXPECT_OK(f.GoTo(static_cast<uint32_t>(n)));
    EXPECT_OK(f.PutField("PICKED", Value::Logical(true)));
    EXPECT_OK(f.PutField("CHK_STRT", Value::Number(start)));
    EXPECT_OK(f.PutField("CHK_LEN", Value::Number(len)));
    EXPECT_OK(f.Flush());
    WorkArea& c = Config();
    // The count grows by one on each call whatever PICKED held before, so picking the same field
    // twice makes NBR_PICKED exceed the number of picked records.
    EXPECT_OK(c.PutField("NBR_PICKED", Value::Number(c.GetField("NBR_PICKED").number() + 1)));
    EXPECT_OK(c.Flush());
  }
  // The parameters come in the same order as the values StoredLevels returns, so the arguments of
  // a call here can be compared directly with the list read back.
  void Levels(int exact, int prob_hi, int prob_lo, int poss_hi, int poss_lo, int total) {
    WorkArea& c = Config();
    EXPECT_OK(c.PutField("EXACT_LO", Value::Number(exact)));
    EXPECT_OK(c.PutField("PROB_HI", Value::Number(prob_hi)));
    EXPECT_OK(c.PutField("PROB_LO", Value::Number(prob_lo)));
    EXPECT_OK(c.PutField("POSS_HI", Value::Number(poss_hi)));
    EXPECT_OK(c.PutField("POSS_LO", Value::Number(poss_lo)));
    EXPECT_OK(c.PutField("TOT_CHKS", Value::Number(total)));
    EXPECT_OK(c.Flush());
  }
  std::vector<int> StoredLevels() {
    std::vector<int> v;
    for (const char* f : {"EXACT_LO", "PROB_HI", "PROB_LO", "POSS_HI", "POSS_LO", "TOT_CHKS"})
      v.push_back(static_cast<int>(ConfigNumber(f)));
    return v;
  }

  // The defaulted comparison lets whole vectors of designs be checked with one EXPECT_EQ.
  struct Stored {
    int start, len;
    bool operator==(const Stored&) const = default;
  };
  // Reads each record of FLDS_DAT in table order, picked or not, so index 0 is field 1 and an
  // unpicked field still takes a place. The walk leaves the record pointer at the end of the
  // table, and a failing Skip ends it early with a shorter vector.
  std::vector<Stored> Designs() {
    std::vector<Stored> v;
    WorkArea& f = Fields();
    for (Status st = f.GoTop(); st.ok() && !f.Eof(); st = f.Skip(1)) {
      v.push_back({static_cast<int>(f.GetField("CHK_STRT").number()),
                   static_cast<int>(f.GetField("CHK_LEN").number())});
    }
    return v;
  }

  // The row of a screen seen at a wait.
  static std::string RowOf(const std::string& screen, int row) {
    // A row takes 81 characters in the saved text, 80 columns and one separator, so row 8 starts
    // at 8 * 81 = 648.
    return screen.substr(static_cast<size_t>(row) * 81, 80);
  }
};

// The lengths matter to the totals: an undesigned field gets 4 checks, or its whole length if that
// is less. NAME, CITY and NOTE therefore get 4 each and ST gets 2.
const std::vector<DbfFieldSpec> kPeople = {
    {"NAME", 'C', 12, 0}, {"CITY", 'C', 12, 0}, {"NOTE", 'C', 40, 0}, {"ST", 'C', 2, 0}};

class CheckDesignLevelTest : public ::testing::TestWithParam<int> {};

// At these levels the call must return before its first wait. The queued F10 would store the
// default design if the screen did open, so an unchanged {0, 0} shows that nothing was written,
// and an empty seen shows that no key was waited for.
TEST_P(CheckDesignLevelTest, ReturnsWithoutDrawing) {
  DesignScreen ds(kPeople);
  ds.Pick(1);
  ds.app().session.g_level = static_cast<SetupLevel>(GetParam());
  ds.cs.t.Pattern();
  const std::string before = SAVESCREEN(ds.cs.t.ui);
  ds.Keys({key::kF10});
  N2C_SEC(ds.app());
  EXPECT_EQ(SAVESCREEN(ds.cs.t.ui), before);
  EXPECT_TRUE(ds.cs.seen.empty());
  EXPECT_EQ(ds.Designs()[0], (DesignScreen::Stored{0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Levels, CheckDesignLevelTest, ::testing::Values(1, 2, 8),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

TEST(CheckDesignScreen, NewlyPickedFieldsGetTheDefaultDesign) {
  // NAME is longer than 4 and gets 4 checks, while ZIP has only 3 characters and gets 3. CODE
  // keeps its start of 2, and its end is start + checks - 1 = 2 + 4 - 1 = 5, because the default
  // number of checks depends on the length and not on the start.
  DesignScreen ds({{"NAME", 'C', 12, 0}, {"ZIP", 'C', 3, 0}, {"CODE", 'C', 4, 0}});
  ds.Pick(1);
  ds.Pick(2);
  ds.Pick(3, 2, 0);
  const CheckDesign d = LoadCheckDesign(ds.app());
  ASSERT_EQ(d.nbrpick, 3);
  EXPECT_EQ(d.n2c_array[0], "NAME        \xB3      1 \xB3      4 \xB3      4");
  EXPECT_EQ(d.n2c_array[1], "ZIP         \xB3      1 \xB3      3 \xB3      3");
  // A start that was set is kept; the unset number of checks is the default.
  EXPECT_EQ(d.n2c_array[2], "CODE        \xB3      2 \xB3      5 \xB3      4");
  // The width is fixed: 12 for the name, two columns of 8, a last one of 7 and three dividers, 12
  // + 8 + 8 + 7 + 3 = 38.
  EXPECT_EQ(d.n2c_array[0].size(), 38u);
}

TEST(CheckDesignScreen, ListsOnlyAsManyRowsAsArePicked) {
  DesignScreen ds(kPeople);
  ds.Pick(2, 1, 3);
  ds.Pick(4, 1, 2);
  // The count says three, the table holds two picked fields.
  EXPECT_OK(ds.Config().PutField("NBR_PICKED", Value::Number(3)));
  const CheckDesign d = LoadCheckDesign(ds.app());
  // The records found decide the size of the design, not the stored count of 3, so no empty third
  // row is listed. The total is 3 + 2 = 5.
  EXPECT_EQ(d.nbrpick, 2);
  EXPECT_EQ(d.fldname.size(), 2u);
  EXPECT_EQ(TotalChecks(d), 5);
}

// The mean is rounded to the nearest whole number with halves going up: 10 / 3 gives 3, and 5 / 2
// = 2.5 also gives 3. With no fields both figures are 0, so the mean must not divide by the count
// in that case.
struct AverageCase {
  const char* name;
  std::vector<int> checks;
  int total, average;
};

class CheckTotalsTest : public ::testing::TestWithParam<AverageCase> {};

TEST_P(CheckTotalsTest, TotalAndRoundedMean) {
  CheckDesign d;
  // Only chklen is filled, so neither figure may come to depend on the other parts of a loaded
  // design.
  d.chklen = GetParam().checks;
  EXPECT_EQ(TotalChecks(d), GetParam().total);
  EXPECT_EQ(AverageChecks(d), GetParam().average);
}

INSTANTIATE_TEST_SUITE_P(Totals, CheckTotalsTest,
                         ::testing::Values(AverageCase{"FourFourTwo", {4, 4, 2}, 10, 3},
                                           AverageCase{"HalfRoundsUp", {4, 1}, 5, 3},
                                           AverageCase{"One", {7}, 7, 7},
                                           AverageCase{"None", {}, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Checks the first waiting screen piece by piece, so that a failure names the row that moved.
// Fields 1, 2 and 4 are picked without a design, which gives 4 + 4 + 2 = 10 checks and a mean of
// 10 / 3, shown as 3.
TEST(CheckDesignScreen, ScreenLayoutTotalsAndRestore) {
  DesignScreen ds(kPeople);
  ds.Pick(1);
  ds.Pick(2);
  ds.Pick(4);
  ds.cs.t.Pattern();
  const std::string before = SAVESCREEN(ds.cs.t.ui);
  ds.Keys({key::kEsc});
  N2C_SEC(ds.app());
  EXPECT_EQ(SAVESCREEN(ds.cs.t.ui), before);
  ASSERT_FALSE(ds.cs.seen.empty());
  const std::string& sc = ds.cs.seen[0];
  auto row = [&](int r) { return DesignScreen::RowOf(sc, r); };
  EXPECT_EQ(row(0).substr(4, 72), "\xDA\xC4[ Instructions ]" + std::string(53, '\xC4') + "\xBF");
  EXPECT_EQ(row(1).substr(6, 66),
            "[ENTER] to change check values, [F10] when finished, [ESC] aborts.");
  EXPECT_EQ(row(5).substr(3, 45), "\xC9" + std::string(13, '\xCD') + "\xD1" +
                                      std::string(8, '\xCD') + "\xD1" + std::string(8, '\xCD') +
                                      "\xD1" + std::string(9, '\xCD') + "\xD1\xCD\xBB");
  EXPECT_EQ(row(6).substr(3, 45),
            "\xBA  Field name \xB3  Start \xB3   End  \xB3  Total  \xB3\x18\xBA");
  EXPECT_EQ(row(7).substr(3, 45), "\xC7" + std::string(13, '\xC4') + "\xC5" +
                                      std::string(8, '\xC4') + "\xC5" + std::string(8, '\xC4') +
                                      "\xC5" + std::string(9, '\xC4') + "\xC5\xC4\xB6");
  // List rows lie between the rules on rows 7 and 20, so screen row 8 is the first picked field
  // and row 10 the third. The last column is the scroll bar: its thumb stands beside the first row
  // and the track beside the others.
  EXPECT_EQ(row(8).substr(3, 45),
            "\xBA NAME        \xB3      1 \xB3      4 \xB3      4  \xB3\xDB\xBA");
  EXPECT_EQ(row(10).substr(3, 45),
            "\xBA ST          \xB3      1 \xB3      2 \xB3      2  \xB3\xB2\xBA");
  // Past the last picked field a row is blank across the full 41 columns, without the dividers of
  // a filled row.
  EXPECT_EQ(row(11).substr(3, 45), "\xBA" + std::string(41, ' ') + "\xB3\xB2\xBA");
  EXPECT_EQ(row(20).substr(3, 45), "\xC7" + std::string(13, '\xC4') + "\xC1" +
                                       std::string(8, '\xC4') + "\xC1" + std::string(8, '\xC4') +
                                       "\xC1" + std::string(9, '\xC4') + "\xC5\xC4\xB6");
  EXPECT_EQ(row(21).substr(3, 45), "\xBA" + std::string(41, ' ') + "\xB3\x19\xBA");
  EXPECT_EQ(row(22).substr(3, 45), "\xC8" + std::string(41, '\xCD') + "\xCF\xCD\xBC");
  EXPECT_EQ(row(9).substr(52, 18), "\xD6\xC4\xC4\xC4[ Totals ]\xC4\xC4\xC4\xB7");
  EXPECT_EQ(row(11).substr(55, 13), "Fields: 00003");
  EXPECT_EQ(row(13).substr(52, 18), "\xC7" + std::string(16, '\xC4') + "\xB6");
  EXPECT_EQ(row(14).substr(55, 12), "Checks/Field");
  EXPECT_EQ(row(16).substr(56, 12), "Total: 00010");
  EXPECT_EQ(row(17).substr(54, 14), "Average: 00003");
}

TEST(CheckDesignScreen, ColoursOfTheBoxes) {
  DesignScreen ds(kPeople);
  ds.Pick(1);
  std::string shown;
  // SAVESCREEN has to run while the list is still up, which the idle hook allows. The hook can
  // fire more than once, so the empty test keeps only the first picture.
  ds.cs.t.keyboard.SetIdleHook([&] {
    if (shown.empty()) shown = SAVESCREEN(ds.cs.t.ui);
  });
  ds.Keys({key::kEsc});
  N2C_SEC(ds.app());
  // 25 rows of 80 cells at two bytes a cell, the character and then its attribute, make 4000
  // bytes.
  ASSERT_EQ(shown.size(), 4000u);
  auto attr = [&](int r, int c) {
    // The attribute is the odd byte of a cell, so row 0, column 4 is read at (0 * 80 + 4) * 2 + 1
    // = 9. Going through uint8_t keeps values of 128 and more from turning negative where char is
    // signed.
    return static_cast<int>(static_cast<uint8_t>(shown[static_cast<size_t>(r * 80 + c) * 2 + 1]));
  };
  EXPECT_EQ(attr(0, 4), 112);     // instruction box, INST_BOX
  EXPECT_EQ(attr(1, 6), 0x70);    // its text, INST_COL N/W
  EXPECT_EQ(attr(3, 76), 8);      // its shadow
  EXPECT_EQ(attr(5, 3), 95);      // list box, ACTIVE_BOX
  EXPECT_EQ(attr(6, 6), 0x5F);    // headings, ACTIVE_COL +W/BR
  EXPECT_EQ(attr(9, 46), 0x5F);   // the scroll track
  EXPECT_EQ(attr(8, 46), 0x00);   // the thumb, colour "n"
  EXPECT_EQ(attr(23, 48), 8);     // the list box's shadow
  EXPECT_EQ(attr(9, 52), 48);     // totals box, INFO_BOX
  EXPECT_EQ(attr(16, 63), 0x30);  // the total, INFO_COL N/BG
}

struct DialogCase {
  const char* name;
  int length;  // of the one field designed
  // Keys typed into the dialog: "\r" Enter, " " closes a message; a field
  // is typed again after a refusal by Home ("\x01") and all three columns.
  std::string typed;
  std::vector<std::string> messages;
  int start, checks;  // the row afterwards
};

class CheckDialogTest : public ::testing::TestWithParam<DialogCase> {};

// Calls the dialog directly, without the list around it. The row starts as start 1 with 1 check,
// so a case that ends on those values shows that the old ones were kept. No key may be missing at
// the end, which proves that the script matched the dialog's steps, and a case without messages
// must show neither refusal.
TEST_P(CheckDialogTest, Validations) {
  const DialogCase& c = GetParam();
  DesignScreen ds({{"FIELD", 'C', c.length, 0}, {"OTHER", 'C', 20, 0}});
  ds.Pick(1, 1, 1);
  CheckDesign d = LoadCheckDesign(ds.app());
  // CHK_GET works on the row named by list.element, which counts from 1, while the arrays count
  // from 0; element 1 is therefore chkstrt[0] and chklen[0]. Here it is set by hand because no
  // list has run.
  d.list.element = 1;
  ds.Type(c.typed);
  CHK_GET(ds.app(), d);
  EXPECT_EQ(ds.cs.t.keys.starved(), 0);
  for (const std::string& m : c.messages) EXPECT_GT(ds.cs.Seen(m), 0) << m;
  if (c.messages.empty()) {
    EXPECT_EQ(ds.cs.Seen("Starting point for cheks"), 0);
    EXPECT_EQ(ds.cs.Seen("The number of checks to do"), 0);
  }
  EXPECT_EQ(d.chkstrt[0], c.start);
  EXPECT_EQ(d.chklen[0], c.checks);
}

const char kStartMsg[] = "Starting point for cheks must be >= 1 and < the length of the field";

// A start must be from 1 to length - 1, and the checks from 1 to length - start + 1. With length
// 10 and start 9 that leaves 10 - 9 + 1 = 2, hence the maximum of 000002 and the refusal of 3.
// Filling all three columns of a field moves on without Enter, so a value retyped after Home has
// no "\r" behind it; adding one would answer the next field instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckDialogTest,
    ::testing::Values(
        DialogCase{"LengthTwoStartOneTwoChecks", 2, "1\r2\r", {}, 1, 2},
        DialogCase{"LengthTwoStartTwoRefused",
                   2,
                   "2\r \x01  1"
                   "1\r",
                   {kStartMsg},
                   1,
                   1},
        DialogCase{"LengthTwoThreeChecksRefused",
                   2,
                   "1\r3\r \x01  2",
                   {"The number of checks to do, check", "length, must be >= 1 and <= 2."},
                   1,
                   2},
        DialogCase{"LengthTenStartTenRefusedNineAccepted",
                   10,
                   "10\r \x01  9"
                   "3\r \x01  2",
                   {kStartMsg, "Maximum Checks:  000002", "length, must be >= 1 and <= 2."},
                   9,
                   2},
        // 0 keeps the cursor in the field without a message.
        DialogCase{"ZeroStaysSilently",
                   10,
                   "0\r\x01  3"
                   "0\r\x01  5",
                   {},
                   3,
                   5},
        // Esc after an accepted start keeps it with the old number of
        // checks, which is not checked again.
        DialogCase{"EscKeepsAcceptedStart", 10, "9\r\x1B", {"Maximum Checks:  000002"}, 9, 1},
        // Esc in the start field keeps the start it had.
        DialogCase{"EscInStartKeepsOld", 10, "7\x1B", {}, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckDesignScreen, DialogLayout) {
  DesignScreen ds({{"SURNAME", 'C', 10, 0}});
  // Start 3 in a field of length 10 allows 10 - 3 + 1 = 8 checks, the maximum expected on row 10
  // of the dialog.
  ds.Pick(1, 3, 2);
  CheckDesign d = LoadCheckDesign(ds.app());
  d.list.element = 1;
  ds.cs.t.Pattern();
  const std::string before = SAVESCREEN(ds.cs.t.ui);
  ds.Keys({key::kEsc});
  CHK_GET(ds.app(), d);
  EXPECT_EQ(SAVESCREEN(ds.cs.t.ui), before);
  ASSERT_FALSE(ds.cs.seen.empty());
  const std::string& sc = ds.cs.seen[0];
  auto row = [&](int r) { return DesignScreen::RowOf(sc, r); };
  EXPECT_EQ(row(4).substr(22, 36),
            "\xD6\xC4\xC4\xC4\xC4\xC4\xC4[ Check Designations ]" + std::string(6, '\xC4') + "\xB7");
  EXPECT_EQ(row(6).substr(29, 20), "Field Name:  SURNAME");
  EXPECT_EQ(row(8).substr(27, 21), "Field Length:  000010");
  EXPECT_EQ(row(10).substr(25, 23), "Maximum Checks:  000008");
  EXPECT_EQ(row(12).substr(22, 36), "\xC7" + std::string(34, '\xC4') + "\xB6");
  EXPECT_EQ(row(14).substr(32, 23), "Start Checking At:    3");
  EXPECT_EQ(row(16).substr(27, 28), "Number of Checks to do:    2");
}

TEST(CheckDesignScreen, FieldOfLengthOneCannotBeDesigned) {
  // A field of length 1 has no start that is below its length, so the dialog must not open for it.
  // NAME is picked as well to bring the total to 1 + 4 = 5, since F10 does not store fewer than 4
  // checks.
  DesignScreen ds({{"FLAG", 'C', 1, 0}, {"NAME", 'C', 20, 0}});
  ds.Pick(1);
  ds.Pick(2);
  // Enter on FLAG: the message; a key closes it; F10 stores.
  ds.Keys({key::kEnter, ' ', key::kF10});
  N2C_SEC(ds.app());
  EXPECT_EQ(ds.cs.Seen("Cannot change check start and check length of a field"), 1);
  EXPECT_EQ(ds.cs.Seen("whose length is only 1."), 1);
  EXPECT_EQ(ds.cs.Seen("[ Check Designations ]"), 0);
  EXPECT_EQ(ds.Designs(), (std::vector<DesignScreen::Stored>{{1, 1}, {1, 4}}));
}

TEST(CheckDesignScreen, F10StoresTheRowsAndResetsTheLevels) {
  DesignScreen ds(kPeople);
  ds.Pick(1);
  ds.Pick(3, 5, 9);
  ds.Pick(4);
  ds.Levels(20, 15, 12, 11, 3, 99);
  // Row 2 (NOTE) gets start 3 and 6 checks.
  ds.Keys({key::kDown, key::kEnter});
  ds.Type("3\r6\r");
  ds.Keys({key::kF10});
  N2C_SEC(ds.app());
  EXPECT_EQ(ds.app().keyboard().LastKey(), key::kF10);
  // CITY is not picked, so it is not listed and its record keeps {0, 0}. The row below NAME is
  // therefore NOTE, and the edited values must land in its record 3, not in record 2.
  EXPECT_EQ(ds.Designs(), (std::vector<DesignScreen::Stored>{{1, 4}, {0, 0}, {3, 6}, {1, 2}}));
  // The levels are derived from the new total of 4 + 6 + 2 = 12: exact is the total, both probable
  // levels are one less and both possible levels two less. Nothing of the earlier 20, 15, 12, 11,
  // 3 survives.
  EXPECT_EQ(ds.StoredLevels(), (std::vector<int>{12, 11, 11, 10, 10, 12}));
  EXPECT_GT(ds.cs.Seen("NOTE        \xB3      3 \xB3      8 \xB3      6"), 0);
  EXPECT_GT(ds.cs.Seen("Total: 00012"), 0);
  EXPECT_FALSE(ds.Fields().Hot());
  EXPECT_FALSE(ds.Config().Hot());
  EXPECT_EQ(ds.Config().RecNo(), 2u);
  // Storing a design leaves the progress level as it was.
  EXPECT_EQ(ds.app().session.g_level, SetupLevel::kDesigned);
}

TEST(CheckDesignScreen, F10WithoutChangeStillResetsTheLevels) {
  DesignScreen ds(kPeople);
  ds.Pick(1, 2, 3);
  ds.Pick(2, 1, 4);
  ds.Levels(6, 5, 4, 3, 1, 7);
  ds.Keys({key::kF10});
  N2C_SEC(ds.app());
  // The total is 3 + 4 = 7, so the levels become 7, 6, 6, 5, 5 although no row was edited. Any
  // levels set by hand before F10 are lost.
  EXPECT_EQ(ds.StoredLevels(), (std::vector<int>{7, 6, 6, 5, 5, 7}));
  EXPECT_EQ(ds.Designs()[0], (DesignScreen::Stored{2, 3}));
}

TEST(CheckDesignScreen, EscDropsEveryChange) {
  DesignScreen ds(kPeople);
  ds.Pick(1, 1, 4);
  ds.Pick(2, 1, 4);
  ds.Levels(8, 7, 7, 6, 6, 8);
  // The dialog accepts start 5 with 2 checks, but that changes only the loaded design. The new
  // total of 2 + 4 = 6 would be enough to store, so it is the Esc alone that keeps the tables as
  // they were.
  ds.Keys({key::kEnter});
  ds.Type("5\r2\r");
  ds.Keys({key::kEsc});
  N2C_SEC(ds.app());
  EXPECT_EQ(ds.app().keyboard().LastKey(), key::kEsc);
  EXPECT_EQ(ds.Designs()[0], (DesignScreen::Stored{1, 4}));
  EXPECT_EQ(ds.StoredLevels(), (std::vector<int>{8, 7, 7, 6, 6, 8}));
}

TEST(CheckDesignScreen, EndBeyondTheFieldIsStoredAsShown) {
  // The only field keeps 4 checks, exactly the minimum total, so F10 can finish here.
  DesignScreen ds({{"CODE", 'C', 10, 0}});
  ds.Pick(1, 1, 4);
  // Start 9 accepted, then Esc: 4 checks stay, the end shows 12.
  ds.Keys({key::kEnter});
  ds.Type("9\r\x1B");
  ds.Keys({key::kF10});
  N2C_SEC(ds.app());
  EXPECT_GT(ds.cs.Seen("CODE        \xB3      9 \xB3     12 \xB3      4"), 0);
  EXPECT_EQ(ds.Designs()[0], (DesignScreen::Stored{9, 4}));
}

TEST(CheckDesignScreen, TotalBelowFourBringsTheListBack) {
  DesignScreen ds(kPeople);
  // 1 + 2 = 3 checks are too few, yet both fields are long enough to reach 4, so neither F10 nor
  // Esc may leave the list. After the edit the total is 2 + 2 = 4 and the same Esc gets out.
  ds.Pick(1, 1, 1);
  ds.Pick(2, 1, 2);
  ds.Levels(3, 2, 2, 1, 1, 3);
  // F10 and Esc with 3 checks: the list again. Then NAME gets 2 checks.
  ds.Keys({key::kF10, key::kEsc, key::kEnter});
  ds.Type("1\r2\r");
  ds.Keys({key::kEsc});
  N2C_SEC(ds.app());
  EXPECT_EQ(ds.cs.t.keys.starved(), 0);
  // In this case the list returns without a word; the message belongs to fields that cannot reach
  // 4 at all, as in the next test.
  EXPECT_EQ(ds.cs.Seen("fewer than 4 checks"), 0);
  // Left with Esc at last: nothing stored.
  EXPECT_EQ(ds.Designs()[0], (DesignScreen::Stored{1, 1}));
  EXPECT_EQ(ds.StoredLevels(), (std::vector<int>{3, 2, 2, 1, 1, 3}));
}

TEST(CheckDesignScreen, FieldsTooShortForFourChecksCanBeLeftWithEsc) {
  // Only ZIP is picked, and its 3 characters allow 3 checks at most. Holding the user until the
  // total is 4 would never end, so here Esc must work even though the total is too low.
  DesignScreen ds({{"ZIP", 'C', 3, 0}, {"NAME", 'C', 20, 0}});
  ds.Pick(1);
  ds.Levels(3, 2, 2, 1, 1, 3);
  // F10 cannot finish and says why; Esc leaves without storing.
  ds.Keys({key::kF10, ' ', key::kEsc});
  N2C_SEC(ds.app());
  EXPECT_EQ(ds.cs.t.keys.starved(), 0);
  EXPECT_EQ(ds.cs.Seen("The picked fields give fewer than 4 checks in all."), 1);
  EXPECT_EQ(ds.app().keyboard().LastKey(), key::kEsc);
  EXPECT_EQ(ds.Designs()[0], (DesignScreen::Stored{0, 0}));
}

TEST(CheckDesignScreen, NoPickedFieldSaysSoAndCountsAsEsc) {
  DesignScreen ds(kPeople);
  ds.Keys({' '});
  N2C_SEC(ds.app());
  EXPECT_EQ(ds.cs.Seen("No fields are picked for checking."), 1);
  // The key pressed was a space, so the Esc read here was set by the screen itself. A caller that
  // looks at LastKey then treats an empty selection like an abort.
  EXPECT_EQ(ds.app().keyboard().LastKey(), key::kEsc);
}

TEST(CheckDesignScreen, FailedWriteGoesToTheErrorWindow) {
  DesignScreen ds(kPeople);
  ds.Pick(1);
  ds.Pick(2);
  // Set only after the Pick calls, whose own flushes have to succeed. The two default designs give
  // 8 checks, so F10 gets as far as the write that fails, and 'B' answers the error window.
  ds.host->FailWritesAfter(0);
  ds.Keys({key::kF10, 'B'});
  ds.cs.t.Pattern();
  const std::string before = SAVESCREEN(ds.cs.t.ui);
  N2C_SEC(ds.app());
  ds.host->FailWritesAfter(-1);
  EXPECT_GT(ds.cs.Seen("Retry"), 0);
  // Reported as abandoned, so that automatic mode stops.
  EXPECT_EQ(ds.app().keyboard().LastKey(), key::kEsc);
  EXPECT_EQ(SAVESCREEN(ds.cs.t.ui), before);
}

// The whole screen at its first wait, over the pattern (tests/golden).
TEST(CheckDesignGolden, WholeScreen) {
  // The comparison covers the whole screen, so it uses World::kFixed in place of the default
  // kToday.
  DesignScreen ds(kPeople, World::kFixed);
  ds.Pick(1);
  ds.Pick(2);
  ds.Pick(4);
  ds.cs.t.Pattern();
  ds.Keys({key::kEsc});
  N2C_SEC(ds.app());
  ASSERT_FALSE(ds.cs.screens.empty());
  ExpectGoldenScreen("selection/n2c_sec", ds.cs.screens[0]);
}

TEST(CheckDesignGolden, Dialog) {
  DesignScreen ds({{"SURNAME", 'C', 10, 0}}, World::kFixed);
  ds.Pick(1, 3, 2);
  auto design = LoadCheckDesign(ds.app());
  design.list.element = 1;
  // The pattern is laid down before the call, so the golden screen also shows which cells the
  // dialog leaves uncovered.
  ds.cs.t.Pattern();
  ds.Keys({key::kEsc});
  CHK_GET(ds.app(), design);
  ASSERT_FALSE(ds.cs.screens.empty());
  ExpectGoldenScreen("selection/chk_get", ds.cs.screens[0]);
}

}  // namespace
}  // namespace twin
