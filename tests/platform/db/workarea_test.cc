/*
 * Drives work areas over small tables: moving the record pointer, reading and changing fields,
 * opening in different modes, locking, and copying structure and records between tables. Tables
 * are written through DbfTable and let go before an area opens them by path. Rival users are
 * played by a second WorkAreas object on the same file, and once by a forked child process. An
 * edit reaches the other user only after one side has written it out and the other has read the
 * record again. Refused opens and locks also show in the NetErr flag of the WorkAreas object that
 * asked.
 */
#include "platform/db/workarea.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/core/date.h"
#include "platform/db/db_test_util.h"
#include "support/forwarding_host.h"
#include "support/numbered.h"

namespace twin {
namespace {

using testing::DbEnvHolder;
using testing::ReadAll;

// Fills record i with N and the number, ZIP 10000 + i and BAL i, so record 2 holds N2, 10002 and
// 2; SEEN stays blank. A failed ASSERT here returns from this helper only, and the calling test
// goes on.
void MakeTable(const DbEnv& env, const std::string& path, int records) {
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(
      DbfTable::Create(
          env, path,
          {{"NAME", 'C', 10, 0}, {"ZIP", 'C', 5, 0}, {"BAL", 'N', 8, 2}, {"SEEN", 'D', 8, 0}}, true,
          &t)
          .ok());
  for (int i = 1; i <= records; ++i) {
    ASSERT_TRUE(t->AppendBlank().ok());
    ASSERT_TRUE(t->PutField(0, Value::Text(Numbered("N", i))).ok());
    ASSERT_TRUE(t->PutField(1, Value::Text(std::to_string(10000 + i))).ok());
    ASSERT_TRUE(t->PutField(2, Value::Number(i)).ok());
  }
  ASSERT_TRUE(t->Close().ok());
}

// env comes from the DbEnvHolder base, which is built before areas and destroyed after it.
class WorkAreaTest : public ::testing::Test, protected DbEnvHolder {
 protected:
  WorkAreaTest() : areas(env) {}
  WorkAreas areas;
};

TEST_F(WorkAreaTest, NavigationOverRecords) {
  std::string path = dir.File("T.DBF");
  MakeTable(env, path, 3);
  ASSERT_TRUE(areas.Use(path, "T", UseMode::kExclusive).ok());
  WorkArea& a = areas.Current();
  EXPECT_EQ(a.RecNo(), 1u);
  EXPECT_FALSE(a.Bof());
  EXPECT_FALSE(a.Eof());
  EXPECT_EQ(a.LastRec(), 3u);

  // A step before the first record sets Bof but leaves the pointer on record 1, so Eof stays
  // false.
  ASSERT_TRUE(a.Skip(-1).ok());
  EXPECT_TRUE(a.Bof());
  EXPECT_FALSE(a.Eof());
  EXPECT_EQ(a.RecNo(), 1u);

  ASSERT_TRUE(a.Skip(2).ok());
  EXPECT_EQ(a.RecNo(), 3u);
  EXPECT_FALSE(a.Bof());
  // The end is a position of its own, one past the last record: 3 + 1 = 4.
  ASSERT_TRUE(a.Skip(1).ok());
  EXPECT_TRUE(a.Eof());
  EXPECT_EQ(a.RecNo(), 4u);
  // Past the end a character field reads as blanks in its full width.
  EXPECT_EQ(a.GetField("NAME").text(), std::string(10, ' '));
  // Skipping on from the end does not count any further, so one step back is enough to reach
  // record 3 again.
  ASSERT_TRUE(a.Skip(1).ok());
  EXPECT_TRUE(a.Eof());
  EXPECT_EQ(a.RecNo(), 4u);
  ASSERT_TRUE(a.Skip(-1).ok());
  EXPECT_FALSE(a.Eof());
  EXPECT_EQ(a.RecNo(), 3u);

  // The extreme distances must clamp at the ends. Adding INT64_MAX to record number 1 would
  // overflow a signed 64-bit value.
  ASSERT_TRUE(a.Skip(INT64_MIN).ok());
  EXPECT_TRUE(a.Bof());
  ASSERT_TRUE(a.Skip(INT64_MAX).ok());
  EXPECT_TRUE(a.Eof());

  ASSERT_TRUE(a.GoTo(2).ok());
  EXPECT_EQ(a.GetField("name").text(), "N2        ");
  // Any number past the end lands on the same end position, 4 and not 9.
  ASSERT_TRUE(a.GoTo(9).ok());
  EXPECT_TRUE(a.Eof());
  EXPECT_EQ(a.RecNo(), 4u);
  ASSERT_TRUE(a.GoBottom().ok());
  EXPECT_EQ(a.RecNo(), 3u);
  ASSERT_TRUE(a.GoTop().ok());
  EXPECT_EQ(a.RecNo(), 1u);
}

TEST_F(WorkAreaTest, EmptyTableIsAtBothEnds) {
  std::string path = dir.File("E.DBF");
  MakeTable(env, path, 0);
  ASSERT_TRUE(areas.Use(path, "", UseMode::kExclusive).ok());
  WorkArea& a = areas.Current();
  EXPECT_TRUE(a.Eof());
  EXPECT_TRUE(a.Bof());
  // With no records the end position is 0 + 1 = 1, so a record number of 1 does not prove that a
  // record exists. Eof does.
  EXPECT_EQ(a.RecNo(), 1u);
  EXPECT_EQ(a.LastRec(), 0u);
  ASSERT_TRUE(a.Skip(1).ok());
  EXPECT_TRUE(a.Eof());
  // Moving either way in an empty table must leave both flags set.
  ASSERT_TRUE(a.Skip(-1).ok());
  EXPECT_TRUE(a.Bof());
  EXPECT_TRUE(a.Eof());
  ASSERT_TRUE(a.GoBottom().ok());
  EXPECT_TRUE(a.Eof());
  // There is no record image to hand out here, although reading a field at the end still gives
  // blanks.
  EXPECT_TRUE(a.RecordBytes().empty());
}

TEST_F(WorkAreaTest, FieldsByNumberNameAndAlias) {
  std::string path = dir.File("cust.dbf");
  MakeTable(env, path, 2);
  // An area other than the first, so that the alias lookups below have to find it by name.
  ASSERT_TRUE(areas.Select(9));
  ASSERT_TRUE(areas.Use(path, "chk_file", UseMode::kExclusive).ok());
  WorkArea& a = areas.Current();
  // Aliases are kept in upper case and looked up in any case.
  EXPECT_EQ(a.alias(), "CHK_FILE");
  EXPECT_EQ(a.FieldCount(), 4);
  EXPECT_EQ(a.FieldName(1), "NAME");
  EXPECT_EQ(a.FieldName(4), "SEEN");
  EXPECT_EQ(a.FieldName(5), "");
  EXPECT_EQ(a.FieldPos("zip"), 2);
  // Field positions count from 1, which leaves 0 free to mean that no such field exists.
  EXPECT_EQ(a.FieldPos("NONE"), 0);
  EXPECT_TRUE(a.GetField("NONE").is_undefined());
  EXPECT_EQ(a.GetField(3).number(), 1.0);
  // With area 1 selected, the alias alone must lead to area 9 and its current record, whose ZIP is
  // 10001.
  ASSERT_TRUE(areas.Select(1));
  EXPECT_EQ(areas.GetAliasField("Chk_File", "ZIP").text(), "10001");
  EXPECT_TRUE(areas.GetAliasField("NOALIAS", "ZIP").is_undefined());
  ASSERT_TRUE(areas.Select("chk_file"));
  EXPECT_EQ(areas.current_number(), 9);
  // A failed Select leaves the selection where it was.
  EXPECT_FALSE(areas.Select("OTHER"));
  EXPECT_EQ(areas.current_number(), 9);
}

TEST_F(WorkAreaTest, ReplaceAppendAndDelete) {
  std::string path = dir.File("T.DBF");
  MakeTable(env, path, 2);
  ASSERT_TRUE(areas.Use(path, "T", UseMode::kExclusive).ok());
  WorkArea& a = areas.Current();
  ASSERT_TRUE(a.PutField("NAME", Value::Text("CHANGED")).ok());
  EXPECT_TRUE(a.Hot());
  // Skipping by 0 stays on the record yet writes out the pending change, which clears Hot.
  ASSERT_TRUE(a.Skip(0).ok());
  EXPECT_FALSE(a.Hot());
  EXPECT_EQ(a.PutField("NOPE", Value::Text("x")).code(), DbCode::kInvalid);
  ASSERT_TRUE(a.AppendBlank().ok());
  EXPECT_EQ(a.RecNo(), 3u);
  EXPECT_EQ(a.LastRec(), 3u);
  ASSERT_TRUE(a.PutField("SEEN", Value::Date(DayFromCivil(2001, 2, 3))).ok());

  ASSERT_TRUE(a.GoTo(1).ok());
  // Copied, because the comparison needs the bytes as they were before the delete mark.
  std::string live(a.RecordBytes());
  ASSERT_TRUE(a.Delete().ok());
  EXPECT_TRUE(a.Deleted());
  EXPECT_NE(std::string(a.RecordBytes()), live);
  // Only the first byte, the delete mark, may differ; the field bytes stay the same.
  EXPECT_EQ(a.RecordBytes().substr(1), std::string_view(live).substr(1));
  ASSERT_TRUE(a.Recall().ok());
  EXPECT_FALSE(a.Deleted());
  ASSERT_TRUE(areas.CloseAll().ok());

  // Opened afresh, so the values below come from the file and not from a buffer. Both changing
  // calls must then be refused with kReadOnly.
  ASSERT_TRUE(areas.Use(path, "T", UseMode::kReadOnly).ok());
  WorkArea& r = areas.Current();
  EXPECT_EQ(r.GetField("NAME").text(), "CHANGED   ");
  // The record appended above, number 3, is the one whose SEEN was filled in.
  ASSERT_TRUE(r.GoBottom().ok());
  EXPECT_EQ(r.GetField("SEEN").day(), DayFromCivil(2001, 2, 3));
  EXPECT_EQ(r.AppendBlank().code(), DbCode::kReadOnly);
  EXPECT_EQ(r.Delete().code(), DbCode::kReadOnly);
}

TEST_F(WorkAreaTest, RecordImageCopiesEveryByte) {
  std::string path = dir.File("CFG.DBF");
  MakeTable(env, path, 2);
  ASSERT_TRUE(areas.Use(path, "CONFIG", UseMode::kExclusive).ok());
  WorkArea& a = areas.Current();
  ASSERT_TRUE(a.GoTo(2).ok());
  ASSERT_TRUE(a.Delete().ok());
  // The image taken here includes the delete mark, so copying it over record 1 must delete that
  // record too.
  std::string two(a.RecordBytes());
  ASSERT_TRUE(a.GoTo(1).ok());
  EXPECT_NE(std::string(a.RecordBytes()), two);
  ASSERT_TRUE(a.PutRecordBytes(two).ok());
  EXPECT_TRUE(a.Hot());
  // An image of the wrong length is refused, and the one already put in place must survive that.
  EXPECT_EQ(a.PutRecordBytes("short").code(), DbCode::kInvalid);
  // Leaving the record and coming back writes the image out and reads it in again before the
  // comparison.
  ASSERT_TRUE(a.GoTo(2).ok());
  ASSERT_TRUE(a.GoTo(1).ok());
  EXPECT_EQ(std::string(a.RecordBytes()), two);
  EXPECT_TRUE(a.Deleted());
}

TEST_F(WorkAreaTest, UnusedAreaIsHarmless) {
  WorkArea& a = areas.Current();
  EXPECT_FALSE(a.used());
  // An area without a table reports record 0, unlike an empty table, which reports 1. Reads give
  // neutral values, moves and changes fail, and closing succeeds.
  EXPECT_EQ(a.RecNo(), 0u);
  EXPECT_TRUE(a.Eof());
  EXPECT_TRUE(a.Bof());
  EXPECT_EQ(a.FieldCount(), 0);
  EXPECT_TRUE(a.GetField(1).is_undefined());
  EXPECT_FALSE(a.GoTop().ok());
  EXPECT_FALSE(a.AppendBlank().ok());
  EXPECT_FALSE(a.LockRecord());
  EXPECT_TRUE(areas.CloseArea().ok());
}

TEST_F(WorkAreaTest, SelectAreas) {
  std::string path = dir.File("T.DBF");
  MakeTable(env, path, 1);
  // The area numbers end at 250, which is selected further down; 251 is one too many.
  EXPECT_FALSE(areas.Select(251));
  EXPECT_FALSE(areas.Select(-1));
  ASSERT_TRUE(areas.Select(1));
  ASSERT_TRUE(areas.Use(path, "", UseMode::kReadOnly).ok());
  // The expected alias is the base name of the file, T from T.DBF.
  EXPECT_EQ(areas.Current().alias(), "T");
  // Selecting 0 picks the lowest unused area. Area 1 is taken, so that is 2.
  ASSERT_TRUE(areas.Select(0));
  EXPECT_EQ(areas.current_number(), 2);
  // The clash with area 1 is found regardless of case, and area 2 stays unused.
  EXPECT_EQ(areas.Use(path, "t", UseMode::kReadOnly).code(), DbCode::kInvalid);  // alias taken
  EXPECT_FALSE(areas.Current().used());
  ASSERT_TRUE(areas.Use(path, "T2", UseMode::kReadOnly).ok());
  EXPECT_EQ(areas.AreaOf("t2")->number(), 2);
  ASSERT_TRUE(areas.Select(250));
  // Still the lowest unused number, with 1 and 2 taken, although area 250 is selected.
  EXPECT_EQ(areas.FreeArea(), 3);
}

TEST_F(WorkAreaTest, FailedOpenLeavesAreaUnusedAndSaysWhy) {
  std::string path = dir.File("T.DBF");
  MakeTable(env, path, 1);
  ASSERT_TRUE(areas.Use(path, "T", UseMode::kExclusive).ok());
  DbStatus s = areas.Use(dir.File("MISSING.DBF"), "M", UseMode::kExclusive);
  EXPECT_EQ(s.code(), DbCode::kNotFound);
  // NetErr tells of a conflict with another user; a missing file is not one.
  EXPECT_FALSE(areas.NetErr());
  EXPECT_FALSE(areas.Current().used());  // the old table was closed first
}

// --- Sharing -------------------------------------------------------------------

struct ShareCase {
  // Becomes the suffix of the test name, so it must be unique and a valid googletest name.
  const char* name;
  // Set on both users. While it is false, a kShared open is in fact exclusive.
  bool standalone;
  // Decides whether kDefault opens exclusively or shared; the other modes do not depend on it.
  bool exclusive_default;
  UseMode first;
  UseMode second;
  bool second_opens;
  // What shared() reports for the first open. It is false for read-only, even though two read-only
  // users can hold the table together.
  bool first_is_shared;
};

class ShareModeTest : public ::testing::TestWithParam<ShareCase>, protected DbEnvHolder {};

TEST_P(ShareModeTest, SecondOpenerIsKeptOutOrLetIn) {
  const ShareCase& c = GetParam();
  std::string path = dir.File("SH.DBF");
  MakeTable(env, path, 2);
  // Two users in one process, each with its own open of the file, so the conflict lies between
  // opens and not between processes.
  WorkAreas one(env), two(env);
  for (WorkAreas* w : {&one, &two}) {
    w->SetStandalone(c.standalone);
    w->SetExclusiveDefault(c.exclusive_default);
  }
  ASSERT_TRUE(one.Use(path, "A", c.first).ok());
  EXPECT_EQ(one.Current().shared(), c.first_is_shared);
  DbStatus s = two.Use(path, "B", c.second);
  EXPECT_EQ(s.ok(), c.second_opens) << s.message();
  // NetErr must be set exactly when the second open is refused, and the code must then be kLocked.
  EXPECT_EQ(two.NetErr(), !c.second_opens);
  if (!c.second_opens) {
    EXPECT_EQ(s.code(), DbCode::kLocked);
  }
  // Once the first lets go, the second gets in.
  ASSERT_TRUE(one.CloseAll().ok());
  // The same object tries again, which also shows that a successful open clears the flag left by
  // the refusal.
  EXPECT_TRUE(two.Use(path, "B", c.second).ok());
  EXPECT_FALSE(two.NetErr());
}

// The cases follow three rules: shared users admit each other, exclusive admits nobody, and
// read-only users admit each other but keep an exclusive opener out and are kept out by one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShareModeTest,
    ::testing::Values(ShareCase{"WithoutStandaloneSharedIsExclusive", false, false,
                                UseMode::kShared, UseMode::kShared, false, false},
                      ShareCase{"StandaloneSharedTwice", true, false, UseMode::kShared,
                                UseMode::kShared, true, true},
                      ShareCase{"StandaloneSharedThenExclusive", true, false, UseMode::kShared,
                                UseMode::kExclusive, false, true},
                      ShareCase{"StandaloneExclusiveThenShared", true, false, UseMode::kExclusive,
                                UseMode::kShared, false, false},
                      ShareCase{"DefaultFollowsSharedSetting", true, false, UseMode::kDefault,
                                UseMode::kShared, true, true},
                      ShareCase{"DefaultFollowsExclusiveSetting", true, true, UseMode::kDefault,
                                UseMode::kShared, false, false},
                      ShareCase{"ReadOnlyTwice", true, false, UseMode::kReadOnly,
                                UseMode::kReadOnly, true, false},
                      ShareCase{"ReadOnlyKeepsOutExclusive", true, false, UseMode::kReadOnly,
                                UseMode::kExclusive, false, false},
                      ShareCase{"ExclusiveKeepsOutReadOnly", true, false, UseMode::kExclusive,
                                UseMode::kReadOnly, false, false}),
    [](const ::testing::TestParamInfo<ShareCase>& i) { return std::string(i.param.name); });

TEST_F(WorkAreaTest, StandaloneModeCanBeSwitched) {
  EXPECT_FALSE(areas.NetworkFound());
  EXPECT_FALSE(areas.standalone());
  EXPECT_TRUE(areas.SetStandalone(true));
  EXPECT_TRUE(areas.standalone());
}

TEST_F(WorkAreaTest, RecordLocksBetweenSharedUsers) {
  std::string path = dir.File("L.DBF");
  MakeTable(env, path, 3);
  WorkAreas other(env);
  // Both need this: otherwise the first shared open would be exclusive and the second would be
  // refused.
  areas.SetStandalone(true);
  other.SetStandalone(true);
  ASSERT_TRUE(areas.Use(path, "A", UseMode::kShared).ok());
  ASSERT_TRUE(other.Use(path, "B", UseMode::kShared).ok());
  WorkArea& a = areas.Current();
  WorkArea& b = other.Current();
  EXPECT_TRUE(a.LockRecord(1));
  EXPECT_TRUE(a.IsRecordLocked(1));
  // The flag is raised on the side that asked, and its next granted lock clears it.
  EXPECT_FALSE(b.LockRecord(1));
  EXPECT_TRUE(other.NetErr());
  EXPECT_TRUE(b.LockRecord(2));
  EXPECT_FALSE(other.NetErr());
  EXPECT_FALSE(a.LockFile());  // B holds record 2
  EXPECT_TRUE(areas.NetErr());
  b.Unlock();
  // A's own lock on record 1 does not stand in the way of its file lock; only the lock of B did.
  EXPECT_TRUE(a.LockFile());
  // Nobody locked record 3 by itself; the file lock of A covers it.
  EXPECT_FALSE(b.LockRecord(3));
  a.Unlock();
  EXPECT_TRUE(b.LockRecord(3));
  // Zap and pack need the table for oneself.
  EXPECT_EQ(a.Zap().code(), DbCode::kInvalid);
  EXPECT_EQ(a.Pack().code(), DbCode::kInvalid);
  EXPECT_EQ(a.LastRec(), 3u);
}

TEST_F(WorkAreaTest, ExclusiveOpenGrantsEveryLock) {
  std::string path = dir.File("X.DBF");
  MakeTable(env, path, 2);
  ASSERT_TRUE(areas.Use(path, "X", UseMode::kExclusive).ok());
  // Nobody else can have the table open, so there is no one to conflict with and both locks
  // succeed.
  EXPECT_TRUE(areas.Current().LockRecord(2));
  EXPECT_TRUE(areas.Current().LockFile());
  EXPECT_FALSE(areas.NetErr());
}

TEST_F(WorkAreaTest, SharedUsersSeeEachOthersChanges) {
  std::string path = dir.File("C.DBF");
  MakeTable(env, path, 2);
  WorkAreas other(env);
  areas.SetStandalone(true);
  other.SetStandalone(true);
  ASSERT_TRUE(areas.Use(path, "A", UseMode::kShared).ok());
  ASSERT_TRUE(other.Use(path, "B", UseMode::kShared).ok());
  WorkArea& a = areas.Current();
  WorkArea& b = other.Current();
  // In a shared table the record is locked before it is changed.
  ASSERT_TRUE(a.LockRecord(1));
  ASSERT_TRUE(a.PutField("NAME", Value::Text("FROM A")).ok());
  // Flush brings the change of A to the file. B still has its earlier reading of record 1, and its
  // Skip(0) fetches the record again.
  ASSERT_TRUE(a.Flush().ok());
  ASSERT_TRUE(b.Skip(0).ok());
  EXPECT_EQ(b.GetField("NAME").text(), "FROM A    ");
  // A new record comes already locked for the user who appended it, so B can fill it at once.
  ASSERT_TRUE(b.AppendBlank().ok());
  EXPECT_TRUE(b.IsRecordLocked(3));
  ASSERT_TRUE(b.PutField("NAME", Value::Text("FROM B")).ok());
  ASSERT_TRUE(b.Flush().ok());
  // A opened the table with two records, so finding record 3 takes a fresh look at the record
  // count.
  ASSERT_TRUE(a.GoBottom().ok());
  EXPECT_EQ(a.RecNo(), 3u);
  EXPECT_EQ(a.GetField("NAME").text(), "FROM B    ");
  // Both append: each gets its own record.
  ASSERT_TRUE(a.AppendBlank().ok());
  // B last knew of three records, but A has just added a fourth. Appending by the old count would
  // put B on top of A's record.
  ASSERT_TRUE(b.AppendBlank().ok());
  EXPECT_EQ(a.RecNo(), 4u);
  EXPECT_EQ(b.RecNo(), 5u);
}

// A second program: the child holds the table exclusively until told to let
// go; the parent's open is refused with NETERR meanwhile.
TEST_F(WorkAreaTest, SecondProcessIsRefusedWithNetErr) {
  std::string path = dir.File("P.DBF");
  MakeTable(env, path, 2);
  // The child reports the result of its open through ready and then waits on go, which keeps the
  // table held while the parent tries.
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  // Forked before this process opens the table, so the child inherits no handle on it.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    testing::FixedClock clock;
    // The child makes its own areas, host and clock and leaves the inherited fixture alone.
    WorkAreas child(DbEnv{DiskHost(), &clock});
    child.SetStandalone(true);
    char c = child.Use(path, "P", UseMode::kExclusive).ok() ? 'y' : 'n';
    // The child leaves through _exit, so it runs neither the fixture's destructors nor the rest of
    // the test program. Codes 2 and 3 tell a failed write from a failed read.
    if (write(ready[1], &c, 1) != 1) _exit(2);
    if (read(go[0], &c, 1) != 1) _exit(3);
    (void)child.CloseAll();
    _exit(0);
  }
  char c = 0;
  // Waits until the child has tried its open; without this the parent could get to the table
  // first.
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  areas.SetStandalone(true);
  for (UseMode mode : {UseMode::kExclusive, UseMode::kShared, UseMode::kReadOnly}) {
    DbStatus s = areas.Use(path, "P", mode);
    EXPECT_EQ(s.code(), DbCode::kLocked);
    EXPECT_TRUE(areas.NetErr());
  }
  c = 'g';
  ASSERT_EQ(write(go[1], &c, 1), 1);
  int status = 0;
  // Once the child has ended, its table is closed for certain and the last open cannot race with
  // it.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(areas.Use(path, "P", UseMode::kExclusive).ok());
  EXPECT_FALSE(areas.NetErr());
  for (int fd : {ready[0], ready[1], go[0], go[1]}) close(fd);
}

