/*
 * Checks the design of the four control tables and the routine that writes them to disk. The
 * layout tests read only the descriptions returned by ControlTables(), while the MakeTablesTest
 * family has MakeControlTables write a set into a fresh temporary directory and then reopens the
 * files or compares their bytes. The failure tests put a FaultHost into the DbEnv, so the same
 * writer runs against a read-only directory or a disk that fills up. The last test gives copies of
 * the files to two Python dBase readers and compares the images they print with the designed
 * screens.
 */
#include "config/control_tables.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "config/passes.h"
#include "config/screen_images.h"
#include "platform/core/clock.h"
#include "support/fault_host.h"
#include "support/forwarding_host.h"
#include "support/temp_dir.h"

namespace twin {
namespace {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary directory, removed after
// the test.
void WriteAll(const std::string& path, const std::string& bytes) {
  // Binary mode keeps the bytes as given. An existing file is truncated first, which lets a test
  // overwrite a good table with damaged contents.
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Sorted, because a directory iterator promises no order and the tests compare the list with the
// equally sorted SetNames(). Every entry is listed, so a temporary file left behind makes the
// comparison fail.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A sorted copy, to be compared with Names(); the order in which ControlSetFiles() gives the files
// is not tested here.
std::vector<std::string> SetNames() {
  std::vector<std::string> v = ControlSetFiles();
  std::sort(v.begin(), v.end());
  return v;
}

// --- Layout ----------------------------------------------------------------

// A field every part of the program relies on: its table, its type and the
// least width that holds what is stored in it (0: any width).
struct Expected {
  const char* table;
  const char* field;
  // The dBase type letter, or '?' where the test accepts any type, as for SET_LEVES and PORT_NUM.
  char type;
  int min_width;
};

// The widths are lower bounds, so a wider field passes: DBFNAME needs 12 here, while
// DirectoryAndNameTogetherHoldAFullName asks for at least 222.
const Expected kExpected[] = {
    {"CONFIG", "IGN_CASE", 'L', 1},      {"CONFIG", "IGN_SPACES", 'L', 1},
    {"CONFIG", "IGN_PUNCT", 'L', 1},     {"CONFIG", "PRINT_RPT", 'L', 1},
    {"CONFIG", "PRINT_STAT", 'L', 1},    {"CONFIG", "PRN_GRPHIC", 'L', 1},
    {"CONFIG", "SHOW_STATS", 'L', 1},    {"CONFIG", "MARK_EXACT", 'L', 1},
    {"CONFIG", "SET_LEVES", '?', 1},     {"CONFIG", "RPT_2_FILE", 'L', 1},
    {"CONFIG", "RPT_FNAME", 'C', 56},    {"CONFIG", "EXACT_LO", 'N', 6},
    {"CONFIG", "PROB_HI", 'N', 6},       {"CONFIG", "PROB_LO", 'N', 6},
    {"CONFIG", "POSS_HI", 'N', 6},       {"CONFIG", "POSS_LO", 'N', 6},
    {"CONFIG", "PRN_EXACT", 'L', 1},     {"CONFIG", "PRN_PROB", 'L', 1},
    {"CONFIG", "PRN_POSS", 'L', 1},      {"CONFIG", "PORT_NUM", '?', 1},
    {"CONFIG", "PAGE_WIDTH", 'N', 3},    {"CONFIG", "NBR_PICKED", 'N', 3},
    {"CONFIG", "NBR_PRINT", 'N', 3},     {"CONFIG", "HEADER1", 'C', 254},
    {"CONFIG", "HEADER2", 'C', 254},     {"CONFIG", "HEADER3", 'C', 254},
    {"CONFIG", "HEADER4", 'C', 254},     {"CONFIG", "HEADER5", 'C', 254},
    {"CONFIG", "HEADER6", 'C', 254},     {"CONFIG", "DBFNAME", 'C', 12},
    {"CONFIG", "FILE_SPEC", 'C', 12},    {"CONFIG", "DBFPATH", 'C', 225},
    {"CONFIG", "TOT_CHKS", 'N', 6},      {"FLDS_DAT", "FIELD_NAME", 'C', 10},
    {"FLDS_DAT", "FIELD_TYPE", 'C', 1},  {"FLDS_DAT", "FIELD_LEN", 'N', 3},
    {"FLDS_DAT", "PICKED", 'L', 1},      {"FLDS_DAT", "CHK_STRT", 'N', 3},
    {"FLDS_DAT", "CHK_LEN", 'N', 3},     {"FLDS_DAT", "PRINT_FLD", 'L', 1},
    {"MISC_DAT", "APP_NAME", 'C', 19},   {"MISC_DAT", "REL_VER_NO", 'C', 12},
    {"MISC_DAT", "COPY_RIGHT", 'C', 40}, {"MISC_DAT", "AUTHOR", 'C', 40},
    {"MISC_DAT", "AUTH_ADDR", 'C', 40},  {"MISC_DAT", "AUTH_EMAIL", 'C', 40},
    {"MISC_DAT", "BEG_SCRN", 'M', 0},    {"MISC_DAT", "STAT_SCRN", 'M', 0},
    {"HIST_DAT", "FILE_PATH", 'C', 225}, {"HIST_DAT", "FILE_NAME", 'C', 12},
    {"HIST_DAT", "NTX_TIME", 'C', 8},    {"HIST_DAT", "NKEY", 'C', 238},
    {"HIST_DAT", "DATE_CHKD", 'D', 8},   {"HIST_DAT", "TIME_CHKD", 'C', 8},
    {"HIST_DAT", "NUM_CHKS", 'N', 6},    {"HIST_DAT", "TOT_RECS", 'N', 10},
    {"HIST_DAT", "CHK_TIME", 'C', 8},    {"HIST_DAT", "TOT_CHKED", 'N', 10},
    {"HIST_DAT", "EXCT_FND", 'N', 10},   {"HIST_DAT", "PROB_FND", 'N', 10},
    {"HIST_DAT", "POSS_FND", 'N', 10},
};

// Searches by alias, not by file name, and the letter case must match. An unknown alias gives
// nullptr, so the caller has to check the result before using it.
const ControlTable* TableByAlias(std::string_view alias) {
  for (const ControlTable* t : ControlTables()) {
    if (t->alias == alias) return t;
  }
  return nullptr;
}

// Each row of kExpected becomes a test of its own, so one missing field does not hide the rows
// after it.
class FieldLayoutTest : public testing::TestWithParam<Expected> {};

TEST_P(FieldLayoutTest, FieldIsPresentWithAFittingTypeAndWidth) {
  const Expected& e = GetParam();
  const ControlTable* t = TableByAlias(e.table);
  ASSERT_NE(t, nullptr);
  const ControlField* f = t->Find(e.field);
  ASSERT_NE(f, nullptr) << e.field << " missing from " << e.table;
  if (e.type != '?') {
    EXPECT_EQ(f->type, e.type);
  }
  EXPECT_GE(f->length, e.min_width);
  // Holds for the numeric fields as well: the counts and limits listed above are stored as whole
  // numbers.
  EXPECT_EQ(f->decimals, 0);
}

INSTANTIATE_TEST_SUITE_P(AllFields, FieldLayoutTest, testing::ValuesIn(kExpected),
                         [](const testing::TestParamInfo<Expected>& i) {
                           // A test name may hold only letters, digits and underscores and must be
                           // unique in its suite, so table and field are joined by an underscore:
                           // "CONFIG_IGN_CASE".
                           return std::string(i.param.table) + "_" + std::string(i.param.field);
                         });

TEST(ControlTablesTest, FilesAliasesAndWorkAreas) {
  auto tables = ControlTables();
  // An ASSERT, because the lines below index the four entries.
  ASSERT_EQ(tables.size(), 4u);
  // Compares addresses: the list must refer to the same table object that ConfigTable() returns,
  // not to a copy.
  EXPECT_EQ(tables[0], &ConfigTable());
  EXPECT_EQ(ConfigTable().file_name, "TWIN6.CFG");
  EXPECT_EQ(FieldsTable().file_name, "TWIN6A.DAT");
  EXPECT_EQ(MiscTable().file_name, "TWIN6B.DAT");
  EXPECT_EQ(HistoryTable().file_name, "TWIN6HIS.DBF");
  // The work areas follow the order of the list: entry 0 has area 1, entry 3 has area 4.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tables[static_cast<size_t>(i)]->work_area, i + 1);
  EXPECT_TRUE(MiscTable().shared);
  EXPECT_FALSE(ConfigTable().shared || FieldsTable().shared || HistoryTable().shared);
  // Four tables make five files, since the memo file TWIN6B.DBT belongs to the set too.
  EXPECT_EQ(SetNames(), (std::vector<std::string>{"TWIN6.CFG", "TWIN6A.DAT", "TWIN6B.DAT",
                                                  "TWIN6B.DBT", "TWIN6HIS.DBF"}));
}

TEST(ControlTablesTest, EveryTableFitsDbaseThree) {
  for (const ControlTable* t : ControlTables()) {
    // Starts at 1 for the deletion mark, the byte that stands before the fields in each dBase
    // record. Fields of 3999 bytes in total therefore just reach the limit of 4000.
    int record = 1;
    for (const ControlField& f : t->fields) {
      EXPECT_LE(f.name.size(), 10u) << f.name;
      if (f.type == 'C') {
        EXPECT_LE(f.length, 254) << f.name;
      }
      record += f.length;
      for (const ControlField& g : t->fields) {
        // Told apart by address, so a field is not compared with itself, while two separate fields
        // with the same name are still caught.
        if (&f != &g) {
          EXPECT_NE(f.name, g.name);
        }
      }
    }
    EXPECT_LE(record, 4000) << t->file_name;
  }
}

TEST(ControlTablesTest, ConfigGroupsAreTheOptionSetAndTheRecordSet) {
  std::vector<std::string> option, record;
  for (const ControlField& f : ConfigTable().fields) {
    if (f.group == ConfigGroup::kOption) option.emplace_back(f.name);
    if (f.group == ConfigGroup::kRecord) record.emplace_back(f.name);
    // Each configuration field has to belong to a group; a new field left at kNone fails here.
    EXPECT_NE(f.group, ConfigGroup::kNone) << f.name;
  }
  // The same number as the variables that Distinct() sets in options_test.cc; a new option changes
  // both.
  EXPECT_EQ(option.size(), 23u);
  // Comparing whole vectors fixes the order of the record group as well as its names.
  EXPECT_EQ(record,
            (std::vector<std::string>{"HEADER1", "HEADER2", "HEADER3", "HEADER4", "HEADER5",
                                      "HEADER6", "DBFNAME", "FILE_SPEC", "DBFPATH", "TOT_CHKS"}));
}

// The position counts here, not only the presence: the first four fields must stand in this order,
// and others may follow them.
TEST(ControlTablesTest, FieldTableStartsWithTheStructureListingLayout) {
  auto f = FieldsTable().fields;
  ASSERT_GE(f.size(), 4u);
  EXPECT_EQ(f[0].name, "FIELD_NAME");
  EXPECT_EQ(f[1].name, "FIELD_TYPE");
  EXPECT_EQ(f[2].name, "FIELD_LEN");
  EXPECT_EQ(f[3].name, "FIELD_DEC");
  EXPECT_EQ(f[3].type, 'N');
  EXPECT_EQ(f[3].length, 3);
}

TEST(ControlTablesTest, DirectoryAndNameTogetherHoldAFullName) {
  // Any split of a 225-character name into directory and name fits.
  EXPECT_GE(ConfigTable().Find("DBFPATH")->length, 225);
  // A directory takes at least three characters, such as "C:\", so of 225 characters at most 222
  // are left for the name.
  EXPECT_GE(ConfigTable().Find("DBFNAME")->length, 225 - 3);
  // Equal widths in both tables, so a path or name that fits the configuration also fits the
  // history record without being cut.
  EXPECT_EQ(HistoryTable().Find("FILE_PATH")->length, ConfigTable().Find("DBFPATH")->length);
  EXPECT_EQ(HistoryTable().Find("FILE_NAME")->length, ConfigTable().Find("DBFNAME")->length);
}

// The statistics screen shows "R." and the text from the eighth character
// after the first "Rel" of the release text.
std::string ReleaseShown(const std::string& rel) {
  // Example: in "Release 6.00" the "Rel" is found at 0, the text from index 8 is "6.00", and the
  // result is "R.6.00".
  std::string t = rel;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  size_t at = t.find("Rel");
  // Without "Rel" the start is index 7, the eighth character of the text, as if a 1-based search
  // had returned 0 and 8 had been added to it.
  size_t from = (at == std::string::npos ? 7 : at + 8);
  // substr throws when its start lies beyond the end, so a text that is too short gives an empty
  // part and the result "R.".
  std::string part = from < t.size() ? t.substr(from) : "";
  while (!part.empty() && part.front() == ' ') part.erase(part.begin());
  while (!part.empty() && part.back() == ' ') part.pop_back();
  return "R." + part;
}

TEST(MiscTextsTest, ReleaseTextGivesAShortReleaseNumber) {
  MiscTexts t = DefaultMiscTexts();
  EXPECT_NE(t.rel_ver_no.find("Rel"), std::string::npos);
  EXPECT_EQ(ReleaseShown(t.rel_ver_no), "R.6.00");
  for (const StatSlot& s : StatScreenSlots()) {
    // The slot at this place must hold the six characters of "R.6.00"; a longer release text or a
    // narrower slot fails here.
    if (s.row == 23 && s.col == 3) {
      EXPECT_LE(ReleaseShown(t.rel_ver_no).size(), size_t(s.width));
    }
  }
}

// --- Writing a set ----------------------------------------------------------

class MakeTablesTest : public testing::Test {
 protected:
  MakeTablesTest() : clock_(NewVirtualClock()), env_{DiskHost(), clock_.get()} {}

  // Writes a set with the default texts. The result is returned unchecked, because some tests
  // expect a refusal.
  TablesResult Make(bool force = false) {
    MakeTablesOptions o;
    o.force = force;
    return MakeControlTables(env_, dir_.path(), o);
  }
  // Opened read-only, as the tests only look at what was written. The caller owns the table, which
  // stays open until the pointer is dropped.
  std::unique_ptr<DbfTable> Open(std::string_view name) {
    std::unique_ptr<DbfTable> t;
    DbfOpenOptions ro;
    ro.access = DbfAccess::kReadOnly;
    Status s = DbfTable::Open(env_, dir_.File(std::string(name)), ro, &t);
    EXPECT_TRUE(s.ok()) << s.message();
    return t;
  }

  TempDir dir_{"twin-tables"};
  // Must stay declared before env_: members are initialized in the order of their declaration, and
  // env_ takes the raw pointer of this clock without owning it.
  std::unique_ptr<Clock> clock_;
  DbEnv env_;
};

TEST_F(MakeTablesTest, WritesTheFourTablesWithTheirRecords) {
  TablesResult r = Make();
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(Names(dir_.path()), SetNames()) << "no temporary files left behind";
  for (const ControlTable* t : ControlTables()) {
    std::unique_ptr<DbfTable> table = Open(t->file_name);
    ASSERT_TRUE(table);
    // An ASSERT, because the loop uses the table's field numbers as indexes into t->fields. Names
    // and widths are then compared position by position, so the order on disk is checked too.
    ASSERT_EQ(table->FieldCount(), static_cast<int>(t->fields.size()));
    for (int i = 0; i < table->FieldCount(); ++i) {
      EXPECT_EQ(table->field(i).name, t->fields[static_cast<size_t>(i)].name);
      EXPECT_EQ(table->field(i).length, t->fields[static_cast<size_t>(i)].length);
    }
  }
  // The configuration table starts with two records, the pair between which UPD_CFG copies.
  EXPECT_EQ(Open("TWIN6.CFG")->RecordCount(), 2u);
  EXPECT_EQ(Open("TWIN6A.DAT")->RecordCount(), 0u);
  EXPECT_EQ(Open("TWIN6B.DAT")->RecordCount(), 1u);
  EXPECT_EQ(Open("TWIN6HIS.DBF")->RecordCount(), 0u);
}

TEST_F(MakeTablesTest, ConfigurationRecordsAreAlikeByteForByte) {
  ASSERT_TRUE(Make().ok());
  std::unique_ptr<DbfTable> t = Open("TWIN6.CFG");
  ASSERT_TRUE(t->Go(1).ok());
  // Copied into a string before the move to record 2, so the comparison does not depend on what
  // happens to the bytes of record 1 after Go().
  std::string first(t->RecordBytes());
  ASSERT_TRUE(t->Go(2).ok());
  EXPECT_EQ(std::string(t->RecordBytes()), first);
}

TEST_F(MakeTablesTest, ConfigurationDefaults) {
  ASSERT_TRUE(Make().ok());
  std::unique_ptr<DbfTable> t = Open("TWIN6.CFG");
  ASSERT_TRUE(t->Go(1).ok());
  auto get = [&](const char* name) { return t->GetField(t->FieldIndex(name)); };
  EXPECT_TRUE(get("IGN_CASE").logical());
  EXPECT_TRUE(get("SHOW_STATS").logical());
  EXPECT_TRUE(get("PRN_EXACT").logical());
  EXPECT_TRUE(get("PRN_PROB").logical());
  EXPECT_TRUE(get("PRN_POSS").logical());
  for (const char* off : {"IGN_SPACES", "IGN_PUNCT", "PRINT_RPT", "PRINT_STAT", "PRN_GRPHIC",
                          "MARK_EXACT", "RPT_2_FILE", "SET_LEVES"}) {
    EXPECT_FALSE(get(off).logical()) << off;
  }
  for (const char* zero : {"EXACT_LO", "PROB_HI", "PROB_LO", "POSS_HI", "POSS_LO", "PAGE_WIDTH",
                           "NBR_PICKED", "NBR_PRINT", "TOT_CHKS"}) {
    EXPECT_EQ(get(zero).number(), 0) << zero;
  }
  // The text comes back padded to the field's width, so an empty name is 225 blanks. This also
  // fixes the width at exactly 225, where the layout tests only set a minimum.
  EXPECT_EQ(get("DBFNAME").text(), std::string(225, ' '));
  EXPECT_EQ(get("DBFPATH").text(), std::string(225, ' '));
  // Five characters and seven blanks fill the field's width of 12.
  EXPECT_EQ(get("FILE_SPEC").text(), "*.DBF       ");
  EXPECT_EQ(get("PORT_NUM").number(), 1);
}

TEST_F(MakeTablesTest, MiscellaneousRecordHoldsTextsAndTheDesignedImages) {
  ASSERT_TRUE(Make().ok());
  std::unique_ptr<DbfTable> t = Open("TWIN6B.DAT");
  ASSERT_TRUE(t->Go(1).ok());
  MiscTexts d = DefaultMiscTexts();
  auto get = [&](const char* name) {
    std::string v = t->GetField(t->FieldIndex(name)).text();
    // Cuts the padding of the field. For a text of blanks only, find_last_not_of gives npos, npos
    // + 1 wraps to 0, and the result is empty.
    return v.substr(0, v.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(get("APP_NAME"), d.app_name);
  EXPECT_EQ(get("REL_VER_NO"), d.rel_ver_no);
  EXPECT_EQ(get("AUTH_EMAIL"), d.auth_email);
  // The images are compared whole and untrimmed, since a blank at the end may be part of the
  // screen.
  EXPECT_EQ(t->GetField(t->FieldIndex("BEG_SCRN")).text(),
            ScreenToImage(DesignBackgroundScreen(d.app_name, d.rel_ver_no)));
  EXPECT_EQ(t->GetField(t->FieldIndex("STAT_SCRN")).text(), ScreenToImage(DesignStatScreen()));
}

TEST_F(MakeTablesTest, GivenMakerLinesAreStored) {
  MakeTablesOptions o;
  o.texts.author = "Example Co-operative";
  o.texts.auth_email = "help@example.org";
  ASSERT_TRUE(MakeControlTables(env_, dir_.path(), o).ok());
  std::unique_ptr<DbfTable> t = Open("TWIN6B.DAT");
  ASSERT_TRUE(t->Go(1).ok());
  // The stored text is padded with blanks, so only the 20 characters that were given are compared;
  // the mail line below has 16.
  EXPECT_EQ(t->GetField(t->FieldIndex("AUTHOR")).text().substr(0, 20), "Example Co-operative");
  EXPECT_EQ(t->GetField(t->FieldIndex("AUTH_EMAIL")).text().substr(0, 16), "help@example.org");
}

struct BadText {
  const char* name;
  // A pointer to a member lets one test body put the bad value into whichever text the case names.
  std::string MiscTexts::*field;
  std::string value;
};

// MakeTablesTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class BadTextTest : public MakeTablesTest, public testing::WithParamInterface<BadText> {};

TEST_P(BadTextTest, IsRefusedAndNothingIsWritten) {
  MakeTablesOptions o;
  o.texts.*(GetParam().field) = GetParam().value;
  TablesResult r = MakeControlTables(env_, dir_.path(), o);
  EXPECT_EQ(r.code, TablesResult::kBadText);
  EXPECT_FALSE(r.message.empty());
  // Temporary files count as well: after a bad text the directory must be as empty as before.
  EXPECT_TRUE(Names(dir_.path()).empty());
}

// The cases are two texts of 61 characters, a letter written as the two UTF-8 bytes C3 BC, and the
// control character 1A, which dBase files use as their end mark.
INSTANTIATE_TEST_SUITE_P(
    Texts, BadTextTest,
    testing::Values(BadText{"TooLongAuthor", &MiscTexts::author, std::string(61, 'x')},
                    BadText{"TooLongEmail", &MiscTexts::auth_email, std::string(61, 'x')},
                    BadText{"Utf8Address", &MiscTexts::auth_addr, "M\xC3\xBChlweg 6"},
                    BadText{"ControlCharacter", &MiscTexts::copy_right, "Copyright\x1A"}),
    [](const testing::TestParamInfo<BadText>& i) { return i.param.name; });

TEST_F(MakeTablesTest, RefusesAnExistingFileOfTheSetInAnyLetterCase) {
  // The set's own name is in capitals. On a disk that tells letter case apart this is another
  // file, so the check must compare names without regard to case.
  WriteAll(dir_.File("twin6his.dbf"), "keep me");
  TablesResult r = Make();
  EXPECT_EQ(r.code, TablesResult::kExists);
  // The message has to give the name as it stands on the disk, in small letters.
  EXPECT_NE(r.message.find("twin6his.dbf"), std::string::npos) << r.message;
  EXPECT_EQ(ReadAll(dir_.File("twin6his.dbf")), "keep me");
  EXPECT_EQ(Names(dir_.path()), std::vector<std::string>{"twin6his.dbf"});
}

TEST_F(MakeTablesTest, RefusesALoneMemoFile) {
  // No table stands beside it: the memo file alone is enough for a refusal, because writing
  // TWIN6B.DAT would replace it.
  WriteAll(dir_.File("TWIN6B.DBT"), "memo");
  EXPECT_EQ(Make().code, TablesResult::kExists);
  EXPECT_EQ(ReadAll(dir_.File("TWIN6B.DBT")), "memo");
}

TEST_F(MakeTablesTest, ForceReplacesAnExistingSet) {
  ASSERT_TRUE(Make().ok());
  WriteAll(dir_.File("TWIN6HIS.DBF"), "damaged");
  // A damaged file still counts as existing, so without force it is refused like a good one.
  EXPECT_EQ(Make().code, TablesResult::kExists);
  TablesResult r = Make(/*force=*/true);
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(Open("TWIN6HIS.DBF")->RecordCount(), 0u);
  std::vector<std::string> names = SetNames();
  // Appended at the end and therefore sorted in again, as Names() returns a sorted list.
  names.emplace_back(kPassesFileName);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(Names(dir_.path()), names) << "the extra passes' table is written with a forced set";
}

TEST_F(MakeTablesTest, ForceEmptiesTheExtraPassesAndAFreshSetHasNone) {
  ASSERT_TRUE(Make().ok());
  EXPECT_FALSE(fs::exists(dir_.File(kPassesFileName)));
  PassesDesign design;
  // The design must differ from the default, here by one extra pass and a blank rule; otherwise
  // IsDefault() at the end would prove nothing about the emptying.
  design.extra.resize(1);
  design.extra[0].fields = {{"NAME", 1, 6}};
  design.blank = BlankRule::kNoHit;
  ASSERT_TRUE(SavePasses(env_, dir_.File(kPassesFileName), design).ok());

  TablesResult r = Make(/*force=*/true);
  ASSERT_TRUE(r.ok()) << r.message;
  std::unique_ptr<DbfTable> t = Open(kPassesFileName);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->RecordCount(), 0u);
  EXPECT_EQ(t->FieldCount(), static_cast<int>(PassesTableSpecs().size()));
  PassesDesign back;
  // A passes table without records must load without an error and give the default design.
  ASSERT_TRUE(LoadPasses(env_, dir_.File(kPassesFileName), &back).ok());
  EXPECT_TRUE(back.IsDefault());
}

TEST_F(MakeTablesTest, MissingOrWrongDirectoryIsReported) {
  MakeTablesOptions o;
  // Both mistakes give the code kNoDir, so only the message tells a missing directory from a plain
  // file.
  TablesResult r = MakeControlTables(env_, dir_.File("nowhere"), o);
  EXPECT_EQ(r.code, TablesResult::kNoDir);
  EXPECT_NE(r.message.find("no such directory"), std::string::npos);
  WriteAll(dir_.File("plain"), "x");
  r = MakeControlTables(env_, dir_.File("plain"), o);
  EXPECT_EQ(r.code, TablesResult::kNoDir);
  EXPECT_NE(r.message.find("not a directory"), std::string::npos);
}

TEST_F(MakeTablesTest, ReadOnlyDirectoryFailsCleanly) {
  FaultHost host(DiskHost());
  host.SetReadOnlyDir(dir_.path());
  // An environment of its own with the FaultHost in place of the plain disk. It holds the address
  // of host, which is declared first and so outlives it.
  DbEnv env{&host, clock_.get()};
  TablesResult r = MakeControlTables(env, dir_.path(), MakeTablesOptions{});
  EXPECT_EQ(r.code, TablesResult::kFailed);
  EXPECT_NE(r.message.find("Cannot write"), std::string::npos) << r.message;
  EXPECT_TRUE(Names(dir_.path()).empty());
}

// A disk that fills up at each point of the writing: the set that was there
// stays as it was and no temporary file is left.
class FullDiskTest : public MakeTablesTest, public testing::WithParamInterface<int64_t> {};

TEST_P(FullDiskTest, LeavesTheExistingSetIntact) {
  // Written through env_, whose host has no write limit, so that only the second, forced run meets
  // the full disk.
  ASSERT_TRUE(Make().ok());
  std::vector<std::string> before;
  // The contents are kept in the order of SetNames(); the loop at the end walks the same list, so
  // before[i++] belongs to the same file.
  for (const std::string& f : SetNames()) before.push_back(ReadAll(dir_.File(f)));

  FaultHost host(DiskHost());
  host.FailWritesAfter(GetParam());
  DbEnv env{&host, clock_.get()};
  MakeTablesOptions o;
  // Without force the run would end with kExists because of the set already there, and the write
  // limit would not be tested.
  o.force = true;
  TablesResult r = MakeControlTables(env, dir_.path(), o);
  EXPECT_EQ(r.code, TablesResult::kFailed);
  EXPECT_FALSE(r.message.empty());
  // A forced run that succeeds also adds the extra passes' table, so the plain set of names shows
  // that this file was not left behind either.
  EXPECT_EQ(Names(dir_.path()), SetNames());
  size_t i = 0;
  for (const std::string& f : SetNames()) EXPECT_EQ(ReadAll(dir_.File(f)), before[i++]) << f;
}

// The budgets run from no byte at all to 15500, and each must be too small for the whole forced
// set. Should the set shrink below the largest one, that run would succeed and its test fail.
INSTANTIATE_TEST_SUITE_P(WriteBudgets, FullDiskTest,
                         testing::Values(0, 100, 3000, 6000, 9000, 14000, 15500),
                         [](const testing::TestParamInfo<int64_t>& i) {
                           return "After" + std::to_string(i.param) + "Bytes";
                         });

// --- Other dBase tools read the set ----------------------------------------

std::string RunPython(const std::string& script_path) {
  // Error output is joined to the normal output, so the text of a failed Python assertion appears
  // in the test's message.
  std::string cmd = "/usr/bin/python3 " + script_path + " 2>&1";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  // This text does not contain the "ok" line the caller looks for, so the failure is reported
  // there.
  if (!p) return "popen failed";
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  // The exit status is not used: the script prints "ok" as its last step, and a script that stops
  // earlier does not get that far.
  pclose(p);
  return out;
}

TEST_F(MakeTablesTest, PythonDbfAndDbfreadReadEveryTable) {
  ASSERT_TRUE(Make().ok());
  // python3-dbf wants a .dbf extension; copies under such names, the memo
  // file beside its table.
  TempDir copies{"twin-tables"};
  fs::copy_file(dir_.File("TWIN6.CFG"), copies.File("cfg.dbf"));
  fs::copy_file(dir_.File("TWIN6A.DAT"), copies.File("flds.dbf"));
  fs::copy_file(dir_.File("TWIN6B.DAT"), copies.File("misc.dbf"));
  fs::copy_file(dir_.File("TWIN6B.DBT"), copies.File("misc.dbt"));
  fs::copy_file(dir_.File("TWIN6HIS.DBF"), copies.File("hist.dbf"));
  // The script takes its directory from its own path, so it must be written beside the copies. It
  // prints the two images as hexadecimal digits, which pass through the text pipe unchanged,
  // whatever bytes the screens hold.
  WriteAll(copies.File("read.py"), R"(
import sys, dbf, dbfread
d = sys.argv[0].rsplit('/', 1)[0]
for name, count in (('cfg', 2), ('flds', 0), ('misc', 1), ('hist', 0)):
    t = dbf.Table(d + '/' + name + '.dbf', codepage='cp437')
    t.open()
    assert len(t) == count, (name, len(t))
    rows = [dict((f, r[f]) for f in t.field_names) for r in t]
    t.close()
    r = list(dbfread.DBF(d + '/' + name + '.dbf', encoding='cp437'))
    assert len(r) == count, (name, len(r))
    if name == 'misc':
        for f in ('BEG_SCRN', 'STAT_SCRN'):
            a = r[0][f].encode('cp437')
            b = rows[0][f.lower()].encode('cp437')
            assert len(a) == 4000 and a == b, (f, len(a), len(b))
            sys.stdout.write(f + '=' + a.hex() + '\n')
        assert rows[0]['rel_ver_no'].strip() == 'Release 6.00'
    if name == 'cfg':
        assert rows[0]['ign_case'] is True and rows[1]['mark_exact'] is False
        assert r[1]['FILE_SPEC'].strip() == '*.DBF'
print('ok')
)");
  std::string out = RunPython(copies.File("read.py"));
  ASSERT_NE(out.find("ok\n"), std::string::npos) << out;
  // Small letters, as Python's bytes.hex() writes them. Example: the byte B0 gives d[11] and d[0],
  // "b0".
  auto hex = [](const std::string& bytes) {
    static const char* d = "0123456789abcdef";
    std::string h;
    // Taken as unsigned, because a byte above 127 in a signed char would be negative and c >> 4
    // would index before the digits.
    for (unsigned char c : bytes) {
      h += d[c >> 4];
      h += d[c & 15];
    }
    return h;
  };
  MiscTexts t = DefaultMiscTexts();
  EXPECT_NE(
      out.find("BEG_SCRN=" + hex(ScreenToImage(DesignBackgroundScreen(t.app_name, t.rel_ver_no)))),
      std::string::npos);
  EXPECT_NE(out.find("STAT_SCRN=" + hex(ScreenToImage(DesignStatScreen()))), std::string::npos);
}

}  // namespace
}  // namespace twin
