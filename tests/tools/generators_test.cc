// The two generator programs as a user runs them: arguments, messages and
// exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The build directory holding the programs: TWIN_BIN_DIR under ctest, else
// the directory above this test executable.
std::string BinDir() {
  // A value from the environment is used as it stands, without a check that the directory exists.
  if (const char* d = std::getenv("TWIN_BIN_DIR")) return d;
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  // For a test at /b/tests/x this gives /b. If the link cannot be read the result is empty, the
  // programs are not found, and the fixture skips its tests.
  return ec ? "" : self.parent_path().parent_path().string();
}

struct ToolRun {
  // Stays -1 when the program could not be started or did not exit by itself, so it never equals a
  // real exit status, which is 0 to 255.
  int status = -1;
  std::string output;  // stdout and stderr together
};

// Runs a program of the build directory; arguments are quoted for the shell.
ToolRun RunTool(const std::string& tool, const std::vector<std::string>& args) {
  // Single quotes keep spaces, as in "--author=Example Works", inside one argument. An argument
  // must not contain a single quote itself, since that would end the quoting.
  std::string cmd = "'" + BinDir() + "/" + tool + "'";
  for (const std::string& a : args) cmd += " '" + a + "'";
  // popen passes on standard output only; without this the error messages would miss the captured
  // text.
  cmd += " 2>&1";
  ToolRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0) r.output.append(buf, n);
  // pclose waits for the program and returns a wait status, not an exit code. The output is read
  // to its end first, so the program cannot block on a full pipe or be cut off while writing.
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Gives each test its own empty directory and skips the test when either program has not been
// built.
class GeneratorsTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* t : {"twin6-mktables", "twin6-mksample"}) {
      // GTEST_SKIP returns from SetUp at once and the test body does not run, so the directory
      // below is not made.
      if (!fs::exists(BinDir() + "/" + t)) GTEST_SKIP() << t << " is not built in " << BinDir();
    }
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer that outlives
    // the call.
    std::string templ = (fs::temp_directory_path() / "twin-gen-XXXXXX").string();
    char* made = mkdtemp(templ.data());
    ASSERT_NE(made, nullptr);
    dir_ = made;
  }
  void TearDown() override {
    std::error_code ec;
    // TearDown also runs after a skip, when the name is still empty. The error code keeps a failed
    // removal from throwing.
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  std::string File(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};

// Runs the program three times on one directory: into an empty one, again without --force, which
// must fail and point to that option, and once more with it.
TEST_F(GeneratorsTest, MkTablesWritesASetAndRefusesToOverwriteIt) {
  ToolRun r = RunTool("twin6-mktables", {dir_});
  ASSERT_EQ(r.status, 0) << r.output;
  for (const char* f : {"TWIN6.CFG", "TWIN6A.DAT", "TWIN6B.DAT", "TWIN6B.DBT", "TWIN6HIS.DBF"}) {
    EXPECT_TRUE(fs::exists(File(f))) << f;
  }
  const std::string cfg = ReadAll(File("TWIN6.CFG"));
  r = RunTool("twin6-mktables", {dir_});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("already holds control tables"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("--force"), std::string::npos) << r.output;
  r = RunTool("twin6-mktables", {"--force", dir_});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(ReadAll(File("TWIN6.CFG")).size(), cfg.size());
}

TEST_F(GeneratorsTest, MkTablesTakesTheMakersLines) {
  ToolRun r =
      RunTool("twin6-mktables", {"--author=Example Works", "--email=help@example.org", dir_});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(ReadAll(File("TWIN6B.DAT")).find("Example Works"), std::string::npos);
  // The directory already holds a set, so without --force the run would stop with the same status
  // 1 for another reason. The message check shows that the 70-character name is what was refused.
  r = RunTool("twin6-mktables", {"--force", "--author=" + std::string(70, 'x'), dir_});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("AUTHOR is longer"), std::string::npos) << r.output;
}

// One bad command line with its expected result. In the cases below, status 2 goes with arguments
// that are wrong in themselves and status 1 with a well-formed call that fails on a missing
// directory.
struct BadRun {
  // Becomes part of the test name, so it must be unique and made of characters that gtest accepts
  // there.
  const char* name;
  const char* tool;
  std::vector<std::string> args;  // "DIR" stands for the test's directory
  int status;
  // Only a part of the expected output, searched for anywhere in it.
  const char* message;
};

