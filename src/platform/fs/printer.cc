#include "platform/fs/printer.h"

#include "platform/core/trim.h"

#include <fcntl.h>

#include <algorithm>
#include <chrono>

namespace twin {
namespace {

constexpr int kReady = 0x90;
constexpr int kOffLine = 0x18;
constexpr int kNotConnected = 0x30;

// How long a write to a printer command, or a wait for it to end, goes
// without a look at the keyboard.
constexpr int kLookMs = 100;
// The work file of a large job, in the work directory, and the pieces it
// is read back in.
constexpr const char* kWorkFile = "TWIN6PRN.TMP";
constexpr size_t kPieceBytes = size_t{1} << 20;

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::optional<int> ParseStatusSetting(std::string_view s) {
  s = TrimBlanks(s);
  if (s.empty()) return std::nullopt;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    int value = 0;
    s.remove_prefix(2);
    if (s.size() > 2) return std::nullopt;
    for (char c : s) {
      int digit;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10;
      } else {
        return std::nullopt;
      }
      value = value * 16 + digit;
    }
    return value;
  }
  if (s == "-1") return StatusByteForResult(-1);
  if (s.size() == 1 && s[0] >= '0' && s[0] <= '4') return StatusByteForResult(s[0] - '0');
  return std::nullopt;
}

}  // namespace

int StatusByteForResult(int result) {
  switch (result) {
    case 0:
      return 0x90;
    case 1:
      return 0x18;
    case 2:
      return 0xC8;
    case 3:
      return 0x38;
    case 4:
      return 0x30;
    default:
      return 0x00;
  }
}

Printer::Printer(DosFs* fs) : fs_(fs) {
  Host* host = fs_->host();
  if (std::optional<std::string> dest = host->GetEnv("TWIN_PRINTER")) setting_ = *dest;
}

Printer::~Printer() {
  EndJob();
  ForgetJob(&job_);
}

void Printer::StopCommand() {
  if (command_fd_ < 0) return;
  const int fd = command_fd_;
  command_fd_ = -1;
  fs_->host()->StopCommand(fd);
}

void Printer::Refuse(int dos_error, std::string why) {
  last_error_ = dos_error;
  refusal_ = std::move(why) + " (DOS error " + std::to_string(dos_error) + ")";
}

void Printer::ForgetJob(Job* job) {
  if (job->fd >= 0)
    IgnoreError(fs_->host()->Close(job->fd), "the work file is out of the directory already");
  *job = Job{};
}

bool Printer::AddToJob(std::string_view bytes) {
  job_.memory.append(bytes);
  if (job_.memory.size() < kJobMemoryBytes) {
    work_refused_ = false;
    return true;
  }
  Host* host = fs_->host();
  // A refusal takes back the bytes of this call: the job is left as it was.
  const auto take_back = [&](int dos_error, std::string why) {
    job_.memory.resize(job_.memory.size() - bytes.size());
    work_refused_ = true;
    Refuse(dos_error, std::move(why));
    return false;
  };
  const auto refuse = [&](const Status& result, const std::string& path, const char* what) {
    return take_back(
        result.host_error() == HostError::kShort ? dos_error::kWriteFault : DosErrorOf(result),
        "The printer's work file " + path + " cannot be " + what + ": " + HostReasonText(result));
  };
  if (job_.fd < 0) {
    int error = 0;
    const std::string dir = work_dir_ ? work_dir_() : "";
    const std::string base = fs_->HostPath(dir + kWorkFile, &error);
    if (error != 0) {
      return take_back(error, "The printer's work file cannot be made in " +
                                  (dir.empty() ? std::string("the current directory") : dir));
    }
    // Another copy of the program may be spooling in the same home.
    for (int n = 0;; ++n) {
      const std::string path = n == 0 ? base : base + std::to_string(n);
      int fd = -1;
      const Status made = host->Open(path, O_RDWR | O_CREAT | O_EXCL, &fd, 0600);
      if (made.ok()) {
        IgnoreError(host->Unlink(path), "open, it needs no name; a crash leaves nothing");
        job_.fd = fd;
        job_.path = path;
        break;
      }
      if (made.host_error() != HostError::kExists || n >= 100) return refuse(made, path, "created");
    }
  }
  // Written whole or refused with the host's reason: a disk that fills
  // part way says so, not that the write came up short.
  const Status r = WriteAllAt(*host, job_.fd, job_.memory.data(), job_.memory.size(), job_.stored);
  if (!r.ok()) return refuse(r, job_.path, "written");
  job_.stored += static_cast<int64_t>(job_.memory.size());
  job_.memory.clear();
  work_refused_ = false;
  return true;
}

