// A Host for tests that keeps its files and directories in memory: nothing
// reaches the disk, a sync costs nothing, and every test starts from an empty
// tree holding only the root "/".
//
// It behaves as the POSIX host does where the program can see it: open
// flags (O_CREAT, O_EXCL, O_TRUNC, O_APPEND and the access mode), a read or
// a write past the end, files that stay readable through their open
// descriptors after an unlink, and byte-range locks held by an open file (so
// two opens in one process keep each other out; a length of 0 reaches to the
// end of any file). Relative paths are taken from the working directory.
// Directories list their entries in name order. Failures are the real
// host's refusals (HostErrnoStatus of the errno POSIX gives).
#ifndef TWIN_TESTS_SUPPORT_MEM_HOST_H_
#define TWIN_TESTS_SUPPORT_MEM_HOST_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/host.h"

namespace twin {

class MemHost : public Host {
 public:
  MemHost();
  MemHost(const MemHost&) = delete;
  MemHost& operator=(const MemHost&) = delete;

  // --- The scene, set up without going through the code under test ---
  // Writes a whole file, making the directories above it.
  void PutFile(const std::string& path, const std::string& bytes);
  // Makes a directory and those above it.
  void PutDir(const std::string& path);
  // A whole file; nullopt when there is none.
  std::optional<std::string> FileBytes(const std::string& path) const;
  void SetEnv(const std::string& name, std::string value) { env_[name] = std::move(value); }
  // Must name a directory of this host.
  void SetWorkingDirectory(std::string path) { working_dir_ = Normal(path); }
  void SetExecutablePath(std::string path) { executable_ = std::move(path); }
  void SetFreeSpace(int64_t bytes) { free_space_ = bytes; }
  // The modification time given to files written from now on (seconds
  // since the epoch).
  void SetTime(int64_t seconds) { now_ = seconds; }
  // Sync calls so far, and descriptors still open.
  int sync_count() const { return sync_count_; }
  size_t open_files() const { return open_.size(); }

  // --- Host ---
  Status Open(const std::string& path, int flags, int* fd, int mode = 0644) override;
  Status Close(int fd) override { return Result(CloseImpl(fd)); }
  Status Read(int fd, void* buf, size_t n, size_t* got) override {
    return Counted(ReadImpl(fd, buf, n), got);
  }
  Status Write(int fd, const void* buf, size_t n, size_t* put) override {
    return Counted(WriteImpl(fd, buf, n), put);
  }
  Status ReadAt(int fd, void* buf, size_t n, int64_t offset, size_t* got) override {
    return Counted(ReadAtImpl(fd, buf, n, offset), got);
  }
  Status WriteAt(int fd, const void* buf, size_t n, int64_t offset, size_t* put) override {
    return Counted(WriteAtImpl(fd, buf, n, offset), put);
  }
  Status Seek(int fd, int64_t offset, int whence, int64_t* pos) override;
  Status Truncate(int fd, int64_t length) override { return Result(TruncateImpl(fd, length)); }
  Status Sync(int fd) override { return Result(SyncImpl(fd)); }
  Status FileSize(int fd, int64_t* size) override;
  Status Lock(int fd, int64_t start, int64_t length, HostLock kind) override {
    return Result(LockImpl(fd, start, length, kind));
  }
  Status Stat(const std::string& path, HostStat* out) override {
    return Result(StatImpl(path, out));
  }
  Status ListDir(const std::string& path, std::vector<HostDirEntry>* out) override {
    return Result(ListDirImpl(path, out));
  }
  Status Unlink(const std::string& path) override { return Result(UnlinkImpl(path)); }
  Status Rename(const std::string& from, const std::string& to) override {
    return Result(RenameImpl(from, to));
  }
  Status MakeDir(const std::string& path) override { return Result(MakeDirImpl(path)); }
  Status FreeSpace(const std::string& path, int64_t* bytes) override;
  std::optional<std::string> GetEnv(const std::string& name) override;
  std::vector<std::string> Environment() override;
  std::string WorkingDirectory() override { return working_dir_; }
  std::string ExecutablePath() override { return executable_; }

 private:
  struct File {
    std::string bytes;
    int64_t mtime = 0;
  };
  struct OpenFile {
    std::shared_ptr<File> file;
    bool can_read = false;
    bool can_write = false;
    bool append = false;
    int64_t pos = 0;
  };
  // A held lock: bytes [start, end) of a file, for one descriptor.
  struct Range {
    const File* file;
    int fd;
    int64_t start;
    int64_t end;
    bool exclusive;
  };

  // The calls themselves, as POSIX gives them: a count or 0, or -errno.
  int OpenImpl(const std::string& path, int flags, int mode);
  int CloseImpl(int fd);
  int64_t ReadImpl(int fd, void* buf, size_t n);
  int64_t WriteImpl(int fd, const void* buf, size_t n);
  int64_t ReadAtImpl(int fd, void* buf, size_t n, int64_t offset);
  int64_t WriteAtImpl(int fd, const void* buf, size_t n, int64_t offset);
  int64_t SeekImpl(int fd, int64_t offset, int whence);
  int TruncateImpl(int fd, int64_t length);
  int SyncImpl(int fd);
  int64_t FileSizeImpl(int fd);
  int LockImpl(int fd, int64_t start, int64_t length, HostLock kind);
  int StatImpl(const std::string& path, HostStat* out);
  int ListDirImpl(const std::string& path, std::vector<HostDirEntry>* out);
  int UnlinkImpl(const std::string& path);
  int RenameImpl(const std::string& from, const std::string& to);
  int MakeDirImpl(const std::string& path);
  int64_t FreeSpaceImpl(const std::string& path);
  // A POSIX result as the host gives it back; with the count put in *count.
  static Status Result(int64_t r);
  static Status Counted(int64_t r, size_t* count);

  // The absolute path with "." and ".." applied and no doubled or trailing
  // "/"; "" for an empty path.
  std::string Normal(const std::string& path) const;
  // 0 when the parent of an absolute normal path is a directory, else
  // -ENOENT or -ENOTDIR.
  int ParentOk(const std::string& path) const;
  OpenFile* Find(int fd);
  int64_t ReadFrom(OpenFile& f, void* buf, size_t n, int64_t offset);
  int64_t WriteTo(OpenFile& f, const void* buf, size_t n, int64_t offset);
  // Drops the descriptor's locks on [start, end), keeping the parts outside.
  void Release(int fd, int64_t start, int64_t end);
  int64_t Now() const;

  std::map<std::string, std::shared_ptr<File>> files_;
  std::set<std::string> dirs_;
  std::map<int, OpenFile> open_;
  std::vector<Range> locks_;
  std::map<std::string, std::string> env_;
  std::string working_dir_ = "/";
  std::string executable_;
  int64_t free_space_ = int64_t{1} << 40;
  int64_t now_ = 0;
  int next_fd_ = 3;
  int sync_count_ = 0;
};

}  // namespace twin

#endif  // TWIN_TESTS_SUPPORT_MEM_HOST_H_
