// Everything the program asks of the host operating system, behind one
// interface: files by host path, directories, locks, free space, the
// environment and the program's own location. The real implementation calls
// POSIX; tests can put a failing one in its place (FaultHost) to see full
// disks, refused locks and short writes.
//
// Results follow POSIX: a count or handle when all is well, -errno on
// failure. Paths here are host paths; the DOS path translation lives in
// platform/fs/dospath.h and is the only caller that builds them.
#ifndef TWIN_PLATFORM_CORE_HOST_H_
#define TWIN_PLATFORM_CORE_HOST_H_

#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace twin {

// The system's text for a host result of -errno (an errno given as it is
// reads the same).
inline std::string HostErrorText(int64_t result) {
  return std::strerror(static_cast<int>(result < 0 ? -result : result));
}
// Why a transfer (a read or write of a given length) fell short: the
// error's text for a negative result, "short transfer" for a count.
inline std::string HostTransferText(int64_t result) {
  return result < 0 ? HostErrorText(result) : "short transfer";
}

// The host's reason for a refusal, in the words a user reads under a
// message: "read-only", "held by another process", "no space left on the
// disk", else the error's own text.
inline std::string HostReasonText(int64_t result) {
  switch (static_cast<int>(result < 0 ? -result : result)) {
    case EROFS:
    case EACCES:
    case EPERM:
      return "read-only";
    case EAGAIN:
      return "held by another process";
    case ENOSPC:
    case EDQUOT:
      return "no space left on the disk";
    default:
      return HostErrorText(result);
  }
}

struct HostStat {
  bool exists = false;
  bool is_dir = false;
  bool is_regular = false;
  int64_t size = 0;
  int64_t mtime = 0;  // seconds since the epoch
  bool writable = false;
  // Which file it is: two paths with the same device and inode (neither 0)
  // are one file, whatever their names. 0 when the host cannot tell.
  uint64_t device = 0;
  uint64_t inode = 0;
};

struct HostDirEntry {
  std::string name;
  bool is_dir = false;
  bool is_regular = false;
  int64_t size = 0;
  int64_t mtime = 0;
};

enum class HostLock { kShared, kExclusive, kUnlock };

class Host {
 public:
  virtual ~Host() = default;

  // Open flags are the POSIX O_* flags.
  virtual int Open(const std::string& path, int flags, int mode = 0644) = 0;
  virtual int Close(int fd) = 0;
  virtual int64_t Read(int fd, void* buf, size_t n) = 0;
  virtual int64_t Write(int fd, const void* buf, size_t n) = 0;
  virtual int64_t ReadAt(int fd, void* buf, size_t n, int64_t offset) = 0;
  virtual int64_t WriteAt(int fd, const void* buf, size_t n, int64_t offset) = 0;
  virtual int64_t Seek(int fd, int64_t offset, int whence) = 0;
  virtual int Truncate(int fd, int64_t length) = 0;
  virtual int Sync(int fd) = 0;
  virtual int64_t FileSize(int fd) = 0;
  // A lock on a byte range of an open file, held by that open file (not the
  // process), so two opens in one process keep each other out as two
  // processes do. Never waits: -EAGAIN when another holder has it.
  virtual int Lock(int fd, int64_t start, int64_t length, HostLock kind) = 0;
  // The same lock, waiting up to timeout_ms for another holder to give it
  // up; -EAGAIN when it still has it then.
  virtual int LockWithin(int fd, int64_t start, int64_t length, HostLock kind, int timeout_ms) {
    (void)timeout_ms;
    return Lock(fd, start, length, kind);
  }
  // True when path still names the file open on fd (not removed or put
  // in its place by another since it was opened). A host that cannot tell
  // says true.
  virtual bool OpenFileIsAt(int fd, const std::string& path) {
    (void)fd;
    (void)path;
    return true;
  }

  virtual int Stat(const std::string& path, HostStat* out) = 0;
  // Entries of a directory in the order the host lists them, without "." and "..".
  virtual int ListDir(const std::string& path, std::vector<HostDirEntry>* out) = 0;
  // The same entries' names only, without looking each one up (the type,
  // size and time stay unset): for a search by name.
  virtual int ListNames(const std::string& path, std::vector<HostDirEntry>* out) {
    return ListDir(path, out);
  }
  virtual int Unlink(const std::string& path) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int MakeDir(const std::string& path) = 0;
  // Free bytes for an unprivileged user on the file system holding path.
  virtual int64_t FreeSpace(const std::string& path) = 0;

  virtual std::optional<std::string> GetEnv(const std::string& name) = 0;
  // The whole environment as NAME=VALUE texts.
  virtual std::vector<std::string> Environment() = 0;
  virtual std::string WorkingDirectory() = 0;
  // Full host path of the running executable ("" when unknown).
  virtual std::string ExecutablePath() = 0;

  // Runs command through /bin/sh -c with its standard input fed from the
  // returned write descriptor; its own output is discarded so that it cannot
  // disturb the screen. Used for a printer that is a command. -errno on
  // failure; a host that cannot run commands says -ENOSYS.
  virtual int StartCommand(const std::string& command) {
    (void)command;
    return -ENOSYS;
  }
  // Closes a descriptor from StartCommand and waits for the command to end:
  // its exit status (0 when it succeeded), or -errno.
  virtual int FinishCommand(int fd) {
    (void)fd;
    return -ENOSYS;
  }
  // Gives a command from StartCommand as much of the n bytes as its input
  // takes within timeout_ms: the count (0 when it took nothing in that
  // time), or -errno (-EPIPE when it stopped reading). A command that never
  // reads cannot hold the caller longer than the time asked.
  virtual int64_t WriteCommand(int fd, const void* buf, size_t n, int timeout_ms) {
    (void)timeout_ms;
    return Write(fd, buf, n);
  }
  // Closes the command's input (once) and waits up to timeout_ms for it to
  // end: its exit status as FinishCommand gives it, and the descriptor is
  // done with; or -EAGAIN while it still runs (ask again, or StopCommand).
  virtual int WaitCommand(int fd, int timeout_ms) {
    (void)timeout_ms;
    return FinishCommand(fd);
  }
  // Ends a command from StartCommand whatever it is doing (it and every
  // process it started), and waits for it; the descriptor is done with.
  virtual void StopCommand(int fd) { (void)FinishCommand(fd); }
  // This process's resident memory and the memory still available to it,
  // in bytes; false when the host cannot tell.
  virtual bool MemoryUse(int64_t* resident, int64_t* available) {
    (void)resident;
    (void)available;
    return false;
  }
  // How many processors this process may run on (its CPU affinity); 1
  // when the host cannot tell.
  virtual int CpuCount() { return 1; }
};

// Writes all n bytes at offset: n, or -errno. A short count is followed by
// a write of the rest, so that a full disk gives its reason (-ENOSPC) rather
// than a count; a write that makes no progress at all counts as a full disk.
inline int64_t WriteAllAt(Host& host, int fd, const void* buf, size_t n, int64_t offset) {
  size_t done = 0;
  while (done < n) {
    const int64_t r = host.WriteAt(fd, static_cast<const char*>(buf) + done, n - done,
                                   offset + static_cast<int64_t>(done));
    if (r < 0) return r;
    if (r == 0) return -ENOSPC;
    done += static_cast<size_t>(r);
  }
  return static_cast<int64_t>(n);
}

// The host this program runs on.
Host* RealHost();

}  // namespace twin

#endif  // TWIN_PLATFORM_CORE_HOST_H_
