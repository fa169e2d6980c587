// Runs the built twin6 headless in a home of its own, for whole-program
// tests.
//
//   ScenarioHome home;                       // temporary home: twin6 + tables
//   ScenarioRun run = home.Start("{SNAP}{ESC}", {"-A"});
//   int status = run.Wait();                 // exit status; 3 = script ran out
//   std::string menu = run.Snap(1);          // screen at the first {SNAP}
//   std::string last = run.Screen();         // screen when the program ended
//
// Holding the program at a snap: with `hold` the screen files of those snaps
// are named pipes, so the program stops at that {SNAP} until the test takes
// the snap with TakeSnap(n). Two snaps in a row hold it safely in a known
// state: after TakeSnap(1) returns, the program waits at snap 2, with
// whatever it had open still open, until TakeSnap(2).
//
//   ScenarioRun run = home.Start("{SNAP}{SNAP}{ESC}", {}, Holding({1, 2}));
//   run.TakeSnap(1);   // the program is at the main menu now ...
//   ... look at its files, start a second copy ...
//   run.TakeSnap(2);   // ... and now it goes on
//
// Screens are the screen files' text: 25 lines of 80 cells in UTF-8, each
// ending in "\n". The home's DOS path is home.dos ("C:\TMP\...\"), since
// drive C: is the host's root.
//
// The binaries come from TWIN_BIN_DIR (set by the test runner), else from
// the directory above the test executable.
#ifndef TWIN_TESTS_SCENARIO_SCENARIO_UTIL_H_
#define TWIN_TESTS_SCENARIO_SCENARIO_UTIL_H_

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace twin::scenario {

namespace fs = std::filesystem;

inline fs::path BinDir() {
  if (const char* d = std::getenv("TWIN_BIN_DIR")) return d;
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path();
}

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The DOS path of a host directory, with a trailing backslash.
inline std::string DosPath(const fs::path& dir) {
  std::string s = "C:" + fs::absolute(dir).lexically_normal().string();
  for (char& c : s)
    if (c == '/') c = '\\';
  if (s.back() != '\\') s += '\\';
  return s;
}

struct StartOptions {
  std::vector<int> hold;                   // snaps that hold the program
  std::map<std::string, std::string> env;  // extra environment
  std::optional<fs::path> cwd;             // working directory; the home if not set
  std::optional<uid_t> uid;                // run as this user (the test runs as root)
};

// Options that hold the program at the given snaps.
inline StartOptions Holding(std::vector<int> snaps) {
  StartOptions o;
  o.hold = std::move(snaps);
  return o;
}

// Starts a program with the environment of the test plus `extra`, without
// the settings that would change the program's world (its drives, printer,
// display, record filter and home), stdin from /dev/null
// and stdout/stderr into `output`. Returns the process id.
inline pid_t Spawn(const std::vector<std::string>& argv, const fs::path& cwd,
                   const std::map<std::string, std::string>& extra, const fs::path& output,
                   std::optional<uid_t> uid = std::nullopt) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    std::string name = v.substr(0, v.find('='));
    if (name == "TWIN_DRIVES" || name == "NO_COLOR" || name == "TWIN_MONO" ||
        name.rfind("TWIN_PRINTER", 0) == 0 || name == "TWNFLT" || name == "TWIN_HOME" ||
        extra.count(name))
      continue;
    env.push_back(v);
  }
  env.push_back("TWIN_QUIET=1");
  for (const auto& [k, v] : extra) env.push_back(k + "=" + v);
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    if (uid && (setgid(*uid) != 0 || setuid(*uid) != 0)) _exit(126);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    int in = open("/dev/null", O_RDONLY);
    int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  return pid;
}

// Exit status of a process (128 + signal when killed).
inline int WaitFor(pid_t pid) {
  int st = 0;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(st)) return WEXITSTATUS(st);
  if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
  return -1;
}

