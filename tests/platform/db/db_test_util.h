// Shared pieces of the table-layer tests: a scratch directory, a clock fixed
// on one day, whole-file reads and writes, and the Debian python that can
// read and write dBase tables on its own.
#ifndef TWIN_TESTS_PLATFORM_DB_DB_TEST_UTIL_H_
#define TWIN_TESTS_PLATFORM_DB_DB_TEST_UTIL_H_

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/host.h"
#include "platform/db/dbf.h"
#include "support/forwarding_host.h"

namespace twin::testing {

// A clock that always says the same day.
class FixedClock : public Clock {
 public:
  explicit FixedClock(int year = 2024, int month = 3, int day = 15) {
    now_.year = year;
    now_.month = month;
    now_.day = day;
  }
  int64_t NowMs() override { return 0; }
  LocalTime Now() override { return now_; }
  void SleepMs(int64_t) override {}
  void SetDay(int year, int month, int day) {
    now_.year = year;
    now_.month = month;
    now_.day = day;
  }

 private:
  LocalTime now_;
};

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "twin-db-XXXXXX").string();
    char* made = ::mkdtemp(tmpl.data());
    if (made) path_ = made;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Test fixture base: a scratch directory, the disk (without syncs) and a fixed clock.
struct DbEnvHolder {
  ScratchDir dir;
  FixedClock clock;
  DbEnv env{DiskHost(), &clock};
};

// /usr/bin/python3 with the given module, or false.
inline bool PythonHas(const std::string& module) {
  if (::access("/usr/bin/python3", X_OK) != 0) return false;
  std::string cmd = "/usr/bin/python3 -c 'import " + module + "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Runs a python script (written to a file in dir) and returns what it
// printed; *status gets its exit status.
inline std::string RunPython(const ScratchDir& dir, const std::string& script, int* status) {
  std::string file = dir.File("script.py");
  WriteAll(file, script);
  std::string cmd = "cd '" + dir.path() + "' && /usr/bin/python3 '" + file + "' 2>&1";
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) {
    *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  int rc = ::pclose(p);
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

}  // namespace twin::testing

#endif  // TWIN_TESTS_PLATFORM_DB_DB_TEST_UTIL_H_
