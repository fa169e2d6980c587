#include "selection/filecheck.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/db/workarea.h"
#include "session/control_set.h"
#include "support/fault_host.h"
#include "support/forwarding_host.h"
#include "util/screen_fn.h"

namespace twin {
namespace {

const std::vector<DbfFieldSpec> kPeople = {{"NAME", 'C', 20, 0}, {"CITY", 'C', 12, 0}};

struct CountCase {
  const char* name;
  uint32_t records;
  bool accepted;
};

class FileCheckCountTest : public ::testing::TestWithParam<CountCase> {};

TEST_P(FileCheckCountTest, NeedsTenRecordsAndLeavesTheTableOpen) {
  const CountCase& c = GetParam();
  ControlSet cs;
  std::string path = cs.MakeData("PEOPLE.DBF", kPeople, c.records);
  EXPECT_EQ(FILECHECK(cs.app(), path), c.accepted);
  // Accepted or refused for its count, the table stays open in area 9.
  WorkArea* data = cs.areas->AreaOf("CHK_FILE");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->number(), kDataArea);
  EXPECT_EQ(cs.areas->current_number(), kDataArea);
  EXPECT_FALSE(data->shared());
  EXPECT_EQ(cs.Seen("TWIN will not check a file with less than 10 records in it."),
            c.accepted ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Counts, FileCheckCountTest,
                         ::testing::Values(CountCase{"Empty", 0, false},
                                           CountCase{"Nine", 9, false}, CountCase{"Ten", 10, true},
                                           CountCase{"Eleven", 11, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileCheck, NameWithoutFullStopGetsDbf) {
  ControlSet cs;
  std::string path = cs.MakeData("PEOPLE.DBF", kPeople, 10);
  EXPECT_TRUE(FILECHECK(cs.app(), "  " + path.substr(0, path.size() - 4) + "  "));
  EXPECT_EQ(cs.app().opened_as[kDataArea], path);
}

TEST(FileCheck, NameWithFullStopIsTakenAsItStands) {
  ControlSet cs;
  cs.MakeData("PEOPLE.DAT", kPeople, 10);
  EXPECT_TRUE(FILECHECK(cs.app(), cs.dos_dir + "PEOPLE.DAT"));
  // "PEOPLE." is the name without extension, which is not there.
  EXPECT_FALSE(FILECHECK(cs.app(), cs.dos_dir + "PEOPLE."));
}

TEST(FileCheck, MissingFileSoundsAToneAndNamesTheFile) {
  ControlSet cs;
  int bells = 0;
  cs.t.ui.quiet = false;
  cs.t.ui.bell = [&bells] { ++bells; };
  EXPECT_FALSE(FILECHECK(cs.app(), cs.dos_dir + "NOSUCH"));
  EXPECT_EQ(bells, 1);
  EXPECT_EQ(cs.Seen("NOSUCH does not exist or wrong directory specified."), 1);
  EXPECT_EQ(cs.areas->AreaOf("CHK_FILE"), nullptr);
}

TEST(FileCheck, EmptyNameIsRefusedSilently) {
  ControlSet cs;
  EXPECT_FALSE(FILECHECK(cs.app(), ""));
  EXPECT_FALSE(FILECHECK(cs.app(), "    "));
  EXPECT_TRUE(cs.seen.empty());
}

TEST(FileCheck, DirectoryIsNotAFile) {
  ControlSet cs;
  std::filesystem::create_directory(cs.dir / "SUB.DBF");
  EXPECT_FALSE(FILECHECK(cs.app(), cs.dos_dir + "SUB"));
  EXPECT_EQ(cs.Seen("SUB does not exist or wrong directory specified."), 1);
}

TEST(FileCheck, TableInUseElsewhereCannotBeUsed) {
  ControlSet cs;
  std::string path = cs.MakeData("PEOPLE.DBF", kPeople, 12);
  // Another user holds it for exclusive use.
  WorkAreas other(DbEnv{DiskHost(), cs.t.clock.get()});
  ASSERT_TRUE(other.Use((cs.dir / "PEOPLE.DBF").string(), "P", UseMode::kExclusive).ok());
  EXPECT_FALSE(FILECHECK(cs.app(), path));
  EXPECT_EQ(cs.Seen("TWIN was unable to USE PEOPLE."), 1);
  EXPECT_EQ(cs.areas->AreaOf("CHK_FILE"), nullptr);
}

TEST(FileCheck, NotATableCannotBeUsed) {
  ControlSet cs;
  std::ofstream(cs.dir / "JUNK.DBF") << "this is not a table";
  EXPECT_FALSE(FILECHECK(cs.app(), cs.dos_dir + "JUNK.DBF"));
  EXPECT_EQ(cs.Seen("TWIN was unable to USE JUNK."), 1);
}

// The configuration's working record holds settings of a previous table.
void DirtyConfig(ControlSet& cs) {
  WorkArea& config = cs.Area("CONFIG");
  for (const char* f : {"NBR_PICKED", "NBR_PRINT", "EXACT_LO", "PROB_HI", "PROB_LO", "POSS_HI",
                        "POSS_LO", "TOT_CHKS", "PAGE_WIDTH"}) {
    ASSERT_TRUE(config.PutField(f, Value::Number(7)).ok()) << f;
  }
  config.PutField("PRINT_RPT", Value::Logical(true));
  config.PutField("RPT_2_FILE", Value::Logical(true));
  config.PutField("DBFNAME", Value::Text("OLD.DBF"));
  config.PutField("DBFPATH", Value::Text("C:\\OLD\\"));
  config.Flush();
  // A field list of that table, half designed.
  WorkArea& fields = cs.Area("FLDS_DAT");
  fields.AppendBlank();
  fields.PutField("FIELD_NAME", Value::Text("OLDFIELD"));
  fields.PutField("PICKED", Value::Logical(true));
  fields.Flush();
}

struct Listed {
  std::string name, type;
  int len, dec;
};

std::vector<Listed> FieldList(ControlSet& cs) {
  std::vector<Listed> out;
  WorkArea& f = cs.Area("FLDS_DAT");
  for (f.GoTop(); !f.Eof(); f.Skip(1)) {
    EXPECT_FALSE(f.GetField("PICKED").logical());
    EXPECT_FALSE(f.GetField("PRINT_FLD").logical());
    EXPECT_EQ(f.GetField("CHK_STRT").number(), 0);
    EXPECT_EQ(f.GetField("CHK_LEN").number(), 0);
    EXPECT_FALSE(f.Deleted());
    std::string name = f.GetField("FIELD_NAME").text();
    name.erase(name.find_last_not_of(' ') + 1);
    out.push_back({name, f.GetField("FIELD_TYPE").text(),
                   static_cast<int>(f.GetField("FIELD_LEN").number()),
                   static_cast<int>(f.GetField("FIELD_DEC").number())});
  }
  return out;
}

void ExpectConfigReset(ControlSet& cs, const std::string& name, const std::string& path) {
  WorkArea& config = cs.Area("CONFIG");
  EXPECT_EQ(config.RecNo(), 2u);
  std::string n = config.GetField("DBFNAME").text(), p = config.GetField("DBFPATH").text();
  n.erase(n.find_last_not_of(' ') + 1);
  p.erase(p.find_last_not_of(' ') + 1);
  EXPECT_EQ(n, name);
  EXPECT_EQ(p, path);
  for (const char* f : {"NBR_PICKED", "NBR_PRINT", "EXACT_LO", "PROB_HI", "PROB_LO", "POSS_HI",
                        "POSS_LO", "TOT_CHKS", "PAGE_WIDTH"}) {
    EXPECT_EQ(config.GetField(f).number(), 0) << f;
  }
  EXPECT_FALSE(config.GetField("PRINT_RPT").logical());
  EXPECT_FALSE(config.GetField("RPT_2_FILE").logical());
}

TEST(FillUp, ListsTheFieldsWithoutMemosAndResetsTheConfiguration) {
  ControlSet cs;
  cs.OpenControlTables();
  DirtyConfig(cs);
  std::string path = cs.MakeData("PEOPLE.DBF",
                                 {{"NAME", 'C', 20, 0},
                                  {"NOTES", 'M', 10, 0},
                                  {"AMOUNT", 'N', 9, 2},
                                  {"BORN", 'D', 8, 0},
                                  {"ACTIVE", 'L', 1, 0},
                                  {"MORE", 'M', 10, 0}},
                                 10);
  ASSERT_TRUE(FILECHECK(cs.app(), path));
  cs.t.Pattern();
  std::string before = SAVESCREEN(cs.t.ui);
  EXPECT_TRUE(FILL_UP(cs.app(), path));

  std::vector<Listed> list = FieldList(cs);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].name, "NAME");
  EXPECT_EQ(list[0].len, 20);
  EXPECT_EQ(list[1].name, "AMOUNT");
  EXPECT_EQ(list[1].type, "N");
  EXPECT_EQ(list[1].len, 9);
  EXPECT_EQ(list[1].dec, 2);
  EXPECT_EQ(list[2].name, "BORN");
  EXPECT_EQ(list[3].name, "ACTIVE");
  ExpectConfigReset(cs, "PEOPLE.DBF", cs.dos_dir);
  EXPECT_FALSE(std::filesystem::exists(cs.dir / "TWIN_TMP.DBF"));
  EXPECT_EQ(cs.areas->current_number(), kDataArea);
  EXPECT_EQ(SAVESCREEN(cs.t.ui), before);
}

TEST(FillUp, DropsFieldsOfLengthZero) {
  ControlSet cs;
  cs.OpenControlTables();
  WriteRawDbf(cs.dir / "ODD.DBF",
              {{"FIRST", 'C', 5}, {"NOTHING", 'C', 0}, {"LAST", 'C', 3}, {"NONUM", 'N', 0}}, 10);
  ASSERT_TRUE(FILECHECK(cs.app(), cs.dos_dir + "ODD"));
  FILL_UP(cs.app(), cs.dos_dir + "ODD");
  std::vector<Listed> list = FieldList(cs);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "FIRST");
  EXPECT_EQ(list[1].name, "LAST");
  // The name as given, without the extension it never had.
  ExpectConfigReset(cs, "ODD", cs.dos_dir);
}

TEST(FillUp, RelativeNameLeavesThePathEmpty) {
  ControlSet cs;
  cs.OpenControlTables();
  cs.MakeData("PEOPLE.DBF", kPeople, 10);
  ASSERT_TRUE(FILECHECK(cs.app(), "people.dbf"));
  FILL_UP(cs.app(), "people.dbf");
  ExpectConfigReset(cs, "people.dbf", "");
  EXPECT_EQ(FieldList(cs).size(), 2u);
}

TEST(FillUp, CurrentDirectoryThatRefusesTheStructureTableStillListsTheFields) {
  FaultHost host(DiskHost());
  ControlSet cs(true, &host);
  cs.OpenControlTables();
  std::string path = cs.MakeData("PEOPLE.DBF", kPeople, 10);
  ASSERT_TRUE(FILECHECK(cs.app(), path));
  host.SetReadOnlyDir(cs.dir.string());
  FILL_UP(cs.app(), path);
  std::vector<Listed> list = FieldList(cs);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "NAME");
  EXPECT_EQ(list[1].name, "CITY");
  EXPECT_FALSE(std::filesystem::exists(cs.dir / "TWIN_TMP.DBF"));
}

}  // namespace
}  // namespace twin
