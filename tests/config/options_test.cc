/*
 * Tests how the program's options move between the variables of an OptionSet and the CONFIG table,
 * how one configuration record is copied onto the other, and how the stored configuration is
 * checked for Non-Stop mode. SAV_OVARS and FIL_OVARS work on the current record of the selected
 * work area, so the fixture selects CONFIG and the tests move to a record before they save or
 * load. Effects on the disk are checked through a second DbfTable on the same file or by comparing
 * the file's bytes.
 */
#include "config/options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/db/workarea.h"
#include "session/control_set.h"
#include "support/forwarding_host.h"
#include "support/status_matchers.h"
#include "util/string_fn.h"

namespace twin {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode, so the bytes compare exactly. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An option set in which every variable differs from a fresh record.
OptionSet Distinct() {
  OptionSet o;
  o.OIGN_CASE = false;  // a fresh set ignores letter case
  o.OIGN_SPACE = true;
  o.OIGN_PUNCT = true;
  o.OPRINT_RPT = true;
  o.OPRINT_STA = true;
  o.OPRN_GRPHI = true;
  o.OSHOW_STAT = false;  // a fresh set shows the statistics
  o.OMARK_EXAC = true;
  // SET_LEVES and PORT_NUM are held as a Value rather than a plain type; they are also the two
  // fields whose type the layout test leaves open.
  o.OSET_LEVES = Value::Logical(true);
  o.ORPT_2_FIL = true;
  o.ORPT_FNAME = "C:\\OUT\\DUPES.TXT";
  // The numbers from here on all differ from one another, so two numeric fields exchanged by a
  // save or a load are noticed.
  o.OEXACT_LO = 11;
  o.OPROB_HI = 10;
  o.OPROB_LO = 8;
  o.OPOSS_HI = 7;
  o.OPOSS_LO = 5;
  o.OPRN_EXACT = false;
  o.OPRN_PROB = false;
  o.OPRN_POSS = false;
  o.OPORT_NUM = Value::Number(2);
  o.OPAGE_WIDT = 132;
  o.ONBR_PICKE = 3;
  o.ONBR_PRINT = 4;
  return o;
}

// Every option field with the value Distinct() puts into it.
struct FieldValue {
  const char* field;
  // Does its own EXPECT, so that logical, numeric and text fields can share one list.
  std::function<void(const Value&)> check;
};

std::vector<FieldValue> DistinctFields() {
  // The inner functions capture by value, because the parameter of the outer one is gone when the
  // check is called.
  auto logical = [](bool b) { return [b](const Value& v) { EXPECT_EQ(v.logical(), b); }; };
  auto number = [](double n) { return [n](const Value& v) { EXPECT_EQ(v.number(), n); }; };
  // Written out again rather than taken from Distinct(), so that a value saved into the wrong
  // field shows. The two must be changed together.
  return {{"IGN_CASE", logical(false)},
          {"IGN_SPACES", logical(true)},
          {"IGN_PUNCT", logical(true)},
          {"PRINT_RPT", logical(true)},
          {"PRINT_STAT", logical(true)},
          {"PRN_GRPHIC", logical(true)},
          {"SHOW_STATS", logical(false)},
          {"MARK_EXACT", logical(true)},
          {"SET_LEVES", logical(true)},
          {"RPT_2_FILE", logical(true)},
          {"RPT_FNAME", [](const Value& v) { EXPECT_EQ(ALLTRIM(v.text()), "C:\\OUT\\DUPES.TXT"); }},
          {"EXACT_LO", number(11)},
          {"PROB_HI", number(10)},
          {"PROB_LO", number(8)},
          {"POSS_HI", number(7)},
          {"POSS_LO", number(5)},
          {"PRN_EXACT", logical(false)},
          {"PRN_PROB", logical(false)},
          {"PRN_POSS", logical(false)},
          {"PORT_NUM", number(2)},
          {"PAGE_WIDTH", number(132)},
          {"NBR_PICKED", number(3)},
          {"NBR_PRINT", number(4)}};
}

// Compares member by member, so a new option has to be added here as well; otherwise its loading
// goes unchecked.
void ExpectSameOptions(const OptionSet& a, const OptionSet& b) {
  EXPECT_EQ(a.OIGN_CASE, b.OIGN_CASE);
  EXPECT_EQ(a.OIGN_SPACE, b.OIGN_SPACE);
  EXPECT_EQ(a.OIGN_PUNCT, b.OIGN_PUNCT);
  EXPECT_EQ(a.OPRINT_RPT, b.OPRINT_RPT);
  EXPECT_EQ(a.OPRINT_STA, b.OPRINT_STA);
  EXPECT_EQ(a.OPRN_GRPHI, b.OPRN_GRPHI);
  EXPECT_EQ(a.OSHOW_STAT, b.OSHOW_STAT);
  EXPECT_EQ(a.OMARK_EXAC, b.OMARK_EXAC);
  EXPECT_EQ(a.OSET_LEVES.logical(), b.OSET_LEVES.logical());
  EXPECT_EQ(a.ORPT_2_FIL, b.ORPT_2_FIL);
  // Trimmed on both sides, since a text loaded from a field of fixed width can carry blanks at its
  // end.
  EXPECT_EQ(ALLTRIM(a.ORPT_FNAME), ALLTRIM(b.ORPT_FNAME));
  EXPECT_EQ(a.OEXACT_LO, b.OEXACT_LO);
  EXPECT_EQ(a.OPROB_HI, b.OPROB_HI);
  EXPECT_EQ(a.OPROB_LO, b.OPROB_LO);
  EXPECT_EQ(a.OPOSS_HI, b.OPOSS_HI);
  EXPECT_EQ(a.OPOSS_LO, b.OPOSS_LO);
  EXPECT_EQ(a.OPRN_EXACT, b.OPRN_EXACT);
  EXPECT_EQ(a.OPRN_PROB, b.OPRN_PROB);
  EXPECT_EQ(a.OPRN_POSS, b.OPRN_POSS);
  EXPECT_EQ(a.OPORT_NUM.number(), b.OPORT_NUM.number());
  EXPECT_EQ(a.OPAGE_WIDT, b.OPAGE_WIDT);
  EXPECT_EQ(a.ONBR_PICKE, b.ONBR_PICKE);
  EXPECT_EQ(a.ONBR_PRINT, b.ONBR_PRINT);
}

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tables must be open before CONFIG can be selected. If the selection fails, the ASSERT
    // ends the test before its body runs.
    cs_.OpenControlTables();
    ASSERT_TRUE(cs_.areas->Select("CONFIG"));
  }
  // Looked up by alias on each call, so it also works after a test has closed and reopened the
  // tables.
  WorkArea& Config() { return cs_.Area("CONFIG"); }
  ControlSet cs_;
};

