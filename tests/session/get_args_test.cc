/*
 * Starts the program through INITSYS with different command lines and checks the resulting session
 * state, the messages shown and the table name held in CONFIG. Prepare writes the data tables and,
 * as Stored asks, the configuration, field list and history to disk, so it has to run before
 * INITSYS. The tests then fill dos_args, queue any keys and clear homepath, and afterwards read
 * app().session, the screens collected in cs.seen and the CONFIG work area. One parameterised
 * suite covers the switches and their combinations, a second the ways to spell a file name, and a
 * single test the question asked by -A.
 */
#include "session/get_args.h"

#include <gtest/gtest.h>

#include "platform/db/workarea.h"
#include "session/control_set.h"
#include "session/startup.h"
#include "support/forwarding_host.h"
#include "util/string_fn.h"

namespace twin {
namespace {

// What the stored configuration holds when the program starts.
enum class Stored {
  kNothing,    // no data table: level 1 at start
  kChecked,    // PEOPLE.DBF, verified, and a consistent history: level 5
  kNoHistory,  // PEOPLE.DBF verified, but never checked
};

// One row of the switch table. The expected values describe the state after the last switch, so a
// row with several switches also tests their order: "-F@NEW" then "-N" ends with non_stop false,
// while "-N" then "-F@NEW" ends with it true.
struct ArgsCase {
  // Becomes the suffix of the gtest name, so it must be unique in the suite and hold only letters,
  // digits and underscores.
  const char* name;
  Stored stored;
  std::vector<std::string> args;  // "@" stands for the set's directory
  std::vector<int> keys;
  // In the table mainelem is 2 once a -F file has been accepted and 1 otherwise. It does not go
  // back when a later file is refused, although level then drops to 1.
  int level, mainelem;
  // No row expects both to be true: when -N and -A both take effect, the conflict message appears
  // and both end up false.
  bool auto_do, non_stop;
  std::vector<std::string> messages;  // shown, in this order
  std::string dbfname;                // the working configuration's DBFNAME after
};

// ASSERT_TRUE returns from the function it stands in, which must therefore be void. A failure here
// leaves Put only; the caller runs on.
void Put(DbfTable& t, const char* field, const Value& v) {
  ASSERT_TRUE(t.PutField(t.FieldIndex(field), v).ok()) << field;
}

// Leaves no table open on return, because the start-up opens the control tables itself, some of
// them exclusively.
void Prepare(ControlSet& cs, Stored stored) {
  const DbEnv env{DiskHost(), cs.t.clock.get()};
  cs.MakeData("PEOPLE.DBF", {{"NAME", 'C', 10, 0}, {"CITY", 'C', 10, 0}}, 10);
  cs.MakeData("NEW.DBF", {{"FIRST", 'C', 10, 0}}, 10);
  cs.MakeData("NEW2.DBF", {{"SECOND", 'C', 10, 0}, {"THIRD", 'N', 5, 0}}, 12);
  // Nine records are one below the minimum of 10 that the refusal message names. PEOPLE.DBF and
  // NEW.DBF have exactly 10, the smallest count that is accepted.
  cs.MakeData("SMALL.DBF", {{"NAME", 'C', 10, 0}}, 9);
  // The four data tables exist in every case; here only the configuration does not name one, so a
  // -F switch still finds its file.
  if (stored == Stored::kNothing) return;
  // The same string goes into DBFPATH and the history's FILE_PATH, so that both name the same
  // table.
  const std::string dir = _UPPER(cs.dos_dir);
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::Open(env, (cs.dir / "TWIN6.CFG").string(), {}, &t).ok());
  // Both records get the same values, since the program works on record 2 of CONFIG and record 1
  // should not disagree with it.
  for (uint32_t r : {1u, 2u}) {
    ASSERT_TRUE(t->Go(r).ok());
    Put(*t, "DBFPATH", Value::Text(dir));
    Put(*t, "DBFNAME", Value::Text("PEOPLE.DBF"));
    // These counts must agree with the field list written below: only NAME is picked, which gives
    // 1, and NAME and CITY are both printed, which gives 2.
    Put(*t, "NBR_PICKED", Value::Number(1));
    Put(*t, "NBR_PRINT", Value::Number(2));
  }
  ASSERT_TRUE(t->Close().ok());
  ASSERT_TRUE(DbfTable::Open(env, (cs.dir / "TWIN6A.DAT").string(), {}, &t).ok());
  // One row for each field of PEOPLE.DBF, in the table's own order. Changing the fields made above
  // means changing this list and the two counts too.
  for (const char* name : {"NAME", "CITY"}) {
    ASSERT_TRUE(t->AppendBlank().ok());
    Put(*t, "FIELD_NAME", Value::Text(name));
    Put(*t, "PICKED", Value::Logical(std::string(name) == "NAME"));
    Put(*t, "PRINT_FLD", Value::Logical(true));
  }
  ASSERT_TRUE(t->Close().ok());
  if (stored == Stored::kNoHistory) return;
  ASSERT_TRUE(DbfTable::Open(env, (cs.dir / "TWIN6HIS.DBF").string(), {}, &t).ok());
  ASSERT_TRUE(t->AppendBlank().ok());
  Put(*t, "FILE_PATH", Value::Text(dir));
  Put(*t, "FILE_NAME", Value::Text("PEOPLE.DBF"));
  // Equals the 10 records of PEOPLE.DBF, so the history describes a check of the whole table.
  Put(*t, "TOT_CHKED", Value::Number(10));
  ASSERT_TRUE(t->Close().ok());
}

class GetArgsTest : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(GetArgsTest, SetsTheSessionFromTheSwitches) {
  const ArgsCase& c = GetParam();
  ControlSet cs;
  Prepare(cs, c.stored);
  cs.t.ui.dos_args = {cs.dos_dir + "TWIN6.EXE"};
  for (std::string a : c.args) {
    size_t at = a.find('@');
    if (at != std::string::npos) a.replace(at, 1, cs.dos_dir);
    cs.t.ui.dos_args.push_back(a);
  }
  for (int k : c.keys) cs.t.keys.Add(k);
  cs.app().session.homepath.clear();
  // A throw ends the test here, since the session and the CONFIG area read below would not be
  // fully set up.
  ASSERT_NO_THROW(INITSYS(cs.app()));

