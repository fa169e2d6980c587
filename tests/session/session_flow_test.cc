// The session from start to end in one process: CENTRAL over a set of
// control tables, with the main-menu sections replaced by hooks that record
// what they find.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/db/workarea.h"
#include "session/central.h"
#include "session/control_set.h"
#include "session/startup.h"
#include "support/forwarding_host.h"
#include "support/status_matchers.h"

namespace twin {
namespace {

namespace fs = std::filesystem;

struct Visit {
  int section = 0;
  int level = 0;
  bool data_open = false;
};

// Runs the whole session; the visits of the sections, in order.
std::vector<Visit> RunSession(ControlSet& cs, std::vector<std::string> args,
                              std::initializer_list<int> keys) {
  std::vector<Visit> visits;
  for (int n = 0; n < 5; ++n) {
    cs.app().sections[static_cast<size_t>(n)] = [&visits, n](App& app) {
      visits.push_back(
          {n + 1, static_cast<int>(app.session.g_level), app.areas->AreaOf("CHK_FILE") != nullptr});
    };
  }
  cs.t.ui.dos_args = {cs.dos_dir + "TWIN6.EXE"};
  for (std::string& a : args) cs.t.ui.dos_args.push_back(a);
  for (int k : keys) cs.t.keys.Add(k);
  cs.app().session.homepath.clear();
  cs.app().layer = SharedLayer{};
  EXPECT_THROW(CENTRAL(cs.app()), ProgramEnd);
  return visits;
}

void ConfigureTable(ControlSet& cs, const std::string& name) {
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(
      DbfTable::Open(DbEnv{DiskHost(), cs.t.clock.get()}, (cs.dir / "TWIN6.CFG").string(), {}, &t)
          .ok());
  for (uint32_t r : {1u, 2u}) {
    ASSERT_TRUE(t->Go(r).ok());
    EXPECT_OK(t->PutField(t->FieldIndex("DBFPATH"), Value::Text(cs.dos_dir)));
    EXPECT_OK(t->PutField(t->FieldIndex("DBFNAME"), Value::Text(name)));
  }
  ASSERT_TRUE(t->Close().ok());
}

TEST(SessionFlow, StoredTableThatVerifiesLetsStartCheckingRun) {
  ControlSet cs;
  cs.MakeData("PEOPLE.DBF", {{"NAME", 'C', 10, 0}}, 10);
  ConfigureTable(cs, "PEOPLE.DBF");
  std::vector<Visit> v =
      RunSession(cs, {}, {key::kDown, key::kDown, key::kDown, key::kDown, key::kEnter, key::kEsc});
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].section, 5);
  EXPECT_EQ(v[0].level, 5);
  EXPECT_TRUE(v[0].data_open);
  EXPECT_FALSE(fs::exists(cs.dir / "T6W1I0N0.TTP"));
}

TEST(SessionFlow, StoredTableThatIsGoneLeavesLevelOne) {
  ControlSet cs;
  ConfigureTable(cs, "GONE.DBF");
  std::vector<Visit> v = RunSession(
      cs, {}, {key::kEsc, key::kDown, key::kDown, key::kDown, key::kDown, key::kEnter, key::kEsc});
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].level, 1);
  EXPECT_FALSE(v[0].data_open);
  EXPECT_EQ(cs.Seen("GONE does not exist or wrong directory specified."), 1);
}

TEST(SessionFlow, FileSwitchOpensTheMenuOnFieldSelection) {
  ControlSet cs;
  cs.MakeData("NEW.DBF", {{"NAME", 'C', 10, 0}}, 10);
  std::vector<Visit> v = RunSession(cs, {"-F" + cs.dos_dir + "NEW"}, {key::kEnter, key::kEsc});
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].section, 2);
  EXPECT_EQ(v[0].level, 2);
  EXPECT_TRUE(v[0].data_open);
}

TEST(SessionFlow, NonStopRunsTheCheckOnceThenTheMenu) {
  ControlSet cs;
  cs.MakeData("PEOPLE.DBF", {{"NAME", 'C', 10, 0}}, 10);
  ConfigureTable(cs, "PEOPLE.DBF");
  {
    std::unique_ptr<DbfTable> t;
    ASSERT_TRUE(DbfTable::Open(DbEnv{DiskHost(), cs.t.clock.get()},
                               (cs.dir / "TWIN6HIS.DBF").string(), {}, &t)
                    .ok());
    ASSERT_TRUE(t->AppendBlank().ok());
    EXPECT_OK(t->PutField(t->FieldIndex("FILE_PATH"), Value::Text(cs.dos_dir)));
    EXPECT_OK(t->PutField(t->FieldIndex("FILE_NAME"), Value::Text("PEOPLE.DBF")));
    EXPECT_OK(t->PutField(t->FieldIndex("TOT_CHKED"), Value::Number(10)));
    ASSERT_TRUE(t->Close().ok());
  }
  std::vector<Visit> v = RunSession(cs, {"-N"}, {key::kEsc});
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].section, 5);
  EXPECT_EQ(v[0].level, 5);
  EXPECT_EQ(cs.seen.size(), 1u);  // the main menu only
}

// Automatic mode with sections that move the level on as the real ones do;
// `esc_in` is the section that is left with Esc (0: none). The sections
// visited, in order; the menu then takes Enter and Esc.
std::vector<int> RunAutomatic(int esc_in) {
  ControlSet cs;
  std::vector<int> visits;
  for (int n = 1; n <= 5; ++n) {
    cs.app().sections[static_cast<size_t>(n - 1)] = [&visits, n, esc_in](App& app) {
      visits.push_back(n);
      if (n == 1) app.session.g_level = SetupLevel::kFileChosen;
      if (n == 2) app.session.g_level = SetupLevel::kDesigned;
      app.keyboard().SetLastKey(n == esc_in ? key::kEsc : key::kEnter);
    };
  }
  cs.t.ui.dos_args = {cs.dos_dir + "TWIN6.EXE", "-A"};
  cs.t.keys.Add(key::kEnter);
  cs.t.keys.Add(key::kEsc);
  cs.app().session.homepath.clear();
  cs.app().layer = SharedLayer{};
  EXPECT_THROW(CENTRAL(cs.app()), ProgramEnd);
  return visits;
}

TEST(SessionFlow, AutomaticModeWalksTheSetUpAndOpensTheMenuOnStartChecking) {
  EXPECT_EQ(RunAutomatic(0), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(SessionFlow, EscInAutomaticModeEndsTheWalkOnTheMenu) {
  // Esc in check designations: the options screen is not shown and the
  // menu opens where it stood.
  EXPECT_EQ(RunAutomatic(3), (std::vector<int>{1, 2, 3, 1}));
  EXPECT_EQ(RunAutomatic(1), (std::vector<int>{1, 1}));
  EXPECT_EQ(RunAutomatic(2), (std::vector<int>{1, 2, 1}));
}

}  // namespace
}  // namespace twin
