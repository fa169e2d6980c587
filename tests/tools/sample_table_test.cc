/*
 * Checks that the sample generator gives the same 131-byte records for the same seed, and that the
 * table writer puts exactly those records on disk. Make runs a fresh generator and returns its
 * output as strings; the tests cut fields from them with Get and compare them with rules, with
 * each other or with the bytes of a written table. The writing tests share a temporary directory,
 * a virtual clock and a DbEnv, and learn what a table should hold by calling Make again with the
 * table's seed. One test swaps in a host that runs out of disk, and the last one lets two Python
 * libraries read the result.
 */
#include "sample_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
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

// Offset and width of one column in the raw record, in bytes.
struct Field {
  int off;
  int len;
};
// The columns lie end to end: each offset is the one before plus its length, as in 21 + 15 = 36.
// Byte 0 comes before the first column and is tested to be blank; the last column ends at 130 + 1
// = 131, the record length. A change to one width moves every later offset, and also the literal
// 86 and 131 used in the tests below.
constexpr Field kLast{1, 20}, kFirst{21, 15}, kAddress{36, 30}, kCity{66, 20}, kState{86, 2},
    kZip{88, 10}, kPhone{98, 14}, kBirth{112, 8}, kBalance{120, 10}, kActive{130, 1};

// Keeps the padding, so the result has the full column width. Pass it through Trim before
// comparing it with unpadded text.
std::string Get(const std::string& rec, Field f) {
  return rec.substr(static_cast<size_t>(f.off), static_cast<size_t>(f.len));
}
// For a value of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
// string is erased and the result is empty.
std::string Trim(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Each call starts a new generator, so Make(s, 1) is the first record of Make(s, n). The tests
// rely on this to foretell what a table written with seed s contains. The optional vectors are
// appended to in step with the records, so one index serves all three.
std::vector<std::string> Make(uint64_t seed, int n, std::vector<SampleKind>* kinds = nullptr,
                              std::vector<int>* backs = nullptr) {
  SampleGenerator g(seed);
  std::vector<std::string> recs;
  char buf[kSampleRecordLength];
  for (int i = 0; i < n; ++i) {
    // Reset for each record, so a distance cannot carry over from the record before.
    int back = 0;
    SampleKind k = g.Next(buf, &back);
    // The length is passed because a record is a fixed block of bytes, not text that ends at a
    // NUL.
    recs.emplace_back(buf, kSampleRecordLength);
    if (kinds) kinds->push_back(k);
    if (backs) backs->push_back(back);
  }
  return recs;
}

TEST(SampleGeneratorTest, SameSeedSameRecordsOtherSeedOthers) {
  EXPECT_EQ(Make(42, 3000), Make(42, 3000));
  EXPECT_NE(Make(42, 3000), Make(43, 3000));
}

// The bytes a seed gives are pinned, so that tables made on other hosts or
// by other builds, and benchmark inputs, are the same files. A change of
// the generator changes this fingerprint on purpose.
TEST(SampleGeneratorTest, SeedOneGivesThePinnedRecords) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (const std::string& r : Make(1, 2000)) {
    // The unsigned char matters: a signed byte above 127 would be sign-extended and flip the high
    // bits of the hash. The multiplication is meant to wrap at 64 bits.
    for (unsigned char c : r) h = (h ^ c) * 1099511628211ull;
  }
  std::vector<std::string> first = Make(1, 1);
  // Checked besides the hash because a readable name shows at once whether the very first record
  // has changed.
  EXPECT_EQ(Trim(Get(first[0], kLast)) + "," + Trim(Get(first[0], kFirst)), "Ortiz,Anna");
  EXPECT_EQ(h, 11669986986926369810ull) << "fingerprint of seed 1: " << h;
}

// An empty string is not a number here, so a part that is missing from a field fails the check
// instead of passing it.
bool Digits(const std::string& s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return !s.empty();
}

