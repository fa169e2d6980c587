// What keeping a check run's pairs costs, apart from the run: the pairs a
// run kept in HOME/TWIN6R.DBF are kept again, as the run does (the sum of
// every record, which the pass takes as it reads the table; the groups of
// the chains; the table of pairs written), and read back as the review
// reads them when it opens. Prints the best of RUNS of each, in
// seconds, and the number of pairs.
//
// Usage: review_bench HOME TABLE.DBF [RUNS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "engine/core/crc32.h"
#include "platform/core/clock.h"
#include "platform/core/host.h"
#include "platform/db/dbf.h"
#include "review/keeper.h"
#include "review/work_tables.h"

using namespace twin;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "review_bench: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: review_bench HOME TABLE.DBF [RUNS]\n");
    return 2;
  }
  const std::string home = argv[1];
  const std::string table_path = argv[2];
  const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
  std::unique_ptr<Clock> clock = NewRealClock();
  DbEnv env{RealHost(), clock.get()};
  PairsBinding binding;
  std::vector<KeptPair> kept;
  Status s = ReadKeptPairs(env, home + "/TWIN6R.DBF", &binding, &kept);
  if (!s.ok()) return Fail(s.message());
  std::unique_ptr<DbfTable> table;
  DbfOpenOptions o;
  o.access = DbfAccess::kReadOnly;
  s = DbfTable::Open(env, table_path, o, &table);
  if (!s.ok()) return Fail(s.message());

  double keep_best = 1e9, read_best = 1e9;
  const std::string out = home + "/BENCH_R.DBF";
  for (int r = 0; r < runs; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<KeptPair> pairs;
    for (const KeptPair& k : kept) {
      KeptPair p;
      p.rec_1 = k.rec_1;
      p.rec_2 = k.rec_2;
      p.cls = k.cls;
      p.hits = k.hits;
      pairs.push_back(p);
    }
    ChainGroups(&pairs);
    // The sums the check's pass takes of every record, on every core as
    // the pass reads its blocks (the reading itself is the pass's anyway:
    // here it is timed too, so the figure errs on the high side).
    std::vector<uint32_t> record_sums(table->RecordCount());
    const size_t rl = static_cast<size_t>(table->record_length());
    tbb::parallel_for(tbb::blocked_range<uint32_t>(0, table->RecordCount(), 4096),
                      [&](const tbb::blocked_range<uint32_t>& b) {
                        std::string block(static_cast<size_t>(b.size()) * rl, ' ');
                        if (!table->ReadRecordsAt(b.begin() + 1, b.size(), block.data()).ok())
                          return;
                        for (uint32_t i = 0; i < b.size(); ++i)
                          record_sums[b.begin() + i] =
                              Crc32(std::string_view(block).substr(i * rl + 1, rl - 1));
                      });
    for (KeptPair& p : pairs) {
      p.sum_1 = SumText(record_sums[p.rec_1 - 1]);
      p.sum_2 = SumText(record_sums[p.rec_2 - 1]);
    }
    if (s.ok()) s = WriteKeptPairs(env, out, binding, pairs);
    if (!s.ok()) return Fail(s.message());
    keep_best = std::min(keep_best, Seconds(t0));

    const auto t1 = std::chrono::steady_clock::now();
    PairsBinding b;
    std::vector<KeptPair> back;
    s = ReadKeptPairs(env, out, &b, &back);
    if (!s.ok()) return Fail(s.message());
    read_best = std::min(read_best, Seconds(t1));
    if (back.size() != kept.size()) return Fail("the pairs read back are not the pairs kept");
  }
  IgnoreError(RealHost()->Unlink(out), "a scratch file left behind is harmless");
  std::printf("pairs %zu\nkeep %.4f\nread %.4f\n", kept.size(), keep_best, read_best);
  return 0;
}
