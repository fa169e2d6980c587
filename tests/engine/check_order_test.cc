// The order of a check that went through the work file is the order of the
// same rows in memory, position by position: the same records, the same
// bytes of each, the same hits worked out ahead and the same scores, also
// when the merge's blocks and their parts end inside long stretches of
// equal keys.
#include "engine/check_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/check_fixture.h"
#include "engine/check_plan.h"
#include "engine/record_pass.h"
#include "platform/fs/temp_tree.h"
#include "support/status_matchers.h"

namespace twin {
namespace {

// A table of many records under few keys: names that agree once case and
// spaces are ignored, so that equal keys run across every piece, and
// balances that make the pairs' hits differ within them. Every seventh
// record is marked deleted.
struct ManyEqualKeys {
  CheckFixture f;
  CheckPlan plan;
  PassDesign design;
  size_t n;

  explicit ManyEqualKeys(size_t records) : n(records) {
    const char* names[] = {"mc donald", "McDonald", "O'NEIL", "oneil", "Smith", "smyth", "", "a"};
    std::vector<std::vector<Value>> rows;
    for (size_t i = 0; i < n; ++i) {
      rows.push_back({Value::Text(names[(i * 5) % 8]), Value::Number(static_cast<int>(i % 3))});
    }
    // NAME compared in full, BAL by its first four characters: both listed.
    f.MakeTable({Pick("NAME", 'C', 10, 10), Pick("BAL", 'N', 6, 4, 1, 1)}, rows);
    for (uint32_t recno = 1; recno <= n; recno += 7) EXPECT_OK(f.Data().DeleteAt(recno));
    f.Config("IGN_SPACES", Value::Logical(true));
    f.cs.areas->Select(9);
    OptionSet opt;
    plan = ReadCheckPlan(f.app(), &opt);
    design = MakePassDesign(plan, *f.Data().table(), {});
  }

