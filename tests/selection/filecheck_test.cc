/*
 * Checks the two steps that make a data table ready for use. FILECHECK verifies the named file and
 * opens it for exclusive use in the data area under the alias CHK_FILE; FILL_UP then lists its
 * fields in FLDS_DAT and resets the design kept in CONFIG. The order matters: the FILL_UP tests
 * open the control tables, run FILECHECK and go on only if it accepted the table. Faults come from
 * a host that refuses opens or writes, or from table files spoiled byte by byte, and messages are
 * looked up in the recorded screens.
 */
#include "selection/filecheck.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "config/passes.h"
#include "platform/db/workarea.h"
#include "session/control_set.h"
#include "support/fault_host.h"
#include "support/forwarding_host.h"
#include "support/status_matchers.h"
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

// A table refused for its count is still left open in the data area, unlike a file that is missing
// or cannot be used, after which CHK_FILE has no area.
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

// Nine and ten stand on either side of the limit, and the empty table shows that zero records get
// the same message and no special treatment.
INSTANTIATE_TEST_SUITE_P(Counts, FileCheckCountTest,
                         ::testing::Values(CountCase{"Empty", 0, false},
                                           CountCase{"Nine", 9, false}, CountCase{"Ten", 10, true},
                                           CountCase{"Eleven", 11, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FileCheck, NameWithoutFullStopGetsDbf) {
  ControlSet cs;
  std::string path = cs.MakeData("PEOPLE.DBF", kPeople, 10);
  // Cutting four characters removes ".DBF". The blanks on both sides must be trimmed before the
  // extension is added, or the name would not match the file.
  EXPECT_TRUE(FILECHECK(cs.app(), "  " + path.substr(0, path.size() - 4) + "  "));
  // opened_as keeps the completed name, with the extension, and not the text that was passed in.
  EXPECT_EQ(cs.app().opened_as[kDataArea], path);
}

TEST(FileCheck, NameWithFullStopIsTakenAsItStands) {
  ControlSet cs;
  cs.MakeData("PEOPLE.DAT", kPeople, 10);
  EXPECT_TRUE(FILECHECK(cs.app(), cs.dos_dir + "PEOPLE.DAT"));
  // "PEOPLE." is the name without extension, which is not there.
  EXPECT_FALSE(FILECHECK(cs.app(), cs.dos_dir + "PEOPLE."));
}

TEST(FileCheck, HostNamesWithBlanksOrInUtf8CanBeUsed) {
  ControlSet cs;
  cs.MakeData("MY FILE.DBF", kPeople, 10);
  cs.MakeData("caf\xC3\xA9.dbf", kPeople, 10);  // "café.dbf", é typed as code 130
  EXPECT_TRUE(FILECHECK(cs.app(), cs.dos_dir + "MY FILE.DBF"));
  EXPECT_EQ(cs.areas->Current().path(), (cs.dir / "MY FILE.DBF").string());
  // In code page 437, code 130 is the letter that the host's name holds as the two bytes C3 A9.
  // The name must therefore be converted, matched without regard to case and given its .DBF before
  // the file is found.
  EXPECT_TRUE(FILECHECK(cs.app(), cs.dos_dir + "CAF\x82"));
  EXPECT_EQ(cs.areas->Current().path(), (cs.dir / "caf\xC3\xA9.dbf").string());
  // No screen was recorded, so neither file led to a message or a wait.
  EXPECT_TRUE(cs.seen.empty());
}

TEST(FileCheck, MissingFileSoundsAToneAndNamesTheFile) {
  ControlSet cs;
  int bells = 0;
  // The tone is wanted here, so quiet is switched off and the bell is replaced by a counter.
  cs.t.ui.quiet = false;
  cs.t.ui.bell = [&bells] { ++bells; };
  EXPECT_FALSE(FILECHECK(cs.app(), cs.dos_dir + "NOSUCH"));
  EXPECT_EQ(bells, 1);
  // The message gives the bare name, without the directory and without the .DBF that was added for
  // the search.
  EXPECT_EQ(cs.Seen("NOSUCH does not exist or wrong directory specified."), 1);
  EXPECT_EQ(cs.areas->AreaOf("CHK_FILE"), nullptr);
}

// A name of blanks counts as empty once it is trimmed. It is refused without a message.
TEST(FileCheck, EmptyNameIsRefusedSilently) {
  ControlSet cs;
  EXPECT_FALSE(FILECHECK(cs.app(), ""));
  EXPECT_FALSE(FILECHECK(cs.app(), "    "));
  EXPECT_TRUE(cs.seen.empty());
}

TEST(FileCheck, DirectoryIsNotAFile) {
  ControlSet cs;
  // The directory bears the very name that "SUB" is completed to, so a test for mere existence
  // would accept it. The message is the one for a missing file.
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
  // Only a table held by another user is worth the wait.
  EXPECT_GE(cs.Seen("Waiting for file PEOPLE.  Press [ESC] to cancel."), 1);
  EXPECT_EQ(cs.Seen("TWIN was unable to USE PEOPLE."), 1);
  EXPECT_EQ(cs.areas->AreaOf("CHK_FILE"), nullptr);
}

// A DOS name that several host files answer to, differing only in letter
// case, is refused before any of them opens, naming them: checked or
// marked, the wrong one would be changed. The table open before stays.
TEST(FileCheck, NameThatSeveralHostFilesAnswerToIsRefused) {
  // An empty `listed` marks the case that must be accepted; the others must be refused.
  struct Case {
    const char* label;
    std::vector<const char*> made;    // tables made, below the test directory
    const char* named;                // the name given, in the test directory
    std::vector<const char*> listed;  // the host files the message names
  };
  // These tables can exist side by side only on a host that tells upper case from lower case. In
  // the case "directory" the doubt lies in the directory, so the message names d and D and not the
  // tables in them.
  const std::vector<Case> cases = {
      {"typed upper", {"x.dbf", "X.DBF"}, "X.DBF", {"x.dbf", "X.DBF"}},
      {"typed lower", {"x.dbf", "X.DBF"}, "x.dbf", {"x.dbf", "X.DBF"}},
      {"mixed",
       {"Mixed.dbf", "MIXED.DBF", "mixed.DBF"},
       "MIXED",
       {"Mixed.dbf", "MIXED.DBF", "mixed.DBF"}},
      {"directory", {"d/P.DBF", "D/P.DBF"}, "D\\P.DBF", {"d", "D"}},
      {"one file", {"x.dbf"}, "X.DBF", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ControlSet cs;
    const std::string before = cs.MakeData("BEFORE.DBF", kPeople, 10);
    // A table has to be open beforehand, or a refusal that closed the data area could not be told
    // from one that left it alone.
    ASSERT_TRUE(FILECHECK(cs.app(), before));
    for (const char* m : c.made) {
      // Needed for "d/P.DBF" and "D/P.DBF"; for a plain name the parent is the test directory,
      // which is already there.
      std::filesystem::create_directories((cs.dir / m).parent_path());
      cs.MakeData(m, kPeople, 10);
    }
    const bool accepted = c.listed.empty();
    EXPECT_EQ(FILECHECK(cs.app(), cs.dos_dir + c.named), accepted);
    if (accepted) {
      // With a single candidate, X.DBF opens the host's x.dbf, and the area's path keeps the
      // host's spelling.
      EXPECT_EQ(cs.areas->Area(kDataArea)->path(), (cs.dir / c.made[0]).string());
      continue;
    }
    EXPECT_EQ(cs.areas->Area(kDataArea)->path(), (cs.dir / "BEFORE.DBF").string());
    EXPECT_EQ(cs.Seen(" stands for more than one file:"), 1);
    EXPECT_EQ(cs.Seen("Please rename all but one of them."), 1);
    for (const char* l : c.listed) EXPECT_EQ(cs.Seen((cs.dir / l).string()), 1) << l;
  }
}

// The configuration keeps a table's full DOS name (drive, directories,
// name) in 225 characters: a longer one is refused, so that it is never
// stored cut. A relative name counts with the directory it is in.
TEST(FileCheck, FullNameLongerThan225CharactersIsRefused) {
  ControlSet cs;
  const std::string deep(100, 'A');
  // Counts all but the last directory's name: the test directory, 100 letters, a backslash and the
  // 6 characters of "\P.DBF". With a test directory of 30 characters that makes 137, so `fits`
  // gets 88 letters and `over` 89.
  const size_t used = cs.dos_dir.size() + deep.size() + 1 + std::string("\\P.DBF").size();
  // Without this, a long temporary directory would make the unsigned subtraction below wrap round
  // to a huge length.
  ASSERT_LT(used, 225u);
  const std::string fits(225 - used, 'B');  // the full name is 225 characters
  const std::string over = fits + "B";
  for (const std::string& d : {fits, over}) {
    std::filesystem::create_directories(cs.dir / deep / d);
    cs.MakeData(deep + "/" + d + "/P.DBF", kPeople, 10);
  }
  const std::string at_limit = cs.dos_dir + deep + "\\" + fits + "\\P.DBF";
  ASSERT_EQ(at_limit.size(), 225u);
  EXPECT_TRUE(FILECHECK(cs.app(), at_limit));
  EXPECT_TRUE(cs.seen.empty());
  // One letter more makes 226. The message names P alone but counts the whole name, extension
  // included.
  EXPECT_FALSE(FILECHECK(cs.app(), cs.dos_dir + deep + "\\" + over + "\\P.DBF"));
  EXPECT_EQ(cs.Seen("The full name of P is 226 characters long."), 1);
  EXPECT_EQ(cs.Seen("TWIN keeps names of at most 225 characters"), 1);
  // The table accepted before stays open.
  EXPECT_EQ(cs.areas->Area(kDataArea)->path(), (cs.dir / deep / fits / "P.DBF").string());
  // The same table named from its own directory.
  ASSERT_EQ(cs.fs->ChangeDir(cs.dos_dir + deep + "\\" + over), 0);
  EXPECT_FALSE(FILECHECK(cs.app(), "P"));
  // The first message is still among the recorded screens, so the second brings the count to 2.
  EXPECT_EQ(cs.Seen("The full name of P is 226 characters long."), 2);
}

// A file that can never be opened as a table is refused at once, without
// the wait for another user, with a message that names it and says why; the
// file is not written.
struct Refused {
  const char* name;
  std::function<void(std::string&)> spoil;  // of a good two-field table of ten records
  const char* message;
  int open_error = 0;  // the host refuses to open it for writing with this
};

class FileCheckRefusedTest : public ::testing::TestWithParam<Refused> {};

// Stores the low byte first, as the dBase header does: SetU16(b, 8, 70) puts 0x46 at byte 8 and 0
// at byte 9. Bytes 8 and 9 hold the header length and bytes 10 and 11 the record length. Two field
// entries of 32 bytes after the first 32 reach byte 96, so a stated length of 70 cuts through the
// list.
void SetU16(std::string& b, size_t at, int v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

TEST_P(FileCheckRefusedTest, SaysWhyAtOnce) {
  const Refused& c = GetParam();
  // Declared before the ControlSet, which keeps a pointer to it, so that it is destroyed after it.
  FaultHost host(DiskHost());
  ControlSet cs(true, &host);
  cs.MakeData("ODD.DBF", kPeople, 10);
  std::string bytes;
  {
    // The inner block closes this stream before the same file is opened again and truncated below.
    std::ifstream in(cs.dir / "ODD.DBF", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  c.spoil(bytes);
  std::ofstream(cs.dir / "ODD.DBF", std::ios::binary | std::ios::trunc) << bytes;
  // The fault acts on opens made through the host. The test's own streams go straight to the disk,
  // so it can still read the file afterwards.
  if (c.open_error) host.FailOpen((cs.dir / "ODD.DBF").string(), c.open_error);
  EXPECT_FALSE(FILECHECK(cs.app(), cs.dos_dir + "ODD"));
  EXPECT_EQ(cs.Seen(c.message), 1) << (cs.seen.empty() ? "" : cs.seen.back());
  // Waiting helps only when another user holds the table; none of these faults would pass with
  // time.
  EXPECT_EQ(cs.Seen("Waiting for file"), 0);
  EXPECT_EQ(cs.areas->AreaOf("CHK_FILE"), nullptr);
  std::ifstream in(cs.dir / "ODD.DBF", std::ios::binary);
  // The comparison is with the spoiled bytes, not with the good table, so even a well-meant repair
  // of the file would fail.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
}

// The good table: header 32 + 2 * 32 + 1 = 97 bytes, records of 33 bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, FileCheckRefusedTest,
    ::testing::Values(
        Refused{"PlainText", [](std::string& b) { b = "NAME,CITY\nSMITH,LEEDS\n" + b; },
                "ODD.DBF is not a dBase III table."},
        Refused{"OtherVersion", [](std::string& b) { b[0] = '\x8B'; },
                "ODD.DBF is a table of another dBase version (0x8B), not dBase III."},
        Refused{"Empty", [](std::string& b) { b.clear(); }, "ODD.DBF is empty."},
        Refused{"TooShort", [](std::string& b) { b.resize(20); },
                "ODD.DBF is too short to be a dBase III table."},
        Refused{"HeaderCutShort", [](std::string& b) { b.resize(60); },
                "ODD.DBF is damaged: its header is cut short."},
        Refused{"NoFields", [](std::string& b) { b[32] = 0x0D; }, "ODD.DBF has no fields."},
        Refused{"HeaderLengthTooSmall", [](std::string& b) { SetU16(b, 8, 20); },
                "ODD.DBF is damaged: its header gives impossible lengths."},
        Refused{"FieldListPastHeader", [](std::string& b) { SetU16(b, 8, 70); },
                "ODD.DBF is damaged: its field list runs past the header."},
        Refused{"FieldsPastRecordLength", [](std::string& b) { SetU16(b, 10, 10); },
                "ODD.DBF is damaged: its fields do not fit its record length."},
        Refused{"ReadOnlyDisk", [](std::string&) {}, "ODD.DBF is read-only.", EROFS},
        Refused{"NoWritePermission", [](std::string&) {},
                "ODD.DBF cannot be opened for writing: permission denied.", EACCES},
        Refused{"ReadFails", [](std::string&) {}, "Input/output error.", EIO}),
    [](const auto& info) { return std::string(info.param.name); });

// The configuration's working record holds settings of a previous table.
void DirtyConfig(ControlSet& cs) {
  WorkArea& config = cs.Area("CONFIG");
  // Seven is neither zero nor blank, so a field that the reset passes over shows up in
  // ExpectConfigReset, which goes through the same names.
  for (const char* f : {"NBR_PICKED", "NBR_PRINT", "EXACT_LO", "PROB_HI", "PROB_LO", "POSS_HI",
                        "POSS_LO", "TOT_CHKS", "PAGE_WIDTH"}) {
    ASSERT_TRUE(config.PutField(f, Value::Number(7)).ok()) << f;
  }
  EXPECT_OK(config.PutField("PRINT_RPT", Value::Logical(true)));
  EXPECT_OK(config.PutField("RPT_2_FILE", Value::Logical(true)));
  EXPECT_OK(config.PutField("DBFNAME", Value::Text("OLD.DBF")));
  EXPECT_OK(config.PutField("DBFPATH", Value::Text("C:\\OLD\\")));
  EXPECT_OK(config.Flush());
  // A field list of that table, half designed.
  WorkArea& fields = cs.Area("FLDS_DAT");
  // FILL_UP has to replace the old list. If it only added to it, this record would make the lists
  // below one longer than expected, and its mark would fail the check in FieldList.
  EXPECT_OK(fields.AppendBlank());
  EXPECT_OK(fields.PutField("FIELD_NAME", Value::Text("OLDFIELD")));
  EXPECT_OK(fields.PutField("PICKED", Value::Logical(true)));
  EXPECT_OK(fields.Flush());
}

struct Listed {
  std::string name, type;
  int len, dec;
};

// Does more than collect: for each record it also checks that nothing of an earlier design is
// left, neither marks nor a start or length for the check. It walks FLDS_DAT to its end and leaves
// the pointer there.
std::vector<Listed> FieldList(ControlSet& cs) {
  std::vector<Listed> out;
  WorkArea& f = cs.Area("FLDS_DAT");
  for (Status st = f.GoTop(); st.ok() && !f.Eof(); st = f.Skip(1)) {
    EXPECT_FALSE(f.GetField("PICKED").logical());
    EXPECT_FALSE(f.GetField("PRINT_FLD").logical());
    EXPECT_EQ(f.GetField("CHK_STRT").number(), 0);
    EXPECT_EQ(f.GetField("CHK_LEN").number(), 0);
    EXPECT_FALSE(f.Deleted());
    std::string name = f.GetField("FIELD_NAME").text();
    // Cuts the padding. For a name that is all blanks, find_last_not_of gives npos, and npos + 1
    // is 0, so the whole text is erased.
    name.erase(name.find_last_not_of(' ') + 1);
    out.push_back({name, f.GetField("FIELD_TYPE").text(),
                   static_cast<int>(f.GetField("FIELD_LEN").number()),
                   static_cast<int>(f.GetField("FIELD_DEC").number())});
  }
  return out;
}

void ExpectConfigReset(ControlSet& cs, const std::string& name, const std::string& path) {
  WorkArea& config = cs.Area("CONFIG");
  // The settings are kept in the second record of CONFIG. If the pointer had moved, the checks
  // below would read another record.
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

// Two of the six fields are memos, one in the middle and one at the end, so four must be listed,
// in the table's order and with their lengths and decimals. The screen, the current area and the
// directory must look as they did before.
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
  cs.app().session.SetHome(cs.dos_dir);
  ASSERT_TRUE(FILECHECK(cs.app(), path));
  cs.t.Pattern();
  std::string before = SAVESCREEN(cs.t.ui);
  // Counted after the data table is made and just before the call, so one file left behind by
  // FILL_UP makes the numbers differ.
  const size_t files = std::distance(std::filesystem::directory_iterator(cs.dir), {});
  EXPECT_OK(FILL_UP(cs.app(), path));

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
  // The structure table is gone again.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cs.dir), {}), files);
  // FILL_UP works in other areas as well and has to select the data area again before it returns.
  EXPECT_EQ(cs.areas->current_number(), kDataArea);
  EXPECT_EQ(SAVESCREEN(cs.t.ui), before);
}

TEST(FillUp, DropsFieldsOfLengthZero) {
  ControlSet cs;
  cs.OpenControlTables();
  // The table is written raw so that its header can hold fields of length 0, one of type C and one
  // of type N. Both must go, while the fields around them keep their order.
  WriteRawDbf(cs.dir / "ODD.DBF",
              {{"FIRST", 'C', 5}, {"NOTHING", 'C', 0}, {"LAST", 'C', 3}, {"NONUM", 'N', 0}}, 10);
  ASSERT_TRUE(FILECHECK(cs.app(), cs.dos_dir + "ODD"));
  EXPECT_OK(FILL_UP(cs.app(), cs.dos_dir + "ODD"));
  std::vector<Listed> list = FieldList(cs);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "FIRST");
  EXPECT_EQ(list[1].name, "LAST");
  // The name as given, without the extension it never had.
  ExpectConfigReset(cs, "ODD", cs.dos_dir);
}

TEST(FillUp, LeavesOutFieldsThatCannotBeCheckedAndSaysWhy) {
  ControlSet cs;
  cs.OpenControlTables();
  // Three names cannot be used in a key: one with a byte outside plain ASCII, one with a blank and
  // one that starts with a digit. Two more fields have types that cannot be checked and one is a
  // memo, which leaves NAME and CITY of the eight.
  WriteRawDbf(cs.dir / "ODD.DBF",
              {{"NAME", 'C', 5},
               {"CAF\x82", 'C', 4},
               {"MY FLD", 'C', 3},
               {"ODD", 'Q', 4},
               {"1ST", 'N', 2},
               {"PIC", 'G', 10},
               {"NOTES", 'M', 10},
               {"CITY", 'C', 6}},
              10);
  ASSERT_TRUE(FILECHECK(cs.app(), cs.dos_dir + "ODD"));
  EXPECT_OK(FILL_UP(cs.app(), cs.dos_dir + "ODD"));
  std::vector<Listed> list = FieldList(cs);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "NAME");
  EXPECT_EQ(list[1].name, "CITY");
  EXPECT_EQ(cs.Seen("These fields cannot be checked and are left out:"), 1);
  EXPECT_EQ(cs.Seen("CAF\x82: its name holds characters a key cannot use"), 1);
  EXPECT_EQ(cs.Seen("MY FLD: its name holds characters a key cannot use"), 1);
  EXPECT_EQ(cs.Seen("1ST: its name holds characters a key cannot use"), 1);
  EXPECT_EQ(cs.Seen("ODD: its type Q cannot be checked"), 1);
  EXPECT_EQ(cs.Seen("PIC: its type G cannot be checked"), 1);
  // Memo fields go without a word, as before.
  EXPECT_EQ(cs.Seen("NOTES"), 0);
}

TEST(FillUp, ManyFieldsLeftOutFitTheMessageBox) {
  ControlSet cs;
  cs.OpenControlTables();
  std::vector<RawField> fields = {{"NAME", 'C', 5}};
  // Nine fields, X0 to X8, have a type that is refused. The box names six of them, X0 to X5, and
  // sums up the rest: 9 - 6 = 3.
  for (int i = 0; i < 9; ++i) fields.push_back({"X" + std::to_string(i), 'Q', 2});
  WriteRawDbf(cs.dir / "ODD.DBF", fields, 10);
  ASSERT_TRUE(FILECHECK(cs.app(), cs.dos_dir + "ODD"));
  EXPECT_OK(FILL_UP(cs.app(), cs.dos_dir + "ODD"));
  EXPECT_EQ(FieldList(cs).size(), 1u);
  EXPECT_EQ(cs.Seen("X5: its type Q cannot be checked"), 1);
  EXPECT_EQ(cs.Seen("X6: its type Q"), 0);
  EXPECT_EQ(cs.Seen("... and 3 more."), 1);
}

// The name is recorded just as it was given, in small letters and with an empty path. FILL_UP does
// not complete it from the current directory.
TEST(FillUp, RelativeNameLeavesThePathEmpty) {
  ControlSet cs;
  cs.OpenControlTables();
  cs.MakeData("PEOPLE.DBF", kPeople, 10);
  ASSERT_TRUE(FILECHECK(cs.app(), "people.dbf"));
  EXPECT_OK(FILL_UP(cs.app(), "people.dbf"));
  ExpectConfigReset(cs, "people.dbf", "");
  EXPECT_EQ(FieldList(cs).size(), 2u);
}

TEST(FillUp, HomeThatRefusesTheStructureTableStillListsTheFields) {
  FaultHost host(DiskHost());
  ControlSet cs(true, &host);
  cs.OpenControlTables();
  cs.app().session.SetHome(cs.dos_dir);
  std::string path = cs.MakeData("PEOPLE.DBF", kPeople, 10);
  ASSERT_TRUE(FILECHECK(cs.app(), path));
  // Set only after the tables are open: new files in the home are refused from here on, while
  // FILL_UP can still write to FLDS_DAT and CONFIG.
  host.SetReadOnlyDir(cs.dir.string());
  EXPECT_OK(FILL_UP(cs.app(), path));
  std::vector<Listed> list = FieldList(cs);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "NAME");
  EXPECT_EQ(list[1].name, "CITY");
  // rfind with start 0 can match only at the beginning, so this asks whether a name starts with
  // T6S, as the structure table's does.
  for (const auto& e : std::filesystem::directory_iterator(cs.dir))
    EXPECT_NE(e.path().filename().string().rfind("T6S", 0), 0u) << e.path();
}

// Every file in a directory, name and bytes.
std::map<std::string, std::string> Files(const std::filesystem::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    // Skips directories, so HOME does not appear in the snapshot of the directory above it.
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    out[e.path().filename().string()] = std::string((std::istreambuf_iterator<char>(in)), {});
  }
  return out;
}

TEST(FillUp, StructureTableNeverTouchesAUserFile) {
  ControlSet cs;
  cs.OpenControlTables();
  // The home is a directory of its own; the user keeps tables named like the
  // structure table in the current directory and in the home, and one of
  // the name the program would take first.
  std::filesystem::create_directory(cs.dir / "HOME");
  cs.app().session.SetHome(cs.dos_dir + "HOME\\");
  const std::vector<DbfFieldSpec> theirs = {{"MINE", 'C', 7, 0}};
  cs.MakeData("TWIN_TMP.DBF", theirs, 3);
  cs.MakeData("HOME/TWIN_TMP.DBF", theirs, 4);
  cs.MakeData("HOME/T6S00000.DBF", theirs, 5);
  std::string path = cs.MakeData("PEOPLE.DBF", kPeople, 10);
  // Both snapshots are taken before FILECHECK, so they hold the user's tables as they were before
  // the program touched the disk.
  const auto here = Files(cs.dir), home = Files(cs.dir / "HOME");
  ASSERT_TRUE(FILECHECK(cs.app(), path));
  EXPECT_OK(FILL_UP(cs.app(), path));
  std::vector<Listed> list = FieldList(cs);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "NAME");
  EXPECT_EQ(list[1].name, "CITY");
  // Closing the areas first lets pending writes reach the disk, so the snapshots below show the
  // final state.
  EXPECT_OK(cs.areas->CloseAll());
  EXPECT_EQ(Files(cs.dir / "HOME"), home);
  auto now = Files(cs.dir);
  // The control tables changed; the user's files did not.
  for (const char* name : {"TWIN_TMP.DBF", "PEOPLE.DBF"})
    EXPECT_EQ(now[name], here.at(name)) << name;
  // With the contents compared above, an equal number of files shows that no structure table was
  // left in the current directory.
  EXPECT_EQ(now.size(), here.size());
}

