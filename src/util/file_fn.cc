/*
 * Opens, creates, writes, copies and deletes host files under DOS names, and answers questions
 * about directories and drives. A file name goes through DosFs::Resolve, and the checks on its
 * result choose a DOS error code before the host file is touched. An opened descriptor is kept in
 * handles_ under a small number, by which later calls find it. Methods that report errors clear
 * last_error_ first and store the reason before they return a failure.
 */
#include "util/file_fn.h"

#include <fcntl.h>
#include <unistd.h>

#include <new>
#include <vector>

namespace twin {
namespace {

constexpr size_t kCopyChunk = 4096;

// Only the space counts as blank, so a tab comes back as it is. An empty or all-blank text gives
// NUL, which CURDIR takes as the current drive.
char FirstNonBlank(std::string_view text) {
  size_t i = text.find_first_not_of(' ');
  return i == std::string_view::npos ? '\0' : text[i];
}

char UpperLetter(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  return (c >= 'A' && c <= 'Z') ? c : '\0';
}

}  // namespace

FileFns::~FileFns() {
  for (const auto& [handle, open] : handles_)
    IgnoreError(fs_->host()->Close(open.fd), "handles left open at the end have nobody to tell");
}

// Takes the lowest free number: with 5, 6 and 7 open and 6 closed again, the next file gets 6. The
// callers check kMaxOpen first, so numbers stay within 5 to 254.
int FileFns::AddHandle(int fd, int access) {
  int handle = kFirstHandle;
  while (handles_.count(handle)) ++handle;
  handles_[handle] = Open{fd, access};
  return handle;
}

int FileFns::HostFd(int handle) const {
  auto it = handles_.find(handle);
  return it == handles_.end() ? -1 : it->second.fd;
}

int FileFns::FOPEN(std::string_view name, int mode) {
  last_error_ = 0;
  // The low three bits are the access: 0x42 gives 2. The check below also keeps access a valid
  // index into kFlags.
  int access = mode & 0x07;
  if (mode < 0 || access > 2) {
    last_error_ = dos_error::kInvalidAccess;
    return -1;
  }
  DosResolved r;
  if (int e = fs_->Resolve(name, &r); e != 0) {
    last_error_ = e;
    return -1;
  }
  if (r.wild || !r.stat.exists) {
    last_error_ = dos_error::kFileNotFound;
    return -1;
  }
  if (r.stat.is_dir) {
    last_error_ = dos_error::kAccessDenied;
    return -1;
  }
  if (static_cast<int>(handles_.size()) >= kMaxOpen) {
    last_error_ = dos_error::kTooManyOpenFiles;
    return -1;
  }
  static constexpr int kFlags[3] = {O_RDONLY, O_WRONLY, O_RDWR};
  int fd = -1;
  if (Status s = fs_->host()->Open(r.host_path, kFlags[access], &fd); !s.ok()) {
    last_error_ = DosErrorOf(s);
    return -1;
  }
  return AddHandle(fd, access);
}

int FileFns::FCREATE(std::string_view name, int attribute) {
  last_error_ = 0;
  DosResolved r;
  if (int e = fs_->Resolve(name, &r); e != 0) {
    last_error_ = e;
    return -1;
  }
  if (r.wild) {
    last_error_ = dos_error::kPathNotFound;
    return -1;
  }
  if (r.stat.exists && r.stat.is_dir) {
    last_error_ = dos_error::kAccessDenied;
    return -1;
  }
  // This must come before the open: O_TRUNC would already have emptied an existing file when the
  // handle was refused.
  if (static_cast<int>(handles_.size()) >= kMaxOpen) {
    last_error_ = dos_error::kTooManyOpenFiles;
    return -1;
  }
  // The read-only attribute becomes a file without write permission; the
  // handle itself may still write, as under DOS.
  int permissions = (attribute & 0x01) ? 0444 : 0644;
  int fd = -1;
  if (Status s = fs_->host()->Open(r.host_path, O_RDWR | O_CREAT | O_TRUNC, &fd, permissions);
      !s.ok()) {
    last_error_ = DosErrorOf(s);
    return -1;
  }
  return AddHandle(fd, 2);
}

bool FileFns::FCLOSE(int handle) {
  last_error_ = 0;
  auto it = handles_.find(handle);
  if (it == handles_.end()) {
    last_error_ = dos_error::kInvalidHandle;
    return false;
  }
  // The descriptor is copied first because erasing the entry invalidates the iterator. The handle
  // is gone even when the host's close fails, so its number is free again.
  int fd = it->second.fd;
  handles_.erase(it);
  if (Status s = fs_->host()->Close(fd); !s.ok()) {
    last_error_ = DosErrorOf(s);
    return false;
  }
  return true;
}

bool FileFns::FWRITELINE(int handle, std::string_view text) {
  std::string line(text);
  line += "\r\n";
  return FWRITE(handle, line);
}

bool FileFns::FWRITE(int handle, std::string_view bytes) {
  last_error_ = 0;
  auto it = handles_.find(handle);
  if (it == handles_.end()) {
    last_error_ = dos_error::kInvalidHandle;
    return false;
  }
  if (it->second.access == 0) {
    last_error_ = dos_error::kAccessDenied;
    return false;
  }
  size_t put = 0;
  if (Status s = fs_->host()->Write(it->second.fd, bytes.data(), bytes.size(), &put); !s.ok()) {
    last_error_ = DosErrorOf(s);
    return false;
  }
  if (put < bytes.size()) {
    last_error_ = dos_error::kWriteFault;
    return false;
  }
  return true;
}

bool FileFns::FERASE(std::string_view name) {
  last_error_ = 0;
  DosResolved r;
  if (int e = fs_->Resolve(name, &r); e != 0) {
    last_error_ = e;
    return false;
  }
  if (r.wild || !r.stat.exists) {
    last_error_ = dos_error::kFileNotFound;
    return false;
  }
  if (r.stat.is_dir) {
    last_error_ = dos_error::kAccessDenied;
    return false;
  }
  if (Status s = fs_->host()->Unlink(r.host_path); !s.ok()) {
    last_error_ = DosErrorOf(s);
    return false;
  }
  return true;
}

// Works on two descriptors of its own, outside the handle table, so kMaxOpen does not limit it.
// The buffer is allocated first, while there is nothing to undo. The source is checked before the
// target, so when both are bad FERROR tells the source's error.
int64_t FileFns::FCOPY(std::string_view source, std::string_view target) {
  last_error_ = 0;
  std::vector<char> buffer;
  try {
    buffer.resize(kCopyChunk);
  } catch (const std::bad_alloc&) {
    last_error_ = dos_error::kNotEnoughMemory;
    return -1;
  }
  Host* host = fs_->host();

  DosResolved src;
  if (int e = fs_->Resolve(source, &src); e != 0) {
    last_error_ = e;
    return -1;
  }
  if (src.wild || !src.stat.exists) {
    last_error_ = dos_error::kFileNotFound;
    return -1;
  }
  if (src.stat.is_dir) {
    last_error_ = dos_error::kAccessDenied;
    return -1;
  }
  DosResolved dst;
  if (int e = fs_->Resolve(target, &dst); e != 0) {
    last_error_ = e;
    return -1;
  }
  if (dst.wild) {
    last_error_ = dos_error::kPathNotFound;
    return -1;
  }
  if ((dst.stat.exists && dst.stat.is_dir) || dst.host_path == src.host_path) {
    last_error_ = dos_error::kAccessDenied;
    return -1;
  }

  constexpr const char* kCopyFailed = "the copy's failure is the one FERROR tells";
  int in = -1;
  if (Status s = host->Open(src.host_path, O_RDONLY, &in); !s.ok()) {
    last_error_ = DosErrorOf(s);
    return -1;
  }
  int out = -1;
  if (Status s = host->Open(dst.host_path, O_WRONLY | O_CREAT | O_TRUNC, &out, 0644); !s.ok()) {
    last_error_ = DosErrorOf(s);
    IgnoreError(host->Close(in), kCopyFailed);
    return -1;
  }
  // Only for failures while both descriptors are open. Errors of the clean-up are dropped so that
  // last_error_ keeps the code that ended the copy.
  auto fail = [&](int error) {
    last_error_ = error;
    IgnoreError(host->Close(in), kCopyFailed);
    IgnoreError(host->Close(out), kCopyFailed);
    IgnoreError(host->Unlink(dst.host_path), kCopyFailed);
    return int64_t{-1};
  };

  // Seeking to the end yields the length; without the seek back the first read would start there
  // and get nothing. An empty source skips the loop and returns 0.
  int64_t length = 0;
  if (Status s = host->Seek(in, 0, SEEK_END, &length); !s.ok()) return fail(DosErrorOf(s));
  int64_t back = 0;
  if (Status s = host->Seek(in, 0, SEEK_SET, &back); !s.ok()) return fail(DosErrorOf(s));
  int64_t remaining = length;
  while (remaining > 0) {
    // 10000 bytes go as 4096, 4096 and 1808. The count comes from the length measured above, so a
    // source that has shrunk since ends as a read fault, and bytes added since are not copied.
    size_t chunk =
        remaining < static_cast<int64_t>(kCopyChunk) ? static_cast<size_t>(remaining) : kCopyChunk;
    size_t got = 0;
    if (Status s = host->Read(in, buffer.data(), chunk, &got); !s.ok()) return fail(DosErrorOf(s));
    if (got < chunk) return fail(dos_error::kReadFault);
    size_t put = 0;
    if (Status s = host->Write(out, buffer.data(), chunk, &put); !s.ok())
      return fail(DosErrorOf(s));
    if (put < chunk) return fail(dos_error::kWriteFault);
    remaining -= static_cast<int64_t>(chunk);
  }
  IgnoreError(host->Close(in), "a file only read has nothing to lose");
  // A failed write may show only at the close, so the copy counts as done only after it. Calling
  // fail here would close both descriptors a second time.
  if (Status s = host->Close(out); !s.ok()) {
    last_error_ = DosErrorOf(s);
    IgnoreError(host->Unlink(dst.host_path), kCopyFailed);
    return -1;
  }
  return length;
}

std::string FileFns::GETE(std::string_view name) const {
  // The explicit length 2 keeps the NUL in the search set; a plain literal would end after "=".
  if (name.empty() || name.find_first_of(std::string_view("=\0", 2)) != std::string_view::npos) {
    return "";
  }
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return fs_->host()->GetEnv(upper).value_or("");
}

bool FileFns::ISFILE(std::string_view pattern) {
  last_error_ = 0;
  if (pattern.empty()) {
    last_error_ = dos_error::kFileNotFound;
    return false;
  }
  std::vector<DosEntry> found;
  if (int e = fs_->Find(pattern, false, &found); e != 0) {
    last_error_ = e;
    return false;
  }
  if (found.empty()) {
    last_error_ = dos_error::kFileNotFound;
    return false;
  }
  return true;
}

bool FileFns::ISDIR(std::string_view path) {
  last_error_ = 0;
  size_t start = path.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    last_error_ = dos_error::kPathNotFound;
    return false;
  }
  // "  C:\DATA OLD" becomes "C:\DATA". With no later blank, find gives npos and substr keeps the
  // whole rest.
  path.remove_prefix(start);
  path = path.substr(0, path.find(' '));
  DosResolved r;
  if (int e = fs_->Resolve(path, &r); e != 0) {
    last_error_ = e;
    return false;
  }
  if (r.wild || !r.stat.exists || !r.stat.is_dir) {
    last_error_ = dos_error::kPathNotFound;
    return false;
  }
  return true;
}