TEST(SampleGeneratorTest, EveryRecordIsWellFormed) {
  for (const std::string& r : Make(7, 5000)) {
    ASSERT_EQ(r.size(), static_cast<size_t>(kSampleRecordLength));
    EXPECT_EQ(r[0], ' ');
    for (Field f : {kLast, kFirst, kAddress, kCity, kState, kZip, kPhone}) {
      std::string v = Get(r, f);
      EXPECT_NE(v[0], ' ') << "text starts at the left: " << r;
      for (char c : v) EXPECT_TRUE(c >= 32 && c <= 126) << r;
    }
    std::string zip = Trim(Get(r, kZip));
    // Either five digits, or five digits, a hyphen and more digits that fill the field to ten
    // characters.
    EXPECT_TRUE((zip.size() == 5 && Digits(zip)) || (zip.size() == 10 && Digits(zip.substr(0, 5)) &&
                                                     zip[5] == '-' && Digits(zip.substr(6))))
        << zip;
    std::string phone = Get(r, kPhone);
    EXPECT_TRUE(phone[0] == '(' && Digits(phone.substr(1, 3)) && phone.substr(4, 2) == ") " &&
                Digits(phone.substr(6, 3)) && phone[9] == '-' && Digits(phone.substr(10, 4)))
        << phone;
    std::string birth = Get(r, kBirth);
    // A birth date may be missing, which is stored as eight blanks; otherwise it is YYYYMMDD.
    if (birth != "        ") {
      // Must stop the test on failure, since std::stoi throws on text without digits.
      ASSERT_TRUE(Digits(birth)) << birth;
      int y = std::stoi(birth.substr(0, 4)), m = std::stoi(birth.substr(4, 2)),
          d = std::stoi(birth.substr(6, 2));
      EXPECT_TRUE(y >= 1930 && y <= 2005 && m >= 1 && m <= 12 && d >= 1 && d <= 31) << birth;
    }
    std::string bal = Get(r, kBalance);
    size_t dot = bal.find('.');
    // The field is 10 wide, so a point at index 7 leaves exactly two places behind it, at 8 and 9.
    // A missing point gives npos and ends the test before the substr below could throw.
    ASSERT_EQ(dot, 7u) << "two decimals, right-aligned: " << bal;
    EXPECT_TRUE(Digits(bal.substr(8)));
    EXPECT_TRUE(r[kActive.off] == 'T' || r[kActive.off] == 'F');
  }
}

// A NUL in s would be dropped too, because strchr also finds the terminator of drop.
std::string Without(const std::string& s, const char* drop) {
  std::string out;
  for (char c : s) {
    if (!std::strchr(drop, c)) out += c;
  }
  return out;
}
// ASCII letters only, and independent of the locale.
std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return s;
}

// Each planted record differs from its original exactly as its kind says,
// and only in the fields a person types: the rest of the record is the same.
TEST(SampleGeneratorTest, PlantedCopiesDifferFromTheirOriginalAsTheirKindSays) {
  std::vector<SampleKind> kinds;
  std::vector<int> backs;
  std::vector<std::string> recs = Make(3, 30000, &kinds, &backs);
  // Indexed by the numeric value of the kind. The totals below take slot 0 for the originals and
  // the slots from 1 up for the planted kinds.
  int seen[kSampleKinds] = {};
  for (size_t i = 0; i < recs.size(); ++i) {
    ++seen[static_cast<int>(kinds[i])];
    if (kinds[i] == SampleKind::kOriginal) {
      EXPECT_EQ(backs[i], 0);
      continue;
    }
    ASSERT_GE(backs[i], 1);
    ASSERT_LE(backs[i], 256);
    // The original must already have been generated. Without this check the unsigned index below
    // would wrap to a huge number.
    ASSERT_GE(static_cast<int>(i), backs[i]);
    const std::string& a = recs[i - static_cast<size_t>(backs[i])];
    const std::string& b = recs[i];
    if (kinds[i] == SampleKind::kExact) {
      EXPECT_EQ(a, b);
      continue;
    }
    EXPECT_NE(a, b);
    // Fields other than the names, address and city are copied unchanged.
    EXPECT_EQ(a.substr(86), b.substr(86));
    for (Field f : {kLast, kFirst, kAddress, kCity}) {
      std::string x = Trim(Get(a, f)), y = Trim(Get(b, f));
      // Most planted changes need not touch all four fields, so equal ones are passed over; the
      // check that a and b differ covers a copy in which nothing changed.
      if (x == y) continue;
      switch (kinds[i]) {
        case SampleKind::kCase:
          EXPECT_EQ(Upper(x), Upper(y)) << x << " / " << y;
          break;
        case SampleKind::kSpacing:
          EXPECT_EQ(Without(x, " "), Without(y, " ")) << x << " / " << y;
          // Exactly one blank was added or removed. Larger minus smaller avoids an unsigned
          // difference below zero.
          EXPECT_EQ(std::max(x.size(), y.size()) - std::min(x.size(), y.size()), 1u);
          break;
        case SampleKind::kPunctuation:
          // For example, "O'Neil" and "ONeil" both reduce to "ONeil".
          EXPECT_EQ(Without(x, "'-.,"), Without(y, "'-.,")) << x << " / " << y;
          break;
        case SampleKind::kOneChar: {
          // Equal lengths are needed before the loop indexes both strings with one counter.
          ASSERT_EQ(x.size(), y.size()) << x << " / " << y;
          int diff = 0;
          for (size_t k = 0; k < x.size(); ++k) diff += x[k] != y[k];
          EXPECT_EQ(diff, 1) << x << " / " << y;
          break;
        }
        // Originals and exact copies have left the loop body already, so a kind that arrives here
        // has no rule yet and must be given a case.
        default:
          ADD_FAILURE();
      }
    }
  }
  // About one record in ten is planted, spread over the five kinds.
  int planted = static_cast<int>(recs.size()) - seen[0];
  // The bounds are 8 and 12 percent of 30000. As the seed is fixed, the counts are the same on
  // every run.
  EXPECT_GT(planted, 2400);
  EXPECT_LT(planted, 3600);
  for (int k = 1; k < kSampleKinds; ++k) EXPECT_GT(seen[k], 300) << "kind " << k;
}

