/*
 * Drives PICK_FLDS, the screen where a user marks the fields of a report, and checks what it
 * draws, what it writes to the field table and what it leaves in the OptionSet. A test lists its
 * fields and queues its keys first, because PICK_FLDS runs to its end in one call and reads that
 * queue. The screens captured at its waits for a key are then searched for marks and widths. The
 * shown width is 23 plus, for each chosen field, 3 and the larger of its length and its name's
 * length; the stored width is 3 less and stops at 999.
 */
#include "options/report_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/options.h"
#include "options/option_fixture.h"
#include "platform/ui/colour.h"
#include "support/fault_host.h"
#include "support/forwarding_host.h"
#include "support/golden.h"

namespace twin {
namespace {

struct ReportFieldsTest : ::testing::Test {
  OptionFixture f;
  OptionSet o;
  void SetUp() override { f.app().ui->color.Set(f.app().session.active_col); }
  // The width shown at the wait number i.
  std::string WidthSeen(size_t i) { return f.SeenAt(i, 12, 29, 4); }
  // The widths shown while the screen is open, each change once.
  std::vector<std::string> WidthsSeen() {
    std::vector<std::string> out;
    for (size_t i = 0; i < f.cs.seen.size(); ++i) {
      if (f.cs.seen[i].find("Page width needed:") == std::string::npos) continue;
      const std::string w = WidthSeen(i);
      // Only equal neighbours are merged, so a width that comes back later is listed again:
      // choosing and then dropping CITY gives 23, 56, 63, 56.
      if (out.empty() || out.back() != w) out.push_back(w);
    }
    return out;
  }
};

TEST_F(ReportFieldsTest, DrawsTheScreenAndRestoresIt) {
  f.ListFields({{"NAME", 30, true}, {"CITY", 2}});
  f.cs.t.Pattern();
  // Taken after the pattern is drawn and before the call, so the last check proves that the text
  // under the boxes is put back.
  const std::string before = f.cs.ScreenText();
  f.Press(key::kF10);
  PICK_FLDS(f.app(), o);
  // Stops here if no wait was captured, as seen[0] would then be out of range.
  ASSERT_FALSE(f.cs.seen.empty());
  // Over the pattern: the instruction box, the field list drawn over it and
  // the statistics box; shadows change only attributes.
  EXPECT_EQ(Area(f.cs.seen[0], 2, 9, 21, 69),
            "lm┌─[ Instructions ]────────────────────────┐efghijklmnopqrst\n"
            "mn│ Pick the fields you would like to have  │fghijklmnopqrstu\n"
            "no│ appear on your report.  Highlight your  │ghijklmnopqrstuv\n"
            "op│ choices and press [ENTER] to select, or │hijklmnopqrstuvw\n"
            "pq│ [ESC] to abort.  [F10] when finished. ╔══════════════╤═╗x\n"
            "qr└───────────────────────────────────────║ Field Names  │↑║y\n"
            "rstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefg╟──────────────┼─╢z\n"
            "stuvwxyzabcdefghijklmnopqrstuvwxyzabcdefgh║ √ NAME       │█║a\n"
            "╓─[ Statistics ]────────────╖wxyzabcdefghi║ CITY         │▓║b\n"
            "║                           ║xyzabcdefghij║              │▓║c\n"
            "║ Page width needed:  56    ║yzabcdefghijk║              │▓║d\n"
            "║                           ║zabcdefghijkl║              │▓║e\n"
            "║ The first 23 characters   ║abcdefghijklm║              │▓║f\n"
            "║ are taken by TWIN.        ║bcdefghijklmn║              │▓║g\n"
            "║                           ║cdefghijklmno║              │▓║h\n"
            "╙───────────────────────────╜defghijklmnop║              │▓║i\n"
            "bcdefghijklmnopqrstuvwxyzabcdefghijklmnopq╟──────────────┼─╢j\n"
            "cdefghijklmnopqrstuvwxyzabcdefghijklmnopqr║              │↓║k\n"
            "defghijklmnopqrstuvwxyzabcdefghijklmnopqrs╚══════════════╧═╝l\n"
            "efghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklm\n");
  EXPECT_EQ(f.cs.ScreenText(), before);
}

TEST_F(ReportFieldsTest, TheBoxesTakeTheirColoursAndCastShadows) {
  f.ListFields({{"NAME", 30}});
  f.Press(key::kF10);
  PICK_FLDS(f.app(), o);
  ASSERT_FALSE(f.screens.empty());
  // Unlike the text in cs.seen, these screens keep attributes. Rows and columns count as in the
  // picture above: the list's box runs from row 6 to row 20 with its left edge in column 51, so
  // its shadow is looked for in row 21.
  const Screen& s = f.screens[0];
  const Session& session = f.app().session;
  EXPECT_EQ(s.Get(2, 11).attr, session.inst_box);
  EXPECT_EQ(s.Get(3, 13).attr, StandardAttr(session.inst_col));
  EXPECT_EQ(s.Get(6, 51).attr, session.active_box);
  EXPECT_EQ(s.Get(7, 53).attr, StandardAttr(session.active_col));
  EXPECT_EQ(s.Get(9, 67).attr, StandardAttr("n"));  // the thumb
  EXPECT_EQ(s.Get(10, 9).attr, session.info_box);
  EXPECT_EQ(s.Get(12, 30).attr, StandardAttr(session.info_col));
  EXPECT_EQ(s.Get(21, 60).attr, 8);  // shadow under the list
  EXPECT_EQ(s.Get(18, 20).attr, 8);  // shadow under the statistics
}

TEST_F(ReportFieldsTest, NothingChosenShows23AndStores20) {
  f.ListFields({{"NAME", 30}, {"CITY", 2}});
  f.Press(key::kF10);
  PICK_FLDS(f.app(), o);
  // A single entry means the width never moved from 23; the stored 20 is that figure less 3.
  EXPECT_EQ(WidthsSeen(), std::vector<std::string>{"  23"});
  EXPECT_EQ(o.OPAGE_WIDT, 20);
  EXPECT_EQ(o.ONBR_PRINT, 0);
  EXPECT_EQ(f.Printed(), "NAME:F CITY:F");
}

TEST_F(ReportFieldsTest, EachChoiceAddsItsColumnAndDroppingTakesItBack) {
  f.ListFields({{"NAME", 30}, {"CITY", 2}});
  f.Press(key::kEnter);  // NAME
  f.Press(key::kDown);
  f.Press(key::kEnter);  // CITY: max(2, 4) + 3
  f.Press(key::kEnter);  // CITY dropped
  f.Press(key::kF10);
  PICK_FLDS(f.app(), o);
  // NAME adds 30 + 3, which takes 23 to 56. CITY adds 7 and gives 63, and dropping it must take
  // off the same 7.
  EXPECT_EQ(WidthsSeen(), (std::vector<std::string>{"  23", "  56", "  63", "  56"}));
  EXPECT_EQ(o.OPAGE_WIDT, 53);
  EXPECT_EQ(o.ONBR_PRINT, 1);
  EXPECT_EQ(f.Printed(), "NAME:T CITY:F");
}

TEST_F(ReportFieldsTest, FieldsChosenBeforeAreMarkedAndCounted) {
  f.ListFields({{"NAME", 30, true}, {"CITY", 2}, {"ZIP", 5, true}});
  f.Press(key::kF10);
  PICK_FLDS(f.app(), o);
  // Screen 0 is captured before F10 is handled, so its marks and width come from the table and not
  // from a key. ZIP is the third field, hence row 11, and counts 5 + 3 because its name is shorter
  // than its data.
  EXPECT_EQ(Utf8(f.SeenAt(0, 9, 53, 13)), "√ NAME       ");
  EXPECT_EQ(Utf8(f.SeenAt(0, 11, 53, 13)), "√ ZIP        ");
  EXPECT_EQ(WidthSeen(0), "  64");  // 23 + 33 + 8
  EXPECT_EQ(o.OPAGE_WIDT, 61);
  EXPECT_EQ(o.ONBR_PRINT, 2);
}

class ReportFieldsLeaveTest : public ReportFieldsTest, public ::testing::WithParamInterface<int> {};

// Both fields are flipped before leaving, so falling back to the first state of the table would
// show in every field. Esc has to give the same result as F10: the choices are kept, not undone.
TEST_P(ReportFieldsLeaveTest, KeepsTheChoicesAndHidesTheLeavingKey) {
  f.ListFields({{"NAME", 30, true}, {"CITY", 2}});
  f.Press(key::kEnter);  // NAME dropped
  f.Press(key::kDown);
  f.Press(key::kEnter);  // CITY chosen
  f.Press(GetParam());
  PICK_FLDS(f.app(), o);
  EXPECT_EQ(f.Printed(), "NAME:F CITY:T");
  EXPECT_EQ(o.ONBR_PRINT, 1);
  // CITY alone counts now: 23 + 7 - 3.
  EXPECT_EQ(o.OPAGE_WIDT, 27);
  // The caller must not take the leaving key for its own: the last key reads as a blank and none
  // is left waiting.
  EXPECT_EQ(f.keyboard().LastKey(), ' ');
  EXPECT_EQ(f.keyboard().NextKey(), 0);
  EXPECT_EQ(f.keys().starved(), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, ReportFieldsLeaveTest, ::testing::Values(key::kF10, key::kEsc),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return i.param == key::kF10 ? std::string("F10") : std::string("Esc");
                         });

TEST_F(ReportFieldsTest, ALetterSkipsFieldsThatCarryTheMark) {
  f.ListFields({{"BETA", 4}, {"ALPHA", 5, true}, {"ABLE", 4}});
  // The cursor starts on BETA. The line of ALPHA begins with the mark, so "a" passes it and stops
  // on ABLE. Had it stopped on ALPHA, Enter would have dropped that field and left ABLE unchosen.
  f.Type("a");
  f.Press(key::kEnter);
  f.Press(key::kF10);
  PICK_FLDS(f.app(), o);
  EXPECT_EQ(f.Printed(), "BETA:F ALPHA:T ABLE:T");
}

TEST_F(ReportFieldsTest, TheMarkStaysWithItsFieldWhileTheListScrolls) {
  std::vector<ListedField> fields;
  for (int i = 1; i <= 12; ++i) fields.push_back({"F" + std::to_string(i), 10});
  f.ListFields(fields);
  // The list shows nine fields, in rows 9 to 17, so ten steps down from F1 make it scroll, and ten
  // steps up bring F1 back to the top.
  f.Press(key::kDown, 10);
  f.Press(key::kEnter);  // F11
  f.Press(key::kUp, 10);
  f.Press(key::kF10);
  PICK_FLDS(f.app(), o);
  const size_t last = f.LastSeenWith("Page width needed:");
  std::vector<std::string> window;
  for (int r = 9; r <= 17; ++r) window.push_back(Utf8(f.SeenAt(last, r, 53, 6)));
  // No name has the mark before it: the mark must not stay behind on the row where F11 stood when
  // it was chosen.
  EXPECT_EQ(window, (std::vector<std::string>{"F1    ", "F2    ", "F3    ", "F4    ", "F5    ",
                                              "F6    ", "F7    ", "F8    ", "F9    "}));
  // Back down at the end of the list, the mark is with F11.
  EXPECT_EQ(f.Printed(), "F1:F F2:F F3:F F4:F F5:F F6:F F7:F F8:F F9:F F10:F F11:T F12:F");
  bool marked_f11_shown = false;
  // The window checked above ends at F9, so the marked F11 has to be found in another of the
  // captured screens.
  for (const std::string& s : f.cs.seen)
    if (Utf8(s).find("√ F11") != std::string::npos) marked_f11_shown = true;
  EXPECT_TRUE(marked_f11_shown);
}

TEST_F(ReportFieldsTest, AWidthTooWideForThePageWidthFieldIsShownAndStoredAtItsLimit) {
  f.ListFields({{"A", 254, true}, {"B", 254, true}, {"C", 254, true}, {"D", 254}});
  f.Press(key::kDown, 3);
  f.Press(key::kEnter);  // 23 + 4 * 257 = 1051
  f.Press(key::kF10);
  PICK_FLDS(f.app(), o);
  // Three fields give 23 + 3 * 257 = 794, which fits the four cells. The fourth goes past the
  // limit, yet its choice is still kept and counted.
  EXPECT_EQ(WidthsSeen(), (std::vector<std::string>{" 794", "999+"}));
  EXPECT_EQ(o.OPAGE_WIDT, 999);
  EXPECT_EQ(o.ONBR_PRINT, 4);
  EXPECT_EQ(f.Printed(), "A:T B:T C:T D:T");
}

TEST_F(ReportFieldsTest, AnEmptyFieldListReturnsAtOnce) {
  f.ListFields({});
  // No key is queued, so a wait for one would show up as starved. The results are set all the
  // same, with the width for no choice.
  PICK_FLDS(f.app(), o);
  EXPECT_EQ(o.OPAGE_WIDT, 20);
  EXPECT_EQ(o.ONBR_PRINT, 0);
  EXPECT_EQ(f.keys().starved(), 0);
}

TEST_F(ReportFieldsTest, TheCallersWorkAreaStaysCurrent) {
  f.ListFields({{"NAME", 30}});
  // The choice must reach the field table although the caller works in area 9, and that area must
  // be current again afterwards.
  f.cs.areas->Select(9);
  f.Press(key::kEnter);
  f.Press(key::kF10);
  PICK_FLDS(f.app(), o);
  EXPECT_EQ(f.cs.areas->current_number(), 9);
  EXPECT_EQ(f.Printed(), "NAME:T");
}

TEST_F(ReportFieldsTest, TheChoicesReachTheFileAsAnotherReaderSeesIt) {
  f.ListFields({{"NAME", 30}, {"CITY", 2}});
  f.Press(key::kDown);
  f.Press(key::kEnter);
  f.Press(key::kEsc);
  PICK_FLDS(f.app(), o);
  const std::string path = (f.cs.dir / "TWIN6A.DAT").string();
  // The file is read by its path while the fixture is still alive, so the choices must be written
  // out by the time PICK_FLDS returns, not when the fixture closes.
  EXPECT_EQ(RecordByDbfread(path, 1, {"FIELD_NAME", "PRINT_FLD"}),
            "FIELD_NAME=NAME;PRINT_FLD=False");
  EXPECT_EQ(RecordByDbfread(path, 2, {"FIELD_NAME", "PRINT_FLD"}),
            "FIELD_NAME=CITY;PRINT_FLD=True");
}

}  // namespace
}  // namespace twin