bool Printer::ForEachPiece(const Job& job, const std::function<bool(std::string_view)>& piece) {
  if (job.stored > 0) {
    std::string buf(static_cast<size_t>(std::min<int64_t>(job.stored, kPieceBytes)), '\0');
    for (int64_t at = 0; at < job.stored;) {
      const size_t n = static_cast<size_t>(std::min<int64_t>(job.stored - at, kPieceBytes));
      const Status r = ReadExactAt(*fs_->host(), job.fd, buf.data(), n, at);
      if (!r.ok()) {
        Refuse(r.host_error() == HostError::kShort ? dos_error::kReadFault : DosErrorOf(r),
               "The printer's work file cannot be read: " + r.message());
        return false;
      }
      if (!piece(std::string_view(buf.data(), n))) return false;
      at += static_cast<int64_t>(n);
    }
  }
  return job.memory.empty() || piece(job.memory);
}

bool Printer::LookAround(int64_t stalled_ms) {
  if (wait_ == nullptr) return false;
  const int64_t now = SteadyMs();
  if (stalled_ms == 0 && now - last_look_ms_ < kLookMs) return false;
  last_look_ms_ = now;
  return wait_->Stop(stalled_ms);
}

std::string Printer::DestinationName() const {
  if (!setting_.empty()) return setting_;
  std::string dir = fs_->CurrentDir(fs_->current_drive()).value_or("");
  std::string out(1, fs_->current_drive());
  out += ":\\";
  if (!dir.empty()) out += dir + "\\";
  return out + dos_file_;
}

std::string Printer::FilePath() const {
  if (!setting_.empty()) return setting_.front() == '|' ? std::string() : setting_;
  return fs_->HostPath(dos_file_);
}

int Printer::StatusByte() {
  if (std::optional<std::string> setting = fs_->host()->GetEnv("TWIN_PRINTER_STATUS")) {
    if (std::optional<int> byte = ParseStatusSetting(*setting)) return *byte;
  }
  if (!setting_.empty() && setting_.front() == '|') return kReady;
  std::string path;
  if (setting_.empty()) {
    int error = 0;
    path = fs_->HostPath(dos_file_, &error);
    if (error != 0) return kNotConnected;
  } else {
    path = setting_;
  }
  Host* host = fs_->host();
  HostStat st;
  if (host->Stat(path, &st).ok() && st.exists) {
    return (!st.is_dir && st.writable) ? kReady : kOffLine;
  }
  HostStat dir;
  if (!host->Stat(HostParent(path), &dir).ok() || !dir.exists || !dir.is_dir) return kNotConnected;
  return dir.writable ? kReady : kOffLine;
}

void Printer::RedirectToDosFile(std::string_view dos_name) {
  // What the old destination refused goes to the file first: a command's
  // whole job, or the output gathered for the old file that it does not
  // take now either.
  // A job the work file refused is held as a refused one is.
  Job held_job;
  std::string held;
  if (failed_ || (collecting_ && work_refused_)) {
    held_job = std::move(job_);
    job_ = Job{};
    DropJob();
  } else if (!Flush()) {
    held = std::move(pending_);
    pending_.clear();
    refused_ = false;
  }
  EndJob();
  DropJob();
  setting_.clear();
  dos_file_ = std::string(dos_name);
  if (!held.empty()) Emit(held);
  if (!held_job.empty())
    ForEachPiece(held_job, [this](std::string_view piece) { return Emit(piece); });
  ForgetJob(&held_job);
}

