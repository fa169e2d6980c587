// A program context over a fresh set of control tables in a temporary
// directory: the screen and keys of TestApp, the DOS drives over the disk
// (the directory is reached through drive C:, the host's root), file
// functions and work areas. The current DOS directory is the temporary
// directory, so work files land there. Shared by the tests of the start-up,
// the verification and the option variables.
#ifndef TWIN_TESTS_SESSION_CONTROL_SET_H_
#define TWIN_TESTS_SESSION_CONTROL_SET_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/control_tables.h"
#include "dialogs/net_use.h"
#include "platform/db/dbf.h"
#include "platform/db/workarea.h"
#include "platform/fs/dospath.h"
#include "support/fixed_clock.h"
#include "support/forwarding_host.h"
#include "support/status_matchers.h"
#include "support/test_app.h"
#include "util/file_fn.h"

namespace twin {

// A field of a table written byte by byte (any length, 0 included).
struct RawField {
  std::string name;
  char type = 'C';
  int length = 0;
  int decimals = 0;
};

// Writes a dBase III table of `records` blank records with the given fields,
// without going through the table layer, so that layouts it would not
// create (a field of length 0) can be tried.
inline void WriteRawDbf(const std::filesystem::path& path, const std::vector<RawField>& fields,
                        uint32_t records) {
  int record_length = 1;
  for (const RawField& f : fields) record_length += f.length;
  const int header_length = 32 + 32 * static_cast<int>(fields.size()) + 1;
  std::string bytes(32, '\0');
  bytes[0] = 0x03;
  bytes[1] = 124;
  bytes[2] = 1;
  bytes[3] = 1;
  for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>((records >> (8 * i)) & 0xFF);
  bytes[8] = static_cast<char>(header_length & 0xFF);
  bytes[9] = static_cast<char>(header_length >> 8);
  bytes[10] = static_cast<char>(record_length & 0xFF);
  bytes[11] = static_cast<char>(record_length >> 8);
  for (const RawField& f : fields) {
    std::string d(32, '\0');
    for (size_t i = 0; i < f.name.size() && i < 10; ++i) d[i] = f.name[i];
    d[11] = f.type;
    d[16] = static_cast<char>(f.length);
    d[17] = static_cast<char>(f.decimals);
    bytes += d;
  }
  bytes.push_back('\x0D');
  for (uint32_t r = 0; r < records; ++r)
    bytes += std::string(static_cast<size_t>(record_length), ' ');
  bytes.push_back('\x1A');
  std::ofstream(path, std::ios::binary) << bytes;
}

// The world a ControlSet stands in. kFixed is for whole-screen goldens: the
// clock starts at a fixed time (support/fixed_clock.h) and the directory is
// the root of drive W:, the current drive, so that no screen shows today's
// time or the temporary directory's name.
enum class World { kToday, kFixed };

// The host of a fixed world: drive W: is the directory, besides the drives
// the base host names.
class FixedHomeHost : public ForwardingHost {
 public:
  FixedHomeHost(Host* base, std::string dir) : ForwardingHost(base), dir_(std::move(dir)) {}
  std::optional<std::string> GetEnv(const std::string& name) override {
    std::optional<std::string> v = ForwardingHost::GetEnv(name);
    if (name != "TWIN_DRIVES") return v;
    return v.value_or("") + ";W=" + dir_;
  }

 private:
  std::string dir_;
};

struct ControlSet {
  TestApp t;
  std::filesystem::path dir;
  std::unique_ptr<FixedHomeHost> drive_host;  // in a fixed world
  std::unique_ptr<DosFs> fs;
  std::unique_ptr<FileFns> files;
  std::unique_ptr<WorkAreas> areas;
  std::string dos_dir;  // the directory as a DOS path, with a trailing backslash
  // The screen each time the program waited for or looked at the keyboard.
  std::vector<std::string> seen;
  // In a fixed world, the whole screen (attributes too) at each of them.
  std::vector<Screen> screens;

