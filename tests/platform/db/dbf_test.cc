/*
 * Exercises the dBase table layer on real files in a scratch directory, checking both what the
 * table object reports and the bytes left on disk. The usual path is to create a small table,
 * close or flush it, and then compare the raw file, a reopened table or the output of a Python
 * dBase reader. A clock with a settable day makes the date in the header predictable, and wrapping
 * hosts count syncs, log the order of writes or make reads and writes fail. Tables must be closed,
 * flushed or destroyed before their bytes are compared, since a changed record can stay in memory
 * until then.
 */
#include "platform/db/dbf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/date.h"
#include "platform/db/db_test_util.h"
#include "platform/db/workarea.h"
#include "support/fault_host.h"
#include "support/forwarding_host.h"
#include "support/io_order_host.h"
#include "support/numbered.h"
#include "support/status_matchers.h"

namespace twin {
namespace {

using testing::DbEnvHolder;
using testing::ReadAll;
using testing::WriteAll;

// The widths fix the sizes the tests below count with: a record is 1 + 12 + 9 + 8 + 1 = 31 bytes,
// the first being the deletion mark, and the header is 32 + 4 * 32 + 1 = 161 bytes. The field
// order matters too, because fields are addressed by index 0 to 3.
std::vector<DbfFieldSpec> PeopleFields() {
  return {{"NAME", 'C', 12, 0}, {"BAL", 'N', 9, 2}, {"BIRTH", 'D', 8, 0}, {"ACTIVE", 'L', 1, 0}};
}

class DbfTest : public ::testing::Test, protected DbEnvHolder {
 protected:
  // Record i holds "NAMEi", i * 1.5, a day counted from the start of 1990, and true when i is
  // even. The table comes back open and flushed with the last record current, so a test that
  // compares the file after later changes must close or flush it again.
  std::unique_ptr<DbfTable> CreatePeople(const std::string& path, int records) {
    std::unique_ptr<DbfTable> t;
    Status s = DbfTable::Create(env, path, PeopleFields(), false, &t);
    EXPECT_TRUE(s.ok()) << s.message();
    for (int i = 1; i <= records; ++i) {
      EXPECT_TRUE(t->AppendBlank().ok());
      EXPECT_TRUE(t->PutField(0, Value::Text("NAME" + std::to_string(i))).ok());
      EXPECT_TRUE(t->PutField(1, Value::Number(i * 1.5)).ok());
      EXPECT_TRUE(t->PutField(2, Value::Date(DayFromCivil(1990, 1, i))).ok());
      EXPECT_TRUE(t->PutField(3, Value::Logical(i % 2 == 0)).ok());
    }
    EXPECT_TRUE(t->Flush().ok());
    return t;
  }
  // Returns null when the open fails. A test that cares about the reason passes s; the others
  // check the pointer.
  std::unique_ptr<DbfTable> OpenRead(const std::string& path, Status* s = nullptr) {
    std::unique_ptr<DbfTable> t;
    DbfOpenOptions o;
    o.access = DbfAccess::kReadOnly;
    Status st = DbfTable::Open(env, path, o, &t);
    if (s) *s = st;
    return t;
  }
  // The default options open for reading and writing, which the tests that change records through
  // this table rely on.
  std::unique_ptr<DbfTable> OpenWrite(const std::string& path, Status* s = nullptr) {
    std::unique_ptr<DbfTable> t;
    Status st = DbfTable::Open(env, path, DbfOpenOptions{}, &t);
    if (s) *s = st;
    return t;
  }
};

// Works out the whole file from the field list: 161 header bytes, three records of 31 and one end
// mark make 161 + 93 + 1 = 255 bytes.
TEST_F(DbfTest, CreatedTableHasStandardHeaderAndEndMark) {
  std::string path = dir.File("PEOPLE.DBF");
  EXPECT_OK(CreatePeople(path, 3)->Close());
  std::string b = ReadAll(path);
  ASSERT_GE(b.size(), 32u);
  EXPECT_EQ(static_cast<uint8_t>(b[0]), 0x03);
  EXPECT_EQ(static_cast<uint8_t>(b[1]), 124);  // 2024 - 1900
  EXPECT_EQ(b[2], 3);
  EXPECT_EQ(b[3], 15);
  EXPECT_EQ(static_cast<uint8_t>(b[4]), 3);  // records
  // Lengths are stored low byte first. The casts matter where char is signed: the low byte of 161
  // is 0xA1, which would otherwise widen to -95 and spoil the sum.
  int header = static_cast<uint8_t>(b[8]) | static_cast<uint8_t>(b[9]) << 8;
  int record = static_cast<uint8_t>(b[10]) | static_cast<uint8_t>(b[11]) << 8;
  EXPECT_EQ(header, 32 + 4 * 32 + 1);
  EXPECT_EQ(record, 1 + 12 + 9 + 8 + 1);
  EXPECT_EQ(b[header - 1], 0x0D);
  EXPECT_EQ(b.size(), static_cast<size_t>(header + 3 * record + 1));
  EXPECT_EQ(b.back(), 0x1A);
  // Numbers right-aligned with their decimals, dates as YYYYMMDD.
  std::string rec1 = b.substr(static_cast<size_t>(header), static_cast<size_t>(record));
  // The leading blank is the mark of a record that is not deleted. Then come the name padded to
  // 12, 1.50 right-aligned in 9, the date, and F because 1 is odd.
  EXPECT_EQ(rec1, " NAME1            1.5019900101F");
}

TEST_F(DbfTest, ValuesSurviveReopening) {
  std::string path = dir.File("people.dbf");
  EXPECT_OK(CreatePeople(path, 2)->Close());
  auto t = OpenRead(path);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->RecordCount(), 2u);
  ASSERT_TRUE(t->Go(2).ok());
  // Text comes back at the full field width with its padding, so a comparison with the bare name
  // would fail.
  EXPECT_EQ(t->GetField(0), Value::Text("NAME2       "));
  Value bal = t->GetField(1);
  EXPECT_EQ(bal.number(), 3.0);
  // A number carries the width and decimals of its field along with its value.
  EXPECT_EQ(bal.width(), 9);
  EXPECT_EQ(bal.decimals(), 2);
  EXPECT_EQ(t->GetField(2), Value::Date(DayFromCivil(1990, 1, 2)));
  EXPECT_EQ(t->GetField(3), Value::Logical(true));
  // The lookup ignores letter case and trailing blanks. It gives a zero-based index, or -1 for an
  // unknown name.
  EXPECT_EQ(t->FieldIndex("birth"), 2);
  EXPECT_EQ(t->FieldIndex("BIRTH  "), 2);
  EXPECT_EQ(t->FieldIndex("NOPE"), -1);
}

TEST_F(DbfTest, PositionPastTheEndIsABlankRecord) {
  std::string path = dir.File("P.DBF");
  auto t = CreatePeople(path, 2);
  // One past the last record is a legal position: Go succeeds and RecNo reports 3 for a table of
  // two. Fields read there as blanks or zero, while a write is refused because there is no record
  // to hold it.
  ASSERT_TRUE(t->Go(3).ok());
  EXPECT_TRUE(t->AtPhantom());
  EXPECT_EQ(t->RecNo(), 3u);
  EXPECT_EQ(t->GetField(0), Value::Text(std::string(12, ' ')));
  EXPECT_EQ(t->GetField(1).number(), 0.0);
  EXPECT_FALSE(t->PutField(0, Value::Text("X")).ok());
}

TEST_F(DbfTest, WrongTypeIsRefusedAndLeavesTheRecord) {
  auto t = CreatePeople(dir.File("P.DBF"), 1);
  ASSERT_TRUE(t->Go(1).ok());
  // A copy of the bytes, so that a change made in the table's own record could not also change
  // what it is compared with.
  std::string before(t->RecordBytes());
  EXPECT_EQ(t->PutField(1, Value::Text("12")).code(), StatusCode::kInvalid);
  EXPECT_EQ(t->PutField(2, Value::Number(1)).code(), StatusCode::kInvalid);
  EXPECT_EQ(std::string(t->RecordBytes()), before);
}

TEST_F(DbfTest, TextIsCutOrBlankPadded) {
  auto t = CreatePeople(dir.File("P.DBF"), 1);
  ASSERT_TRUE(t->Go(1).ok());
  // Sixteen letters go into a field of twelve, so M to P are dropped and the write still succeeds.
  // The shorter text afterwards must also blank out the old letters behind it.
  ASSERT_TRUE(t->PutField(0, Value::Text("ABCDEFGHIJKLMNOP")).ok());
  EXPECT_EQ(t->FieldBytes(0), "ABCDEFGHIJKL");
  ASSERT_TRUE(t->PutField(0, Value::Text("AB")).ok());
  EXPECT_EQ(t->FieldBytes(0), "AB          ");
}

// A value with the width and decimals of the field it goes into, and the exact characters
// expected, leading blanks included.
struct NumberCase {
  const char* name;
  double value;
  int width, decimals;
  const char* text;
};

class NumberFormatTest : public ::testing::TestWithParam<NumberCase> {};

// Calls the formatter directly, without a table, so a failure here points at the formatting and
// not at the file handling.
TEST_P(NumberFormatTest, FormatsAsDbaseStoresIt) {
  const NumberCase& c = GetParam();
  EXPECT_EQ(FormatNumberField(c.value, c.width, c.decimals), c.text);
}

// A number that does not fit becomes a field full of stars instead of losing digits: 1000 with two
// decimals needs the seven characters of "1000.00" and the field has six. The sign takes a column
// as well, so -1000 overflows a width of 4. -0.001 rounds to zero at two decimals and must then
// drop its minus sign.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberFormatTest,
    ::testing::Values(NumberCase{"Decimals", 1.5, 9, 2, "     1.50"},
                      NumberCase{"Integer", 42, 5, 0, "   42"},
                      NumberCase{"Negative", -3.25, 6, 2, " -3.25"},
                      NumberCase{"RoundsHalfAway", 2.675001, 6, 2, "  2.68"},
                      NumberCase{"ExactFit", 12345, 5, 0, "12345"},
                      NumberCase{"OverflowStars", 123456, 5, 0, "*****"},
                      NumberCase{"OverflowWithDecimals", 1000, 6, 2, "******"},
                      NumberCase{"NegativeOverflow", -1000, 4, 0, "****"},
                      NumberCase{"NegativeZeroHasNoSign", -0.001, 5, 2, " 0.00"},
                      NumberCase{"NotANumber", std::numeric_limits<double>::infinity(), 4, 0,
                                 "****"}),
    [](const ::testing::TestParamInfo<NumberCase>& i) { return std::string(i.param.name); });

