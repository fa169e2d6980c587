/*
 * Checks how a design of extra passes travels between PassesDesign and its dBase table,
 * TWIN6P.DAT. Reading tests put records down through WriteRaw, which bypasses SavePasses and so
 * can store tables that break the rules, and then compare what LoadPasses returns or the exact
 * text of its refusal. Writing tests go through SavePasses and read the result back, also with a
 * host whose writes fail and with Python's dBase modules. The fixture gives each test its own
 * directory and clock. The last test needs no design table: it holds single passes against the
 * columns of a data table.
 */
#include "config/passes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "support/fault_host.h"
#include "support/forwarding_host.h"
#include "support/temp_dir.h"

namespace twin {
namespace {

namespace fs = std::filesystem;

// One record of a table written by another tool: "" leaves a field blank.
struct RawRow {
  // Rows are filled by position, so the order of these members is part of each test table. Numbers
  // are kept as text so that a blank field and a stored 0 stay distinct: "" writes nothing, "0"
  // writes a zero.
  const char* pass_no;
  const char* key_order;
  const char* field;
  const char* strt;
  const char* len;
  const char* levels = "";  // "EXACT_LO PROB_HI PROB_LO POSS_HI POSS_LO", or ""
  const char* join = "";
  const char* blank = "";
};

// Members are built in the order of their declaration: env_ keeps the raw pointer from
// clock_.get(), so clock_ has to stay declared before it. On the way out env_ goes first, then the
// clock, and the directory last.
class PassesTest : public testing::Test {
 protected:
  PassesTest() : clock_(NewVirtualClock()), env_{DiskHost(), clock_.get()} {}

  std::string Path() const { return dir_.File(kPassesFileName); }

  // Writes TWIN6P.DAT with these records, as another tool may.
  void WriteRaw(const std::vector<RawRow>& rows, std::vector<DbfFieldSpec> specs = {}) {
    // An empty list stands for the regular layout; tests of a wrong layout pass their own altered
    // copy.
    if (specs.empty()) specs = PassesTableSpecs();
    std::unique_ptr<DbfTable> t;
    // Tests call WriteRaw several times on one path, so creating the table has to replace the one
    // already there.
    ASSERT_TRUE(DbfTable::Create(env_, Path(), specs, true, &t).ok());
    auto num = [&t](const char* name, const char* text) {
      const int i = t->FieldIndex(name);
      // Two cases are passed over: a column that the given specs leave out, where FieldIndex is
      // negative, and an empty text, which keeps the field as AppendBlank made it.
      if (i >= 0 && *text) {
        ASSERT_TRUE(t->PutField(i, Value::Number(std::atof(text))).ok());
      }
    };
    auto txt = [&t](const char* name, const char* text) {
      const int i = t->FieldIndex(name);
      if (i >= 0 && *text) {
        ASSERT_TRUE(t->PutField(i, Value::Text(text)).ok());
      }
    };
    for (const RawRow& r : rows) {
      ASSERT_TRUE(t->AppendBlank().ok());
      num("PASS_NO", r.pass_no);
      num("KEY_ORDER", r.key_order);
      txt("FIELD_NAME", r.field);
      num("CHK_STRT", r.strt);
      num("CHK_LEN", r.len);
      if (*r.levels) {
        // The levels are dealt out to the five columns in the order of the list below. With fewer
        // than five numbers v stays empty for the rest, and num leaves those columns blank.
        std::istringstream in(r.levels);
        for (const char* name : {"EXACT_LO", "PROB_HI", "PROB_LO", "POSS_HI", "POSS_LO"}) {
          std::string v;
          in >> v;
          num(name, v.c_str());
        }
      }
      txt("JOIN_CLASS", r.join);
      txt("BLANK_RULE", r.blank);
    }
    // The table is closed before a test loads it, because Load opens the same path anew.
    ASSERT_TRUE(t->Close().ok());
  }

  Status Load(PassesDesign* d) { return LoadPasses(env_, Path(), d); }

