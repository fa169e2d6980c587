// Sorted runs in the work file merged back into the order one sort of all
// the keys gives, the rows travelling with their keys; the file exists only
// while the runs do, also when writing or reading it fails.
#include "engine/core/sorted_runs.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/core/key_sort.h"
#include "platform/fs/temp_tree.h"
#include "support/fault_host.h"

namespace twin {
namespace {

struct Table {
  size_t key_len, row_len, n;
  std::string keys, rows;
};

Table Make(size_t n, size_t key_len, size_t row_len, unsigned seed) {
  std::mt19937 rng(seed);
  Table t{key_len, row_len, n, std::string(n * key_len, ' '), std::string(n * row_len, ' ')};
  for (size_t i = 0; i < n * key_len; ++i) t.keys[i] = "AB\xF5"[rng() % 3];
  for (size_t i = 0; i < n; ++i) {
    std::string r = std::to_string(i);
    t.rows.replace(i * row_len, std::min(row_len, r.size()), r.substr(0, row_len));
  }
  return t;
}

// Merges the table cut into pieces of `piece` records on `threads` threads
// in parts of at least min_part entries; returns rows in merge order and
// checks each row's bytes and that every block is handed over whole.
std::vector<uint32_t> SpillAndMerge(Host* host, const std::string& path, const Table& t,
                                    size_t piece, size_t buffer, int threads = 3,
                                    size_t min_part = 4096) {
  SortedRuns runs(host, path, t.key_len, t.row_len);
  for (size_t first = 0; first < t.n; first += piece) {
    size_t m = std::min(piece, t.n - first);
    EXPECT_TRUE(
        runs.Add(t.keys.data() + first * t.key_len, m, static_cast<uint32_t>(first), 3,
                 [&](size_t i, char* dst) { t.rows.copy(dst, t.row_len, (first + i) * t.row_len); })
            .ok());
  }
  EXPECT_TRUE(runs.StartMerge(buffer, threads, min_part).ok());
  std::vector<uint32_t> order;
  std::vector<uint32_t> block(runs.block_capacity(), UINT32_MAX);
  std::vector<std::string> bytes(runs.block_capacity());
  for (;;) {
    size_t got = 0;
    Status st = runs.NextBlock(
        [&](size_t i, uint32_t row, const char* b) {
          block.at(i) = row;
          bytes.at(i).assign(b, t.row_len);
        },
        &got);
    EXPECT_TRUE(st.ok()) << st.message();
    if (!st.ok() || got == 0) break;
    EXPECT_LE(got, runs.block_capacity());
    for (size_t i = 0; i < got; ++i) {
      EXPECT_NE(block[i], UINT32_MAX) << "entry " << i << " of the block not handed over";
      if (block[i] == UINT32_MAX) continue;
      EXPECT_EQ(bytes[i], t.rows.substr(block[i] * t.row_len, t.row_len));
      order.push_back(block[i]);
      block[i] = UINT32_MAX;
    }
  }
  // Written only when there was a run to write.
  EXPECT_EQ(std::filesystem::exists(path), t.n > 0);
  return order;
}

TEST(SortedRuns, MergeGivesTheOrderOfOneSort) {
  testing::TempTree tmp;
  const std::string path = tmp.Path("T_W_I_N_.NTX");
  struct Case {
    size_t n, key_len, row_len, piece, buffer;
  } cases[] = {
      {1000, 3, 6, 1000, 1 << 16},  // one run
      {1000, 3, 6, 77, 100},        // many runs, buffers of one entry
      {5000, 14, 9, 1200, 4096},    // keys past the sort entry's bytes
      {10, 2, 0, 3, 64},            // no row bytes
      {0, 5, 5, 10, 64},            // no records
      {4000, 1, 4, 333, 200},       // three keys: long stretches of equal keys across runs
      {3000, 2, 3, 3000, 150},      // one run read through a small buffer
  };
  // Serial, and on several threads in parts as small as one entry or of a
  // few entries, so that the parts' edges fall inside stretches of equal
  // keys and between runs' buffers.
  struct Split {
    int threads;
    size_t min_part;
  } splits[] = {{1, 4096}, {3, 1}, {4, 7}, {8, 4096}};
  for (const Case& c : cases) {
    Table t = Make(c.n, c.key_len, c.row_len, static_cast<unsigned>(c.n + c.piece));
    std::vector<uint32_t> want = SortKeys(t.keys.data(), t.n, t.key_len, 0, 1);
    for (const Split& sp : splits) {
      EXPECT_EQ(SpillAndMerge(RealHost(), path, t, c.piece, c.buffer, sp.threads, sp.min_part),
                want)
          << c.n << " records in pieces of " << c.piece << ", " << sp.threads
          << " threads, parts of " << sp.min_part;
      EXPECT_FALSE(std::filesystem::exists(path)) << "the work file is left behind";
    }
  }
}

TEST(SortedRuns, FailedWriteOrReadIsReportedAndTheFileStillGoes) {
  testing::TempTree tmp;
  const std::string path = tmp.Path("T_W_I_N_.NTX");
  Table t = Make(3000, 8, 8, 5);
  {
    FaultHost host(RealHost());
    host.FailWritesAfter(10000);  // a full disk
    SortedRuns runs(&host, path, 8, 8);
    auto rows = [&](size_t first) {
      return [&t, first](size_t i, char* dst) { t.rows.copy(dst, 8, (first + i) * 8); };
    };
    Status s = runs.Add(t.keys.data(), 1000, 0, 2, rows(0));
    if (s.ok()) s = runs.Add(t.keys.data() + 8000, 2000, 1000, 2, rows(1000));
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find("T_W_I_N_.NTX"), std::string::npos) << s.message();
    // The host's reason, not the short count that came first.
    EXPECT_NE(s.message().find(": no space left on the disk"), std::string::npos) << s.message();
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  {
    FaultHost host(RealHost());
    SortedRuns runs(&host, path, 8, 8);
    ASSERT_TRUE(runs.Add(t.keys.data(), 3000, 0, 2,
                         [&](size_t i, char* dst) { t.rows.copy(dst, 8, i * 8); })
                    .ok());
    host.FailReadsAfter(5000);
    ASSERT_TRUE(runs.StartMerge(1000, 2, 1).ok());
    Status st;
    size_t got = 0, block = 0;
    while ((st = runs.NextBlock([](size_t, uint32_t, const char*) {}, &block)).ok() && block > 0)
      got += block;
    EXPECT_FALSE(st.ok());
    EXPECT_NE(st.message().find("Cannot read the work file"), std::string::npos) << st.message();
    EXPECT_EQ(block, 0u);
    EXPECT_LT(got, 3000u);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(PlanMemory, InMemoryWhenItFitsElsePiecesWithinTheBudget) {
  const int64_t budget = int64_t{512} << 20;
  // 1 M records of a 75-byte key and 116 bytes of row fit in 512 MB.
  EXPECT_FALSE(PlanMemory(1000000, 75, 116, budget).spill);
  // 10 M such records under budgets that keep a few runs or many, with
  // keys long and short (a short key's entry is smaller than the block's
  // row it becomes).
  struct Case {
    int64_t budget;
    size_t key_len, row_len, most_runs;
  } cases[] = {
      {budget, 75, 116, 20}, {int64_t{128} << 20, 75, 116, 100}, {int64_t{128} << 20, 2, 40, 100}};
  for (const Case& c : cases) {
    MemoryPlan p = PlanMemory(10000000, c.key_len, c.row_len, c.budget);
    ASSERT_TRUE(p.spill);
    const size_t runs = (10000000 + p.piece - 1) / p.piece;
    // A piece in memory, with its two write buffers, stays within the
    // budget; the read buffers and the merge's block together take at most
    // an eighth of it.
    EXPECT_LE(
        static_cast<int64_t>(p.piece * (c.key_len + c.row_len + 20)) + kCheckOverhead + (8 << 20),
        c.budget)
        << c.budget;
    EXPECT_LE(static_cast<int64_t>(runs * p.read_buffer) +
                  MergeWindowBytes(runs, p.read_buffer, c.key_len, c.row_len),
              c.budget / 8)
        << c.budget;
    EXPECT_GE(p.read_buffer, c.key_len + 4 + c.row_len);
    EXPECT_LT(runs, c.most_runs);
  }
  // A budget below the overhead still gets pieces, however small.
  MemoryPlan p = PlanMemory(1000000, 10, 10, 1 << 20);
  EXPECT_TRUE(p.spill);
  EXPECT_GE(p.piece, 1u);
  EXPECT_LE(p.piece * 40, size_t{1} << 20);
  p = PlanMemory(10, 10, 10, 100);
  EXPECT_TRUE(p.spill);
  EXPECT_EQ(p.piece, 1u);
  EXPECT_FALSE(PlanMemory(0, 10, 10, 1 << 20).spill);
}

}  // namespace
}  // namespace twin