// Raw field bytes stored by other tools and the value read from them.
struct ReadCase {
  // The raw text must be exactly as long as the field. It is laid over the record byte for byte,
  // so a shorter one would leave old bytes behind it and a longer one would run into the end mark.
  const char* name;
  char type;
  int length, decimals;
  std::string raw;
  Value expected;
};

class FieldReadTest : public ::testing::TestWithParam<ReadCase>, protected DbEnvHolder {};

// The table layer makes an empty record, and the test then overwrites its field in the file. This
// way the reader meets bytes that PutField would not store, such as "?" in a logical field or
// letters in a date.
TEST_P(FieldReadTest, ReadsStoredBytes) {
  const ReadCase& c = GetParam();
  std::string path = dir.File("R.DBF");
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::Create(env, path, {{"F", c.type, c.length, c.decimals}}, false, &t).ok());
  ASSERT_TRUE(t->AppendBlank().ok());
  ASSERT_TRUE(t->Close().ok());
  std::string b = ReadAll(path);
  // One field gives a header of 32 + 32 + 1 = 65 bytes. The record starts there with its deletion
  // mark, so the field's first byte is at 66, hence the + 1 in the replace.
  size_t header = 32 + 32 + 1;
  b.replace(header + 1, c.raw.size(), c.raw);
  WriteAll(path, b);
  DbfOpenOptions o;
  o.access = DbfAccess::kReadOnly;
  ASSERT_TRUE(DbfTable::Open(env, path, o, &t).ok());
  ASSERT_TRUE(t->Go(1).ok());
  EXPECT_EQ(t->GetField(0), c.expected);
}

// Unreadable content yields the empty value of its type and not an error: 30 February and letters
// both give date 0, and "12a.0" gives 0 rather than the 12 it begins with. A leading plus sign and
// an exponent are understood, so "1e3" reads as 1000.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldReadTest,
    ::testing::Values(ReadCase{"LogicalT", 'L', 1, 0, "T", Value::Logical(true)},
                      ReadCase{"LogicalLowerT", 'L', 1, 0, "t", Value::Logical(true)},
                      ReadCase{"LogicalY", 'L', 1, 0, "Y", Value::Logical(true)},
                      ReadCase{"LogicalLowerY", 'L', 1, 0, "y", Value::Logical(true)},
                      ReadCase{"LogicalF", 'L', 1, 0, "F", Value::Logical(false)},
                      ReadCase{"LogicalN", 'L', 1, 0, "n", Value::Logical(false)},
                      ReadCase{"LogicalUnknown", 'L', 1, 0, "?", Value::Logical(false)},
                      ReadCase{"LogicalBlank", 'L', 1, 0, " ", Value::Logical(false)},
                      ReadCase{"DateValid", 'D', 8, 0, "20240229",
                               Value::Date(DayFromCivil(2024, 2, 29))},
                      ReadCase{"DateBlank", 'D', 8, 0, "        ", Value::Date(0)},
                      ReadCase{"DateZeros", 'D', 8, 0, "00000000", Value::Date(0)},
                      ReadCase{"DateInvalid", 'D', 8, 0, "20230230", Value::Date(0)},
                      ReadCase{"DateGarbage", 'D', 8, 0, "ABCDEFGH", Value::Date(0)},
                      ReadCase{"NumberBlank", 'N', 6, 2, "      ", Value::Number(0)},
                      ReadCase{"NumberNegative", 'N', 6, 2, "-12.50", Value::Number(-12.5)},
                      ReadCase{"NumberGarbage", 'N', 6, 2, " 12a.0", Value::Number(0)},
                      ReadCase{"NumberStars", 'N', 6, 2, "******", Value::Number(0)},
                      ReadCase{"NumberPlusSign", 'N', 4, 0, "  +5", Value::Number(5)},
                      ReadCase{"NumberManyDigits", 'N', 20, 2, "12345678901234567.25",
                               Value::Number(12345678901234567.25)},
                      ReadCase{"NumberOnlyPoint", 'N', 3, 0, " . ", Value::Number(0)},
                      ReadCase{"NumberExponent", 'N', 5, 0, "  1e3", Value::Number(1000)},
                      ReadCase{"FloatAsNumber", 'F', 8, 3, "   2.125", Value::Number(2.125)}),
    [](const ::testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.name); });

// Code that looks at type handles F like N, while stored_type keeps the letter found in the file.
TEST_F(DbfTest, FloatFieldReportsNumericType) {
  std::string path = dir.File("F.DBF");
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::Create(env, path, {{"X", 'F', 10, 4}}, false, &t).ok());
  EXPECT_OK(t->Close());
  t = OpenRead(path);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->field(0).type, 'N');
  EXPECT_EQ(t->field(0).stored_type, 'F');
  EXPECT_EQ(t->field(0).decimals, 4);
}

// Compares the file byte by byte before and after one mark. The two days differ in year, month and
// day, so that each of the three date bytes shows up as changed; with an equal month, byte 2 would
// be absent from the list.
TEST_F(DbfTest, DeletionMarkChangesOnlyItsByteAndTheDate) {
  std::string path = dir.File("DEL.DBF");
  clock.SetDay(2020, 1, 2);
  EXPECT_OK(CreatePeople(path, 3)->Close());
  std::string before = ReadAll(path);
  clock.SetDay(2024, 3, 15);
  auto t = OpenWrite(path);
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->Go(2).ok());
  ASSERT_TRUE(t->SetDeleted(true).ok());
  ASSERT_TRUE(t->Close().ok());
  std::string after = ReadAll(path);
  ASSERT_EQ(before.size(), after.size());
  // Record 2 starts one record length behind the header, at 161 + 31 = 192, and its first byte is
  // the mark. Both lengths can still be asked of a closed table.
  size_t mark = static_cast<size_t>(t->header_length() + t->record_length());
  std::vector<size_t> changed;
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] != after[i]) changed.push_back(i);
  }
  // Bytes 4 to 7, the record count, are not in the list: marking a record must not rewrite the
  // count.
  EXPECT_EQ(changed, (std::vector<size_t>{1, 2, 3, mark}));
  EXPECT_EQ(after[mark], '*');
  // The year is stored less 1900, so 2024 becomes 124, which is 0x7C. Month 3 and day 15 follow as
  // plain bytes.
  EXPECT_EQ(after.substr(1, 3), std::string("\x7C\x03\x0F", 3));
}

// Two ways to lose records under an open table: the file is already short when the mark is asked
// for, or it shrinks at the moment of the write.
struct MarkCut {
  const char* name;
  int records_left;  // what the cut leaves of five records
  bool race;         // the cut comes between the look at the size and the write
};

// Takes the helpers from DbfTest and adds the parameter, since the table is first built undamaged
// through the ordinary host.
class MarkCutFileTest : public DbfTest, public ::testing::WithParamInterface<MarkCut> {};

// Another program cuts the table's file. A mark on a record it no longer
// holds is refused and never grows the file, also when the cut comes just
// before the write (the write's growth is taken back); the file stays as
// the cut left it.
TEST_P(MarkCutFileTest, NeverGrowsTheFile) {
  const MarkCut& c = GetParam();
  std::string path = dir.File("CUT.DBF");
  EXPECT_OK(CreatePeople(path, 5)->Close());
  // The table under test runs on a host that can cut the file at a chosen moment, while the setup
  // and the checks use the plain disk.
  FaultHost host(DiskHost());
  DbEnv cut_env{&host, &clock};
  std::unique_ptr<DbfTable> t;
  ASSERT_OK(DbfTable::Open(cut_env, path, DbfOpenOptions{}, &t));
  // With two records left the cut is at 161 + 2 * 31 = 223. Record 5's mark would be at 161 + 4 *
  // 31 = 285, so writing it unchecked would stretch the file to 286 bytes.
  const int64_t cut = t->header_length() + int64_t{c.records_left} * t->record_length();
  const std::string left = ReadAll(path).substr(0, static_cast<size_t>(cut));
  // Both cuts come after the open, so the table still counts five records and must find out from
  // the file itself that record 5 is gone.
  if (c.race) {
    host.CutBeforeNextWrite(path, cut);
  } else {
    std::filesystem::resize_file(path, static_cast<uintmax_t>(cut));
  }
  Status s = t->MarkDeletedAt(5);
  EXPECT_EQ(s.code(), StatusCode::kCorrupt) << s.message();
  EXPECT_NE(s.message().find("no longer holds record 5"), std::string::npos) << s.message();
  ASSERT_OK(t->Close());
  const std::string after = ReadAll(path);
  ASSERT_EQ(after.size(), left.size());
  // Skips the version byte as well as the three date bytes. The size was compared above, so the
  // file neither grew nor lost more than the cut took.
  EXPECT_EQ(after.substr(4), left.substr(4));  // all but the date of last update
}

