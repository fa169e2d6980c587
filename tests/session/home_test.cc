// Where the program finds its home, and how it makes a fresh one.
#include "session/home.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/control_tables.h"
#include "platform/core/clock.h"
#include "support/fault_host.h"

namespace twin {
namespace {

namespace fs = std::filesystem;

// A scratch directory, a host whose environment the test sets (nothing of
// the real one leaks in) and the DOS drives over it.
class HomeTest : public ::testing::Test {
 protected:
  // Makes only the scratch directory and an empty "prog" in it; each test adds the homes it needs.
  // The working directory is set on the host, so a relative TWIN_HOME is resolved below the
  // scratch directory.
  HomeTest() {
    static std::atomic<int> serial{0};
    root_ = fs::temp_directory_path() /
            ("twin_home_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
    fs::remove_all(root_);
    fs::create_directories(root_ / "prog");
    host_.SetWorkingDirectory(root_.string());
  }
  ~HomeTest() override { fs::remove_all(root_); }

  // Acts as one start of the program. The DosFs is made anew at each call, so a test can change
  // the environment, TWIN_DRIVES included, and call again.
  HomeChoice Find() {
    DosFs dos(&host_);
    return FindHome(dos, clock_.get(), DosDir(root_ / "prog"));
  }
  // The DOS form of a host path, for a C: that is the host's root: "/tmp/a" becomes "C:\tmp\a\".
  // The closing backslash is part of the form FindHome returns.
  static std::string DosDir(const fs::path& dir) {
    std::string s = "C:" + dir.string();
    for (char& c : s)
      if (c == '/') c = '\\';
    if (s.back() != '\\') s += '\\';
    return s;
  }
  // The names in a directory, sorted ("" for a missing one).
  static std::string Names(const fs::path& dir) {
    // An empty directory gives "" as well, so tests that care whether a directory was made ask
    // fs::exists.
    if (!fs::exists(dir)) return "";
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    // Directory iteration has no fixed order; sorting makes the result comparable with a constant.
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names) out += n + " ";
    return out;
  }
  static void Touch(const fs::path& p) { std::ofstream(p) << "x"; }
  // Tells a kept file from one replaced by a new file. The result is 0 when stat fails.
  static ino_t Inode(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
  }