  TempDir dir_{"twin-passes"};
  std::unique_ptr<Clock> clock_;
  DbEnv env_;
};

// A design that uses each part of the layout. extra[0] is pass 2, with its levels unset; extra[1]
// is pass 3, whose checks total 7 + 6 = 13, so an exact_lo of 13 is the highest that the rules
// allow. Join and blank rule both differ from the defaults, which calls for a settings record: 1 +
// 2 field records and 1 for settings make the 4 records that the Python test counts.
PassesDesign TwoExtraPasses() {
  PassesDesign d;
  ExtraPass p2;
  p2.fields = {{"SOC_SEC_ID", 1, 7}};
  ExtraPass p3;
  p3.fields = {{"SURNAME", 1, 7}, {"DOB", 3, 6}};
  p3.levels = {13, 12, 10, 9, 8};
  d.extra = {p2, p3};
  d.join = JoinClass::kTwoPasses;
  d.blank = BlankRule::kNoHit;
  return d;
}

// --- Reading -----------------------------------------------------------------

TEST_F(PassesTest, MissingOrEmptyTableOrDefaultSettingsAloneIsTheOnePassDesign) {
  PassesDesign d;
  d.extra.resize(1);  // must be cleared by the load
  ASSERT_TRUE(Load(&d).ok());
  EXPECT_TRUE(d.IsDefault());

  // A table with the right layout but no records, as opposed to the missing file above. The stale
  // pass is put back first, so that this load too has something to clear.
  WriteRaw({});
  d.extra.resize(1);
  ASSERT_TRUE(Load(&d).ok());
  EXPECT_TRUE(d.IsDefault());

  // A settings record holding the defaults, blank or spelt out, and no pass.
  for (const char* join : {"", "P", "p"}) {
    // The lower-case "p" must be read like "P". A settings record adds no pass, so PassCount stays
    // at 1, the first pass, which the table never holds.
    WriteRaw({{"0", "", "", "", "", "", join, ""}});
    ASSERT_TRUE(Load(&d).ok()) << join;
    EXPECT_TRUE(d.IsDefault()) << join;
    EXPECT_EQ(d.PassCount(), 1);
  }
}

TEST_F(PassesTest, ReadsPassesInKeyOrderWhateverTheRecordOrder) {
  // The records are shuffled on purpose: settings first, pass 3 before pass 2, and key order 2
  // before 1. The names test clean-up as well: "dob" has to come back as DOB, and SURNAME without
  // its trailing blanks.
  WriteRaw({
      {"0", "", "", "", "", "", "E", "N"},
      {"3", "2", "dob", "1", "8"},
      {"2", "1", "SOC_SEC_ID", "1", "7", "7 6 5 4 3"},
      {"3", "1", "SURNAME  ", "2", "5"},
  });
  PassesDesign d;
  Status s = Load(&d);
  ASSERT_TRUE(s.ok()) << s.message();
  EXPECT_EQ(d.join, JoinClass::kExact);
  EXPECT_EQ(d.blank, BlankRule::kNoHit);
  // Two passes from the table and the built-in first one. That is why extra[0] is pass 2 and
  // extra[1] is pass 3.
  ASSERT_EQ(d.PassCount(), 3);
  ASSERT_EQ(d.extra[0].fields.size(), 1u);
  EXPECT_EQ(d.extra[0].levels.exact_lo, 7);
  EXPECT_EQ(d.extra[0].levels.poss_lo, 3);
  ASSERT_EQ(d.extra[1].fields.size(), 2u);
  EXPECT_EQ(d.extra[1].fields[0].name, "SURNAME");
  EXPECT_EQ(d.extra[1].fields[0].chk_strt, 2);
  EXPECT_EQ(d.extra[1].fields[1].name, "DOB");
  EXPECT_EQ(d.extra[1].TotalChecks(), 13);
  EXPECT_TRUE(d.extra[1].levels.unset());
  // Unset levels are derived from the total of checks, here 5 + 8 = 13: exact from 13, probable at
  // 12 only, possible at 11 only. Effective returns them as a separate value, while the levels
  // read from the table stay unset.
  const PassLevels e = d.extra[1].Effective();
  EXPECT_EQ(e.exact_lo, 13);
  EXPECT_EQ(e.prob_hi, 12);
  EXPECT_EQ(e.prob_lo, 12);
  EXPECT_EQ(e.poss_hi, 11);
  EXPECT_EQ(e.poss_lo, 11);
  EXPECT_EQ(d.extra[0].Effective().exact_lo, 7) << "set levels are kept";
}

// The name becomes part of the test's name, so it must be unique in the list and made of letters,
// digits or underscores, as GoogleTest requires.
struct BadTable {
  const char* name;
  std::vector<RawRow> rows;
  const char* message;  // the whole refusal
};

// Messages are compared whole, so a row that breaks several rules also fixes which one is
// reported: ChecksOnTheSettingsRecord fills KEY_ORDER, CHK_STRT and CHK_LEN, and KEY_ORDER is
// named. Elsewhere the rest of the row is kept sound to single out one rule; NoChecks, for
// example, has 4 checks from A alone, so the total of 4 is reached and the length of 0 is what
// fails. A blank number counts as 0, as KeyOrderBlank shows.
const BadTable kBadTables[] = {
    {"PassGap",
     {{"2", "1", "A", "1", "4"}, {"4", "1", "B", "1", "4"}},
     "Pass 3 is missing: passes are numbered without gaps from 2."},
    {"NoPassTwo",
     {{"3", "1", "A", "1", "4"}},
     "Pass 2 is missing: passes are numbered without gaps from 2."},
    {"PassOne",
     {{"1", "1", "A", "1", "4"}},
     "Pass 1: PASS_NO must be 2, 3 or 4 (0 for the settings)."},
    {"PassFive",
     {{"5", "1", "A", "1", "4"}},
     "Pass 5: PASS_NO must be 2, 3 or 4 (0 for the settings)."},
    {"KeyOrderGap",
     {{"2", "1", "A", "1", "2"}, {"2", "3", "B", "1", "2"}},
     "Pass 2: key order 2 is missing."},
    {"KeyOrderNotFromOne", {{"2", "2", "A", "1", "4"}}, "Pass 2: key order 1 is missing."},
    {"KeyOrderTwice",
     {{"2", "1", "A", "1", "2"}, {"2", "1", "B", "1", "2"}},
     "Pass 2: key order 1 is there twice."},
    {"KeyOrderBlank", {{"2", "", "A", "1", "4"}}, "Pass 2: key order 0 is below 1."},
    {"FieldTwice",
     {{"2", "1", "A", "1", "2"}, {"2", "2", "a", "3", "2"}},
     "Pass 2: field A is there twice."},
    {"NoFieldName", {{"2", "1", "", "1", "4"}}, "Pass 2: key order 1 names no field."},
    {"StartBelowOne", {{"2", "1", "A", "0", "4"}}, "Pass 2: field A has a check start below 1."},
    {"NoChecks",
     {{"2", "1", "A", "1", "4"}, {"2", "2", "B", "1", "0"}},
     "Pass 2: field B has a check length below 1."},
    {"TotalBelowFour",
     {{"2", "1", "A", "1", "2"}, {"2", "2", "B", "1", "1"}},
     "Pass 2: a total of 3 checks; a pass needs at least 4."},
    {"ExactAboveTotal",
     {{"2", "1", "A", "1", "5", "6 5 4 3 2"}},
     "Pass 2: EXACT_LO 6 is above the total of 5 checks."},
    // Each level out of order is named with the one it must stay under.
    {"ProbableNotBelowExact",
     {{"2", "1", "A", "1", "5", "5 5 4 3 2"}},
     "Pass 2: PROB_HI 5 is not below EXACT_LO 5."},
    {"ProbableLoAboveHi",
     {{"2", "1", "A", "1", "5", "5 3 4 2 1"}},
     "Pass 2: PROB_LO 4 is above PROB_HI 3."},
    {"PossibleNotBelowProbable",
     {{"2", "1", "A", "1", "5", "5 4 3 3 2"}},
     "Pass 2: POSS_HI 3 is not below PROB_LO 3."},
    {"PossibleLoAboveHi",
     {{"2", "1", "A", "1", "5", "5 4 4 2 3"}},
     "Pass 2: POSS_LO 3 is above POSS_HI 2."},
    // A setting on a pass record, or a pass's field on the settings record,
    // would otherwise be dropped without a word.
    {"JoinOnAPassRecord",
     {{"2", "1", "A", "1", "4", "", "E"}},
     "Pass 2: JOIN_CLASS belongs on the settings record (PASS_NO 0) only."},
    {"BlankRuleOnAPassRecord",
     {{"2", "1", "A", "1", "4"}, {"2", "2", "B", "1", "4", "", "", "N"}},
     "Pass 2: BLANK_RULE belongs on the settings record (PASS_NO 0) only."},
    {"FieldOnTheSettingsRecord",
     {{"0", "", "SURNAME", "", "", "", "E"}},
     "Settings: FIELD_NAME must be empty on the settings record."},
    {"ChecksOnTheSettingsRecord",
     {{"0", "1", "", "1", "4"}},
     "Settings: KEY_ORDER must be empty on the settings record."},
    {"LevelsOnTheSettingsRecord",
     {{"0", "", "", "", "", "5 4 4 3 3"}},
     "Settings: EXACT_LO must be empty on the settings record."},
    {"BadJoin", {{"0", "", "", "", "", "", "X"}}, "Settings: JOIN_CLASS X is not E, P, 2 or A."},
    {"BadBlankRule",
     {{"0", "", "", "", "", "", "", "Y"}},
     "Settings: BLANK_RULE Y is not blank or N."},
    {"TwoSettings",
     {{"0", "", "", "", "", "", "E"}, {"0", "", "", "", "", "", "A"}},
     "Settings: there is more than one record with PASS_NO 0."},
    {"SecondPassBad",
     {{"2", "1", "A", "1", "4"}, {"3", "1", "B", "1", "4"}, {"3", "3", "C", "1", "4"}},
     "Pass 3: key order 2 is missing."},
};

// PassesTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class BadTableTest : public PassesTest, public testing::WithParamInterface<BadTable> {};

TEST_P(BadTableTest, IsRefusedNamingThePassAndTheReason) {
  WriteRaw(GetParam().rows);
  PassesDesign d;
  Status s = Load(&d);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.message(), GetParam().message);
  // SecondPassBad is the telling case: its pass 2 is sound, yet it must not be left in the design
  // when pass 3 is refused.
  EXPECT_TRUE(d.IsDefault()) << "a refused table gives no half-read design";
}

INSTANTIATE_TEST_SUITE_P(Rules, BadTableTest, testing::ValuesIn(kBadTables),
                         [](const testing::TestParamInfo<BadTable>& i) { return i.param.name; });

TEST_F(PassesTest, RefusesATableWithoutTheLayoutsFieldsOrWithAnotherType) {
  std::vector<DbfFieldSpec> specs = PassesTableSpecs();
  specs.pop_back();  // no BLANK_RULE
  WriteRaw({{"2", "1", "A", "1", "4"}}, specs);
  PassesDesign d;
  Status s = Load(&d);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.message(), "TWIN6P.DAT has no field BLANK_RULE.");