// --- Writing the table ------------------------------------------------------

class WriteSampleTest : public testing::Test {
 protected:
  WriteSampleTest() : clock_(NewVirtualClock()), env_{DiskHost(), clock_.get()} {}
  TempDir dir_{"twin-sample"};
  std::unique_ptr<Clock> clock_;
  DbEnv env_;
};

TEST_F(WriteSampleTest, TableHoldsTheGeneratedRecords) {
  const std::string path = dir_.File("PEOPLE.DBF");
  SampleResult r = WriteSampleTable(env_, path, 1000, 5, false);
  ASSERT_TRUE(r.ok) << r.message;
  uint64_t total = 0;
  for (uint64_t c : r.counts) total += c;
  EXPECT_EQ(total, 1000u);

  std::unique_ptr<DbfTable> t;
  DbfOpenOptions ro;
  ro.access = DbfAccess::kReadOnly;
  ASSERT_TRUE(DbfTable::Open(env_, path, ro, &t).ok());
  ASSERT_EQ(t->RecordCount(), 1000u);
  ASSERT_EQ(t->FieldCount(), 10);
  std::vector<std::string> expected = Make(5, 1000);
  // The first two records, one in the middle and the last. Go counts records from 1 while the
  // vector counts from 0, hence i - 1.
  for (uint32_t i : {1u, 2u, 500u, 1000u}) {
    ASSERT_TRUE(t->Go(i).ok());
    EXPECT_EQ(std::string(t->RecordBytes()), expected[i - 1]);
  }
  EXPECT_EQ(t->GetField(t->FieldIndex("BALANCE")).decimals(), 2);
  std::string bytes = ReadAll(path);
  // 0x1A is the end-of-file mark after the last record; it is the + 1 in the size below.
  EXPECT_EQ(bytes.back(), '\x1A');
  EXPECT_EQ(bytes.size(), static_cast<size_t>(t->header_length()) + 1000 * 131 + 1);
  EXPECT_FALSE(fs::exists(path + ".partial"));
}

TEST_F(WriteSampleTest, EmptyTableIsAValidTable) {
  const std::string path = dir_.File("EMPTY.DBF");
  ASSERT_TRUE(WriteSampleTable(env_, path, 0, 1, false).ok);
  std::unique_ptr<DbfTable> t;
  ASSERT_TRUE(DbfTable::Open(env_, path, DbfOpenOptions{}, &t).ok());
  EXPECT_EQ(t->RecordCount(), 0u);
}

