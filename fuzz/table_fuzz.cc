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

  int Open(const std::string& path, int flags, int) override {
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
  int Close(int fd) override { return open_.erase(fd) ? 0 : -EBADF; }
  int64_t Read(int fd, void* buf, size_t n) override {
    Handle* h = Get(fd);
    if (!h) return -EBADF;
    int64_t r = ReadAt(fd, buf, n, h->pos);
    if (r > 0) h->pos += r;
    return r;
  }
  int64_t Write(int fd, const void* buf, size_t n) override {
    Handle* h = Get(fd);
    if (!h) return -EBADF;
    int64_t r = WriteAt(fd, buf, n, h->pos);
    if (r > 0) h->pos += r;
    return r;
  }
  int64_t ReadAt(int fd, void* buf, size_t n, int64_t off) override {
    Handle* h = Get(fd);
    if (!h) return -EBADF;
    const std::string& f = files[h->path];
    if (off < 0) return -EINVAL;
    if (static_cast<size_t>(off) >= f.size()) return 0;
    size_t m = std::min(n, f.size() - static_cast<size_t>(off));
    std::memcpy(buf, f.data() + off, m);
    return static_cast<int64_t>(m);
  }
  int64_t WriteAt(int fd, const void* buf, size_t n, int64_t off) override {
    Handle* h = Get(fd);
    if (!h) return -EBADF;
    if (!h->writable) std::abort();  // a write through a read-only open is a bug
    if (off < 0 || static_cast<uint64_t>(off) + n > (64u << 20)) return -ENOSPC;
    std::string& f = files[h->path];
    if (f.size() < static_cast<size_t>(off) + n) f.resize(static_cast<size_t>(off) + n, '\0');
    std::memcpy(f.data() + off, buf, n);
    return static_cast<int64_t>(n);
  }
  int64_t Seek(int fd, int64_t off, int) override {
    Handle* h = Get(fd);
    if (!h) return -EBADF;
    h->pos = off;
    return off;
  }
  int Truncate(int fd, int64_t len) override {
    Handle* h = Get(fd);
    if (!h || !h->writable) std::abort();
    files[h->path].resize(static_cast<size_t>(len), '\0');
    return 0;
  }
  int Sync(int) override { return 0; }
  int64_t FileSize(int fd) override {
    Handle* h = Get(fd);
    return h ? static_cast<int64_t>(files[h->path].size()) : -EBADF;
  }
  int Lock(int, int64_t, int64_t, twin::HostLock) override { return 0; }
  int Stat(const std::string& path, twin::HostStat* out) override {
    *out = twin::HostStat{};
    auto it = files.find(path);
    if (it == files.end()) return -ENOENT;
    out->exists = out->is_regular = out->writable = true;
    out->size = static_cast<int64_t>(it->second.size());
    return 0;
  }
  int ListDir(const std::string&, std::vector<twin::HostDirEntry>* out) override {
    out->clear();
    return 0;
  }
  int Unlink(const std::string& path) override { return files.erase(path) ? 0 : -ENOENT; }
  int Rename(const std::string&, const std::string&) override { return -ENOSYS; }
  int MakeDir(const std::string&) override { return -ENOSYS; }
  int64_t FreeSpace(const std::string&) override { return 1 << 30; }
  std::optional<std::string> GetEnv(const std::string&) override { return std::nullopt; }
  std::vector<std::string> Environment() override { return {}; }
  std::string WorkingDirectory() override { return "/"; }
  std::string ExecutablePath() override { return "/fuzz"; }

 private:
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
      int steps = 0;
      for (a.GoTop(); !a.Eof() && steps < 200; a.Skip(), ++steps) {
        if (steps % 2 == 0) (void)a.Delete();
        if (a.FieldCount() > 0) (void)a.PutField(1, twin::Value::Text("FUZZ\x1A"));
      }
      (void)a.AppendBlank();
      (void)a.Pack();
      (void)a.AppendBlank();
      (void)a.Flush();
      (void)areas.CloseAll();
      std::unique_ptr<twin::DbfTable> t;
      twin::DbfOpenOptions o;
      o.access = twin::DbfAccess::kReadOnly;
      if (!twin::DbfTable::Open(env, "/T.DBF", o, &t).ok()) std::abort();
      ReadEverything(t.get(), 2000);
    }
  }
  return 0;
}
