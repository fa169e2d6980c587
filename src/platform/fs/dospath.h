// DOS drives and paths over the host's file system: the one place where a
// path as the program writes it (drive letter, colon, backslashes, any letter
// case) becomes a host path.
//
// Drives. C: is the host's root "/" unless the setting TWIN_DRIVES maps it
// elsewhere; TWIN_DRIVES adds further drives as LETTER=HOSTDIR pairs joined
// by ";" (for example "D=/mnt/data;E=/srv/tables"). A letter without a
// mapping is a drive that DOS does not accept. Each drive keeps its own
// current directory. At start the current drive and directory are the
// process's working directory, on the drive whose mapping contains it (the
// longest mapping wins); when none contains it, the current drive is C: at
// its root.
//
// Resolution. A forward slash is taken as a backslash. A path without drive
// is on the current drive, one without a leading backslash is relative to
// that drive's current directory. "." is skipped and ".." goes up one level
// but never above the drive's root. A name with a single trailing full stop
// ("NAME.") is the name without extension ("NAME"), as under DOS. Each
// component is looked up on the host by itself: an entry spelled exactly as
// given wins; otherwise the first entry, in the host's directory order, whose
// name equals it without regard to the case of the letters A-Z. A last
// component that does not exist keeps the spelling given, so files the
// program creates are named exactly as the program spells them. Names are
// bytes and pass to the host unchanged (code page 437 letters are not
// translated), so every name the host lists can be given back.
//
// Host names in UTF-8. The program sees a host name that holds UTF-8 in
// code page 437: each character the code page has is its code, any other
// is "?" (DosNameOfHost). Searches, current directories and DOS paths of
// host paths give those names, and a component that matches no host name
// as spelled matches the host name whose code page 437 form it is (also
// when it holds a "?"), so a listed or typed name finds its file. Two host
// names that differ only in characters the code page lacks look the same:
// the one last given to KeepChosen is found; with none chosen the name
// finds no file (it would be a guess between tables). A list that shows such names keeps each entry's host path and
// hands the chosen one to KeepChosen, so each listed name opens its own file.
//
// Names. Wildcards "*" and "?" match the name part and the extension part
// (after the last full stop) separately, without regard to case: "*" matches
// the rest of its part, "?" one character or the end of its part. A name
// without extension is matched by "*." and "*.*" but not by "*.DBF"; a
// pattern without full stop matches only names without extension. Host
// entries whose name begins with a full stop are hidden files: no search
// finds them. A directory other than a drive's root shows the entries "."
// and ".." to a search that asks for directories, as DOS does.
#ifndef TWIN_PLATFORM_FS_DOSPATH_H_
#define TWIN_PLATFORM_FS_DOSPATH_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/host.h"

namespace twin {

// DOS error codes, as the shared last-error word of the file functions holds
// them.
namespace dos_error {
inline constexpr int kNone = 0;
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kNotEnoughMemory = 8;
inline constexpr int kInvalidAccess = 12;
inline constexpr int kInvalidDrive = 15;
inline constexpr int kNoMoreFiles = 18;
inline constexpr int kWriteProtect = 19;
inline constexpr int kDriveNotReady = 21;
inline constexpr int kWriteFault = 29;
inline constexpr int kReadFault = 30;
inline constexpr int kGeneralFailure = 31;
inline constexpr int kSharingViolation = 32;
inline constexpr int kLockViolation = 33;
inline constexpr int kFileExists = 80;
}  // namespace dos_error

// The DOS error code for a host's result (platform/core/status.h HostError):
//   kNotFound 2; kPathNotFound 3; kTooManyOpen 4; kAccessDenied,
//   kIsDirectory 5; kBadHandle 6; kNoMemory 8; kReadOnlyDisk 19; kNotReady
//   21; kNoSpace, kIo, kBrokenPipe 29; kBusy 32; kHeld, kNoLock 33; kExists
//   80; ok is 0; anything else (a result not the host's too) 31 (general
//   failure).
int DosErrorOf(const Status& status);

// A host name as the program sees it (see the file comment): unchanged when
// it is plain ASCII or not UTF-8.
std::string DosNameOfHost(std::string_view host_name);

// True when name matches the DOS pattern (see the file comment).
bool DosWildMatch(std::string_view pattern, std::string_view name);
// True when text holds "*" or "?".
bool HasWildcards(std::string_view text);

// A DOS path resolved on the host.
struct DosResolved {
  char drive = 0;                  // 'A' to 'Z'
  std::vector<std::string> parts;  // components below the drive's root, host spelling
  std::string host_path;           // the drive's host directory joined with parts
  bool wild = false;               // the last part holds wildcards and was not looked up
  HostStat stat;                   // of host_path; stat.exists is false when it is missing
};

// One entry found by a directory search.
struct DosEntry {
  std::string name;  // as the host spells it; "." and ".." for a directory's own entries
  bool is_dir = false;
  int64_t size = 0;
  int64_t mtime = 0;      // seconds since the epoch
  std::string host_path;  // the entry's host path; "" for "." and ".."
};

// The directory part of a host path: "." for a bare name, "/" at the root.
std::string HostParent(const std::string& path);

// True when two host paths name one file: the same device and inode when
// both exist (links and other spellings included), or, when neither
// exists, the same name in the same directory, so that a file not made yet
// is known too. One existing and one missing path are two files.
bool SameHostFile(Host& host, const std::string& a, const std::string& b);

class DosFs {
 public:
  // Reads TWIN_DRIVES and the working directory through host, which is not
  // owned and must outlive this object.
  explicit DosFs(Host* host);
  DosFs(const DosFs&) = delete;
  DosFs& operator=(const DosFs&) = delete;

