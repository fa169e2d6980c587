// The result of a table operation: cheap when all is well, a code and a
// message for the user when not.
#ifndef TWIN_PLATFORM_DB_DB_STATUS_H_
#define TWIN_PLATFORM_DB_DB_STATUS_H_

#include <string>
#include <utility>

namespace twin {

enum class DbCode {
  kOk = 0,
  kNotFound,  // the file does not exist
  kNotTable,  // the file is not a dBase III table
  kCorrupt,   // the table is damaged (a memo block out of range, a bad index file)
  kLocked,    // another user holds the file or record (NETERR)
  kReadOnly,  // the table was opened for reading only
  kIoError,   // the host refused a read or write (disk full, no permission)
  kInvalid,   // the call itself was wrong (no such field, no table open, bad value)
};

class DbStatus {
 public:
  DbStatus() = default;
  static DbStatus Ok() { return DbStatus(); }
  static DbStatus Error(DbCode code, std::string message) {
    DbStatus s;
    s.code_ = code;
    s.message_ = std::move(message);
    return s;
  }

  bool ok() const { return code_ == DbCode::kOk; }
  DbCode code() const { return code_; }
  // Empty when ok().
  const std::string& message() const { return message_; }

 private:
  DbCode code_ = DbCode::kOk;
  std::string message_;
};

}  // namespace twin

#endif  // TWIN_PLATFORM_DB_DB_STATUS_H_
