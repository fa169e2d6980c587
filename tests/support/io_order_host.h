// A Host for tests that records, in order, every write, cut and sync the
// code asks for, each with the name of its file: what a crash at any point
// would leave depends on that order (a write the system has not synced yet
// may be lost, a synced one stays).
#ifndef TWIN_TESTS_SUPPORT_IO_ORDER_HOST_H_
#define TWIN_TESTS_SUPPORT_IO_ORDER_HOST_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/forwarding_host.h"

namespace twin {

class IoOrderHost : public ForwardingHost {
 public:
  enum class Kind { kWrite, kCut, kSync };
  struct Event {
    Kind kind;
    std::string file;    // the last part of the host path, as opened
    int64_t offset = 0;  // kWrite: where; kCut: the new length
    size_t size = 0;     // kWrite: how many bytes
  };

  using ForwardingHost::ForwardingHost;

  Status Open(const std::string& path, int flags, int* fd, int mode = 0644) override {
    Status r = ForwardingHost::Open(path, flags, fd, mode);
    if (r.ok()) names_[*fd] = path.substr(path.find_last_of('/') + 1);
    return r;
  }
  Status Write(int fd, const void* buf, size_t n, size_t* put) override {
    events_.push_back({Kind::kWrite, names_[fd], -1, n});
    return ForwardingHost::Write(fd, buf, n, put);
  }
  Status WriteAt(int fd, const void* buf, size_t n, int64_t offset, size_t* put) override {
    events_.push_back({Kind::kWrite, names_[fd], offset, n});
    return ForwardingHost::WriteAt(fd, buf, n, offset, put);
  }
  Status Truncate(int fd, int64_t length) override {
    events_.push_back({Kind::kCut, names_[fd], length, 0});
    return ForwardingHost::Truncate(fd, length);
  }
  Status Sync(int fd) override {
    events_.push_back({Kind::kSync, names_[fd], 0, 0});
    return ForwardingHost::Sync(fd);
  }

  const std::vector<Event>& events() const { return events_; }
  void Clear() { events_.clear(); }
  // The syncs of each file since the last Clear.
  std::map<std::string, int> SyncsByFile() const {
    std::map<std::string, int> out;
    for (const Event& e : events_)
      if (e.kind == Kind::kSync) ++out[e.file];
    return out;
  }

 private:
  std::map<int, std::string> names_;
  std::vector<Event> events_;
};

}  // namespace twin

#endif  // TWIN_TESTS_SUPPORT_IO_ORDER_HOST_H_