  Host* host() const { return host_; }
  // Entries of TWIN_DRIVES that were not used, each with the reason, for
  // the program to show or log.
  const std::vector<std::string>& setting_problems() const { return problems_; }

  // Drives. Letters are taken in either case.
  bool DriveAccepted(char letter) const;
  // The host directory of a drive; "" when DOS does not accept it.
  std::string DriveRoot(char letter) const;
  // True when the drive is accepted and its host directory can be reached.
  bool DriveReady(char letter) const;
  char current_drive() const { return current_; }
  // Makes the drive current; false (and no change) when DOS does not accept it.
  bool SelectDrive(char letter);

  // The current directory of a drive as DOS reports it: without drive and
  // without leading backslash, "" at the root ("SALES\2024"); nullopt when
  // DOS does not accept the drive.
  std::optional<std::string> CurrentDir(char letter) const;
  // Makes the directory the current directory of its drive (the current
  // drive when the path has none); the current drive itself does not
  // change. 0, or 3 (path not found), 15 (invalid drive) or 21 (drive not
  // ready).
  int ChangeDir(std::string_view dos_path);

  // Resolves a DOS path. 0, or 15 (invalid drive), 21 (the drive's host
  // directory cannot be reached) or 3 (a directory on the way does not
  // exist, or the path is empty or holds a control byte). The last
  // component need not exist; check out->stat.
  int Resolve(std::string_view dos_path, DosResolved* out) const;
  // The host paths a DOS path stands for alike: when a component of it
  // (directory or name) matches two or more host entries that differ only
  // in the case of their letters, those entries of the first such
  // component, in the host's directory order. Resolve takes the one spelled
  // exactly as given, which may not be the one the user meant; a caller
  // that must not guess (the data table) refuses the name instead. Empty
  // when each component matches at most one entry, or the path cannot be
  // resolved.
  std::vector<std::string> CaseTwins(std::string_view dos_path) const;
  // The host path of a DOS path ("" with *error set when it cannot be
  // resolved). error may be null.
  std::string HostPath(std::string_view dos_path, int* error = nullptr) const;
  // The DOS path of an absolute host path, on the drive whose mapping
  // contains it (longest mapping wins); nullopt when no drive holds it.
  std::optional<std::string> DosPathOfHost(std::string_view host_path) const;

  // A directory search, as DOS's find-first/find-next: the entries of the
  // pattern's directory whose names match its last component, in the host's
  // directory order. Normal files always; directories (with "." and ".."
  // below a root) when with_dirs. An empty pattern is "*.*". 0, or 3 (the
  // directory does not exist) or 15 (invalid drive); no match is 0 with an
  // empty result; 21 when the drive is not ready.
  int Find(std::string_view pattern, bool with_dirs, std::vector<DosEntry>* out) const;

  // Makes the host file or directory at host_path (an entry's host_path
  // from Find) the one that its name as the program sees it stands for,
  // among host names in its directory that look the same (see the file
  // comment). Kept for the life of this object; the last choice wins.
  void KeepChosen(const std::string& host_path);

  // Free bytes on a drive (the host's free space for its directory); -1
  // when the drive is not accepted or the host cannot tell.
  int64_t FreeSpace(char letter) const;

 private:
  struct Drive {
    std::string root;              // host directory; "" when not mapped
    std::vector<std::string> cwd;  // current directory, host spelling
  };
  // Splits a DOS path into its drive and the lexical components from the
  // drive's root ("." and ".." applied). 0, 3 or 15.
  int Split(std::string_view dos_path, char* drive, std::vector<std::string>* parts) const;
  // The host spelling of name inside host directory dir, if an entry matches.
  std::optional<std::string> Lookup(const std::string& dir, const std::string& name) const;
  static std::string Join(const std::string& dir, const std::string& name);
  const Drive* DriveOf(char letter) const;

  Host* host_;
  std::array<Drive, 26> drives_;
  std::vector<std::string> chosen_;  // host paths given to KeepChosen, last one last
  char current_ = 'C';
  std::vector<std::string> problems_;
};

}  // namespace twin

#endif  // TWIN_PLATFORM_FS_DOSPATH_H_
