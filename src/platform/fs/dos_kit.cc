/*
 * Answers the program's drive, directory and file name queries as thin functions over DosFs. They
 * keep no state of their own: drives and current directories live in the DosFs passed in, and
 * CHDIR is the one call here that changes it. A failed search comes back as 0 or an empty list, so
 * its DOS error code does not reach the caller.
 */
#include "platform/fs/dos_kit.h"

#include "platform/core/trim.h"

namespace twin {

bool KitWord(std::string_view a, std::string_view b) {
  a = TrimBlanks(a);
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != b[i]) return false;
  }
  return true;
}

namespace {

char FirstNonBlank(std::string_view text) {
  size_t i = text.find_first_not_of(' ');
  return i == std::string_view::npos ? '\0' : text[i];
}

}  // namespace

std::string CURDRIVE(const DosFs& fs) { return std::string(1, fs.current_drive()) + ":"; }

std::string CURPATH(const DosFs& fs) {
  return CURDRIVE(fs) + "\\" + fs.CurrentDir(fs.current_drive()).value_or("");
}

bool CHDIR(DosFs& fs, std::string_view path) { return fs.ChangeDir(path) == 0; }

std::string ALLDRIVES(const DosFs& fs) {
  std::string out;
  for (char c = 'A'; c <= 'Z'; ++c) {
    if (fs.DriveAccepted(c)) out.push_back(c);
  }
  return out;
}

bool ISDRIVE(const DosFs& fs, std::string_view letter) {
  char c = FirstNonBlank(letter);
  return c != '\0' && fs.DriveReady(c);
}

int SDIR(const DosFs& fs, std::string_view pattern, std::string_view what, std::string_view sub) {
  if (!KitWord(what, "count")) return 0;
  bool dirs = KitWord(sub, "sub");
  std::vector<DosEntry> found;
  if (fs.Find(pattern, dirs, &found) != 0) return 0;
  int n = 0;
  // Asked for directories, Find returns normal files too, so the kind is filtered here: at a
  // drive's root, two files and one directory give 1 with "sub" and 2 without.
  for (const DosEntry& e : found) {
    if (e.is_dir == dirs) ++n;
  }
  return n;
}

std::vector<DirEntryInfo> ADIR(const DosFs& fs, std::string_view pattern, bool with_attributes) {
  std::vector<DosEntry> found;
  std::vector<DirEntryInfo> out;
  if (fs.Find(pattern, with_attributes, &found) != 0) return out;
  out.reserve(found.size());
  for (DosEntry& e : found) {
    out.push_back(DirEntryInfo{std::move(e.name), e.size, e.mtime, e.is_dir ? "D" : "",
                               std::move(e.host_path)});
  }
  return out;
}

bool ISFILESPEC(std::string_view text) {
  if (text.empty()) return false;
  static constexpr std::string_view kForbidden = "\"/[]|<>+=;,";
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 33) return false;
    if (kForbidden.find(static_cast<char>(c)) != std::string_view::npos) return false;
    if (c == '.') {
      // Bytes left after this full stop: "A.TXT" gives 5 - 1 - 1 = 3 and passes, "A.B.CD" gives 4
      // at its first stop and fails, "NAME." gives 0 and fails.
      size_t after = text.size() - i - 1;
      if (after < 1 || after > 3) return false;
    }
  }
  return true;
}

bool ISCOMMIT() { return true; }

}  // namespace twin
