/*
 * Checks RPT_NAME, the dialog that asks for a report's file name, creates the file and leaves its
 * handle in session.rpt_handle. The tests queue their keys before the call, since the dialog runs
 * to its end inside it, and then look at the return value, the name, the handle and the files on
 * disk. The cases cover new files, existing ones that are overwritten or renamed, leaving without
 * a file, and tables, which must be refused with their bytes unchanged.
 */
#include "options/rpt_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "dialogs/net_use.h"
#include "platform/core/keyboard.h"
#include "session/control_set.h"
#include "support/golden.h"

namespace twin {
namespace {

std::string Padded(std::string s) {
  // Names are passed at a fixed width of 225, filled up with blanks; a longer one would be cut.
  s.resize(225, ' ');
  return s;
}

std::string RTrim(std::string s) {
  // For a name of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // string is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

struct RptNameTest : ::testing::Test {
  ControlSet cs{false};
  // The directory as the upper-casing input field gives it back.
  std::string Upper(std::string s) {
    // The cast to unsigned char matters for bytes above 127: std::toupper is undefined for a
    // negative char.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }
  App& app() { return cs.app(); }
  QueueKeySource& keys() { return cs.t.keys; }
  std::filesystem::path File(const char* name) { return cs.dir / name; }
  // Only fills the queue; nothing is typed until RPT_NAME reads it, so this has to come before the
  // call.
  void Type(const std::string& text) {
    keys().AddText(text);
    keys().Add(key::kEnter);
  }
};

TEST_F(RptNameTest, CreatesTheNamedFileAndKeepsItOpen) {
  std::string name = Padded("OLD.TXT");
  cs.t.Pattern();
  const std::string screen = cs.ScreenText();
  Type(cs.dos_dir + "new.txt");
  EXPECT_TRUE(RPT_NAME(app(), name));
  EXPECT_EQ(RTrim(name), Upper(cs.dos_dir) + "NEW.TXT");  // upper-cased by the picture
  // The new name must come back at its full width, still padded with blanks.
  EXPECT_EQ(name.size(), 225u);
  EXPECT_NE(app().session.rpt_handle, 0);
  EXPECT_TRUE(std::filesystem::exists(File("NEW.TXT")));
  EXPECT_EQ(std::filesystem::file_size(File("NEW.TXT")), 0u);
  EXPECT_GE(cs.Seen("Enter name of file to write report to:"), 1);
  EXPECT_EQ(cs.ScreenText(), screen);
  EXPECT_EQ(keys().starved(), 0);
}

TEST_F(RptNameTest, EscReturnsFalseKeepsTheNameAndHidesTheEsc) {
  std::string name = Padded("KEEP.TXT");
  // The X is typed into the field but must not reach the name, as Esc drops the edit in progress.
  keys().AddText("X");
  keys().Add(key::kEsc);
  EXPECT_FALSE(RPT_NAME(app(), name));
  EXPECT_EQ(RTrim(name), "KEEP.TXT");
  EXPECT_EQ(app().session.rpt_handle, 0);
  EXPECT_EQ(cs.t.keyboard.LastKey(), ' ');
  EXPECT_EQ(cs.t.keyboard.NextKey(), 0);
  EXPECT_FALSE(std::filesystem::exists(File("KEEP.TXT")));
}

TEST_F(RptNameTest, EnterOnAnEmptyNameCreatesNothing) {
  std::string name = Padded("");
  keys().Add(key::kEnter);
  EXPECT_FALSE(RPT_NAME(app(), name));
  EXPECT_EQ(app().session.rpt_handle, 0);
  EXPECT_TRUE(std::filesystem::is_empty(cs.dir));
}

TEST_F(RptNameTest, ExistingFileCanBeOverwritten) {
  { std::ofstream(File("R.TXT")) << "old report"; }
  std::string name = Padded("");
  Type(cs.dos_dir + "R.TXT");
  keys().Add(key::kEnter);  // "Overwrite"
  EXPECT_TRUE(RPT_NAME(app(), name));
  const std::string full = Upper(cs.dos_dir) + "R.TXT";
  // A path over 54 characters is shown as three dots and its last 51, again 54 in all. One of 60
  // characters loses its first 9.
  const std::string shown = full.size() <= 54 ? full : "..." + full.substr(full.size() - 51);
  EXPECT_GE(cs.Seen(shown + " Already exists."), 1);
  // The ten bytes of the old report are gone as soon as the file is opened anew.
  EXPECT_EQ(std::filesystem::file_size(File("R.TXT")), 0u);
  EXPECT_NE(app().session.rpt_handle, 0);
}

TEST_F(RptNameTest, ChangeNameAsksAgainWithTheNameFilledIn) {
  { std::ofstream(File("R.TXT")) << "old report"; }
  std::string name = Padded("");
  Type(cs.dos_dir + "R.TXT");
  keys().Add(key::kRight);  // "Change name"
  keys().Add(key::kEnter);
  // End and three backspaces turn R.TXT into "R.", and LST completes the new name. This works only
  // if the dialog fills in the name typed before.
  keys().Add(key::kEnd);  // the name as typed is still there
  keys().Add(key::kBackspace);
  keys().Add(key::kBackspace);
  keys().Add(key::kBackspace);
  keys().AddText("LST");
  keys().Add(key::kEnter);
  EXPECT_TRUE(RPT_NAME(app(), name));
  EXPECT_EQ(RTrim(name), Upper(cs.dos_dir) + "R.LST");
  // "old report" is 10 bytes long, so the file that was turned down as a target is untouched.
  EXPECT_EQ(std::filesystem::file_size(File("R.TXT")), 10u);
  EXPECT_TRUE(std::filesystem::exists(File("R.LST")));
  EXPECT_EQ(keys().starved(), 0);
}

TEST_F(RptNameTest, FailedCreateReturnsFalseWithoutAHandle) {
  std::string name = Padded("");
  app().session.rpt_handle = 0;
  // The directory is not there, so the create fails. No key is queued beyond the name and its
  // Enter, so the dialog must return without waiting for another.
  Type(cs.dos_dir + "NO_DIR\\R.TXT");
  EXPECT_FALSE(RPT_NAME(app(), name));
  EXPECT_EQ(app().session.rpt_handle, 0);
  EXPECT_EQ(keys().starved(), 0);
}

std::string Bytes(const std::filesystem::path& p) {
  // Binary mode keeps line ends as they are. A file that cannot be opened reads as empty, which
  // the test below rules out before it compares.
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A name that stands for a table the session has open, or any file that
// holds a dBase table, is never offered for overwriting: the message names
// the file and why, and the name comes back as typed. Each case leaves the
// file byte for byte as it was.
struct TableNameCase {
  // Ends the name of the gtest case, so it must be unique in the list and keep to letters and
  // digits.
  const char* label;
  const char* typed;   // the name typed, in the test directory
  const char* target;  // the file it stands for
  const char* why;     // the message's reason line
};

class RptNameTableTest : public ::testing::TestWithParam<TableNameCase> {};

TEST_P(RptNameTableTest, IsRefusedAndTheFileKept) {
  const TableNameCase& c = GetParam();
  ControlSet cs;
  cs.OpenControlTables();
  cs.MakeData("P.DBF", {{"NAME", 'C', 10, 0}}, 12);
  cs.MakeData("OTHER.DBF", {{"NAME", 'C', 10, 0}}, 3);
  // A second name for the same file, without the DBF extension: comparing names or extensions
  // would not find the table behind it.
  std::filesystem::create_hard_link(cs.dir / "P.DBF", cs.dir / "LINK.TXT");
  cs.areas->Select(9);
  // P.DBF is open under the alias CHK_FILE, which gives it the reason "being checked". OTHER.DBF
  // is not opened here and has to be recognised by its content.
  ASSERT_TRUE(N_USE(cs.app(), cs.dos_dir + "P.DBF alias CHK_FILE exclusive"));
  const std::string before = Bytes(cs.dir / c.target);
  ASSERT_FALSE(before.empty());

  std::string name(225, ' ');
  const std::string typed = cs.dos_dir + c.typed;
  cs.t.keys.AddText(typed);
  cs.t.keys.Add(key::kEnter);
  // The refusal leads back to the name field, so leaving takes an Esc after the Enter that closes
  // the message.
  cs.t.keys.Add(key::kEnter);  // closes the message
  cs.t.keys.Add(key::kEsc);    // at the name again
  EXPECT_FALSE(RPT_NAME(cs.app(), name));

  EXPECT_GE(cs.Seen(c.why), 1);
  EXPECT_GE(cs.Seen("TWIN will not write the report over it."), 1);
  // The question that offers to overwrite must not come up at all.
  EXPECT_EQ(cs.Seen("Already exists."), 0);
  // The second edit started from the name as typed.
  std::string upper = typed;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // Esc drops only the second edit; the name entered before the refusal stays, in upper case.
  EXPECT_EQ(RTrim(name), upper);
  EXPECT_EQ(cs.app().session.rpt_handle, 0);
  EXPECT_EQ(Bytes(cs.dir / c.target), before);
  EXPECT_EQ(cs.t.keys.starved(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Names, RptNameTableTest,
    ::testing::Values(
        TableNameCase{"DataTable", "P.DBF", "P.DBF", "is the table being checked."},
        TableNameCase{"DataTableInLowerCase", "p.dbf", "P.DBF", "is the table being checked."},
        TableNameCase{"LinkToTheDataTable", "LINK.TXT", "P.DBF", "is the table being checked."},
        TableNameCase{"HistoryTable", "TWIN6HIS.DBF", "TWIN6HIS.DBF",
                      "is TWIN's control table HIST_DAT."},
        TableNameCase{"Configuration", "TWIN6.CFG", "TWIN6.CFG", "is TWIN's control table CONFIG."},
        TableNameCase{"MemoOfAControlTable", "TWIN6B.DBT", "TWIN6B.DBT",
                      "is the memo file of TWIN's control table MISC_DAT."},
        TableNameCase{"ClosedTable", "OTHER.DBF", "OTHER.DBF", "holds a dBase table."}),
    [](const auto& info) { return std::string(info.param.label); });

// The dialog as a whole screen at its first wait, over the pattern
// (tests/golden).
TEST(RptNameGolden, WholeScreen) {
  ControlSet cs(false, nullptr, World::kFixed);
  cs.t.Pattern();
  std::string name = Padded("DUPES.TXT");
  // The screen is captured at the wait that this Esc answers, so screens[0] still shows the open
  // dialog.
  cs.t.keys.Add(key::kEsc);
  EXPECT_FALSE(RPT_NAME(cs.app(), name));
  ASSERT_FALSE(cs.screens.empty());
  ExpectGoldenScreen("options/rpt_name", cs.screens[0]);
}

}  // namespace
}  // namespace twin