// A field list the disk cannot take is reported, not passed off as built;
// FillUpOrAsk shows it in the error window, where Retry tries again once
// the disk has room.
// Choosing a data table, the same one too, resets the extra passes of the
// design with the rest of it; a home without their table gets none.
TEST(FillUp, EmptiesTheExtraPassesOfTheDesign) {
  ControlSet cs;
  cs.OpenControlTables();
  cs.app().session.SetHome(cs.dos_dir);
  const std::string passes = (std::filesystem::path(cs.dir) / kPassesFileName).string();
  PassesDesign design;
  // One extra pass and a join other than the default make this a design that IsDefault would
  // reject, so the check after FILL_UP means something.
  design.extra.resize(1);
  design.extra[0].fields = {{"CITY", 1, 6}};
  design.join = JoinClass::kAll;
  // Saved in the directory that SetHome named, which is where FILL_UP looks for the passes table.
  ASSERT_OK(SavePasses(cs.areas->env(), passes, design));
  std::string path = cs.MakeData("PEOPLE.DBF", kPeople, 10);
  ASSERT_TRUE(FILECHECK(cs.app(), path));
  EXPECT_OK(FILL_UP(cs.app(), path));

  PassesDesign back;
  ASSERT_OK(LoadPasses(cs.areas->env(), passes, &back));
  EXPECT_TRUE(back.IsDefault());
  // LoadPasses giving a default design does not show what became of the file. Opening it directly
  // proves that it is still a valid table and now has no records.
  std::unique_ptr<DbfTable> t;
  DbfOpenOptions ro;
  ro.access = DbfAccess::kReadOnly;
  ASSERT_OK(DbfTable::Open(cs.areas->env(), passes, ro, &t));
  EXPECT_EQ(t->RecordCount(), 0u);
  EXPECT_EQ(cs.areas->current_number(), kDataArea);
}