INSTANTIATE_TEST_SUITE_P(Cuts, MarkCutFileTest,
                         ::testing::Values(MarkCut{"ToItsHeader", 0, false},
                                           MarkCut{"ToTwoRecords", 2, false},
                                           MarkCut{"ToItsHeaderJustBeforeTheWrite", 0, true},
                                           MarkCut{"ToTwoRecordsJustBeforeTheWrite", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The mark by record number changes the same bytes as SetDeleted and
// leaves the current record where it is.
TEST_F(DbfTest, MarkByRecordNumberLeavesTheCurrentRecord) {
  // Goes through MarkDeletedAt with record 1 current, so the mark falls on a record other than the
  // current one.
  std::string path = dir.File("MARK.DBF");
  EXPECT_OK(CreatePeople(path, 3)->Close());
  std::string before = ReadAll(path);
  auto t = OpenWrite(path);
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->Go(1).ok());
  // Starts as true so that the false checked after the call must have been stored by it. The
  // second call on the same record then reports true.
  bool was = true;
  ASSERT_TRUE(t->MarkDeletedAt(2, &was).ok());
  EXPECT_FALSE(was);
  EXPECT_EQ(t->RecNo(), 1u);
  EXPECT_FALSE(t->Deleted());
  ASSERT_TRUE(t->MarkDeletedAt(2, &was).ok());
  EXPECT_TRUE(was);
  // The read-ahead copy of record 2 carries the mark too.
  ASSERT_TRUE(t->Go(2).ok());
  EXPECT_TRUE(t->Deleted());
  // Record numbers run from 1 to 3 here, so 4 and 0 are the nearest values outside the range.
  EXPECT_FALSE(t->MarkDeletedAt(4).ok());
  EXPECT_FALSE(t->MarkDeletedAt(0).ok());
  ASSERT_TRUE(t->Close().ok());
  std::string after = ReadAll(path);
  ASSERT_EQ(before.size(), after.size());
  size_t mark = static_cast<size_t>(t->header_length() + t->record_length());
  // Starts at 4 to leave out the version and date bytes, of which the date may change with the
  // mark. The count and the other records are compared.
  for (size_t i = 4; i < before.size(); ++i) {
    if (i != mark) {
      EXPECT_EQ(before[i], after[i]) << i;
    }
  }
  EXPECT_EQ(after[mark], '*');
}

// Reads a run of records into the caller's memory in one call and checks it against the same
// records visited one at a time with Go.
TEST_F(DbfTest, RecordsReadByNumberAreTheStoredBytes) {
  std::string path = dir.File("RAW.DBF");
  EXPECT_OK(CreatePeople(path, 5)->Close());
  auto t = OpenRead(path);
  ASSERT_TRUE(t);
  const size_t rl = static_cast<size_t>(t->record_length());
  // Room for three whole records, deletion marks included. The question marks make bytes that were
  // left unfilled stand out in the comparison.
  std::string raw(3 * rl, '?');
  ASSERT_TRUE(t->ReadRecordsAt(2, 3, raw.data()).ok());
  EXPECT_EQ(t->RecNo(), 0u);  // no record was made current
  for (uint32_t r = 2; r <= 4; ++r) {
    ASSERT_TRUE(t->Go(r).ok());
    // The run began at record 2, so record r lies (r - 2) record lengths into the buffer; record 4
    // starts at 2 * 31 = 62.
    const std::string_view record(raw.data() + (r - 2) * rl, rl);
    EXPECT_EQ(record, t->RecordBytes());
    Value a, b;
    for (int f = 0; f < t->FieldCount(); ++f) {
      // Decodes from the caller's bytes, while ReadField decodes from the current record. Both
      // must agree for each field type of the table.
      t->ReadFieldOf(record, f, &a);
      t->ReadField(f, &b);
      EXPECT_TRUE(a == b) << r << " " << f;
    }
  }
  // Records 4 to 6 are asked for and five exist, so the whole call fails. An empty run starting at
  // 6, one past the end, is accepted.
  EXPECT_FALSE(t->ReadRecordsAt(4, 3, raw.data()).ok());
  EXPECT_FALSE(t->ReadRecordsAt(0, 1, raw.data()).ok());
  EXPECT_TRUE(t->ReadRecordsAt(6, 0, raw.data()).ok());
}

// A header count that does not match the file is left as it was found. Marks and flushes must not
// correct it, because only an operation that changes the number of records has a reason to write
// it.
TEST_F(DbfTest, DeletionMarkAndFlushKeepACountThatDisagreesWithTheFile) {
  std::string path = dir.File("ODD.DBF");
  clock.SetDay(2020, 1, 2);
  EXPECT_OK(CreatePeople(path, 3)->Close());
  std::string before = ReadAll(path);
  before[4] = 100;  // the header claims 100 records; 3 are there
  WriteAll(path, before);
  clock.SetDay(2024, 3, 15);
  auto t = OpenWrite(path);
  ASSERT_TRUE(t);
  // The count is taken from the records the file has room for: 3 and not the claimed 100.
  EXPECT_EQ(t->RecordCount(), 3u);
  ASSERT_TRUE(t->Go(2).ok());
  ASSERT_TRUE(t->SetDeleted(true).ok());
  ASSERT_TRUE(t->Flush().ok());
  ASSERT_TRUE(t->MarkDeletedAt(3).ok());
  ASSERT_TRUE(t->Flush().ok());
  ASSERT_TRUE(t->Close().ok());
  std::string after = ReadAll(path);
  ASSERT_EQ(before.size(), after.size());
  size_t mark = static_cast<size_t>(t->header_length() + t->record_length());
  std::vector<size_t> changed;
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] != after[i]) changed.push_back(i);
  }
  // The two marks lie at 192 and 192 + 31 = 223. Byte 4 is not in the list, so the claimed 100 is
  // still in the header after both flushes and the close.
  EXPECT_EQ(changed,
            (std::vector<size_t>{1, 2, 3, mark, mark + static_cast<size_t>(t->record_length())}));
}

// Tries the calls that change a table and expects the read-only status from each, then checks that
// the file stayed the same to the byte.
TEST_F(DbfTest, ReadOnlyTableIsNeverWritten) {
  std::string path = dir.File("RO.DBF");
  EXPECT_OK(CreatePeople(path, 2)->Close());
  std::string before = ReadAll(path);
  // A later day, so that a header date written by mistake would show in the final comparison.
  clock.SetDay(2030, 1, 1);
  {
    auto t = OpenRead(path);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->Go(1).ok());
    EXPECT_EQ(t->PutField(0, Value::Text("X")).code(), StatusCode::kReadOnly);
    EXPECT_EQ(t->SetDeleted(true).code(), StatusCode::kReadOnly);
    EXPECT_EQ(t->AppendBlank().code(), StatusCode::kReadOnly);
    EXPECT_EQ(t->Zap().code(), StatusCode::kReadOnly);
    EXPECT_EQ(t->Pack().code(), StatusCode::kReadOnly);
    // Flushing a read-only table succeeds because there is nothing to write. The block ends after
    // this, so the destructor has run too before the file is read again.
    EXPECT_TRUE(t->Flush().ok());
  }
  EXPECT_EQ(ReadAll(path), before);
}

// Marks 1, 3 and 4 of five, so that records 2 and 5 must both move forward, to places 1 and 2.
TEST_F(DbfTest, PackKeepsUnmarkedRecordsInOrder) {
  std::string path = dir.File("PK.DBF");
  auto t = CreatePeople(path, 5);
  for (uint32_t r : {1u, 3u, 4u}) {
    ASSERT_TRUE(t->Go(r).ok());
    ASSERT_TRUE(t->SetDeleted(true).ok());
  }
  ASSERT_TRUE(t->Pack().ok());
  EXPECT_EQ(t->RecordCount(), 2u);
  ASSERT_TRUE(t->Go(1).ok());
  EXPECT_EQ(t->GetField(0).text(), "NAME2       ");
  ASSERT_TRUE(t->Go(2).ok());
  EXPECT_EQ(t->GetField(0).text(), "NAME5       ");
  ASSERT_TRUE(t->Close().ok());
  std::string b = ReadAll(path);
  // The file has to shrink to 161 + 2 * 31 + 1 = 224 bytes, with the end mark right behind the
  // last kept record and the new count in the header.
  EXPECT_EQ(b.size(), static_cast<size_t>(t->header_length() + 2 * t->record_length() + 1));
  EXPECT_EQ(b.back(), 0x1A);
  EXPECT_EQ(static_cast<uint8_t>(b[4]), 2);
}

// Appends after the zap to show that the emptied table is still usable and that the new record
// goes in as number 1. The file then has 161 + 31 + 1 = 193 bytes, with nothing of the four old
// records behind them.
TEST_F(DbfTest, ZapLeavesHeaderAndEndMark) {
  std::string path = dir.File("Z.DBF");
  auto t = CreatePeople(path, 4);
  ASSERT_TRUE(t->Zap().ok());
  EXPECT_EQ(t->RecordCount(), 0u);
  ASSERT_TRUE(t->AppendBlank().ok());
  ASSERT_TRUE(t->PutField(0, Value::Text("AFTER")).ok());
  ASSERT_TRUE(t->Close().ok());
  std::string b = ReadAll(path);
  EXPECT_EQ(b.size(), static_cast<size_t>(t->header_length() + t->record_length() + 1));
  EXPECT_EQ(b.back(), 0x1A);
  auto r = OpenRead(path);
  ASSERT_TRUE(r && r->Go(1).ok());
  EXPECT_EQ(r->GetField(0).text(), "AFTER       ");
}

// A changed field stays in memory, with dirty() true, until the table moves to another record or
// goes away. Record 1 takes the first path and record 2 the second; neither is flushed by hand.
TEST_F(DbfTest, UnwrittenChangeIsWrittenOnMoveAndClose) {
  std::string path = dir.File("W.DBF");
  auto t = CreatePeople(path, 2);
  ASSERT_TRUE(t->Go(1).ok());
  ASSERT_TRUE(t->PutField(0, Value::Text("CHANGED")).ok());
  EXPECT_TRUE(t->dirty());
  ASSERT_TRUE(t->Go(2).ok());
  EXPECT_FALSE(t->dirty());
  ASSERT_TRUE(t->PutField(0, Value::Text("TWO")).ok());
  t.reset();  // the destructor writes it
  auto r = OpenRead(path);
  ASSERT_TRUE(r->Go(1).ok());
  EXPECT_EQ(r->GetField(0).text(), "CHANGED     ");
  ASSERT_TRUE(r->Go(2).ok());
  EXPECT_EQ(r->GetField(0).text(), "TWO         ");
}

