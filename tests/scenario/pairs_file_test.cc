// The pairs file of whole check runs: a table of place names written in
// code page 850 by another dBase library, a run with --pairs=FILE, and the
// file read back with Python's csv module and with pandas and checked row
// by row against the listing of the same run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scenario/check_home.h"
#include "scenario/scenario_util.h"

namespace twin::scenario {
namespace {

namespace fs = std::filesystem;

// CITY and ZIP are compared (12 + 5 checks); all five fields are listed.
std::vector<Field> Places() {
  return {{{"CITY", 'C', 16, 0}, true, 12, true},
          {{"ZIP", 'C', 5, 0}, true, 5, true},
          {{"BORN", 'D', 8, 0}, false, 0, true},
          {{"ACTIVE", 'L', 1, 0}, false, 0, true},
          {{"AMOUNT", 'N', 8, 2}, false, 0, true}};
}

// Writes PEOPLE.DBF with python's dbf in code page 850 (language driver
// 0x02). Records 1 to 3 are one place three times, 8 and 9 another whose
// name holds a comma and quotes; record 9 carries the deletion mark before
// the run.
void WritePlaces(const fs::path& path) {
  Python(R"(
import sys, datetime, dbf
t = dbf.Table(sys.argv[1], 'CITY C(16); ZIP C(5); BORN D; ACTIVE L; AMOUNT N(8,2)',
              dbf_type='db3', codepage='cp850')
t.open(dbf.READ_WRITE)
d = datetime.date
for row in [
    ('Z\u00fcrich', '8001', d(1961, 7, 4), True, 12.5),
    ('Z\u00fcrich', '8001', d(1962, 1, 31), False, -3),
    ('Z\u00fcrich', '8001', None, True, 0),
    ('S\u00e3o Paulo', '01000', d(1970, 2, 28), True, 1234.56),
    ('S\u00e3o Paulo', '01001', d(1970, 2, 28), False, 7),
    ('\u00c6r\u00f8sk\u00f8bing', '5970', d(1999, 12, 31), True, 1),
    ('\u00c6r\u00f8sk\u00f8bing', '5971', d(1999, 12, 31), True, 2),
    ('K\u00f6ln, "Altstadt"', '50667', d(1980, 5, 5), False, 3),
    ('K\u00f6ln, "Altstadt"', '50667', d(1980, 5, 5), False, 3),
    ('\u00c5bo', '20100', d(1950, 6, 1), True, 4),
    ('Bern', '3000', d(1948, 3, 3), True, 5),
    ('Bern', '3000', d(1948, 3, 3), False, 6)]:
    t.append(row)
dbf.delete(t[8])
t.close()
)",
         {path.string()});
}

// Reads the listing (REPORT.TXT, in the table's code page) and the pairs
// file, checks each row against its pair in the listing, and prints what it
// found: the number of rows, the levels, and the size of each group.
const char* kCompare = R"(
import csv, sys
import pandas as pd
from dbfread import DBF
report, pairs, table = sys.argv[1:4]
names = ['CITY', 'ZIP', 'BORN', 'ACTIVE', 'AMOUNT']
widths = [16, 5, 8, 6, 8]
kinds = 'CCDLN'

raw = open(pairs, 'rb').read()
assert b'\r\n' in raw and b'\n' not in raw.replace(b'\r\n', b''), 'every line ends in CR LF'
raw.decode('utf-8')

lines = open(report, 'rb').read().decode('cp850').split('\r\n')[7:]
blocks = []
i = 0
while not lines[i].startswith('     # checks'):
    a, b = lines[i], lines[i + 1]
    i += 3
    def cols(line):
        pos, out = 23, []
        for w in widths:
            out.append(line[pos:pos + w].rstrip())
            pos += w + 3
        return out
    blocks.append(dict(hits=a[5:9].strip(), cls=b[5:9], orig=a[12:20].strip(),
                       dupe=b[12:20].strip(), v=(cols(a), cols(b))))

def shown(kind, text):
    if kind == 'D':
        return '' if text.strip(' /') == '' else '19%s-%s-%s' % (text[6:8], text[0:2], text[3:5])
    if kind == 'L':
        return {'T': 'true', 'F': 'false'}[text]
    return text

groups = []
for k, b in enumerate(blocks):
    if k > 0 and blocks[k - 1]['dupe'] == b['orig']:
        groups[-1].append(k)
    else:
        groups.append([k])
group_of = {}
for g in groups:
    records = {int(blocks[g[0]]['orig'])} | {int(blocks[k]['dupe']) for k in g}
    for k in g:
        group_of[k] = (str(min(records)), str(len(records)))

marked_now = set(r['AMOUNT'] for r in DBF(table, load=True).deleted)
level = {'EXCT': 'exact', 'Prob': 'probable', 'Poss': 'possible'}
header = ['group', 'group_size', 'level', 'hits', 'checks', 'original', 'duplicate', 'marked']
for n in names:
    header += [n + '_1', n + '_2']

with open(pairs, newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f))
assert rows[0] == header, rows[0]
rows = rows[1:]
assert len(rows) == len(blocks), (len(rows), len(blocks))
deleted = {int(x) for x in sys.argv[4].split(',')}
for k, (row, b) in enumerate(zip(rows, blocks)):
    want = [*group_of[k], level[b['cls']], b['hits'], '17', b['orig'], b['dupe']]
    want.append('true' if b['cls'] == 'EXCT' and int(b['dupe']) not in deleted else 'false')
    for f in range(len(names)):
        want += [shown(kinds[f], b['v'][0][f]), shown(kinds[f], b['v'][1][f])]
    assert row == want, (k, row, want)

