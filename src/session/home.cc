#include "session/home.h"

#include <cstring>
#include <filesystem>
#include <optional>

#include "config/control_tables.h"
#include "platform/db/dbf.h"

namespace twin {

namespace {

// True when the directory (a DOS path ending in a backslash) holds the
// file, found as the program finds files: without regard to letter case.
bool Holds(const DosFs& fs, const std::string& dos_dir, std::string_view name) {
  DosResolved r;
  std::string path = dos_dir;
  path += name;
  return fs.Resolve(path, &r) == 0 && r.stat.exists && !r.stat.is_dir;
}

// The DOS path of a host directory, ending in a backslash.
std::optional<std::string> DosDir(const DosFs& fs, const std::string& host_dir) {
  std::optional<std::string> dos = fs.DosPathOfHost(host_dir);
  if (dos && dos->back() != '\\') *dos += '\\';
  return dos;
}

// Makes the directory (an absolute path) and every missing one above it.
Status MakeDirs(Host* host, const std::string& dir) {
  for (size_t end = dir.find('/', 1);; end = dir.find('/', end + 1)) {
    const std::string path = dir.substr(0, end);
    HostStat st;
    if (host->Stat(path, &st).ok() && st.exists) {
      if (!st.is_dir) return HostRefusal(HostError::kPathNotFound);
    } else if (Status r = host->MakeDir(path); !r.ok() && r.host_error() != HostError::kExists) {
      return r;
    }
    if (end == std::string::npos) return Status::Ok();
  }
}

// The home outside the program's directory: its DOS path, or the error
// when no drive holds it.
HomeChoice Outside(const DosFs& fs, const std::string& host_dir, std::string_view named_by) {
  HomeChoice c;
  c.host_dir = host_dir;
  if (std::optional<std::string> dos = DosDir(fs, host_dir)) {
    c.dos = *dos;
  } else {
    c.error = "the home " + host_dir;
    c.error += " (";
    c.error += named_by;
    c.error += ") is on no DOS drive; map a drive to it with TWIN_DRIVES";
  }
  return c;
}

// The user's data directory for the program, or "" when the environment
// names none.
std::string DataDir(Host* host) {
  std::string base;
  if (std::optional<std::string> xdg = host->GetEnv("XDG_DATA_HOME");
      xdg && !xdg->empty() && xdg->front() == '/') {
    base = *xdg;
  } else if (std::optional<std::string> home = host->GetEnv("HOME");
             home && !home->empty() && home->front() == '/') {
    base = *home;
    base += "/.local/share";
  } else {
    return "";
  }
  return (std::filesystem::path(base) / "twin6").lexically_normal().string();
}

}  // namespace

HomeChoice FindHome(DosFs& fs, Clock* clock, std::string_view program_dir) {
  Host* host = fs.host();
  if (std::optional<std::string> named = host->GetEnv("TWIN_HOME"); named && !named->empty()) {
    std::filesystem::path p(*named);
    if (p.is_relative()) p = std::filesystem::path(host->WorkingDirectory()) / p;
    std::string dir = p.lexically_normal().string();
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return Outside(fs, dir, "TWIN_HOME");
  }
  if (!program_dir.empty() && Holds(fs, std::string(program_dir), ConfigTable().file_name)) {
    return HomeChoice{};
  }

  const std::string dir = DataDir(host);
  HomeChoice c;
  if (dir.empty()) {
    c.error =
        "no home for the control tables: neither XDG_DATA_HOME nor HOME names an absolute "
        "directory; set TWIN_HOME to the directory that holds them";
    return c;
  }
  c = Outside(fs, dir, "the user's data directory");
  if (!c.ok()) return c;
  if (Status r = MakeDirs(host, dir); !r.ok()) {
    c.error = "cannot make the home " + dir;
    c.error += ": ";
    c.error += r.message();
    c.error += "; set TWIN_HOME to a directory of your own";
    return c;
  }
  for (const std::string& file : ControlSetFiles()) {
    if (Holds(fs, c.dos, file)) return c;  // a set, whole or not, is left as it is
  }
  TablesResult made = MakeControlTables(DbEnv{host, clock}, dir, MakeTablesOptions{});
  if (!made.ok()) {
    c.error = "cannot write fresh control tables into " + dir;
    c.error += ": ";
    c.error += made.message;
    return c;
  }
  c.notice = "made a new home with fresh control tables in " + dir;
  return c;
}

}  // namespace twin
