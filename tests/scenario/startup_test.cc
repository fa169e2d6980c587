// Start-up and shutdown as a user meets them: twin6 started headless in a
// home of its own, with and without its control tables, with damaged ones,
// twice at once on the same tables.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/host.h"
#include "platform/db/dbf.h"
#include "scenario/scenario_util.h"
#include "support/forwarding_host.h"

namespace twin::scenario {
namespace {

const std::string kBlankScreen = [] {
  std::string s;
  for (int r = 0; r < 25; ++r) s += std::string(80, ' ') + "\n";
  return s;
}();

// Fields of a configuration record, as an independent reader sees them:
// one line per record, "name=value" pairs for the fields asked for.
std::string ConfigRecords(const fs::path& cfg, const std::string& fields) {
  return Python(
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], load=True, ignore_missing_memofile=True)\n"
      "print(len(t.records))\n"
      "for r in t.records:\n"
      "    print(' '.join('%s=%s' % (f, str(r[f]).strip()) for f in sys.argv[2].split(',')))\n",
      {cfg.string(), fields});
}

// A small data table of n records in dir.
void MakeData(const fs::path& path, uint32_t n) {
  std::unique_ptr<Clock> clock = NewRealClock();
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::Create(DbEnv{DiskHost(), clock.get()}, path.string(),
                               {{"NAME", 'C', 20, 0}, {"CITY", 'C', 12, 0}}, true, &t)
                  .ok());
  for (uint32_t i = 0; i < n; ++i) ASSERT_TRUE(t->AppendBlank().ok());
  ASSERT_TRUE(t->Close().ok());
}

// Puts a data table into both configuration records.
void Configure(const fs::path& cfg, const std::string& dbfpath, const std::string& dbfname) {
  std::unique_ptr<Clock> clock = NewRealClock();
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::Open(DbEnv{DiskHost(), clock.get()}, cfg.string(), {}, &t).ok());
  for (uint32_t r : {1u, 2u}) {
    ASSERT_TRUE(t->Go(r).ok());
    ASSERT_TRUE(t->PutField(t->FieldIndex("DBFPATH"), Value::Text(dbfpath)).ok());
    ASSERT_TRUE(t->PutField(t->FieldIndex("DBFNAME"), Value::Text(dbfname)).ok());
  }
  ASSERT_TRUE(t->Close().ok());
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Whether another process holds an exclusive lock on byte `at` of a file:
// the saved-screen file of a running copy holds byte 0 for as long as it
// runs, and byte 1 only while it starts, so that a copy started meanwhile
// waits for it to settle and not longer.
bool ByteLocked(const fs::path& file, off_t at) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock l {};
  l.l_type = F_RDLCK;
  l.l_whence = SEEK_SET;
  l.l_start = at;
  l.l_len = 1;
  const bool locked = ::fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
  ::close(fd);
  return locked;
}

// Gives the table's header an old last-update date, which any write would
// bring to today.
void AgeHeader(const fs::path& table) {
  std::fstream f(table, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(1);
  f.write("\x5F\x03\x04", 3);
}

TEST(Startup, TablesInTheHomeStartWithoutADialogAndTheSavedScreenLastsTheRun) {
  ScenarioHome home;
  ScenarioRun run = home.Start("{SNAP}{SNAP}{ESC}", {}, Holding({1, 2}));
  const std::string menu = run.TakeSnap(1);
  // The program waits at its main menu now.
  EXPECT_TRUE(Shows(menu, "[ TWIN Main Menu ]")) << menu;
  EXPECT_TRUE(ByteLocked(home.dir / "T6W1I0N0.TTP", 0));
  EXPECT_FALSE(ByteLocked(home.dir / "T6W1I0N0.TTP", 1));
  EXPECT_FALSE(Shows(menu, "FILE ERROR"));
  EXPECT_TRUE(fs::exists(home.dir / "T6W1I0N0.TTP"));
  run.TakeSnap(2);
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_FALSE(fs::exists(home.dir / "T6W1I0N0.TTP"));
  // The screen the program found (an empty grid on a headless run) is back.
  EXPECT_EQ(run.Screen(), kBlankScreen);
}

TEST(Startup, MissingTablesShowTheFileErrorDialog) {
  ScenarioHome home(false);
  ScenarioRun run = home.Start("{SNAP}Y{SNAP}{ESC}");
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  const std::string ask = run.Snap(1);
  for (const char* line :
       {"[ FILE ERROR ]", "TWIN Db MatchFinder was unable to find",
        "one or all of the following files that", "are needed for correct operation.", "TWIN6.CFG",
        "TWIN6HIS.DBF", "TWIN6[A/B].DAT", "Would you like to change the search",
        "path? (Y/N):  N  (No = EXIT to DOS)"}) {
    EXPECT_TRUE(Shows(ask, line)) << line << "\n" << ask;
  }
  const std::string path = run.Snap(2);
  EXPECT_TRUE(Shows(path, "[ New Search Path ]")) << path;
  EXPECT_TRUE(Shows(path, "Enter change(s): (you have 200 characters)"));
  // The path field starts with the home, upper-cased by its mask.
  EXPECT_TRUE(Shows(path, Upper(home.dos.substr(0, 40)))) << path;
  EXPECT_EQ(run.Screen(), kBlankScreen);
  EXPECT_FALSE(fs::exists(home.dir / "T6W1I0N0.TTP"));
  // A named home is taken as it is: no home of the user's is made.
  EXPECT_FALSE(fs::exists(home.DataHome()));
}

class StartupNewPathTest : public ::testing::TestWithParam<bool> {};

TEST_P(StartupNewPathTest, TablesOpenFromTheDirectoryGivenAndTheHomeMovesThere) {
  ScenarioHome home(false);
  const fs::path other = home.Beside("tables");
  home.MakeTables(other);
  std::string typed = DosPath(other);
  if (!GetParam()) typed.pop_back();
  ScenarioRun run = home.Start("Y" + typed + "{ENTER}{SNAP}{SNAP}{ESC}", {}, Holding({1, 2}));
  const std::string menu = run.TakeSnap(1);
  EXPECT_TRUE(Shows(menu, "[ TWIN Main Menu ]")) << menu;
  EXPECT_FALSE(Shows(menu, "New Search Path"));
  // The saved-screen file moved with the home.
  EXPECT_FALSE(fs::exists(home.dir / "T6W1I0N0.TTP"));
  EXPECT_TRUE(fs::exists(other / "T6W1I0N0.TTP"));
  // Held there as it was in the first home, and settled: a copy started on
  // these tables meanwhile is not kept waiting.
  EXPECT_TRUE(ByteLocked(other / "T6W1I0N0.TTP", 0));
  EXPECT_FALSE(ByteLocked(other / "T6W1I0N0.TTP", 1));
  run.TakeSnap(2);
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  // Found and erased in the new home: no message at the end.
  EXPECT_FALSE(fs::exists(other / "T6W1I0N0.TTP"));
  EXPECT_EQ(run.Screen(), kBlankScreen);
  EXPECT_EQ(ConfigRecords(other / "TWIN6.CFG", "IGN_CASE").substr(0, 2), "2\n");
}

INSTANTIATE_TEST_SUITE_P(Backslash, StartupNewPathTest, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "WithTrailingBackslash" : "WithoutTrailingBackslash");
});