frame = pd.read_csv(pairs, dtype=str, keep_default_na=False, encoding='utf-8')
assert frame.columns.tolist() == header
assert frame.values.tolist() == rows
typed = pd.read_csv(pairs, encoding='utf-8')
assert typed['group'].dtype.kind == 'i' and typed['duplicate'].dtype.kind == 'i'
print(len(rows), sorted(set(r[2] for r in rows)), sorted(len(g) + 1 for g in groups))
)";

TEST(PairsFileScenario, CodePage850TableMatchesTheListingRowByRow) {
  CheckHome h;
  WritePlaces(h.home.dir / "PEOPLE.DBF");
  h.Configure(Places(), {{"MARK_EXACT", Value::Logical(true)}});
  ScenarioRun run = h.home.Start("SR", {"--pairs=out.csv"});
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  const fs::path pairs = h.home.dir / "out.csv";
  ASSERT_TRUE(fs::exists(pairs));
  const std::string text = ReadFile(pairs);
  EXPECT_NE(text.find("Z\xC3\xBCrich"), std::string::npos) << text;
  EXPECT_NE(text.find("\"K\xC3\xB6ln, \"\"Altstadt\"\"\""), std::string::npos) << text;
  // Six pairs: Bern, Koeln (its duplicate marked before the run), Sao Paulo
  // (probable), Aeroeskoebing (possible), and the three Zurich records as
  // one group of three.
  EXPECT_EQ(Python(kCompare, {(h.home.dir / "REPORT.TXT").string(), pairs.string(),
                              (h.home.dir / "PEOPLE.DBF").string(), "9"}),
            "6 ['exact', 'possible', 'probable'] [2, 2, 2, 2, 3]\n");
}

// The rows of a pairs file without the header line.
std::string PairRows(const fs::path& file) {
  std::string text = ReadFile(file);
  size_t end = text.find("\r\n");
  return end == std::string::npos ? "<no header>" : text.substr(end + 2);
}

