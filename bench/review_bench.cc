// What keeping a check run's pairs costs, apart from the run: the pairs a
// run kept in HOME/TWIN6R.DBF are kept again, as the run's keeper does at
// its end (the groups of the chains, the sums of every record in a pair
// read from the table, the table of pairs written), and read back as the
// review reads them when it opens. Prints the best of RUNS of each, in
// seconds, and the number of pairs.
//
// Usage: review_bench HOME TABLE.DBF [RUNS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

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
    std::vector<uint32_t> recnos;
    recnos.reserve(pairs.size() * 2);
    for (const KeptPair& p : pairs) {
      recnos.push_back(p.rec_1);
      recnos.push_back(p.rec_2);
    }
    std::vector<std::string> sums;
    s = SumsOf(*table, recnos, &sums);
    for (size_t i = 0; s.ok() && i < pairs.size(); ++i) {
      pairs[i].sum_1 = sums[2 * i];
      pairs[i].sum_2 = sums[2 * i + 1];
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
  RealHost()->Unlink(out);
  std::printf("pairs %zu\nkeep %.4f\nread %.4f\n", kept.size(), keep_best, read_best);
  return 0;
}
