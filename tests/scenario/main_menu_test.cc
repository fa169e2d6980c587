// The main menu as a user meets it: twin6 run headless in a home of its own,
// driven by key scripts, its screens read back from the screen files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace twin {
namespace {

namespace fs = std::filesystem;

std::string BinDir() {
  const char* d = std::getenv("TWIN_BIN_DIR");
  return d ? d : ".";
}

std::vector<std::string> ReadLines(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Code points of a UTF-8 line, so that columns count cells.
std::u32string Cells(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : c & (0x3F >> (n - 1));
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

struct MenuRun {
  int status = -1;
  std::vector<std::string> final_screen;
  std::vector<std::vector<std::string>> snaps;
  std::vector<std::string> final_attr;
  // The character at (row, col) of a screen, as a code point.
  static char32_t At(const std::vector<std::string>& screen, int row, int col) {
    return Cells(screen.at(static_cast<size_t>(row))).at(static_cast<size_t>(col));
  }
  static std::u32string Text(const std::vector<std::string>& screen, int row, int col, int len) {
    return Cells(screen.at(static_cast<size_t>(row)))
        .substr(static_cast<size_t>(col), static_cast<size_t>(len));
  }
  static int Attr(const std::vector<std::string>& attr, int row, int col) {
    return std::stoi(attr.at(static_cast<size_t>(row)).substr(static_cast<size_t>(col) * 2, 2),
                     nullptr, 16);
  }
};

class MainMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() /
            ("twin_menu_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home_);
    fs::create_directories(home_);
    const std::string bin = BinDir();
    fs::copy_file(fs::path(bin) / "twin6", home_ / "twin6");
    std::string cmd = "'" + bin + "/twin6-mktables' '" + home_.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  void TearDown() override { fs::remove_all(home_); }

  MenuRun Start(const std::string& keys, const std::string& env = "",
                const std::string& args = "") {
    MenuRun r;
    fs::path out = home_ / "screen";
    // A data directory of its own, and no home named from outside.
    std::string cmd = "cd '" + home_.string() + "' && unset TWIN_HOME; XDG_DATA_HOME='" +
                      (home_ / "data").string() + "' " + env +
                      " ./twin6 --headless '--keys=" + keys + "' --screen-out=screen " + args +
                      " >/dev/null 2>&1";
    int st = std::system(cmd.c_str());
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.final_screen = ReadLines(out);
    r.final_attr = ReadLines(home_ / "screen.attr");
    for (int i = 1; fs::exists(home_ / ("screen." + std::to_string(i))); ++i) {
      r.snaps.push_back(ReadLines(home_ / ("screen." + std::to_string(i))));
      snap_attrs_.push_back(ReadLines(home_ / ("screen." + std::to_string(i) + ".attr")));
    }
    return r;
  }
  fs::path home_;
  std::vector<std::vector<std::string>> snap_attrs_;
};

TEST_F(MainMenuTest, LayoutStandsAtItsPositions) {
  MenuRun r = Start("{SNAP}{ESC}");
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.snaps.size(), 1u);
  const auto& s = r.snaps[0];
  ASSERT_EQ(s.size(), 25u);
  // Box corners and sides: double lines across, single lines down.
  EXPECT_EQ(MenuRun::At(s, 7, 28), U'╒');
  EXPECT_EQ(MenuRun::At(s, 7, 51), U'╕');
  EXPECT_EQ(MenuRun::At(s, 16, 28), U'╘');
  EXPECT_EQ(MenuRun::At(s, 16, 51), U'╛');
  EXPECT_EQ(MenuRun::At(s, 12, 28), U'│');
  EXPECT_EQ(MenuRun::At(s, 12, 51), U'│');
  EXPECT_EQ(MenuRun::Text(s, 7, 31, 18), U"[ TWIN Main Menu ]");
  const char32_t* prompts[] = {U" Data File Selection  ", U" Field Selection      ",
                               U" Number of Checks     ", U" Options/Setup        ",
                               U" Start Checking       ", U" Return to DOS        "};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(MenuRun::Text(s, 9 + i, 29, 22), prompts[i]) << i;
  const auto& a = snap_attrs_[0];
  // Box in bright white on magenta, the first prompt highlighted (W+/N), the
  // shadow one column right and one row below in dark grey.
  EXPECT_EQ(MenuRun::Attr(a, 7, 28), 95);
  EXPECT_EQ(MenuRun::Attr(a, 9, 29), 0x0F);
  EXPECT_EQ(MenuRun::Attr(a, 10, 29), 95);
  EXPECT_EQ(MenuRun::Attr(a, 8, 52) & 0x0F, 8);
  EXPECT_EQ(MenuRun::Attr(a, 17, 29) & 0x0F, 8);
  EXPECT_EQ(MenuRun::Attr(a, 17, 52) & 0x0F, 8);
}

TEST_F(MainMenuTest, HighlightMovesWrapsAndJumpsByLetter) {
  // Up from the first entry wraps to "Return to DOS"; Down wraps back to the
  // first entry and moves on to "Field Selection".
  MenuRun r = Start("{UP}{SNAP}{DOWN}{DOWN}{SNAP}{ESC}");
  ASSERT_EQ(r.snaps.size(), 2u);
  EXPECT_EQ(MenuRun::Attr(snap_attrs_[0], 14, 29), 0x0F);
  EXPECT_EQ(MenuRun::Attr(snap_attrs_[0], 9, 29), 95);
  EXPECT_EQ(MenuRun::Attr(snap_attrs_[1], 10, 29), 0x0F);
}

TEST_F(MainMenuTest, LetterChoosesTheEntryAndReturnToDosEnds) {
  // "r" picks " Return to DOS        " at once and the program ends.
  MenuRun r = Start("r");
  EXPECT_EQ(r.status, 0);
}

TEST_F(MainMenuTest, SectionsNotYetAllowedReturnToTheMenuWithoutAMessage) {
  // Number of Checks, Options/Setup and Start Checking need a designed check.
  MenuRun r = Start("n{SNAP}o{SNAP}s{SNAP}{ESC}");
  ASSERT_EQ(r.snaps.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(MenuRun::Text(r.snaps[i], 7, 31, 18), U"[ TWIN Main Menu ]") << i;
    EXPECT_EQ(Cells(r.snaps[i][10]).find(U"Press a key"), std::u32string::npos);
  }
  EXPECT_EQ(MenuRun::Attr(snap_attrs_[2], 13, 29), 0x0F);
}

TEST_F(MainMenuTest, F2ShowsTheMemoryBoxAndReturnsToTheSameEntry) {
  MenuRun r = Start("{DOWN}{F2}{SNAP}x{SNAP}{ESC}");
  ASSERT_EQ(r.snaps.size(), 2u);
  bool free_line = false;
  for (const auto& line : r.snaps[0])
    free_line |= line.find(" Free Memory = ") != std::string::npos;
  EXPECT_TRUE(free_line);
  bool press = false;
  for (const auto& line : r.snaps[0]) press |= line.find("[ Press a key... ]") != std::string::npos;
  EXPECT_TRUE(press);
  // After the key the menu is whole again, with the same entry highlighted.
  EXPECT_EQ(MenuRun::Text(r.snaps[1], 9, 29, 22), U" Data File Selection  ");
  EXPECT_EQ(MenuRun::Attr(snap_attrs_[1], 10, 29), 0x0F);
  for (const auto& line : r.snaps[1]) EXPECT_EQ(line.find("Free Memory"), std::string::npos);
}

TEST_F(MainMenuTest, MonochromeShowsTheBackgroundWhiteOnBlack) {
  MenuRun r = Start("{SNAP}{ESC}", "TWIN_MONO=1");
  ASSERT_EQ(r.snaps.size(), 1u);
  const auto& a = snap_attrs_[0];
  // Rows 4 to 24 were recoloured to 7/0 before the menu was drawn; the menu
  // box itself uses the monochrome set (black on white).
  EXPECT_EQ(MenuRun::Attr(a, 20, 0), 0x07);
  EXPECT_EQ(MenuRun::Attr(a, 4, 79), 0x07);
  EXPECT_EQ(MenuRun::Attr(a, 7, 28), 112);
}

TEST_F(MainMenuTest, AutomaticModeStartsAtFileSelectionAndEscShowsTheMenu) {
  // No data table is configured, so automatic mode starts at file
  // selection; Esc there ends it and the main menu is shown.
  MenuRun r = Start("{SNAP}{ESC}{SNAP}{ESC}", "", "-A");
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(r.snaps.size(), 2u);
  bool file_menu = false;
  for (const auto& line : r.snaps[0])
    file_menu |= line.find("[ File Selection ]") != std::string::npos;
  EXPECT_TRUE(file_menu);
  EXPECT_EQ(MenuRun::Text(r.snaps[1], 7, 31, 18), U"[ TWIN Main Menu ]");
  EXPECT_EQ(MenuRun::Attr(snap_attrs_[1], 9, 29), 0x0F);
}

TEST_F(MainMenuTest, ScriptThatRunsOutEndsWithStatusThree) {
  MenuRun r = Start("{DOWN}");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.final_screen.size(), 25u);
}

TEST_F(MainMenuTest, UnknownKeyNameIsRefused) {
  MenuRun r = Start("{BOGUS}");
  EXPECT_EQ(r.status, 2);
}

}  // namespace
}  // namespace twin
