/*
 * Drives the field selection screen through scripted keystrokes and checks what it draws, what it
 * stores in FLDS_DAT and CONFIG, and which progress level it leaves behind. A fixture builds real
 * control tables and a data file, queues keys, runs FLD_SEC to its end, and the test then reads
 * the recorded screens and the tables. Keys must be queued, and faults or free space set, before
 * FLD_SEC is called, because the call returns when the dialogue is over. A few tests call the
 * helpers for size, key overhead, picks and free space directly. Levels appear both as enum names
 * and as numbers: 2 is kFileChosen, 5 is kDesigned and 8 is kDriveChange.
 */
#include "selection/fld_sec.h"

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

// A data table chosen and its field list built (progress level 2), over a
// fresh set of control tables. The host can be replaced to fake the free
// space of the drive or a failing write.
struct FieldScreen {
  // Declared before cs because the constructor hands host.get() to it: members are built in
  // declaration order and destroyed in reverse, so the host exists before the control set and
  // outlives it. Swapping the two would pass a pointer that is not yet set.
  std::unique_ptr<FaultHost> host = std::make_unique<FaultHost>(DiskHost());
  ControlSet cs;

  // The steps depend on each other: the control tables are opened first, then the data file is
  // made and checked, and FILL_UP turns its fields into FLDS_DAT rows. All of this runs on the
  // unaltered host, so faults are to be set after construction.
  explicit FieldScreen(const std::vector<DbfFieldSpec>& fields, uint32_t records = 10,
                       World world = World::kToday)
      : cs(true, host.get(), world) {
    host->set_inherit_env(true);
    cs.OpenControlTables();
    const std::string path = cs.MakeData("DATA.DBF", fields, records);
    EXPECT_TRUE(FILECHECK(cs.app(), path));
    EXPECT_OK(FILL_UP(cs.app(), path));
    // Set by hand, since the tests start at the field screen without walking through the earlier
    // ones. At level 1 or 8 FLD_SEC would return without showing anything.
    cs.app().session.g_level = SetupLevel::kFileChosen;
  }

  App& app() { return cs.app(); }
  void Keys(std::initializer_list<int> keys) {
    for (int k : keys) cs.t.keys.Add(k);
  }

  WorkArea& Fields() { return cs.Area("FLDS_DAT"); }
  WorkArea& Config() { return cs.Area("CONFIG"); }
  // Reads whatever record CONFIG stands on and does no positioning of its own, so the result
  // depends on where the code under test left the table.
  double ConfigNumber(const char* field) { return Config().GetField(field).number(); }

  struct Stored {
    bool picked;
    int start, len;
    bool operator==(const Stored&) const = default;
  };
  // Walks FLDS_DAT from the top in record order, so index 0 is field 1. The walk moves the table's
  // record pointer to the end, and a failing GoTop or Skip ends it early with fewer rows, which a
  // comparison with a full list would show.
  std::vector<Stored> Rows() {
    std::vector<Stored> rows;
    WorkArea& f = Fields();
    for (Status st = f.GoTop(); st.ok() && !f.Eof(); st = f.Skip(1)) {
      rows.push_back({f.GetField("PICKED").logical(),
                      static_cast<int>(f.GetField("CHK_STRT").number()),
                      static_cast<int>(f.GetField("CHK_LEN").number())});
    }
    return rows;
  }
  // Gives field n (1-based) a stored design, as an earlier visit would have.
  void Design(int n, bool picked, int start, int len) {
    WorkArea& f = Fields();
    EXPECT_OK(f.GoTo(static_cast<uint32_t>(n)));
    EXPECT_OK(f.PutField("PICKED", Value::Logical(picked)));
    EXPECT_OK(f.PutField("CHK_STRT", Value::Number(start)));
    EXPECT_OK(f.PutField("CHK_LEN", Value::Number(len)));
    EXPECT_OK(f.Flush());
  }

  std::string ScreenRow(int r) const { return cs.t.screen.RowText(r); }
  // Row and column count from 0, and one screen cell is one byte of the row text, so a column
  // number can serve directly as a string offset.
  std::string Cells(int r, int c, int n) const { return ScreenRow(r).substr(c, n); }
};

const std::vector<DbfFieldSpec> kThree = {
    {"CODE", 'C', 2, 0}, {"CITY", 'C', 10, 0}, {"NAME", 'C', 30, 0}};