TEST_F(OptionsTest, SaveWritesEachVariableIntoItsFieldAndLoadReadsItBack) {
  // Record 2 is written and record 1 stays fresh, which lets the end of the test show that only
  // the current record changed.
  EXPECT_OK(Config().GoTo(2));
  EXPECT_OK(SAV_OVARS(cs_.app(), Distinct()));
  for (const FieldValue& f : DistinctFields()) {
    // The EXPECT stands inside a shared function, so its line number alone would not tell which
    // field failed.
    SCOPED_TRACE(f.field);
    f.check(Config().GetField(f.field));
  }
  OptionSet loaded;
  FIL_OVARS(cs_.app(), loaded);
  ExpectSameOptions(loaded, Distinct());
  // Record 1 is not touched.
  EXPECT_OK(Config().GoTo(1));
  // Distinct() stores false in IGN_CASE, so a true here is still the fresh value.
  EXPECT_TRUE(Config().GetField("IGN_CASE").logical());
}

TEST_F(OptionsTest, SaveReachesTheDiskAtOnce) {
  EXPECT_OK(Config().GoTo(2));
  EXPECT_OK(SAV_OVARS(cs_.app(), Distinct()));
  // Another reader of the file sees the change while the table is open.
  std::unique_ptr<DbfTable> t;
  DbfOpenOptions ro;
  ro.access = DbfAccess::kReadOnly;
  ASSERT_TRUE(
      DbfTable::Open(DbEnv{DiskHost(), cs_.t.clock.get()}, (cs_.dir / "TWIN6.CFG").string(), ro, &t)
          .ok());
  ASSERT_TRUE(t->Go(2).ok());
  // A fresh record holds 0 and false in these two fields, so 11 and true can only come from the
  // save.
  EXPECT_EQ(t->GetField(t->FieldIndex("EXACT_LO")).number(), 11);
  EXPECT_TRUE(t->GetField(t->FieldIndex("MARK_EXACT")).logical());
}

