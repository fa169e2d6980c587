// Everything the program asks of the host operating system, behind one
// interface: files by host path, directories, locks, free space, the
// environment and the program's own location. The real implementation calls
// POSIX; tests can put a failing one in its place (FaultHost) to see full
// disks, refused locks and short writes.
//
// Every call gives a Status: ok, or the host's refusal (its kind in
// Status::host_error() and its own words as the message). What a call
// finds (a descriptor, a count, a size) goes to the place it is given.
// Paths here are host paths; the DOS path translation lives in
// platform/fs/dospath.h and is the only caller that builds them.
#ifndef TWIN_PLATFORM_CORE_HOST_H_
#define TWIN_PLATFORM_CORE_HOST_H_

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/status.h"

namespace twin {

// The host's refusal for a POSIX errno (given positive): its kind and the
// system's text for it. The one place an errno becomes a result; a fake
// host in a test uses it to refuse as the real one does.
Status HostErrnoStatus(int err);

// A refusal of the kind given, in the words and number the host gives it:
// for a caller that refuses as the host would (a write the disk took
// nothing of is kNoSpace; a file that is there already kExists).
Status HostRefusal(HostError kind);

// The refusal of a transfer that moved fewer bytes than asked:
// HostError::kShort, "short transfer".
inline Status HostShortTransfer() { return Status::Host(HostError::kShort, "short transfer"); }

// The host's reason for a refusal, in the words a user reads under a
// message: "read-only", "held by another process", "no space left on the
// disk", else the host's own words.
inline std::string HostReasonText(const Status& status) {
  switch (status.host_error()) {
    case HostError::kReadOnlyDisk:
    case HostError::kAccessDenied:
      return "read-only";
    case HostError::kHeld:
      return "held by another process";
    case HostError::kNoSpace:
      return "no space left on the disk";
    default:
      return status.message();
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

  // Open flags are the POSIX O_* flags; *fd is the open file's descriptor.
  virtual Status Open(const std::string& path, int flags, int* fd, int mode = 0644) = 0;
  virtual Status Close(int fd) = 0;
  // *got (or *put) is the count moved: fewer than n only at the end of the
  // file (or when the disk took no more after a part), which is no
  // refusal; a refusal moves nothing.
  virtual Status Read(int fd, void* buf, size_t n, size_t* got) = 0;
  virtual Status Write(int fd, const void* buf, size_t n, size_t* put) = 0;
  virtual Status ReadAt(int fd, void* buf, size_t n, int64_t offset, size_t* got) = 0;
  virtual Status WriteAt(int fd, const void* buf, size_t n, int64_t offset, size_t* put) = 0;
  // *pos is the new position.
  virtual Status Seek(int fd, int64_t offset, int whence, int64_t* pos) = 0;
  virtual Status Truncate(int fd, int64_t length) = 0;
  virtual Status Sync(int fd) = 0;
  // Starts writing a written byte range of an open file to the device
  // without waiting, so that a later Sync has less left to wait for. Only
  // a hint: a host that cannot does nothing, and it never fails.
  virtual void StartWriteback(int fd, int64_t offset, int64_t length) {
    (void)fd;
    (void)offset;
    (void)length;
  }
  virtual Status FileSize(int fd, int64_t* size) = 0;
  // A lock on a byte range of an open file, held by that open file (not the
  // process), so two opens in one process keep each other out as two
  // processes do. Never waits: HostError::kHeld when another holder has it.
  virtual Status Lock(int fd, int64_t start, int64_t length, HostLock kind) = 0;
  // The same lock, waiting up to timeout_ms for another holder to give it
  // up; HostError::kHeld when it still has it then.
  virtual Status LockWithin(int fd, int64_t start, int64_t length, HostLock kind, int timeout_ms) {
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

  virtual Status Stat(const std::string& path, HostStat* out) = 0;
  // Entries of a directory in the order the host lists them, without "." and "..".
  virtual Status ListDir(const std::string& path, std::vector<HostDirEntry>* out) = 0;
  // The same entries' names only, without looking each one up (the type,
  // size and time stay unset): for a search by name.
  virtual Status ListNames(const std::string& path, std::vector<HostDirEntry>* out) {
    return ListDir(path, out);
  }
  virtual Status Unlink(const std::string& path) = 0;
  virtual Status Rename(const std::string& from, const std::string& to) = 0;
  virtual Status MakeDir(const std::string& path) = 0;
  // Free bytes for an unprivileged user on the file system holding path.
  virtual Status FreeSpace(const std::string& path, int64_t* bytes) = 0;

  virtual std::optional<std::string> GetEnv(const std::string& name) = 0;
  // The whole environment as NAME=VALUE texts.
  virtual std::vector<std::string> Environment() = 0;
  virtual std::string WorkingDirectory() = 0;
  // Full host path of the running executable ("" when unknown).
  virtual std::string ExecutablePath() = 0;

  // Runs command through /bin/sh -c with its standard input fed from the
  // write descriptor *fd; its own output is discarded so that it cannot
  // disturb the screen. Used for a printer that is a command. A host that
  // cannot run commands says HostError::kUnsupported.
  virtual Status StartCommand(const std::string& command, int* fd) {
    (void)command;
    (void)fd;
    return HostRefusal(HostError::kUnsupported);
  }
  // Closes a descriptor from StartCommand and waits for the command to end:
  // *exit_status is its exit status (0 when it succeeded).
  virtual Status FinishCommand(int fd, int* exit_status) {
    (void)fd;
    (void)exit_status;
    return HostRefusal(HostError::kUnsupported);
  }
  // Gives a command from StartCommand as much of the n bytes as its input
  // takes within timeout_ms: *put is the count (0 when it took nothing in
  // that time); HostError::kBrokenPipe when it stopped reading. A command
  // that never reads cannot hold the caller longer than the time asked.
  virtual Status WriteCommand(int fd, const void* buf, size_t n, int timeout_ms, size_t* put) {
    (void)timeout_ms;
    return Write(fd, buf, n, put);
  }
  // Closes the command's input (once) and waits up to timeout_ms for it to
  // end: *exit_status as FinishCommand gives it, and the descriptor is
  // done with; or HostError::kHeld while it still runs (ask again, or
  // StopCommand).
  virtual Status WaitCommand(int fd, int timeout_ms, int* exit_status) {
    (void)timeout_ms;
    return FinishCommand(fd, exit_status);
  }
  // Ends a command from StartCommand whatever it is doing (it and every
  // process it started), and waits for it; the descriptor is done with.
  virtual void StopCommand(int fd) {
    int exit_status = 0;
    IgnoreError(FinishCommand(fd, &exit_status), "a command that is stopped has no say");
  }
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

// Writes all n bytes at offset. A short count is followed by a write of the
// rest, so that a full disk gives its reason (HostError::kNoSpace) rather
// than a count; a write that makes no progress at all counts as a full disk.
Status WriteAllAt(Host& host, int fd, const void* buf, size_t n, int64_t offset);
// Reads (writes) exactly n bytes at offset: a short count is a refusal
// (HostShortTransfer), so that a caller need not look at the count.
Status ReadExactAt(Host& host, int fd, void* buf, size_t n, int64_t offset);
Status WriteExactAt(Host& host, int fd, const void* buf, size_t n, int64_t offset);

// The host this program runs on.
Host* RealHost();

}  // namespace twin

#endif  // TWIN_PLATFORM_CORE_HOST_H_
