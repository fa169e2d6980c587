#include "platform/fs/held_file.h"

#include <fcntl.h>

namespace twin {
namespace {

// How often a claim starts again when the file it opened was removed (by
// its holder, ending) before the lock was granted.
constexpr int kClaimTries = 16;
// The bytes locked: the first while the file is held, the second while its
// holder is starting, until it settles.
constexpr int64_t kHeldByte = 0;
constexpr int64_t kStartingByte = kHeldByte + 1;
// How long a start waits for another holder to settle, at most.
constexpr int kSettleWaitMs = 5000;

}  // namespace

HeldFile::Claim HeldFile::Take(Host* host, const std::string& path, std::string* found) {
  Release();
  host_ = host;
  path_ = path;
  error_ = Status::Ok();
  for (int tries = 0; tries < kClaimTries; ++tries) {
    bool made = true;
    int fd = -1;
    Status opened = host->Open(path, O_RDWR | O_CREAT | O_EXCL, &fd, 0644);
    if (opened.host_error() == HostError::kExists) {
      made = false;
      opened = host->Open(path, O_RDWR, &fd);
      if (opened.host_error() == HostError::kNotFound) continue;  // removed since: make it again
    }
    if (!opened.ok()) {
      error_ = opened;
      return Claim::kFailed;
    }
    // Both bytes at once, so that no other start sees the file held and not
    // yet starting.
    const Status locked = host->Lock(fd, kHeldByte, 2, HostLock::kExclusive);
    if (locked.host_error() == HostError::kHeld) {
      // Even a file made here a moment ago is the other holder's now: it
      // opened the file and locked it first. Its start is let finish first;
      // a holder that does not settle in time is not waited for longer.
      if (host->LockWithin(fd, kStartingByte, 1, HostLock::kShared, kSettleWaitMs).ok())
        IgnoreError(host->Lock(fd, kStartingByte, 1, HostLock::kUnlock),
                    "the file is closed below in any case");
      // A holder that was ending as it was looked at has let the file go
      // by now: the claim starts again (the file may be gone with it).
      const bool let_go = host->Lock(fd, kHeldByte, 2, HostLock::kExclusive).ok();
      IgnoreError(host->Close(fd), "a file only looked at has nothing to lose");
      if (let_go) continue;
      return Claim::kHeldElsewhere;
    }
    if (!locked.ok()) {
      IgnoreError(host->Close(fd), "the lock's refusal is the one to report");
      error_ = locked;
      return Claim::kFailed;
    }
    if (!host->OpenFileIsAt(fd, path)) {
      // The holder removed the file between the open and the lock: the lock
      // is on a file no longer there.
      IgnoreError(host->Close(fd), "the file is no longer there to be held");
      continue;
    }
    fd_ = fd;
    if (made) return Claim::kMade;
    if (found) *found = Contents().value_or(std::string());
    return Claim::kTakenOver;
  }
  // It kept changing hands while it was looked at.
  error_ = HostRefusal(HostError::kHeld);
  return Claim::kFailed;
}

Status HeldFile::Replace(std::string_view bytes) {
  if (fd_ < 0) return error_ = HostRefusal(HostError::kBadHandle);
  Status rc = host_->Truncate(fd_, 0);
  if (rc.ok()) rc = WriteAllAt(*host_, fd_, bytes.data(), bytes.size(), 0);
  if (rc.ok()) rc = host_->Sync(fd_);
  // A file that did not take its bytes whole holds none, rather than a part.
  if (!rc.ok()) IgnoreError(host_->Truncate(fd_, 0), "the write's failure is the one to report");
  error_ = rc;
  return rc;
}

std::optional<std::string> HeldFile::Contents() {
  if (fd_ < 0) return std::nullopt;
  std::string out;
  char buf[4096];
  for (;;) {
    size_t n = 0;
    if (!host_->ReadAt(fd_, buf, sizeof buf, static_cast<int64_t>(out.size()), &n).ok())
      return std::nullopt;
    if (n == 0) break;
    out.append(buf, n);
  }
  return out;
}

bool HeldFile::StillThere() { return fd_ >= 0 && host_->OpenFileIsAt(fd_, path_); }

void HeldFile::Erase() {
  // Removed while still locked, so that no other process can take the lock
  // on it and find it gone afterwards without knowing (Take looks again).
  if (StillThere()) IgnoreError(host_->Unlink(path_), "a file that will not go is left, unheld");
  Release();
}

void HeldFile::Settle() {
  if (fd_ >= 0)
    IgnoreError(host_->Lock(fd_, kStartingByte, 1, HostLock::kUnlock),
                "an unlock is never refused");
}

void HeldFile::Release() {
  if (fd_ >= 0) IgnoreError(host_->Close(fd_), "the lock ends with the close");
  fd_ = -1;
}

}  // namespace twin
