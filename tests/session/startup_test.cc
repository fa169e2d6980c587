/*
 * Drives INITSYS, CLEAN_UP and GET_OUT against table files on disk and checks the screen, work
 * areas, messages and files they leave. A start-up test builds a ControlSet, calls PrepareStart,
 * queues its keys and then calls StartEnds; the keys must come first because INITSYS runs to its
 * return or to ProgramEnd within that one call. Messages collect in cs.seen in the order shown,
 * and a test clears it where the exit's messages are to be counted alone. Of the two configuration
 * records, record 1 is the saved set-up and record 2 the working copy.
 */
#include "session/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "config/options.h"
#include "platform/db/workarea.h"
#include "platform/ui/kit.h"
#include "platform/ui/memfile.h"
#include "session/control_set.h"
#include "support/fault_host.h"
#include "support/forwarding_host.h"
#include "support/status_matchers.h"
#include "util/screen_fn.h"
#include "util/string_fn.h"

namespace twin {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps every byte as it is on disk, which the before-and-after comparisons need. A
// file that cannot be opened gives empty text.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The program's path lies in the set's directory; nothing has run yet.
void PrepareStart(ControlSet& cs, const std::vector<std::string>& args = {}) {
  cs.t.ui.dos_args = {cs.dos_dir + "TWIN6.EXE"};
  for (const std::string& a : args) cs.t.ui.dos_args.push_back(a);
  // Emptied so that a home found after the start was set by INITSYS and not left by the test set.
  cs.app().session.homepath.clear();
}

// Runs INITSYS; true when it ended the program.
bool StartEnds(ControlSet& cs) {
  try {
    // INITSYS ends the program by throwing ProgramEnd. Any other exception passes through and
    // fails the test.
    INITSYS(cs.app());
  } catch (const ProgramEnd&) {
    return true;
  }
  return false;
}

bool GetOutEnds(ControlSet& cs) {
  try {
    GET_OUT(cs.app());
  } catch (const ProgramEnd&) {
    return true;
  }
  return false;
}

// The result keeps everything up to and including the last backslash, so a file name can be
// appended directly. A path without one gives an empty home.
TEST(ProgramHome, IsTheDirectoryOfTheProgramFile) {
  EXPECT_EQ(ProgramHome("C:\\TWIN\\TWIN6.EXE"), "C:\\TWIN\\");
  EXPECT_EQ(ProgramHome("C:\\TWIN6"), "C:\\");
  EXPECT_EQ(ProgramHome("TWIN6"), "");
}

TEST(Initsys, TablesInTheHomeOpenWithoutAQuestion) {
  ControlSet cs;
  PrepareStart(cs);
  cs.t.Pattern();
  const std::string before = SAVESCREEN(cs.t.ui);
  ASSERT_FALSE(StartEnds(cs));
  Session& s = cs.app().session;
  EXPECT_EQ(s.home(), cs.dos_dir);
  // The stored path is 200 characters wide, while home() gives it without the padding.
  EXPECT_EQ(s.homepath.size(), 200u);
  // No message, no dialog: the program never waited.
  EXPECT_TRUE(cs.seen.empty());
  struct Expect {
    const char* alias;
    int area;
    bool shared;
  };
  // MISC_DAT alone is opened shared; the other three need exclusive use, so a second copy of the
  // program cannot open them.
  for (const Expect& e : {Expect{"CONFIG", 1, false}, Expect{"FLDS_DAT", 2, false},
                          Expect{"MISC_DAT", 3, true}, Expect{"HIST_DAT", 4, false}}) {
    WorkArea* a = cs.areas->AreaOf(e.alias);
    ASSERT_NE(a, nullptr) << e.alias;
    EXPECT_EQ(a->number(), e.area);
    EXPECT_EQ(a->shared(), e.shared) << e.alias;
  }
  // A shared table opens for a second copy too, so the lock on its first record is what shows that
  // the set is taken.
  EXPECT_TRUE(cs.Area("MISC_DAT").IsRecordLocked(1));
  EXPECT_EQ(cs.Area("CONFIG").RecNo(), 2u);
  EXPECT_EQ(cs.Area("CONFIG").LastRec(), 2u);
  // An empty DBFNAME: level 1 without a message.
  EXPECT_EQ(s.g_level, SetupLevel::kNoFile);
  // The saved-screen file holds the screen the program found.
  std::vector<NamedValue> vars;
  ASSERT_TRUE(RestoreVariables(DiskHost(), (cs.dir / "T6W1I0N0.TTP").string(), &vars).ok());
  ASSERT_EQ(vars.size(), 2u);
  EXPECT_EQ(vars[0].first, "DOS_SCRN");
  EXPECT_EQ(vars[0].second.text(), before);
  EXPECT_EQ(vars[1].first, "DOS_ATTR");
  // The background screen of the miscellaneous table is on display.
  EXPECT_EQ(SAVESCREEN(cs.t.ui), cs.Area("MISC_DAT").GetField("BEG_SCRN").text());
  EXPECT_EQ(cs.t.ui.insert_shape, CursorShape::kFullBlock);
  EXPECT_FALSE(cs.t.screen.cursor_visible());
}

// One display code put into the user interface and the colours the start must choose for it; name
// becomes part of the test's name.
struct ColourCase {
  const char* name;
  int montype;
  const char* active_col;
  int inst_box, active_box, info_box;
};

class InitsysColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(InitsysColourTest, ColourSetFollowsTheDisplay) {
  const ColourCase& c = GetParam();
  ControlSet cs;
  PrepareStart(cs);
  cs.t.ui.display_type = c.montype;
  ASSERT_FALSE(StartEnds(cs));
  const Session& s = cs.app().session;
  EXPECT_EQ(s.active_col, c.active_col);
  EXPECT_EQ(s.inst_box, c.inst_box);
  EXPECT_EQ(s.active_box, c.active_box);
  EXPECT_EQ(s.info_box, c.info_box);
  // The expected colours go through a ColorState too, so both sides are compared in the spelling
  // that text() gives.
  ColorState expected;
  expected.Set(c.active_col);
  EXPECT_EQ(cs.t.ui.color.text(), expected.text());
}

INSTANTIATE_TEST_SUITE_P(
    Displays, InitsysColourTest,
    ::testing::Values(ColourCase{"ColourVga", 8, "+W/BR,W+/N,,,BR+/N", 112, 95, 48},
                      ColourCase{"MonochromeVga", 7, "N/W,W+/N,,,W/N", 7, 112, 15},
                      ColourCase{"MonochromeAdapter", 1, "N/W,W+/N,,,W/N", 7, 112, 15},
                      ColourCase{"McgaMonochrome", 11, "N/W,W+/N,,,W/N", 7, 112, 15}),
    [](const auto& info) { return std::string(info.param.name); });

// A home without tables and a directory beside it that has them.
struct MovedHome {
  // false leaves the home without tables, so INITSYS has to ask for another path.
  ControlSet cs{false};
  fs::path other;
  std::string other_dos;
  MovedHome() {
    other = cs.dir / "other";
    // On disk the directory is named other, while the typed path says OTHER, so the start must
    // find it without regard to case.
    fs::create_directory(other);
    // A constructor cannot use ASSERT, which returns from the function, so a failure here is noted
    // and the test goes on.
    EXPECT_TRUE(MakeControlTables(DbEnv{DiskHost(), cs.t.clock.get()}, other.string(), {}).ok());
    // The path field upper-cases what is typed.
    other_dos = _UPPER(cs.dos_dir + "OTHER");
    PrepareStart(cs);
  }
};

class InitsysNewPathTest : public ::testing::TestWithParam<bool> {};

TEST_P(InitsysNewPathTest, TablesOpenFromTheDirectoryGivenAndTheHomeMoves) {
  MovedHome m;
  const bool backslash = GetParam();
  m.cs.t.keys.Add('y');
  // The path is given with and without its last backslash; the home must end in exactly one either
  // way.
  m.cs.t.keys.AddText(m.other_dos + (backslash ? "\\" : ""));
  m.cs.t.keys.Add(key::kEnter);
  ASSERT_FALSE(StartEnds(m.cs));
  EXPECT_EQ(m.cs.FirstSeen("[ FILE ERROR ]"), 0);
  EXPECT_GE(m.cs.Seen("[ New Search Path ]"), 1);
  EXPECT_GE(m.cs.Seen("Enter change(s): (you have 200 characters)"), 1);
  const Session& s = m.cs.app().session;
  EXPECT_EQ(s.home(), m.other_dos + "\\");
  EXPECT_EQ(m.cs.app().opened_as[1], m.other_dos + "\\TWIN6.CFG");
  // The saved-screen file belongs to the home in use, so none may stay in the first one.
  EXPECT_FALSE(fs::exists(m.cs.dir / "T6W1I0N0.TTP"));
  EXPECT_TRUE(fs::exists(m.other / "T6W1I0N0.TTP"));
  EXPECT_FALSE(m.cs.t.screen.cursor_visible());
  // At the end the file is found and erased in the new home.
  EXPECT_TRUE(GetOutEnds(m.cs));
  EXPECT_FALSE(fs::exists(m.other / "T6W1I0N0.TTP"));
}

INSTANTIATE_TEST_SUITE_P(Backslash, InitsysNewPathTest, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "WithBackslash" : "WithoutBackslash");
});