// --- Structure copy and append -----------------------------------------------

TEST_F(WorkAreaTest, CopyStructureExtendedListsEveryField) {
  std::string path = dir.File("D.DBF");
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::Create(env, path,
                               {{"NAME", 'C', 20, 0},
                                {"BAL", 'N', 9, 2},
                                {"RATE", 'F', 12, 4},
                                {"BIRTH", 'D', 8, 0},
                                {"OK", 'L', 1, 0},
                                {"NOTE", 'M', 10, 0}},
                               false, &t)
                  .ok());
  // Lets go of the new table before the area asks for it exclusively.
  t.reset();
  ASSERT_TRUE(areas.Use(path, "D", UseMode::kExclusive).ok());
  std::string out = dir.File("TWIN_TMP.DBF");
  // Writes a table that describes the fields of this one, with one record for each field.
  ASSERT_TRUE(areas.Current().CopyStructureExtended(out).ok());
  ASSERT_TRUE(areas.Select(2));
  ASSERT_TRUE(areas.Use(out, "", UseMode::kExclusive).ok());
  WorkArea& s = areas.Current();
  ASSERT_EQ(s.FieldCount(), 4);
  EXPECT_EQ(s.FieldName(1), "FIELD_NAME");
  EXPECT_EQ(s.table()->field(0).length, 10);
  EXPECT_EQ(s.FieldName(2), "FIELD_TYPE");
  EXPECT_EQ(s.table()->field(1).length, 1);
  EXPECT_EQ(s.FieldName(3), "FIELD_LEN");
  EXPECT_EQ(s.table()->field(2).type, 'N');
  EXPECT_EQ(s.table()->field(2).length, 3);
  EXPECT_EQ(s.FieldName(4), "FIELD_DEC");
  ASSERT_EQ(s.LastRec(), 6u);
  struct Row {
    const char* name;
    const char* type;
    int len, dec;
  };
  // One row differs from the source: RATE was created with type F and is listed as N. The others
  // keep their type, length and decimals.
  std::vector<Row> want = {{"NAME", "C", 20, 0}, {"BAL", "N", 9, 2}, {"RATE", "N", 12, 4},
                           {"BIRTH", "D", 8, 0}, {"OK", "L", 1, 0},  {"NOTE", "M", 10, 0}};
  for (const Row& w : want) {
    // Padded to the ten characters of the field: BAL plus ten blanks, cut at ten.
    EXPECT_EQ(s.GetField("FIELD_NAME").text(), (std::string(w.name) + "          ").substr(0, 10));
    EXPECT_EQ(s.GetField("FIELD_TYPE").text(), w.type);
    EXPECT_EQ(s.GetField("FIELD_LEN").number(), w.len);
    EXPECT_EQ(s.GetField("FIELD_DEC").number(), w.dec);
    ASSERT_TRUE(s.Skip().ok());
  }
  // The six skips in the loop must have used up all six records.
  EXPECT_TRUE(s.Eof());
}

