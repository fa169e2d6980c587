// The calls of a Host in the shape POSIX gives them: a descriptor, a count
// or 0 when all is well, -errno (the refusal's Status::host_code()) when
// not. For the tests of the test hosts, which hold them against what POSIX
// does call for call.
#ifndef TWIN_TESTS_SUPPORT_POSIX_CALLS_H_
#define TWIN_TESTS_SUPPORT_POSIX_CALLS_H_

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/host.h"

namespace twin {

class PosixCalls {
 public:
  // host is not owned and must outlive this view.
  explicit PosixCalls(Host& host) : host_(host) {}

  int Open(const std::string& path, int flags, int mode = 0644) {
    int fd = -1;
    const Status s = host_.Open(path, flags, &fd, mode);
    return s.ok() ? fd : Errno(s);
  }
  int Close(int fd) { return Errno(host_.Close(fd)); }
  int64_t Read(int fd, void* buf, size_t n) {
    size_t got = 0;
    const Status s = host_.Read(fd, buf, n, &got);
    return Count(s, got);
  }
  int64_t Write(int fd, const void* buf, size_t n) {
    size_t put = 0;
    const Status s = host_.Write(fd, buf, n, &put);
    return Count(s, put);
  }
  int64_t ReadAt(int fd, void* buf, size_t n, int64_t offset) {
    size_t got = 0;
    const Status s = host_.ReadAt(fd, buf, n, offset, &got);
    return Count(s, got);
  }
  int64_t WriteAt(int fd, const void* buf, size_t n, int64_t offset) {
    size_t put = 0;
    const Status s = host_.WriteAt(fd, buf, n, offset, &put);
    return Count(s, put);
  }
  int64_t Seek(int fd, int64_t offset, int whence) {
    int64_t pos = 0;
    const Status s = host_.Seek(fd, offset, whence, &pos);
    return s.ok() ? pos : Errno(s);
  }
  int Truncate(int fd, int64_t length) { return Errno(host_.Truncate(fd, length)); }
  int Sync(int fd) { return Errno(host_.Sync(fd)); }
  int64_t FileSize(int fd) {
    int64_t size = 0;
    const Status s = host_.FileSize(fd, &size);
    return s.ok() ? size : Errno(s);
  }
  int Lock(int fd, int64_t start, int64_t length, HostLock kind) {
    return Errno(host_.Lock(fd, start, length, kind));
  }
  int Stat(const std::string& path, HostStat* out) { return Errno(host_.Stat(path, out)); }
  int ListDir(const std::string& path, std::vector<HostDirEntry>* out) {
    return Errno(host_.ListDir(path, out));
  }
  int Unlink(const std::string& path) { return Errno(host_.Unlink(path)); }
  int Rename(const std::string& from, const std::string& to) {
    return Errno(host_.Rename(from, to));
  }
  int MakeDir(const std::string& path) { return Errno(host_.MakeDir(path)); }
  int64_t FreeSpace(const std::string& path) {
    int64_t bytes = 0;
    const Status s = host_.FreeSpace(path, &bytes);
    return s.ok() ? bytes : Errno(s);
  }

 private:
  // 0 for ok; a refusal without a number of its own reads as EIO.
  static int Errno(const Status& s) {
    if (s.ok()) return 0;
    return -(s.host_code() != 0 ? s.host_code() : EIO);
  }
  static int64_t Count(const Status& s, size_t n) {
    return s.ok() ? static_cast<int64_t>(n) : Errno(s);
  }

  Host& host_;
};

}  // namespace twin

#endif  // TWIN_TESTS_SUPPORT_POSIX_CALLS_H_