TEST(Initsys, ForwardSlashesTypedAreBackslashes) {
  MovedHome m;
  m.cs.t.keys.Add('Y');
  std::string typed = m.other_dos;
  for (char& c : typed)
    if (c == '\\') c = '/';
  m.cs.t.keys.AddText(typed + "/");
  m.cs.t.keys.Add(key::kEnter);
  ASSERT_FALSE(StartEnds(m.cs));
  EXPECT_EQ(m.cs.app().session.home(), m.other_dos + "\\");
}

// The keys for both rounds are queued at once: if the missing directory did not bring the question
// back, the second path would never be taken as the answer.
TEST(Initsys, AWrongDirectoryAsksAgain) {
  MovedHome m;
  m.cs.t.keys.Add('Y');
  m.cs.t.keys.AddText(m.cs.dos_dir + "NOWHERE");
  m.cs.t.keys.Add(key::kEnter);
  m.cs.t.keys.Add('Y');
  m.cs.t.keys.AddText(m.other_dos);
  m.cs.t.keys.Add(key::kEnter);
  ASSERT_FALSE(StartEnds(m.cs));
  EXPECT_EQ(m.cs.app().session.home(), m.other_dos + "\\");
}

TEST(Initsys, HomeTypedInAnotherSpellingKeepsItsSavedScreenFile) {
  ControlSet cs(false);
  PrepareStart(cs);
  // The tables arrive while the dialog asks; the user then types the home
  // itself, in capitals.
  bool made = false;
  // The hook runs while the keyboard waits, after INITSYS has looked for the tables and found
  // none. made is set before the work so that later idle calls do not build the tables again.
  cs.t.keyboard.SetIdleHook([&] {
    if (made) return;
    made = true;
    EXPECT_TRUE(MakeControlTables(DbEnv{DiskHost(), cs.t.clock.get()}, cs.dir.string(), {}).ok());
  });
  cs.t.keys.Add('Y');
  cs.t.keys.AddText(_UPPER(cs.dos_dir));
  cs.t.keys.Add(key::kEnter);
  ASSERT_FALSE(StartEnds(cs));
  // The two spellings name one directory. Were they taken for different homes, clearing the old
  // home's saved-screen file would erase the only one.
  EXPECT_EQ(cs.app().session.home(), _UPPER(cs.dos_dir));
  EXPECT_TRUE(fs::exists(cs.dir / "T6W1I0N0.TTP"));
}

