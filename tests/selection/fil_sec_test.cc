/*
 * Runs the file selection menu, FIL_SEC, from a scripted keyboard and checks what it leaves
 * behind. A test makes its tables, calls Configure where a table must already have been chosen,
 * queues the keys and then calls FIL_SEC. The keys go in first because the test gets no control
 * back until the menu is left. Results are read from the session's level, from CONFIG and
 * FLDS_DAT, and from the screens recorded on the way. OPN_FILE, DirLines, CompleteName and
 * ShortDir are also called directly.
 */
#include "selection/fil_sec.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/fs/dos_kit.h"
#include "platform/fs/dospath.h"
#include "selection/filecheck.h"
#include "selection/pickers.h"
#include "session/control_set.h"
#include "support/fault_host.h"
#include "support/forwarding_host.h"
#include "support/golden.h"
#include "support/status_matchers.h"
#include "util/file_fn.h"
#include "util/screen_fn.h"
#include "util/string_fn.h"

namespace twin {
namespace {

namespace fs = std::filesystem;

const std::vector<DbfFieldSpec> kPeople = {{"NAME", 'C', 20, 0}, {"CITY", 'C', 12, 0}};

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// bytes above 127 become where char is signed.
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The control tables opened as the start-up leaves them, in a directory on
// C: that is also the current directory, plus drive D: over a small tree:
//   D:\ALPHA\SUB1  D:\beta  D:\GAMMA.OLD  D:\README (a file without extension)
class FilSecTest : public ::testing::Test {
 protected:
  // The directory tree and TWIN_DRIVES are in place before the ControlSet is built on the host, so
  // drive D: is there whenever the set looks for it.
  explicit FilSecTest(World world = World::kToday) {
    static std::atomic<int> serial{0};
    // The process id separates test processes running side by side, and the counter separates
    // fixtures within one process: the third fixture of process 4321 gets twin_fsel_4321_2.
    tree_ = fs::temp_directory_path() /
            ("twin_fsel_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    // Process ids are reused, so a directory left by an earlier run could have the same name, and
    // its contents would shift the positions that the key scripts count on.
    fs::remove_all(tree_);
    for (const char* d : {"ALPHA/SUB1", "beta", "GAMMA.OLD"}) fs::create_directories(tree_ / d);
    // The unnamed stream is closed at the end of the statement, so the file is complete on disk
    // before anything looks for it.
    std::ofstream(tree_ / "README") << "x";
    host_.SetEnv("TWIN_DRIVES", "D=" + tree_.string());
    cs_ = std::make_unique<ControlSet>(true, &host_, world);
    cs_->OpenControlTables();
    cs_->t.ui.color.Set(cs_->t.app.session.active_col);
    // The case QuitByWrappingUp depends on this: Up on the first prompt has to go round to the
    // last one, Quit/Return.
    cs_->t.ui.wrap = true;
  }
  ~FilSecTest() override {
    // The ControlSet has to go before the tree is deleted. Left to the member destructors, it
    // would still be alive during remove_all, because those run after this body.
    cs_.reset();
    fs::remove_all(tree_);
  }
  App& app() { return cs_->app(); }
  ControlSet& cs() { return *cs_; }
  // Adds to the end of the queue, so several calls, mixed with Type, make one continuous script.
  // Codes are ints so that letters and key constants can stand in the same list.
  void Keys(std::initializer_list<int> codes) {
    for (int k : codes) cs_->t.keys.Add(k);
  }
  void Type(const std::string& text) { cs_->t.keys.AddText(text); }
  // Character fields come back padded with blanks to their full width, so the text is trimmed
  // before it is compared.
  std::string Config(const char* field) {
    return ALLTRIM(cs_->Area("CONFIG").GetField(field).text());
  }
  int ConfigNumber(const char* field) {
    return static_cast<int>(cs_->Area("CONFIG").GetField(field).number());
  }
  // Writes to CONFIG's current record, the same one that Config and ConfigNumber read back. A
  // refused write fails the test but does not stop it.
  void SetConfig(const char* field, const Value& v) {
    EXPECT_OK(cs_->Area("CONFIG").PutField(field, v));
  }
  // The first FLDS_DAT record's PICKED mark.
  bool FirstPicked() {
    // GoTop moves the record pointer of FLDS_DAT and does not put it back.
    WorkArea& f = cs_->Area("FLDS_DAT");
    EXPECT_OK(f.GoTop());
    return f.GetField("PICKED").logical();
  }
  std::vector<std::string> FieldNames() {
    std::vector<std::string> names;
    WorkArea& f = cs_->Area("FLDS_DAT");
    // The loop ends on a failed move as well as at the end of the table, so a read error gives a
    // short list, which the comparison catches, and not an endless loop.
    for (Status st = f.GoTop(); st.ok() && !f.Eof(); st = f.Skip(1))
      names.push_back(ALLTRIM(f.GetField("FIELD_NAME").text()));
    return names;
  }
  // A table verified and listed the way the menu leaves it, then given
  // `picks` picked fields (the first field marked) at the given level.
  void Configure(const std::string& path, int picks, int level) {
    // An ASSERT in a helper returns from the helper alone; the calling test goes on, with a
    // recorded failure.
    ASSERT_TRUE(FILECHECK(app(), path));
    ASSERT_OK(FILL_UP(app(), path));
    // The picks must be set after FILL_UP, which puts NBR_PICKED back to 0 and lists the fields
    // unmarked.
    SetConfig("NBR_PICKED", Value::Number(picks));
    WorkArea& f = cs_->Area("FLDS_DAT");
    EXPECT_OK(f.GoTop());
    // One field is marked for whatever count is given. A count of 3 on the two-field PEOPLE.DBF is
    // simply a number that a test can recognise afterwards.
    EXPECT_OK(f.PutField("PICKED", Value::Logical(picks > 0)));
    EXPECT_OK(f.Flush());
    app().session.g_level = static_cast<SetupLevel>(level);
  }
  // Each screen row takes 81 characters of the text, so row 10, column 46 starts at 10 * 81 + 46 =
  // 856. A start beyond the end of the text makes substr throw.
  std::string Row(const std::string& screen, int row, int col, int len) {
    return screen.substr(static_cast<size_t>(row * 81 + col), static_cast<size_t>(len));
  }

  // Declared before cs_, which keeps a pointer to it: members are destroyed in reverse order, so
  // the host outlives the ControlSet.
  FaultHost host_{DiskHost()};
  fs::path tree_;
  std::unique_ptr<ControlSet> cs_;
};

// One way of leaving the menu without choosing a file. Configure is given picks and entry_level,
// and level is what the session must hold afterwards. The name becomes part of the test's name, so
// it must be unique and made of letters and digits.
struct LeaveCase {
  const char* name;
  std::vector<int> keys;
  int picks;
  int entry_level;
  int level;
};

class FilSecLeaveTest : public FilSecTest, public ::testing::WithParamInterface<LeaveCase> {};

// The level is the one thing that may change. With 3 picks, level 5 stays 5 and level 8 becomes 5;
// with no picks, level 5 drops to 1. The recorded name, directory, pick count and field mark must
// come back as Configure left them.
TEST_P(FilSecLeaveTest, LeavingAtOnceChangesNothingRecorded) {
  const LeaveCase& c = GetParam();
  const std::string path = cs().MakeData("PEOPLE.DBF", kPeople, 12);
  Configure(path, c.picks, c.entry_level);
  for (int k : c.keys) cs().t.keys.Add(k);
  FIL_SEC(app());
  EXPECT_EQ(app().session.g_level, static_cast<SetupLevel>(c.level));
  EXPECT_EQ(Config("DBFNAME"), "PEOPLE.DBF");
  EXPECT_EQ(Config("DBFPATH"), cs().dos_dir);
  EXPECT_EQ(ConfigNumber("NBR_PICKED"), c.picks);
  EXPECT_EQ(FirstPicked(), c.picks > 0);
  EXPECT_EQ(cs().t.keys.starved(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FilSecLeaveTest,
    ::testing::Values(LeaveCase{"EscWithPicks", {key::kEsc}, 3, 5, 5},
                      LeaveCase{"QuitByLetter", {'q'}, 3, 5, 5},
                      LeaveCase{"QuitByWrappingUp", {key::kUp, key::kEnter}, 3, 5, 5},
                      LeaveCase{"NoFieldPicked", {key::kEsc}, 0, 5, 1},
                      // The configured table did not pass the start-up's check: it is not
                      // usable, whatever its picks.
                      LeaveCase{"TableRefusedAtStartUp", {key::kEsc}, 3, 1, 1},
                      // Level 8 opens the drive picker at once; Esc there, Esc in the menu.
                      LeaveCase{"LevelEight", {key::kEsc, key::kEsc}, 3, 8, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike the other tests, the script holds no key that chooses Drive change: level 8 alone has to
// bring the picker up.
TEST_F(FilSecTest, LevelEightOpensTheMenuOnTheDrivePicker) {
  Configure(cs().MakeData("PEOPLE.DBF", kPeople, 12), 3, 8);
  Keys({key::kEsc, key::kEsc});
  FIL_SEC(app());
  // The first key the user gives already goes to the drive picker.
  const int picker = cs().FirstSeen("[ Drive Change ]");
  // FirstSeen gives the position of the first recorded screen holding the text. The instruction
  // line must have the same position as the picker's title, so both were already up when the first
  // key was awaited.
  ASSERT_GE(picker, 0);
  EXPECT_EQ(cs().FirstSeen("Highlight the drive you would like"), picker);
  EXPECT_EQ(cs().t.keys.starved(), 0);
  // Esc in the picker must not switch drives.
  EXPECT_EQ(CURDRIVE(*app().fs), "C:");
}

TEST_F(FilSecTest, MenuLayoutAndScreenGivenBack) {
  // The pattern has to be drawn before the screen is saved. Over a blank screen, a menu that
  // cleared its area and did not restore it could pass unnoticed.
  cs().t.Pattern();
  const std::string before = SAVESCREEN(cs().t.ui);
  Keys({key::kEsc});
  FIL_SEC(app());
  EXPECT_EQ(SAVESCREEN(cs().t.ui), before);
  const std::string& menu = cs().seen.at(0);
  EXPECT_EQ(Row(menu, 10, 46, 18), "[ File Selection ]");
  const char* prompts[] = {" Pick a file      ", " Type in name     ", " New File Spec    ",
                           " Change directory ", " Drive change     ", " Quit/Return      "};
  // Prompt i stands on row 12 + i, so Quit/Return, with i = 5, is on row 17. Comparing 18 columns
  // also checks the blanks that pad each prompt to the width of the bar.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Row(menu, 12 + i, 46, 18), prompts[i]);
}

// No key is queued for leaving the menu: once a table is accepted, FIL_SEC returns by itself. The
// new table has no picks yet, hence the level kFileChosen, and it stays open and current in the
// data area for the steps that follow.
TEST_F(FilSecTest, PickingANewTableListsItsFieldsAndRecordsIt) {
  cs().MakeData("PEOPLE.DBF", kPeople, 12);
  // The list also holds the history table TWIN6HIS.DBF; "P" finds PEOPLE.DBF.
  Keys({key::kEnter, 'p', key::kEnter});
  FIL_SEC(app());
  EXPECT_EQ(app().session.g_level, SetupLevel::kFileChosen);
  EXPECT_EQ(Config("DBFNAME"), "PEOPLE.DBF");
  EXPECT_EQ(Config("DBFPATH"), cs().dos_dir);
  EXPECT_EQ(FieldNames(), (std::vector<std::string>{"NAME", "CITY"}));
  EXPECT_EQ(ConfigNumber("NBR_PICKED"), 0);
  WorkArea* data = cs().areas->AreaOf("CHK_FILE");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->number(), kDataArea);
  EXPECT_EQ(cs().areas->current_number(), kDataArea);
}

TEST_F(FilSecTest, NamesThatLookTheSameEachOpenTheirOwnTable) {
  // Cyrillic Zhe and Shcha are not in code page 437: both names show as
  // "?z.dbf", and each listed entry must still open its own table.
  const std::string zhe = "\xD0\x96z.dbf", shcha = "\xD0\xA9z.dbf";
  // The two tables differ in fields and in record count, 12 and 11, so either shows which one was
  // opened. Both counts are above the minimum of ten that FILECHECK asks for.
  cs().MakeData(zhe, kPeople, 12);
  cs().MakeData(shcha, {{"CODE", 'N', 5, 0}, {"NOTE", 'C', 10, 0}}, 11);
  const std::vector<std::string> fields_of_zhe = {"NAME", "CITY"};
  const std::vector<std::string> fields_of_shcha = {"CODE", "NOTE"};
  // The list holds TWIN6HIS.DBF too, in the host's directory order.
  std::vector<std::string> listed;
  // The list's order is the host's, so the test reads the same listing and works out how far down
  // each table stands. The host path tells the entries apart, as their shown names are equal.
  for (const DirEntryInfo& e : ADIR(*app().fs, "*.DBF", false)) {
    listed.push_back(fs::path(e.host_path).filename().string());
  }
  // Zhe, Shcha, then Zhe again: a later pick is not held by an earlier one.
  for (const std::string& host : {zhe, shcha, zhe}) {
    const auto at = std::find(listed.begin(), listed.end(), host);
    // Must come before the loop below: with `at` at the end of the list, that loop would queue a
    // Down for every entry.
    ASSERT_NE(at, listed.end()) << host;
    Keys({key::kEnter});
    // One Down for each entry above the wanted one, so the third entry takes two.
    for (auto k = listed.begin(); k != at; ++k) Keys({key::kDown});
    Keys({key::kEnter});
    FIL_SEC(app());
    EXPECT_EQ(app().session.g_level, SetupLevel::kFileChosen);
    EXPECT_EQ(Config("DBFNAME"), "?z.dbf");
    EXPECT_EQ(FieldNames(), host == zhe ? fields_of_zhe : fields_of_shcha) << host;
    EXPECT_EQ(cs().areas->AreaOf("CHK_FILE")->LastRec(), host == zhe ? 12u : 11u) << host;
  }
  EXPECT_EQ(cs().t.keys.starved(), 0);
}

TEST_F(FilSecTest, NewTableClearsThePreviousTablesSettings) {
  // Configure comes first because its FILL_UP clears these settings. Values written before it
  // would be gone before the menu even opened, and the test would prove nothing.
  Configure(cs().MakeData("OLD.DBF", {{"CODE", 'C', 5, 0}}, 12), 1, 5);
  SetConfig("EXACT_LO", Value::Number(4));
  SetConfig("TOT_CHKS", Value::Number(4));
  SetConfig("PRINT_RPT", Value::Logical(true));
  cs().MakeData("PEOPLE.DBF", kPeople, 12);
  Keys({'t'});
  Type("people");
  Keys({key::kEnter});
  FIL_SEC(app());
  EXPECT_EQ(app().session.g_level, SetupLevel::kFileChosen);
  EXPECT_EQ(Config("DBFNAME"), "PEOPLE.DBF");
  for (const char* f : {"NBR_PICKED", "EXACT_LO", "TOT_CHKS"}) EXPECT_EQ(ConfigNumber(f), 0) << f;
  EXPECT_FALSE(cs().Area("CONFIG").GetField("PRINT_RPT").logical());
  EXPECT_EQ(FieldNames(), (std::vector<std::string>{"NAME", "CITY"}));
  EXPECT_FALSE(FirstPicked());
}

TEST_F(FilSecTest, RefusedTableShowsItsMessageAndTheMenuReopensOnPickAFile) {
  cs().MakeData("SMALL.DBF", kPeople, 5);
  // The attribute of the first two prompts whenever the menu alone is shown.
  std::vector<std::pair<uint8_t, uint8_t>> menu_attrs;
  // This hook records the screens in `seen` itself, because the check for the message further down
  // searches there. It also notes the colours, which the text alone does not hold.
  cs().t.keyboard.SetIdleHook([this, &menu_attrs] {
    cs().seen.push_back(cs().ScreenText());
    const std::string& now = cs().seen.back();
    if (now.find(" Pick a file      ") != std::string::npos &&
        now.find("less than 10 records") == std::string::npos)
      menu_attrs.emplace_back(cs().t.screen.Get(12, 47).attr, cs().t.screen.Get(13, 47).attr);
  });
  // Pick SMALL.DBF, close the message; the menu is shown again, Esc leaves it.
  Keys({key::kEnter, 's', key::kEnter, ' ', key::kEsc});
  FIL_SEC(app());
  EXPECT_EQ(cs().Seen("TWIN will not check a file with less than 10 records in it."), 1);
  // The menu is up at least twice, before the file is picked and after the message is closed. The
  // last entry is therefore the reopened menu.
  ASSERT_GE(menu_attrs.size(), 2u);
  const uint8_t enhanced = cs().t.ui.color.current().enhanced();
  // The prompts begin at column 46, so column 47 on rows 12 and 13 lies within the first two. The
  // bar must be on Pick a file and off Type in name.
  EXPECT_EQ(menu_attrs.back().first, enhanced);
  EXPECT_NE(menu_attrs.back().second, enhanced);
  EXPECT_EQ(app().session.g_level, SetupLevel::kNoFile);
  EXPECT_EQ(Config("DBFNAME"), "");
  EXPECT_EQ(cs().t.keys.starved(), 0);
}

// The first Esc leaves the list and the second the menu. The level drops to kNoFile although
// CONFIG still names PEOPLE.DBF and its pick is kept. Esc in the typed name behaves differently,
// see TypedNameEscKeepsTheWorkingName.
TEST_F(FilSecTest, EscInTheListEmptiesTheWorkingName) {
  Configure(cs().MakeData("PEOPLE.DBF", kPeople, 12), 3, 5);
  Keys({key::kEnter, key::kEsc, key::kEsc});
  FIL_SEC(app());
  EXPECT_EQ(app().session.g_level, SetupLevel::kNoFile);
  EXPECT_EQ(Config("DBFNAME"), "PEOPLE.DBF");
  EXPECT_TRUE(FirstPicked());
}

// The blank closes the message, which leads back to the menu, and Esc then leaves that.
TEST_F(FilSecTest, NoMatchingFileIsReported) {
  SetConfig("FILE_SPEC", Value::Text("*.XYZ"));
  Keys({key::kEnter, ' ', key::kEsc});
  FIL_SEC(app());
  EXPECT_EQ(cs().Seen("No files matching *.XYZ were found."), 1);
  EXPECT_EQ(app().session.g_level, SetupLevel::kNoFile);
  EXPECT_EQ(cs().t.keys.starved(), 0);
}

TEST_F(FilSecTest, FileListShowsTheDirectoryAndCountAndF10ShowsItAgain) {
  cs().MakeData("PEOPLE.DBF", kPeople, 12);
  Keys({key::kF10, key::kEnter});
  // Enter takes the first entry, which depends on the host's directory order, so either of the two
  // tables is accepted.
  const std::string chosen = OPN_FILE(app(), "*.DBF");
  EXPECT_TRUE(chosen == "PEOPLE.DBF" || chosen == "TWIN6HIS.DBF") << chosen;
  // The second recorded screen is the one after F10, so these checks cover the list as it is shown
  // again.
  const std::string& list = cs().seen.at(1);
  EXPECT_EQ(Row(list, 7, 2, 16), "File Spec.:*.DBF");
  EXPECT_EQ(Row(list, 9, 2, 17), "Current Drive:" + std::string(" C:"));
  EXPECT_EQ(Row(list, 12, 2, 36), "Number files in current directory: 2");
  // Cuts the two characters of the drive and the closing backslash: "C:\TMP\X\" has 9 characters,
  // and substr(2, 6) leaves "\TMP\X".
  const std::string dir = cs().dos_dir.substr(2, cs().dos_dir.size() - 3);
  // The temporary directory may have a path of whatever length, so the width compared is taken
  // from ShortDir's own result.
  EXPECT_EQ(Row(list, 10, 17, static_cast<int>(ShortDir(dir).size())), ShortDir(dir));
  EXPECT_EQ(Row(list, 4, 51, 13), "File Names   ");
  EXPECT_EQ(cs().t.keys.starved(), 0);
}

// The counterpart of NewTableClearsThePreviousTablesSettings: choosing the table CONFIG already
// names must not clear its field list or its pick count.
TEST_F(FilSecTest, PickingTheConfiguredTableAgainKeepsItsPicks) {
  Configure(cs().MakeData("PEOPLE.DBF", kPeople, 12), 3, 5);
  Keys({key::kEnter, 'p', key::kEnter});
  FIL_SEC(app());
  EXPECT_EQ(app().session.g_level, SetupLevel::kDesigned);
  EXPECT_TRUE(FirstPicked());
  EXPECT_EQ(ConfigNumber("NBR_PICKED"), 3);
}

struct TypedCase {
  const char* name;
  const char* typed;  // "@" stands for the directory without its drive
  const char* pattern;
  const char* dbfname;
};

class FilSecTypedTest : public FilSecTest, public ::testing::WithParamInterface<TypedCase> {};

// A typed name goes through completion, the check and the recording in one call. CONFIG must end
// up with the name and the directory apart, whichever way the name was written.
TEST_P(FilSecTypedTest, TypedNameIsVerifiedAndRecordedWithDriveAndDirectory) {
  const TypedCase& c = GetParam();
  cs().MakeData("PEOPLE.DBF", kPeople, 12);
  SetConfig("FILE_SPEC", Value::Text(c.pattern));
  std::string typed = c.typed;
  // dos_dir without its drive still ends in a backslash, so "c:@people.dbf" becomes "c:", the
  // directory and "people.dbf" with nothing to add between them.
  if (size_t at = typed.find('@'); at != std::string::npos)
    typed.replace(at, 1, cs().dos_dir.substr(2));
  Keys({'t'});
  Type(typed);
  Keys({key::kEnter});
  FIL_SEC(app());
  EXPECT_EQ(app().session.g_level, SetupLevel::kFileChosen);
  EXPECT_EQ(Config("DBFNAME"), c.dbfname);
  // Typed letters are upper-cased; the directory is the same one.
  EXPECT_EQ(Upper(Config("DBFPATH")), Upper(cs().dos_dir));
  EXPECT_EQ(cs().t.keys.starved(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FilSecTypedTest,
    ::testing::Values(TypedCase{"NameWithoutExtension", "people", "*.DBF", "PEOPLE.DBF"},
                      TypedCase{"NameWithExtension", "people.dbf", "*.DBF", "PEOPLE.DBF"},
                      // The table verified and opened is PEOPLE.DBF, so that is the one recorded.
                      TypedCase{"PatternOfAnotherExtension", "people", "*.DAT", "PEOPLE.DBF"},
                      TypedCase{"BackslashWithoutDrive", "@people", "*.DBF", "PEOPLE.DBF"},
                      TypedCase{"ForwardSlashes", "@people", "*.DBF", "PEOPLE.DBF"},
                      TypedCase{"FullPath", "c:@people.dbf", "*.DBF", "PEOPLE.DBF"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first Esc leaves the name field and drops "other"; the second leaves the menu. The
// configured table stays the working one, so the level is still kDesigned.
TEST_F(FilSecTest, TypedNameEscKeepsTheWorkingName) {
  Configure(cs().MakeData("PEOPLE.DBF", kPeople, 12), 3, 5);
  Keys({'t'});
  Type("other");
  Keys({key::kEsc, key::kEsc});
  FIL_SEC(app());
  EXPECT_EQ(app().session.g_level, SetupLevel::kDesigned);
  EXPECT_EQ(Config("DBFNAME"), "PEOPLE.DBF");
}

TEST_F(FilSecTest, TypingTheConfiguredTableAgainKeepsItsPicks) {
  Configure(cs().MakeData("PEOPLE.DBF", kPeople, 12), 3, 5);
  Keys({'t'});
  Type("people");
  Keys({key::kEnter});
  FIL_SEC(app());
  EXPECT_EQ(app().session.g_level, SetupLevel::kDesigned);
  EXPECT_TRUE(FirstPicked());
  ASSERT_NE(cs().areas->AreaOf("CHK_FILE"), nullptr);
}

// The name is upper-cased and reported without directory or extension. A failed name leaves no
// usable table, so the level falls to kNoFile, while CONFIG goes on naming the earlier one.
TEST_F(FilSecTest, TypedMissingTableIsReportedAndNothingRecorded) {
  Configure(cs().MakeData("PEOPLE.DBF", kPeople, 12), 3, 5);
  Keys({'t'});
  Type("nosuch");
  Keys({key::kEnter, ' ', key::kEsc});
  FIL_SEC(app());
  EXPECT_EQ(cs().Seen("NOSUCH does not exist or wrong directory specified."), 1);
  EXPECT_EQ(app().session.g_level, SetupLevel::kNoFile);
  EXPECT_EQ(Config("DBFNAME"), "PEOPLE.DBF");
  EXPECT_TRUE(FirstPicked());
}

TEST_F(FilSecTest, ConfiguredTableThatNowFailsIsNotReadyForChecking) {
  Configure(cs().MakeData("PEOPLE.DBF", kPeople, 12), 3, 5);
  // Another copy of the table with too few records takes its place.
  cs().areas->Select(kDataArea);
  // Configure left the table open in the data area. It has to be closed before the file is
  // replaced, or the open area would still refer to the old file with its 12 records.
  EXPECT_OK(cs().areas->CloseArea());
  fs::remove(cs().dir / "PEOPLE.DBF");
  cs().MakeData("PEOPLE.DBF", kPeople, 4);
  Keys({'t'});
  Type("people");
  Keys({key::kEnter, ' ', key::kEsc});
  FIL_SEC(app());
  EXPECT_EQ(cs().Seen("TWIN will not check a file with less than 10 records in it."), 1);
  // The name equals the configured one and 3 picks are recorded, yet the level must be kNoFile:
  // the check of the table as it is now decides.
  EXPECT_EQ(app().session.g_level, SetupLevel::kNoFile);
}

struct SpecCase {
  const char* name;
  const char* typed;
  bool refused;  // the field cannot be left; Esc leaves it
  const char* stored;
};

class FilSecSpecTest : public FilSecTest, public ::testing::WithParamInterface<SpecCase> {};

TEST_P(FilSecSpecTest, PatternIsCheckedAndStored) {
  const SpecCase& c = GetParam();
  Keys({'n'});
  Type(c.typed);
  Keys({key::kEnter});
  // After a refusal the cursor is still in the field, so one Esc leaves the field and the next one
  // the menu.
  if (c.refused) Keys({key::kEsc});
  Keys({key::kEsc});
  FIL_SEC(app());
  EXPECT_EQ(Config("FILE_SPEC"), c.stored);
  EXPECT_EQ(cs().t.keys.starved(), 0);
}

// CONFIG starts with "*.DBF", which is what must remain after a refusal or an emptied field. An
// accepted pattern is stored in capitals, so "*.dat" becomes "*.DAT".
INSTANTIATE_TEST_SUITE_P(Patterns, FilSecSpecTest,
                         ::testing::Values(SpecCase{"Valid", "*.dat", false, "*.DAT"},
                                           SpecCase{"Question", "P?OPLE.*", false, "P?OPLE.*"},
                                           SpecCase{"FourAfterFullStop", "*.DBFX", true, "*.DBF"},
                                           SpecCase{"PlusSign", "A+B.DBF", true, "*.DBF"},
                                           SpecCase{"EmptiedIsAcceptedNotStored", " ", false,
                                                    "*.DBF"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilSecTest, NewPatternChoosesWhatTheListShows) {
  cs().MakeData("PEOPLE.DBF", kPeople, 12);
  cs().MakeData("PEOPLE.DAT", kPeople, 12);
  Keys({'n'});
  Type("*.dat");
  // The pattern also lists the control tables TWIN6A.DAT and TWIN6B.DAT.
  Keys({key::kEnter, key::kHome, key::kEnter, 'p', key::kEnter});
  FIL_SEC(app());
  // PEOPLE.DAT and the two control tables make 3; PEOPLE.DBF must not be counted.
  EXPECT_GE(cs().Seen("Number files in current directory: 3"), 1);
  EXPECT_EQ(app().session.g_level, SetupLevel::kFileChosen);
  EXPECT_EQ(Config("DBFNAME"), "PEOPLE.DAT");
}

TEST_F(FilSecTest, ChangeDirectoryMakesTheChosenDirectoryCurrent) {
  app().files->SETDRIVE("D");
  // Down and Enter choose \ALPHA, F10 leaves the picker and 'q' the menu.
  Keys({'c', key::kDown, key::kEnter, key::kF10, 'q'});
  FIL_SEC(app());
  EXPECT_EQ(CURPATH(*app().fs), "D:\\ALPHA");
}

TEST_F(FilSecTest, DirectoriesThatLookTheSameEachBecomeCurrent) {
  // Both show as "?z" (Zhe and Shcha are not in code page 437).
  const std::string zhe = "\xD0\x96z", shcha = "\xD0\xA9z";
  for (const std::string& d : {zhe, shcha}) fs::create_directory(tree_ / d);
  app().files->SETDRIVE("D");
  std::vector<std::string> host_paths;
  const std::vector<std::string> lines = DirLines(app(), "\\", &host_paths);
  // `lines` and `host_paths` run in parallel, and the position found in one is used as an index
  // into the other, so unequal lengths must stop the test here.
  ASSERT_EQ(lines.size(), host_paths.size());
  // The first directory comes round again at the end, so a picker that held on to an earlier
  // choice would be caught.
  for (const std::string& d : {shcha, zhe, shcha}) {
    const auto at = std::find(host_paths.begin(), host_paths.end(), (tree_ / d).string());
    ASSERT_NE(at, host_paths.end()) << d;
    EXPECT_EQ(lines[static_cast<size_t>(at - host_paths.begin())], "\\?z");
    Keys({'c'});
    for (auto k = host_paths.begin(); k != at; ++k) Keys({key::kDown});
    Keys({key::kEnter, key::kF10, 'q'});
    FIL_SEC(app());
    EXPECT_EQ(CURPATH(*app().fs), "D:\\?z");
    // The DOS path reads D:\?z for both directories, so the host path is what proves which of them
    // became current.
    EXPECT_EQ(app().fs->HostPath("."), (tree_ / d).string()) << d;
  }
  EXPECT_EQ(cs().t.keys.starved(), 0);
}

TEST_F(FilSecTest, ChangeDirectoryLeftWithF10AtOnceChangesNothing) {
  const std::string before = CURPATH(*app().fs);
  Keys({'c', key::kF10, 'q'});
  FIL_SEC(app());
  EXPECT_EQ(CURPATH(*app().fs), before);
}

TEST_F(FilSecTest, DirectoryGoneBeforeItIsChosenChangesNothing) {
  app().files->SETDRIVE("D");
  // F3 (bound for this test) takes D:\beta away while the picker shows it.
  cs().t.keyboard.SetHotKey(key::kF3, [this] { fs::remove_all(tree_ / "beta"); });
  // Enter takes the last line, F3 then deletes the directory, and F10 leaves the picker. The
  // current directory must still be the root of D:.
  Keys({'c', key::kEnd, key::kEnter, key::kF3, key::kF10, 'q'});
  FIL_SEC(app());
  EXPECT_EQ(CURPATH(*app().fs), "D:\\");
  EXPECT_EQ(cs().t.keys.starved(), 0);
}

TEST_F(FilSecTest, DriveChangeMakesTheChosenDriveCurrent) {
  Keys({'d', key::kDown, key::kEnter, 'q'});
  FIL_SEC(app());
  EXPECT_EQ(CURDRIVE(*app().fs), "D:");
}

// `verified` decides which extension a bare name gets: .DBF when true, otherwise the one in
// `pattern`. `cwd` is needed because names without a directory are completed from it.
struct CompleteCase {
  const char* name;
  const char* cwd;  // current directory of D:, the current drive
  const char* input;
  const char* pattern;
  bool verified;
  const char* completed;
};

class CompleteNameTest : public FilSecTest, public ::testing::WithParamInterface<CompleteCase> {};

TEST_P(CompleteNameTest, MakesTheNameAbsolute) {
  const CompleteCase& c = GetParam();
  app().files->SETDRIVE("D");
  ASSERT_TRUE(CHDIR(*app().fs, c.cwd));
  EXPECT_EQ(CompleteName(app(), c.input, c.pattern, c.verified), c.completed);
}

// README exists in the tree, so unverified it stays as it is, while verified it becomes
// README.DBF. A full stop in a directory counts too while unverified: \GAMMA.OLD\P gets no .DAT.
// When verified, P in that directory still gets .DBF.
INSTANTIATE_TEST_SUITE_P(
    Names, CompleteNameTest,
    ::testing::Values(
        CompleteCase{"NameOnly", "\\ALPHA", "X.DBF", "*.DBF", false, "D:\\ALPHA\\X.DBF"},
        CompleteCase{"AtTheRootOneBackslash", "\\", "X.DBF", "*.DBF", false, "D:\\X.DBF"},
        CompleteCase{"BackslashWithoutDrive", "\\ALPHA", "\\beta\\Y.DBF", "*.DBF", false,
                     "D:\\beta\\Y.DBF"},
        CompleteCase{"FullPathOnlyTrimmed", "\\ALPHA", "  C:\\Z.DBF   ", "*.DBF", false,
                     "C:\\Z.DBF"},
        CompleteCase{"ForwardSlashes", "\\ALPHA", "/beta/Y.DBF", "*.DBF", false, "D:\\beta\\Y.DBF"},
        CompleteCase{"DriveWithoutBackslash", "\\ALPHA", "D:Q.DBF", "*.DBF", false,
                     "D:\\ALPHA\\Q.DBF"},
        CompleteCase{"PatternExtension", "\\", "PEOPLE", "*.DAT", false, "D:\\PEOPLE.DAT"},
        CompleteCase{"ExactFileKeepsNoExtension", "\\", "README", "*.DAT", false, "D:\\README"},
        CompleteCase{"VerifiedGetsDbf", "\\", "README", "*.DAT", true, "D:\\README.DBF"},
        CompleteCase{"FullStopInDirectory", "\\", "\\GAMMA.OLD\\P", "*.DAT", false,
                     "D:\\GAMMA.OLD\\P"},
        CompleteCase{"VerifiedFullStopInDirectoryGetsDbf", "\\GAMMA.OLD", "P", "*.DBF", true,
                     "D:\\GAMMA.OLD\\P.DBF"},
        CompleteCase{"PatternWithoutFullStop", "\\", "PEOPLE", "*", false, "D:\\PEOPLE"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each drive has a current directory of its own. Changing D:'s leaves C: the current drive, and
// "D:Q.DBF" is completed from D:'s directory, not from that of C:.
TEST_F(FilSecTest, DriveWithoutBackslashTakesThatDrivesDirectory) {
  ASSERT_TRUE(CHDIR(*app().fs, "D:\\ALPHA\\SUB1"));
  ASSERT_EQ(CURDRIVE(*app().fs), "C:");
  EXPECT_EQ(CompleteName(app(), "D:Q.DBF", "*.DBF", false), "D:\\ALPHA\\SUB1\\Q.DBF");
}

struct ShortCase {
  const char* name;
  const char* dir;
  const char* shown;
};

class ShortDirTest : public ::testing::TestWithParam<ShortCase> {};

TEST_P(ShortDirTest, FitsThirtyOneColumns) {
  EXPECT_EQ(ShortDir(GetParam().dir), GetParam().shown);
}

// The path of exactly 31 characters is shown whole. The longer one has 35, so its first 14
// characters, three full stops and its last 14 are shown, again 31 in all.
INSTANTIATE_TEST_SUITE_P(
    Dirs, ShortDirTest,
    ::testing::Values(ShortCase{"Root", "\\", "\\"},
                      ShortCase{"Exactly31", "\\ABCDEFGHIJ\\KLMNOPQRST\\UVWXYZ12",
                                "\\ABCDEFGHIJ\\KLMNOPQRST\\UVWXYZ12"},
                      ShortCase{"Longer", "\\SALES\\REGIONS\\NORTH\\2024\\CUSTOMERS",
                                "\\SALES\\REGIONS...2024\\CUSTOMERS"}),
    [](const auto& info) { return std::string(info.param.name); });

// The whole screens over the pattern (tests/golden): the menu, and the file
// list of a pattern only the configuration matches, so that the host's
// directory order plays no part.
class FilSecGoldenTest : public FilSecTest {
 protected:
  // A stored picture can be compared only with a screen that comes out the same on each run, so
  // this fixture does not use the base's default, World::kToday.
  FilSecGoldenTest() : FilSecTest(World::kFixed) {}
};

TEST_F(FilSecGoldenTest, Menu) {
  cs().t.Pattern();
  Keys({key::kEsc});
  FIL_SEC(app());
  // Stops the test before screens[0] is read, since indexing an empty vector is undefined.
  ASSERT_FALSE(cs().screens.empty());
  ExpectGoldenScreen("selection/fil_sec_menu", cs().screens[0]);
}

TEST_F(FilSecGoldenTest, FileList) {
  cs().t.Pattern();
  Keys({key::kEnter});
  // One file matches, so Enter on the first entry has a single possible result.
  EXPECT_EQ(OPN_FILE(app(), "*.CFG"), "TWIN6.CFG");
  ASSERT_FALSE(cs().screens.empty());
  ExpectGoldenScreen("selection/fil_sec_list", cs().screens[0]);
}

}  // namespace
}  // namespace twin