class ScenarioRun {
 public:
  ScenarioRun(pid_t pid, fs::path screen, fs::path output)
      : pid_(pid), screen_(std::move(screen)), output_(std::move(output)) {}
  ScenarioRun(ScenarioRun&& o) noexcept
      : pid_(o.pid_),
        screen_(std::move(o.screen_)),
        output_(std::move(o.output_)),
        status_(o.status_) {
    o.pid_ = -1;
  }
  ScenarioRun(const ScenarioRun&) = delete;
  ScenarioRun& operator=(const ScenarioRun&) = delete;
  // A run the test did not wait for is killed, so a failed test never
  // leaves a program behind.
  ~ScenarioRun() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      WaitFor(pid_);
    }
  }

  // Waits for the program to end; its exit status.
  int Wait() {
    if (status_ < 0 && pid_ > 0) status_ = WaitFor(pid_);
    return status_;
  }
  // Waits up to `limit` for the program to end: its exit status, or
  // nullopt when it still runs then (it is left running; the end of the
  // run kills it).
  std::optional<int> WaitUpTo(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!Ended()) {
      if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
  }
  // A held snap: waits until the program reaches it and returns its
  // screen, letting the program go on. Empty (and a test failure) when the
  // program ended without reaching it.
  std::string TakeSnap(int n) {
    const fs::path pipe = SnapPath(n);
    int fd = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
      ADD_FAILURE() << "snap " << n << " is not held";
      return "";
    }
    std::string text;
    bool connected = false;
    // A safety net against a program that hangs; no test depends on it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      int r = poll(&p, 1, 50);
      if (r > 0 && (p.revents & (POLLIN | POLLHUP))) {
        char buf[4096];
        ssize_t k = read(fd, buf, sizeof buf);
        if (k > 0) {
          text.append(buf, static_cast<size_t>(k));
          connected = true;
          continue;
        }
        if (k == 0 && connected) break;  // the program has written it all
      }
      if (!connected && Ended()) {
        ADD_FAILURE() << "the program ended before snap " << n << "; output:\n" << Output();
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the program did not reach snap " << n;
        break;
      }
    }
    close(fd);
    return text;
  }
  // The screen at snap n (a snap that was not held), after the run.
  std::string Snap(int n) const { return ReadFile(SnapPath(n)); }
  std::string SnapAttr(int n) const { return ReadFile(SnapPath(n).string() + ".attr"); }
  // The screen when the program ended.
  std::string Screen() const { return ReadFile(screen_); }
  std::string Output() const { return ReadFile(output_); }
  fs::path SnapPath(int n) const { return screen_.string() + "." + std::to_string(n); }
  pid_t pid() const { return pid_; }

 private:
  bool Ended() {
    if (status_ >= 0) return true;
    int st = 0;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      return true;
    }
    return false;
  }

  pid_t pid_;
  fs::path screen_;
  fs::path output_;
  int status_ = -1;
};

// A temporary home: a copy of twin6 and, unless asked otherwise, a fresh set
// of control tables made by twin6-mktables beside it, so that the copy's
// directory is its home. A home made without tables is named by TWIN_HOME
// (a program directory without TWIN6.CFG would otherwise send the program
// to the user's data directory). Every run gets a data directory of its own
// (XDG_DATA_HOME) inside the temporary directory, which is removed at the
// end of the test.
class ScenarioHome {
 public:
  explicit ScenarioHome(bool tables = true) : name_home(!tables) {
    static std::atomic<int> serial{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->name()) : "run";
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    name = name.substr(0, 24);  // the home shows on some screens
    root_ = fs::temp_directory_path() /
            ("twin_scn_" + std::to_string(getpid()) + "_" + std::to_string(serial++) + "_" + name);
    fs::remove_all(root_);
    dir = root_ / "home";
    fs::create_directories(dir);
    fs::copy_file(BinDir() / "twin6", dir / "twin6");
    dos = DosPath(dir);
    if (tables) MakeTables(dir);
  }
  ~ScenarioHome() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  ScenarioHome(const ScenarioHome&) = delete;
  ScenarioHome& operator=(const ScenarioHome&) = delete;

