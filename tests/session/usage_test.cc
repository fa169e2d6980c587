// The usage text of twin6 --help against the sources, the manual page and
// the README: every environment setting the program reads and every
// run-time option it takes is told in all three.
#include "session/usage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "config/release.h"

namespace twin {
namespace {

namespace fs = std::filesystem;

fs::path SourceDir() { return TWIN_TEST_SOURCE_DIR; }

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names matched by the pattern's first group in every source file of
// the program under src/.
std::set<std::string> FoundInSources(const std::regex& pattern) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(SourceDir() / "src")) {
    const std::string ext = e.path().extension();
    if (ext != ".cc" && ext != ".h") continue;
    const std::string text = ReadFile(e.path());
    for (auto m = std::sregex_iterator(text.begin(), text.end(), pattern);
         m != std::sregex_iterator(); ++m)
      names.insert((*m)[1]);
  }
  return names;
}

// The manual page's text with roff's escaped hyphens as plain ones.
std::string ManPage() {
  std::string page = ReadFile(SourceDir() / "doc" / "twin6.1");
  std::string out;
  for (size_t i = 0; i < page.size(); ++i) {
    if (page.compare(i, 2, "\\-") == 0) {
      out += '-';
      ++i;
    } else {
      out += page[i];
    }
  }
  return out;
}

// Each name is in the usage text, the manual page and the README.
void ExpectToldEverywhere(const std::set<std::string>& names) {
  const std::string help(UsageText());
  const std::string man = ManPage();
  const std::string readme = ReadFile(SourceDir() / "README.md");
  for (const std::string& name : names) {
    EXPECT_NE(help.find(name), std::string::npos) << name << " missing from --help";
    EXPECT_NE(man.find(name), std::string::npos) << name << " missing from the manual page";
    EXPECT_NE(readme.find(name), std::string::npos) << name << " missing from the README";
  }
}

TEST(Usage, EveryEnvironmentSettingReadIsTold) {
  // The program reads its environment through the host (GetEnv) and, for
  // its own DOS environment function, through GETE.
  const std::set<std::string> names =
      FoundInSources(std::regex(R"re((?:GetEnv|GETE|getenv)\("([A-Z][A-Z0-9_]*)"\))re"));
  // The search itself works: settings every build reads are among them.
  for (const char* known : {"TWIN_DRIVES", "TWNFLT", "TWIN_HOME", "XDG_DATA_HOME"})
    EXPECT_TRUE(names.count(known)) << known << " not found in the sources";
  ExpectToldEverywhere(names);
}

TEST(Usage, EveryRunTimeOptionAndSwitchIsTold) {
  // The run-time layer's options, as its parser spells them.
  std::set<std::string> options;
  const std::string parser = ReadFile(SourceDir() / "src" / "platform" / "term" / "console.cc");
  const std::regex option(R"re("(--[a-z][a-z-]*)=?")re");
  for (auto m = std::sregex_iterator(parser.begin(), parser.end(), option);
       m != std::sregex_iterator(); ++m)
    options.insert((*m)[1]);
  EXPECT_TRUE(options.count("--headless"));
  EXPECT_TRUE(options.count("--screen-out"));
  options.insert({"--help", "--version", "-F", "-A", "-N"});
  ExpectToldEverywhere(options);
}

TEST(Usage, FitsAnEightyColumnTerminal) {
  const std::string_view text = UsageText();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  for (size_t start = 0, end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
  }
}

TEST(Usage, ManualPageStatesTheRelease) {
  const std::string man = ManPage();
  const std::string head = man.substr(0, man.find('\n'));
  EXPECT_NE(head.find("\"TWIN Db MatchFinder " + std::string(kReleaseNumber) + "\""),
            std::string::npos)
      << head;
}

}  // namespace
}  // namespace twin