  std::unique_ptr<CheckRows> Rows() {
    auto rows = std::make_unique<CheckRows>(design, n);
    RowBuilder builder(design, *f.Data().table());
    EXPECT_OK(builder.Build(1, static_cast<uint32_t>(n), rows.get()));
    return rows;
  }
};

std::string WalkBytes(CheckRows& rows, size_t row, size_t len) {
  std::string b(len, '\0');
  rows.CopyWalkBytes(row, b.data());
  return b;
}

TEST(SpilledOrder, GivesTheMemoryOrderPositionByPosition) {
  ManyEqualKeys t(3000);
  const size_t walk_len = t.design.WalkBytes();
  const size_t key_len = static_cast<size_t>(t.plan.key.key_len);
  const size_t entry = key_len + 4 + walk_len;
  struct Case {
    size_t piece, buffer_entries;
    int threads;
    size_t min_part;
  } cases[] = {
      {250, 3, 4, 1},       // 12 runs, blocks of a few entries, parts of one
      {250, 40, 4, 7},      // parts of a few entries
      {700, 400, 8, 4096},  // 5 runs, one part a block
      {3000, 50, 4, 1},     // one run read through a small buffer
      {128, 1000, 1, 1},    // one thread
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("pieces of " + std::to_string(c.piece) + ", buffers of " +
                 std::to_string(c.buffer_entries) + ", " + std::to_string(c.threads) +
                 " threads, parts of " + std::to_string(c.min_part));
    std::unique_ptr<CheckRows> memory_rows = t.Rows();
    std::unique_ptr<CheckRows> source = t.Rows();
    std::vector<uint32_t> key_order = KeyOrder(*memory_rows, 4);
    MemoryOrder memory(std::move(memory_rows), key_order, 4);

    testing::TempTree tmp;
    const std::string path = tmp.Path("T_W_I_N_.NTX");
    auto runs = std::make_unique<SortedRuns>(RealHost(), path, key_len, walk_len);
    for (size_t first = 0; first < t.n; first += c.piece) {
      const size_t m = std::min(c.piece, t.n - first);
      ASSERT_OK(runs->Add(source->Key(first).data(), m, static_cast<uint32_t>(first), 3,
                          [&](size_t i, char* dst) { source->CopyWalkBytes(first + i, dst); }));
    }
    ASSERT_OK(runs->StartMerge(c.buffer_entries * entry, c.threads, c.min_part));
    SpilledOrder spilled(t.design, std::move(runs), t.n, path);
    ASSERT_EQ(spilled.size(), t.n);

    size_t before_row = 0;
    for (size_t pos = 0; pos < t.n; ++pos) {
      uint32_t recno = 0, mem_recno = 0;
      size_t row = 0, mem_row = 0;
      ASSERT_OK(spilled.At(pos, &recno, &row));
      ASSERT_OK(memory.At(pos, &mem_recno, &mem_row));
      ASSERT_EQ(recno, mem_recno) << "position " << pos;
      EXPECT_EQ(WalkBytes(spilled.rows(), row, walk_len),
                WalkBytes(memory.rows(), mem_row, walk_len))
          << "position " << pos;
      if (pos + 1 < t.n) {
        // The hits ahead agree where both orders have them (the walk asks
        // here, which may merge the next block).
        size_t ready = 0, mem_ready = 0;
        const int32_t* hits = spilled.HitsFrom(pos, &ready);
        const int32_t* mem_hits = memory.HitsFrom(pos, &mem_ready);
        ASSERT_GT(ready, 0u) << "position " << pos;
        ASSERT_LE(ready, t.n - 1 - pos);
        for (size_t i = 0; i < std::min(ready, mem_ready); ++i)
          ASSERT_EQ(hits[i], mem_hits[i]) << "pair " << pos + i;
      }
      if (pos > 0) {
        // The position before is still at hand, in the row it was given.
        uint32_t again = 0;
        size_t again_row = 0;
        ASSERT_OK(spilled.At(pos - 1, &again, &again_row));
        EXPECT_EQ(again, key_order[pos - 1]);
        EXPECT_EQ(again_row, before_row);
        EXPECT_EQ(WalkBytes(spilled.rows(), again_row, walk_len),
                  WalkBytes(*source, key_order[pos - 1] - 1, walk_len));
        EXPECT_EQ(spilled.Score(pos - 1, again_row, row).hits, memory.Score(pos - 1, 0, 0).hits)
            << "pair " << pos - 1;
      }
      before_row = row;
    }
    // The merge gives nothing beyond its records.
    size_t ready = 0;
    EXPECT_EQ(spilled.HitsFrom(t.n - 1, &ready), nullptr);
    EXPECT_EQ(ready, 0u);
  }
}

// A work file whose runs hold fewer entries than the order says ends the
// walk with a message naming the file, however far the merge has got.
TEST(SpilledOrder, AWorkFileThatEndsTooSoonIsReported) {
  ManyEqualKeys t(100);
  const size_t walk_len = t.design.WalkBytes();
  const size_t key_len = static_cast<size_t>(t.plan.key.key_len);
  std::unique_ptr<CheckRows> source = t.Rows();
  testing::TempTree tmp;
  const std::string path = tmp.Path("T_W_I_N_.NTX");
  auto runs = std::make_unique<SortedRuns>(RealHost(), path, key_len, walk_len);
  ASSERT_OK(runs->Add(source->Key(0).data(), 90, 0, 2,
                      [&](size_t i, char* dst) { source->CopyWalkBytes(i, dst); }));
  ASSERT_OK(runs->StartMerge(8 * (key_len + 4 + walk_len), 4, 1));
  SpilledOrder spilled(t.design, std::move(runs), 100, path);
  uint32_t recno = 0;
  size_t row = 0;
  for (size_t pos = 0; pos < 90; ++pos) ASSERT_OK(spilled.At(pos, &recno, &row));
  const Status error = spilled.At(90, &recno, &row);
  EXPECT_FALSE(error.ok());
  EXPECT_EQ(error.message(), "The work file " + path + " ended before its last record");
  // And it stays so.
  EXPECT_FALSE(spilled.At(90, &recno, &row).ok());
}

}  // namespace
}  // namespace twin