TEST(PairsFileScenario, OptionWinsOverTheSettingAndEachRunReplacesTheFile) {
  CheckHome h;
  WritePlaces(h.home.dir / "PEOPLE.DBF");
  h.Configure(Places());
  const fs::path pairs = h.home.dir / "opt.csv";
  std::ofstream(pairs) << "older pairs\r\n";
  // The setting alone names a file; with the option the option wins. A
  // relative name is taken from where the program started, not from the
  // home.
  StartOptions o;
  o.env["TWIN_PAIRS"] = "env.csv";
  ScenarioRun first = h.home.Start("SR", {}, o);
  EXPECT_EQ(first.Wait(), 0) << first.Output();
  const std::string rows = PairRows(h.home.dir / "env.csv");
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 6) << rows;
  fs::remove(h.home.dir / "env.csv");

  const fs::path elsewhere = h.home.Beside("work");
  fs::create_directories(elsewhere);
  o.cwd = elsewhere;
  // -N (which needs the complete check above) runs the check at once, then
  // "S" runs it again from the menu.
  ScenarioRun run = h.home.Start("SR", {"-N", "--pairs=" + pairs.string()}, o);
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_EQ(PairRows(pairs), rows) << "the second run replaced the first";
  EXPECT_FALSE(fs::exists(h.home.dir / "env.csv"));
  EXPECT_FALSE(fs::exists(elsewhere / "env.csv"));

  ScenarioRun relative = h.home.Start("R", {"-N", "--pairs=rel.csv"}, o);
  EXPECT_EQ(relative.Wait(), 0) << relative.Output();
  EXPECT_EQ(PairRows(elsewhere / "rel.csv"), rows);
}

TEST(PairsFileScenario, DataTableNamedAsThePairsFileStaysWhole) {
  CheckHome h;
  WritePlaces(h.home.dir / "PEOPLE.DBF");
  h.Configure(Places());
  const std::string before = ReadFile(h.home.dir / "PEOPLE.DBF");
  ScenarioRun run = h.home.Start("S{SNAP}IR", {"--pairs=PEOPLE.DBF"});
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(Shows(run.Snap(1), "dBase table")) << run.Snap(1);
  EXPECT_EQ(ReadFile(h.home.dir / "PEOPLE.DBF"), before);
  EXPECT_EQ(h.Report().size(), 7u + 6 * 3 + 2);  // the check ran as usual
}

struct RefusedCase {
  const char* name;
  const char* keys;  // the answer to the error window
  bool checked;      // the check went on
};

class PairsRefusedScenario : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(PairsRefusedScenario, FileThatCannotBeCreatedLeavesReportAndTable) {
  const RefusedCase& c = GetParam();
  CheckHome h;
  WritePlaces(h.home.dir / "PEOPLE.DBF");
  h.Configure(Places(), {{"MARK_EXACT", Value::Logical(true)}});
  ScenarioRun plain = h.home.Start("SR");
  ASSERT_EQ(plain.Wait(), 0) << plain.Output();
  std::vector<std::string> want = h.Report();
  const std::string marks = Python(
      "import sys\nfrom dbfread import DBF\n"
      "print(sorted(r['AMOUNT'] for r in DBF(sys.argv[1], load=True).deleted))\n",
      {(h.home.dir / "PEOPLE.DBF").string()});
  WritePlaces(h.home.dir / "PEOPLE.DBF");
  fs::remove(h.home.dir / "REPORT.TXT");

  ScenarioRun run =
      h.home.Start(std::string("S{SNAP}") + c.keys + "R", {"--pairs=missing/pairs.csv"});
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(Shows(run.Snap(1), "Retry")) << run.Snap(1);
  EXPECT_TRUE(Shows(run.Snap(1), "The pairs file cannot be created")) << run.Snap(1);
  EXPECT_FALSE(fs::exists(h.home.dir / "missing"));
  EXPECT_NE(ReadFile(h.home.dir / "PS_ERROR.LOG").find("pairs.csv"), std::string::npos);
  if (c.checked) {
    std::vector<std::string> got = h.Report();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      if (i == 2) continue;  // line 3: date and time
      EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
    }
  } else {
    // Quit: the run ends before its walk and the program ends.
    EXPECT_FALSE(fs::exists(h.home.dir / "REPORT.TXT"));
  }
  EXPECT_EQ(Python("import sys\nfrom dbfread import DBF\n"
                   "print(sorted(r['AMOUNT'] for r in DBF(sys.argv[1], load=True).deleted))\n",
                   {(h.home.dir / "PEOPLE.DBF").string()}),
            c.checked ? marks : "[3.0]\n");
}

INSTANTIATE_TEST_SUITE_P(Choices, PairsRefusedScenario,
                         ::testing::Values(RefusedCase{"Ignore", "I", true},
                                           RefusedCase{"Break", "B", true},
                                           RefusedCase{"Quit", "Q", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace twin::scenario
