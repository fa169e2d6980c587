/*
 * Tests the making of a DBF table from comma-separated person records. ParseFebrlLine is checked
 * alone on single lines; WriteFebrlTable is then run on whole texts against the real disk. A good
 * text is read back twice, by DbfTable and by the Python package dbfread, so that a mistake shared
 * by our writer and reader would still show. Bad texts must leave nothing behind, and a file
 * already there must be refused.
 */
#include "febrl_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/fs/temp_tree.h"
#include "support/forwarding_host.h"

namespace twin {
namespace {

namespace fs = std::filesystem;

// Names eleven columns, the count each data line has to match.
constexpr const char* kHeaderLine =
    "rec_id, given_name, surname, street_number, address_1, address_2, suburb, postcode, state, "
    "date_of_birth, soc_sec_id\n";

TEST(FebrlLineTest, CutsAtCommasAndDropsTheBlanks) {
  struct Case {
    const char* line;
    bool ok;
    std::vector<std::string> values;  // when ok
    const char* why;                  // a part of the reason when not
  };
  // In the last row the postcode 20001 has five characters where the table's column holds four.
  const Case cases[] = {
      {"rec-223-org, , waller, 6, tullaroop street, willaroo, st james, 4011, wa, 19081209, "
       "6988048",
       true,
       {"rec-223-org", "", "waller", "6", "tullaroop street", "willaroo", "st james", "4011", "wa",
        "19081209", "6988048"},
       ""},
      // A line ending in CR LF, and an empty last value.
      {"rec-1-dup-0, ann, lee, , a st, , b, 2000, nsw, 19200231, \r",
       true,
       {"rec-1-dup-0", "ann", "lee", "", "a st", "", "b", "2000", "nsw", "19200231", ""},
       ""},
      {"rec-1-org, ann, lee", false, {}, "3 values where 11"},
      {"rec-1-org, ann, lee, 1, a, b, c, 20001, nsw, 19200101, 1234567", false, {}, "POSTCODE"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> values;
    std::string why;
    EXPECT_EQ(ParseFebrlLine(c.line, &values, &why), c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(values, c.values) << c.line;
    } else {
      // Looks for a part of the reason only, so the rest of the wording may change.
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }
}

class FebrlTableTest : public ::testing::Test {
 protected:
  // Members are built in the order declared below, whatever this list says: dir_ needs tree_, and
  // env_ takes a bare pointer from clock_, so clock_ must come before it.
  FebrlTableTest() : clock_(NewVirtualClock()), env_{DiskHost(), clock_.get()} {}
  testing::TempTree tree_;
  const std::string dir_ = tree_.root();
  std::unique_ptr<Clock> clock_;
  DbEnv env_;
};

TEST_F(FebrlTableTest, EveryDataLineIsARecordInOrderAndOtherReadersAgree) {
  const std::string path = dir_ + "/febrl.dbf";
  // The empty line between the two records must not become a record. The second birth date, 31
  // February, is no real day and must still come through unchanged.
  std::string csv = std::string(kHeaderLine) +
                    "rec-2-org, sarah, bruhn, 44, forbes street, wintersloe, kellerberrin, 4510, "
                    "vic, 19300213, 7535316\n"
                    "\n"
                    "rec-2-dup-0, sara, bruhn, 44, forbes st, , kellerberrin, 4510, vic, 19300231, "
                    "7535316\n";
  FebrlResult r = WriteFebrlTable(env_, csv, path, false);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.records, 2u);

  std::unique_ptr<DbfTable> t;
  DbfOpenOptions ro;
  ro.access = DbfAccess::kReadOnly;
  ASSERT_TRUE(DbfTable::Open(env_, path, ro, &t).ok());
  EXPECT_EQ(t->version(), 0x03);
  ASSERT_EQ(t->RecordCount(), 2u);
  // One byte for the deletion mark, then the eleven field widths: 205 in all.
  ASSERT_EQ(t->record_length(), 1 + 16 + 20 + 25 + 6 + 45 + 45 + 25 + 4 + 3 + 8 + 7);
  ASSERT_TRUE(t->Go(2).ok());
  EXPECT_EQ(std::string(t->FieldBytes(t->FieldIndex("DOB"))), "19300231");
  // An empty value is stored as blanks over the full width.
  EXPECT_EQ(std::string(t->FieldBytes(t->FieldIndex("ADDRESS_2"))), std::string(45, ' '));
  // Lets go of the table before another program opens it.
  t.reset();

  const std::string script = dir_ + "/read.py";
  // The temporary stream closes at the end of this statement, so the script is complete on the
  // disk before Python starts.
  std::ofstream(script) << R"(
import sys, dbfread
rows = list(dbfread.DBF(sys.argv[1]))
print('|'.join(r['REC_ID'] + ',' + r['GIVEN_NAME'] + ',' + r['DOB'] for r in rows))
)";
  // Error output is joined in, so a Python failure, such as a missing dbfread, appears in the
  // comparison below.
  std::string cmd = "/usr/bin/python3 " + script + " " + path + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[1024];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  pclose(p);
  EXPECT_EQ(out, "rec-2-org,sarah,19300213|rec-2-dup-0,sara,19300231\n");
}

TEST_F(FebrlTableTest, ABadFileLeavesNoTable) {
  const std::string path = dir_ + "/BAD.DBF";
  struct Case {
    std::string csv;
    const char* why;
  };
  const Case cases[] = {
      {"id,name\n", "not the header"},
      {std::string(kHeaderLine) + "rec-1-org, ann\n", "line 2: 2 values"},
  };
  for (const Case& c : cases) {
    FebrlResult r = WriteFebrlTable(env_, c.csv, path, false);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find(c.why), std::string::npos) << r.message;
    EXPECT_FALSE(fs::exists(path));
    // The ".partial" file beside the target must be gone too.
    EXPECT_FALSE(fs::exists(path + ".partial"));
  }
  // Comes after the loop, which expects no file at this path.
  std::ofstream(path) << "mine";
  // A header without records, so the refusal checked here is about the existing file, and its
  // message must name the option that overrides it.
  FebrlResult r = WriteFebrlTable(env_, kHeaderLine, path, false);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("--force"), std::string::npos);
}

}  // namespace
}  // namespace twin
