/*
 * Checks how tables are opened from a request line, and the small helpers around that. The parsing
 * and path tests work on plain strings. The NetUseTest cases use real tables in a temporary
 * directory: one work area holds a table, a second asks for it, and queued keys stand for the user
 * during the waiting box, so the count of keys left shows how many waits took place. The last
 * tests check that the screen state and a field edit in progress survive being saved, disturbed
 * and restored.
 */
#include "dialogs/net_use.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/db/dbf.h"
#include "platform/ui/getfield.h"
#include "support/forwarding_host.h"
#include "support/test_app.h"

namespace twin {
namespace {

struct RequestCase {
  const char* name;
  const char* request;
  const char* path;
  const char* alias;
  std::vector<std::string> indexes;
  UseMode mode;
};

class OpenRequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(OpenRequestTest, Reads) {
  const RequestCase& c = GetParam();
  OpenRequest r = ParseOpenRequest(c.request);
  EXPECT_EQ(r.path, c.path);
  EXPECT_EQ(r.alias, c.alias);
  EXPECT_EQ(r.indexes, c.indexes);
  EXPECT_EQ(r.mode, c.mode);
}

// A keyword counts from its first four letters on, in either case: "alia" and "shar" work, while
// "ali" and "exc" leave the alias empty and the mode at its default. Blanks inside a path are kept
// as they are, even double ones, and words such as SHARED within it are not taken as keywords. A
// sixteenth index is dropped.
INSTANTIATE_TEST_SUITE_P(
    Requests, OpenRequestTest,
    ::testing::Values(
        RequestCase{"ControlTable",
                    "C:\\TWIN\\TWIN6.CFG alias CONFIG exclusive",
                    "C:\\TWIN\\TWIN6.CFG",
                    "CONFIG",
                    {},
                    UseMode::kExclusive},
        RequestCase{"DataTable",
                    "D:\\DATA\\CUST.DBF ALIAS CHK_FILE EXCLUSIVE",
                    "D:\\DATA\\CUST.DBF",
                    "CHK_FILE",
                    {},
                    UseMode::kExclusive},
        RequestCase{
            "FourLetterAbbreviations", "X.DBF alia A shar", "X.DBF", "A", {}, UseMode::kShared},
        RequestCase{
            "ThreeLettersAreNoKeyword", "X.DBF ali A exc", "X.DBF", "", {}, UseMode::kDefault},
        RequestCase{"IndexList",
                    "X.DBF INDEX A.NTX, B.NTX,C.NTX READONLY",
                    "X.DBF",
                    "",
                    {"A.NTX", "B.NTX", "C.NTX"},
                    UseMode::kReadOnly},
        RequestCase{"PathWithBlanks",
                    "C:\\MY DATA\\MY  FILE.DBF ALIAS CHK_FILE EXCLUSIVE",
                    "C:\\MY DATA\\MY  FILE.DBF",
                    "CHK_FILE",
                    {},
                    UseMode::kExclusive},
        RequestCase{"PathWithBlanksAndWordsLikeKeywords",
                    "C:\\SHARED FILES\\ALIAS X.DBF shared",
                    "C:\\SHARED FILES\\ALIAS X.DBF",
                    "",
                    {},
                    UseMode::kShared},
        RequestCase{
            "AtMostFifteenIndexes",
            "X INDE 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16",
            "X",
            "",
            {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"},
            UseMode::kDefault}),
    [](const auto& info) { return std::string(info.param.name); });

// The four parts joined give the whole name again: "C:" + "\DATA\" + "CUST" + ".DBF". The colon
// therefore stays with the drive, the backslashes with the path and the dot with the extension.
TEST(PathParts, SplitDrivesDirectoriesNamesAndExtensions) {
  EXPECT_EQ(N_FDRIVE("C:\\DATA\\CUST.DBF"), "C:");
  EXPECT_EQ(N_FPATH("C:\\DATA\\CUST.DBF"), "\\DATA\\");
  EXPECT_EQ(N_FNAME("C:\\DATA\\CUST.DBF"), "CUST");
  EXPECT_EQ(N_FEXT("C:\\DATA\\CUST.DBF"), ".DBF");
  EXPECT_EQ(N_FDRIVE("CUST.DBF"), "");
  EXPECT_EQ(N_FPATH("CUST.DBF"), "");
  EXPECT_EQ(N_FNAME("CUST"), "CUST");
  EXPECT_EQ(N_FEXT("CUST"), "");
  // A drive without a backslash has no directory part, and the drive must not slip into the name
  // either.
  EXPECT_EQ(N_FPATH("C:CUST.DBF"), "");
  EXPECT_EQ(N_FNAME("C:CUST.DBF"), "CUST");
  EXPECT_EQ(N_FPATH("\\A\\B\\"), "\\A\\B\\");
}

// Tables in a temporary directory, opened by host path (no drive mapping).
class NetUseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs that go on at the same time out of each other's directory.
    dir_ = std::filesystem::temp_directory_path() / ("twin_netuse_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    areas_ = std::make_unique<WorkAreas>(DbEnv{DiskHost(), t.clock.get()});
    areas_->SetStandalone(true);
    t.app.areas = areas_.get();
    path_ = (dir_ / "PEOPLE.DBF").string();
    std::unique_ptr<DbfTable> table;
    ASSERT_TRUE(DbfTable::Create(DbEnv{DiskHost(), t.clock.get()}, path_, {{"NAME", 'C', 10, 0}},
                                 true, &table)
                    .ok());
    // Both records hold the same text, so that their images can differ by nothing but the deletion
    // mark.
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(table->AppendBlank().ok());
      ASSERT_TRUE(table->PutField(0, Value::Text("SAME")).ok());
    }
    // The table has to be closed here, because the tests open it again, mostly for exclusive use.
    ASSERT_TRUE(table->Close().ok());
  }
  void TearDown() override {
    // Tables are closed before their directory is removed.
    areas_->CloseAll();
    std::filesystem::remove_all(dir_);
  }
  TestApp t;
  std::filesystem::path dir_;
  std::string path_;
  // Works with the clock owned by t, so it is declared after t and thereby destroyed before it.
  std::unique_ptr<WorkAreas> areas_;
};

TEST_F(NetUseTest, OpensAtOnceWithoutABox) {
  t.Pattern();
  Screen before = t.screen;
  areas_->Select(9);
  EXPECT_TRUE(NET_USE(t.app, path_ + " ALIAS CHK_FILE EXCLUSIVE"));
  EXPECT_EQ(areas_->Current().alias(), "CHK_FILE");
  EXPECT_EQ(areas_->Current().RecNo(), 1u);
  EXPECT_EQ(N_DBF(t.app), path_);
  // An open that succeeds at the first try must leave the screen untouched.
  EXPECT_EQ(t.screen.cells(), before.cells());
}

TEST_F(NetUseTest, WaitsAboutTenSecondsForALockedTableThenGivesUp) {
  areas_->Select(1);
  ASSERT_TRUE(N_USE(t.app, path_ + " ALIAS FIRST EXCLUSIVE"));
  areas_->Select(2);
  Screen shown;
  // Runs at each wait and overwrites the last copy, so shown ends up with the screen of the final
  // wait.
  t.keyboard.SetIdleHook([&] { shown = t.screen; });
  // No key arrives during the waits: each one-second wait times out.
  for (int i = 0; i < 10; ++i) t.keys.Add(0);
  int64_t start = t.clock->NowMs();
  // The exclusive open in area 1 blocks this one for as long as the test runs, so all ten queued
  // zeros are used up.
  EXPECT_FALSE(NET_USE(t.app, path_ + " ALIAS SECOND EXCLUSIVE"));
  EXPECT_TRUE(NETERR(t.app));
  EXPECT_EQ(t.keys.remaining(), 0u);
  EXPECT_EQ(shown.RowText(11).substr(15, 48), "Waiting for file PEOPLE.  Press [ESC] to cancel.");
  (void)start;
}

TEST_F(NetUseTest, LongNameInTheWaitingBoxKeepsItsFrame) {
  const std::string long_path = (dir_ / "A_VERY_LONG_TABLE_NAME_INDEED.DBF").string();
  // Copied while the original is closed, so the long name gets a complete table with the same
  // records.
  std::filesystem::copy_file(path_, long_path);
  areas_->Select(1);
  ASSERT_TRUE(N_USE(t.app, long_path + " ALIAS FIRST EXCLUSIVE"));
  areas_->Select(2);
  t.Pattern();
  Screen before = t.screen;
  Screen shown;
  t.keyboard.SetIdleHook([&] { shown = t.screen; });
  t.keys = QueueKeySource{key::kEsc};
  EXPECT_FALSE(NET_USE(t.app, long_path + " ALIAS SECOND EXCLUSIVE"));
  // The name is shortened to 13 characters, its first 3, three dots and its last 7. That makes the
  // text 55 long, filling columns 15 to 69 right up to the frame in column 70.
  EXPECT_EQ(shown.RowText(11).substr(15, 55),
            "Waiting for file A_V..._INDEED.  Press [ESC] to cancel.");
  EXPECT_EQ(shown.Get(11, 70).ch, 0xB3);  // the right side of the frame
  EXPECT_EQ(t.screen.cells(), before.cells());
}

TEST_F(NetUseTest, EscEndsTheWaitAtOnce) {
  areas_->Select(1);
  ASSERT_TRUE(N_USE(t.app, path_ + " ALIAS FIRST EXCLUSIVE"));
  areas_->Select(2);
  // The 0 lets the first wait time out and Esc ends the second, so the last two keys must still be
  // queued.
  t.keys = QueueKeySource{0, key::kEsc, 0, 0};
  EXPECT_FALSE(NET_USE(t.app, path_ + " ALIAS SECOND EXCLUSIVE"));
  EXPECT_EQ(t.keys.remaining(), 2u);
}

TEST_F(NetUseTest, SharedOpensSideBySideInStandAloneMode) {
  areas_->Select(1);
  ASSERT_TRUE(N_USE(t.app, path_ + " ALIAS FIRST SHARED"));
  areas_->Select(2);
  EXPECT_TRUE(N_USE(t.app, path_ + " ALIAS SECOND SHARED"));
}

TEST_F(NetUseTest, RecordImageIncludesTheDeletionMark) {
  areas_->Select(1);
  ASSERT_TRUE(N_USE(t.app, path_ + " ALIAS P EXCLUSIVE"));
  // Taken before the deletion. It equals the image of record 2, while the image of record 1 taken
  // again afterwards does not, so the mark alone makes the difference.
  std::string first = N_RECCON(t.app);
  ASSERT_TRUE(areas_->Current().Delete().ok());
  areas_->Current().GoTo(2);
  std::string second = N_RECCON(t.app);
  areas_->Current().GoTo(1);
  EXPECT_NE(N_RECCON(t.app), second);
  EXPECT_EQ(first, second);
  // The table had two records, so the added one is number 3 and becomes the current record.
  EXPECT_TRUE(ADD_REC(t.app));
  EXPECT_EQ(areas_->Current().RecNo(), 3u);
  GO_BOTTOM(t.app);
  EXPECT_EQ(areas_->Current().RecNo(), 3u);
  FILETOP(t.app);
  EXPECT_EQ(areas_->Current().RecNo(), 1u);
}

TEST_F(NetUseTest, MissingTableFailsWithoutNetErr) {
  areas_->Select(1);
  EXPECT_FALSE(N_USE(t.app, (dir_ / "NONE.DBF").string() + " ALIAS X"));
  // NETERR tells the two failures apart: it is set when another user holds the table, as in the
  // waiting test, but not when the file does not exist.
  EXPECT_FALSE(NETERR(t.app));
  EXPECT_EQ(N_DBF(t.app), "");
}

TEST(ScreenState, SavedAndRestored) {
  TestApp t;
  t.screen.SetCursor(5, 7);
  t.ui.color.Set("GR+/B");
  std::string state = N_SAVEATTR(t.app);
  // Both cursor and colour are changed, so the checks below can pass only if the restore brings
  // them back.
  t.screen.SetCursor(0, 0);
  t.ui.color.Set("W/N");
  N_RESTATTR(t.app, state);
  EXPECT_EQ(t.screen.cursor_row(), 5);
  EXPECT_EQ(t.screen.cursor_col(), 7);
  // GR+ is bright yellow, 14, and B as background is blue, 1, which gives 1 * 16 + 14 = 0x1E.
  EXPECT_EQ(t.ui.color.current().standard(), 0x1E);
}

}  // namespace
}  // namespace twin

