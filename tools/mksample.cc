// twin6-mksample: writes a sample table of people and address records with
// planted near-duplicates.
//
//   twin6-mksample [--force] PATH N [SEED]
//   twin6-mksample --help | --version
//
// N records (0 to 4294967295), made from SEED (default 1, 0 to
// 18446744073709551615): the same seed always gives the same file. An
// existing PATH is replaced only with --force. Exit status: 0 done, 1
// failed, 2 bad arguments.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "config/release.h"
#include "platform/core/clock.h"
#include "platform/core/host.h"
#include "sample_table.h"

namespace {

constexpr const char* kUsage =
    "usage: twin6-mksample [--force] PATH N [SEED]\n"
    "       twin6-mksample --help | --version\n";

int Usage(const std::string& problem) {
  std::fprintf(stderr, "twin6-mksample: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

// A whole decimal number of at most max; false for anything else (signs,
// blanks, other characters, overflow).
bool ParseCount(std::string_view text, uint64_t max, uint64_t* out) {
  if (text.empty() || text.size() > 20) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    uint64_t d = static_cast<uint64_t>(c - '0');
    if (v > (max - d) / 10) return false;
    v = v * 10 + d;
  }
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool force = false;
  std::string_view pos[3];
  int npos = 0;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--version") {
      std::fputs(twin::VersionLine("twin6-mksample").c_str(), stdout);
      return 0;
    }
    if (a == "--force") {
      force = true;
    } else if (a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9')) {
      return Usage("unknown option " + std::string(a));
    } else if (npos == 3) {
      return Usage("too many arguments");
    } else {
      pos[npos++] = a;
    }
  }
  if (npos < 2) return Usage("PATH and N are needed");
  if (pos[0].empty()) return Usage("PATH is empty");
  uint64_t n = 0, seed = 1;
  if (!ParseCount(pos[1], 0xFFFFFFFFull, &n)) {
    return Usage("N must be a whole number from 0 to 4294967295, not \"" + std::string(pos[1]) +
                 "\"");
  }
  if (npos == 3 && !ParseCount(pos[2], UINT64_MAX, &seed)) {
    return Usage("SEED must be a whole number from 0 to 18446744073709551615, not \"" +
                 std::string(pos[2]) + "\"");
  }

  std::unique_ptr<twin::Clock> clock = twin::NewRealClock();
  twin::DbEnv env{twin::RealHost(), clock.get()};
  const std::string path(pos[0]);
  twin::SampleResult r = twin::WriteSampleTable(env, path, n, seed, force);
  if (!r.ok) {
    std::fprintf(stderr, "twin6-mksample: %s\n", r.message.c_str());
    return 1;
  }
  using K = twin::SampleKind;
  auto c = [&](K k) { return static_cast<unsigned long long>(r.counts[static_cast<int>(k)]); };
  std::printf(
      "Wrote %llu records to %s: planted %llu exact copies and near-duplicates differing in "
      "case %llu, spacing %llu, punctuation %llu, one character %llu\n",
      static_cast<unsigned long long>(n), path.c_str(), c(K::kExact), c(K::kCase), c(K::kSpacing),
      c(K::kPunctuation), c(K::kOneChar));
  return 0;
}
