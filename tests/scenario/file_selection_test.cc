// Choosing the data table as a user does it: from the main menu into the
// file selection menu, across drives and directories, and back, with the
// control tables read afterwards by an independent dBase reader. The
// program runs in-process over control tables in a temporary directory on
// C:, with drive D: mapped to a tree of data directories.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/fs/dos_kit.h"
#include "scenario/scenario_util.h"
#include "selection/fil_sec.h"
#include "session/central.h"
#include "session/control_set.h"
#include "support/fault_host.h"
#include "support/forwarding_host.h"
#include "support/status_matchers.h"
#include "util/file_fn.h"
#include "util/string_fn.h"

namespace twin {
namespace {

namespace fs = std::filesystem;

// D:\DATA\CUSTOMERS.DBF (12 records, three fields, one of them a memo),
// D:\DATA\FEW.DBF (3 records), D:\DATA\OLD (empty).
class FileSelectionScenario : public ::testing::Test {
 protected:
  FileSelectionScenario() {
    static std::atomic<int> serial{0};
    tree_ = fs::temp_directory_path() /
            ("twin_fsel_sc_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    fs::remove_all(tree_);
    fs::create_directories(tree_ / "DATA" / "OLD");
    host_.SetEnv("TWIN_DRIVES", "D=" + tree_.string());
    cs_ = std::make_unique<ControlSet>(true, &host_);
    WriteRawDbf(tree_ / "DATA" / "CUSTOMERS.DBF",
                {{"NAME", 'C', 20}, {"NOTES", 'M', 10}, {"ZIP", 'C', 5}}, 12);
    WriteRawDbf(tree_ / "DATA" / "FEW.DBF", {{"NAME", 'C', 20}}, 3);
    cs_->OpenControlTables();
    App& a = app();
    SetColourSets(a, 8);
    cs_->t.ui.wrap = true;
    a.sections[0] = FIL_SEC;
  }
  ~FileSelectionScenario() override {
    cs_.reset();
    fs::remove_all(tree_);
  }
  App& app() { return cs_->app(); }
  void Keys(std::initializer_list<int> codes) {
    for (int k : codes) cs_->t.keys.Add(k);
  }
  void Type(const std::string& text) { cs_->t.keys.AddText(text); }
  // The main menu from its first entry until it is left.
  void RunMainMenu() {
    app().session.mainelem = 1;
    MainMenu(app());
    EXPECT_EQ(cs_->t.keys.starved(), 0);
  }
  // The field names of TWIN6A.DAT and the data table recorded in the
  // working configuration record, as an independent reader finds them.
  std::string OnDisk() {
    return scenario::Python(
        "import sys, dbfread\n"
        "f = dbfread.DBF(sys.argv[1] + '/TWIN6A.DAT', ignore_missing_memofile=True)\n"
        "print(','.join(r['FIELD_NAME'].strip() for r in f))\n"
        "c = list(dbfread.DBF(sys.argv[1] + '/TWIN6.CFG', ignore_missing_memofile=True))[1]\n"
        "print(c['DBFPATH'].strip() + c['DBFNAME'].strip(), int(c['NBR_PICKED']))\n",
        {cs_->dir.string()});
  }

  FaultHost host_{DiskHost()};
  fs::path tree_;
  std::unique_ptr<ControlSet> cs_;
};

TEST_F(FileSelectionScenario, TableOnAnotherDriveChosenThroughDriveDirectoryAndList) {
  Keys({key::kEnter,                              // main menu: Data File Selection
        'd', key::kDown, key::kEnter,             // drive change: D:
        'c', key::kDown, key::kEnter, key::kF10,  // change directory: \DATA
        'p', 'c', key::kEnter,                    // pick a file: CUSTOMERS.DBF
        key::kEsc});                              // main menu: leave
  RunMainMenu();
  EXPECT_EQ(app().session.g_level, SetupLevel::kFileChosen);
  EXPECT_EQ(CURPATH(*app().fs), "D:\\DATA");
  EXPECT_GE(cs_->Seen("Number files in current directory: 2"), 1);
  // The memo field is not a field that can be picked.
  EXPECT_EQ(OnDisk(), "NAME,ZIP\nD:\\DATA\\CUSTOMERS.DBF 0\n");
  EXPECT_NE(cs_->seen.back().find("[ TWIN Main Menu ]"), std::string::npos);
}

TEST_F(FileSelectionScenario, RecordedPathDoesNotDependOnTheCurrentDirectoryLater) {
  Keys({key::kEnter, 't'});
  Type("d:/data/customers");
  Keys({key::kEnter, key::kEsc});
  RunMainMenu();
  ASSERT_EQ(app().session.g_level, SetupLevel::kFileChosen);
  ASSERT_EQ(OnDisk(), "NAME,ZIP\nD:\\DATA\\CUSTOMERS.DBF 0\n");

  // Field selection picks two fields; the user comes back to the file menu
  // from another drive and leaves it at once: the design stays.
  EXPECT_OK(cs_->Area("CONFIG").PutField("NBR_PICKED", Value::Number(2)));
  app().session.g_level = SetupLevel::kDesigned;
  ASSERT_EQ(CURDRIVE(*app().fs), "C:");
  Keys({key::kEnter, key::kEsc, key::kEsc});
  RunMainMenu();
  EXPECT_EQ(app().session.g_level, SetupLevel::kDesigned);
}

TEST_F(FileSelectionScenario, RefusedTableLeavesTheConfigurationAsItWas) {
  Keys({key::kEnter, 't'});
  Type("d:\\data\\few");
  Keys({key::kEnter, ' ', key::kEsc, key::kEsc});
  RunMainMenu();
  EXPECT_EQ(cs_->Seen("TWIN will not check a file with less than 10 records in it."), 1);
  EXPECT_EQ(app().session.g_level, SetupLevel::kNoFile);
  EXPECT_EQ(OnDisk(), "\n 0\n");
}

// Host names longer than the list's column: cut with "~" in the list, the
// whole name of the highlighted one under the list box, and the table
// chosen is the one of that whole name. The same for a directory path too
// long for the directory list.
TEST_F(FileSelectionScenario, LongNamesEndInATildeAndShowWholeUnderTheList) {
  const std::string dir_name = "regional_offices_and_their_customers_since_nineteen_ninety";
  fs::create_directories(tree_ / "DATA" / dir_name);
  WriteRawDbf(tree_ / "DATA" / "naturalearth_cities.dbf", {{"NAME", 'C', 20}}, 12);
  Keys({key::kEnter,                   // main menu: Data File Selection
        'd', key::kDown, key::kEnter,  // drive change: D:
        'c', key::kDown, key::kEnter,  // change directory: \DATA
        key::kEnd, key::kEnter,        // into the long subdirectory
        key::kHome, key::kEnter,       // back to \DATA
        key::kF10,                     // F10 takes \DATA
        'p', 'n', key::kEnter,         // pick a file: the long name
        key::kEsc});                   // main menu: leave
  RunMainMenu();
  const std::string path = "\\DATA\\" + dir_name;
  ASSERT_GT(path.size(), 56u);
  auto row23 = [](const std::string& screen) {
    size_t start = 0;
    for (int r = 0; r < 23; ++r) start = screen.find('\n', start) + 1;
    return screen.substr(start, 80);
  };
  // The directory list's window is 56 columns wide, from column 12; the
  // whole path stands on row 23 from column 11, moved left no further.
  const int dir_at = cs_->FirstSeen(" " + path + " ");
  ASSERT_GE(dir_at, 0);
  const std::string& dirs = cs_->seen[static_cast<size_t>(dir_at)];
  EXPECT_EQ(row23(dirs).substr(11, path.size() + 2), " " + path + " ");
  EXPECT_NE(dirs.find(path.substr(0, 55) + "~"), std::string::npos);
  // The directory chosen last with Enter, in its 23 columns at (6,44).
  EXPECT_GE(cs_->Seen("this directory:" + std::string(44 - 41, ' ') + "\\DATA\\regional_offices~"),
            1);
  // The file list's column is 14 wide, from column 50.
  const int file_at = cs_->FirstSeen(" naturalearth_cities.dbf ");
  ASSERT_GE(file_at, 0);
  const std::string& files = cs_->seen[static_cast<size_t>(file_at)];
  EXPECT_EQ(row23(files).substr(49, 25), " naturalearth_cities.dbf ");
  EXPECT_NE(files.find("naturalearth_~"), std::string::npos);
  // Off the long name, and once the lists are closed, row 23 is as before.
  EXPECT_EQ(cs_->Seen(" naturalearth_cities.dbf "), 1);
  EXPECT_EQ(row23(cs_->seen.back()), row23(cs_->seen.front()));
  EXPECT_EQ(app().session.g_level, SetupLevel::kFileChosen);
  EXPECT_EQ(OnDisk(), "NAME\nD:\\DATA\\naturalearth_cities.dbf 0\n");
}

}  // namespace
}  // namespace twin