// Two table objects on the same file, one writing and one sharing it for reading. The reader
// follows changed contents when it goes to a record again, but it learns of a new record only
// through Refresh.
TEST_F(DbfTest, SharedReaderSeesAnotherWriter) {
  std::string path = dir.File("S.DBF");
  auto writer = CreatePeople(path, 2);
  std::unique_ptr<DbfTable> reader;
  DbfOpenOptions o;
  o.access = DbfAccess::kReadOnly;
  o.shared = true;
  ASSERT_TRUE(DbfTable::Open(env, path, o, &reader).ok());
  ASSERT_TRUE(reader->Go(1).ok());
  ASSERT_TRUE(writer->Go(1).ok());
  ASSERT_TRUE(writer->PutField(0, Value::Text("NEW")).ok());
  // The append leaves record 1, which puts its pending change into the file; no Flush is needed
  // for the reader to see it.
  ASSERT_TRUE(writer->AppendBlank().ok());
  ASSERT_TRUE(reader->Go(1).ok());
  EXPECT_EQ(reader->GetField(0).text(), "NEW         ");
  // The file already holds three records here, but the reader keeps the count it last took until
  // it is refreshed.
  EXPECT_EQ(reader->RecordCount(), 2u);
  ASSERT_TRUE(reader->Refresh().ok());
  EXPECT_EQ(reader->RecordCount(), 3u);
}

// 4000 is 0x0FA0 and does not fit the one length byte, so 0xA0 goes there and 0x0F into the
// decimals byte. A reader that took the length byte alone would see a field of 160.
TEST_F(DbfTest, WideTextFieldWithItsLengthHighByteInTheDecimalsRoundTrips) {
  std::string path = dir.File("WIDE.DBF");
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(
      DbfTable::Create(env, path, {{"SCREEN", 'C', 4000, 0}, {"N", 'N', 3, 0}}, false, &t).ok());
  std::string image(4000, '\0');
  // Runs through all byte values, NUL and 0x1A included, so the text has to be handled by its
  // length and not up to some ending character.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i % 256);
  ASSERT_TRUE(t->AppendBlank().ok());
  ASSERT_TRUE(t->PutField(0, Value::Text(image)).ok());
  ASSERT_TRUE(t->PutField(1, Value::Number(7)).ok());
  ASSERT_TRUE(t->Close().ok());
  auto r = OpenRead(path);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->field(0).length, 4000);
  // 1 + 4000 + 3: the deletion mark and both fields. If the length were read wrong, the number
  // behind the wide field would be taken from the wrong place too.
  EXPECT_EQ(r->record_length(), 4004);
  ASSERT_TRUE(r->Go(1).ok());
  EXPECT_EQ(r->GetField(0).text(), image);
  EXPECT_EQ(r->GetField(1).number(), 7.0);
}

// Reads the same field of two records into one Value, the way a loop over a table does. The second
// text must replace the first inside the existing buffer.
TEST_F(DbfTest, ReadFieldReusesTheValue) {
  auto t = CreatePeople(dir.File("P.DBF"), 2);
  Value v;
  ASSERT_TRUE(t->Go(1).ok());
  t->ReadField(0, &v);
  const char* data = v.text().data();
  ASSERT_TRUE(t->Go(2).ok());
  t->ReadField(0, &v);
  EXPECT_EQ(v.text(), "NAME2       ");
  EXPECT_EQ(v.text().data(), data);  // same buffer, no new allocation
}

// Counts the syncs a table asks for.
class SyncLog : public ForwardingHost {
 public:
  using ForwardingHost::ForwardingHost;
  // Counts the request before passing it on, so a sync that fails is counted as well.
  Status Sync(int fd) override {
    ++syncs_;
    return ForwardingHost::Sync(fd);
  }
  int total() const { return syncs_; }

 private:
  int syncs_ = 0;
};

// Flush syncs a file the table changed since its last sync (or since it
// was opened), and no other: a table only read, or flushed twice, costs
// no sync the second time; every kind of write makes the next one sync.
TEST_F(DbfTest, FlushSyncsOnlyFilesChangedSinceTheLastSync) {
  SyncLog log(DiskHost());
  const DbEnv logged{&log, &clock};
  const std::string path = dir.File("SYNC.DBF");
  // Created through the ordinary host, so the syncs of building the table are not in the log and
  // its count starts at 0.
  EXPECT_OK(CreatePeople(path, 3)->Close());
  std::unique_ptr<DbfTable> t;
  ASSERT_OK(DbfTable::Open(logged, path, DbfOpenOptions{}, &t));
  ASSERT_OK(t->Go(2));
  EXPECT_OK(t->Flush());  // opened and read: nothing to sync
  EXPECT_EQ(log.total(), 0);
  // The writes run in this order on one open table. The field goes into record 2, which is
  // current; the mark goes to record 3 by number; the append adds record 4 and makes it current.
  const std::vector<std::pair<const char*, std::function<Status()>>> writes = {
      {"field", [&] { return t->PutField(0, Value::Text("CHANGED")); }},
      {"mark", [&] { return t->MarkDeletedAt(3); }},
      {"append", [&] { return t->AppendBlank(); }},
  };
  for (const auto& [name, write] : writes) {
    SCOPED_TRACE(name);
    const int before = log.total();
    EXPECT_OK(write());
    EXPECT_OK(t->Flush());
    // Exactly one sync for a flush, however many separate writes it had to make. The flush right
    // after it adds none, since nothing changed in between.
    EXPECT_EQ(log.total(), before + 1);
    EXPECT_OK(t->Flush());  // nothing since
    EXPECT_EQ(log.total(), before + 1);
  }
  EXPECT_OK(t->Close());
}

// The way the table is finished decides what comes after the date: Flush syncs it too, while Close
// writes it and leaves it unsynced.
struct DueDateCase {
  const char* name;
  std::function<Status(DbfTable&)> end;  // how the table is left
  bool date_synced;                      // a sync follows the date
};

// Builds its table with the DbfTest helpers and reopens it on a host that records writes and syncs
// in their order.
class MarksBeforeDateTest : public DbfTest, public ::testing::WithParamInterface<DueDateCase> {};

// Marks set by record number reach the disk before the last-update date
// that tells of them: the date is not written with the marks but when the
// table is flushed or closed, after a sync of the marks.
TEST_P(MarksBeforeDateTest, DateWaitsForTheMarksToBeSynced) {
  IoOrderHost log(DiskHost());
  const DbEnv logged{&log, &clock};
  const std::string path = dir.File("ORDER.DBF");
  EXPECT_OK(CreatePeople(path, 4)->Close());
  clock.SetDay(2026, 7, 9);  // a later day than the table's
  std::unique_ptr<DbfTable> t;
  ASSERT_OK(DbfTable::Open(logged, path, DbfOpenOptions{}, &t));
  // Drops what was logged while the table was opened, so the list below begins with the first
  // mark.
  log.Clear();
  ASSERT_OK(t->MarkDeletedAt(2));
  ASSERT_OK(t->MarkDeletedAt(4));
  ASSERT_OK(GetParam().end(*t));
  EXPECT_OK(t->Close());  // after Close, a second Close does nothing

  std::vector<std::string> seen;
  // Turns the log into words by the shape of the writes: three bytes at offset 1 are the header
  // date and a single byte is a deletion mark. What fits neither becomes "other" and makes the
  // comparison fail.
  for (const IoOrderHost::Event& e : log.events()) {
    if (e.kind == IoOrderHost::Kind::kSync)
      seen.push_back("sync");
    else if (e.kind == IoOrderHost::Kind::kWrite && e.offset == 1 && e.size == 3)
      seen.push_back("date");
    else if (e.kind == IoOrderHost::Kind::kWrite && e.size == 1)
      seen.push_back("mark");
    else
      seen.push_back("other");
  }
  // Syncing between marks and date keeps the date from reaching the disk ahead of them if the
  // machine stops midway. The second Close above must add nothing to this list.
  std::vector<std::string> want = {"mark", "mark", "sync", "date"};
  if (GetParam().date_synced) want.push_back("sync");
  EXPECT_EQ(seen, want);
  // The file holds the new day.
  const std::string bytes = ReadAll(path);
  ASSERT_GT(bytes.size(), 3u);
  // Year 126 (2026 less 1900) is 0x7E, then month 7 and day 9. No byte is zero, so this literal
  // needs no explicit length.
  EXPECT_EQ(bytes.substr(1, 3), std::string("\x7E\x07\x09"));
}

INSTANTIATE_TEST_SUITE_P(
    Ends, MarksBeforeDateTest,
    ::testing::Values(DueDateCase{"Flush", [](DbfTable& t) { return t.Flush(); }, true},
                      DueDateCase{"Close", [](DbfTable& t) { return t.Close(); }, false}),
    [](const ::testing::TestParamInfo<DueDateCase>& info) { return std::string(info.param.name); });

// --- Memo fields -------------------------------------------------------------

class MemoTest : public DbfTest {
 protected:
  // The memo field takes ten bytes in the record, which hold the number of a block in the memo
  // file as text. The text itself is stored in that second file.
  std::unique_ptr<DbfTable> CreateMemoTable(const std::string& path) {
    std::unique_ptr<DbfTable> t;
    Status s = DbfTable::Create(env, path, {{"ID", 'N', 3, 0}, {"NOTE", 'M', 10, 0}}, false, &t);
    EXPECT_TRUE(s.ok()) << s.message();
    return t;
  }
};