  // make_tables false leaves the directory empty.
  // host (not owned) takes the place of the disk when given.
  explicit ControlSet(bool make_tables = true, Host* host = nullptr, World world = World::kToday)
      : t(world == World::kFixed ? std::make_unique<FixedClock>() : NewVirtualClock()) {
    if (host == nullptr) host = DiskHost();
    static std::atomic<int> serial{0};
    dir = std::filesystem::temp_directory_path() /
          ("twin_cs_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    if (world == World::kFixed) {
      drive_host = std::make_unique<FixedHomeHost>(host, dir.string());
      host = drive_host.get();
    }
    t.app.host = host;
    fs = std::make_unique<DosFs>(host);
    files = std::make_unique<FileFns>(fs.get());
    areas = std::make_unique<WorkAreas>(DbEnv{host, t.clock.get()});
    areas->SetStandalone(true);
    t.app.fs = fs.get();
    t.app.files = files.get();
    t.app.areas = areas.get();
    t.app.layer.ready = true;
    t.app.layer.standalone = true;
    dos_dir = fs->DosPathOfHost(dir.string()).value_or("");
    if (!dos_dir.empty() && dos_dir.back() != '\\') dos_dir += '\\';
    if (world == World::kFixed) {
      EXPECT_EQ(dos_dir, "W:\\");
      EXPECT_TRUE(fs->SelectDrive('W'));
    } else {
      fs->ChangeDir(dos_dir.substr(0, dos_dir.size() - 1));
    }
    t.keyboard.SetIdleHook([this] {
      seen.push_back(ScreenText());
      if (!drive_host) return;
      screens.push_back(t.screen);
    });
    if (make_tables) {
      TablesResult r = MakeControlTables(DbEnv{DiskHost(), t.clock.get()}, dir.string(), {});
      EXPECT_TRUE(r.ok()) << r.message;
    }
  }
  ~ControlSet() {
    IgnoreError(areas->CloseAll(), "a test of a full disk leaves writes that cannot be made");
    std::error_code ec;
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir, ec);
  }
  ControlSet(const ControlSet&) = delete;
  ControlSet& operator=(const ControlSet&) = delete;

  App& app() { return t.app; }
  WorkArea& Area(const char* alias) { return *areas->AreaOf(alias); }

  // Opens the four control tables as the start-up does (without its
  // screens): CONFIG on its working record 2.
  void OpenControlTables() {
    struct Open {
      int area;
      const char* request;
    };
    for (const Open& o : {Open{1, "TWIN6.CFG alias CONFIG exclusive"},
                          Open{2, "TWIN6A.DAT alias FLDS_DAT exclusive"},
                          Open{3, "TWIN6B.DAT alias MISC_DAT shared"},
                          Open{4, "TWIN6HIS.DBF alias HIST_DAT exclusive"}}) {
      areas->Select(o.area);
      ASSERT_TRUE(N_USE(t.app, dos_dir + o.request)) << o.request;
    }
    areas->Select(1);
    EXPECT_OK(areas->Current().GoTo(2));
  }

  // A data table of n records with the given fields in the directory;
  // returns its DOS path.
  std::string MakeData(const std::string& name, const std::vector<DbfFieldSpec>& fields,
                       uint32_t n) {
    std::unique_ptr<DbfTable> table;
    EXPECT_TRUE(DbfTable::Create(DbEnv{DiskHost(), t.clock.get()}, (dir / name).string(), fields,
                                 true, &table)
                    .ok());
    for (uint32_t i = 0; i < n; ++i) EXPECT_TRUE(table->AppendBlank().ok());
    EXPECT_TRUE(table->Close().ok());
    return dos_dir + name;
  }

  // How many of the screens seen at a wait show the text.
  int Seen(const std::string& text) const {
    int n = 0;
    for (const std::string& s : seen) n += s.find(text) != std::string::npos;
    return n;
  }
  // The index of the first screen seen that shows the text, or -1.
  int FirstSeen(const std::string& text) const {
    for (size_t i = 0; i < seen.size(); ++i)
      if (seen[i].find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
  }

  // The screen as text, one line per row.
  std::string ScreenText() const {
    std::string s;
    for (int r = 0; r < Screen::kRows; ++r) s += t.screen.RowText(r) + "\n";
    return s;
  }
};

}  // namespace twin

#endif  // TWIN_TESTS_SESSION_CONTROL_SET_H_