  specs = PassesTableSpecs();
  specs[0].type = 'C';
  // No records are needed, since the layout is judged by itself. An empty table stands for the
  // default design only when its columns are right.
  WriteRaw({}, specs);
  s = Load(&d);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.message(), "TWIN6P.DAT: field PASS_NO must be of type N.");
}

// The layout is the one of the table above, field by field: another width
// or decimals, or a table with memo fields (version byte 0x83), is refused.
TEST_F(PassesTest, RefusesAnotherWidthDecimalsOrAMemo) {
  struct Case {
    const char* name;
    int length, decimals;
    const char* message;
  };
  // Each case changes one column and leaves the others as they should be. CHK_LEN keeps its width
  // of 3 and differs in its decimals alone; the others differ in width.
  const Case cases[] = {
      {"PASS_NO", 2, 0, "TWIN6P.DAT: field PASS_NO must be N 1, without decimals."},
      {"KEY_ORDER", 1, 0, "TWIN6P.DAT: field KEY_ORDER must be N 2, without decimals."},
      {"CHK_LEN", 3, 1, "TWIN6P.DAT: field CHK_LEN must be N 3, without decimals."},
      {"FIELD_NAME", 11, 0, "TWIN6P.DAT: field FIELD_NAME must be C 10."},
      {"JOIN_CLASS", 2, 0, "TWIN6P.DAT: field JOIN_CLASS must be C 1."},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that the change made for the previous one does not carry
    // over.
    std::vector<DbfFieldSpec> specs = PassesTableSpecs();
    for (DbfFieldSpec& f : specs) {
      if (f.name == c.name) f.length = c.length, f.decimals = c.decimals;
    }
    WriteRaw({{"2", "1", "A", "1", "4"}}, specs);
    PassesDesign d;
    Status s = Load(&d);
    ASSERT_FALSE(s.ok()) << c.name;
    EXPECT_EQ(s.message(), c.message);
  }
  std::vector<DbfFieldSpec> specs = PassesTableSpecs();
  // The added column is itself foreign to the layout, but the refusal expected below is about the
  // memo version of the table, not about an extra field.
  specs.push_back({"NOTES", 'M', 10, 0});
  WriteRaw({{"2", "1", "A", "1", "4"}}, specs);
  PassesDesign d;
  Status s = Load(&d);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.message(), "TWIN6P.DAT must be a dBase III table without memo (version byte 0x03).");
}