bool FileFns::ISDISK(std::string_view text) const {
  char letter = UpperLetter(FirstNonBlank(text));
  return letter != '\0' && fs_->DriveAccepted(letter);
}

int FileFns::DRIVES() const {
  int n = 0;
  for (char c = 'A'; c <= 'Z'; ++c) {
    if (fs_->DriveAccepted(c)) ++n;
  }
  return n;
}

void FileFns::SETDRIVE(std::string_view text) {
  char letter = UpperLetter(FirstNonBlank(text));
  if (letter != '\0') fs_->SelectDrive(letter);
}

std::string FileFns::CURDIR(std::string_view drive) {
  last_error_ = 0;
  // An empty text and a wrong character are kept apart: "" means the current drive, while "1"
  // gives no letter and ends as an invalid drive.
  char first = FirstNonBlank(drive);
  char letter = first == '\0' ? fs_->current_drive() : UpperLetter(first);
  std::optional<std::string> dir;
  if (letter != '\0') dir = fs_->CurrentDir(letter);
  if (!dir) {
    last_error_ = dos_error::kInvalidDrive;
    return "";
  }
  std::string out(1, letter);
  out += ":\\";
  out += *dir;
  return out;
}

// NUL stands for no valid drive and is not passed to FreeSpace. last_error_ is not cleared here,
// so the callers do that first.
int64_t FileFns::DiskSpaceOf(char letter) {
  int64_t free = letter == '\0' ? -1 : fs_->FreeSpace(letter);
  if (free < 0) {
    last_error_ = dos_error::kDriveNotReady;
    return -1;
  }
  return free;
}

int64_t FileFns::DISKSPACE() {
  last_error_ = 0;
  return DiskSpaceOf(fs_->current_drive());
}

int64_t FileFns::DISKSPACE(int64_t drive_number) {
  last_error_ = 0;
  if (drive_number == 0) return DiskSpaceOf(fs_->current_drive());
  // Checked before the cast to char, so that a large number cannot wrap round to a valid letter; 3
  // gives 'C' and 26 gives 'Z'.
  if (drive_number < 0 || drive_number > 26) return DiskSpaceOf('\0');
  return DiskSpaceOf(static_cast<char>('A' + drive_number - 1));
}

int64_t FileFns::DISKSPACE(std::string_view drive) {
  last_error_ = 0;
  return DiskSpaceOf(drive.empty() ? '\0' : UpperLetter(drive[0]));
}

}  // namespace twin
