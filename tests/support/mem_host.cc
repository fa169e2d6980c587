/*
 * Keeps a whole file tree in memory and answers the Host calls from it. Directories are a set of
 * paths and files a map from path to a shared record, both keyed by the form Normal gives, so a
 * path must pass through it before any lookup. An open descriptor holds the record itself, not the
 * path, and so outlives an unlink or a rename. The Impl methods return a result or a negative
 * errno value, which Result and Counted turn into a Status for the callers. Locks are ranges owned
 * by a descriptor and go when it is closed.
 */
#include "support/mem_host.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>

namespace twin {
namespace {

// The end of a lock that has no upper limit. Lock ranges include their start but not their end.
constexpr int64_t kToTheEnd = std::numeric_limits<int64_t>::max();

// Expects a normal path: "/a/b" gives "/a", "/a" gives "/", and "/" gives itself.
std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// True when path lies inside directory dir (at any depth).
bool Below(const std::string& path, const std::string& dir) {
  // The root already ends in a slash, so the test below, which looks for one after dir, would not
  // fit it.
  if (dir == "/") return path.size() > 1;
  // The slash check keeps "/ab" from counting as inside "/a". A directory is not below itself.
  return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
         path[dir.size()] == '/';
}

}  // namespace

// The root must exist from the start, since ParentOk accepts a new name only under a known
// directory.
MemHost::MemHost() { dirs_.insert("/"); }

// Makes a path absolute and resolves "." and ".." by text alone, without asking whether the parts
// exist. With the working directory "/w", "a/../b/./c" becomes "/w/b/c". An empty path stays
// empty, which callers must check before they use ParentOf or ParentOk.
std::string MemHost::Normal(const std::string& path) const {
  if (path.empty()) return "";
  const std::string full = path.front() == '/' ? path : working_dir_ + "/" + path;
  std::vector<std::string> parts;
  size_t i = 0;
  // Each round takes the part up to the next slash. Doubled or trailing slashes give empty parts,
  // which are dropped.
  while (i <= full.size()) {
    size_t j = full.find('/', i);
    if (j == std::string::npos) j = full.size();
    const std::string part = full.substr(i, j - i);
    if (part == "..") {
      // At the root ".." has nothing to remove and stays there.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

// Returns 0 when the directory that would hold path exists. If not, it walks up towards the root
// to tell a file used as a directory from a name that is simply missing.
int MemHost::ParentOk(const std::string& path) const {
  const std::string parent = ParentOf(path);
  if (dirs_.count(parent)) return 0;
  // A file on the way is "not a directory", as POSIX says.
  for (std::string p = parent; p != "/"; p = ParentOf(p))
    if (files_.count(p)) return -ENOTDIR;
  return -ENOENT;
}

// A now_ of 0 means the system's time; another value fixes the time stamped on files.
int64_t MemHost::Now() const { return now_ != 0 ? now_ : static_cast<int64_t>(::time(nullptr)); }

void MemHost::PutDir(const std::string& path) {
  const std::string p = Normal(path);
  if (p.empty()) return;
  // Makes the missing parents first; the recursion ends at the root.
  if (p != "/") PutDir(ParentOf(p));
  dirs_.insert(p);
}

void MemHost::PutFile(const std::string& path, const std::string& bytes) {
  const std::string p = Normal(path);
  if (p.empty() || p == "/") return;
  PutDir(ParentOf(p));
  // A new record replaces an existing one, so descriptors already open on this path keep the old
  // bytes.
  auto file = std::make_shared<File>();
  file->bytes = bytes;
  file->mtime = Now();
  files_[p] = std::move(file);
}

std::optional<std::string> MemHost::FileBytes(const std::string& path) const {
  auto it = files_.find(Normal(path));
  if (it == files_.end()) return std::nullopt;
  return it->second->bytes;
}

int MemHost::OpenImpl(const std::string& path, int flags, int mode) {
  (void)mode;
  const std::string p = Normal(path);
  if (p.empty()) return -ENOENT;
  const int access = flags & O_ACCMODE;
  OpenFile f;
  f.can_read = access == O_RDONLY || access == O_RDWR;
  f.can_write = access == O_WRONLY || access == O_RDWR;
  f.append = (flags & O_APPEND) != 0;
  // Directories are refused whatever the flags, even for reading.
  if (dirs_.count(p)) return -EISDIR;
  int r = ParentOk(p);
  if (r != 0) return r;
  auto it = files_.find(p);
  if (it == files_.end()) {
    if (!(flags & O_CREAT)) return -ENOENT;
    auto file = std::make_shared<File>();
    file->mtime = Now();
    it = files_.emplace(p, std::move(file)).first;
  } else if ((flags & O_CREAT) && (flags & O_EXCL)) {
    // With both flags the caller demands a new file, so an existing one is an error and is left
    // untouched.
    return -EEXIST;
  } else if ((flags & O_TRUNC) && f.can_write) {
    // Clears the shared record in place, so other descriptors on the file see it empty too.
    it->second->bytes.clear();
    it->second->mtime = Now();
  }
  f.file = it->second;
  // Counting up instead of taking the lowest free number keeps a closed fd from being given to a
  // later open.
  const int fd = next_fd_++;
  open_[fd] = std::move(f);
  return fd;
}

MemHost::OpenFile* MemHost::Find(int fd) {
  auto it = open_.find(fd);
  return it == open_.end() ? nullptr : &it->second;
}

int MemHost::CloseImpl(int fd) {
  if (!Find(fd)) return -EBADF;
  // Only this descriptor's locks go; another one open on the same file keeps its own.
  Release(fd, 0, kToTheEnd);
  open_.erase(fd);
  return 0;
}

// Shared by ReadImpl and ReadAtImpl; it leaves the position alone. With 10 bytes in the file, a
// read of 5 at offset 8 returns 2.
int64_t MemHost::ReadFrom(OpenFile& f, void* buf, size_t n, int64_t offset) {
  if (!f.can_read) return -EBADF;
  if (offset < 0) return -EINVAL;
  const std::string& bytes = f.file->bytes;
  // Must come before the subtraction below, which is unsigned and would wrap for an offset past
  // the end.
  if (static_cast<uint64_t>(offset) >= bytes.size()) return 0;
  const size_t count = std::min(n, bytes.size() - static_cast<size_t>(offset));
  std::memcpy(buf, bytes.data() + offset, count);
  return static_cast<int64_t>(count);
}

int64_t MemHost::WriteTo(OpenFile& f, const void* buf, size_t n, int64_t offset) {
  if (!f.can_write) return -EBADF;
  if (offset < 0) return -EINVAL;
  std::string& bytes = f.file->bytes;
  // With 3 bytes in the file, 2 bytes written at offset 5 make it 7 long, and bytes 3 and 4 read
  // as zero.
  const size_t at = static_cast<size_t>(offset);
  // A write past the end leaves a gap of zero bytes, as a sparse file reads.
  if (bytes.size() < at + n) bytes.resize(at + n, '\0');
  std::memcpy(bytes.data() + at, buf, n);
  f.file->mtime = Now();
  return static_cast<int64_t>(n);
}

int64_t MemHost::ReadImpl(int fd, void* buf, size_t n) {
  OpenFile* f = Find(fd);
  if (!f) return -EBADF;
  const int64_t r = ReadFrom(*f, buf, n, f->pos);
  // An error or the end of the file leaves the position where it was.
  if (r > 0) f->pos += r;
  return r;
}

int64_t MemHost::WriteImpl(int fd, const void* buf, size_t n) {
  OpenFile* f = Find(fd);
  if (!f) return -EBADF;
  // Done at each write, since another descriptor may have made the file longer in the meantime.
  // WriteAtImpl does not look at append.
  if (f->append) f->pos = static_cast<int64_t>(f->file->bytes.size());
  const int64_t r = WriteTo(*f, buf, n, f->pos);
  if (r > 0) f->pos += r;
  return r;
}

int64_t MemHost::ReadAtImpl(int fd, void* buf, size_t n, int64_t offset) {
  OpenFile* f = Find(fd);
  return f ? ReadFrom(*f, buf, n, offset) : -EBADF;
}

int64_t MemHost::WriteAtImpl(int fd, const void* buf, size_t n, int64_t offset) {
  OpenFile* f = Find(fd);
  return f ? WriteTo(*f, buf, n, offset) : -EBADF;
}

int64_t MemHost::SeekImpl(int fd, int64_t offset, int whence) {
  OpenFile* f = Find(fd);
  if (!f) return -EBADF;
  int64_t base = 0;
  if (whence == SEEK_CUR) {
    base = f->pos;
  } else if (whence == SEEK_END) {
    base = static_cast<int64_t>(f->file->bytes.size());
  } else if (whence != SEEK_SET) {
    return -EINVAL;
  }
  // Only a position before the start is refused. One past the end is allowed: a read there returns
  // 0.
  if (base + offset < 0) return -EINVAL;
  f->pos = base + offset;
  return f->pos;
}

int MemHost::TruncateImpl(int fd, int64_t length) {
  OpenFile* f = Find(fd);
  if (!f) return -EBADF;
  if (!f->can_write || length < 0) return -EINVAL;
  // Cuts the file or fills it up with zero bytes. Positions of open descriptors do not move.
  f->file->bytes.resize(static_cast<size_t>(length), '\0');
  f->file->mtime = Now();
  return 0;
}

int MemHost::SyncImpl(int fd) {
  if (!Find(fd)) return -EBADF;
  ++sync_count_;
  return 0;
}

int64_t MemHost::FileSizeImpl(int fd) {
  OpenFile* f = Find(fd);
  return f ? static_cast<int64_t>(f->file->bytes.size()) : -EBADF;
}

// Takes the range from start up to end out of the locks of fd and keeps what sticks out on either
// side. Releasing 3 to 5 from a lock on 0 to 10 leaves 0 to 3 and 5 to 10.
void MemHost::Release(int fd, int64_t start, int64_t end) {
  std::vector<Range> kept;
  for (const Range& r : locks_) {
    // Another descriptor's lock, or one that merely touches the range, is kept whole.
    if (r.fd != fd || r.end <= start || r.start >= end) {
      kept.push_back(r);
      continue;
    }
    if (r.start < start) kept.push_back(Range{r.file, fd, r.start, start, r.exclusive});
    if (r.end > end) kept.push_back(Range{r.file, fd, end, r.end, r.exclusive});
  }
  locks_ = std::move(kept);
}

int MemHost::LockImpl(int fd, int64_t start, int64_t length, HostLock kind) {
  OpenFile* f = Find(fd);
  if (!f) return -EBADF;
  if (start < 0 || length < 0) return -EINVAL;
  // A length of 0 locks to the end of the file and beyond. Comparing with kToTheEnd - start avoids
  // a sum that could overflow.
  const int64_t end = length == 0 || length > kToTheEnd - start ? kToTheEnd : start + length;
  if (kind != HostLock::kUnlock) {
    const bool exclusive = kind == HostLock::kExclusive;
    // As with the real host's locks, the access mode limits the kind.
    if (exclusive ? !f->can_write : !f->can_read) return -EBADF;
    for (const Range& r : locks_) {
      // Ranges of the same fd never conflict, so a descriptor can turn its shared lock into an
      // exclusive one.
      if (r.file != f->file.get() || r.fd == fd || r.end <= start || r.start >= end) continue;
      // Two shared locks may overlap; if either side is exclusive, the request is refused at once,
      // without waiting.
      if (exclusive || r.exclusive) return -EAGAIN;
    }
  }
  // Runs after the conflict check, so a refused request leaves the locks held before as they were.
  // It also clears the way for the new range, so one descriptor's ranges do not overlap.
  Release(fd, start, end);
  if (kind != HostLock::kUnlock)
    locks_.push_back(Range{f->file.get(), fd, start, end, kind == HostLock::kExclusive});
  return 0;
}

int MemHost::StatImpl(const std::string& path, HostStat* out) {
  *out = HostStat{};
  const std::string p = Normal(path);
  if (p.empty()) return -ENOENT;
  if (dirs_.count(p)) {
    out->exists = true;
    out->is_dir = true;
    out->writable = true;
    // A directory is known by its path here: nothing renames one.
    out->device = 1;
    // Setting the lowest bit keeps the number from being 0.
    out->inode = std::hash<std::string>{}(p) | 1;
    return 0;
  }
  auto it = files_.find(p);
  if (it == files_.end()) {
    const int r = ParentOk(p);
    return r != 0 ? r : -ENOENT;
  }
  out->exists = true;
  out->is_regular = true;
  out->size = static_cast<int64_t>(it->second->bytes.size());
  out->mtime = it->second->mtime;
  out->writable = true;
  // A file is its shared record: a renamed file keeps its identity.
  out->device = 1;
  out->inode = reinterpret_cast<uintptr_t>(it->second.get());
  return 0;
}

int MemHost::ListDirImpl(const std::string& path, std::vector<HostDirEntry>* out) {
  out->clear();
  const std::string p = Normal(path);
  if (!dirs_.count(p)) return files_.count(p) ? -ENOTDIR : -ENOENT;
  // Collecting by name puts directories and files into one sorted list.
  std::map<std::string, HostDirEntry> entries;
  for (const std::string& d : dirs_) {
    // The root is its own parent, so without the first test it would list itself.
    if (d == p || ParentOf(d) != p) continue;
    HostDirEntry e;
    e.name = NameOf(d);
    e.is_dir = true;
    entries[e.name] = e;
  }
  for (const auto& [name, file] : files_) {
    if (ParentOf(name) != p) continue;
    HostDirEntry e;
    e.name = NameOf(name);
    e.is_regular = true;
    e.size = static_cast<int64_t>(file->bytes.size());
    e.mtime = file->mtime;
    entries[e.name] = e;
  }
  for (auto& [name, e] : entries) out->push_back(std::move(e));
  return 0;
}

// Removes files only; a directory is refused with EISDIR.
int MemHost::UnlinkImpl(const std::string& path) {
  const std::string p = Normal(path);
  if (dirs_.count(p)) return -EISDIR;
  // Open descriptors keep the file's bytes; only the name goes.
  if (files_.erase(p) == 0) {
    // Tells a missing file from a bad parent; the empty path is caught first because ParentOk
    // needs a normal one.
    const int r = p.empty() ? -ENOENT : ParentOk(p);
    return r != 0 ? r : -ENOENT;
  }
  return 0;
}

int MemHost::RenameImpl(const std::string& from, const std::string& to) {
  const std::string a = Normal(from);
  const std::string b = Normal(to);
  if (a.empty() || b.empty()) return -ENOENT;
  int r = ParentOk(b);
  if (r != 0) return r;
  auto file = files_.find(a);
  if (file != files_.end()) {
    if (a == b) return 0;
    if (dirs_.count(b)) return -EISDIR;
    // Holds the record while its old name is erased. A file already at b is replaced, but its open
    // descriptors keep its bytes.
    std::shared_ptr<File> moved = file->second;
    files_.erase(file);
    files_[b] = std::move(moved);
    return 0;
  }
  if (!dirs_.count(a)) return -ENOENT;
  if (a == b) return 0;
  // A directory cannot move into itself: "/a" to "/a/b" is refused.
  if (a == "/" || Below(b, a)) return -EINVAL;
  if (files_.count(b)) return -ENOTDIR;
  if (dirs_.count(b)) {
    // An existing target directory may be replaced only when nothing lies below it.
    for (const std::string& d : dirs_)
      if (Below(d, b)) return -ENOTEMPTY;
    for (const auto& [name, f] : files_)
      if (Below(name, b)) return -ENOTEMPTY;
  }
  // The directory and everything below it change their leading part.
  auto moved = [&](const std::string& p) { return b + p.substr(a.size()); };
  // Keys cannot be changed in place, so both containers are built anew. Renaming "/a" to "/x"
  // turns "/a/b" into "/x/b" and leaves "/ab" alone.
  std::set<std::string> dirs;
  for (const std::string& d : dirs_) dirs.insert(d == a || Below(d, a) ? moved(d) : d);
  dirs_ = std::move(dirs);
  std::map<std::string, std::shared_ptr<File>> files;
  // The records move over as they are, so open descriptors and locks still refer to them.
  for (auto& [name, f] : files_) files[Below(name, a) ? moved(name) : name] = std::move(f);
  files_ = std::move(files);
  return 0;
}

int MemHost::MakeDirImpl(const std::string& path) {
  const std::string p = Normal(path);
  if (p.empty()) return -ENOENT;
  // Also covers the root, which is in dirs_ from the start.
  if (dirs_.count(p) || files_.count(p)) return -EEXIST;
  int r = ParentOk(p);
  if (r != 0) return r;
  dirs_.insert(p);
  return 0;
}

int64_t MemHost::FreeSpaceImpl(const std::string& path) {
  const std::string p = Normal(path);
  // The path must exist, but the figure is the same for the whole tree.
  if (!dirs_.count(p) && !files_.count(p)) return -ENOENT;
  return free_space_;
}

std::optional<std::string> MemHost::GetEnv(const std::string& name) {
  auto it = env_.find(name);
  if (it == env_.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> MemHost::Environment() {
  std::vector<std::string> out;
  for (const auto& [name, value] : env_) out.push_back(name + "=" + value);
  return out;
}

// Zero and positive values, such as a count or an fd, are success; -ENOENT becomes the Status for
// ENOENT.
Status MemHost::Result(int64_t r) {
  return r < 0 ? HostErrnoStatus(static_cast<int>(-r)) : Status::Ok();
}

Status MemHost::Open(const std::string& path, int flags, int* fd, int mode) {
  const int r = OpenImpl(path, flags, mode);
  *fd = r < 0 ? -1 : r;
  return Result(r);
}

// Splits a read or write result into count and Status; on failure the count is 0, so no negative
// number reaches the unsigned type.
Status MemHost::Counted(int64_t r, size_t* count) {
  *count = r < 0 ? 0 : static_cast<size_t>(r);
  return Result(r);
}

Status MemHost::Seek(int fd, int64_t offset, int whence, int64_t* pos) {
  const int64_t r = SeekImpl(fd, offset, whence);
  *pos = r < 0 ? 0 : r;
  return Result(r);
}

Status MemHost::FileSize(int fd, int64_t* size) {
  const int64_t r = FileSizeImpl(fd);
  *size = r < 0 ? 0 : r;
  return Result(r);
}

Status MemHost::FreeSpace(const std::string& path, int64_t* bytes) {
  const int64_t r = FreeSpaceImpl(path);
  *bytes = r < 0 ? 0 : r;
  return Result(r);
}

}  // namespace twin