TEST_F(PassesTest, DeletedRecordsAreNotPartOfTheDesign) {
  // Both records claim pass 2, key order 1. Were the deleted one still counted, the load would be
  // refused because the key order is there twice.
  WriteRaw({{"2", "1", "A", "1", "4"}, {"2", "1", "B", "1", "4"}});
  {
    std::unique_ptr<DbfTable> t;
    ASSERT_TRUE(DbfTable::Open(env_, Path(), {}, &t).ok());
    // Record numbers start at 1, so this deletes B and leaves A.
    ASSERT_TRUE(t->MarkDeletedAt(2).ok());
    ASSERT_TRUE(t->Close().ok());
  }
  PassesDesign d;
  ASSERT_TRUE(Load(&d).ok());
  ASSERT_EQ(d.extra.size(), 1u);
  EXPECT_EQ(d.extra[0].fields[0].name, "A");
}

TEST_F(PassesTest, ANonTableIsRefused) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // Load opens the file.
  std::ofstream(Path()) << "not a table";
  PassesDesign d;
  EXPECT_FALSE(Load(&d).ok());
}

// --- Writing -----------------------------------------------------------------

TEST_F(PassesTest, RoundTripAndTheDefaultDesignWritesTheTableEmpty) {
  const PassesDesign written = TwoExtraPasses();
  Status s = SavePasses(env_, Path(), written);
  ASSERT_TRUE(s.ok()) << s.message();
  PassesDesign back;
  ASSERT_TRUE(Load(&back).ok());
  EXPECT_EQ(back.join, written.join);
  EXPECT_EQ(back.blank, written.blank);
  ASSERT_EQ(back.extra.size(), 2u);
  // Unset levels have to survive the trip as unset. They are stored as zeros, as the Python test
  // below shows, and zeros must not be read as real levels.
  EXPECT_TRUE(back.extra[0].levels.unset());
  EXPECT_EQ(back.extra[1].fields[1].name, "DOB");
  EXPECT_EQ(back.extra[1].fields[1].chk_strt, 3);
  EXPECT_EQ(back.extra[1].levels.prob_lo, 10);
  EXPECT_EQ(fs::directory_iterator(dir_.path())->path().filename(), kPassesFileName)
      << "no temporary file left";

  // Saving the default design keeps the file but empties it: the two passes saved above must be
  // gone, while the twelve columns remain.
  ASSERT_TRUE(SavePasses(env_, Path(), PassesDesign{}).ok());
  std::unique_ptr<DbfTable> t;
  DbfOpenOptions ro;
  ro.access = DbfAccess::kReadOnly;
  ASSERT_TRUE(DbfTable::Open(env_, Path(), ro, &t).ok());
  EXPECT_EQ(t->RecordCount(), 0u);
  EXPECT_EQ(t->version(), 0x03);
  EXPECT_EQ(t->FieldCount(), 12);

  // Only the blank rule set: a settings record alone.
  PassesDesign blank_only;
  blank_only.blank = BlankRule::kNoHit;
  ASSERT_TRUE(SavePasses(env_, Path(), blank_only).ok());
  // back still holds the two passes of the first load, so this also shows that loading replaces a
  // design instead of adding to it.
  ASSERT_TRUE(Load(&back).ok());
  EXPECT_TRUE(back.extra.empty());
  EXPECT_EQ(back.blank, BlankRule::kNoHit);
}