namespace twin {
namespace {

// A VALID clause that opens a form of its own keeps the outer form: the
// variable name, the saved list and the redraw all reach the session's edit.
TEST(EditState, NamesSavesAndRedrawsTheEditInProgress) {
  TestApp t;
  int lo = 5, hi = 9;
  std::string seen_outer, seen_inner, seen_after;
  bool restored = false;
  auto valid = [&] {
    seen_outer = N_GETVAR(t.app);
    // Must come before the inner Read, which puts its own field in place of the outer ones;
    // N_RESTGETS needs this copy to bring them back.
    SavedGets saved = N_SAVEGETS(t.app);
    std::string inner = "X";
    GetField f = GetText(20, 0, "INNER", &inner, "", [&] {
      seen_inner = N_GETVAR(t.app);
      return true;
    });
    t.app.gets.Read(t.ui, {f});
    restored = N_RESTGETS(t.app, saved);
    seen_after = N_GETVAR(t.app);
    // Changes the variable of the second field while the first is still being validated; the
    // screen shows it only through the N_REGET that follows.
    hi = 42;
    return N_REGET(t.app);
  };
  GetField first = GetInt(5, 10, "OEXACT_LO", &lo, "@K 999999", valid);
  GetField second = GetInt(6, 10, "OPROB_HI", &hi, "@K 999999");
  // The first Enter leaves OEXACT_LO and runs its VALID clause, the second is used up by the INNER
  // field opened there, and the third leaves OPROB_HI.
  t.keys = QueueKeySource{key::kEnter, key::kEnter, key::kEnter};
  t.app.gets.Read(t.ui, {first, second});
  EXPECT_EQ(seen_outer, "OEXACT_LO");
  EXPECT_EQ(seen_inner, "INNER");
  EXPECT_TRUE(restored);
  EXPECT_EQ(seen_after, "OEXACT_LO");
  // The redraw shows the variable's new value in the second field.
  EXPECT_NE(t.screen.RowText(6).find("42"), std::string::npos);
  // With no edit in progress there is no variable to name.
  EXPECT_EQ(N_GETVAR(t.app), "");
}

}  // namespace
}  // namespace twin
