// Table layer benchmark: a full scan reading every field of every record,
// and an index build over a 40-character key, each measured against a
// minimal loop over the same file in the same run (a plain read of the file
// with a byte loop; a plain sort of the same keys). Prints the times, the
// ratios, and the heap allocations made during each measured part.
//
//   table_bench [RECORDS] [DIR]     (defaults: 1000000 and the temporary directory)

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/date.h"
#include "platform/db/dbf.h"
#include "platform/db/index.h"
#include "platform/db/workarea.h"

// Every allocation of the program is counted, so the measured parts can be
// checked for allocations per record.
// GCC takes the replaced operators below for a mismatch of malloc and delete.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
std::atomic<uint64_t> g_allocations{0};
}

void* operator new(size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

using twin::DbEnv;
using twin::DbfFieldSpec;
using twin::DbfTable;
using twin::Status;
using twin::Value;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

[[noreturn]] void Fail(const Status& s) {
  std::fprintf(stderr, "table_bench: %s\n", s.message().c_str());
  std::exit(1);
}

const std::vector<DbfFieldSpec> kFields = {{"LASTNAME", 'C', 40, 0}, {"FIRSTNAME", 'C', 20, 0},
                                           {"STREET", 'C', 30, 0},   {"CITY", 'C', 20, 0},
                                           {"ZIP", 'C', 5, 0},       {"BAL", 'N', 10, 2},
                                           {"BIRTH", 'D', 8, 0},     {"ACTIVE", 'L', 1, 0}};

// Writes a table of n records: the table layer makes the header, the
// records go out in large blocks.
void MakeTable(const DbEnv& env, const std::string& path, uint32_t n) {
  std::unique_ptr<DbfTable> t;
  Status s = DbfTable::Create(env, path, kFields, true, &t);
  if (!s.ok()) Fail(s);
  s = t->AppendBlank();
  if (!s.ok()) Fail(s);
  const size_t rl = static_cast<size_t>(t->record_length());
  const int64_t header = t->header_length();
  std::vector<std::pair<int, int>> layout;
  for (const auto& f : t->fields()) layout.emplace_back(f.offset, f.length);
  t.reset();

  static const char* const kLast[] = {"SMITH",     "JONES",  "MILLER", "O'NEIL",
                                      "MACDONALD", "GARCIA", "NGUYEN"};
  static const char* const kCity[] = {"LEEDS", "YORK", "BATH", "DERBY", "ELY"};
  uint64_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(seed >> 33);
  };
  FILE* f = std::fopen(path.c_str(), "r+b");
  if (!f) Fail(Status::Error(twin::StatusCode::kIoError, "cannot write " + path));
  std::fseek(f, header, SEEK_SET);
  std::vector<char> rec(rl);
  char buf[64];
  auto put = [&](int field, const std::string& text) {
    auto [off, len] = layout[static_cast<size_t>(field)];
    std::memset(rec.data() + off, ' ', static_cast<size_t>(len));
    std::memcpy(rec.data() + off, text.data(), std::min(text.size(), static_cast<size_t>(len)));
  };
  for (uint32_t i = 0; i < n; ++i) {
    std::memset(rec.data(), ' ', rl);
    std::snprintf(buf, sizeof(buf), "%s %u", kLast[next() % 7], next() % 50000);
    put(0, buf);
    std::snprintf(buf, sizeof(buf), "FIRST%u", next() % 1000);
    put(1, buf);
    std::snprintf(buf, sizeof(buf), "%u HIGH STREET", next() % 500);
    put(2, buf);
    put(3, kCity[next() % 5]);
    std::snprintf(buf, sizeof(buf), "%05u", next() % 100000);
    put(4, buf);
    put(5, twin::FormatNumberField((next() % 10000000) / 100.0, 10, 2));
    put(6, twin::DtosFromDay(twin::DayFromCivil(1930 + static_cast<int>(next() % 70),
                                                1 + static_cast<int>(next() % 12),
                                                1 + static_cast<int>(next() % 28))));
    put(7, next() % 2 ? "T" : "F");
    std::fwrite(rec.data(), 1, rl, f);
  }
  std::fputc(0x1A, f);
  unsigned char count[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                            static_cast<unsigned char>(n >> 16),
                            static_cast<unsigned char>(n >> 24)};
  std::fseek(f, 4, SEEK_SET);
  std::fwrite(count, 1, 4, f);
  std::fclose(f);
}

// Baseline scan: read the file in blocks and touch every byte.
uint64_t PlainScan(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  std::vector<char> buf(64 * 1024);
  uint64_t sum = 0;
  ssize_t r;
  while ((r = ::read(fd, buf.data(), buf.size())) > 0) {
    for (ssize_t i = 0; i < r; ++i) sum += static_cast<unsigned char>(buf[static_cast<size_t>(i)]);
  }
  ::close(fd);
  return sum;
}