TEST_F(PassesTest, AFailedWriteLeavesTheOldDesign) {
  ASSERT_TRUE(SavePasses(env_, Path(), TwoExtraPasses()).ok());
  const std::string before = ReadAll(Path());
  // The budgets make the write fail at different stages. Counted in bytes, a dBase III header for
  // twelve columns takes 32 + 12 * 32 + 1 = 417, and three records of 37 take 111 more, 528
  // together. So 0 and 200 end before the header is complete, 420 just behind it and 500 within
  // the records.
  for (int64_t budget : {0, 200, 420, 500}) {
    FaultHost host(DiskHost());
    host.FailWritesAfter(budget);
    // Only this environment has the failing host. The old table was written through env_.
    DbEnv env{&host, clock_.get()};
    PassesDesign other;
    other.extra.resize(1);
    // The design is a valid one, with 5 + 7 + 4 = 16 checks and unset levels, so that the refusal
    // comes from the write and not from the rules.
    other.extra[0].fields = {{"GIVEN_NAME", 1, 5}, {"SURNAME", 1, 7}, {"POSTCODE", 1, 4}};
    Status s = SavePasses(env, Path(), other);
    ASSERT_FALSE(s.ok()) << budget;
    // rfind with position 0 finds a match only at the very start, which makes this a test of the
    // prefix. The cause that follows it is left open.
    EXPECT_EQ(s.message().rfind("Cannot write TWIN6P.DAT: ", 0), 0u) << s.message();
    EXPECT_EQ(ReadAll(Path()), before) << budget;
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir_.path())) {
      (void)e;
      ++files;
    }
    EXPECT_EQ(files, 1) << "the new file is taken away, " << budget;
  }
}