// The long text has 10 * 8 + 90 * 9 + 200 * 10 = 2890 bytes, more than five blocks of 512. The
// second memo must therefore start behind several blocks and still be found through its own
// record.
TEST_F(MemoTest, MemoTextRoundTripsAcrossBlocks) {
  std::string path = dir.File("MEMO.DBF");
  auto t = CreateMemoTable(path);
  EXPECT_EQ(t->version(), 0x83);
  std::string long_text;
  for (int i = 0; i < 300; ++i) long_text += "line " + std::to_string(i) + "\r\n";
  ASSERT_TRUE(t->AppendBlank().ok());
  ASSERT_TRUE(t->PutField(1, Value::Text(long_text)).ok());
  ASSERT_TRUE(t->AppendBlank().ok());
  ASSERT_TRUE(t->PutField(1, Value::Text("short")).ok());
  ASSERT_TRUE(t->AppendBlank().ok());  // no memo
  ASSERT_TRUE(t->Close().ok());
  std::string dbt = ReadAll(dir.File("MEMO.DBT"));
  ASSERT_GE(dbt.size(), 1024u);
  EXPECT_EQ(dbt.size() % 512, 0u);
  // Block 0 is the memo file's header, so the first text starts at byte 512. The file is filled up
  // to whole blocks, which the remainder check above confirms.
  EXPECT_EQ(dbt.substr(512, 6), "line 0");
  auto r = OpenRead(path);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->memo_missing());
  ASSERT_TRUE(r->Go(1).ok());
  EXPECT_EQ(r->GetField(1).text(), long_text);
  ASSERT_TRUE(r->Go(2).ok());
  EXPECT_EQ(r->GetField(1).text(), "short");
  ASSERT_TRUE(r->Go(3).ok());
  EXPECT_EQ(r->GetField(1).text(), "");
}

// Stores 2000 pairs of character and attribute. Half of the attributes are 0x1A, but 0xC4 stands
// between any two of them, so the double end mark does not occur. The last pair has the odd i 1999
// and ends in 0x1F, so the text does not finish on a 0x1A either.
TEST_F(MemoTest, ScreenImageOfFourThousandBytesRoundTrips) {
  std::string path = dir.File("SCR.DBF");
  auto t = CreateMemoTable(path);
  std::string image;
  for (int i = 0; i < 2000; ++i) {
    image.push_back(static_cast<char>(0xC4));
    image.push_back(static_cast<char>(i % 2 ? 0x1F : 0x1A));  // a single 0x1A is allowed
  }
  ASSERT_TRUE(t->AppendBlank().ok());
  ASSERT_TRUE(t->PutField(1, Value::Text(image)).ok());
  ASSERT_TRUE(t->Close().ok());
  auto r = OpenRead(path);
  ASSERT_TRUE(r->Go(1).ok());
  EXPECT_EQ(r->GetField(1).text(), image);
}

// Two 0x1A bytes in a row end a memo in the file, so a text holding them would come back cut off.
// A single one at the very end is refused too, because it would join with the mark written behind
// it.
TEST_F(MemoTest, TextHoldingTheEndMarkIsRefused) {
  auto t = CreateMemoTable(dir.File("M.DBF"));
  ASSERT_TRUE(t->AppendBlank().ok());
  // The literal is in two parts because c and d are hex digits: written together, they would be
  // taken into the escape before them.
  EXPECT_EQ(t->PutField(1, Value::Text("ab\x1A\x1A"
                                       "cd"))
                .code(),
            StatusCode::kInvalid);
  EXPECT_EQ(t->PutField(1, Value::Text("ab\x1A")).code(), StatusCode::kInvalid);
  EXPECT_EQ(t->GetField(1).text(), "");
}

// A table whose memo file is gone still opens, even for writing, with a warning that names the
// file. Its other fields read normally, memos read as empty, and a new memo is refused.
TEST_F(MemoTest, MissingMemoFileOpensWithWarning) {
  std::string path = dir.File("NOMEMO.DBF");
  auto t = CreateMemoTable(path);
  ASSERT_TRUE(t->AppendBlank().ok());
  ASSERT_TRUE(t->PutField(0, Value::Number(5)).ok());
  ASSERT_TRUE(t->PutField(1, Value::Text("gone")).ok());
  ASSERT_TRUE(t->Close().ok());
  std::filesystem::remove(dir.File("NOMEMO.DBT"));
  std::string before = ReadAll(path);
  auto r = OpenWrite(path);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->memo_missing());
  EXPECT_NE(r->warning().find("NOMEMO.DBT"), std::string::npos);
  ASSERT_TRUE(r->Go(1).ok());
  EXPECT_EQ(r->GetField(0).number(), 5.0);
  EXPECT_EQ(r->GetField(1).text(), "");
  EXPECT_FALSE(r->PutField(1, Value::Text("x")).ok());
  r.reset();
  // Neither the open, the refused memo nor the destructor may touch the table. The old block
  // numbers stay in the records, and so does the date.
  EXPECT_EQ(ReadAll(path), before);
}

TEST_F(MemoTest, MemoPointerOutsideTheFileReadsEmpty) {
  std::string path = dir.File("BADPTR.DBF");
  auto t = CreateMemoTable(path);
  ASSERT_TRUE(t->AppendBlank().ok());
  ASSERT_TRUE(t->Close().ok());
  std::string b = ReadAll(path);
  // 32 + 2 * 32 + 1 = 97. The memo pointer starts 4 bytes further on, behind the deletion mark and
  // the three digits of ID. Block 999999 would begin near byte 512 million, far past the end of
  // this memo file.
  size_t header = 32 + 2 * 32 + 1;
  b.replace(header + 4, 10, "    999999");
  WriteAll(path, b);
  auto r = OpenRead(path);
  ASSERT_TRUE(r->Go(1).ok());
  EXPECT_EQ(r->GetField(1).text(), "");
}

// The memo file's extension takes its letter case from the table's. It replaces what follows the
// last dot of the file name; the dot in the directory "/a.x" must not count, and a name without an
// extension gets .DBT added.
TEST(MemoPathTest, FollowsTheExtensionCase) {
  EXPECT_EQ(MemoPathFor("/a/B.DBF"), "/a/B.DBT");
  EXPECT_EQ(MemoPathFor("/a/b.dbf"), "/a/b.dbt");
  EXPECT_EQ(MemoPathFor("/a.x/TWIN6B.DAT"), "/a.x/TWIN6B.DBT");
  EXPECT_EQ(MemoPathFor("/a.x/noext"), "/a.x/noext.DBT");
}

// --- Damaged and foreign files ---------------------------------------------------

// A good two-field, three-record table as bytes, and what to do to it.
struct BadCase {
  const char* name;
  // Edits the bytes of the good table in place before they are written back, so a case names just
  // what differs from a sound file.
  std::function<void(std::string&)> damage;
  StatusCode code;       // kOk: it opens
  // Whole records that are in the file, limited by the count in the header. A claimed 100 reads as
  // 3 and a claimed 2 as 2. The file cut to 97 + 8 + 5 = 110 bytes holds one whole record, and the
  // 5 bytes behind it are ignored.
  uint32_t records = 0;  // when it opens: records read
};

class BadTableTest : public ::testing::TestWithParam<BadCase>, protected DbEnvHolder {};

// Two fields, A at descriptor offset 32 and B at 64, give 97 header bytes and records of 8; with
// the end mark that is 97 + 3 * 8 + 1 = 122 bytes. The damage functions count on these offsets, so
// a change to the fields here shifts them. B is left blank, and an existing file at the path is
// replaced.
std::string GoodTable(const DbEnv& env, const std::string& path) {
  std::unique_ptr<DbfTable> t;
  EXPECT_TRUE(DbfTable::Create(env, path, {{"A", 'C', 4, 0}, {"B", 'N', 3, 0}}, true, &t).ok());
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(t->AppendBlank().ok());
    EXPECT_TRUE(t->PutField(0, Value::Text(Numbered("R", i + 1))).ok());
  }
  EXPECT_TRUE(t->Close().ok());
  return ReadAll(path);
}

// Tells whether the table layer accepts the file. The table opened for the test is closed again on
// return.
bool OpensAsTable(const DbEnv& env, const std::string& path) {
  std::unique_ptr<DbfTable> t;
  DbfOpenOptions o;
  o.access = DbfAccess::kReadOnly;
  return DbfTable::Open(env, path, o, &t).ok();
}

TEST_P(BadTableTest, RefusesOrReadsOnlyWhatIsThere) {
  const BadCase& c = GetParam();
  std::string path = dir.File("BAD.DBF");
  std::string bytes = GoodTable(env, path);
  c.damage(bytes);
  WriteAll(path, bytes);
  // Both kinds of access must judge the file alike. Read-write is the stricter test of the byte
  // comparison below, since that table would be allowed to write.
  for (DbfAccess access : {DbfAccess::kReadOnly, DbfAccess::kReadWrite}) {
    std::unique_ptr<DbfTable> t;
    DbfOpenOptions o;
    o.access = access;
    Status s = DbfTable::Open(env, path, o, &t);
    EXPECT_EQ(s.code(), c.code) << s.message();
    if (c.code == StatusCode::kOk) {
      ASSERT_TRUE(t);
      EXPECT_EQ(t->RecordCount(), c.records);
      // Goes one past the count on purpose, so the blank position at the end is read as well. The
      // field values are thrown away; what matters is that reading them works on the damaged
      // structure.
      for (uint32_t r = 1; r <= t->RecordCount() + 1; ++r) {
        EXPECT_TRUE(t->Go(r).ok());
        for (int f = 0; f < t->FieldCount(); ++f) (void)t->GetField(f);
      }
    } else {
      EXPECT_FALSE(t);
      EXPECT_FALSE(s.message().empty());
    }
    // The table must be gone before the file is compared, because its destructor could still
    // write.
    t.reset();
    EXPECT_EQ(ReadAll(path), bytes) << "the file was written";
  }
}

