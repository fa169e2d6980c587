#include "engine/walk.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/check_fixture.h"
#include "engine/check_plan.h"
#include "engine/chk_sec.h"
#include "support/fault_host.h"
#include "support/numbered.h"
#include "support/status_matchers.h"
#include "util/string_fn.h"

namespace twin {
namespace {

Value T(const char* s) { return Value::Text(s); }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

struct RangeCase {
  const char* name;
  double lo, hi;
  int64_t want_lo, want_hi;
};

class RunLevelsTest : public ::testing::TestWithParam<RangeCase> {};

// A fractional level takes the whole hit counts the comparison with it
// takes: a lower end rounds up, an upper end down.
TEST_P(RunLevelsTest, WholeHitCounts) {
  const RangeCase& c = GetParam();
  OptionSet o;
  o.OEXACT_LO = c.lo;
  o.OPROB_LO = c.lo;
  o.OPROB_HI = c.hi;
  o.OPOSS_LO = c.lo;
  o.OPOSS_HI = c.hi;
  DupeLevels l = RunLevels(o);
  EXPECT_EQ(l.exact_lo, c.want_lo);
  EXPECT_EQ(l.prob_lo, c.want_lo);
  EXPECT_EQ(l.poss_lo, c.want_lo);
  EXPECT_EQ(l.prob_hi, c.want_hi);
  EXPECT_EQ(l.poss_hi, c.want_hi);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunLevelsTest,
                         ::testing::Values(RangeCase{"Whole", 13, 14, 13, 14},
                                           RangeCase{"Fractional", 12.5, 14.5, 13, 14},
                                           RangeCase{"Zero", 0, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ten records of one name in the data table.
struct MarkFixture {
  CheckFixture f;
  MarkFixture() {
    std::vector<std::vector<Value>> rows;
    for (int i = 0; i < 10; ++i) rows.push_back({T("SAME")});
    f.MakeTable({Pick("NAME", 'C', 10, 10)}, rows);
  }
  bool Deleted(uint32_t recno) {
    EXPECT_OK(f.Data().GoTo(recno));
    return f.Data().Deleted();
  }
};

TEST(MarkDuplicate, MarksTheRecordItIsGivenAndLeavesThePointerAlone) {
  MarkFixture m;
  EXPECT_OK(m.f.Data().GoTo(4));
  bool marked = false;
  MarkStop stop;
  EXPECT_TRUE(MarkDuplicate(m.f.Data(), 7, -1, &marked, &stop));
  EXPECT_TRUE(marked);
  EXPECT_EQ(m.f.Data().RecNo(), 4u);
  EXPECT_FALSE(m.f.Data().Deleted());
  // A record marked before is left as it is.
  EXPECT_TRUE(MarkDuplicate(m.f.Data(), 7, -1, &marked, &stop));
  EXPECT_TRUE(marked);
  EXPECT_OK(m.f.cs.areas->CloseAll());
  EXPECT_EQ(MarksByDbfread(m.f.DataPath(), "NAME"),
            "deleted=SAME;live=SAME,SAME,SAME,SAME,SAME,SAME,SAME,SAME,SAME");
}

TEST(MarkDuplicate, MarkOnTheCurrentRecordIsSeenThere) {
  MarkFixture m;
  EXPECT_OK(m.f.Data().GoTo(3));
  bool marked = false;
  MarkStop stop;
  EXPECT_TRUE(MarkDuplicate(m.f.Data(), 3, -1, &marked, &stop));
  EXPECT_TRUE(m.f.Data().Deleted());
}

struct CutCase {
  const char* name;
  int64_t table_bytes;  // the size the run began with; -1: not compared
  bool changed;
  const char* why;
};

class MarkCutTableTest : public ::testing::TestWithParam<CutCase> {};

// A record the file no longer holds is not marked and the file is not
// extended to hold it; so is any record of a file that is no longer the
// size the run began with. The walk is told why, and no error window asks.
TEST_P(MarkCutTableTest, MarksNothingAndSaysWhy) {
  const CutCase& c = GetParam();
  MarkFixture m;
  // Ten records of 11 bytes; the last two and the end mark are cut off.
  const auto size = std::filesystem::file_size(m.f.DataPath());
  const auto cut = size - 2 * 11 - 1;
  std::filesystem::resize_file(m.f.DataPath(), cut);
  const int64_t before = c.table_bytes == 0 ? static_cast<int64_t>(size) : c.table_bytes;
  bool marked = true;
  MarkStop stop;
  EXPECT_FALSE(MarkDuplicate(m.f.Data(), 10, before, &marked, &stop));
  EXPECT_FALSE(marked);
  EXPECT_EQ(stop.changed, c.changed);
  EXPECT_EQ(stop.why, c.why);
  EXPECT_EQ(std::filesystem::file_size(m.f.DataPath()), cut);
  EXPECT_EQ(m.f.cs.t.keys.starved(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkCutTableTest,
    ::testing::Values(
        // The size the run began with, 32 * 2 + 1 + 10 * 11 + 1 bytes.
        CutCase{"SizeCompared", 0, true, "Its file is now 153 bytes, not 176."},
        CutCase{"SizeNotKnown", -1, false, "another program has cut the file to 153 bytes."}),
    [](const auto& info) { return std::string(info.param.name); });

// A mark the disk refuses to take stops the marking with the host's reason;
// the table is not said to have changed.
TEST(MarkDuplicate, MarkTheDiskRefusesSaysWhy) {
  FaultHost host(DiskHost());
  CheckFixture f(&host);
  std::vector<std::vector<Value>> rows(10, {T("SAME")});
  f.MakeTable({Pick("NAME", 'C', 10, 10)}, rows);
  const std::string before = ReadAll(f.DataPath());
  int64_t size = 0;
  ASSERT_OK(f.Data().table()->FileLength(&size));
  host.FailWritesAfter(0, EIO);
  bool marked = true;
  MarkStop stop;
  EXPECT_FALSE(MarkDuplicate(f.Data(), 4, size, &marked, &stop));
  host.FailWritesAfter(-1);
  EXPECT_FALSE(marked);
  EXPECT_FALSE(stop.changed);
  EXPECT_EQ(stop.why, HostErrorText(-EIO) + ".");
  EXPECT_EQ(ReadAll(f.DataPath()), before);
}

// Records marked before the run are walked and compared like the others.
TEST(Walk, RecordsMarkedBeforeTheRunAreStillCompared) {
  CheckFixture f;
  std::vector<std::vector<Value>> rows;
  for (int i = 0; i < 10; ++i) rows.push_back({T(i < 3 ? "SAME" : Numbered("X", i).c_str())});
  f.MakeTable({Pick("NAME", 'C', 10, 10)}, rows);
  EXPECT_OK(f.Data().GoTo(2));
  ASSERT_TRUE(f.Data().Delete().ok());
  CHK_SEC(f.app(), CheckSettings{});
  EXPECT_EQ(f.History("EXCT_FND").number(), 2);
}

// Keeps what the walk hands to its per-pair hook.
struct PairLog : PairSink {
  std::vector<std::string> lines;
  bool OnPair(const WalkPair& p) override {
    std::string line = std::string(DupeClassText(p.level)) + " " + std::to_string(p.hits) + " " +
                       std::to_string(p.orig_recno) + "-" + std::to_string(p.dupe_recno) +
                       (p.marked ? " marked" : "");
    for (size_t c = 0; c < p.orig_texts.size(); ++c) {
      line += " [" + TRIM(p.orig_texts[c]) + "|" + TRIM(p.dupe_texts[c]) + "|" +
              std::string(p.ListedBytes(true, c)) + "]";
    }
    lines.push_back(line);
    return true;
  }
};

TEST(Walk, HookReceivesEveryClassifiedPairWithItsListedValues) {
  CheckFixture f;
  const int32_t day = DayFromCivil(2001, 12, 31);
  std::vector<std::vector<Value>> rows = {{T("SMITH"), T("12345"), Value::Date(day)},
                                          {T("SMITH"), T("12345"), Value::Date(day)},
                                          {T("SMITH"), T("12340"), Value::Date(0)}};
  for (int i = 0; i < 7; ++i)
    rows.push_back({T(("Z" + std::to_string(i)).c_str()), T("9"), Value::Date(0)});
  std::vector<DesignField> fields = {Pick("NAME", 'C', 10, 10), Pick("ZIP", 'C', 5, 5),
                                     DesignField{{"BORN", 'D', 8, 0}, false, 0, 0, true}};
  fields[1].print = false;
  f.MakeTable(fields, rows);
  f.Config("MARK_EXACT", Value::Logical(true));
  PairLog log;
  CheckSettings settings;
  settings.pairs = &log;
  CHK_SEC(f.app(), settings);
  // The listed fields are NAME and BORN; BORN's stored bytes keep the century.
  // Record 3 (ZIP 12340) comes first in key order.
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{
                "Prob 14 3-1 [SMITH|SMITH|SMITH     ] [  /  /|12/31/01|20011231]",
                "EXCT 15 1-2 marked [SMITH|SMITH|SMITH     ] [12/31/01|12/31/01|20011231]"}));
  EXPECT_EQ(f.History("EXCT_FND").number(), 1);
  EXPECT_EQ(f.History("PROB_FND").number(), 1);
}

}  // namespace
}  // namespace twin
