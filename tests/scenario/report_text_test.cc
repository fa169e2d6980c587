// The characters of the report file (TWIN_REPORT_TEXT): code page 437 by
// default, the bytes the printer gets, or UTF-8 with the line drawing as
// Unicode box characters and the table's text read in the code page its
// language driver names. The same check is run each way on a table written
// in code page 1252 by a dBase library that is not ours, and the reports
// are compared line by line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/value.h"
#include "scenario/check_home.h"
#include "scenario/scenario_util.h"

namespace twin::scenario {
namespace {

// "í" is 0xED in code page 1252 and "φ" in code page 437.
void WriteCities(const fs::path& path) {
  Python(R"(
import sys, dbf
t = dbf.Table(sys.argv[1], 'CITY C(16); ZIP C(5)', dbf_type='db3', codepage='cp1252')
t.open(dbf.READ_WRITE)
for row in [('Bras\u00edlia', '70000'), ('Bras\u00edlia', '70000'), ('Bel\u00e9m', '66000'),
            ('Bel\u00e9m', '66001'), ('Cuiab\u00e1', '78000'), ('Goi\u00e2nia', '74000'),
            ('Macei\u00f3', '57000'), ('Natal', '59000'), ('Recife', '50000'),
            ('Vit\u00f3ria', '29000')]:
    t.append(row)
t.close()
)",
         {path.string()});
}

std::vector<Field> Cities() {
  return {{{"CITY", 'C', 16, 0}, true, 16, true}, {{"ZIP", 'C', 5, 0}, true, 5, true}};
}

class ReportTextScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteCities(h_.home.dir / "PEOPLE.DBF");
    h_.Configure(Cities(), {{"PRN_GRPHIC", Value::Logical(true)}});
  }
  // The report file of one check from the menu with this setting ("" for
  // none), as bytes.
  std::string Report(const std::string& setting) {
    StartOptions o;
    if (!setting.empty()) o.env["TWIN_REPORT_TEXT"] = setting;
    ScenarioRun run = h_.home.Start("SR", {}, o);
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    return ReadFile(h_.home.dir / "REPORT.TXT");
  }
  CheckHome h_;
};

TEST_F(ReportTextScenario, Utf8KeepsEachLineTheCharactersOfTheCodePage437Report) {
  const fs::path cp437 = h_.home.dir / "cp437.txt", utf8 = h_.home.dir / "utf8.txt";
  {
    std::ofstream(cp437, std::ios::binary) << Report("");
    std::ofstream(utf8, std::ios::binary) << Report("utf-8");
  }
  EXPECT_EQ(Python(R"(
import sys
old = open(sys.argv[1], 'rb').read().split(b'\r\n')
new = open(sys.argv[2], 'rb').read().decode('utf-8').split('\r\n')
print(len(old) > 8, len(new) == len(old))
print([i + 1 for i, (o, n) in enumerate(zip(old, new)) if len(o) != len(n)])
print(any(b'Bras\xedlia' in o for o in old), any('Bras\u00edlia' in n for n in new))
print(new[3].strip()[:6], '\u2502' in new[4])
)",
                   {cp437.string(), utf8.string()}),
            "True True\n[]\nTrue True\n═════╤ True\n");
}

TEST_F(ReportTextScenario, Cp437SettingWritesTheDefaultBytes) {
  std::vector<std::string> plain = twin::testing::CrLfLines(Report(""));
  std::vector<std::string> named = twin::testing::CrLfLines(Report("CP437"));
  ASSERT_EQ(plain.size(), named.size());
  ASSERT_GT(plain.size(), 7u);
  // The third line holds the time of the run.
  plain[2] = named[2] = "";
  EXPECT_EQ(plain, named);
  bool found = false;
  for (const std::string& line : plain)
    found = found || line.find("Bras\xEDlia") != std::string::npos;
  EXPECT_TRUE(found) << "the table's bytes as they stand";
}

}  // namespace
}  // namespace twin::scenario