struct DeclineCase {
  const char* name;
  const char* keys;
};

class StartupDeclineTest : public ::testing::TestWithParam<DeclineCase> {};

TEST_P(StartupDeclineTest, EndsTheProgramAndGivesTheScreenBack) {
  ScenarioHome home(false);
  ScenarioRun run = home.Start(GetParam().keys);
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_EQ(run.Screen(), kBlankScreen);
  EXPECT_FALSE(fs::exists(home.dir / "T6W1I0N0.TTP"));
  EXPECT_FALSE(fs::exists(home.dir / "TWIN6.CFG"));
}

INSTANTIATE_TEST_SUITE_P(Answers, StartupDeclineTest,
                         ::testing::Values(DeclineCase{"No", "N"},
                                           DeclineCase{"EscOnTheQuestion", "{ESC}"},
                                           DeclineCase{"EscInThePath", "YC:\\{ESC}"},
                                           DeclineCase{"EmptyPath", "Y {ENTER}"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Startup, ConfigurationWithOneRecordGainsASecond) {
  ScenarioHome home;
  {
    std::unique_ptr<Clock> clock = NewRealClock();
    std::unique_ptr<DbfTable> t;
    ASSERT_TRUE(
        DbfTable::Open(DbEnv{DiskHost(), clock.get()}, (home.dir / "TWIN6.CFG").string(), {}, &t)
            .ok());
    ASSERT_TRUE(t->Go(1).ok());
    ASSERT_TRUE(t->PutField(t->FieldIndex("IGN_PUNCT"), Value::Logical(true)).ok());
    ASSERT_TRUE(t->Go(2).ok());
    ASSERT_TRUE(t->SetDeleted(true).ok());
    ASSERT_TRUE(t->Pack().ok());
  }
  ASSERT_EQ(ConfigRecords(home.dir / "TWIN6.CFG", "IGN_PUNCT"), "1\nIGN_PUNCT=True\n");
  ScenarioRun run = home.Start("{ESC}");
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_EQ(ConfigRecords(home.dir / "TWIN6.CFG", "IGN_PUNCT,IGN_CASE"),
            "2\nIGN_PUNCT=True IGN_CASE=True\nIGN_PUNCT=True IGN_CASE=True\n");
}

TEST(Startup, ConfiguredTableThatStillVerifiesIsReadyToCheck) {
  ScenarioHome home;
  MakeData(home.dir / "PEOPLE.DBF", 10);
  Configure(home.dir / "TWIN6.CFG", home.dos, "PEOPLE.DBF");
  // "-A" asks its question only at level 5, when the stored table is ready.
  ScenarioRun run = home.Start("{SNAP}", {"-A"});
  EXPECT_EQ(run.Wait(), 3);  // the script ends at the question
  const std::string ask = run.Snap(1);
  EXPECT_TRUE(Shows(ask, "Automatic Mode is operational.")) << ask;
  EXPECT_TRUE(Shows(ask, "Use PEOPLE.DBF"));
  EXPECT_TRUE(Shows(ask, "Pick another"));
}

TEST(Startup, ConfiguredTableIsHeldForExclusiveUseWhileTheProgramRuns) {
  ScenarioHome home;
  MakeData(home.dir / "PEOPLE.DBF", 10);
  Configure(home.dir / "TWIN6.CFG", home.dos, "PEOPLE.DBF");
  ScenarioRun run = home.Start("{SNAP}{SNAP}{ESC}", {}, Holding({1, 2}));
  const std::string menu = run.TakeSnap(1);
  EXPECT_FALSE(Shows(menu, "does not exist"));
  std::unique_ptr<Clock> clock = NewRealClock();
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(
      DbfTable::Open(DbEnv{DiskHost(), clock.get()}, (home.dir / "PEOPLE.DBF").string(), {}, &t)
          .ok());
  EXPECT_FALSE(t->LockOpen(HostLock::kShared).ok());
  t.reset();
  run.TakeSnap(2);
  EXPECT_EQ(run.Wait(), 0) << run.Output();
}

TEST(Startup, ConfiguredTableThatIsGoneShowsItsMessageAndIsNotReady) {
  ScenarioHome home;
  Configure(home.dir / "TWIN6.CFG", home.dos, "GONE.DBF");
  // "-N" refuses anything below level 5 with its own message.
  ScenarioRun run = home.Start("{SNAP}x{SNAP}x{SNAP}{ESC}", {"-N"});
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(Shows(run.Snap(1), "GONE does not exist or wrong directory specified."))
      << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(2), "Invalid file specified in configuration for Non-Stop mode."))
      << run.Snap(2);
  EXPECT_TRUE(Shows(run.Snap(3), "[ TWIN Main Menu ]")) << run.Snap(3);
}

