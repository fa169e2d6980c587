// twin6-mktables: writes a fresh set of the four control tables into a
// directory.
//
//   twin6-mktables [--force] [--copyright=TEXT] [--author=TEXT]
//                  [--address=TEXT] [--email=TEXT] DIR
//   twin6-mktables --help | --version
//
// Without --force it refuses a directory that already holds any file of a
// set; with --force it also empties the table of the design's extra passes
// (TWIN6P.DAT). The four maker's lines of the miscellaneous table can be given; the
// others are the program's own. Exit status: 0 done, 1 refused or failed,
// 2 bad arguments.
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "config/control_tables.h"
#include "config/release.h"
#include "platform/core/clock.h"
#include "platform/core/host.h"

namespace {

constexpr const char* kUsage =
    "usage: twin6-mktables [--force] [--copyright=TEXT] [--author=TEXT]\n"
    "                      [--address=TEXT] [--email=TEXT] DIR\n"
    "       twin6-mktables --help | --version\n";

int Usage(const std::string& problem) {
  std::fprintf(stderr, "twin6-mktables: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  twin::MakeTablesOptions options;
  std::string dir;
  bool have_dir = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    auto value = [&](std::string_view prefix, std::string* out) {
      if (a.substr(0, prefix.size()) != prefix) return false;
      *out = std::string(a.substr(prefix.size()));
      return true;
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--version") {
      std::fputs(twin::VersionLine("twin6-mktables").c_str(), stdout);
      return 0;
    }
    if (a == "--force") {
      options.force = true;
    } else if (value("--copyright=", &options.texts.copy_right) ||
               value("--author=", &options.texts.author) ||
               value("--address=", &options.texts.auth_addr) ||
               value("--email=", &options.texts.auth_email)) {
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage("unknown option " + std::string(a));
    } else if (have_dir) {
      return Usage("only one directory can be given");
    } else {
      dir = std::string(a);
      have_dir = true;
    }
  }
  if (!have_dir || dir.empty()) return Usage("no directory given");

  std::unique_ptr<twin::Clock> clock = twin::NewRealClock();
  twin::DbEnv env{twin::RealHost(), clock.get()};
  twin::TablesResult r = twin::MakeControlTables(env, dir, options);
  if (!r.ok()) {
    std::fprintf(stderr, "twin6-mktables: %s\n", r.message.c_str());
    if (r.code == twin::TablesResult::kExists) {
      std::fputs("twin6-mktables: nothing was written; give --force to replace them\n", stderr);
    }
    return 1;
  }
  std::printf("Control tables written to %s\n", dir.c_str());
  return 0;
}