// Returns what the script prints, errors included, because 2>&1 joins both streams. The exit
// status is not looked at: a script that fails shows itself by its traceback in the text, which
// the callers compare. The argument goes into the shell command as it stands, which lets a caller
// append arguments to the path.
std::string RunPython(const std::string& script_path) {
  std::string cmd = "/usr/bin/python3 " + script_path + " 2>&1";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "popen failed";
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

TEST_F(PassesTest, OtherDbaseReadersReadTheWrittenTable) {
  ASSERT_TRUE(SavePasses(env_, Path(), TwoExtraPasses()).ok());
  TempDir copies{"twin-passes"};
  // The table is copied under a .dbf name into a directory of its own, where the script finds it
  // next to itself through sys.argv[0].
  fs::copy_file(Path(), copies.File("passes.dbf"));
  std::ofstream(copies.File("read.py")) << R"(
import sys, dbf, dbfread
d = sys.argv[0].rsplit('/', 1)[0]
assert open(d + '/passes.dbf', 'rb').read(1) == b'\x03'
rows = list(dbfread.DBF(d + '/passes.dbf'))
t = dbf.Table(d + '/passes.dbf')
t.open()
assert len(t) == len(rows) == 4, len(rows)
t.close()
names = [f for f in rows[0].keys()]
assert names == ['PASS_NO', 'KEY_ORDER', 'FIELD_NAME', 'CHK_STRT', 'CHK_LEN', 'EXACT_LO',
                 'PROB_HI', 'PROB_LO', 'POSS_HI', 'POSS_LO', 'JOIN_CLASS', 'BLANK_RULE'], names
def line(r):
    return '|'.join('' if v is None else str(v).strip() for v in r.values())
for r in rows:
    print(line(r))
)";
  const std::string out = RunPython(copies.File("read.py"));
  // The levels stand on a pass's first record only: zeros for pass 2, where they are unset, and
  // blanks on the second record of pass 3. The settings record comes last, with 2 for kTwoPasses
  // and N for kNoHit.
  EXPECT_EQ(out,
            "2|1|SOC_SEC_ID|1|7|0|0|0|0|0||\n"
            "3|1|SURNAME|1|7|13|12|10|9|8||\n"
            "3|2|DOB|3|6|||||||\n"
            "0||||||||||2|N\n")
      << out;
}

