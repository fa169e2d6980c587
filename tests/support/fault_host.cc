/*
 * Forwards file, environment and command calls to a base host and makes chosen ones fail, so that
 * a test can see how the program meets a full disk or a read-only directory. Open remembers which
 * path a descriptor belongs to, and WriteAt uses that to cut a file short under its writer. Read
 * and ReadAt share one byte budget, Write and WriteAt another, so a limit counts across
 * descriptors and calls.
 */
#include "support/fault_host.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/fs/dospath.h"

namespace twin {

// A name set to nullopt stays in env_ and so hides the base host's variable instead of falling
// back to it.
void FaultHost::SetEnv(const std::string& name, std::optional<std::string> value) {
  env_[name] = std::move(value);
}

void FaultHost::FailWritesAfter(int64_t bytes, int error) {
  write_budget_ = bytes;
  write_error_ = error;
}

void FaultHost::FailReadsAfter(int64_t bytes, int error) {
  read_budget_ = bytes;
  read_error_ = error;
}

// Only the records of past calls go; budgets, refusals and the environment stay in force.
void FaultHost::ResetCounts() {
  write_sizes_.clear();
  read_sizes_.clear();
  open_count_ = 0;
  stat_count_ = 0;
  entries_looked_up_ = 0;
}

// Tells how many of n bytes may pass and charges them to the budget; a negative budget means no
// limit. With 10 left, a request for 8 passes whole, the next for 8 is shortened to 2, and the one
// after fails.
size_t FaultHost::Allow(int64_t* budget, size_t n, bool* fail) {
  *fail = false;
  if (*budget < 0) return n;
  if (*budget == 0 && n > 0) {
    *fail = true;
    return 0;
  }
  size_t allowed = static_cast<uint64_t>(*budget) < n ? static_cast<size_t>(*budget) : n;
  *budget -= static_cast<int64_t>(allowed);
  return allowed;
}

bool FaultHost::InReadOnlyDir(const std::string& path) const {
  return read_only_dirs_.count(HostParent(path)) > 0;
}

Status FaultHost::Open(const std::string& path, int flags, int* fd, int mode) {
  ++open_count_;
  *fd = -1;
  if (all_opens_error_ != 0) return HostErrnoStatus(all_opens_error_);
  auto it = open_failures_.find(path);
  if (it != open_failures_.end()) return HostErrnoStatus(it->second);
  // Only the creation of a missing file is refused; one already there opens as usual, so tables in
  // a read-only directory can still be used.
  if ((flags & O_CREAT) && InReadOnlyDir(path)) {
    HostStat st;
    if (!base()->Stat(path, &st).ok() || !st.exists) return HostErrnoStatus(EACCES);
  }
  Status r = base()->Open(path, flags, fd, mode);
  if (r.ok()) open_paths_[*fd] = path;
  return r;
}

Status FaultHost::Read(int fd, void* buf, size_t n, size_t* got) {
  read_sizes_.push_back(n);
  bool fail;
  size_t allowed = Allow(&read_budget_, n, &fail);
  *got = 0;
  if (fail) return HostErrnoStatus(read_error_);
  return base()->Read(fd, buf, allowed, got);
}

Status FaultHost::ReadAt(int fd, void* buf, size_t n, int64_t offset, size_t* got) {
  read_sizes_.push_back(n);
  bool fail;
  size_t allowed = Allow(&read_budget_, n, &fail);
  *got = 0;
  if (fail) return HostErrnoStatus(read_error_);
  return base()->ReadAt(fd, buf, allowed, offset, got);
}

Status FaultHost::Write(int fd, const void* buf, size_t n, size_t* put) {
  write_sizes_.push_back(n);
  bool fail;
  size_t allowed = Allow(&write_budget_, n, &fail);
  *put = 0;
  if (fail) return HostErrnoStatus(write_error_);
  return base()->Write(fd, buf, allowed, put);
}

Status FaultHost::WriteAt(int fd, const void* buf, size_t n, int64_t offset, size_t* put) {
  write_sizes_.push_back(n);
  // The path is cleared first, so the cut happens once. It comes before the budget check and
  // therefore takes place even when this write is then refused.
  if (!cut_path_.empty()) {
    auto it = open_paths_.find(fd);
    if (it != open_paths_.end() && it->second == cut_path_) {
      cut_path_.clear();
      IgnoreError(base()->Truncate(fd, cut_length_), "the cut is another program's, not checked");
    }
  }
  bool fail;
  size_t allowed = Allow(&write_budget_, n, &fail);
  *put = 0;
  if (fail) return HostErrnoStatus(write_error_);
  return base()->WriteAt(fd, buf, allowed, offset, put);
}

Status FaultHost::Lock(int fd, int64_t start, int64_t length, HostLock kind) {
  // Unlocking still passes, so a lock taken before the refusals began can be released.
  if (refuse_locks_ && kind != HostLock::kUnlock) return HostErrnoStatus(EAGAIN);
  return base()->Lock(fd, start, length, kind);
}

Status FaultHost::Stat(const std::string& path, HostStat* out) {
  ++stat_count_;
  Status r = base()->Stat(path, out);
  if (r.ok() && read_only_dirs_.count(path)) out->writable = false;
  return r;
}

Status FaultHost::Unlink(const std::string& path) {
  if (InReadOnlyDir(path)) return HostErrnoStatus(EACCES);
  return base()->Unlink(path);
}

Status FaultHost::Rename(const std::string& from, const std::string& to) {
  if (InReadOnlyDir(from) || InReadOnlyDir(to)) return HostErrnoStatus(EACCES);
  return base()->Rename(from, to);
}

Status FaultHost::MakeDir(const std::string& path) {
  if (InReadOnlyDir(path)) return HostErrnoStatus(EACCES);
  return base()->MakeDir(path);
}

Status FaultHost::FreeSpace(const std::string& path, int64_t* bytes) {
  // A negative setting is an error number with its sign turned: -5 reports 0 bytes and error 5.
  if (free_space_) {
    *bytes = *free_space_ < 0 ? 0 : *free_space_;
    return *free_space_ < 0 ? HostErrnoStatus(static_cast<int>(-*free_space_)) : Status::Ok();
  }
  return base()->FreeSpace(path, bytes);
}

std::optional<std::string> FaultHost::GetEnv(const std::string& name) {
  auto it = env_.find(name);
  if (it != env_.end()) return it->second;
  if (inherit_env_) return base()->GetEnv(name);
  return std::nullopt;
}

std::vector<std::string> FaultHost::Environment() {
  std::vector<std::string> out;
  if (inherit_env_) {
    for (const std::string& entry : base()->Environment()) {
      std::string name = entry.substr(0, entry.find('='));
      // Names set here are left for the second loop, so none is listed twice and one set to
      // nullopt is missing.
      if (env_.count(name) == 0) out.push_back(entry);
    }
  }
  for (const auto& [name, value] : env_) {
    if (value) out.push_back(name + "=" + *value);
  }
  return out;
}

std::string FaultHost::WorkingDirectory() {
  return working_dir_ ? *working_dir_ : base()->WorkingDirectory();
}

std::string FaultHost::ExecutablePath() {
  return executable_ ? *executable_ : base()->ExecutablePath();
}

Status FaultHost::StartCommand(const std::string& command, int* fd) {
  *fd = -1;
  if (command_error_ != 0) return HostErrnoStatus(command_error_);
  return base()->StartCommand(command, fd);
}

}  // namespace twin