// Stores a value from 0 to 65535 low byte first, as the header does: 5000 is 0x1388 and becomes
// 0x88, 0x13.
void SetU16(std::string& b, size_t at, int v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

// The good table: header 97 bytes (32 + 2 * 32 + 1), records of 8 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadTableTest,
    ::testing::Values(
        BadCase{"Intact", [](std::string&) {}, StatusCode::kOk, 3},
        BadCase{"EmptyFile", [](std::string& b) { b.clear(); }, StatusCode::kNotTable},
        BadCase{"PlainText",
                [](std::string& b) { b = "NAME,CITY\nSMITH,LEEDS\n" + std::string(80, 'x'); },
                StatusCode::kNotTable},
        BadCase{"LaterVersionByte", [](std::string& b) { b[0] = 0x30; }, StatusCode::kNotTable},
        BadCase{"TruncatedInHeader", [](std::string& b) { b.resize(60); }, StatusCode::kNotTable},
        BadCase{"TruncatedInRecords", [](std::string& b) { b.resize(97 + 8 + 5); }, StatusCode::kOk,
                1},
        BadCase{"CountLargerThanFile", [](std::string& b) { b[4] = 100; }, StatusCode::kOk, 3},
        BadCase{"CountSmallerThanFile", [](std::string& b) { b[4] = 2; }, StatusCode::kOk, 2},
        BadCase{"CountHuge", [](std::string& b) { b[7] = '\x7F'; }, StatusCode::kOk, 3},
        BadCase{"DescriptorPastHeader", [](std::string& b) { SetU16(b, 8, 70); },
                StatusCode::kNotTable},
        BadCase{"NoHeaderEndMark", [](std::string& b) { b[96] = 'X'; }, StatusCode::kNotTable},
        BadCase{"HeaderLengthPastFile", [](std::string& b) { SetU16(b, 8, 5000); },
                StatusCode::kNotTable},
        BadCase{"FieldsPastRecordLength", [](std::string& b) { b[64 + 16] = 100; },
                StatusCode::kNotTable},
        BadCase{"ZeroRecordLength", [](std::string& b) { SetU16(b, 10, 0); },
                StatusCode::kNotTable},
        BadCase{"NoFields", [](std::string& b) { b[32] = 0x0D; }, StatusCode::kNotTable},
        BadCase{"ZeroLengthField", [](std::string& b) { b[64 + 16] = 0; }, StatusCode::kOk, 3},
        BadCase{"TextDecimalsThatDoNotFit", [](std::string& b) { b[32 + 17] = 2; }, StatusCode::kOk,
                3},
        BadCase{"UnknownFieldType", [](std::string& b) { b[32 + 11] = 'Q'; }, StatusCode::kOk, 3}),
    [](const ::testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

// Whether a file holds a table, as the guards of the files the program
// writes for the user ask it: every table this layer opens counts, also one
// whose header carries no date of last update, while a text file does not,
// even one that starts with a byte of the dBase family.
struct HoldsCase {
  const char* name;
  std::function<void(std::string&)> change;
  // Whether the changed file still counts as a table.
  bool table;
};

class HoldsDbaseTableTest : public ::testing::TestWithParam<HoldsCase>, protected DbEnvHolder {};

TEST_P(HoldsDbaseTableTest, AgreesWithWhatOpensAsATable) {
  const HoldsCase& c = GetParam();
  std::string path = dir.File("T.DBF");
  std::string bytes = GoodTable(env, path);
  c.change(bytes);
  WriteAll(path, bytes);
  // Where a table is expected, the file must also open. This ties the quick check to what the
  // table layer accepts; for the text files just the quick check is asked.
  if (c.table) {
    EXPECT_TRUE(OpensAsTable(env, path));
  }
  EXPECT_EQ(HoldsDbaseTable(*env.host, path), c.table);
}

// The text starting with "0" has 0x30 as its first byte. Its ninth and tenth bytes, a comma and a
// blank, read as a header length of 0x202C, or 8236. The 9000 letters behind it make the file
// longer than that, so the claimed length alone does not give it away as text.
INSTANTIATE_TEST_SUITE_P(
    Cases, HoldsDbaseTableTest,
    ::testing::Values(
        HoldsCase{"Intact", [](std::string&) {}, true},
        HoldsCase{"NoDateOfLastUpdate", [](std::string& b) { b[1] = b[2] = b[3] = 0; }, true},
        HoldsCase{"PlainText",
                  [](std::string& b) { b = "NAME,CITY\nSMITH,LEEDS\n" + std::string(80, 'x'); },
                  false},
        HoldsCase{"TextStartingWithADigitOfTheFamily",
                  [](std::string& b) { b = "0 apples, 1 pear\n" + std::string(9000, 'x'); },
                  false}),
    [](const ::testing::TestParamInfo<HoldsCase>& i) { return std::string(i.param.name); });

TEST_F(DbfTest, ZeroLengthFieldReadsEmptyAndKeepsTheOthers) {
  std::string path = dir.File("ZL.DBF");
  std::string b = GoodTable(env, path);
  b[32 + 16] = 0;  // field A has length 0; B follows at offset 1
  WriteAll(path, b);
  auto t = OpenRead(path);
  ASSERT_TRUE(t);
  ASSERT_TRUE(t->Go(1).ok());
  EXPECT_EQ(t->field(0).length, 0);
  EXPECT_EQ(t->GetField(0), Value::Text(""));
  // Offset 1 is right behind the deletion mark: a field without length takes no room, so the next
  // one begins where it began.
  EXPECT_EQ(t->field(1).offset, 1);
}

// Permission to overwrite does not reach a table that is still open. The second Create must fail
// before it touches the file, and it succeeds once the holder is gone.
TEST_F(DbfTest, OverwriteOfATableInUseIsRefused) {
  std::string path = dir.File("INUSE.DBF");
  auto holder = CreatePeople(path, 2);
  std::string before = ReadAll(path);
  std::unique_ptr<DbfTable> t;
  EXPECT_EQ(DbfTable::Create(env, path, {{"A", 'C', 5, 0}}, true, &t).code(), StatusCode::kLocked);
  EXPECT_EQ(ReadAll(path), before);
  holder.reset();
  ASSERT_TRUE(DbfTable::Create(env, path, {{"A", 'C', 5, 0}}, true, &t).ok());
  EXPECT_EQ(t->RecordCount(), 0u);
  EXPECT_EQ(t->FieldCount(), 1);
}

// A missing file has its own status, apart from the one for a file that is there but is no table.
TEST_F(DbfTest, MissingFileIsNotFound) {
  Status s;
  EXPECT_FALSE(OpenRead(dir.File("NONE.DBF"), &s));
  EXPECT_EQ(s.code(), StatusCode::kNotFound);
}

// In turn: no fields, a name of 12 characters where dBase allows 10, two names that differ only in
// case, four decimals in a width of 5, which leaves no column for a digit before the point, and an
// unknown type. The structure is checked before a file is made, so nothing exists afterwards.
TEST_F(DbfTest, CreateRefusesBadStructures) {
  std::unique_ptr<DbfTable> t;
  std::string path = dir.File("C.DBF");
  EXPECT_FALSE(DbfTable::Create(env, path, {}, false, &t).ok());
  EXPECT_FALSE(DbfTable::Create(env, path, {{"TOOLONGNAME1", 'C', 5, 0}}, false, &t).ok());
  EXPECT_FALSE(DbfTable::Create(env, path, {{"A", 'C', 5, 0}, {"a", 'N', 3, 0}}, false, &t).ok());
  EXPECT_FALSE(DbfTable::Create(env, path, {{"A", 'N', 5, 4}}, false, &t).ok());
  EXPECT_FALSE(DbfTable::Create(env, path, {{"A", 'X', 5, 0}}, false, &t).ok());
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_TRUE(DbfTable::Create(env, path, {{"A", 'C', 5, 0}}, false, &t).ok());
  t.reset();
  // The structure is good and the table is closed, so what is refused here is replacing an
  // existing file without the overwrite flag.
  EXPECT_EQ(DbfTable::Create(env, path, {{"A", 'C', 5, 0}}, false, &t).code(),
            StatusCode::kInvalid);
}

// --- Failures of the host ----------------------------------------------------------

class HostFailureTest : public DbfTest {
 protected:
  // The second environment differs from env just in its host. Tests open the table under test
  // through faulty, while setup goes through env and is not disturbed by the failures set up here.
  HostFailureTest() : faults(DiskHost()) { faulty = DbEnv{&faults, &clock}; }

  // The records of a table as text, read through the real host.
  std::vector<std::string> Records(const std::string& path) {
    // The list stays empty if the table does not open. Each string begins with the deletion mark,
    // so field bytes start at index 1.
    std::vector<std::string> out;
    auto t = OpenRead(path);
    if (!t) return out;
    for (uint32_t r = 1; r <= t->RecordCount(); ++r) {
      EXPECT_TRUE(t->Go(r).ok());
      out.emplace_back(t->RecordBytes());
    }
    return out;
  }

  FaultHost faults;
  DbEnv faulty;
};

// A failed append must leave neither a counted record nor a damaged file. The failure is placed at
// the start, early in the record, and at 31 bytes, which is a whole record without the end mark
// behind it.
TEST_F(HostFailureTest, FullDiskDuringAppendKeepsTheTable) {
  std::string path = dir.File("FULL.DBF");
  EXPECT_OK(CreatePeople(path, 3)->Close());
  std::vector<std::string> before = Records(path);
  for (int64_t budget : {0, 3, 31}) {
    SCOPED_TRACE(budget);
    std::unique_ptr<DbfTable> t;
    ASSERT_TRUE(DbfTable::Open(faulty, path, DbfOpenOptions{}, &t).ok());
    faults.FailWritesAfter(budget);
    Status s = t->AppendBlank();
    EXPECT_EQ(s.code(), StatusCode::kIoError);
    EXPECT_NE(s.message().find("FULL.DBF"), std::string::npos) << s.message();
    EXPECT_EQ(t->RecordCount(), 3u);
    // Lifts the failure before the table goes, so that closing it can put the file in order; the
    // records are then compared with those from before.
    faults.FailWritesAfter(-1);
    t.reset();
    EXPECT_EQ(Records(path), before);
  }
  // Once there is room again the append works and the file ends as it should.
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::Open(faulty, path, DbfOpenOptions{}, &t).ok());
  ASSERT_TRUE(t->AppendBlank().ok());
  t.reset();
  EXPECT_EQ(Records(path).size(), 4u);
  EXPECT_EQ(ReadAll(path).back(), 0x1A);
}

// Going to record 2 first has to write the changed record 1. When that write fails, the move is
// given up and the change stays in memory, so the later Flush can still store it.
TEST_F(HostFailureTest, FailedRecordWriteKeepsTheChangeForARetry) {
  std::string path = dir.File("W.DBF");
  EXPECT_OK(CreatePeople(path, 2)->Close());
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::Open(faulty, path, DbfOpenOptions{}, &t).ok());
  ASSERT_TRUE(t->Go(1).ok());
  ASSERT_TRUE(t->PutField(0, Value::Text("KEPT")).ok());
  faults.FailWritesAfter(0, EIO);
  EXPECT_EQ(t->Go(2).code(), StatusCode::kIoError);
  EXPECT_EQ(t->RecNo(), 1u);  // it did not move
  EXPECT_TRUE(t->dirty());
  faults.FailWritesAfter(-1);
  ASSERT_TRUE(t->Flush().ok());
  t.reset();
  EXPECT_EQ(Records(path)[0].substr(1, 4), "KEPT");
}