  // Writes a fresh set of control tables into a directory (created if
  // needed) with twin6-mktables.
  void MakeTables(const fs::path& where) {
    fs::create_directories(where);
    pid_t pid = Spawn({(BinDir() / "twin6-mktables").string(), where.string()}, root_, {},
                      root_ / "mktables.out");
    ASSERT_EQ(WaitFor(pid), 0) << ReadFile(root_ / "mktables.out");
  }

  // Lets another user run the program here: the home and its files, and
  // the directory of the screen files, open to everyone.
  void OpenToAll() {
    fs::permissions(root_, fs::perms::all);
    fs::permissions(dir, fs::perms::all);
    for (const auto& e : fs::directory_iterator(dir)) {
      fs::permissions(e.path(), fs::perms::all);
    }
  }

  // A directory beside the home, for tests that need a second one.
  fs::path Beside(const std::string& name) const { return root_ / name; }
  // The user's data directory of the runs (XDG_DATA_HOME), unless a test
  // gives another.
  fs::path DataHome() const { return root_ / "data"; }

  // Starts twin6 --headless with the key script and the program's own
  // arguments.
  ScenarioRun Start(const std::string& keys, const std::vector<std::string>& args = {},
                    const StartOptions& options = {}) {
    std::vector<std::string> all = {"--headless", "--keys=" + keys};
    all.insert(all.end(), args.begin(), args.end());
    return StartWith(all, options);
  }

  // Starts twin6 with these arguments alone (and --screen-out), for runs
  // that take no key script.
  ScenarioRun StartWith(const std::vector<std::string>& args, const StartOptions& options = {}) {
    const int n = runs_++;
    const fs::path screen = root_ / ("screen" + std::to_string(n));
    const fs::path output = root_ / ("output" + std::to_string(n));
    for (int h : options.hold) {
      const fs::path pipe = screen.string() + "." + std::to_string(h);
      EXPECT_EQ(mkfifo(pipe.c_str(), 0644), 0) << pipe;
    }
    std::vector<std::string> argv = {(dir / "twin6").string(), "--screen-out=" + screen.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::map<std::string, std::string> env = options.env;
    env.emplace("XDG_DATA_HOME", DataHome().string());
    if (name_home) env.emplace("TWIN_HOME", dir.string());
    pid_t pid = Spawn(argv, options.cwd.value_or(dir), env, output, options.uid);
    return ScenarioRun(pid, screen, output);
  }

  fs::path dir;     // the home
  std::string dos;  // the home as a DOS path, with a trailing backslash
  // Runs get TWIN_HOME naming dir (unless a test gives its own); true for a
  // home made without tables.
  bool name_home;

 private:
  fs::path root_;
  int runs_ = 0;
};

// Runs /usr/bin/python3 with the script (argument 1 onwards as given) and
// returns what it printed; the tables are read by a dBase library that is
// not ours.
inline std::string Python(const std::string& script, const std::vector<std::string>& args = {}) {
  char tmpl[] = "/tmp/twin_py_XXXXXX";
  int fd = mkstemp(tmpl);
  if (fd < 0) return "";
  close(fd);
  std::vector<std::string> argv = {"/usr/bin/python3", "-c", script};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_t pid = Spawn(argv, "/", {}, tmpl);
  int status = WaitFor(pid);
  std::string out = ReadFile(tmpl);
  unlink(tmpl);
  EXPECT_EQ(status, 0) << out;
  return out;
}

// True when the screen text shows the text somewhere.
inline bool Shows(const std::string& screen, const std::string& text) {
  return screen.find(text) != std::string::npos;
}

}  // namespace twin::scenario

#endif  // TWIN_TESTS_SCENARIO_SCENARIO_UTIL_H_
