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

  bool ok() const { return code_ == StatusCode::kOk; }
  StatusCode code() const { return code_; }
  // Empty when ok().
  const std::string& message() const { return message_; }

  // Keeps the first failure of a series of steps: takes other's result
  // while this one is still ok.
  void Update(const Status& other) {
    if (ok() && !other.ok()) *this = other;
  }

 private:
  StatusCode code_ = StatusCode::kOk;
  std::string message_;
};

// Drops a result on purpose. `why` says, for the reader, why nothing is to
// be done when it failed.
inline void IgnoreError(const Status& status, const char* why) {
  (void)status;
  (void)why;
}

}  // namespace twin

#endif  // TWIN_PLATFORM_CORE_STATUS_H_
