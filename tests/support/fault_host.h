// A Host for tests: forwards every call to another Host and lets a test put
// failures in between (a full disk, a short read, a refused lock, an open
// that fails, a read-only directory) and replace what the host tells about
// itself (environment, working directory, free space). It also counts the
// writes that pass through, so a test can see how a copy was cut into
// chunks.
//
// Paths given to the fault setters are host paths as the code under test
// passes them to the Host (the DOS layer builds them by joining with "/").
#ifndef TWIN_TESTS_SUPPORT_FAULT_HOST_H_
#define TWIN_TESTS_SUPPORT_FAULT_HOST_H_

#include <cerrno>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/host.h"
#include "support/forwarding_host.h"

namespace twin {

class FaultHost : public ForwardingHost {
 public:
  // base is not owned and must outlive this host.
  explicit FaultHost(Host* base) : ForwardingHost(base) {}
  FaultHost(const FaultHost&) = delete;
  FaultHost& operator=(const FaultHost&) = delete;

  // --- What the host tells about itself ---
  // Environment: a set value replaces the base's, nullopt hides it. Only
  // variables set here, plus those of the base when inherit_env is true
  // (false by default, so tests do not see the real environment).
  void SetEnv(const std::string& name, std::optional<std::string> value);
  void set_inherit_env(bool inherit) { inherit_env_ = inherit; }
  void SetWorkingDirectory(std::string path) { working_dir_ = std::move(path); }
  void SetExecutablePath(std::string path) { executable_ = std::move(path); }
  // Free space reported for every path; nullopt forwards to the base. A
  // negative value is the refusal of that errno (-ENOENT: no such file).
  void SetFreeSpace(std::optional<int64_t> bytes) { free_space_ = bytes; }

  // --- Failures ---
  // After this many more bytes have been written (Write and WriteAt
  // together), a write that goes past the limit writes only what fits and
  // reports that short count; later writes fail with the errno error (as
  // the host refuses, HostErrnoStatus). -1: no limit.
  void FailWritesAfter(int64_t bytes, int error = ENOSPC);
  // The same for reads (Read and ReadAt): a short read, then error.
  void FailReadsAfter(int64_t bytes, int error = EIO);
  // Open of exactly this host path fails with the errno error.
  void FailOpen(const std::string& path, int error) { open_failures_[path] = error; }
  // Every open fails with the errno error (0 turns this off).
  void FailAllOpens(int error) { all_opens_error_ = error; }
  // Lock requests other than kUnlock are refused as held elsewhere (EAGAIN).
  void RefuseLocks(bool refuse) { refuse_locks_ = refuse; }
  // The directory (a host path) behaves as if its permissions forbade
  // changes: creating a new file, unlinking, renaming into or out of it and
  // making a directory in it fail with EACCES; Stat reports it not
  // writable. Files that already exist in it can still be written, as on a
  // POSIX system.
  void SetReadOnlyDir(const std::string& dir) { read_only_dirs_.insert(dir); }
  // StartCommand fails with the errno error (0 forwards to the base).
  void FailCommands(int error) { command_error_ = error; }
  // Another process cuts the file at this host path to length bytes just
  // before the next WriteAt to it through this host: between the program's
  // last look at the file and its write.
  void CutBeforeNextWrite(const std::string& path, int64_t length) {
    cut_path_ = path;
    cut_length_ = length;
  }

  // --- Counting ---
  // The size asked for by every Write/WriteAt call, in order.
  const std::vector<size_t>& write_sizes() const { return write_sizes_; }
  // The size asked for by every Read/ReadAt call, in order.
  const std::vector<size_t>& read_sizes() const { return read_sizes_; }
  int open_count() const { return open_count_; }
  // Files looked up one by one: Stat calls plus entries listed with their
  // details (ListDir; ListNames reads names only).
  int64_t lookups() const { return stat_count_ + entries_looked_up_; }
  void ResetCounts();

  // --- Host (the calls not listed go to the base unchanged) ---
  Status Open(const std::string& path, int flags, int* fd, int mode = 0644) override;
  Status Close(int fd) override {
    open_paths_.erase(fd);
    return base()->Close(fd);
  }
  Status Read(int fd, void* buf, size_t n, size_t* got) override;
  Status Write(int fd, const void* buf, size_t n, size_t* put) override;
  Status ReadAt(int fd, void* buf, size_t n, int64_t offset, size_t* got) override;
  Status WriteAt(int fd, const void* buf, size_t n, int64_t offset, size_t* put) override;
  Status Lock(int fd, int64_t start, int64_t length, HostLock kind) override;
  Status Stat(const std::string& path, HostStat* out) override;
  Status ListDir(const std::string& path, std::vector<HostDirEntry>* out) override {
    Status r = base()->ListDir(path, out);
    if (r.ok()) entries_looked_up_ += static_cast<int64_t>(out->size());
    return r;
  }
  Status Unlink(const std::string& path) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status MakeDir(const std::string& path) override;
  Status FreeSpace(const std::string& path, int64_t* bytes) override;
  std::optional<std::string> GetEnv(const std::string& name) override;
  std::vector<std::string> Environment() override;
  std::string WorkingDirectory() override;
  std::string ExecutablePath() override;
  Status StartCommand(const std::string& command, int* fd) override;

 private:
  // How many of n bytes may pass under budget (-1 unlimited); 0 with
  // *fail set when the budget is spent.
  static size_t Allow(int64_t* budget, size_t n, bool* fail);
  bool InReadOnlyDir(const std::string& path) const;

  std::map<std::string, std::optional<std::string>> env_;
  bool inherit_env_ = false;
  int64_t stat_count_ = 0;
  int64_t entries_looked_up_ = 0;
  std::optional<std::string> working_dir_;
  std::optional<std::string> executable_;
  std::optional<int64_t> free_space_;

  int64_t write_budget_ = -1;
  int write_error_ = ENOSPC;
  int64_t read_budget_ = -1;
  int read_error_ = EIO;
  std::map<std::string, int> open_failures_;
  int all_opens_error_ = 0;
  bool refuse_locks_ = false;
  std::set<std::string> read_only_dirs_;
  int command_error_ = 0;
  std::map<int, std::string> open_paths_;  // the host path each open fd came from
  std::string cut_path_;                   // empty: no cut waits
  int64_t cut_length_ = 0;

  std::vector<size_t> write_sizes_;
  std::vector<size_t> read_sizes_;
  int open_count_ = 0;
};

// A FaultHost over the disk as a base class: a fixture that derives from it
// first has its host made before the bases and members that use it, and
// gone after them.
struct FaultHostBase {
  FaultHost host{DiskHost()};
};

}  // namespace twin

#endif  // TWIN_TESTS_SUPPORT_FAULT_HOST_H_