// A creation that breaks off midway must remove what it had begun. For a table with a memo field
// that means two files, and neither may be left.
TEST_F(HostFailureTest, FailedCreateLeavesNoFile) {
  faults.FailWritesAfter(10);
  std::unique_ptr<DbfTable> t;
  std::string path = dir.File("NEW.DBF");
  EXPECT_EQ(DbfTable::Create(faulty, path, PeopleFields(), false, &t).code(), StatusCode::kIoError);
  EXPECT_FALSE(t);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(
      DbfTable::Create(faulty, dir.File("NEWM.DBF"), {{"NOTE", 'M', 10, 0}}, false, &t).code(),
      StatusCode::kIoError);
  EXPECT_FALSE(std::filesystem::exists(dir.File("NEWM.DBF")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("NEWM.DBT")));
}

// The new text needs 2000 bytes and the writes give out after 100. The record must go on pointing
// at the old memo, so its text stays readable both after the failure and until a later write
// succeeds.
TEST_F(HostFailureTest, FullDiskDuringMemoWriteKeepsTheOldMemo) {
  std::string path = dir.File("M.DBF");
  {
    std::unique_ptr<DbfTable> t;
    ASSERT_TRUE(DbfTable::Create(env, path, {{"NOTE", 'M', 10, 0}}, false, &t).ok());
    ASSERT_TRUE(t->AppendBlank().ok());
    ASSERT_TRUE(t->PutField(0, Value::Text("old text")).ok());
  }
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::Open(faulty, path, DbfOpenOptions{}, &t).ok());
  ASSERT_TRUE(t->Go(1).ok());
  faults.FailWritesAfter(100);
  EXPECT_EQ(t->PutField(0, Value::Text(std::string(2000, 'n'))).code(), StatusCode::kIoError);
  EXPECT_EQ(t->GetField(0).text(), "old text");
  faults.FailWritesAfter(-1);
  ASSERT_TRUE(t->PutField(0, Value::Text("new text")).ok());
  t.reset();
  auto r = OpenRead(path);
  ASSERT_TRUE(r->Go(1).ok());
  EXPECT_EQ(r->GetField(0).text(), "new text");
}

// After a failed read the table stands on the blank position past the end, so nothing stale is
// taken for record 1. The same Go works once reading is possible again.
TEST_F(HostFailureTest, FailedReadGivesAnErrorAndABlankRecord) {
  std::string path = dir.File("R.DBF");
  EXPECT_OK(CreatePeople(path, 2)->Close());
  std::unique_ptr<DbfTable> t;
  DbfOpenOptions o;
  o.access = DbfAccess::kReadOnly;
  ASSERT_TRUE(DbfTable::Open(faulty, path, o, &t).ok());
  faults.FailReadsAfter(0);
  EXPECT_EQ(t->Go(1).code(), StatusCode::kIoError);
  EXPECT_TRUE(t->AtPhantom());
  EXPECT_EQ(t->GetField(0).text(), std::string(12, ' '));
  faults.FailReadsAfter(-1);
  ASSERT_TRUE(t->Go(1).ok());
  EXPECT_EQ(t->GetField(0).text(), "NAME1       ");
}

// --- Other dBase tools read what we write, and we read what they write -----------

namespace interop {

using testing::PythonHas;
using testing::RunPython;

class InteropTest : public ::testing::Test, protected DbEnvHolder {
 protected:
  // Two records and a deleted third one, every field type we write. Fields
  // left blank read as null in the python tools.
  void WriteSample(const std::string& path, bool with_float) {
    // Five fields, with the float as an optional sixth at index 5. The order matters because the
    // fields are filled by index below.
    std::vector<DbfFieldSpec> spec = {{"NAME", 'C', 12, 0},
                                      {"BAL", 'N', 9, 2},
                                      {"BIRTH", 'D', 8, 0},
                                      {"ACTIVE", 'L', 1, 0},
                                      {"NOTE", 'M', 10, 0}};
    if (with_float) spec.push_back({"RATE", 'F', 10, 3});
    std::unique_ptr<DbfTable> t;
    ASSERT_TRUE(DbfTable::Create(env, path, spec, false, &t).ok());
    // The note has 10 * 13 + 70 * 14 = 1110 bytes, the length the Python readers must report. It
    // also takes more than two blocks of 512.
    std::string long_note;
    for (int i = 0; i < 80; ++i) long_note += "memo line " + std::to_string(i) + "\r\n";
    ASSERT_TRUE(t->AppendBlank().ok());
    ASSERT_TRUE(t->PutField(0, Value::Text("O'Neil, J.")).ok());
    ASSERT_TRUE(t->PutField(1, Value::Number(-1234.5)).ok());
    ASSERT_TRUE(t->PutField(2, Value::Date(DayFromCivil(1961, 7, 4))).ok());
    ASSERT_TRUE(t->PutField(3, Value::Logical(true)).ok());
    ASSERT_TRUE(t->PutField(4, Value::Text(long_note)).ok());
    if (with_float) {
      ASSERT_TRUE(t->PutField(5, Value::Number(2.125)).ok());
    }
    ASSERT_TRUE(t->AppendBlank().ok());
    ASSERT_TRUE(t->PutField(0, Value::Text("Caf\x82")).ok());  // cp437 e-acute
    ASSERT_TRUE(t->PutField(4, Value::Text("short")).ok());
    ASSERT_TRUE(t->AppendBlank().ok());
    ASSERT_TRUE(t->PutField(0, Value::Text("GONE")).ok());
    ASSERT_TRUE(t->SetDeleted(true).ok());
    ASSERT_TRUE(t->Close().ok());
  }
};

// The test is skipped where the module is not installed. The NOTE value is replaced by its length
// and first 12 characters, so the expected output stays short.
TEST_F(InteropTest, DbfreadReadsOurTables) {
  if (!PythonHas("dbfread")) GTEST_SKIP() << "/usr/bin/python3 has no dbfread";
  WriteSample(dir.File("OURS.DBF"), true);
  int status = 0;
  std::string out = RunPython(dir, R"(
import dbfread
t = dbfread.DBF('OURS.DBF', encoding='cp437', load=True)
print([(f.name, f.type, f.length, f.decimal_count) for f in t.fields])
for r in t.records:
    r['NOTE'] = (len(r['NOTE']), r['NOTE'][:12])
    print(list(r.values()))
for r in t.deleted:
    print('deleted', r['NAME'])
)",
                              &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(
      out,
      "[('NAME', 'C', 12, 0), ('BAL', 'N', 9, 2), ('BIRTH', 'D', 8, 0), ('ACTIVE', 'L', 1, 0), "
      "('NOTE', 'M', 10, 0), ('RATE', 'F', 10, 3)]\n"
      "[\"O'Neil, J.\", -1234.5, datetime.date(1961, 7, 4), True, (1110, 'memo line 0\\r'), "
      "2.125]\n"
      "['Café', None, None, None, (5, 'short'), None]\n"
      "deleted GONE\n");
}

TEST_F(InteropTest, PythonDbfReadsOurTables) {
  if (!PythonHas("dbf")) GTEST_SKIP() << "/usr/bin/python3 has no dbf";
  // Written without the float field. This library walks over deleted records too, so the third one
  // appears in the output with True at its end.
  WriteSample(dir.File("ours.dbf"), false);
  int status = 0;
  std::string out = RunPython(dir, R"(
import dbf
t = dbf.Table('ours.dbf', codepage='cp437')
t.open(dbf.READ_ONLY)
print(t.field_names)
for r in t:
    note = r.note
    print([r.name.rstrip(), r.bal, r.birth, r.active, len(note), note[:5], dbf.is_deleted(r)])
t.close()
)",
                              &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out,
            "['name', 'bal', 'birth', 'active', 'note']\n"
            "[\"O'Neil, J.\", -1234.5, datetime.date(1961, 7, 4), True, 1110, 'memo ', False]\n"
            "['Café', None, None, None, 5, 'short', False]\n"
            "['GONE', None, None, None, 0, '', True]\n");
}