  fs::path root_;
  FaultHost host_{RealHost()};
  std::unique_ptr<Clock> clock_ = NewRealClock();
};

// In the form Names returns: byte order, where "." sorts before "A", and a blank after every name,
// the last included.
constexpr const char* kFreshSet = "TWIN6.CFG TWIN6A.DAT TWIN6B.DAT TWIN6B.DBT TWIN6HIS.DBF ";

struct PlaceCase {
  const char* name;
  // Variables not listed here stay unset, as the host passes on nothing of the real environment.
  std::map<std::string, std::string> env;  // "@" stands for the scratch directory
  const char* home;                        // expected, below the scratch directory
  bool made;                               // a fresh set is written there
};

class HomePlaceTest : public HomeTest, public ::testing::WithParamInterface<PlaceCase> {};

// FindHome has to give the same place in both forms, as a host path without a closing slash and as
// a DOS path with a closing backslash.
TEST_P(HomePlaceTest, IsFoundInOrder) {
  const PlaceCase& c = GetParam();
  for (const auto& [name, value] : c.env) {
    std::string v = value;
    if (size_t at = v.find('@'); at != std::string::npos) v.replace(at, 1, root_.string());
    host_.SetEnv(name, v);
  }
  const HomeChoice home = Find();
  ASSERT_TRUE(home.ok()) << home.error;
  const fs::path want = root_ / c.home;
  EXPECT_EQ(home.host_dir, want.string());
  EXPECT_EQ(home.dos, DosDir(want));
  // For a named home "" means that no tables were written there, whether or not the directory
  // exists.
  EXPECT_EQ(Names(want), c.made ? kFreshSet : "");
  EXPECT_EQ(home.notice,
            c.made ? "made a new home with fresh control tables in " + want.string() : "");
}

// TWIN_HOME goes first and is used exactly as given; next come twin6 under XDG_DATA_HOME and
// .local/share/twin6 under HOME. An empty value counts as unset. A relative XDG_DATA_HOME is
// passed over, whereas a relative TWIN_HOME is accepted: "sub/../named/" comes out as "named" with
// the dots and the closing slash resolved.
INSTANTIATE_TEST_SUITE_P(
    Places, HomePlaceTest,
    ::testing::Values(
        // A named home is taken as it is, made or not: the start-up asks
        // for another directory when its tables are missing.
        PlaceCase{
            "TwinHome", {{"TWIN_HOME", "@/named"}, {"XDG_DATA_HOME", "@/xdg"}}, "named", false},
        PlaceCase{"TwinHomeRelativeToTheWorkingDirectory",
                  {{"TWIN_HOME", "sub/../named/"}},
                  "named",
                  false},
        PlaceCase{
            "XdgDataHome", {{"XDG_DATA_HOME", "@/xdg"}, {"HOME", "@/user"}}, "xdg/twin6", true},
        PlaceCase{"XdgDataHomeWithTrailingSlash", {{"XDG_DATA_HOME", "@/xdg/"}}, "xdg/twin6", true},
        PlaceCase{"HomeWhenXdgIsUnset", {{"HOME", "@/user"}}, "user/.local/share/twin6", true},
        PlaceCase{"HomeWhenXdgIsEmpty",
                  {{"XDG_DATA_HOME", ""}, {"HOME", "@/user"}},
                  "user/.local/share/twin6",
                  true},
        // Relative base directories are not valid for the data directory.
        PlaceCase{"HomeWhenXdgIsRelative",
                  {{"XDG_DATA_HOME", "xdg"}, {"HOME", "@/user"}},
                  "user/.local/share/twin6",
                  true},
        PlaceCase{"EmptyTwinHomeCountsAsUnset",
                  {{"TWIN_HOME", ""}, {"XDG_DATA_HOME", "@/xdg"}},
                  "xdg/twin6",
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HomeTest, TheProgramsDirectoryHoldingTheConfigurationIsTheHome) {
  host_.SetEnv("XDG_DATA_HOME", (root_ / "xdg").string());
  // Found in any letter case, as the program finds its files.
  Touch(root_ / "prog" / "twin6.cfg");
  const HomeChoice home = Find();
  ASSERT_TRUE(home.ok()) << home.error;
  // An empty dos stands for the program's own directory, so callers must not take it for a
  // failure; ok() tells the two apart.
  EXPECT_EQ(home.dos, "");
  EXPECT_EQ(home.notice, "");
  EXPECT_FALSE(fs::exists(root_ / "xdg"));

  // TWIN_HOME still comes first.
  host_.SetEnv("TWIN_HOME", (root_ / "named").string());
  // The configuration is still beside the program at this point, so this shows which of the two
  // rules wins.
  EXPECT_EQ(Find().dos, DosDir(root_ / "named"));
}

// Only the configuration file marks the program's directory as home; data and history tables
// beside it are passed over.
TEST_F(HomeTest, OtherTablesInTheProgramsDirectoryDoNotMakeItTheHome) {
  host_.SetEnv("XDG_DATA_HOME", (root_ / "xdg").string());
  Touch(root_ / "prog" / "TWIN6A.DAT");
  Touch(root_ / "prog" / "TWIN6HIS.DBF");
  EXPECT_EQ(Find().dos, DosDir(root_ / "xdg" / "twin6"));
}

TEST_F(HomeTest, AnExistingSetIsUsedAsItIs) {
  host_.SetEnv("XDG_DATA_HOME", (root_ / "xdg").string());
  // The first start must really have made the set, or the comparison below would prove nothing.
  ASSERT_EQ(Find().notice.empty(), false);
  const fs::path cfg = root_ / "xdg" / "twin6" / "TWIN6.CFG";
  const ino_t before = Inode(cfg);
  const HomeChoice again = Find();
  ASSERT_TRUE(again.ok()) << again.error;
  EXPECT_EQ(again.notice, "");
  EXPECT_EQ(Inode(cfg), before);
}

// One file of a set is enough to stop fresh tables from being written, be it the configuration or,
// in lower case, another file. The home is still accepted, without a notice.
TEST_F(HomeTest, PartOfASetIsNeverWrittenTo) {
  host_.SetEnv("XDG_DATA_HOME", (root_ / "xdg").string());
  const fs::path dir = root_ / "xdg" / "twin6";
  for (const char* kept : {"TWIN6.CFG", "twin6b.dbt"}) {
    SCOPED_TRACE(kept);
    // Clears the file of the round before, so that each round has a single file to find.
    fs::remove_all(dir);
    fs::create_directories(dir);
    Touch(dir / kept);
    const HomeChoice home = Find();
    ASSERT_TRUE(home.ok()) << home.error;
    EXPECT_EQ(home.dos, DosDir(dir));
    EXPECT_EQ(home.notice, "");
    EXPECT_EQ(Names(dir), std::string(kept) + " ");
    // Touch wrote an "x"; a fresh dBase table would start with another byte.
    EXPECT_EQ(std::ifstream(dir / kept).get(), 'x');
  }
}

TEST_F(HomeTest, ADataDirectoryThatCannotBeMadeIsSaidSo) {
  // Made up to its parent, which refuses new entries.
  host_.SetEnv("XDG_DATA_HOME", (root_ / "locked").string());
  fs::create_directories(root_ / "locked");
  // Comes after the directory is made, since from here on the host refuses new entries in it.
  host_.SetReadOnlyDir((root_ / "locked").string());
  HomeChoice home = Find();
  EXPECT_EQ(home.error, "cannot make the home " + (root_ / "locked" / "twin6").string() +
                            ": Permission denied; set TWIN_HOME to a directory of your own");
  EXPECT_EQ(Names(root_ / "locked"), "");

  // A file where a directory should be.
  Touch(root_ / "plain");
  // "plain" is a file, so nothing can be made below it. The message names the whole home that was
  // wanted, not the part of the path that failed.
  host_.SetEnv("XDG_DATA_HOME", (root_ / "plain" / "deeper").string());
  home = Find();
  EXPECT_EQ(home.error, "cannot make the home " + (root_ / "plain" / "deeper" / "twin6").string() +
                            ": Not a directory; set TWIN_HOME to a directory of your own");
}

TEST_F(HomeTest, AFullDiskLeavesNoSetBehindAndTheNextStartTriesAgain) {
  host_.SetEnv("XDG_DATA_HOME", (root_ / "xdg").string());
  host_.FailWritesAfter(1000);
  const HomeChoice home = Find();
  // rfind with position 0 can match only at the start, so this tests the beginning of the message
  // and leaves the system's reason after it open.
  EXPECT_EQ(
      home.error.rfind(
          "cannot write fresh control tables into " + (root_ / "xdg" / "twin6").string() + ": ", 0),
      0u)
      << home.error;
  EXPECT_EQ(home.notice, "");
  // Leftovers would count as part of a set at the next start and would never be completed, so a
  // failed attempt has to remove what it wrote.
  EXPECT_EQ(Names(root_ / "xdg" / "twin6"), "");

  // Lifts the limit, as if space had been freed between two starts.
  host_.FailWritesAfter(-1);
  const HomeChoice later = Find();
  ASSERT_TRUE(later.ok()) << later.error;
  EXPECT_EQ(Names(root_ / "xdg" / "twin6"), kFreshSet);
}

TEST_F(HomeTest, NoPlaceForAHomeIsSaidSo) {
  EXPECT_EQ(Find().error,
            "no home for the control tables: neither XDG_DATA_HOME nor HOME names an absolute "
            "directory; set TWIN_HOME to the directory that holds them");
  // A relative HOME is no better than none, since the data directory must be absolute.
  host_.SetEnv("HOME", "relative");
  EXPECT_FALSE(Find().ok());
}

TEST_F(HomeTest, AHomeOnNoDosDriveIsSaidSo) {
  // C: moved below the scratch directory: the home is on no drive.
  fs::create_directories(root_ / "c");
  host_.SetEnv("TWIN_DRIVES", "C=" + (root_ / "c").string());
  host_.SetEnv("TWIN_HOME", (root_ / "named").string());
  EXPECT_EQ(Find().error, "the home " + (root_ / "named").string() +
                              " (TWIN_HOME) is on no DOS drive; map a drive to it with "
                              "TWIN_DRIVES");
  // Has to be unset first, because it would win over XDG_DATA_HOME.
  host_.SetEnv("TWIN_HOME", std::nullopt);
  host_.SetEnv("XDG_DATA_HOME", (root_ / "xdg").string());
  EXPECT_FALSE(Find().ok());
  EXPECT_FALSE(fs::exists(root_ / "xdg"));  // nothing made for a home that cannot be used
  // A drive over it is enough.
  host_.SetEnv("TWIN_DRIVES", "C=" + (root_ / "c").string() + ";D=" + (root_ / "xdg").string());
  const HomeChoice home = Find();
  ASSERT_TRUE(home.ok()) << home.error;
  EXPECT_EQ(home.dos, "D:\\twin6\\");
}

}  // namespace
}  // namespace twin
