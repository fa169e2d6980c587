// The result of an operation of the run-time layer: cheap when all is well,
// a code and a message for the user when not. A result must be looked at:
// one that is not needed is dropped with IgnoreError and the reason.
#ifndef TWIN_PLATFORM_CORE_STATUS_H_
#define TWIN_PLATFORM_CORE_STATUS_H_

#include <string>
#include <utility>

namespace twin {

enum class StatusCode {
  kOk = 0,
  kNotFound,  // the file does not exist
  kNotTable,  // the file is not a dBase III table
  kCorrupt,   // the file is damaged (a memo block out of range, a bad index or variable file)
  kLocked,    // another user holds the file or record (NETERR)
  kReadOnly,  // the table was opened for reading only
  kIoError,   // the host refused a read or write (disk full, no permission)
  kInvalid,   // the call itself was wrong (no such field, no table open, bad value)
};

// What the host said when it refused: the kinds of refusal the program
// tells apart (the DOS error codes of the file functions, the reasons under
// a message). kNone for a result that is not the host's.
enum class HostError {
  kNone = 0,
  kShort,         // fewer bytes than asked were read or written
  kNotFound,      // no such file
  kPathNotFound,  // a directory on the way is missing, or the name is too long
  kTooManyOpen,   // no descriptor left
  kAccessDenied,  // no permission
  kIsDirectory,   // a directory where a file was wanted
  kBadHandle,     // not an open file
  kNoMemory,      // out of memory
  kReadOnlyDisk,  // a file system mounted read-only
  kNotReady,      // no such device, or no medium in it
  kNoSpace,       // the disk (or the user's quota) is full
  kIo,            // the device failed, or the file grew too large
  kBrokenPipe,    // the reader at the other end has gone
  kBusy,          // the file is in use as a whole
  kHeld,          // a lock another holder has, or a wait that is not over yet
  kNoLock,        // the host cannot lock (no locks left, or a deadlock)
  kExists,        // the file is already there
  kUnsupported,   // the host cannot do this at all
  kOther,         // any other refusal
};

class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status Ok() { return Status(); }
  static Status Error(StatusCode code, std::string message) {
    Status s;
    s.code_ = code;
    s.message_ = std::move(message);
    return s;
  }

  // A refusal of the host: `words` are its own ("No space left on
  // device"), `host_code` its own number for it (shown beside the words,
  // 0 when it has none). The code is kNotFound for kNotFound, kLocked for
  // kHeld, kIoError otherwise.
  static Status Host(HostError kind, std::string words, int host_code = 0) {
    Status s = Error(kind == HostError::kNotFound ? StatusCode::kNotFound
                     : kind == HostError::kHeld   ? StatusCode::kLocked
                                                  : StatusCode::kIoError,
                     std::move(words));
    s.host_error_ = kind;
    s.host_code_ = host_code;
    return s;
  }

  bool ok() const { return code_ == StatusCode::kOk; }
  StatusCode code() const { return code_; }
  // The host's kind of refusal; kNone when the host did not give this result.
  HostError host_error() const { return host_error_; }
  // The host's own number for its refusal; 0 when none.
  int host_code() const { return host_code_; }
  // Empty when ok().
  const std::string& message() const { return message_; }

  // Keeps the first failure of a series of steps: takes other's result
  // while this one is still ok.
  void Update(const Status& other) {
    if (ok() && !other.ok()) *this = other;
  }

 private:
  StatusCode code_ = StatusCode::kOk;
  HostError host_error_ = HostError::kNone;
  int host_code_ = 0;
  std::string message_;
};

// The reason at the end of a result's message made of a what and a why
// ("Cannot read PATH: reason", "NAME: reason"), so that a box can show the
// reason without the path: the words after the last ": ", or "" when the
// message has none.
inline std::string StatusReason(const Status& status) {
  const std::string& m = status.message();
  const size_t colon = m.rfind(": ");
  return colon == std::string::npos ? std::string() : m.substr(colon + 2);
}

// Drops a result on purpose. `why` says, for the reader, why nothing is to
// be done when it failed.
inline void IgnoreError(const Status& status, const char* why) {
  (void)status;
  (void)why;
}
// The same for a result of another kind (an answer of the user, a flag of
// success) that is not needed.
template <typename Result>
inline void IgnoreResult(const Result& result, const char* why) {
  (void)result;
  (void)why;
}

}  // namespace twin

#endif  // TWIN_PLATFORM_CORE_STATUS_H_