struct DeclineCase {
  const char* name;
  std::vector<int> keys;
};

class InitsysDeclineTest : public ::testing::TestWithParam<DeclineCase> {};

TEST_P(InitsysDeclineTest, EndsTheProgramAndGivesTheScreenBack) {
  MovedHome m;
  for (int k : GetParam().keys) m.cs.t.keys.Add(k);
  m.cs.t.Pattern();
  const std::string before = SAVESCREEN(m.cs.t.ui);
  m.cs.t.screen.SetCursor(3, 7);
  EXPECT_TRUE(StartEnds(m.cs));
  EXPECT_EQ(SAVESCREEN(m.cs.t.ui), before);
  EXPECT_EQ(m.cs.t.screen.cursor_row(), 3);
  EXPECT_EQ(m.cs.t.screen.cursor_col(), 7);
  EXPECT_TRUE(m.cs.t.screen.cursor_visible());
  EXPECT_EQ(m.cs.t.screen.cursor_shape(), CursorShape::kUnderline);
  // A refused start must leave nothing behind, or the next copy could take the file for a sign of
  // one still running.
  EXPECT_FALSE(fs::exists(m.cs.dir / "T6W1I0N0.TTP"));
  EXPECT_EQ(m.cs.areas->AreaOf("CONFIG"), nullptr);
}