// Ten fields of type L with ten-letter names: each pick adds 14 + 10 to the
// expression estimate, so the tenth pick takes it from 241 to 265.
std::vector<DbfFieldSpec> LongNames(int n) {
  std::vector<DbfFieldSpec> f;
  for (int i = 0; i < n; ++i) {
    std::string name = "FLAGNUMB_" + std::string(1, static_cast<char>('A' + i));
    f.push_back({name, 'L', 1, 0});
  }
  return f;
}

// This is what a picked field adds to the expression estimate besides its name. The estimate
// starts at 25, so a numeric AMOUNT gives 25 + 6 + 6 = 37. An unlisted type such as "M", or an
// empty one, adds 0.
TEST(KeyOverhead, ByFieldType) {
  EXPECT_EQ(KeyOverhead("C"), 1);
  EXPECT_EQ(KeyOverhead("D"), 7);
  EXPECT_EQ(KeyOverhead("N"), 6);
  EXPECT_EQ(KeyOverhead("L"), 14);
  EXPECT_EQ(KeyOverhead("M"), 0);
  EXPECT_EQ(KeyOverhead(""), 0);
}

// The name becomes part of the generated test's name, so it must be unique within the suite and
// made of letters and digits. The key length is signed so that a negative width can be tried too.
struct SizeCase {
  const char* name;
  uint32_t records;
  int keylen;
  int64_t kilobytes;
};

class IndexSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(IndexSizeTest, Estimate) {
  const SizeCase& c = GetParam();
  EXPECT_EQ(IndexKilobytes(c.records, c.keylen), c.kilobytes);
}

// The expected values follow 2 + INT(records / KAVG), with KAVG being 1.5 times KMIN. Ten records
// at KAVG 13.5 give 2 + 0 = 2, ten thousand give 2 + INT(740.7) = 742, and 7500 at KAVG 75 give
// 102.
INSTANTIATE_TEST_SUITE_P(Sizes, IndexSizeTest,
                         ::testing::Values(
                             // KMIN 9, KMAX 18, KAVG 13.5.
                             SizeCase{"TenRecordsKey40", 10, 40, 2},
                             SizeCase{"TenThousandKey40", 10000, 40, 742},
                             SizeCase{"NoRecords", 0, 40, 2},
                             // KMIN 50, KAVG 75.
                             SizeCase{"EmptyKey", 7500, 0, 102},
                             // KMIN 1 at 330 characters: KAVG 1.5.
                             SizeCase{"LongestKeyOfTheFormula", 3000, 330, 2002},
                             // From 331 characters the fewest keys per page is taken as 1 ...
                             SizeCase{"KeyOf331", 3000, 331, 2002},
                             // ... until the keys' bytes with the same slack give more:
                             // 3000 * 1010 * 1.5 / 1020 = 4455.9.
                             SizeCase{"KeyOf1000", 3000, 1000, 4457},
                             // A width read from a damaged field list counts as no key at all.
                             SizeCase{"NegativeKey", 7500, -40, 102}),
                         [](const auto& info) { return std::string(info.param.name); });

// Steps through key lengths one at a time to cover the places where the estimate changes its
// method, notably from 330 to 331 and further up where the byte count takes over. A drop at such a
// seam would make a longer key appear to need less room.
TEST(IndexSize, LongerKeysNeverNeedLess) {
  int64_t before = 0;
  for (int k = 0; k <= 2000; ++k) {
    const int64_t now = IndexKilobytes(100000, k);
    EXPECT_GE(now, before) << "key length " << k;
    before = now;
  }
}

class FieldSelectionLevelTest : public ::testing::TestWithParam<int> {};

TEST_P(FieldSelectionLevelTest, ShowsNothingAndChangesNothing) {
  FieldScreen fs(kThree);
  // A design that differs from both an empty row and the default, so that a reset or a fresh
  // default would show up in the final comparison.
  fs.Design(3, true, 2, 5);
  fs.app().session.g_level = static_cast<SetupLevel>(GetParam());
  // Fills the screen with a known picture first; on a blank screen, drawing blanks or clearing an
  // area could go unnoticed.
  fs.cs.t.Pattern();
  const std::string before = SAVESCREEN(fs.cs.t.ui);
  fs.Keys({key::kEnter, key::kF10});
  FLD_SEC(fs.app());
  EXPECT_EQ(SAVESCREEN(fs.cs.t.ui), before);
  EXPECT_TRUE(fs.cs.seen.empty());
  EXPECT_EQ(fs.app().session.g_level, static_cast<SetupLevel>(GetParam()));
  EXPECT_EQ(fs.Rows()[2], (FieldScreen::Stored{true, 2, 5}));
}