// Baseline sort: read the file plainly, copy the first field of each record
// into a flat buffer and sort record numbers by it.
uint64_t PlainSort(const std::string& path, size_t header, size_t rl, size_t key_len, uint32_t n) {
  std::vector<char> file(header + rl * n);
  int fd = ::open(path.c_str(), O_RDONLY);
  size_t done = 0;
  ssize_t r;
  while (done < file.size() && (r = ::read(fd, file.data() + done, file.size() - done)) > 0) {
    done += static_cast<size_t>(r);
  }
  ::close(fd);
  std::vector<char> keys(key_len * n);
  for (uint32_t i = 0; i < n; ++i)
    std::memcpy(&keys[i * key_len], &file[header + i * rl + 1], key_len);
  std::vector<uint32_t> order(n);
  for (uint32_t i = 0; i < n; ++i) order[i] = i;
  const char* k = keys.data();
  std::sort(order.begin(), order.end(), [k, key_len](uint32_t a, uint32_t b) {
    int c = std::memcmp(k + a * key_len, k + b * key_len, key_len);
    return c != 0 ? c < 0 : a < b;
  });
  return order.empty() ? 0 : order[0];
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t n = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 1000000;
  std::string dir = argc > 2 ? argv[2] : std::filesystem::temp_directory_path().string();
  std::string path = dir + "/twin_table_bench.dbf";
  std::string index_path = dir + "/twin_table_bench.ntx";
  auto clock = twin::NewRealClock();
  DbEnv env{twin::RealHost(), clock.get()};

  std::printf("table_bench: %u records in %s\n", n, path.c_str());
  MakeTable(env, path, n);

  // Warm the page cache so both sides read from memory.
  uint64_t plain_sum = PlainScan(path);

  auto t0 = std::chrono::steady_clock::now();
  plain_sum += PlainScan(path);
  double plain_scan = Seconds(t0);

  twin::WorkAreas areas(env);
  Status s = areas.Use(path, "BENCH", twin::UseMode::kExclusive);
  if (!s.ok()) Fail(s);
  twin::WorkArea& a = areas.Current();
  const int fields = a.FieldCount();
  std::vector<Value> row(static_cast<size_t>(fields));
  // One record read first so each Value has its buffer before counting.
  for (int i = 0; i < fields; ++i) a.ReadField(i + 1, &row[static_cast<size_t>(i)]);

  uint64_t allocs = g_allocations.load();
  t0 = std::chrono::steady_clock::now();
  uint64_t sum = 0;
  uint32_t seen = 0;
  for (s = a.GoTop(); s.ok() && !a.Eof(); s = a.Skip()) {
    for (int i = 0; i < fields; ++i) {
      Value& v = row[static_cast<size_t>(i)];
      a.ReadField(i + 1, &v);
      sum += v.is_text() ? static_cast<unsigned char>(v.text()[0])
                         : static_cast<uint64_t>(v.number() + v.day());
    }
    ++seen;
  }
  double scan = Seconds(t0);
  uint64_t scan_allocs = g_allocations.load() - allocs;
  if (!s.ok()) Fail(s);

  const size_t key_len = 40;
  t0 = std::chrono::steady_clock::now();
  uint64_t first = PlainSort(path, static_cast<size_t>(a.table()->header_length()),
                             static_cast<size_t>(a.table()->record_length()), key_len, n);
  double plain_sort = Seconds(t0);

  allocs = g_allocations.load();
  t0 = std::chrono::steady_clock::now();
  s = a.IndexOn(index_path, "LASTNAME", static_cast<int>(key_len), [&a](std::string* key) {
    key->assign(a.table()->FieldBytes(0));
    return Status::Ok();
  });
  double build = Seconds(t0);
  uint64_t build_allocs = g_allocations.load() - allocs;
  if (!s.ok()) Fail(s);
  if (n > 0 && a.RecNo() != first + 1) {
    std::fprintf(stderr, "table_bench: index order differs from the plain sort\n");
    return 1;
  }

  std::printf("scan:  %u records, %d fields: %.3f s; plain read + byte loop %.3f s; ratio %.2f\n",
              seen, fields, scan, plain_scan, plain_scan > 0 ? scan / plain_scan : 0.0);
  std::printf("       heap allocations during the scan: %llu (%.4f per record)\n",
              static_cast<unsigned long long>(scan_allocs),
              n ? static_cast<double>(scan_allocs) / n : 0.0);
  std::printf("index: %zu-byte key: %.3f s (file written); plain read + sort %.3f s; ratio %.2f\n",
              key_len, build, plain_sort, plain_sort > 0 ? build / plain_sort : 0.0);
  std::printf("       heap allocations during the build: %llu (%.4f per record)\n",
              static_cast<unsigned long long>(build_allocs),
              n ? static_cast<double>(build_allocs) / n : 0.0);
  (void)sum;
  (void)plain_sum;
  (void)areas.CloseAll();
  std::remove(path.c_str());
  std::remove(index_path.c_str());
  // No allocation per record: a handful for the whole run at most.
  bool per_record = n >= 1000 && (scan_allocs > n / 100 || build_allocs > n / 100);
  if (per_record) std::printf("FAIL: heap allocation per record\n");
  return per_record ? 1 : 0;
}
