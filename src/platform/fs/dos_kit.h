// The drive and directory queries of the screen and DOS function kit, its
// file name and commit queries, and the run time's directory array ADIR,
// over the DOS drives of DosFs.
#ifndef TWIN_PLATFORM_FS_DOS_KIT_H_
#define TWIN_PLATFORM_FS_DOS_KIT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs/dospath.h"

namespace twin {

// CURDRIVE: the current drive as letter and colon ("C:").
// True when an argument of a kit call names the word: blanks around it and
// letter case do not count ("Count" names "count"). `word` is lower case.
bool KitWord(std::string_view arg, std::string_view word);

std::string CURDRIVE(const DosFs& fs);

// CURPATH: the current directory of the current drive with drive and
// backslash: "C:\SALES\2024", and "C:\" at the root (the only case in which
// it ends in a backslash).
std::string CURPATH(const DosFs& fs);

// CHDIR: makes the directory the current directory of its drive (the
// current drive when the path names none; the current drive does not
// change). True when it was changed; false when the directory does not
// exist, and then nothing changes.
bool CHDIR(DosFs& fs, std::string_view path);

// ALLDRIVES: the letters of the drives DOS accepts, in order. Under DOS "A"
// and "B" lead the list because the floppy drives are always accepted; here
// they are listed only when TWIN_DRIVES maps them, so that the first
// DRIVES() letters of the list are exactly the accepted drives.
std::string ALLDRIVES(const DosFs& fs);

// ISDRIVE: true when the drive (the first non-blank character of letter,
// "D" or "D:") is accepted and its host directory can be reached; an
// accepted drive whose directory is missing does not answer.
bool ISDRIVE(const DosFs& fs, std::string_view letter);

// SDIR pattern, "count" [, "sub"]: the number of normal files matching the
// pattern; with "sub" the number of matching subdirectories instead ("."
// and ".." included below a root, as DOS lists them). The words are taken in
// any letter case; SDIR has no other form, so without "count" it gives 0.
// A directory that does not exist gives 0.
int SDIR(const DosFs& fs, std::string_view pattern, std::string_view what,
         std::string_view sub = {});

// One entry of ADIR: name and extension without directory, size, time of
// last change and the DOS attribute letters ("D" for a directory, "" for a
// normal file).
struct DirEntryInfo {
  std::string name;
  int64_t size = 0;
  int64_t mtime = 0;  // seconds since the epoch
  std::string attributes;
  std::string host_path;  // the host file behind the name; "" for "." and ".."
};

// ADIR: the entries matching the pattern in directory order. Normal files;
// with with_attributes (the run time's ADIR given an attribute array)
// directories too, with "." and ".." below a root. An empty pattern is
// "*.*"; a directory that does not exist gives no entry.
std::vector<DirEntryInfo> ADIR(const DosFs& fs, std::string_view pattern, bool with_attributes);

// ISFILESPEC: true only when text is not empty, holds no '"', none of
// "/[]|<>+=;,", no byte below 33, and every full stop in it is followed by
// one to three characters up to the end of the text. Colons, backslashes,
// "*" and "?" are allowed.
bool ISFILESPEC(std::string_view text);

// ISCOMMIT: true; the host always writes a file's data through on request
// (the program asks for DOS 3.30 or later for that).
bool ISCOMMIT();

}  // namespace twin

#endif  // TWIN_PLATFORM_FS_DOS_KIT_H_
