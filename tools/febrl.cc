// twin6-febrl: turns a FEBRL person file (CSV, a blank after each comma)
// into a dBase III table for the quality benchmark (bench/run_quality_bench.sh).
//
//   twin6-febrl [--force] CSV TABLE.DBF
//
// An existing TABLE.DBF is replaced only with --force. Exit status: 0 done,
// 1 failed, 2 bad arguments.
#include <fcntl.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "febrl_table.h"
#include "platform/core/clock.h"
#include "platform/core/host.h"

namespace {

constexpr const char* kUsage = "usage: twin6-febrl [--force] CSV TABLE.DBF\n";

int Fail(const std::string& what) {
  std::fprintf(stderr, "twin6-febrl: %s\n", what.c_str());
  return 1;
}

// The whole file at path into *out.
bool ReadWhole(twin::Host* host, const std::string& path, std::string* out, std::string* why) {
  constexpr const char* kOnlyRead = "a file only read has nothing to lose";
  int fd = -1;
  twin::Status r = host->Open(path, O_RDONLY, &fd);
  if (!r.ok()) {
    *why = r.message();
    return false;
  }
  int64_t size = 0;
  r = host->FileSize(fd, &size);
  if (!r.ok()) {
    *why = r.message();
    twin::IgnoreError(host->Close(fd), kOnlyRead);
    return false;
  }
  out->resize(static_cast<size_t>(size));
  if (size > 0) r = twin::ReadExactAt(*host, fd, out->data(), out->size(), 0);
  twin::IgnoreError(host->Close(fd), kOnlyRead);
  if (!r.ok()) {
    *why = r.message();
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool force = false;
  std::string_view pos[2];
  int npos = 0;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--force") {
      force = true;
    } else if (npos == 2 || a.empty()) {
      std::fputs(kUsage, stderr);
      return 2;
    } else {
      pos[npos++] = a;
    }
  }
  if (npos != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::unique_ptr<twin::Clock> clock = twin::NewRealClock();
  twin::DbEnv env{twin::RealHost(), clock.get()};
  std::string csv, why;
  if (!ReadWhole(env.host, std::string(pos[0]), &csv, &why)) {
    return Fail("cannot read " + std::string(pos[0]) + ": " + why);
  }
  twin::FebrlResult r = twin::WriteFebrlTable(env, csv, std::string(pos[1]), force);
  if (!r.ok) return Fail(r.message);
  std::printf("Wrote %zu records to %s\n", r.records, std::string(pos[1]).c_str());
  return 0;
}