namespace twin {
namespace {

struct ReportFieldsFaultTest : FaultHostBase, ::testing::Test {
  // Bases are built before members, so the host exists when its address is taken here, and it
  // outlives f.
  OptionFixture f{&host};
  OptionSet o;
};

TEST_F(ReportFieldsFaultTest, AChoiceTheTableCannotTakeIsReported) {
  f.ListFields({{"NAME", 30}, {"CITY", 2}});
  const std::string path = (f.cs.dir / "TWIN6A.DAT").string();
  // Set after ListFields has built the table, because from here on the host takes no more bytes.
  host.FailWritesAfter(0);
  f.Press(key::kEnter);  // NAME
  f.Press(key::kF10);
  f.Press(key::kEnter);  // closes the message
  PICK_FLDS(f.app(), o);
  EXPECT_EQ(f.cs.Seen("Problem writing to TWIN6A.DAT"), 1);
  // The refused write leaves the record on disk as it was, although the user chose NAME.
  EXPECT_EQ(RecordByDbfread(path, 1, {"FIELD_NAME", "PRINT_FLD"}),
            "FIELD_NAME=NAME;PRINT_FLD=False");
  EXPECT_EQ(f.keys().starved(), 0);
}

TEST(ReportFieldsGolden, WholeScreen) {
  OptionFixture f(nullptr, World::kFixed);
  // A plain TEST does not run the fixture's SetUp, so the same starting colour is set by hand.
  f.app().ui->color.Set(f.app().session.active_col);
  f.ListFields({{"NAME", 30, true}, {"CITY", 2}, {"ZIP", 5}});
  f.cs.t.Pattern();
  f.Press(key::kF10);
  OptionSet o;
  PICK_FLDS(f.app(), o);
  ASSERT_FALSE(f.screens.empty());
  ExpectGoldenScreen("options/pick_flds", f.screens[0]);
}

}  // namespace
}  // namespace twin