  const Session& s = cs.app().session;
  EXPECT_EQ(s.g_level, static_cast<SetupLevel>(c.level));
  EXPECT_EQ(s.mainelem, c.mainelem);
  EXPECT_EQ(s.auto_do, c.auto_do);
  EXPECT_EQ(s.non_stop, c.non_stop);
  // Index of the wait at which the previous message was first seen. Starting at -1 lets the first
  // message appear at index 0.
  int last = -1;
  for (const std::string& m : c.messages) {
    int at = cs.FirstSeen(m);
    // Lines of one box are seen together; boxes come in order.
    EXPECT_GE(at, last) << m;
    // Needed besides the order check: a first message that is never shown gives -1, which is not
    // less than the initial last and would pass.
    EXPECT_GE(at, 0) << m;
    last = at;
  }
  // Counts the waits that show a known box, at most one for each screen even if both texts are on
  // it. A wait at some other screen, such as the main menu, makes the count fall short; with no
  // waits at all, 0 equals 0.
  size_t boxes = 0;
  for (const std::string& screen : cs.seen)
    boxes += screen.find("[ Press a key... ]") != std::string::npos ||
             screen.find("Automatic Mode is operational.") != std::string::npos;
  EXPECT_EQ(boxes, cs.seen.size()) << "every wait is a message or the question";
  // Trimming removes the field's padding, so an expected "" stands for a blank DBFNAME.
  EXPECT_EQ(ALLTRIM(cs.Area("CONFIG").GetField("DBFNAME").text()), c.dbfname);
}

// Accepts the answer the -A question opens on, which keeps the stored table and gives level 2.
// Right before Enter, or Esc, gives level 1 instead.
const std::vector<int> kEnter = {key::kEnter};

// Rows are positional, in the order of ArgsCase. A missing file and a refused one differ: from a
// start at level 5, "-F@NOPE" leaves 5, but "-F@SMALL" lowers it to 1, while DBFNAME stays
// PEOPLE.DBF in both.
INSTANTIATE_TEST_SUITE_P(
    Switches, GetArgsTest,
    ::testing::Values(
        ArgsCase{
            "NoneLeavesTheStart", Stored::kChecked, {}, {}, 5, 1, false, false, {}, "PEOPLE.DBF"},
        ArgsCase{"FileBuildsTheFieldList",
                 Stored::kNothing,
                 {"-F@NEW.DBF"},
                 {},
                 2,
                 2,
                 false,
                 false,
                 {},
                 "NEW.DBF"},
        ArgsCase{"FileInLowerCaseWithoutExtension",
                 Stored::kChecked,
                 {"-f@new"},
                 {},
                 2,
                 2,
                 false,
                 false,
                 {},
                 "NEW.DBF"},
        ArgsCase{"FileMissingChangesNothing",
                 Stored::kChecked,
                 {"-F@NOPE"},
                 {},
                 5,
                 1,
                 false,
                 false,
                 {"NOPE does not exist or wrong directory specified."},
                 "PEOPLE.DBF"},
        ArgsCase{"FileTooSmallChangesNothing",
                 Stored::kNothing,
                 {"-F@SMALL"},
                 {},
                 1,
                 1,
                 false,
                 false,
                 {"TWIN will not check a file with less than 10 records in it."},
                 ""},
        // A refused table is left open in the data table's work area; the
        // level must not go on standing for the table it replaced.
        ArgsCase{"RefusedFileAfterStoredTableLeavesNoCheckReady",
                 Stored::kChecked,
                 {"-F@SMALL"},
                 {},
                 1,
                 1,
                 false,
                 false,
                 {"TWIN will not check a file with less than 10 records in it."},
                 "PEOPLE.DBF"},
        ArgsCase{"RefusedFileAfterGoodFileLeavesNoFieldListReady",
                 Stored::kNothing,
                 {"-F@NEW", "-F@SMALL"},
                 {},
                 1,
                 2,
                 false,
                 false,
                 {"TWIN will not check a file with less than 10 records in it."},
                 "NEW.DBF"},
        ArgsCase{"RefusedFileAfterNonStopLeavesNoCheckToRun",
                 Stored::kChecked,
                 {"-N", "-F@SMALL"},
                 {},
                 1,
                 1,
                 false,
                 true,
                 {"TWIN will not check a file with less than 10 records in it."},
                 "PEOPLE.DBF"},
        ArgsCase{"SecondFileWins",
                 Stored::kNothing,
                 {"-F@NEW", "-F@NEW2.DBF"},
                 {},
                 2,
                 2,
                 false,
                 false,
                 {},
                 "NEW2.DBF"},
        ArgsCase{"OthersAreIgnored",
                 Stored::kChecked,
                 {"-X", "WORD", "-", "-Q@NEW"},
                 {},
                 5,
                 1,
                 false,
                 false,
                 {},
                 "PEOPLE.DBF"},
        ArgsCase{"AutomaticUsesTheStoredTable",
                 Stored::kChecked,
                 {"-A"},
                 kEnter,
                 2,
                 1,
                 true,
                 false,
                 {"Automatic Mode is operational."},
                 "PEOPLE.DBF"},
        ArgsCase{"AutomaticPicksAnother",
                 Stored::kChecked,
                 {"-a"},
                 {key::kRight, key::kEnter},
                 1,
                 1,
                 true,
                 false,
                 {"Automatic Mode is operational."},
                 "PEOPLE.DBF"},
        ArgsCase{"AutomaticEscPicksAnother",
                 Stored::kChecked,
                 {"-A"},
                 {key::kEsc},
                 1,
                 1,
                 true,
                 false,
                 {"Automatic Mode is operational."},
                 "PEOPLE.DBF"},
        ArgsCase{"AutomaticWithoutStoredTableAsksNothing",
                 Stored::kNothing,
                 {"-A"},
                 {},
                 1,
                 1,
                 true,
                 false,
                 {},
                 ""},
        ArgsCase{"FileThenAutomaticAsksNothing",
                 Stored::kChecked,
                 {"-F@NEW", "-A"},
                 {},
                 2,
                 2,
                 true,
                 false,
                 {},
                 "NEW.DBF"},
        ArgsCase{"NonStopWithConsistentConfiguration",
                 Stored::kChecked,
                 {"-N"},
                 {},
                 5,
                 1,
                 false,
                 true,
                 {},
                 "PEOPLE.DBF"},
        ArgsCase{"NonStopNeverChecked",
                 Stored::kNoHistory,
                 {"-n"},
                 {},
                 2,
                 1,
                 false,
                 false,
                 {"A complete check needs to be done on one file",
                  "in order to run TWIN in Non-Stop mode."},
                 "PEOPLE.DBF"},
        ArgsCase{"NonStopWithoutStoredTableKeepsLevelOne",
                 Stored::kNothing,
                 {"-N"},
                 {},
                 1,
                 1,
                 false,
                 false,
                 {"Invalid file specified in configuration for Non-Stop mode."},
                 ""},
        ArgsCase{"NonStopAndAutomaticConflict",
                 Stored::kChecked,
                 {"-N", "-A"},
                 {},
                 5,
                 1,
                 false,
                 false,
                 {"Conflicting command line arguments:", "-N and -A, TWIN can only run in one of",
                  "these two modes.", "Exiting to main menu."},
                 "PEOPLE.DBF"},
        ArgsCase{"AutomaticWithFailingNonStopIsNoConflict",
                 Stored::kNoHistory,
                 {"-A", "-N"},
                 {},
                 2,
                 1,
                 true,
                 false,
                 {"A complete check needs to be done on one file"},
                 "PEOPLE.DBF"},
        ArgsCase{"FileThenNonStop",
                 Stored::kChecked,
                 {"-F@NEW", "-N"},
                 {},
                 2,
                 2,
                 false,
                 false,
                 {"Invalid file specified in configuration for Non-Stop mode."},
                 "NEW.DBF"},
        ArgsCase{"NonStopThenFile",
                 Stored::kChecked,
                 {"-N", "-F@NEW"},
                 {},
                 2,
                 2,
                 false,
                 true,
                 {},
                 "NEW.DBF"}),
    [](const auto& info) { return std::string(info.param.name); });

// A name given without directory or extension is recorded complete, as
// file selection records a typed name, so the report names the table in
// full and a start from elsewhere finds it.
struct GivenName {
  const char* name;
  const char* arg;
};

class GetArgsNameTest : public ::testing::TestWithParam<GivenName> {};

// The bare spellings can be found because ControlSet makes its directory the current DOS
// directory. All three must end as the same DBFNAME and DBFPATH.
TEST_P(GetArgsNameTest, IsRecordedWithDriveDirectoryAndExtension) {
  ControlSet cs;
  // With no stored table, the name and path found in CONFIG can only have come from the switch.
  Prepare(cs, Stored::kNothing);
  std::string arg = GetParam().arg;
  // "@": the set's directory without its drive.
  if (size_t at = arg.find('@'); at != std::string::npos) arg.replace(at, 1, cs.dos_dir.substr(2));
  cs.t.ui.dos_args = {cs.dos_dir + "TWIN6.EXE", arg};
  cs.app().session.homepath.clear();
  ASSERT_NO_THROW(INITSYS(cs.app()));
  EXPECT_EQ(cs.app().session.g_level, SetupLevel::kFileChosen);
  WorkArea& config = cs.Area("CONFIG");
  EXPECT_EQ(ALLTRIM(config.GetField("DBFNAME").text()), "NEW.DBF");
  // Compared without regard to case, but the drive and the trailing backslash of dos_dir must be
  // present.
  EXPECT_EQ(_UPPER(ALLTRIM(config.GetField("DBFPATH").text())), _UPPER(cs.dos_dir));
}

INSTANTIATE_TEST_SUITE_P(Names, GetArgsNameTest,
                         ::testing::Values(GivenName{"Bare", "-FNEW"},
                                           GivenName{"WithExtension", "-Fnew.dbf"},
                                           GivenName{"OnTheDrive", "-F@NEW"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GetArgs, QuestionOffersTheStoredName) {
  ControlSet cs;
  // A stored table is required: without one, -A asks nothing and there would be no screen to look
  // at.
  Prepare(cs, Stored::kChecked);
  cs.t.ui.dos_args = {cs.dos_dir + "TWIN6.EXE", "-A"};
  cs.t.keys.Add(key::kEnter);
  cs.app().session.homepath.clear();
  INITSYS(cs.app());
  // Stops the test unless there was exactly one wait, as seen[0] is read next.
  ASSERT_EQ(cs.seen.size(), 1u);
  const std::string& screen = cs.seen[0];
  // ScreenText joins the rows with a newline, so a row of 80 columns takes 81 characters and
  // offset / 81 is its row: offsets 972 to 1052 all give row 12.
  const size_t use = screen.find("Use PEOPLE.DBF");
  const size_t other = screen.find("Pick another");
  // Both texts must be found before the rows are compared, because two npos values would give
  // equal quotients and pass.
  ASSERT_NE(use, std::string::npos);
  ASSERT_NE(other, std::string::npos);
  // Both prompts on one line of the screen.
  EXPECT_EQ(use / 81, other / 81);
}

}  // namespace
}  // namespace twin