TEST_F(WriteSampleTest, ExistingFileIsKeptUnlessOverwriteIsAsked) {
  const std::string path = dir_.File("MINE.DBF");
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // writer looks at the file.
  std::ofstream(path) << "my own table";
  SampleResult r = WriteSampleTable(env_, path, 10, 1, false);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("--force"), std::string::npos);
  EXPECT_EQ(ReadAll(path), "my own table");
  ASSERT_TRUE(WriteSampleTable(env_, path, 10, 1, true).ok);
  EXPECT_NE(ReadAll(path), "my own table");
}

// Overwriting is allowed here, and a directory is refused all the same.
TEST_F(WriteSampleTest, DirectoryIsNotATable) {
  SampleResult r = WriteSampleTable(env_, dir_.path(), 10, 1, true);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("is a directory"), std::string::npos);
}

TEST_F(WriteSampleTest, FullDiskLeavesNoPartialTableAndKeepsTheOldOne) {
  const std::string path = dir_.File("PEOPLE.DBF");
  ASSERT_TRUE(WriteSampleTable(env_, path, 100, 1, false).ok);
  const std::string before = ReadAll(path);
  FaultHost host(DiskHost());
  // 20000 records of 131 bytes come to 2,620,000 bytes, so the limit strikes in the middle of the
  // table, long after the first successful writes.
  host.FailWritesAfter(200000);
  DbEnv env{&host, clock_.get()};
  SampleResult r = WriteSampleTable(env, path, 20000, 2, true);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("Cannot write"), std::string::npos) << r.message;
  // The old table survives the failed overwrite byte for byte, so a new table may take its place
  // only once it is complete.
  EXPECT_EQ(ReadAll(path), before);
  EXPECT_FALSE(fs::exists(path + ".partial"));
}

// Needs /usr/bin/python3 with the dbf and dbfread modules. The script compares the two readers row
// by row and prints its "first=" line only after every assert has held, so finding that line in
// the output proves the whole script ran.
TEST_F(WriteSampleTest, PythonDbfreadAndDbfReadTheTable) {
  // python3-dbf wants a .dbf extension.
  const std::string path = dir_.File("people.dbf");
  ASSERT_TRUE(WriteSampleTable(env_, path, 300, 9, false).ok);
  const std::string script = dir_.File("read.py");
  std::ofstream(script) << R"(
import sys, dbf, dbfread
p = sys.argv[1]
rows = list(dbfread.DBF(p, encoding='cp437'))
t = dbf.Table(p, codepage='cp437')
t.open()
assert len(t) == len(rows) == 300, (len(t), len(rows))
for a, b in zip(rows, t):
    assert a['LASTNAME'] == b['lastname'].rstrip(), (a, b)
    assert a['BALANCE'] == b['balance'], (a, b)
    assert a['ACTIVE'] == b['active'], (a, b)
t.close()
r = rows[0]
print('first=%s|%s|%s|%.2f|%s' % (r['LASTNAME'], r['CITY'], r['BIRTHDATE'], r['BALANCE'], r['ACTIVE']))
)";
  // Standard error is joined to the output, so a Python traceback appears in the failure message.
  std::string cmd = "/usr/bin/python3 " + script + " " + path + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  pclose(p);
  // Record 0 of seed 9 is also the first row of the table written above.
  std::string rec = Make(9, 1)[0];
  std::string birth = Get(rec, kBirth);
  // Builds the text Python prints for a date: "19640307" becomes "1964-03-07", and a blank field
  // becomes "None".
  std::string date = birth == "        "
                         ? "None"
                         : birth.substr(0, 4) + "-" + birth.substr(4, 2) + "-" + birth.substr(6, 2);
  std::string bal = Get(rec, kBalance);
  // The field is right-aligned, while the script prints the number without padding.
  bal.erase(0, bal.find_first_not_of(' '));
  std::string expect = "first=" + Trim(Get(rec, kLast)) + "|" + Trim(Get(rec, kCity)) + "|" + date +
                       "|" + bal + "|" + (rec[kActive.off] == 'T' ? "True" : "False");
  EXPECT_NE(out.find(expect), std::string::npos) << out << "\nexpected " << expect;
}

}  // namespace
}  // namespace twin