// One level before a file is chosen and the one set when the drive lacks room. The second means
// that after such a refusal the screen stays shut until something else changes the level.
INSTANTIATE_TEST_SUITE_P(Levels, FieldSelectionLevelTest, ::testing::Values(1, 8),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

TEST(FieldSelection, ScreenLayoutAndRestore) {
  FieldScreen fs(kThree);
  fs.cs.t.Pattern();
  const std::string before = SAVESCREEN(fs.cs.t.ui);
  fs.Keys({key::kEsc});
  FLD_SEC(fs.app());
  EXPECT_EQ(SAVESCREEN(fs.cs.t.ui), before);
  ASSERT_FALSE(fs.cs.seen.empty());
  // The screen while the list waited for its first key.
  std::vector<std::string> rows;
  // A recorded screen is one string with a newline after each row, so the loop collects the pieces
  // up to each newline. The checks on row count and on an empty record list are ASSERTs, because
  // the lines after them index into the vectors.
  for (size_t p = 0, q; (q = fs.cs.seen[0].find('\n', p)) != std::string::npos; p = q + 1)
    rows.push_back(fs.cs.seen[0].substr(p, q - p));
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0].substr(5, 69), "\xDA\xC4[ Instructions ]" + std::string(50, '\xC4') + "\xBF");
  EXPECT_EQ(rows[1].substr(7, 63),
            "[ENTER] to select/de-select, [F10] when finished, [ESC] aborts.");
  // The frames are code page 437 characters. The list box is 30 cells wide: a border, 26 for the
  // names, a divider, one for the scroll bar and a border. In the bar column DB is the thumb, B2
  // the track, and 18 and 19 the arrows.
  EXPECT_EQ(rows[4].substr(12, 30), "\xC9" + std::string(26, '\xCD') + "\xD1\xCD\xBB");
  EXPECT_EQ(rows[5].substr(12, 30), "\xBA Field Names" + std::string(14, ' ') + "\xB3\x18\xBA");
  EXPECT_EQ(rows[6].substr(12, 30), "\xC7" + std::string(26, '\xC4') + "\xC5\xC4\xB6");
  EXPECT_EQ(rows[7].substr(12, 30), "\xBA CODE" + std::string(21, ' ') + "\xB3\xDB\xBA");
  EXPECT_EQ(rows[8].substr(12, 30), "\xBA CITY" + std::string(21, ' ') + "\xB3\xB2\xBA");
  EXPECT_EQ(rows[10].substr(12, 30), "\xBA" + std::string(26, ' ') + "\xB3\xB2\xBA");
  EXPECT_EQ(rows[16].substr(12, 30), "\xC7" + std::string(26, '\xC4') + "\xC5\xC4\xB6");
  EXPECT_EQ(rows[17].substr(12, 30), "\xBA" + std::string(26, ' ') + "\xB3\x19\xBA");
  EXPECT_EQ(rows[18].substr(12, 30), "\xC8" + std::string(26, '\xCD') + "\xCF\xCD\xBC");
  EXPECT_EQ(rows[5].substr(45, 26),
            "\xD6\xC4\xC4\xC4\xC4\xC4[ Statistics ]\xC4\xC4\xC4\xC4\xC4\xB7");
  EXPECT_EQ(rows[7].substr(51, 13), "Index Lengths");
  EXPECT_EQ(rows[8].substr(45, 26), "\xC7" + std::string(24, '\xC4') + "\xB6");
  EXPECT_EQ(rows[10].substr(48, 18), "Expression: 000025");
  EXPECT_EQ(rows[12].substr(49, 17), "Check Key: 000000");
  // The literal is split because a hex escape takes in as many hex digits as follow: written in
  // one piece, the F of "Field" would be read as part of the C4 escape.
  EXPECT_EQ(rows[21].substr(1, 13),
            "\xD6\xC4"
            "Field List\xC4");
  EXPECT_EQ(rows[22].substr(2, 76), std::string(76, ' '));
}

