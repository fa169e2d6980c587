// twin6 --help and --version, started as a script would start them: no
// terminal on standard input, the output into a file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "config/release.h"
#include "scenario/scenario_util.h"
#include "session/usage.h"

namespace twin::scenario {
namespace {

// Every file of a directory with its size, inode and change time.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    struct stat st {};
    ::stat(e.path().c_str(), &st);
    out[e.path().filename()] = std::to_string(st.st_size) + " " + std::to_string(st.st_ino) + " " +
                               std::to_string(st.st_ctim.tv_sec) + "." +
                               std::to_string(st.st_ctim.tv_nsec);
  }
  return out;
}

struct AnswerCase {
  const char* name;
  std::vector<std::string> args;
  bool help;  // else the version
};

class AnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerTest, PrintsAndEndsWithoutTouchingTerminalOrTables) {
  const AnswerCase& c = GetParam();
  ScenarioHome home;
  const fs::path named = home.Beside("named");
  home.MakeTables(named);
  const auto beside = Snapshot(home.dir);
  const auto in_named = Snapshot(named);
  std::vector<std::string> argv = {(home.dir / "twin6").string()};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  const fs::path out = home.Beside("out");
  pid_t pid =
      Spawn(argv, home.dir,
            {{"TWIN_HOME", named.string()}, {"XDG_DATA_HOME", home.DataHome().string()}}, out);
  EXPECT_EQ(WaitFor(pid), 0);
  EXPECT_EQ(ReadFile(out), c.help ? std::string(UsageText()) : VersionLine("twin6"));
  // Nothing was opened, saved or made: no saved-screen file, no user home.
  EXPECT_EQ(Snapshot(home.dir), beside);
  EXPECT_EQ(Snapshot(named), in_named);
  EXPECT_FALSE(fs::exists(home.DataHome()));
}

INSTANTIATE_TEST_SUITE_P(
    Options, AnswerTest,
    ::testing::Values(
        AnswerCase{"Help", {"--help"}, true}, AnswerCase{"Version", {"--version"}, false},
        // Among other arguments, even ones that would be refused.
        AnswerCase{"HelpAfterSwitches", {"-N", "-FPEOPLE", "--help"}, true},
        AnswerCase{"HelpBeforeAnUnknownOption", {"--help", "--colour"}, true},
        AnswerCase{"VersionInAHeadlessRun", {"--headless", "--keys={ESC}", "--version"}, false},
        AnswerCase{"FirstOfTheTwoWins", {"--version", "--help"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Answer, OutputThatCannotBeWrittenIsAFailure) {
  const std::string twin6 = (BinDir() / "twin6").string();
  for (const char* option : {"--help", "--version"}) {
    const std::string cmd = "'" + twin6 + "' " + option + " >/dev/full 2>/dev/null";
    const int st = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << option << " " << st;
  }
}

}  // namespace
}  // namespace twin::scenario