TEST_F(OptionsTest, RecordGroupIsCopiedOnlyWithARecordSet) {
  EXPECT_OK(Config().GoTo(2));
  EXPECT_OK(Config().PutField("HEADER4", Value::Text("FOURTH")));
  EXPECT_OK(Config().PutField("DBFNAME", Value::Text("A.DBF")));
  EXPECT_OK(Config().PutField("FILE_SPEC", Value::Text("*.DAT")));
  EXPECT_OK(Config().PutField("DBFPATH", Value::Text("C:\\D\\")));
  EXPECT_OK(Config().PutField("TOT_CHKS", Value::Number(42)));
  OptionSet o;
  RecordSet r;
  FIL_OVARS(cs_.app(), o, &r);
  // The array is 0-based: index 3 holds HEADER4.
  EXPECT_EQ(ALLTRIM(r.OHEADER[3]), "FOURTH");
  EXPECT_EQ(ALLTRIM(r.ODBFNAME), "A.DBF");
  EXPECT_EQ(ALLTRIM(r.OFILE_SPEC), "*.DAT");
  EXPECT_EQ(ALLTRIM(r.ODBFPATH), "C:\\D\\");
  EXPECT_EQ(r.OTOT_CHKS, 42);

  // Saving without a record set leaves the record group as it is.
  EXPECT_OK(Config().GoTo(1));
  EXPECT_OK(SAV_OVARS(cs_.app(), o));
  // Record 1 is still blank here although r holds "A.DBF"; only the next call, which is given the
  // record set, writes the name.
  EXPECT_EQ(ALLTRIM(Config().GetField("DBFNAME").text()), "");
  EXPECT_OK(SAV_OVARS(cs_.app(), o, &r));
  EXPECT_EQ(ALLTRIM(Config().GetField("DBFNAME").text()), "A.DBF");
  EXPECT_EQ(Config().GetField("TOT_CHKS").number(), 42);
}

TEST_F(OptionsTest, TableWithoutHeaderFieldsLeavesTheRecordSetAlone) {
  // A table holding only the option group.
  std::vector<DbfFieldSpec> specs;
  // Built from the real table description, so a new option field comes into this test by itself.
  for (const ControlField& f : ConfigTable().fields)
    if (f.group == ConfigGroup::kOption)
      specs.push_back({std::string(f.name), f.type, f.length, f.decimals});
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::Create(DbEnv{DiskHost(), cs_.t.clock.get()},
                               (cs_.dir / "OPTS.DBF").string(), specs, true, &t)
                  .ok());
  ASSERT_TRUE(t->AppendBlank().ok());
  // Closed so that N_USE can open the same file again, this time in a work area.
  ASSERT_TRUE(t->Close().ok());
  // The control tables use areas 1 to 4, so opening a table in area 7 displaces none of them.
  cs_.areas->Select(7);
  ASSERT_TRUE(N_USE(cs_.app(), cs_.dos_dir + "OPTS.DBF"));
  OptionSet o;
  RecordSet r;
  r.ODBFNAME = "UNTOUCHED";
  FIL_OVARS(cs_.app(), o, &r);
  // The record set keeps the value it had before the call; it is not blanked when the table lacks
  // the fields.
  EXPECT_EQ(r.ODBFNAME, "UNTOUCHED");
}

struct CopyCase {
  const char* name;
  int source;
  int target;
};

// Adds the parameter to the OptionsTest fixture, so both directions start from the same freshly
// opened tables.
class UpdCfgTest : public OptionsTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(UpdCfgTest, CopiesTheWholeRecordAndStaysOnTheTarget) {
  const CopyCase& c = GetParam();
  EXPECT_OK(Config().GoTo(static_cast<uint32_t>(c.source)));
  // Both records are alike in a fresh table. The source must be changed first, or the comparison
  // would succeed without copying anything.
  EXPECT_OK(SAV_OVARS(cs_.app(), Distinct()));
  EXPECT_OK(Config().PutField("HEADER6", Value::Text("SIXTH")));
  EXPECT_OK(Config().PutField("DBFNAME", Value::Text("PEOPLE.DBF")));
  EXPECT_OK(Config().PutField("TOT_CHKS", Value::Number(17)));
  EXPECT_OK(Config().Flush());
  // A copy of the bytes, because UPD_CFG leaves the area on the other record.
  const std::string source(Config().RecordBytes());
  EXPECT_OK(UPD_CFG(cs_.app(), c.source));
  EXPECT_EQ(Config().RecNo(), static_cast<uint32_t>(c.target));
  // No unsaved change may be left: UPD_CFG has to write the target itself and not leave it to a
  // later move or close.
  EXPECT_FALSE(Config().Hot());
  EXPECT_EQ(std::string(Config().RecordBytes()), source);
  // And on disk.
  EXPECT_OK(cs_.areas->CloseAll());
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(
      DbfTable::Open(DbEnv{DiskHost(), cs_.t.clock.get()}, (cs_.dir / "TWIN6.CFG").string(), {}, &t)
          .ok());
  ASSERT_TRUE(t->Go(static_cast<uint32_t>(c.target)).ok());
  EXPECT_EQ(std::string(t->RecordBytes()), source);
}