TEST(FieldSelection, ColoursOfTheBoxes) {
  FieldScreen fs(kThree);
  std::string shown;
  // Runs while the program waits for a key and keeps the first picture alone. It has to be taken
  // here, since FLD_SEC puts the old screen back before it returns.
  fs.cs.t.keyboard.SetIdleHook([&] {
    if (shown.empty()) shown = SAVESCREEN(fs.cs.t.ui);
  });
  fs.Keys({key::kEsc});
  FLD_SEC(fs.app());
  ASSERT_EQ(shown.size(), 4000u);
  // A saved screen holds two bytes per cell, the character and then its attribute: 25 * 80 * 2 =
  // 4000. The attribute of row 5, column 45 is therefore at (5 * 80 + 45) * 2 + 1 = 891. The high
  // half of the byte is the background and the low half the foreground.
  auto attr = [&](int r, int c) {
    return static_cast<int>(static_cast<uint8_t>(shown[static_cast<size_t>(r * 80 + c) * 2 + 1]));
  };
  EXPECT_EQ(attr(0, 5), 112);     // instruction box, INST_BOX
  EXPECT_EQ(attr(1, 7), 0x70);    // its text, INST_COL N/W
  EXPECT_EQ(attr(1, 74), 8);      // its shadow on the right
  EXPECT_EQ(attr(3, 74), 8);      // and below
  EXPECT_EQ(attr(5, 45), 48);     // statistics box, INFO_BOX
  EXPECT_EQ(attr(10, 60), 0x30);  // a length, INFO_COL N/BG
  EXPECT_EQ(attr(4, 12), 95);     // list box, ACTIVE_BOX
  EXPECT_EQ(attr(5, 14), 0x5F);   // its heading, ACTIVE_COL +W/BR
  EXPECT_EQ(attr(8, 40), 0x5F);   // the scroll track
  EXPECT_EQ(attr(7, 40), 0x00);   // the thumb, colour "n"
}

struct LengthCase {
  const char* name;
  DbfFieldSpec field;
  const char* expression;
  const char* key;
};