TEST_F(WorkAreaTest, AppendFromMatchesFieldsByName) {
  std::string from = dir.File("FROM.DBF");
  std::string to = dir.File("TO.DBF");
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::Create(env, from,
                               {{"FIELD_NAME", 'C', 10, 0},
                                {"FIELD_TYPE", 'C', 1, 0},
                                {"FIELD_LEN", 'N', 3, 0},
                                {"FIELD_DEC", 'N', 3, 0}},
                               false, &t)
                  .ok());
  // The rows are NAME, ZIP and NOTE with types C, C and M and lengths 10, 11 and 12.
  const char* names[] = {"NAME", "ZIP", "NOTE"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(t->AppendBlank().ok());
    ASSERT_TRUE(t->PutField(0, Value::Text(names[i])).ok());
    ASSERT_TRUE(t->PutField(1, Value::Text(i == 2 ? "M" : "C")).ok());
    ASSERT_TRUE(t->PutField(2, Value::Number(10 + i)).ok());
  }
  // Marks the ZIP row, to see whether a delete mark is copied along with the fields.
  ASSERT_TRUE(t->Go(2).ok());
  ASSERT_TRUE(t->SetDeleted(true).ok());
  t.reset();
  ASSERT_TRUE(
      DbfTable::Create(env, to,
                       {{"FIELD_NAME", 'C', 10, 0},
                        {"FIELD_TYPE", 'C', 1, 0},
                        {"FIELD_LEN", 'N', 3, 0},
                        {"PICKED", 'L', 1, 0},
                        {"FIELD_DEC", 'C', 3, 0}},  // a type that does not match stays blank
                       false, &t)
          .ok());
  t.reset();
  ASSERT_TRUE(areas.Use(to, "FLDS_DAT", UseMode::kExclusive).ok());
  WorkArea& a = areas.Current();
  // Fields pair up by name and need the same type, so the differing order does no harm. FIELD_DEC
  // is numeric in the source and character here, and PICKED has no source field.
  ASSERT_TRUE(a.AppendFrom(from).ok());
  ASSERT_EQ(a.LastRec(), 3u);
  ASSERT_TRUE(a.GoTop().ok());
  EXPECT_EQ(a.GetField("FIELD_NAME").text(), "NAME      ");
  EXPECT_EQ(a.GetField("FIELD_LEN").number(), 10.0);
  EXPECT_EQ(a.GetField("FIELD_DEC").text(), "   ");
  EXPECT_FALSE(a.GetField("PICKED").logical());
  ASSERT_TRUE(a.Skip().ok());
  EXPECT_TRUE(a.Deleted());  // the mark comes along
  ASSERT_TRUE(a.Skip().ok());
  EXPECT_EQ(a.GetField("FIELD_TYPE").text(), "M");
  // The field list of a data file: drop memo fields, then pack.
  ASSERT_TRUE(a.Delete().ok());
  ASSERT_TRUE(a.Pack().ok());
  EXPECT_EQ(a.LastRec(), 1u);
  ASSERT_TRUE(a.Zap().ok());
  EXPECT_EQ(a.LastRec(), 0u);
  EXPECT_TRUE(a.Eof());
}

TEST_F(WorkAreaTest, AppendFromTableHeldByAnotherIsRefused) {
  std::string from = dir.File("HELD.DBF");
  std::string to = dir.File("TO.DBF");
  MakeTable(env, from, 2);
  MakeTable(env, to, 0);
  WorkAreas other(env);
  // Held exclusively by another user, so AppendFrom cannot open its source.
  ASSERT_TRUE(other.Use(from, "H", UseMode::kExclusive).ok());
  ASSERT_TRUE(areas.Use(to, "T", UseMode::kExclusive).ok());
  EXPECT_EQ(areas.Current().AppendFrom(from).code(), DbCode::kLocked);
  EXPECT_TRUE(areas.NetErr());
  // The refusal must come before anything is appended to the target.
  EXPECT_EQ(areas.Current().LastRec(), 0u);
}

}  // namespace
}  // namespace twin