// Enter alone accepts No, the default answer. Esc counts as a refusal at the question and also in
// a half-typed path, and a path of one blank counts as none.
INSTANTIATE_TEST_SUITE_P(Answers, InitsysDeclineTest,
                         ::testing::Values(DeclineCase{"No", {'N'}},
                                           DeclineCase{"EnterKeepsNo", {key::kEnter}},
                                           DeclineCase{"EscOnTheQuestion", {key::kEsc}},
                                           DeclineCase{"EscInThePath", {'Y', 'C', ':', key::kEsc}},
                                           DeclineCase{"EmptyPath", {'Y', ' ', key::kEnter}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Initsys, ConfigurationWithOneRecordGainsTheWorkingCopy) {
  ControlSet cs;
  {
    // The inner block destroys the table before the start, which needs the same file for exclusive
    // use.
    std::unique_ptr<DbfTable> t;
    ASSERT_TRUE(
        DbfTable::Open(DbEnv{DiskHost(), cs.t.clock.get()}, (cs.dir / "TWIN6.CFG").string(), {}, &t)
            .ok());
    ASSERT_TRUE(t->Go(1).ok());
    ASSERT_TRUE(t->PutField(t->FieldIndex("DBFNAME"), Value::Text("KEEP.DBF")).ok());
    ASSERT_TRUE(t->Go(2).ok());
    ASSERT_TRUE(t->SetDeleted(true).ok());
    ASSERT_TRUE(t->Pack().ok());
    ASSERT_EQ(t->RecordCount(), 1u);
  }
  PrepareStart(cs);
  ASSERT_FALSE(StartEnds(cs));
  WorkArea& config = cs.Area("CONFIG");
  EXPECT_EQ(config.LastRec(), 2u);
  EXPECT_EQ(config.RecNo(), 2u);
  EXPECT_EQ(ALLTRIM(config.GetField("DBFNAME").text()), "KEEP.DBF");
  // The copy is exact: every byte after the deletion mark.
  std::string working(config.RecordBytes());
  // working is a copy of record 2, since moving to record 1 changes what RecordBytes returns.
  EXPECT_OK(config.GoTo(1));
  EXPECT_EQ(std::string(config.RecordBytes()), working);
}

// Writes the name of a data table into both configuration records.
void ConfigureTable(ControlSet& cs, const std::string& path, const std::string& name) {
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(
      DbfTable::Open(DbEnv{DiskHost(), cs.t.clock.get()}, (cs.dir / "TWIN6.CFG").string(), {}, &t)
          .ok());
  // Both records get the name, as if the set-up had been chosen and saved in an earlier run.
  for (uint32_t r : {1u, 2u}) {
    ASSERT_TRUE(t->Go(r).ok());
    EXPECT_OK(t->PutField(t->FieldIndex("DBFPATH"), Value::Text(path)));
    EXPECT_OK(t->PutField(t->FieldIndex("DBFNAME"), Value::Text(name)));
  }
  // Closed here with its result checked, because INITSYS opens the file for exclusive use right
  // after.
  ASSERT_TRUE(t->Close().ok());
}

TEST(Initsys, ConfiguredTableThatStillVerifiesGivesLevelFive) {
  ControlSet cs;
  // Ten records is the smallest table the check accepts; the test with 9 gets the refusal.
  cs.MakeData("PEOPLE.DBF", {{"NAME", 'C', 10, 0}}, 10);
  ConfigureTable(cs, cs.dos_dir, "PEOPLE.DBF");
  PrepareStart(cs);
  ASSERT_FALSE(StartEnds(cs));
  EXPECT_EQ(cs.app().session.g_level, SetupLevel::kDesigned);
  EXPECT_TRUE(cs.seen.empty());
  ASSERT_NE(cs.areas->AreaOf("CHK_FILE"), nullptr);
  EXPECT_EQ(cs.areas->AreaOf("CHK_FILE")->number(), 9);
}

TEST(Initsys, ConfiguredTableThatIsGoneGivesLevelOneWithItsMessage) {
  ControlSet cs;
  ConfigureTable(cs, cs.dos_dir, "GONE.DBF");
  PrepareStart(cs);
  ASSERT_FALSE(StartEnds(cs));
  EXPECT_EQ(cs.app().session.g_level, SetupLevel::kNoFile);
  EXPECT_EQ(cs.Seen("GONE does not exist or wrong directory specified."), 1);
}

TEST(Initsys, ConfiguredTableTooSmallGivesLevelOne) {
  ControlSet cs;
  cs.MakeData("SMALL.DBF", {{"NAME", 'C', 10, 0}}, 9);
  ConfigureTable(cs, cs.dos_dir, "SMALL.DBF");
  PrepareStart(cs);
  ASSERT_FALSE(StartEnds(cs));
  EXPECT_EQ(cs.app().session.g_level, SetupLevel::kNoFile);
  EXPECT_EQ(cs.Seen("TWIN will not check a file with less than 10 records in it."), 1);
}

TEST(Initsys, TablesHeldByAnotherCopyEndTheProgramWithTheirMessages) {
  ControlSet cs;
  // The other copy: its tables open as the start-up opens them, the
  // miscellaneous table's first record locked, its saved-screen file there.
  WorkAreas other(DbEnv{DiskHost(), cs.t.clock.get()});
  other.SetStandalone(true);
  // other works on the same files through its own work areas, so its exclusive opens and its lock
  // meet those of the start.
  ASSERT_TRUE(other.Use((cs.dir / "TWIN6.CFG").string(), "CONFIG", UseMode::kExclusive).ok());
  other.Select(2);
  ASSERT_TRUE(other.Use((cs.dir / "TWIN6A.DAT").string(), "FLDS_DAT", UseMode::kExclusive).ok());
  other.Select(3);
  ASSERT_TRUE(other.Use((cs.dir / "TWIN6B.DAT").string(), "MISC_DAT", UseMode::kShared).ok());
  ASSERT_TRUE(other.Current().LockRecord(1));
  other.Select(4);
  ASSERT_TRUE(other.Use((cs.dir / "TWIN6HIS.DBF").string(), "HIST_DAT", UseMode::kExclusive).ok());
  std::ofstream(cs.dir / "T6W1I0N0.TTP", std::ios::binary) << "the other copy's screen";

  PrepareStart(cs);
  // The two refused exclusive opens do not stop the start at once. It goes on to MISC_DAT, which
  // opens shared, and the refused lock on record 1 then ends it; hence three messages in this
  // order.
  EXPECT_TRUE(StartEnds(cs));
  const int cfg = cs.FirstSeen("TWIN6.CFG may be in use by another");
  const int dat = cs.FirstSeen("TWIN6A.DAT may be in use by another");
  const int lock = cs.FirstSeen("Someone else is using TWIN6B.DAT");
  EXPECT_EQ(cfg, 0);
  EXPECT_EQ(dat, 1);
  EXPECT_EQ(lock, 2);
  EXPECT_EQ(cs.Seen(" work station or could be corrupted."), 2);
  EXPECT_EQ(cs.Seen("TWIN _MUST_ have EXCLUSIVE use of"), 1);
  EXPECT_EQ(cs.Seen("all of the TWIN*.* files."), 1);
  EXPECT_EQ(cs.seen.size(), 3u);
  // The history table is not tried after the refused lock.
  EXPECT_EQ(cs.areas->AreaOf("HIST_DAT"), nullptr);
  // The other copy's file is as it was.
  EXPECT_EQ(ReadAll(cs.dir / "T6W1I0N0.TTP"), "the other copy's screen");
}

struct DamageCase {
  const char* name;
  const char* file;
  bool lock_message;  // the miscellaneous table: its lock counts as refused
};

class InitsysDamagedTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(InitsysDamagedTest, ShowsTheCorruptionMessageAndEndsCleanly) {
  const DamageCase& c = GetParam();
  ControlSet cs;
  std::ofstream(cs.dir / c.file, std::ios::binary | std::ios::trunc) << "not a table at all";
  PrepareStart(cs);
  cs.t.Pattern();
  const std::string before = SAVESCREEN(cs.t.ui);
  EXPECT_TRUE(StartEnds(cs));
  EXPECT_EQ(cs.Seen("Error while attempting to open " + std::string(c.file)), 1);
  EXPECT_EQ(cs.Seen(" file may be corrupted."), 1);
  // A damaged MISC_DAT cannot be locked either, so that case shows both messages.
  EXPECT_EQ(cs.Seen("Someone else is using TWIN6B.DAT"), c.lock_message ? 1 : 0);
  EXPECT_EQ(SAVESCREEN(cs.t.ui), before);
  EXPECT_FALSE(fs::exists(cs.dir / "T6W1I0N0.TTP"));
  // The damaged file is left alone.
  EXPECT_EQ(ReadAll(cs.dir / c.file), "not a table at all");
}

INSTANTIATE_TEST_SUITE_P(Tables, InitsysDamagedTest,
                         ::testing::Values(DamageCase{"Configuration", "TWIN6.CFG", false},
                                           DamageCase{"FieldList", "TWIN6A.DAT", false},
                                           DamageCase{"Miscellaneous", "TWIN6B.DAT", true},
                                           DamageCase{"History", "TWIN6HIS.DBF", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Initsys, EmptyConfigurationFileIsCorrupted) {
  ControlSet cs;
  // Opening with trunc and writing nothing leaves a file of zero bytes, which gets the same
  // message as a damaged one.
  std::ofstream(cs.dir / "TWIN6.CFG", std::ios::trunc);
  PrepareStart(cs);
  EXPECT_TRUE(StartEnds(cs));
  EXPECT_EQ(cs.Seen("Error while attempting to open TWIN6.CFG"), 1);
}

TEST(Initsys, ReadOnlyHomeStartsAndEndsWithTheMissingFileMessage) {
  // Declared before cs so that it outlives the set that uses it.
  FaultHost host(DiskHost());
  ControlSet cs(true, &host);
  // Only now, after the set has written its tables. FaultHost refuses new files in this directory
  // but still opens those that exist, so the tables open and just the saved-screen file fails.
  host.SetReadOnlyDir(cs.dir.string());
  PrepareStart(cs);
  ASSERT_FALSE(StartEnds(cs));
  // Said at the start, with the reason, since the end cannot give the screen
  // back from the file.
  ASSERT_EQ(cs.seen.size(), 1u);
  EXPECT_NE(cs.seen[0].find("TWIN cannot write T6W1I0N0.TTP in:"), std::string::npos);
  EXPECT_NE(cs.seen[0].find("T6W1I0N0.TTP: read-only"), std::string::npos) << cs.seen[0];
  EXPECT_FALSE(fs::exists(cs.dir / "T6W1I0N0.TTP"));
  // CLEAN_UP needs the tables open, so they are closed after it and before the exit.
  CLEAN_UP(cs.app());
  CloseAllTables(cs.app());
  // The start's message goes, so that the count of 1 below is the exit's alone.
  cs.seen.clear();
  EXPECT_TRUE(GetOutEnds(cs));
  ASSERT_EQ(cs.seen.size(), 1u);
  EXPECT_NE(cs.seen[0].find("TWIN cannot find T6W1I0N0.TTP in:"), std::string::npos);
  EXPECT_NE(cs.seen[0].find(cs.dos_dir), std::string::npos);
  EXPECT_NE(cs.seen[0].find("T6W1I0N0.TTP: read-only"), std::string::npos) << cs.seen[0];
  // Then a cleared screen in N/W.
  for (int r = 0; r < Screen::kRows; ++r) {
    EXPECT_EQ(cs.t.screen.RowText(r), std::string(80, ' '));
  }
  EXPECT_EQ(cs.t.screen.Get(5, 5).attr, 0x70);
}

TEST(Initsys, FullDiskStillStartsAndSaysWhyAtBothEnds) {
  FaultHost host(DiskHost());
  ControlSet cs(true, &host);
  PrepareStart(cs);
  // Nothing can be written any more: neither the saved-screen file nor the
  // working copy of the configuration.
  host.FailWritesAfter(0);
  // Opening is not a write, so the file is created but gets no content.
  ASSERT_FALSE(StartEnds(cs));
  EXPECT_GE(cs.Seen("TWIN cannot write T6W1I0N0.TTP in:"), 1);
  EXPECT_GE(cs.Seen("T6W1I0N0.TTP: no space left on the disk"), 1);
  // The file stays, empty, as the mark that a copy runs on this home.
  EXPECT_EQ(ReadAll(cs.dir / "T6W1I0N0.TTP"), "");
  cs.seen.clear();
  EXPECT_TRUE(GetOutEnds(cs));
  EXPECT_GE(cs.Seen("TWIN cannot find T6W1I0N0.TTP in:"), 1);
  EXPECT_GE(cs.Seen("T6W1I0N0.TTP: no space left on the disk"), 1);
  // Erasing uses no write budget, so the file can go although the disk is full.
  EXPECT_FALSE(fs::exists(cs.dir / "T6W1I0N0.TTP"));
}

TEST(CleanUp, UnchangedConfigurationIsNotRewritten) {
  ControlSet cs;
  // An old update date, which any write would bring to today.
  {
    // Opening for both in and out keeps the rest of the table. The date stands in bytes 1 to 3 of
    // the header as year, month and day: 0x5F is year 95, then month 1 and day 1.
    std::fstream f(cs.dir / "TWIN6.CFG", std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(1);
    f.write("\x5F\x01\x01", 3);
  }
  const std::string before = ReadAll(cs.dir / "TWIN6.CFG");
  PrepareStart(cs);
  ASSERT_FALSE(StartEnds(cs));
  CLEAN_UP(cs.app());
  const std::string screen = cs.ScreenText();
  EXPECT_NE(screen.find("Cleaning up after myself, please wait..."), std::string::npos);
  EXPECT_NE(screen.find("Checking configuration."), std::string::npos);
  EXPECT_EQ(screen.find("Updating configuration file."), std::string::npos);
  CloseAllTables(cs.app());
  EXPECT_EQ(ReadAll(cs.dir / "TWIN6.CFG"), before);
}

TEST(CleanUp, ChangedWorkingCopyIsSavedIntoRecordOne) {
  ControlSet cs;
  PrepareStart(cs);
  ASSERT_FALSE(StartEnds(cs));
  cs.areas->Select("CONFIG");
  WorkArea& config = cs.Area("CONFIG");
  EXPECT_OK(config.GoTo(2));
  EXPECT_OK(config.PutField("IGN_PUNCT", Value::Logical(true)));
  EXPECT_OK(config.PutField("HEADER3", Value::Text("A HEADER")));
  EXPECT_OK(config.PutField("EXACT_LO", Value::Number(12)));
  EXPECT_OK(config.Flush());
  CLEAN_UP(cs.app());
  EXPECT_NE(cs.ScreenText().find("Updating configuration file."), std::string::npos);
  EXPECT_OK(config.GoTo(2));
  std::string working(config.RecordBytes());
  EXPECT_OK(config.GoTo(1));
  EXPECT_EQ(std::string(config.RecordBytes()), working);
  // Equal records alone would also result from copying record 1 over record 2. The changed value
  // in record 1 proves the direction.
  EXPECT_TRUE(config.GetField("IGN_PUNCT").logical());
}

TEST(CleanUp, DeletionMarkAloneCountsAsAChange) {
  ControlSet cs;
  PrepareStart(cs);
  ASSERT_FALSE(StartEnds(cs));
  cs.areas->Select("CONFIG");
  EXPECT_OK(cs.Area("CONFIG").GoTo(2));
  // The fields stay equal, so the difference lies only in the mark, the first byte of the record.
  EXPECT_OK(cs.Area("CONFIG").Delete());
  CLEAN_UP(cs.app());
  EXPECT_NE(cs.ScreenText().find("Updating configuration file."), std::string::npos);
}

TEST(GetOut, RestoresTheScreenFromTheFileAndRemovesTheWorkFiles) {
  ControlSet cs;
  PrepareStart(cs);
  cs.t.Pattern();
  cs.t.screen.SetCursor(20, 40);
  const std::string before = SAVESCREEN(cs.t.ui);
  cs.t.ui.color.Set("GR+/B");
  const std::string colours = cs.t.ui.color.text();
  ASSERT_FALSE(StartEnds(cs));
  // Made after the start, like an index left by a run, to show that GET_OUT erases it by itself.
  std::ofstream(cs.dir / "T_W_I_N_.NTX") << "index";
  CLEAN_UP(cs.app());
  CloseAllTables(cs.app());
  cs.seen.clear();
  EXPECT_TRUE(GetOutEnds(cs));
  EXPECT_TRUE(cs.seen.empty());
  EXPECT_EQ(SAVESCREEN(cs.t.ui), before);
  EXPECT_EQ(cs.t.screen.cursor_row(), 20);
  EXPECT_EQ(cs.t.screen.cursor_col(), 40);
  EXPECT_EQ(cs.t.ui.color.text(), colours);
  EXPECT_TRUE(cs.t.screen.cursor_visible());
  EXPECT_EQ(cs.t.screen.cursor_shape(), CursorShape::kUnderline);
  EXPECT_FALSE(fs::exists(cs.dir / "T6W1I0N0.TTP"));
  EXPECT_FALSE(fs::exists(cs.dir / "T_W_I_N_.NTX"));
  // The tables stay for the next run.
  EXPECT_TRUE(fs::exists(cs.dir / "TWIN6.CFG"));
}

TEST(GetOut, DamagedSavedScreenFileCountsAsMissingAndIsErased) {
  ControlSet cs;
  PrepareStart(cs);
  ASSERT_FALSE(StartEnds(cs));
  // The valid file is overwritten with text that cannot be read as variables. GET_OUT must still
  // erase it, or it would go on marking this home as in use.
  std::ofstream(cs.dir / "T6W1I0N0.TTP", std::ios::trunc) << "garbage";
  CloseAllTables(cs.app());
  EXPECT_TRUE(GetOutEnds(cs));
  EXPECT_EQ(cs.Seen("TWIN cannot find T6W1I0N0.TTP in:"), 1);
  EXPECT_FALSE(fs::exists(cs.dir / "T6W1I0N0.TTP"));
}

}  // namespace
}  // namespace twin