// The other direction: a table written by the Python library, with a long memo, an empty one, an
// empty date and a deleted record.
TEST_F(InteropTest, WeReadTablesOfPythonDbf) {
  if (!PythonHas("dbf")) GTEST_SKIP() << "/usr/bin/python3 has no dbf";
  int status = 0;
  std::string out = RunPython(dir, R"(
import dbf, datetime, os
t = dbf.Table('theirs', 'NAME C(12); BAL N(9,2); BIRTH D; ACTIVE L; NOTE M', dbf_type='db3', codepage='cp437')
t.open(dbf.READ_WRITE)
t.append(('Smith', 12.5, datetime.date(1990, 1, 2), True, 'first memo\r\n' * 100))
t.append(('Jones', -3.0, None, False, ''))
t.append(('Brown', 7, datetime.date(2000, 2, 29), False, 'x'))
dbf.delete(t[2])
t.close()
os.rename('theirs.dbf', 'THEIRS.DAT')
os.rename('theirs.dbt', 'THEIRS.DBT')
)",
                              &status);
  ASSERT_EQ(status, 0) << out;
  DbfOpenOptions o;
  o.access = DbfAccess::kReadOnly;
  std::unique_ptr<DbfTable> t;
  // The script renamed the table to .DAT and its memo file to .DBT in capitals. The memo file is
  // looked for under the table's name with that extension, so both renames are needed for it to be
  // found.
  ASSERT_TRUE(DbfTable::Open(env, dir.File("THEIRS.DAT"), o, &t).ok());
  EXPECT_FALSE(t->memo_missing()) << t->warning();
  ASSERT_EQ(t->RecordCount(), 3u);
  ASSERT_EQ(t->FieldCount(), 5);
  EXPECT_EQ(t->field(1).decimals, 2);
  ASSERT_TRUE(t->Go(1).ok());
  EXPECT_EQ(t->GetField(0).text(), "Smith       ");
  EXPECT_EQ(t->GetField(1).number(), 12.5);
  EXPECT_EQ(t->GetField(2).day(), DayFromCivil(1990, 1, 2));
  EXPECT_TRUE(t->GetField(3).logical());
  std::string memo;
  // 100 lines of 12 bytes make 1200, so the memo written by the library runs over more than two
  // blocks and has to be joined again without gaps.
  for (int i = 0; i < 100; ++i) memo += "first memo\r\n";
  EXPECT_EQ(t->GetField(4).text(), memo);
  ASSERT_TRUE(t->Go(2).ok());
  EXPECT_EQ(t->GetField(1).number(), -3.0);
  EXPECT_EQ(t->GetField(2).day(), 0);
  EXPECT_FALSE(t->GetField(3).logical());
  EXPECT_EQ(t->GetField(4).text(), "");
  ASSERT_TRUE(t->Go(3).ok());
  EXPECT_TRUE(t->Deleted());
  EXPECT_EQ(t->GetField(2).day(), DayFromCivil(2000, 2, 29));
  EXPECT_EQ(t->GetField(4).text(), "x");
}

TEST_F(InteropTest, LanguageDriverOfATableWrittenElsewhere) {
  if (!PythonHas("dbf")) GTEST_SKIP() << "/usr/bin/python3 has no dbf";
  int status = 0;
  std::string out = RunPython(dir, R"(
import dbf
for name, page in (('west', 'cp850'), ('win', 'cp1252')):
    t = dbf.Table(name, 'CITY C(20)', dbf_type='db3', codepage=page)
    t.open(dbf.READ_WRITE)
    t.append(('Z\u00fcrich',))
    t.close()
)",
                              &status);
  ASSERT_EQ(status, 0) << out;
  DbfOpenOptions o;
  o.access = DbfAccess::kReadOnly;
  // The driver byte tells which code page the text was written in: 0x02 for cp850 and 0x03 for
  // cp1252.
  const std::pair<const char*, int> cases[] = {{"west.dbf", 0x02}, {"win.dbf", 0x03}};
  for (const auto& [name, driver] : cases) {
    std::unique_ptr<DbfTable> t;
    ASSERT_TRUE(DbfTable::Open(env, dir.File(name), o, &t).ok()) << name;
    EXPECT_EQ(t->language_driver(), driver) << name;
  }
  // A table of ours names no driver.
  WriteSample(dir.File("OURS.DBF"), false);
  std::unique_ptr<DbfTable> ours;
  ASSERT_TRUE(DbfTable::Open(env, dir.File("OURS.DBF"), o, &ours).ok());
  EXPECT_EQ(ours->language_driver(), 0);
}

TEST_F(InteropTest, DbfreadReadsWideTextFields) {
  if (!PythonHas("dbfread")) GTEST_SKIP() << "/usr/bin/python3 has no dbfread";
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::Create(env, dir.File("WIDE.DBF"),
                               {{"SCREEN", 'C', 4000, 0}, {"N", 'N', 2, 0}}, false, &t)
                  .ok());
  ASSERT_TRUE(t->AppendBlank().ok());
  // The last byte differs from the rest, so the "xy" printed at the end shows that the field was
  // read up to its 4000th byte and no further.
  ASSERT_TRUE(t->PutField(0, Value::Text(std::string(3999, 'x') + "y")).ok());
  ASSERT_TRUE(t->PutField(1, Value::Number(42)).ok());
  ASSERT_TRUE(t->Close().ok());
  int status = 0;
  std::string out = RunPython(dir, R"(
import dbfread
for r in dbfread.DBF('WIDE.DBF'):
    print(len(r['SCREEN']), r['SCREEN'][-2:], r['N'])
)",
                              &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_EQ(out, "4000 xy 42\n");
}

TEST_F(InteropTest, DbfreadReadsPackedTablesAndStructureCopies) {
  if (!PythonHas("dbfread")) GTEST_SKIP() << "/usr/bin/python3 has no dbfread";
  std::string path = dir.File("PACKED.DBF");
  WriteSample(path, false);
  {
    // The block ends before Python runs, so the work areas have let go of both files by then. The
    // table is opened for exclusive use, as packing rewrites it.
    WorkAreas areas(env);
    ASSERT_TRUE(areas.Use(path, "P", UseMode::kExclusive).ok());
    ASSERT_TRUE(areas.Current().Pack().ok());
    ASSERT_TRUE(areas.Current().CopyStructureExtended(dir.File("TWIN_TMP.DBF")).ok());
  }
  int status = 0;
  std::string out = RunPython(dir, R"(
import dbfread
t = dbfread.DBF('PACKED.DBF', encoding='cp437', load=True)
print(len(t.records), len(t.deleted), [r['NAME'] for r in t.records])
for r in dbfread.DBF('TWIN_TMP.DBF'):
    print(r['FIELD_NAME'], r['FIELD_TYPE'], r['FIELD_LEN'], r['FIELD_DEC'])
)",
                              &status);
  ASSERT_EQ(status, 0) << out;
  // Packing removed the record marked as deleted, hence two records and none deleted. The
  // structure copy has one record per field of the packed table, giving its name, type, length and
  // decimals.
  EXPECT_EQ(out,
            "2 0 [\"O'Neil, J.\", 'Café']\n"
            "NAME C 12 0\nBAL N 9 2\nBIRTH D 8 0\nACTIVE L 1 0\nNOTE M 10 0\n");
}

}  // namespace interop
}  // namespace
}  // namespace twin

namespace twin {
namespace {

// A walk in index order jumps between the two records of each pair; the
// records read out of order must follow changes and deletion marks made
// while they are cached.
class JumpTest : public DbfTest, public ::testing::WithParamInterface<int> {};

// Tables of a few read-ahead blocks and of many.
TEST_P(JumpTest, JumpsBetweenRecordsSeeTheirOwnChanges) {
  // With 31 bytes a record, 3000 records take 93,000 bytes and 40,000 take 1,240,000, so the
  // larger table cannot be covered by the same few blocks.
  const int records = GetParam();
  std::string path = dir.File("JUMPS.DBF");
  EXPECT_OK(CreatePeople(path, records)->Close());
  std::unique_ptr<DbfTable> t = OpenWrite(path);
  ASSERT_TRUE(t);
  // Both numbers must exist in the smaller table, so a may not exceed 3000. They are about 77,000
  // bytes apart, which keeps the jumps from staying among neighbouring records.
  const uint32_t a = 2500, b = 17;
  ASSERT_TRUE(t->Go(a).ok());
  ASSERT_TRUE(t->Go(b).ok());
  // Visits both records before changing either, so that copies of them may already be held when
  // the change and the mark are made. The checks after the next jumps would show an outdated copy.
  ASSERT_TRUE(t->Go(a).ok());
  ASSERT_TRUE(t->PutField(0, Value::Text("CHANGED")).ok());
  ASSERT_TRUE(t->Go(b).ok());
  ASSERT_TRUE(t->SetDeleted(true).ok());
  ASSERT_TRUE(t->Go(a).ok());
  EXPECT_EQ(t->GetField(0).text(), "CHANGED     ");
  EXPECT_FALSE(t->Deleted());
  ASSERT_TRUE(t->Go(b).ok());
  EXPECT_TRUE(t->Deleted());
  EXPECT_EQ(t->GetField(0).text(), "NAME17      ");
  // Reading on in order after the jumps still gives every record.
  for (uint32_t r = 1; r <= static_cast<uint32_t>(records); ++r) {
    ASSERT_TRUE(t->Go(r).ok());
    std::string want = r == a ? "CHANGED" : "NAME" + std::to_string(r);
    want.resize(12, ' ');
    ASSERT_EQ(t->GetField(0).text(), want) << r;
    ASSERT_EQ(t->Deleted(), r == b) << r;
  }
  ASSERT_TRUE(t->Close().ok());
  // Opened afresh, so this value comes from the file and not from what the first table kept in
  // memory.
  std::unique_ptr<DbfTable> again = OpenRead(path);
  ASSERT_TRUE(again->Go(a).ok());
  EXPECT_EQ(again->GetField(0).text(), "CHANGED     ");
}

INSTANTIATE_TEST_SUITE_P(Sizes, JumpTest, ::testing::Values(3000, 40000),
                         [](const auto& info) { return "Records" + std::to_string(info.param); });

}  // namespace
}  // namespace twin