// A design written by another tool: python's dbf module, the records in an
// order of its own.
TEST_F(PassesTest, ReadsATableThatAnotherDbaseWriterMade) {
  TempDir tool{"twin-passes"};
  std::ofstream(tool.File("write.py")) << R"(
import sys, dbf
t = dbf.Table(sys.argv[1], 'PASS_NO N(1,0); KEY_ORDER N(2,0); FIELD_NAME C(10); '
              'CHK_STRT N(3,0); CHK_LEN N(3,0); EXACT_LO N(3,0); PROB_HI N(3,0); '
              'PROB_LO N(3,0); POSS_HI N(3,0); POSS_LO N(3,0); JOIN_CLASS C(1); '
              'BLANK_RULE C(1)', dbf_type='db3')
t.open(dbf.READ_WRITE)
t.append((0, None, '', None, None, None, None, None, None, None, '2', 'N'))
t.append((3, 2, 'SUBURB', 1, 8, None, None, None, None, None, '', ''))
t.append((2, 1, 'SOC_SEC_ID', 1, 7, 7, 6, 5, 4, 3, '', ''))
t.append((3, 1, 'ADDRESS_1', 1, 10, 0, 0, 0, 0, 0, '', ''))
t.close()
)";
  const std::string made = tool.File("made.dbf");
  // The script prints nothing when it succeeds, so any output is an error message.
  EXPECT_EQ(RunPython(tool.File("write.py") + " " + made), "");
  fs::rename(made, Path());
  ASSERT_EQ(ReadAll(Path()).substr(0, 1), "\x03");
  PassesDesign d;
  Status s = Load(&d);
  ASSERT_TRUE(s.ok()) << s.message();
  EXPECT_EQ(d.join, JoinClass::kTwoPasses);
  EXPECT_EQ(d.blank, BlankRule::kNoHit);
  ASSERT_EQ(d.extra.size(), 2u);
  ASSERT_EQ(d.extra[0].fields.size(), 1u);
  EXPECT_EQ(d.extra[0].fields[0].name, "SOC_SEC_ID");
  EXPECT_EQ(d.extra[0].levels.exact_lo, 7);
  EXPECT_EQ(d.extra[0].levels.poss_lo, 3);
  ASSERT_EQ(d.extra[1].fields.size(), 2u);
  EXPECT_EQ(d.extra[1].fields[0].name, "ADDRESS_1");
  EXPECT_EQ(d.extra[1].fields[1].name, "SUBURB");
  EXPECT_EQ(d.extra[1].TotalChecks(), 18);
  // Unset levels come in two forms here, zeros on the ADDRESS_1 record and blanks on the SUBURB
  // record, and both must count as unset.
  EXPECT_TRUE(d.extra[1].levels.unset());
}

// --- Against the data table --------------------------------------------------

TEST_F(PassesTest, CheckAgainstTheDataTable) {
  std::unique_ptr<DbfTable> data;
  ASSERT_TRUE(DbfTable::Create(env_, dir_.File("DATA.DBF"),
                               {{"NAME", 'C', 10, 0},
                                {"BORN", 'D', 8, 0},
                                {"NOTES", 'M', 10, 0},
                                {"AMOUNT", 'N', 6, 2},
                                {"LONG_NAMES", 'C', 254, 0}},
                               true, &data)
                  .ok());
  struct Case {
    PassField field;
    const char* reason;  // "" when sound
  };
  // The last position checked is start + length - 1 and may equal the width: NAME (10, 1) ends at
  // 10 and passes, while NAME (2, 10) ends at 11 and BORN (5, 5) at 9, beyond 8. NOTES (1, 4)
  // would fit its width of 10, so it is refused for its type alone.
  const Case cases[] = {
      {{"NAME", 1, 10}, ""},
      {{"NAME", 10, 1}, ""},
      {{"BORN", 1, 8}, ""},
      {{"AMOUNT", 2, 5}, ""},
      {{"NAME", 2, 10}, "Pass 3: the checks of NAME (2, 10) run past its width of 10."},
      {{"BORN", 5, 5}, "Pass 3: the checks of BORN (5, 5) run past its width of 8."},
      // The longest reason still fits a message box's line.
      {{"LONG_NAMES", 200, 100},
       "Pass 3: the checks of LONG_NAMES (200, 100) run past its width of 254."},
      {{"GONE", 1, 4}, "Pass 3: field GONE is not in the table."},
      {{"NOTES", 1, 4}, "Pass 3: field NOTES is of type M, which the key cannot hold."},
  };
  for (const Case& c : cases) {
    ExtraPass pass;
    // A sound field comes first, so the check has to go on to the second one to find the reason.
    pass.fields = {{"NAME", 1, 4}, c.field};
    EXPECT_EQ(CheckPassAgainstTable(pass, 3, *data), c.reason) << c.field.name;
    // The longest reason, the one for LONG_NAMES, has 70 characters. A new wording has to stay
    // within 72.
    EXPECT_LE(std::string(c.reason).size(), 72u) << c.reason;
  }
}

}  // namespace
}  // namespace twin
