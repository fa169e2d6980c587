// The program's file and disk functions: file handles (open, create, write
// a line, close, erase, copy), tests for files, directories and drives, the
// current drive and directory, and free space. All names are DOS paths,
// resolved by DosFs.
//
// One word of state is shared by the family, the last DOS error (FERROR).
// FOPEN, FCREATE, FCLOSE, FERASE, FWRITELINE, FCOPY, ISFILE, ISDIR, CURDIR
// and DISKSPACE set it to 0 when they start and store a DOS error code when
// they fail (the host's error mapped by DosErrorOf, or the code the
// function names as its own); FERROR, GETE, ISDISK, DRIVES and SETDRIVE
// leave it alone.
//
// Handles are small numbers from 5 up (0 to 4 are DOS's standard handles,
// and the program takes 0 for "no report file open"); -1 stands for no
// handle. Up to 250 files can be open at once; one more gives error 4.
#ifndef TWIN_UTIL_FILE_FN_H_
#define TWIN_UTIL_FILE_FN_H_

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/fs/dospath.h"

namespace twin {

class FileFns {
 public:
  // fs is not owned and must outlive this object.
  explicit FileFns(DosFs* fs) : fs_(fs) {}
  // Closes every handle still open.
  ~FileFns();
  FileFns(const FileFns&) = delete;
  FileFns& operator=(const FileFns&) = delete;

  DosFs* fs() const { return fs_; }

  // FOPEN: opens an existing file; mode 0 read, 1 write, 2 read and write.
  // The file pointer starts at the beginning (mode 1 overwrites, it does
  // not append). Bits above the access mode (DOS's sharing modes) are
  // accepted and not used; an access mode of 3 or more gives 12. A
  // directory gives 5. The handle, or -1.
  int FOPEN(std::string_view name, int mode = 2);
  // FCREATE: creates the file, or empties an existing one, open for reading
  // and writing. The attribute (1 read-only, 2 hidden, 4 system, 32
  // archive) is accepted; the host keeps none of them. The handle, or -1.
  int FCREATE(std::string_view name, int attribute = 0);
  // FCLOSE: true when the handle was open and is now closed (6 otherwise).
  bool FCLOSE(int handle);
  // FWRITELINE: the text and CR LF in one write. False on a host error, or
  // with 29 (write fault) when fewer bytes were written; 5 for a handle
  // opened for reading only, 6 for one that is not open.
  bool FWRITELINE(int handle, std::string_view text);
  // FWRITE: the bytes as they are, in one write; false as FWRITELINE.
  bool FWRITE(int handle, std::string_view bytes);
  // FERASE: deletes the file (no wildcards: a name holding them is 2). A
  // directory gives 5.
  bool FERASE(std::string_view name);
  // FCOPY: copies source to target (created or emptied) in chunks of 4096
  // bytes and returns the source's length; -1 on failure, with the failing
  // operation's error (29 for a short write, 30 for a short read), and a
  // partly written target is closed and deleted. A target that is the
  // source itself (by any spelling) is refused with 5 before anything is
  // opened, since emptying the target would destroy the source.
  int64_t FCOPY(std::string_view source, std::string_view target);
  // FERROR: the last DOS error.
  int FERROR() const { return last_error_; }
  // GETE: the value of the environment variable whose name is the given one
  // with a-z made capital; "" when it is not set. A name that is empty or
  // holds "=" or NUL names no variable.
  std::string GETE(std::string_view name) const;
  // ISFILE: true when at least one normal file matches the name or pattern
  // (no directories, no hidden files). Otherwise 2 (no entry matches), 3
  // (the directory does not exist) or 15 (invalid drive).
  bool ISFILE(std::string_view pattern);
  // ISDIR: leading blanks skipped, the path ends at the next blank; true
  // when it names an existing directory. Neither the current drive nor any
  // drive's current directory changes. Failure: 3 or 15.
  bool ISDIR(std::string_view path);
  // ISDISK: true when DOS accepts the drive named by the first non-blank
  // character.
  bool ISDISK(std::string_view text) const;
  // DRIVES: the number of drives DOS accepts, A to Z.
  int DRIVES() const;
  // SETDRIVE: the drive named by the first non-blank character (a letter)
  // becomes current; anything else, or a drive DOS does not accept, does
  // nothing.
  void SETDRIVE(std::string_view text);
  // CURDIR: the current directory of the drive named by the first non-blank
  // character (the current drive for an empty text): "C:\SALES", "C:\" at
  // the root; "" with 15 for a drive DOS does not accept.
  std::string CURDIR(std::string_view drive = {});
  // DISKSPACE: free bytes of the current drive, of drive number n (0 the
  // current drive, 1 A, 2 B, ...), or of the drive whose letter is the
  // text's first character. -1 with 21 (drive not ready) when the drive is
  // not valid or the host cannot tell.
  int64_t DISKSPACE();
  int64_t DISKSPACE(int64_t drive_number);
  int64_t DISKSPACE(std::string_view drive);

  // The host descriptor behind a handle, for the table layer and tests; -1
  // when the handle is not open.
  int HostFd(int handle) const;

 private:
  struct Open {
    int fd;
    int access;  // 0 read, 1 write, 2 both
  };
  static constexpr int kFirstHandle = 5;
  static constexpr int kMaxOpen = 250;

  int AddHandle(int fd, int access);
  int64_t DiskSpaceOf(char letter);

  DosFs* fs_;
  std::map<int, Open> handles_;
  int last_error_ = 0;
};

}  // namespace twin

#endif  // TWIN_UTIL_FILE_FN_H_