TEST(FillUp, AFieldListTheDiskRefusesIsReportedAndCanBeRetried) {
  FaultHost host(DiskHost());
  ControlSet cs(true, &host);
  cs.OpenControlTables();
  std::string path = cs.MakeData("PEOPLE.DBF", kPeople, 10);
  ASSERT_TRUE(FILECHECK(cs.app(), path));
  // With 0 the very next write fails; -1, used further down, lifts the fault again. It is set
  // after FILECHECK so that the failure falls within FILL_UP.
  host.FailWritesAfter(0);
  const Status st = FILL_UP(cs.app(), path);
  EXPECT_FALSE(st.ok());
  EXPECT_NE(st.message().find("No space left"), std::string::npos) << st.message();
  // The data area must be current again after a failure too, since a retry starts from there.
  EXPECT_EQ(cs.app().areas->current_number(), kDataArea);

  // Retry with the disk still full, then again once it has room.
  int windows = 0;
  // Answers the error window while FillUpOrAsk waits for a key. At the first window the disk is
  // still full, so R leads to a second one; there the count reaches 2, the fault is lifted before
  // R is queued, and the next try succeeds.
  cs.t.keyboard.SetIdleHook([&] {
    if (cs.ScreenText().find("Retry") == std::string::npos) return;
    if (++windows == 2) host.FailWritesAfter(-1);
    cs.t.keys.Add('R');
  });
  EXPECT_TRUE(FillUpOrAsk(cs.app(), path));
  EXPECT_EQ(windows, 2);
  // Two fields and no more: the failed tries must not leave records that the successful one adds
  // to.
  EXPECT_EQ(FieldList(cs).size(), 2u);
}

}  // namespace
}  // namespace twin