// Building on the fixture gives each case a fresh directory and the same skip when a program is
// missing.
class BadArgumentsTest : public GeneratorsTest, public testing::WithParamInterface<BadRun> {};

TEST_P(BadArgumentsTest, GiveAClearMessageAndExitStatus) {
  std::vector<std::string> args;
  for (const std::string& a : GetParam().args) {
    // "DIR/P.DBF" becomes the directory plus "/P.DBF", because substr(3) keeps the slash. The
    // rfind call with position 0 tests for a prefix, so other arguments pass through unchanged.
    args.push_back(a == "DIR" ? dir_ : a.rfind("DIR/", 0) == 0 ? dir_ + a.substr(3) : a);
  }
  ToolRun r = RunTool(GetParam().tool, args);
  EXPECT_EQ(r.status, GetParam().status) << r.output;
  EXPECT_NE(r.output.find(GetParam().message), std::string::npos) << r.output;
}

// The two large numbers sit just past a limit: 4294967296 is 2^32 and 18446744073709551616 is
// 2^64, one more than the largest unsigned value of 32 and 64 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadArgumentsTest,
    testing::Values(
        BadRun{"TablesNoDirectory", "twin6-mktables", {}, 2, "no directory given"},
        BadRun{"TablesTwoDirectories", "twin6-mktables", {"DIR", "DIR"}, 2, "only one directory"},
        BadRun{"TablesUnknownOption", "twin6-mktables", {"--frce", "DIR"}, 2, "unknown option"},
        BadRun{"TablesMissingDirectory", "twin6-mktables", {"DIR/none"}, 1, "no such directory"},
        BadRun{"SampleNoCount", "twin6-mksample", {"DIR/P.DBF"}, 2, "PATH and N are needed"},
        BadRun{"SampleWordCount", "twin6-mksample", {"DIR/P.DBF", "ten"}, 2, "N must be"},
        BadRun{"SampleNegativeCount", "twin6-mksample", {"DIR/P.DBF", "-5"}, 2, "N must be"},
        BadRun{"SampleCountTooBig", "twin6-mksample", {"DIR/P.DBF", "4294967296"}, 2, "N must be"},
        BadRun{"SampleBadSeed", "twin6-mksample", {"DIR/P.DBF", "10", "1x"}, 2, "SEED must be"},
        BadRun{"SampleSeedOverflow",
               "twin6-mksample",
               {"DIR/P.DBF", "10", "18446744073709551616"},
               2,
               "SEED must be"},
        BadRun{"SampleTooManyArguments",
               "twin6-mksample",
               {"DIR/P.DBF", "10", "1", "2"},
               2,
               "too many arguments"},
        BadRun{"SampleMissingDirectory",
               "twin6-mksample",
               {"DIR/none/P.DBF", "10"},
               1,
               "Cannot create"}),
    [](const testing::TestParamInfo<BadRun>& i) { return i.param.name; });

TEST_F(GeneratorsTest, MkSampleIsDeterministicAndKeepsExistingFiles) {
  ToolRun r = RunTool("twin6-mksample", {File("A.DBF"), "2000", "77"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Wrote 2000 records"), std::string::npos) << r.output;
  r = RunTool("twin6-mksample", {File("B.DBF"), "2000", "77"});
  ASSERT_EQ(r.status, 0) << r.output;
  r = RunTool("twin6-mksample", {File("C.DBF"), "2000", "78"});
  ASSERT_EQ(r.status, 0) << r.output;
  // The comparisons start at byte 32, behind the fixed part of the DBF header that holds the date.
  // This keeps runs on either side of midnight equal while still covering the field descriptors
  // and all records.
  std::string a = ReadAll(File("A.DBF")), b = ReadAll(File("B.DBF")), c = ReadAll(File("C.DBF"));
  // The header's last-update date is the day the table was written.
  EXPECT_EQ(a.substr(32), b.substr(32));
  EXPECT_NE(a.substr(32), c.substr(32));

  r = RunTool("twin6-mksample", {File("A.DBF"), "10"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("already exists"), std::string::npos) << r.output;
  // The refused run asked for 10 records, so any write to the file would show here.
  EXPECT_EQ(ReadAll(File("A.DBF")), a);
  r = RunTool("twin6-mksample", {"--force", File("A.DBF"), "10"});
  EXPECT_EQ(r.status, 0) << r.output;
}

}  // namespace
