// Fuzz target for the table layer: any bytes are taken as a table (and, split
// off by the first byte, its memo file) and as an index file. The reader must
// refuse or read them without a crash, a hang or a write to a table opened
// for reading; a table it opened for writing must still open after changes.
//
// Everything runs on an in-memory host, so no file is touched.

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/host.h"
#include "platform/db/dbf.h"
#include "platform/db/index.h"
#include "platform/db/workarea.h"

namespace {

// Files by path in memory; locks always granted.
class MemHost : public twin::Host {
 public:
  std::map<std::string, std::string> files;

  twin::Status Open(const std::string& path, int flags, int* fd, int mode) override {
    const int r = OpenImpl(path, flags, mode);
    *fd = r < 0 ? -1 : r;
    return Result(r);
  }
  twin::Status Close(int fd) override { return Result(CloseImpl(fd)); }
  twin::Status Read(int fd, void* buf, size_t n, size_t* got) override {
    return Counted(ReadImpl(fd, buf, n), got);
  }
  twin::Status Write(int fd, const void* buf, size_t n, size_t* put) override {
    return Counted(WriteImpl(fd, buf, n), put);
  }
  twin::Status ReadAt(int fd, void* buf, size_t n, int64_t off, size_t* got) override {
    return Counted(ReadAtImpl(fd, buf, n, off), got);
  }
  twin::Status WriteAt(int fd, const void* buf, size_t n, int64_t off, size_t* put) override {
    return Counted(WriteAtImpl(fd, buf, n, off), put);
  }
  twin::Status Seek(int fd, int64_t off, int whence, int64_t* pos) override {
    const int64_t r = SeekImpl(fd, off, whence);
    *pos = r < 0 ? 0 : r;
    return Result(r);
  }
  twin::Status Truncate(int fd, int64_t len) override { return Result(TruncateImpl(fd, len)); }
  twin::Status Sync(int fd) override { return Result(SyncImpl(fd)); }
  twin::Status FileSize(int fd, int64_t* size) override {
    const int64_t r = FileSizeImpl(fd);
    *size = r < 0 ? 0 : r;
    return Result(r);
  }
  twin::Status Lock(int fd, int64_t start, int64_t length, twin::HostLock kind) override {
    return Result(LockImpl(fd, start, length, kind));
  }
  twin::Status Stat(const std::string& path, twin::HostStat* out) override {
    return Result(StatImpl(path, out));
  }
  twin::Status ListDir(const std::string& path, std::vector<twin::HostDirEntry>* out) override {
    return Result(ListDirImpl(path, out));
  }
  twin::Status Unlink(const std::string& path) override { return Result(UnlinkImpl(path)); }
  twin::Status Rename(const std::string& from, const std::string& to) override {
    return Result(RenameImpl(from, to));
  }
  twin::Status MakeDir(const std::string& path) override { return Result(MakeDirImpl(path)); }
  twin::Status FreeSpace(const std::string& path, int64_t* bytes) override {
    const int64_t r = FreeSpaceImpl(path);
    *bytes = r < 0 ? 0 : r;
    return Result(r);
  }
  std::optional<std::string> GetEnv(const std::string&) override { return std::nullopt; }
  std::vector<std::string> Environment() override { return {}; }
  std::string WorkingDirectory() override { return "/"; }
  std::string ExecutablePath() override { return "/fuzz"; }

 private:
  // The calls themselves, in the POSIX shape: a count or 0, or -errno.
  int OpenImpl(const std::string& path, int flags, int) {
    auto it = files.find(path);
    if (it == files.end()) {
      if (!(flags & O_CREAT)) return -ENOENT;
      it = files.emplace(path, std::string()).first;
    } else if ((flags & O_CREAT) && (flags & O_EXCL)) {
      return -EEXIST;
    }
    if (flags & O_TRUNC) it->second.clear();
    int fd = next_fd_++;
    open_[fd] = Handle{path, (flags & O_ACCMODE) != O_RDONLY, 0};
    return fd;
  }
  int CloseImpl(int fd) { return open_.erase(fd) ? 0 : -EBADF; }
  int64_t ReadImpl(int fd, void* buf, size_t n) {
    Handle* h = Get(fd);
    if (!h) return -EBADF;
    int64_t r = ReadAtImpl(fd, buf, n, h->pos);
    if (r > 0) h->pos += r;
    return r;
  }
  int64_t WriteImpl(int fd, const void* buf, size_t n) {
    Handle* h = Get(fd);
    if (!h) return -EBADF;
    int64_t r = WriteAtImpl(fd, buf, n, h->pos);
    if (r > 0) h->pos += r;
    return r;
  }
  int64_t ReadAtImpl(int fd, void* buf, size_t n, int64_t off) {
    Handle* h = Get(fd);
    if (!h) return -EBADF;
    const std::string& f = files[h->path];
    if (off < 0) return -EINVAL;
    if (static_cast<size_t>(off) >= f.size()) return 0;
    size_t m = std::min(n, f.size() - static_cast<size_t>(off));
    std::memcpy(buf, f.data() + off, m);
    return static_cast<int64_t>(m);
  }
  int64_t WriteAtImpl(int fd, const void* buf, size_t n, int64_t off) {
    Handle* h = Get(fd);
    if (!h) return -EBADF;
    if (!h->writable) std::abort();  // a write through a read-only open is a bug
    if (off < 0 || static_cast<uint64_t>(off) + n > (64u << 20)) return -ENOSPC;
    std::string& f = files[h->path];
    if (f.size() < static_cast<size_t>(off) + n) f.resize(static_cast<size_t>(off) + n, '\0');
    std::memcpy(f.data() + off, buf, n);
    return static_cast<int64_t>(n);
  }
  int64_t SeekImpl(int fd, int64_t off, int) {
    Handle* h = Get(fd);
    if (!h) return -EBADF;
    h->pos = off;
    return off;
  }
  int TruncateImpl(int fd, int64_t len) {
    Handle* h = Get(fd);
    if (!h || !h->writable) std::abort();
    files[h->path].resize(static_cast<size_t>(len), '\0');
    return 0;
  }
  int SyncImpl(int) { return 0; }
  int64_t FileSizeImpl(int fd) {
    Handle* h = Get(fd);
    return h ? static_cast<int64_t>(files[h->path].size()) : -EBADF;
  }
  int LockImpl(int, int64_t, int64_t, twin::HostLock) { return 0; }
  int StatImpl(const std::string& path, twin::HostStat* out) {
    *out = twin::HostStat{};
    auto it = files.find(path);
    if (it == files.end()) return -ENOENT;
    out->exists = out->is_regular = out->writable = true;
    out->size = static_cast<int64_t>(it->second.size());
    return 0;
  }
  int ListDirImpl(const std::string&, std::vector<twin::HostDirEntry>* out) {
    out->clear();
    return 0;
  }
  int UnlinkImpl(const std::string& path) { return files.erase(path) ? 0 : -ENOENT; }
  int RenameImpl(const std::string&, const std::string&) { return -ENOSYS; }
  int MakeDirImpl(const std::string&) { return -ENOSYS; }
  int64_t FreeSpaceImpl(const std::string&) { return 1 << 30; }
  static twin::Status Result(int64_t r) {
    return r < 0 ? twin::HostErrnoStatus(static_cast<int>(-r)) : twin::Status::Ok();
  }
  static twin::Status Counted(int64_t r, size_t* count) {
    *count = r < 0 ? 0 : static_cast<size_t>(r);
    return Result(r);
  }