// Picks the second of two fields, so that a length taken from the first line instead of the marked
// one would be wrong. The estimates are 25 plus the type's overhead plus the name length, as in 25
// + 7 + 4 = 36 for BORN; the key is the plain field width.
class ShownLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(ShownLengthTest, OnePickedField) {
  const LengthCase& c = GetParam();
  FieldScreen fs({{"OTHER", 'C', 5, 0}, c.field});
  fs.Keys({key::kDown, key::kEnter, key::kEsc});
  FLD_SEC(fs.app());
  // The last recorded wait is the one after the pick, when the totals, the check mark and the
  // field list have been redrawn.
  const std::string& last = fs.cs.seen.back();
  EXPECT_NE(last.find(std::string("Expression: ") + c.expression), std::string::npos) << last;
  EXPECT_NE(last.find(std::string("Check Key: ") + c.key), std::string::npos);
  EXPECT_NE(last.find(" \xFB " + c.field.name), std::string::npos);
  EXPECT_NE(last.find(c.field.name + ", "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Types, ShownLengthTest,
    ::testing::Values(LengthCase{"Character", {"NAME", 'C', 30, 0}, "000030", "000030"},
                      LengthCase{"Date", {"BORN", 'D', 8, 0}, "000036", "000008"},
                      LengthCase{"Number", {"AMOUNT", 'N', 9, 2}, "000037", "000009"},
                      LengthCase{"Logical", {"ACTIVE", 'L', 1, 0}, "000045", "000001"}),
    [](const auto& info) { return std::string(info.param.name); });

// The list has nine lines for names, rows 7 to 15 between its two rules, so nine fields fit
// exactly and the tenth is the first that needs scrolling.
TEST(FieldSelection, MoreHintOnlyAboveNineFields) {
  for (int n : {9, 10}) {
    FieldScreen fs(LongNames(n));
    fs.Keys({key::kEsc});
    FLD_SEC(fs.app());
    EXPECT_EQ(fs.cs.Seen("More..") > 0, n > 9) << n;
  }
}

TEST(FieldSelection, StoresDefaultDesignAndLevels) {
  FieldScreen fs(
      {{"CODE", 'C', 2, 0}, {"CITY", 'C', 10, 0}, {"ZIP", 'C', 5, 0}, {"NAME", 'C', 30, 0}});
  // A field that is not picked keeps the design it had; a picked one that
  // was designed before gets the default again.
  fs.Design(3, false, 2, 3);
  fs.Design(4, true, 5, 9);
  EXPECT_OK(fs.Config().PutField("NBR_PICKED", Value::Number(1)));
  // NAME is shown marked; pick CODE and CITY as well.
  fs.Keys({key::kEnter, key::kDown, key::kEnter, key::kF10});
  FLD_SEC(fs.app());
  EXPECT_EQ(fs.app().session.g_level, SetupLevel::kDesigned);
  // A default design starts at position 1 and takes four characters, or the whole field when it is
  // shorter: CODE, 2 wide, gets 2, while CITY and NAME get 4.
  EXPECT_EQ(fs.Rows(), (std::vector<FieldScreen::Stored>{
                           {true, 1, 2}, {true, 1, 4}, {false, 2, 3}, {true, 1, 4}}));
  // The total is the sum of the picked lengths, 2 + 4 + 4 = 10; ZIP's leftover 3 does not count.
  // The probable and possible levels then follow one and two below it.
  EXPECT_EQ(fs.ConfigNumber("TOT_CHKS"), 10);
  EXPECT_EQ(fs.ConfigNumber("EXACT_LO"), 10);
  EXPECT_EQ(fs.ConfigNumber("PROB_HI"), 9);
  EXPECT_EQ(fs.ConfigNumber("PROB_LO"), 9);
  EXPECT_EQ(fs.ConfigNumber("POSS_HI"), 8);
  EXPECT_EQ(fs.ConfigNumber("POSS_LO"), 8);
  EXPECT_EQ(fs.ConfigNumber("NBR_PICKED"), 3);
  EXPECT_EQ(fs.Config().RecNo(), 2u);
  // Nothing left unwritten in either table.
  EXPECT_FALSE(fs.Fields().Hot());
  EXPECT_FALSE(fs.Config().Hot());
}

struct NothingCase {
  const char* name;
  std::vector<int> keys;
};

// Toggles live in memory until F10 accepts them, so both ways out must leave the rows and counters
// as they were. The level still falls from kDesigned to kFileChosen, even though the old design
// remains in the tables.
class NothingStoredTest : public ::testing::TestWithParam<NothingCase> {};

TEST_P(NothingStoredTest, KeepsTheStoredPicksAndSetsLevelTwo) {
  FieldScreen fs(kThree);
  fs.Design(2, true, 3, 2);
  EXPECT_OK(fs.Config().PutField("NBR_PICKED", Value::Number(1)));
  EXPECT_OK(fs.Config().PutField("TOT_CHKS", Value::Number(2)));
  fs.app().session.g_level = SetupLevel::kDesigned;
  for (int k : GetParam().keys) fs.cs.t.keys.Add(k);
  FLD_SEC(fs.app());
  EXPECT_EQ(fs.app().session.g_level, SetupLevel::kFileChosen);
  EXPECT_EQ(fs.Rows(),
            (std::vector<FieldScreen::Stored>{{false, 0, 0}, {true, 3, 2}, {false, 0, 0}}));
  EXPECT_EQ(fs.ConfigNumber("NBR_PICKED"), 1);
  EXPECT_EQ(fs.ConfigNumber("TOT_CHKS"), 2);
}

INSTANTIATE_TEST_SUITE_P(Ways, NothingStoredTest,
                         ::testing::Values(
                             // Picks CODE, then leaves with Esc.
                             NothingCase{"EscAfterPicking", {key::kEnter, key::kEsc}},
                             // Unpicks CITY, so that nothing is picked, then F10.
                             NothingCase{"F10WithNothingPicked",
                                         {key::kDown, key::kEnter, key::kF10}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FieldSelection, LetterJumpSkipsPickedFields) {
  FieldScreen fs({{"NAME", 'C', 10, 0}, {"CITY", 'C', 10, 0}, {"NOTE", 'C', 10, 0}});
  // NAME is picked by Enter; "N" then finds NOTE, not the marked NAME line,
  // and a second "N" finds nothing else, so Enter picks NOTE once.
  fs.Keys({key::kEnter, 'n', 'N', key::kEnter, key::kF10});
  FLD_SEC(fs.app());
  EXPECT_EQ(fs.app().session.g_level, SetupLevel::kDesigned);
  EXPECT_EQ(fs.Rows(),
            (std::vector<FieldScreen::Stored>{{true, 1, 4}, {false, 0, 0}, {true, 1, 4}}));
}

TEST(FieldSelection, ExpressionTooLongIsRefusedUntilFieldsAreUnmarked) {
  FieldScreen fs(LongNames(10));
  for (int i = 0; i < 9; ++i) fs.Keys({key::kEnter, key::kDown});
  fs.Keys({key::kEnter, ' ',  // the tenth pick: warned, the pick stays
           key::kF10, ' ',    // refused
           key::kEnter,       // the list opens on its first line again: unmarked
           key::kF10});
  FLD_SEC(fs.app());
  EXPECT_EQ(fs.cs.Seen("deselect enough fields to bring it below 256."), 1);
  const int refused = fs.cs.FirstSeen("one or two fields to make EXPR less than or equal to 256.");
  ASSERT_GE(refused, 0);
  EXPECT_GT(fs.cs.Seen("Expression: 000265"), 0);
  EXPECT_EQ(fs.cs.Seen("Your index expression is too long, you must DE-Select"), 1);
  EXPECT_EQ(fs.app().session.g_level, SetupLevel::kDesigned);
  // Unmarking the first line takes the estimate from 265 back to 241, so the second F10 is
  // accepted. The fields are one character wide, hence nine picks also make nine check characters.
  EXPECT_EQ(fs.ConfigNumber("NBR_PICKED"), 9);
  EXPECT_EQ(fs.ConfigNumber("TOT_CHKS"), 9);
  EXPECT_FALSE(fs.Rows()[0].picked);
  EXPECT_TRUE(fs.Rows()[9].picked);
}

struct KeyLimitCase {
  const char* name;
  int second_width;  // the first field is 120 wide
  std::vector<int> keys;
  bool asked;
  int level;
};

class KeyLimitTest : public ::testing::TestWithParam<KeyLimitCase> {};

TEST_P(KeyLimitTest, AsksAboveTheLimit) {
  const KeyLimitCase& c = GetParam();
  FieldScreen fs({{"LONGA", 'C', 120, 0}, {"LONGB", 'C', c.second_width, 0}});
  fs.Keys({key::kEnter, key::kDown, key::kEnter});
  for (int k : c.keys) fs.cs.t.keys.Add(k);
  FLD_SEC(fs.app());
  EXPECT_EQ(fs.cs.Seen("Your index key is greater than 225.  Try it anyway?") > 0, c.asked);
  EXPECT_EQ(fs.app().session.g_level, static_cast<SetupLevel>(c.level));
}

// The key length is the sum of the widths and 225 itself still passes: 120 + 105 = 225 raises no
// question, 120 + 106 = 226 does. The question is a warning that "Y" overrides, unlike the
// expression limit, which refuses.
INSTANTIATE_TEST_SUITE_P(
    Limits, KeyLimitTest,
    ::testing::Values(KeyLimitCase{"AtTheLimit", 105, {key::kF10}, false, 5},
                      KeyLimitCase{"AboveAndYes", 106, {key::kF10, 'Y'}, true, 5},
                      // "No" goes back to the list, which Esc then leaves.
                      KeyLimitCase{"AboveAndNo", 106, {key::kF10, 'N', key::kEsc}, true, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FieldSelection, KeyLimitQuestionBoxStandsAtRowSixteen) {
  FieldScreen fs({{"LONGA", 'C', 120, 0}, {"LONGB", 'C', 120, 0}});
  fs.Keys({key::kEnter, key::kDown, key::kEnter, key::kF10, 'Y'});
  FLD_SEC(fs.app());
  const int asked = fs.cs.FirstSeen("Try it anyway?");
  ASSERT_GE(asked, 0);
  const std::string& screen = fs.cs.seen[static_cast<size_t>(asked)];
  // A recorded row takes 81 characters, 80 cells and the newline, so this is the offset of row 17
  // counted from 0. That is the line just inside a box whose top border is on row 16.
  const size_t row17 = 17 * 81;
  EXPECT_EQ(screen.substr(row17 + 17, 51), "Your index key is greater than 225.  Try it anyway?");
}

struct RoomCase {
  const char* name;
  int64_t free_bytes;
  int level;
};

class RoomTest : public ::testing::TestWithParam<RoomCase> {};

// The free space must be greater than the need, not equal to it: with 2K wanted, 2048 bytes are
// refused and 2049 accepted. A negative answer from the host counts as too little. A refusal comes
// before the picks are stored, so the row and the counter stay untouched.
TEST_P(RoomTest, TenRecordsKeyFortyNeedTwoKilobytes) {
  const RoomCase& c = GetParam();
  FieldScreen fs({{"NAME", 'C', 40, 0}, {"CITY", 'C', 10, 0}});
  fs.host->SetFreeSpace(c.free_bytes);
  fs.Keys({key::kEnter, key::kF10, ' '});
  FLD_SEC(fs.app());
  EXPECT_EQ(fs.app().session.g_level, static_cast<SetupLevel>(c.level));
  const bool refused = c.level == 8;
  EXPECT_EQ(fs.cs.Seen("ERROR:  Not enough space to create index."), refused ? 1 : 0);
  EXPECT_EQ(fs.cs.Seen("You need a drive with at LEAST 2K bytes free."), refused ? 1 : 0);
  EXPECT_EQ(fs.Rows()[0].picked, !refused);
  EXPECT_EQ(fs.ConfigNumber("NBR_PICKED"), refused ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Room, RoomTest,
                         ::testing::Values(RoomCase{"Exactly", 2048, 8},
                                           RoomCase{"OneByteMore", 2049, 5},
                                           RoomCase{"DriveCannotTell", -5, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FieldSelection, RoomCheckSoundsFiveRisingTones) {
  FieldScreen fs({{"NAME", 'C', 40, 0}});
  fs.host->SetFreeSpace(100);
  int bells = 0;
  // Sound has to be switched on here for the bell callback to be reached; the counter then stands
  // in for the speaker.
  fs.cs.t.ui.quiet = false;
  fs.cs.t.ui.bell = [&bells] { ++bells; };
  EXPECT_FALSE(SPACE_CHEC(fs.app(), 40));
  EXPECT_EQ(bells, 5);
}

// Two fields of 254 make a key of 508, far above the 225 limit. The "Y" answers that question, and
// the space after it the message about room, which shows that overriding the limit does not skip
// the room check.
TEST(FieldSelection, VeryLongKeyStillGetsARoomCheck) {
  FieldScreen fs({{"A", 'C', 254, 0}, {"B", 'C', 254, 0}});
  fs.host->SetFreeSpace(1);
  fs.Keys({key::kEnter, key::kDown, key::kEnter, key::kF10, 'Y', ' '});
  FLD_SEC(fs.app());
  // 10 records of 508 characters: 2 + INT(10 * 518 * 1.5 / 1020) = 9.
  EXPECT_EQ(fs.cs.Seen("You need a drive with at LEAST 9K bytes free."), 1);
  EXPECT_EQ(fs.app().session.g_level, SetupLevel::kDriveChange);
}

TEST(FieldSelection, FailedWriteGoesToTheErrorWindowAndStoresNoLevel) {
  FieldScreen fs(kThree);
  // Zero makes the writes fail from here on and -1 turns the fault off again. It comes after the
  // fixture is built, which needs working writes to create its tables.
  fs.host->FailWritesAfter(0);
  // Pick CODE, F10; the error window: Break.
  fs.Keys({key::kEnter, key::kF10, 'B'});
  fs.cs.t.Pattern();
  const std::string before = SAVESCREEN(fs.cs.t.ui);
  FLD_SEC(fs.app());
  fs.host->FailWritesAfter(-1);
  EXPECT_GT(fs.cs.Seen("Retry"), 0);
  // The level must not move to kDesigned unless the tables were really written; otherwise later
  // steps would rely on picks that are not stored.
  EXPECT_EQ(fs.app().session.g_level, SetupLevel::kFileChosen);
  EXPECT_EQ(SAVESCREEN(fs.cs.t.ui), before);
}

TEST(FieldSelection, FailedWriteCanBeRetried) {
  FieldScreen fs(kThree);
  fs.host->FailWritesAfter(0);
  fs.Keys({key::kEnter, key::kF10});
  int windows = 0;
  // The first window answers Retry once the disk has room again.
  fs.cs.t.keyboard.SetIdleHook([&] {
    // The count goes up on each idle call that finds the window showing, and the first one clears
    // the fault before it queues "R". In the reverse order the retry could meet the same failure.
    // A final count of 1 means the window did not come up again.
    if (fs.cs.ScreenText().find("Retry") != std::string::npos && windows++ == 0) {
      fs.host->FailWritesAfter(-1);
      fs.cs.t.keys.Add('R');
    }
  });
  FLD_SEC(fs.app());
  EXPECT_EQ(windows, 1);
  EXPECT_EQ(fs.app().session.g_level, SetupLevel::kDesigned);
  EXPECT_TRUE(fs.Rows()[0].picked);
  EXPECT_EQ(fs.ConfigNumber("NBR_PICKED"), 1);
}

TEST(FieldSelection, EmptyFieldListSaysSoAndLeaves) {
  FieldScreen fs(kThree);
  // Removes the field rows after the fixture has built them, leaving a valid but empty list. The
  // space queued next answers the message.
  EXPECT_OK(fs.Fields().Zap());
  fs.Keys({' '});
  FLD_SEC(fs.app());
  EXPECT_EQ(fs.cs.Seen("This data file has no fields that TWIN can check."), 1);
  EXPECT_EQ(fs.app().session.g_level, SetupLevel::kFileChosen);
  // The last key actually typed was the space, so Esc here shows that FLD_SEC reports the empty
  // list to its caller as if the user had cancelled.
  EXPECT_EQ(fs.app().keyboard().LastKey(), key::kEsc);
}

TEST(FieldSelection, FieldListTextWrapsOntoTheSecondRow) {
  // Eleven names of ten letters: 11 * 12 = 132 characters of list text.
  FieldScreen fs(LongNames(11));
  fs.Keys({' '});
  // Works on the picks without the list dialogue: load them, toggle by 1-based number, measure,
  // then draw. The space queued above answers the message that SAYDLIST raises, as the estimate is
  // 25 + 11 * 24 = 289.
  FieldPicks picks = LoadFieldPicks(fs.app());
  for (int i = 1; i <= 11; ++i) TogglePick(picks, i);
  const KeyMeasure m = MeasureKey(picks);
  ASSERT_EQ(m.field_list.size(), 132u);
  SAYDLIST(fs.app(), picks);  // the expression is too long: one message
  // The text is cut at 74 characters, not at a comma: the first row takes 74 and the second the
  // remaining 132 - 74 = 58. The cells after it are checked for blanks so that no earlier text
  // remains there.
  EXPECT_EQ(fs.Cells(22, 3, 74), m.field_list.substr(0, 74));
  EXPECT_EQ(fs.Cells(23, 3, 58), m.field_list.substr(74));
  EXPECT_EQ(fs.Cells(23, 61, 17), std::string(17, ' '));
  EXPECT_EQ(fs.Cells(10, 60, 6), "000289");
  EXPECT_EQ(fs.Cells(12, 60, 6), "000011");
}

TEST(FieldSelection, ListReopensOnTheToggledLine) {
  FieldScreen fs(LongNames(12));
  // Down to line 11, pick it, then Enter again unpicks the same line.
  for (int i = 0; i < 10; ++i) fs.Keys({key::kDown});
  fs.Keys({key::kEnter, key::kEnter, key::kUp, key::kEnter, key::kF10});
  FLD_SEC(fs.app());
  std::vector<bool> picked;
  for (const FieldScreen::Stored& r : fs.Rows()) picked.push_back(r.picked);
  std::vector<bool> want(12, false);
  want[9] = true;
  EXPECT_EQ(picked, want);
}

// The whole screen at its first wait, over the pattern (tests/golden).
TEST(FieldSelectionGolden, WholeScreen) {
  FieldScreen fs(kThree, 10, World::kFixed);
  fs.cs.t.Pattern();
  fs.Keys({key::kEsc});
  FLD_SEC(fs.app());
  // Stops the test if no screen was recorded, since reading element 0 of an empty vector is
  // undefined.
  ASSERT_FALSE(fs.cs.screens.empty());
  ExpectGoldenScreen("selection/fld_sec", fs.cs.screens[0]);
}

}  // namespace
}  // namespace twin