// The clean-up box is left on screen when the saved-screen file is gone at
// the end; the missing-file message then stands over it, waiting for a key.
struct EndCase {
  const char* name;
  bool change;  // "-F" chooses another table, which changes the working copy
};

class ShutdownTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(ShutdownTest, SavesTheConfigurationOnlyWhenItChanged) {
  const EndCase& c = GetParam();
  ScenarioHome home;
  MakeData(home.dir / "NEW.DBF", 10);
  AgeHeader(home.dir / "TWIN6.CFG");
  const std::string before = ReadFile(home.dir / "TWIN6.CFG");
  std::vector<std::string> args;
  if (c.change) args.push_back("-F" + home.dos + "NEW");
  ScenarioRun run = home.Start("{SNAP}{SNAP}{ESC}{SNAP}{ENTER}", args, Holding({1, 2}));
  run.TakeSnap(1);
  fs::remove(home.dir / "T6W1I0N0.TTP");
  run.TakeSnap(2);
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  // The message box covers the top of the clean-up box.
  const std::string end = run.Snap(3);
  EXPECT_TRUE(Shows(end, "Checking configuration.")) << end;
  EXPECT_EQ(Shows(end, "Updating configuration file."), c.change);
  EXPECT_TRUE(Shows(end, "TWIN cannot find T6W1I0N0.TTP in:"));
  EXPECT_TRUE(Shows(end, home.dos.substr(0, 60)));
  // Then a cleared screen.
  EXPECT_EQ(run.Screen(), kBlankScreen);
  if (!c.change) {
    EXPECT_EQ(ReadFile(home.dir / "TWIN6.CFG"), before);
  } else {
    const std::string dos = Upper(home.dos);
    EXPECT_EQ(ConfigRecords(home.dir / "TWIN6.CFG", "DBFNAME,DBFPATH"),
              "2\nDBFNAME=NEW.DBF DBFPATH=" + dos + "\nDBFNAME=NEW.DBF DBFPATH=" + dos + "\n");
    // The field list of the new table, as another dBase reader sees it.
    EXPECT_EQ(ConfigRecords(home.dir / "TWIN6A.DAT", "FIELD_NAME,FIELD_TYPE,FIELD_LEN,PICKED"),
              "2\nFIELD_NAME=NAME FIELD_TYPE=C FIELD_LEN=20 PICKED=False\n"
              "FIELD_NAME=CITY FIELD_TYPE=C FIELD_LEN=12 PICKED=False\n");
    EXPECT_FALSE(fs::exists(home.dir / "TWIN_TMP.DBF"));
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, ShutdownTest,
                         ::testing::Values(EndCase{"Unchanged", false}, EndCase{"Changed", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Startup, TemporaryIndexLeftBehindIsErasedAtTheEnd) {
  ScenarioHome home;
  std::ofstream(home.dir / "T_W_I_N_.NTX") << "left by a run";
  ScenarioRun run = home.Start("{ESC}");
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_FALSE(fs::exists(home.dir / "T_W_I_N_.NTX"));
}

TEST(Startup, SecondCopyOnTheSameTablesEndsAndTheFirstGoesOn) {
  ScenarioHome home;
  AgeHeader(home.dir / "TWIN6.CFG");
  const std::string cfg = ReadFile(home.dir / "TWIN6.CFG");
  ScenarioRun first = home.Start("{SNAP}{SNAP}{DOWN}{SNAP}{ESC}", {}, Holding({1, 2}));
  first.TakeSnap(1);
  const std::string saved = ReadFile(home.dir / "T6W1I0N0.TTP");
  ASSERT_FALSE(saved.empty());

  // The first copy waits at its main menu with its tables open and locked.
  ScenarioRun second = home.Start("{SNAP}x{SNAP}x{SNAP}x");
  EXPECT_EQ(second.Wait(), 0) << second.Output();
  const std::string cfg_msg = second.Snap(1);
  EXPECT_TRUE(Shows(cfg_msg, "TWIN6.CFG may be in use by another")) << cfg_msg;
  EXPECT_TRUE(Shows(cfg_msg, " work station or could be corrupted."));
  EXPECT_TRUE(Shows(cfg_msg, "TWIN6.CFG: held by another process")) << cfg_msg;
  EXPECT_TRUE(Shows(second.Snap(2), "TWIN6A.DAT may be in use by another")) << second.Snap(2);
  const std::string lock = second.Snap(3);
  EXPECT_TRUE(Shows(lock, "Someone else is using TWIN6B.DAT")) << lock;
  EXPECT_TRUE(Shows(lock, "TWIN _MUST_ have EXCLUSIVE use of"));
  EXPECT_TRUE(Shows(lock, "all of the TWIN*.* files."));
  EXPECT_EQ(second.Screen(), kBlankScreen);
  // The first copy's saved screen is as it left it.
  EXPECT_EQ(ReadFile(home.dir / "T6W1I0N0.TTP"), saved);

  first.TakeSnap(2);
  EXPECT_EQ(first.Wait(), 0) << first.Output();
  const std::string moved = first.Snap(3);
  EXPECT_TRUE(Shows(moved, "[ TWIN Main Menu ]")) << moved;
  EXPECT_EQ(first.Screen(), kBlankScreen);
  EXPECT_FALSE(fs::exists(home.dir / "T6W1I0N0.TTP"));
  EXPECT_EQ(ReadFile(home.dir / "TWIN6.CFG"), cfg);
}

TEST(Startup, SecondCopyEndedFromOutsideLeavesTheFirstCopysSavedScreenFile) {
  ScenarioHome home;
  ScenarioRun first = home.Start("{SNAP}{SNAP}{ESC}", {}, Holding({1, 2}));
  first.TakeSnap(1);
  ASSERT_TRUE(fs::exists(home.dir / "T6W1I0N0.TTP"));
  // The second copy's script runs out at its first message: the files it
  // found belong to the first copy and stay.
  ScenarioRun second = home.Start("");
  EXPECT_EQ(second.Wait(), 3) << second.Output();
  EXPECT_TRUE(fs::exists(home.dir / "T6W1I0N0.TTP"));
  first.TakeSnap(2);
  EXPECT_EQ(first.Wait(), 0) << first.Output();
  EXPECT_FALSE(fs::exists(home.dir / "T6W1I0N0.TTP"));
}

struct DamageCase {
  const char* name;
  const char* file;
  std::string bytes;
};

class DamagedTableTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedTableTest, EndsCleanlyWithTheCorruptionMessage) {
  const DamageCase& c = GetParam();
  ScenarioHome home;
  std::string bytes = c.bytes;
  if (bytes == "HALF") bytes = ReadFile(home.dir / c.file).substr(0, 40);
  std::ofstream(home.dir / c.file, std::ios::binary | std::ios::trunc) << bytes;
  ScenarioRun run = home.Start("{SNAP}x{SNAP}x{SNAP}x");
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  const std::string msg = run.Snap(1);
  EXPECT_TRUE(Shows(msg, "Error while attempting to open " + std::string(c.file))) << msg;
  EXPECT_TRUE(Shows(msg, " file may be corrupted."));
  EXPECT_EQ(run.Screen(), kBlankScreen);
  EXPECT_FALSE(fs::exists(home.dir / "T6W1I0N0.TTP"));
  EXPECT_EQ(ReadFile(home.dir / c.file), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, DamagedTableTest,
    ::testing::Values(DamageCase{"ConfigurationIsText", "TWIN6.CFG", "not a table at all\n"},
                      DamageCase{"ConfigurationIsEmpty", "TWIN6.CFG", ""},
                      DamageCase{"FieldListCutShort", "TWIN6A.DAT", "HALF"},
                      DamageCase{"HistoryIsText", "TWIN6HIS.DBF", "garbage garbage garbage"},
                      DamageCase{"MiscellaneousCutShort", "TWIN6B.DAT", "HALF"}),
    [](const auto& info) { return std::string(info.param.name); });

// "-F" naming a table that cannot be kept or told apart is refused with a
// message before anything opens: the stored table stays the configured one
// and no table named is written.
TEST(Startup, DashFNamingAnAmbiguousOrTooLongNameKeepsTheStoredTable) {
  struct Case {
    const char* label;
    std::vector<std::string> made;  // tables made below the home
    std::string named;              // "-F" and this, below the home's DOS path
    std::string shown;              // on the message
  };
  const std::string deep = std::string(100, 'D') + "/" + std::string(120, 'E');
  const std::string deep_dos = std::string(100, 'D') + "\\" + std::string(120, 'E');
  const std::vector<Case> cases = {
      {"two files alike", {"x.dbf", "X.DBF"}, "x.dbf", "X.DBF stands for more than one file:"},
      {"name too long", {deep + "/P.DBF"}, deep_dos + "\\P", "TWIN keeps names of at most 225"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScenarioHome home;
    MakeData(home.dir / "PEOPLE.DBF", 10);
    Configure(home.dir / "TWIN6.CFG", home.dos, "PEOPLE.DBF");
    std::vector<std::string> tables;
    for (const std::string& m : c.made) {
      fs::create_directories((home.dir / m).parent_path());
      MakeData(home.dir / m, 12);
      tables.push_back(ReadFile(home.dir / m));
    }
    ScenarioRun run = home.Start("{SNAP}{ENTER}{SNAP}{ESC}{ENTER}", {"-F" + home.dos + c.named});
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_TRUE(Shows(run.Snap(1), c.shown)) << run.Snap(1);
    if (c.made.size() > 1) {
      for (const std::string& m : c.made)
        EXPECT_TRUE(Shows(run.Snap(1), (home.dir / m).string())) << m;
    }
    // The main menu as after a start without "-F".
    EXPECT_TRUE(Shows(run.Snap(2), "[ TWIN Main Menu ]")) << run.Snap(2);
    EXPECT_EQ(ConfigRecords(home.dir / "TWIN6.CFG", "DBFNAME"),
              "2\nDBFNAME=PEOPLE.DBF\nDBFNAME=PEOPLE.DBF\n");
    for (size_t i = 0; i < c.made.size(); ++i)
      EXPECT_EQ(ReadFile(home.dir / c.made[i]), tables[i]) << c.made[i];
  }
}

TEST(Startup, ReadOnlyHomeStillStartsAndSaysWhyTheScreenCannotBeSaved) {
  ScenarioHome home;
  home.OpenToAll();
  // A home where no new file can be made; the tables themselves stay
  // writable. Root may write anywhere, so a root test runs the program as
  // the unprivileged user "nobody".
  fs::permissions(home.dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
  StartOptions options;
  if (geteuid() == 0) options.uid = 65534;
  ScenarioRun run = home.Start("{SNAP}{ENTER}{SNAP}{ESC}{SNAP}{ENTER}", {}, options);
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  fs::permissions(home.dir, fs::perms::all);
  const std::string start = run.Snap(1);
  EXPECT_TRUE(Shows(start, "TWIN cannot write T6W1I0N0.TTP in:")) << start;
  EXPECT_TRUE(Shows(start, "T6W1I0N0.TTP: read-only")) << start;
  EXPECT_TRUE(Shows(run.Snap(2), "[ TWIN Main Menu ]")) << run.Snap(2);
  const std::string end = run.Snap(3);
  EXPECT_TRUE(Shows(end, "TWIN cannot find T6W1I0N0.TTP in:")) << end;
  EXPECT_TRUE(Shows(end, "T6W1I0N0.TTP: read-only")) << end;
  EXPECT_EQ(run.Screen(), kBlankScreen);
  EXPECT_FALSE(fs::exists(home.dir / "T6W1I0N0.TTP"));
}

TEST(Startup, SavedScreenThatCannotBeWrittenStillStartsAndEnds) {
  // A directory under the file's name keeps it from being opened, as a
  // damaged home would.
  ScenarioHome home;
  fs::create_directory(home.dir / "T6W1I0N0.TTP");
  ScenarioRun run = home.Start("{SNAP}{ENTER}{SNAP}{ESC}{SNAP}{ENTER}");
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(Shows(run.Snap(1), "TWIN cannot write T6W1I0N0.TTP in:")) << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(2), "[ TWIN Main Menu ]")) << run.Snap(2);
  const std::string end = run.Snap(3);
  EXPECT_TRUE(Shows(end, "TWIN cannot find T6W1I0N0.TTP in:")) << end;
  EXPECT_EQ(run.Screen(), kBlankScreen);
  EXPECT_TRUE(fs::is_directory(home.dir / "T6W1I0N0.TTP"));
}

TEST(Startup, SavedScreenLeftByAKilledCopyIsTakenOver) {
  ScenarioHome home;
  ScenarioRun killed = home.Start("{SNAP}{ESC}", {}, Holding({1}));
  // Held at its main menu, then killed where it stands: its file stays,
  // locked by nobody.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(home.dir / "T6W1I0N0.TTP") || fs::file_size(home.dir / "T6W1I0N0.TTP") == 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << killed.Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(killed.pid(), SIGKILL);
  EXPECT_EQ(killed.Wait(), 128 + SIGKILL);
  ASSERT_TRUE(fs::exists(home.dir / "T6W1I0N0.TTP"));

  ScenarioRun next = home.Start("{SNAP}{ESC}{SNAP}{ENTER}");
  EXPECT_EQ(next.Wait(), 0) << next.Output();
  EXPECT_TRUE(Shows(next.Snap(1), "[ TWIN Main Menu ]")) << next.Snap(1);
  // No message at the end: the file was its own and gave the screen back.
  EXPECT_EQ(next.Snap(2), "");
  EXPECT_EQ(next.Screen(), kBlankScreen);
  EXPECT_FALSE(fs::exists(home.dir / "T6W1I0N0.TTP"));
}

TEST(Startup, ReadOnlyControlTablesSayReadOnlyUnderTheOpenMessage) {
  ScenarioHome home;
  home.OpenToAll();
  // The tables cannot be written (the home itself still can). Root may
  // write anywhere, so a root test runs the program as "nobody".
  const fs::perms read_only =
      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  for (const char* f : {"TWIN6.CFG", "TWIN6A.DAT", "TWIN6B.DAT", "TWIN6HIS.DBF"})
    fs::permissions(home.dir / f, read_only);
  const std::string cfg = ReadFile(home.dir / "TWIN6.CFG");
  StartOptions options;
  if (geteuid() == 0) options.uid = 65534;
  ScenarioRun run = home.Start("{SNAP}x{SNAP}x{SNAP}x{SNAP}x", {}, options);
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  const std::string msg = run.Snap(1);
  EXPECT_TRUE(Shows(msg, "Error while attempting to open TWIN6.CFG")) << msg;
  EXPECT_TRUE(Shows(msg, " file may be corrupted."));
  EXPECT_TRUE(Shows(msg, "TWIN6.CFG: read-only")) << msg;
  EXPECT_TRUE(Shows(run.Snap(2), "TWIN6A.DAT: read-only")) << run.Snap(2);
  EXPECT_EQ(run.Screen(), kBlankScreen);
  EXPECT_EQ(ReadFile(home.dir / "TWIN6.CFG"), cfg);
  EXPECT_FALSE(fs::exists(home.dir / "T6W1I0N0.TTP"));
}

// Another program holds a lock on the data table while twin6 starts: a
// POSIX lock from byte `start` over `length` bytes (0: to the end and
// beyond), taken by /usr/bin/python3 until the returned process is killed.
pid_t HoldLock(const fs::path& table, const fs::path& ready, long long start, long long length) {
  const pid_t pid =
      Spawn({"/usr/bin/python3", "-c",
             "import fcntl, sys, time\n"
             "f = open(sys.argv[1], 'r+b')\n"
             "fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB, int(sys.argv[4]), int(sys.argv[3]))\n"
             "open(sys.argv[2], 'w').close()\n"
             "time.sleep(120)\n",
             table.string(), ready.string(), std::to_string(start), std::to_string(length)},
            "/", {}, ready.string() + ".out");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(ready) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(fs::exists(ready)) << ReadFile(ready.string() + ".out");
  return pid;
}

TEST(Startup, TableLockedWholeByAnotherProcessSaysItIsHeld) {
  ScenarioHome home;
  MakeData(home.dir / "P.DBF", 12);
  const std::string data = ReadFile(home.dir / "P.DBF");
  const pid_t holder = HoldLock(home.dir / "P.DBF", home.Beside("locked"), 0, 0);
  // The wait box (Esc gives up), then the refusal.
  ScenarioRun run = home.Start("{SNAP}{ESC}{SNAP}{ENTER}{SNAP}{ESC}", {"-FP.DBF"});
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  kill(holder, SIGKILL);
  WaitFor(holder);
  EXPECT_TRUE(Shows(run.Snap(1), "Waiting for file P")) << run.Snap(1);
  const std::string msg = run.Snap(2);
  EXPECT_TRUE(Shows(msg, "TWIN was unable to USE P.")) << msg;
  EXPECT_TRUE(Shows(msg, "P.DBF: held by another process")) << msg;
  EXPECT_TRUE(Shows(run.Snap(3), "[ TWIN Main Menu ]")) << run.Snap(3);
  EXPECT_EQ(ReadFile(home.dir / "P.DBF"), data);
}

TEST(Startup, TableNamedInUtf8WithFIsStoredInAFormThatOpensItAtTheNextStart) {
  ScenarioHome home;
  MakeData(home.dir / "Müller€.dbf", 12);
  ScenarioRun named = home.Start("{SNAP}{ESC}", {"-FMüller€.dbf"});
  EXPECT_EQ(named.Wait(), 0) << named.Output();
  EXPECT_TRUE(Shows(named.Snap(1), "[ TWIN Main Menu ]")) << named.Snap(1);
  // Code page 437 has the ü but no euro sign: a "?" stands for it, and the
  // name finds the file by its code page 437 form.
  EXPECT_EQ(Python("import sys, dbfread\n"
                   "t = dbfread.DBF(sys.argv[1], encoding='cp437', load=True)\n"
                   "for r in t.records: print(r['DBFNAME'].strip())\n",
                   {(home.dir / "TWIN6.CFG").string()}),
            "MüLLER?.DBF\nMüLLER?.DBF\n");
  // The next start verifies the stored table: automatic mode offers it.
  ScenarioRun next = home.Start("{SNAP}", {"-A"});
  EXPECT_EQ(next.Wait(), 3) << next.Output();
  EXPECT_TRUE(Shows(next.Snap(1), "Automatic Mode is operational.")) << next.Snap(1);
  EXPECT_TRUE(Shows(next.Snap(1), "Use MüLLER?.DBF")) << next.Snap(1);
}

TEST(Startup, TwoCopiesStartedAtOnceLeaveTheRunningCopysSavedScreenAlone) {
  ScenarioHome home;
  const fs::path saved_file = home.dir / "T6W1I0N0.TTP";
  // The copy that runs waits at its main menu (snaps 1 and 2); the refused
  // one at its first message, which the Esc keys then close one by one.
  const std::string keys = "{SNAP}{SNAP}{ESC}{SNAP}{ESC}{ESC}{ESC}{ESC}";
  constexpr int kTrials = 40;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    ScenarioRun a = home.Start(keys, {}, Holding({1, 2}));
    ScenarioRun b = home.Start(keys, {}, Holding({1, 2}));
    const std::string a_screen = a.TakeSnap(1);
    const std::string b_screen = b.TakeSnap(1);
    const bool a_runs = Shows(a_screen, "[ TWIN Main Menu ]");
    const bool b_runs = Shows(b_screen, "[ TWIN Main Menu ]");
    ASSERT_NE(a_runs, b_runs) << a_screen << b_screen;
    ScenarioRun& runs = a_runs ? a : b;
    ScenarioRun& refused = a_runs ? b : a;
    EXPECT_TRUE(Shows(a_runs ? b_screen : a_screen, "may be in use by another"));
    const std::string saved = ReadFile(saved_file);
    ASSERT_FALSE(saved.empty());

    refused.TakeSnap(2);
    EXPECT_EQ(refused.Wait(), 0) << refused.Output();
    EXPECT_EQ(refused.Screen(), kBlankScreen);
    // What the refused copy leaves: the running copy's file, as it wrote it.
    EXPECT_EQ(ReadFile(saved_file), saved);

    runs.TakeSnap(2);
    EXPECT_EQ(runs.Wait(), 0) << runs.Output();
    EXPECT_FALSE(Shows(runs.Snap(3), "TWIN cannot find T6W1I0N0.TTP")) << runs.Snap(3);
    EXPECT_EQ(runs.Screen(), kBlankScreen);
    EXPECT_FALSE(fs::exists(saved_file));
  }
}

// A copy refused because another runs on the same tables, from the same
// working directory, leaves the index work file there alone: it is the
// running copy's. The running copy erases it when it ends.
TEST(Startup, RefusedCopyLeavesTheRunningCopysIndexFile) {
  ScenarioHome home;
  const fs::path index = home.dir / "T_W_I_N_.NTX";
  const std::string keys = "{SNAP}{SNAP}{ESC}{SNAP}{ESC}{ESC}{ESC}{ESC}";
  ScenarioRun runs = home.Start(keys, {}, Holding({1, 2}));
  ASSERT_TRUE(Shows(runs.TakeSnap(1), "[ TWIN Main Menu ]"));
  // What a check of the running copy keeps there while it runs.
  std::ofstream(index) << "the running copy's work file";
  ScenarioRun refused = home.Start(keys, {}, Holding({1, 2}));
  EXPECT_TRUE(Shows(refused.TakeSnap(1), "may be in use by another"));
  refused.TakeSnap(2);
  EXPECT_EQ(refused.Wait(), 0) << refused.Output();
  EXPECT_EQ(ReadFile(index), "the running copy's work file");
  runs.TakeSnap(2);
  EXPECT_EQ(runs.Wait(), 0) << runs.Output();
  EXPECT_FALSE(fs::exists(index));
}

// Row r (0-24) of a screen file or its attribute file.
std::string RowOf(const std::string& screen, int r) {
  size_t start = 0;
  for (int i = 0; i < r && start != std::string::npos; ++i) start = screen.find('\n', start) + 1;
  return screen.substr(start, screen.find('\n', start) - start);
}

// The notice of a new home on the first screen: the bottom row, in reverse
// video, until the first key, which the program gets as it always does.
// A data directory too long for the row shows its name cut, ending in "~".
TEST(Startup, FirstStartShowsTheNewHomeNoticeUntilTheFirstKey) {
  struct Case {
    const char* name;
    bool fits;  // the notice fits the row
  };
  for (const Case& c : {Case{"fits", true}, Case{"cut", false}}) {
    SCOPED_TRACE(c.name);
    ScenarioHome home(false);
    home.name_home = false;
    // A short directory of its own under /tmp, or a deep one in the test's.
    const fs::path data_home =
        c.fits ? fs::path("/tmp") / ("t6n" + std::to_string(getpid()))
               : home.Beside("a_data_directory_whose_name_is_too_long_for_the_bottom_row/of/it");
    struct Remove {
      fs::path p;
      ~Remove() {
        std::error_code ec;
        fs::remove_all(p, ec);
      }
    } remove{c.fits ? data_home : fs::path()};
    const fs::path data = data_home / "twin6";
    StartOptions options;
    options.env["XDG_DATA_HOME"] = data_home.string();
    ScenarioRun run = home.Start("{SNAP}{DOWN}{SNAP}{ESC}", {}, options);
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    const std::string text = " made a new home with fresh control tables in " + data.string();
    const std::string shown = RowOf(run.Snap(1), 24);
    ASSERT_EQ(text.size() <= 80, c.fits) << text;
    if (c.fits) {
      EXPECT_EQ(shown, text + std::string(80 - text.size(), ' '));
    } else {
      EXPECT_EQ(shown, text.substr(0, 79) + "~");
    }
    std::string reverse;
    for (int i = 0; i < 80; ++i) reverse += "70";
    EXPECT_EQ(RowOf(run.SnapAttr(1), 24), reverse);
    // The first key moved the highlight and took the notice away: the same
    // screen as a later start, which shows no notice, after the same key.
    ScenarioRun again = home.Start("{DOWN}{SNAP}{ESC}", {}, options);
    EXPECT_EQ(again.Wait(), 0) << again.Output();
    EXPECT_EQ(again.Output(), "");
    EXPECT_EQ(run.Snap(2), again.Snap(1));
    EXPECT_EQ(run.SnapAttr(2), again.SnapAttr(1));
    // Above the bottom row the first screen is the screen without notice.
    const std::string first = run.Snap(1);
    ScenarioRun plain = home.Start("{SNAP}{ESC}", {}, options);
    EXPECT_EQ(plain.Wait(), 0) << plain.Output();
    for (int r = 0; r < 24; ++r) EXPECT_EQ(RowOf(first, r), RowOf(plain.Snap(1), r)) << r;
  }
}

// An installed program: twin6 alone in its directory, as under /usr/bin.
TEST(Startup, ProgramWithoutTablesMakesTheUsersHomeOnItsFirstStartAndKeepsIt) {
  ScenarioHome home(false);
  home.name_home = false;
  const fs::path data = home.DataHome() / "twin6";
  const fs::path work = home.Beside("work");
  fs::create_directories(work);
  MakeData(work / "PEOPLE.DBF", 12);
  StartOptions options = Holding({1, 2});
  options.cwd = work;
  ScenarioRun run = home.Start("{SNAP}{SNAP}{ESC}", {"-FPEOPLE"}, options);
  const std::string menu = run.TakeSnap(1);
  EXPECT_TRUE(Shows(menu, "[ TWIN Main Menu ]")) << menu;
  EXPECT_FALSE(Shows(menu, "FILE ERROR"));
  // The saved-screen file is in the new home, not beside the program.
  EXPECT_TRUE(fs::exists(data / "T6W1I0N0.TTP"));
  EXPECT_FALSE(fs::exists(home.dir / "T6W1I0N0.TTP"));
  run.TakeSnap(2);
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_EQ(run.Output(),
            "twin6: made a new home with fresh control tables in " + data.string() + "\n");
  EXPECT_FALSE(fs::exists(data / "T6W1I0N0.TTP"));
  // The table named by -F went into the new home's configuration.
  EXPECT_EQ(ConfigRecords(data / "TWIN6.CFG", "DBFNAME"),
            "2\nDBFNAME=PEOPLE.DBF\nDBFNAME=PEOPLE.DBF\n");
  for (const char* table : {"TWIN6.CFG", "TWIN6A.DAT", "TWIN6B.DAT", "TWIN6HIS.DBF"})
    EXPECT_FALSE(fs::exists(home.dir / table)) << table;

  // Later starts use that home as it is, without a word.
  StartOptions in_work;
  in_work.cwd = work;
  ScenarioRun again = home.Start("{SNAP}{ESC}", {}, in_work);
  EXPECT_EQ(again.Wait(), 0) << again.Output();
  EXPECT_EQ(again.Output(), "");
  EXPECT_TRUE(Shows(again.Snap(1), "[ TWIN Main Menu ]")) << again.Snap(1);
  EXPECT_EQ(ConfigRecords(data / "TWIN6.CFG", "DBFNAME"),
            "2\nDBFNAME=PEOPLE.DBF\nDBFNAME=PEOPLE.DBF\n");
}

TEST(Startup, TwinHomeComesBeforeTheTablesBesideTheProgram) {
  ScenarioHome home;
  const fs::path named = home.Beside("named");
  home.MakeTables(named);
  for (const std::string& given : {named.string(), std::string("../named/")}) {
    SCOPED_TRACE(given);
    StartOptions options = Holding({1, 2});
    options.env["TWIN_HOME"] = given;  // a relative one from the working directory, the home
    ScenarioRun run = home.Start("{SNAP}{SNAP}{ESC}", {}, options);
    run.TakeSnap(1);
    EXPECT_TRUE(fs::exists(named / "T6W1I0N0.TTP"));
    EXPECT_FALSE(fs::exists(home.dir / "T6W1I0N0.TTP"));
    run.TakeSnap(2);
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_EQ(run.Output(), "");
  }
  EXPECT_FALSE(fs::exists(home.DataHome()));
}

TEST(Startup, HomeThatCannotBeMadeEndsWithItsReasonBeforeTheScreen) {
  ScenarioHome home(false);
  home.name_home = false;
  std::ofstream(home.Beside("plain")) << "a file, not a directory";
  StartOptions options;
  options.env["XDG_DATA_HOME"] = (home.Beside("plain") / "data").string();
  ScenarioRun run = home.Start("{ESC}", {}, options);
  EXPECT_EQ(run.Wait(), 1);
  EXPECT_EQ(run.Output(), "twin6: cannot make the home " +
                              (home.Beside("plain") / "data" / "twin6").string() +
                              ": Not a directory; set TWIN_HOME to a directory of your own\n");
  // The program ended before it drew anything: no screen file.
  EXPECT_EQ(run.Screen(), "");
}

}  // namespace
}  // namespace twin::scenario