  struct Handle {
    std::string path;
    bool writable;
    int64_t pos;
  };
  Handle* Get(int fd) {
    auto it = open_.find(fd);
    return it == open_.end() ? nullptr : &it->second;
  }
  std::map<int, Handle> open_;
  int next_fd_ = 3;
};

class StillClock : public twin::Clock {
 public:
  int64_t NowMs() override { return 0; }
  twin::LocalTime Now() override { return twin::LocalTime{}; }
  void SleepMs(int64_t) override {}
};

void ReadEverything(twin::DbfTable* t, uint32_t limit) {
  twin::Value v;
  uint32_t n = std::min(t->RecordCount() + 1, limit);
  for (uint32_t r = 1; r <= n; ++r) {
    if (!t->Go(r).ok()) return;
    for (int f = 0; f < t->FieldCount(); ++f) t->ReadField(f, &v);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte says how much of the rest (in 1/255ths) is the table; the
  // remainder is its memo file.
  size_t body = size - 1;
  size_t table_len = body * data[0] / 255;
  std::string table(reinterpret_cast<const char*>(data + 1), table_len);
  std::string memo(reinterpret_cast<const char*>(data + 1 + table_len), body - table_len);

  MemHost host;
  StillClock clock;
  twin::DbEnv env{&host, &clock};
  host.files["/T.DBF"] = table;
  host.files["/T.DBT"] = memo;
  host.files["/T.NTX"] = std::string(reinterpret_cast<const char*>(data), size);

  // Read only: never a write (the host aborts on one).
  {
    std::unique_ptr<twin::DbfTable> t;
    twin::DbfOpenOptions o;
    o.access = twin::DbfAccess::kReadOnly;
    if (twin::DbfTable::Open(env, "/T.DBF", o, &t).ok()) ReadEverything(t.get(), 2000);
  }
  if (host.files["/T.DBF"] != table || host.files["/T.DBT"] != memo) std::abort();

  // The index reader on the same bytes.
  {
    std::unique_ptr<twin::IndexFile> ix;
    if (twin::IndexFile::Open(&host, "/T.NTX", &ix).ok()) {
      for (size_t i = 0; i < ix->size(); ++i) (void)ix->PositionOf(ix->RecNoAt(i));
      (void)ix->LowerBound("A");
    }
  }

  // Read and write through a work area; what it leaves must open again.
  {
    twin::WorkAreas areas(env);
    if (areas.Use("/T.DBF", "T", twin::UseMode::kExclusive).ok()) {
      twin::WorkArea& a = areas.Current();
      // Any of these may be refused by a damaged table; what the fuzzer
      // looks for is a crash, and the table must open again below.
      constexpr const char* kRefusalIsFine = "a damaged table may refuse it";
      int steps = 0;
      for (twin::IgnoreError(a.GoTop(), kRefusalIsFine); !a.Eof() && steps < 200;
           twin::IgnoreError(a.Skip(), kRefusalIsFine), ++steps) {
        if (steps % 2 == 0) twin::IgnoreError(a.Delete(), kRefusalIsFine);
        if (a.FieldCount() > 0)
          twin::IgnoreError(a.PutField(1, twin::Value::Text("FUZZ\x1A")), kRefusalIsFine);
      }
      twin::IgnoreError(a.AppendBlank(), kRefusalIsFine);
      twin::IgnoreError(a.Pack(), kRefusalIsFine);
      twin::IgnoreError(a.AppendBlank(), kRefusalIsFine);
      twin::IgnoreError(a.Flush(), kRefusalIsFine);
      twin::IgnoreError(areas.CloseAll(), kRefusalIsFine);
      std::unique_ptr<twin::DbfTable> t;
      twin::DbfOpenOptions o;
      o.access = twin::DbfAccess::kReadOnly;
      if (!twin::DbfTable::Open(env, "/T.DBF", o, &t).ok()) std::abort();
      ReadEverything(t.get(), 2000);
    }
  }
  return 0;
}
