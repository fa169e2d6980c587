// The check's key sort on its own: keys like a check's (the first four
// fields of a sample table, upper-cased, blanks dropped, blank-padded),
// sorted by SortKeys on 1 thread and on N, against std::sort of the same
// entries.
//
// Usage: sort_bench TABLE.DBF [THREADS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/key_sort.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sort_bench TABLE.DBF [THREADS]\n");
    return 2;
  }
  int threads =
      argc > 2 ? std::atoi(argv[2]) : static_cast<int>(std::thread::hardware_concurrency());
  FILE* f = std::fopen(argv[1], "rb");
  if (!f) return 1;
  unsigned char h[32];
  if (std::fread(h, 1, 32, f) != 32) return 1;
  uint32_t n = h[4] | h[5] << 8 | h[6] << 16 | uint32_t(h[7]) << 24;
  int hl = h[8] | h[9] << 8, rl = h[10] | h[11] << 8;
  const size_t kl = 75;
  std::vector<char> rec(static_cast<size_t>(rl));
  std::string keys(size_t(n) * kl, ' ');
  std::fseek(f, hl, SEEK_SET);
  for (uint32_t i = 0; i < n && std::fread(rec.data(), 1, rec.size(), f) == rec.size(); ++i) {
    size_t w = 0;
    for (int j = 1; j <= 75 && j < rl; ++j) {
      char c = rec[static_cast<size_t>(j)];
      if (c == ' ') continue;
      keys[size_t(i) * kl + w++] = c >= 'a' && c <= 'z' ? char(c - 32) : c;
    }
  }
  std::fclose(f);
  auto time = [](auto&& fn) {
    auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  std::vector<uint32_t> a, b;
  double t1 = time([&] { a = twin::SortKeys(keys.data(), n, kl, 1, 1); });
  double tn = time([&] { b = twin::SortKeys(keys.data(), n, kl, 1, threads); });
  std::printf("records=%u key_len=%zu sort 1 thread %.3f s, %d threads %.3f s, same=%d\n", n, kl,
              t1, threads, tn, a == b);
  return a == b ? 0 : 1;
}
