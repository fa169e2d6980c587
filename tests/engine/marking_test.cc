// Marking exact duplicates on tables whose header does not agree with the
// file: the run checks the records that are really there, and the file
// afterwards differs from the one before only in the deletion marks it set
// and the last-update date (bytes 1 to 3). The record count (bytes 4 to 7)
// is never written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/check_fixture.h"
#include "engine/chk_sec.h"
#include "support/io_order_host.h"
#include "support/status_matchers.h"

namespace twin {
namespace {

void PutCount(std::string* bytes, uint32_t n) {
  for (int i = 0; i < 4; ++i) (*bytes)[4 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
}

struct OddTable {
  const char* name;
  // Changes the file of ten good records (header 32 + 2 * 32 + 1 = 97 bytes,
  // records of 13 bytes, end mark).
  std::function<void(std::string*)> spoil;
};

class MarkingOddTableTest : public ::testing::TestWithParam<OddTable> {};

TEST_P(MarkingOddTableTest, ChangesOnlyTheMarksAndTheDate) {
  CheckFixture f;
  MakeThreeOfAKind(f, true);
  f.cs.areas->Select(9);
  ASSERT_TRUE(f.cs.areas->CloseArea().ok());
  std::string before = FileBytes(f.DataPath());
  ASSERT_EQ(before.size(), 97u + 10 * 13 + 1);
  GetParam().spoil(&before);
  std::ofstream(f.DataPath(), std::ios::binary | std::ios::trunc) << before;
  ASSERT_TRUE(N_USE(f.app(), f.cs.dos_dir + "PEOPLE.DBF alias CHK_FILE exclusive"));

  // A second run in the same session, and the options saved after it, find
  // the table already changed in this session.
  for (int run = 0; run < 2; ++run) {
    CHK_SEC(f.app(), CheckSettings{});
    EXPECT_EQ(f.History("TOT_CHKED").number(), 9);  // ten records, nine pairs
    EXPECT_EQ(f.History("EXCT_FND").number(), 2);
  }
  ASSERT_TRUE(f.cs.areas->FlushAll().ok());
  EXPECT_OK(f.cs.areas->CloseAll());

  const std::string after = FileBytes(f.DataPath());
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(4, 4), before.substr(4, 4)) << "record count rewritten";
  const size_t mark2 = 97 + 13, mark3 = 97 + 2 * 13;
  EXPECT_EQ(after[mark2], '*');
  EXPECT_EQ(after[mark3], '*');
  for (size_t i = 0; i < after.size(); ++i) {
    if ((i >= 1 && i <= 3) || i == mark2 || i == mark3) continue;
    EXPECT_EQ(after[i], before[i]) << "byte " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, MarkingOddTableTest,
    ::testing::Values(OddTable{"CountTooHigh", [](std::string* b) { PutCount(b, 15); }},
                      OddTable{"LastRecordCutShort",
                               [](std::string* b) {
                                 // An eleventh record of which only five bytes reached the file.
                                 b->pop_back();
                                 *b += " ELEVE";
                                 PutCount(b, 11);
                               }},
                      OddTable{"CountCorrupted", [](std::string* b) { PutCount(b, 0xFFFFFFF0u); }},
                      OddTable{"NoEndMarkAndCountTooHigh",
                               [](std::string* b) {
                                 b->pop_back();
                                 PutCount(b, 12);
                               }}),
    [](const ::testing::TestParamInfo<OddTable>& info) { return std::string(info.param.name); });

// --- What reaches the disk, and in which order -------------------------------

struct SyncCase {
  const char* name;
  bool mark;
  // The syncs of the check run alone (the control tables the session
  // changed are synced when it ends).
  std::map<std::string, int> syncs;
};

class RunSyncsTest : public ::testing::TestWithParam<SyncCase> {};

// A run syncs each file it changed once, after its last byte: the history
// at its last stage. A marking run syncs the history's first stage before
// its first mark too, and the table twice: its marks, then the date.
TEST_P(RunSyncsTest, SyncsEachChangedFileOnceExceptForOrder) {
  IoOrderHost host(DiskHost());
  CheckFixture f(&host);
  MakeThreeOfAKind(f, GetParam().mark);
  host.Clear();
  CHK_SEC(f.app(), CheckSettings{});
  EXPECT_EQ(f.History("EXCT_FND").number(), 2);
  EXPECT_EQ(host.SyncsByFile(), GetParam().syncs);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunSyncsTest,
    ::testing::Values(SyncCase{"ListingOnly", false, {{"TWIN6HIS.DBF", 1}}},
                      SyncCase{"Marking", true, {{"TWIN6HIS.DBF", 2}, {"PEOPLE.DBF", 2}}}),
    [](const ::testing::TestParamInfo<SyncCase>& info) { return std::string(info.param.name); });

// The order a crash at any moment of a marking run depends on: the run's
// history record is on disk before the first mark; every mark is on disk
// before the table's last-update date is written; the date is synced in
// turn; the history's counts come last.
TEST(MarkingOrderTest, HistoryThenMarksThenDate) {
  IoOrderHost host(DiskHost());
  CheckFixture f(&host);
  MakeThreeOfAKind(f, true);
  host.Clear();
  CHK_SEC(f.app(), CheckSettings{});
  ASSERT_TRUE(f.cs.areas->FlushAll().ok());
  EXPECT_OK(f.cs.areas->CloseAll());

  using Kind = IoOrderHost::Kind;
  const auto& ev = host.events();
  auto is = [](const IoOrderHost::Event& e, Kind k, const char* file) {
    return e.kind == k && e.file == file;
  };
  auto is_date = [](const IoOrderHost::Event& e) {
    return e.kind == Kind::kWrite && e.file == "PEOPLE.DBF" && e.offset == 1 && e.size == 3;
  };
  size_t first_hist_write = ev.size(), first_hist_sync = ev.size(), first_mark = ev.size();
  size_t last_mark = 0, date = ev.size(), last_hist_write = 0, last_hist_sync = 0;
  int marks = 0;
  for (size_t i = 0; i < ev.size(); ++i) {
    const auto& e = ev[i];
    if (is(e, Kind::kWrite, "TWIN6HIS.DBF")) {
      first_hist_write = std::min(first_hist_write, i);
      last_hist_write = i;
    }
    if (is(e, Kind::kSync, "TWIN6HIS.DBF")) {
      first_hist_sync = std::min(first_hist_sync, i);
      last_hist_sync = i;
    }
    if (is(e, Kind::kWrite, "PEOPLE.DBF") && e.size == 1) {
      ++marks;
      first_mark = std::min(first_mark, i);
      last_mark = i;
    }
    if (is_date(e)) {
      EXPECT_EQ(date, ev.size()) << "the date written twice";
      date = i;
    }
  }
  ASSERT_EQ(marks, 2);
  ASSERT_LT(date, ev.size()) << "the date never written";
  EXPECT_LT(first_hist_write, first_hist_sync);
  EXPECT_LT(first_hist_sync, first_mark) << "a mark before the history record is on disk";
  const auto sync_between = [&](size_t from, size_t to) {
    for (size_t i = from + 1; i < to; ++i)
      if (is(ev[i], Kind::kSync, "PEOPLE.DBF")) return true;
    return false;
  };
  EXPECT_TRUE(sync_between(last_mark, date)) << "the date written before the marks are on disk";
  EXPECT_TRUE(sync_between(date, ev.size())) << "the date never synced";
  EXPECT_LT(date, last_hist_write) << "the history's counts before the table's date";
  EXPECT_LT(last_hist_write, last_hist_sync);
}

}  // namespace
}  // namespace twin