bool Printer::OpenJob() {
  if (fd_ >= 0 || collecting_) return true;
  Host* host = fs_->host();
  if (!setting_.empty() && setting_.front() == '|') {
    // The job is held until it ends; output while a refused job is held is
    // part of that job.
    if (!failed_) ForgetJob(&job_);
    failed_ = false;
    collecting_ = true;
    return true;
  }
  std::string path;
  if (setting_.empty()) {
    int error = 0;
    path = fs_->HostPath(dos_file_, &error);
    if (error != 0) {
      last_error_ = error;
      return false;
    }
  } else {
    path = setting_;
  }
  // A table named as the printer file would have the listing appended to
  // it: refused before the file is opened at all.
  if (table_test_ && table_test_(path)) {
    Refuse(dos_error::kAccessDenied,
           "The printer file holds a dBase table, which is not written to");
    return false;
  }
  int fd = -1;
  const Status opened = host->Open(path, O_WRONLY | O_CREAT | O_APPEND, &fd, 0644);
  if (!opened.ok()) {
    last_error_ = DosErrorOf(opened);
    return false;
  }
  fd_ = fd;
  return true;
}

bool Printer::SendJob() {
  refusal_.clear();
  Host* host = fs_->host();
  int fd = -1;
  const Status started = host->StartCommand(setting_.substr(1), &fd);
  if (!started.ok()) {
    command_end_ = CommandEnd::kNotRun;
    last_error_ = DosErrorOf(started);
    failed_ = true;
    return false;
  }
  command_fd_ = fd;
  // The job goes out as fast as the command takes it, with a look around
  // between writes; a command that takes nothing is waited for a look at
  // a time.
  enum class Stop { kNo, kWriting, kWaiting } stop = Stop::kNo;
  bool took_all = true;
  int64_t stalled = 0;
  const bool read_all = ForEachPiece(job_, [&](std::string_view piece) {
    while (!piece.empty()) {
      size_t r = 0;
      if (!host->WriteCommand(fd, piece.data(), piece.size(), kLookMs, &r).ok()) {
        took_all = false;  // the command stopped reading
        return false;
      }
      if (r > 0) {
        piece.remove_prefix(r);
        stalled = 0;
      } else {
        stalled += kLookMs;
      }
      if (LookAround(stalled)) {
        stop = Stop::kWriting;
        return false;
      }
    }
    return true;
  });
  const bool unreadable = !read_all && took_all && stop == Stop::kNo;
  // Still running (kHeld) until the wait below sees it end.
  Status waited = HostRefusal(HostError::kHeld);
  int exit_status = 0;
  if (stop == Stop::kNo && !unreadable) {
    for (stalled = 0;;) {
      waited = host->WaitCommand(fd, kLookMs, &exit_status);
      if (waited.host_error() != HostError::kHeld) break;
      stalled += kLookMs;
      if (LookAround(stalled)) {
        stop = Stop::kWaiting;
        break;
      }
    }
  }
  if (waited.host_error() == HostError::kHeld) StopCommand();
  command_fd_ = -1;
  if (wait_ != nullptr) wait_->Done();
  command_end_ = !waited.ok()       ? CommandEnd::kNotRun
                 : exit_status != 0 ? CommandEnd::kFailed
                 : !took_all        ? CommandEnd::kTookPart
                                    : CommandEnd::kDone;
  command_exit_ = exit_status;
  if (command_end_ != CommandEnd::kDone) {
    // The window shows the code beside the text; these texts need the room.
    if (stop == Stop::kWriting) {
      last_error_ = dos_error::kGeneralFailure;
      refusal_ = "The printer command was stopped before it took the whole job";
    } else if (stop == Stop::kWaiting) {
      last_error_ = dos_error::kGeneralFailure;
      refusal_ = "The printer command was stopped: it took the whole job but did not end";
    } else if (!unreadable) {
      last_error_ = dos_error::kGeneralFailure;
    }
    failed_ = true;
    return false;
  }
  ForgetJob(&job_);
  failed_ = false;
  last_error_ = 0;
  return true;
}

bool Printer::RetryJob() {
  if (!failed_) return true;
  return SendJob();
}

