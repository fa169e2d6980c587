// A Host that passes every call to another one, as the base of test hosts
// that change a few calls and keep the rest; and the real host's disk
// without syncs, for tests that write tables.
#ifndef TWIN_TESTS_SUPPORT_FORWARDING_HOST_H_
#define TWIN_TESTS_SUPPORT_FORWARDING_HOST_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/host.h"

namespace twin {

class ForwardingHost : public Host {
 public:
  // base is not owned and must outlive this host.
  explicit ForwardingHost(Host* base) : base_(base) {}
  ForwardingHost(const ForwardingHost&) = delete;
  ForwardingHost& operator=(const ForwardingHost&) = delete;

  Host* base() const { return base_; }

  Status Open(const std::string& path, int flags, int* fd, int mode = 0644) override {
    return base_->Open(path, flags, fd, mode);
  }
  Status Close(int fd) override { return base_->Close(fd); }
  Status Read(int fd, void* buf, size_t n, size_t* got) override {
    return base_->Read(fd, buf, n, got);
  }
  Status Write(int fd, const void* buf, size_t n, size_t* put) override {
    return base_->Write(fd, buf, n, put);
  }
  Status ReadAt(int fd, void* buf, size_t n, int64_t offset, size_t* got) override {
    return base_->ReadAt(fd, buf, n, offset, got);
  }
  Status WriteAt(int fd, const void* buf, size_t n, int64_t offset, size_t* put) override {
    return base_->WriteAt(fd, buf, n, offset, put);
  }
  Status Seek(int fd, int64_t offset, int whence, int64_t* pos) override {
    return base_->Seek(fd, offset, whence, pos);
  }
  Status Truncate(int fd, int64_t length) override { return base_->Truncate(fd, length); }
  Status Sync(int fd) override { return base_->Sync(fd); }
  Status FileSize(int fd, int64_t* size) override { return base_->FileSize(fd, size); }
  Status Lock(int fd, int64_t start, int64_t length, HostLock kind) override {
    return base_->Lock(fd, start, length, kind);
  }
  Status LockWithin(int fd, int64_t start, int64_t length, HostLock kind, int timeout_ms) override {
    return base_->LockWithin(fd, start, length, kind, timeout_ms);
  }
  bool OpenFileIsAt(int fd, const std::string& path) override {
    return base_->OpenFileIsAt(fd, path);
  }
  Status Stat(const std::string& path, HostStat* out) override { return base_->Stat(path, out); }
  Status ListDir(const std::string& path, std::vector<HostDirEntry>* out) override {
    return base_->ListDir(path, out);
  }
  Status ListNames(const std::string& path, std::vector<HostDirEntry>* out) override {
    return base_->ListNames(path, out);
  }
  Status Unlink(const std::string& path) override { return base_->Unlink(path); }
  Status Rename(const std::string& from, const std::string& to) override {
    return base_->Rename(from, to);
  }
  Status MakeDir(const std::string& path) override { return base_->MakeDir(path); }
  Status FreeSpace(const std::string& path, int64_t* bytes) override {
    return base_->FreeSpace(path, bytes);
  }
  std::optional<std::string> GetEnv(const std::string& name) override {
    return base_->GetEnv(name);
  }
  std::vector<std::string> Environment() override { return base_->Environment(); }
  std::string WorkingDirectory() override { return base_->WorkingDirectory(); }
  std::string ExecutablePath() override { return base_->ExecutablePath(); }
  Status StartCommand(const std::string& command, int* fd) override {
    return base_->StartCommand(command, fd);
  }
  Status FinishCommand(int fd, int* exit_status) override {
    return base_->FinishCommand(fd, exit_status);
  }
  Status WriteCommand(int fd, const void* buf, size_t n, int timeout_ms, size_t* put) override {
    return base_->WriteCommand(fd, buf, n, timeout_ms, put);
  }
  Status WaitCommand(int fd, int timeout_ms, int* exit_status) override {
    return base_->WaitCommand(fd, timeout_ms, exit_status);
  }
  void StopCommand(int fd) override { base_->StopCommand(fd); }
  bool MemoryUse(int64_t* resident, int64_t* available) override {
    return base_->MemoryUse(resident, available);
  }
  int CpuCount() override { return base_->CpuCount(); }

 private:
  Host* base_;
};

// The real host with Sync a no-op: tests that write tables on the disk (to
// read them back with other tools) do not wait for the device. A sync that
// reaches the disk shows nothing a test could see.
Host* DiskHost();

}  // namespace twin

#endif  // TWIN_TESTS_SUPPORT_FORWARDING_HOST_H_
