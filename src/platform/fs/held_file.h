// A file this process holds under an operating-system lock for as long as
// it runs. The lock ends with its holder, so another process tells a file in
// use (its lock is refused) from one left behind by a process that was
// killed (nobody holds it), and only the holder writes or removes it.
#ifndef TWIN_PLATFORM_FS_HELD_FILE_H_
#define TWIN_PLATFORM_FS_HELD_FILE_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/core/host.h"

namespace twin {

class HeldFile {
 public:
  enum class Claim {
    kMade,           // there was no such file: this process made it
    kTakenOver,      // a file nobody held was there; its bytes are in *found
    kHeldElsewhere,  // another live process holds it: it is left alone
    kFailed,         // it could not be opened or made (error() says why)
  };

  HeldFile() = default;
  // Lets the file go without removing it.
  ~HeldFile() { Release(); }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  // Opens the host path (making it when missing) and locks it. Any
  // file held before is let go first. `found` receives the bytes of a file
  // taken over. A file held elsewhere is waited on until its holder has
  // settled (Settle), a few seconds at most; one that its holder lets go
  // meanwhile (it was ending) is claimed after all.
  Claim Take(Host* host, const std::string& path, std::string* found);

  bool held() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  // The host's result of the last failure; ok when none.
  const Status& error() const { return error_; }

  // Replaces the held file's bytes (the result is also kept in error()).
  Status Replace(std::string_view bytes);
  // The held file's bytes; nothing when it cannot be read.
  std::optional<std::string> Contents();
  // True when the path still names the held file: it was not removed, or
  // replaced by another, while it was held.
  bool StillThere();
  // Removes the held file from its directory, when the path still names it,
  // and lets it go.
  void Erase();
  // Lets the file go (its lock ends), leaving it where it is.
  void Release();
  // Ends the holder's start: a process that found the file held waits in
  // Take, a short while at most, until its holder has settled, so that
  // the two do not race for what the file guards.
  void Settle();

 private:
  Host* host_ = nullptr;
  std::string path_;
  int fd_ = -1;
  Status error_;
};

}  // namespace twin

#endif  // TWIN_PLATFORM_FS_HELD_FILE_H_