void Printer::DropJob() {
  pending_.clear();
  refused_ = false;
  ForgetJob(&job_);
  work_refused_ = false;
  failed_ = false;
  collecting_ = false;
}

std::string Printer::RefusalText() const {
  if (!refusal_.empty()) return refusal_;
  const std::string dos = " (DOS error " + std::to_string(last_error_) + ")";
  if (setting_.empty() || setting_.front() != '|') return "Printer does not take the output" + dos;
  if (command_end_ == CommandEnd::kFailed)
    return "The printer command failed with exit status " + std::to_string(command_exit_);
  if (command_end_ == CommandEnd::kTookPart)
    return "The printer command did not take the whole job";
  return "The printer command cannot be started" + dos;
}

bool Printer::EndJob() {
  if (collecting_) {
    collecting_ = false;
    return SendJob();
  }
  if (!Flush()) return false;
  if (fd_ < 0) return true;
  Host* host = fs_->host();
  int fd = fd_;
  fd_ = -1;
  const Status r = host->Close(fd);
  if (!r.ok()) {
    last_error_ = DosErrorOf(r);
    return false;
  }
  return true;
}

bool Printer::Flush() {
  if (pending_.empty()) return true;
  refusal_.clear();
  if (!OpenJob()) return false;
  size_t r = 0;
  const Status w = fs_->host()->Write(fd_, pending_.data(), pending_.size(), &r);
  if (!w.ok() || r < pending_.size()) {
    last_error_ = w.ok() ? dos_error::kWriteFault : DosErrorOf(w);
    // What was written stays written; the rest waits for the next try.
    if (r > 0) pending_.erase(0, r);
    IgnoreError(fs_->host()->Close(fd_), "the write's failure is the one to tell");
    fd_ = -1;
    refused_ = !pending_.empty();
    return false;
  }
  pending_.clear();
  refused_ = false;
  last_error_ = 0;
  return true;
}

bool Printer::Emit(std::string_view bytes, bool now) {
  if (bytes.empty()) return true;
  refusal_.clear();
  if (!OpenJob()) return false;
  if (collecting_) {
    if (!AddToJob(bytes)) return false;
    last_error_ = 0;
    return true;
  }
  // Output refused before (tried again at once, so that a retry is one),
  // or a full buffer, goes first; when it fails these bytes are not taken,
  // so that the caller can send them again.
  if ((now || refused_ || pending_.size() + bytes.size() >= kBufferBytes) && !Flush()) return false;
  pending_ += bytes;
  if (now || pending_.size() >= kBufferBytes) {
    // The buffer held only these bytes: those not written are the caller's
    // to send again, as they were before any buffer.
    if (!Flush()) {
      pending_.clear();
      return false;
    }
  }
  last_error_ = 0;
  return true;
}

bool Printer::Say(int row, int col, std::string_view text) {
  if (row < 0) row = 0;
  if (col < 0) col = 0;
  std::string out;
  if (row < prow_) {
    out += '\f';
    prow_ = 0;
    pcol_ = 0;
  }
  while (prow_ < row) {
    out += "\r\n";
    ++prow_;
    pcol_ = 0;
  }
  if (col < pcol_) {
    out += '\r';
    pcol_ = 0;
  }
  out.append(static_cast<size_t>(col - pcol_), ' ');
  out.append(text);
  pcol_ = col + static_cast<int>(text.size());
  return Emit(out);
}

bool Printer::NewLineText(std::string_view text) {
  std::string out = "\r\n";
  out.append(text);
  ++prow_;
  pcol_ = static_cast<int>(text.size());
  return Emit(out);
}

bool Printer::Text(std::string_view text) {
  pcol_ += static_cast<int>(text.size());
  return Emit(text);
}

bool Printer::Eject() {
  prow_ = 0;
  pcol_ = 0;
  // Written at once, after what is buffered: a refused form feed is not
  // kept, so that trying the eject again gives one.
  if (!Emit("\f", /*now=*/true)) return false;
  return EndJob();
}

void Printer::SetPrc(int row, int col) {
  prow_ = row < 0 ? 0 : row;
  pcol_ = col < 0 ? 0 : col;
}

}  // namespace twin