INSTANTIATE_TEST_SUITE_P(Directions, UpdCfgTest,
                         ::testing::Values(CopyCase{"SavedIntoWorking", 1, 2},
                                           CopyCase{"WorkingIntoSaved", 2, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(OptionsTest, CopyOntoAnIdenticalRecordWritesNothing) {
  // The tables are closed while the file is changed from outside, so no open table can write over
  // the new bytes.
  EXPECT_OK(cs_.areas->CloseAll());
  {
    // Opened for reading and writing, which keeps the contents; output alone would empty the file.
    std::fstream f(cs_.dir / "TWIN6.CFG", std::ios::binary | std::ios::in | std::ios::out);
    // Bytes 1 to 3 of a dBase header hold the year, month and day of the last update. A write that
    // stamps the current day would replace the old values and so be noticed in the final
    // comparison.
    f.seekp(1);
    f.write("\x5A\x06\x0F", 3);  // an old last-update date
  }
  const std::string before = ReadAll(cs_.dir / "TWIN6.CFG");
  cs_.OpenControlTables();
  // Reopening does not rely on the selection made in SetUp, so CONFIG is selected again before
  // UPD_CFG works on the current area.
  cs_.areas->Select("CONFIG");
  EXPECT_OK(UPD_CFG(cs_.app(), 1));
  EXPECT_EQ(Config().RecNo(), 2u);
  EXPECT_OK(cs_.areas->CloseAll());
  EXPECT_EQ(ReadAll(cs_.dir / "TWIN6.CFG"), before);
}

// The stored configuration for CHK_CONFIG.
struct ConfigCase {
  const char* name;
  // The defaults form a consistent configuration that passes the check, so a case states only what
  // departs from it.
  int level = 5;
  int history = 1;         // history records; the last one is the run that counts
  double tot_chked = 100;  // of the last history record
  const char* hist_name = "PEOPLE.DBF";
  int picked = 2, printed = 3;        // in FLDS_DAT
  int nbr_picked = 2, nbr_print = 3;  // in the configuration
  bool result = true;
  std::vector<std::string> messages;  // in this order
  int boxes = -1;                     // message boxes; -1: one per message
};

class ChkConfigTest : public OptionsTest, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ChkConfigTest, ChecksTheStoredConfiguration) {
  const ConfigCase& c = GetParam();
  // CHK_CONFIG also looks at the level of the session, which is not stored in any table here; only
  // 5 passes among the cases.
  cs_.app().session.g_level = static_cast<SetupLevel>(c.level);
  WorkArea& config = Config();
  EXPECT_OK(config.GoTo(2));
  EXPECT_OK(config.PutField("DBFPATH", Value::Text("C:\\DATA\\")));
  EXPECT_OK(config.PutField("DBFNAME", Value::Text("PEOPLE.DBF")));
  EXPECT_OK(config.PutField("NBR_PICKED", Value::Number(c.nbr_picked)));
  EXPECT_OK(config.PutField("NBR_PRINT", Value::Number(c.nbr_print)));
  EXPECT_OK(config.Flush());
  WorkArea& fields = cs_.Area("FLDS_DAT");
  for (int i = 0; i < 5; ++i) {
    EXPECT_OK(fields.AppendBlank());
    // With the defaults, records 0 and 1 are picked and records 0 to 2 are printed, which gives
    // the counts 2 and 3 stored in the configuration.
    EXPECT_OK(fields.PutField("PICKED", Value::Logical(i < c.picked)));
    EXPECT_OK(fields.PutField("PRINT_FLD", Value::Logical(i < c.printed)));
  }
  EXPECT_OK(fields.Flush());
  WorkArea& hist = cs_.Area("HIST_DAT");
  for (int i = 0; i < c.history; ++i) {
    const bool last = i == c.history - 1;
    EXPECT_OK(hist.AppendBlank());
    EXPECT_OK(hist.PutField("FILE_PATH", Value::Text("C:\\DATA\\")));
    // The earlier runs get another file name and no checked records, either of which would fail
    // the check. LastRunCounts therefore passes only if the last record is the one used.
    EXPECT_OK(hist.PutField("FILE_NAME", Value::Text(last ? c.hist_name : "OTHER.DBF")));
    EXPECT_OK(hist.PutField("TOT_CHKED", Value::Number(last ? c.tot_chked : 0)));
  }
  EXPECT_OK(hist.Flush());
  // Leaves the history on its first record, so CHK_CONFIG has to find the last one itself.
  EXPECT_OK(hist.GoTop());

  // An area outside the control tables is selected, so the test can see that CHK_CONFIG returns to
  // it whatever areas it visits.
  cs_.areas->Select(7);
  EXPECT_EQ(CHK_CONFIG(cs_.app()), c.result);
  EXPECT_EQ(cs_.areas->current_number(), 7);
  EXPECT_EQ(static_cast<int>(cs_.seen.size()),
            c.boxes >= 0 ? c.boxes : static_cast<int>(c.messages.size()));
  int last = -1;
  for (const std::string& m : c.messages) {
    int at = cs_.FirstSeen(m);
    // Equal positions are allowed, since two texts may stand in one box, as in NoHistory. The next
    // line catches a negative position, which here means the text was not shown.
    EXPECT_GE(at, last) << m;
    EXPECT_GE(at, 0) << m;
    last = at;
  }
}

// Starts from the consistent defaults and applies one change. The name is kept as a pointer, so it
// must be a string literal or otherwise outlive the tests.
ConfigCase Case(const char* name, std::function<void(ConfigCase&)> change) {
  ConfigCase c;
  c.name = name;
  change(c);
  return c;
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, ChkConfigTest,
    ::testing::Values(
        Case("Consistent", [](ConfigCase&) {}),
        Case("LastRunCounts", [](ConfigCase& c) { c.history = 3; }),
        Case("LevelNotFive",
             [](ConfigCase& c) {
               c.level = 2;
               c.result = false;
               c.messages = {"Invalid file specified in configuration for Non-Stop mode."};
             }),
        Case("NoHistory",
             [](ConfigCase& c) {
               c.history = 0;
               c.result = false;
               c.messages = {"A complete check needs to be done on one file",
                             "in order to run TWIN in Non-Stop mode."};
               // Both texts are lines of a single box, so the number of messages cannot serve as
               // the number of boxes.
               c.boxes = 1;
             }),
        Case("LastRunNotChecked",
             [](ConfigCase& c) {
               c.tot_chked = 0;
               c.result = false;
               c.messages = {"Last file logged into history file was not checked"};
             }),
        Case("OtherFile",
             [](ConfigCase& c) {
               c.hist_name = "CUSTOMER.DBF";
               c.result = false;
               c.messages = {"File name conflict between configuration and history files"};
             }),
        Case("LetterCaseCounts",
             [](ConfigCase& c) {
               // Differs from the configured name only in letter case, and still counts as another
               // file.
               c.hist_name = "people.dbf";
               c.result = false;
               c.messages = {"File name conflict between configuration and history files"};
             }),
        Case("PrintCount",
             [](ConfigCase& c) {
               c.printed = 4;
               c.result = false;
               c.messages = {"Conflict in configuration, number of fields to print"};
             }),
        Case("PickedCount",
             [](ConfigCase& c) {
               c.picked = 1;
               c.result = false;
               c.messages = {"Conflict in configuration, number of fields picked"};
             }),
        Case("BothCountsPrintFirst",
             [](ConfigCase& c) {
               // Both counts disagree: 0 fields are picked against 2 stored, and 3 are printed
               // against 0 stored. Both messages must appear, the one about printing first.
               c.picked = 0;
               c.nbr_print = 0;
               c.result = false;
               c.messages = {"Conflict in configuration, number of fields to print",
                             "Conflict in configuration, number of fields picked"};
             })),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace twin
