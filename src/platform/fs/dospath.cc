/*
 * Maps DOS paths to host paths and back, and searches host directories by DOS patterns. The
 * constructor fills the drive table from the setting and the working directory; after that a path
 * goes through Split, which works on text alone, and then Resolve, which looks up one component
 * after another on the host with Lookup. ChangeDir and Find build on Resolve. The current
 * directories and the list of chosen names are shared state: both change how later paths resolve.
 */
#include "platform/fs/dospath.h"

#include "platform/core/cp437.h"

namespace twin {
namespace {

// Folds ASCII letters only. Code page 437 letters above 127 stay as they are, so accented letters
// that differ in case do not match each other.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// Whether the stats of host paths a and b are of one file or directory: by
// device and inode where the host tells them, else by the paths themselves.
bool SameIdentity(const HostStat& sa, const HostStat& sb, const std::string& a,
                  const std::string& b) {
  // An inode of 0 on either side counts as unknown, and then only equal path text makes the two
  // the same.
  if (sa.inode != 0 && sb.inode != 0) return sa.device == sb.device && sa.inode == sb.inode;
  return a == b;
}

bool HasControlByte(std::string_view s) {
  for (char c : s) {
    // The cast matters where char is signed: without it bytes from 128 up would be negative and
    // pass for control bytes.
    if (static_cast<unsigned char>(c) < 32) return true;
  }
  return false;
}

// Splits a host path into its components; ".." and "." applied lexically.
std::vector<std::string> HostComponents(std::string_view path) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view c = path.substr(i, j - i);
    if (c == "..") {
      // At the root ".." has nothing to remove and is dropped: "/srv/../mnt//data/" gives "mnt",
      // "data", and "/.." gives no component.
      if (!out.empty()) out.pop_back();
    } else if (!c.empty() && c != ".") {
      out.emplace_back(c);
    }
    i = j + 1;
  }
  return out;
}

// One part (name or extension) of a DOS pattern against the same part of a
// name: "*" matches the rest, "?" one character or the end.
bool MatchPart(std::string_view p, std::string_view s) {
  size_t j = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    if (p[i] == '*') return true;
    if (p[i] == '?') {
      if (j < s.size()) ++j;
      continue;
    }
    if (j >= s.size() || Upper(p[i]) != Upper(s[j])) return false;
    ++j;
  }
  return j == s.size();
}

void SplitName(std::string_view name, std::string_view* base, std::string_view* ext) {
  // These two are names as a whole. Cut at the last full stop, ".." would get "." as its base and
  // an empty extension.
  if (name == "." || name == "..") {
    *base = name;
    *ext = {};
    return;
  }
  // The last full stop divides: "A.B.C" has base "A.B" and extension "C".
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    *base = name;
    *ext = {};
  } else {
    *base = name.substr(0, dot);
    *ext = name.substr(dot + 1);
  }
}

// "NAME." is "NAME" under DOS.
std::string DropTrailingDot(std::string name) {
  // Takes off one full stop at most, and leaves names made only of full stops alone, so ".." keeps
  // its meaning. "*." becomes "*", which still matches just names without an extension.
  if (name.size() > 1 && name.back() == '.' && name.find_first_not_of('.') != std::string::npos) {
    name.pop_back();
  }
  return name;
}

}  // namespace

int DosErrorOf(const Status& status) {
  if (status.ok()) return dos_error::kNone;
  switch (status.host_error()) {
    case HostError::kNotFound:
      return dos_error::kFileNotFound;
    case HostError::kPathNotFound:
      return dos_error::kPathNotFound;
    case HostError::kTooManyOpen:
      return dos_error::kTooManyOpenFiles;
    case HostError::kAccessDenied:
    case HostError::kIsDirectory:
      return dos_error::kAccessDenied;
    case HostError::kBadHandle:
      return dos_error::kInvalidHandle;
    case HostError::kNoMemory:
      return dos_error::kNotEnoughMemory;
    case HostError::kReadOnlyDisk:
      return dos_error::kWriteProtect;
    case HostError::kNotReady:
      return dos_error::kDriveNotReady;
    case HostError::kNoSpace:
    case HostError::kIo:
    case HostError::kBrokenPipe:
      return dos_error::kWriteFault;
    case HostError::kBusy:
      return dos_error::kSharingViolation;
    case HostError::kHeld:
    case HostError::kNoLock:
      return dos_error::kLockViolation;
    case HostError::kExists:
      return dos_error::kFileExists;
    case HostError::kNone:
    case HostError::kShort:
    case HostError::kUnsupported:
    case HostError::kOther:
      break;
  }
  return dos_error::kGeneralFailure;
}

bool HasWildcards(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

bool DosWildMatch(std::string_view pattern, std::string_view name) {
  std::string_view pbase, pext, nbase, next;
  // A missing extension is an empty part, and an empty pattern part matches only an empty name
  // part. So "*" refuses "A.DBF", while "*.*" accepts "README".
  SplitName(pattern, &pbase, &pext);
  SplitName(name, &nbase, &next);
  return MatchPart(pbase, nbase) && MatchPart(pext, next);
}

DosFs::DosFs(Host* host) : host_(host) {
  // GCC 12 at -O3 reports a false overlap inside std::string for a
  // one-letter literal assigned (GCC bug 105329), so a char is assigned.
  drives_['C' - 'A'].root = '/';
  if (std::optional<std::string> setting = host_->GetEnv("TWIN_DRIVES")) {
    std::string_view s = *setting;
    size_t i = 0;
    // The bound includes s.size() so that an empty last entry is still visited and skipped; the
    // loop ends because i becomes s.size() + 1 after the last piece.
    while (i <= s.size()) {
      size_t j = s.find(';', i);
      if (j == std::string_view::npos) j = s.size();
      std::string_view entry = s.substr(i, j - i);
      i = j + 1;
      while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
      while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
      if (entry.empty()) continue;
      size_t eq = entry.find('=');
      std::string_view letter = eq == std::string_view::npos ? entry : entry.substr(0, eq);
      while (!letter.empty() && letter.back() == ' ') letter.remove_suffix(1);
      if (eq == std::string_view::npos || letter.size() != 1 || !IsLetter(letter[0])) {
        problems_.push_back("TWIN_DRIVES: \"" + std::string(entry) + "\" is not LETTER=DIRECTORY");
        continue;
      }
      std::string_view dir = entry.substr(eq + 1);
      while (!dir.empty() && dir.front() == ' ') dir.remove_prefix(1);
      if (dir.empty() || dir.front() != '/') {
        problems_.push_back("TWIN_DRIVES: \"" + std::string(entry) +
                            "\" needs an absolute host directory");
        continue;
      }
      std::string root;
      // Rebuilding from components drops doubled and trailing slashes: "/mnt/data/" is stored as
      // "/mnt/data". A mapping of "/" has no components, so the next line restores it, since an
      // empty root would mean an unmapped drive.
      for (const std::string& c : HostComponents(dir)) root += "/" + c;
      if (root.empty()) root = "/";
      // A later entry for the same letter replaces an earlier one, and an entry for C replaces the
      // default root.
      drives_[Upper(letter[0]) - 'A'].root = root;
    }
  }

  // The start directory: the working directory on the drive of the longest
  // mapping that holds it.
  std::vector<std::string> work = HostComponents(host_->WorkingDirectory());
  size_t best_len = 0;
  int best = -1;
  for (int d = 0; d < 26; ++d) {
    if (drives_[d].root.empty()) continue;
    std::vector<std::string> root = HostComponents(drives_[d].root);
    if (root.size() > work.size()) continue;
    bool inside = true;
    // Whole components are compared, so "/mnt/data2" is not taken to be inside "/mnt/data".
    for (size_t k = 0; k < root.size() && inside; ++k) inside = root[k] == work[k];
    if (!inside) continue;
    // Strictly longer wins, so of two letters mapped to the same directory the first in the
    // alphabet is used.
    if (best < 0 || root.size() > best_len) {
      best = d;
      best_len = root.size();
    }
  }
  if (best >= 0) {
    current_ = static_cast<char>('A' + best);
    // What lies below the root becomes the current directory: with D=/mnt/data and a working
    // directory of /mnt/data/sales, best_len is 2 and D starts in "sales".
    drives_[best].cwd.assign(work.begin() + static_cast<ptrdiff_t>(best_len), work.end());
  } else {
    current_ = 'C';
  }
}

// Gives null for a byte that is no letter as well as for an unmapped drive, so callers may pass
// unchecked input. The pointer is into drives_ and is not owned by the caller.
const DosFs::Drive* DosFs::DriveOf(char letter) const {
  if (!IsLetter(letter)) return nullptr;
  const Drive& d = drives_[Upper(letter) - 'A'];
  return d.root.empty() ? nullptr : &d;
}

bool DosFs::DriveAccepted(char letter) const { return DriveOf(letter) != nullptr; }

std::string DosFs::DriveRoot(char letter) const {
  const Drive* d = DriveOf(letter);
  return d ? d->root : std::string();
}

bool DosFs::DriveReady(char letter) const {
  const Drive* d = DriveOf(letter);
  if (!d) return false;
  HostStat st;
  // The root is checked on the host at each call, so a directory that disappears after the start
  // is noticed.
  return host_->Stat(d->root, &st).ok() && st.is_dir;
}

bool DosFs::SelectDrive(char letter) {
  if (!DriveAccepted(letter)) return false;
  current_ = Upper(letter);
  return true;
}

std::optional<std::string> DosFs::CurrentDir(char letter) const {
  const Drive* d = DriveOf(letter);
  if (!d) return std::nullopt;
  std::string out;
  for (const std::string& c : d->cwd) {
    if (!out.empty()) out += '\\';
    // cwd holds host spellings, which Lookup needs; they are turned into the program's form only
    // for output.
    out += DosNameOfHost(c);
  }
  return out;
}

std::string DosFs::Join(const std::string& dir, const std::string& name) {
  // The root "/" already ends in the separator; adding another would give "//name", which would
  // not equal the same path built elsewhere.
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Works on the text only and does not ask whether the components exist. On success *drive is an
// accepted drive, which is why Resolve and CaseTwins can use DriveOf(letter) without a null check.
int DosFs::Split(std::string_view dos_path, char* drive, std::vector<std::string>* parts) const {
  parts->clear();
  std::string path(dos_path);
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  if (HasControlByte(path)) return dos_error::kPathNotFound;
  std::string_view rest = path;
  char letter = current_;
  if (rest.size() >= 2 && rest[1] == ':') {
    if (!IsLetter(rest[0])) return dos_error::kInvalidDrive;
    letter = Upper(rest[0]);
    rest.remove_prefix(2);
  }
  const Drive* d = DriveOf(letter);
  if (!d) return dos_error::kInvalidDrive;
  *drive = letter;
  // A relative path starts from the drive's own current directory: with C: in SALES\2024,
  // "C:..\OLD" starts as SALES, 2024 and ends as SALES, OLD.
  if (rest.empty() || rest.front() != '\\') *parts = d->cwd;
  size_t i = 0;
  while (i < rest.size()) {
    size_t j = rest.find('\\', i);
    if (j == std::string_view::npos) j = rest.size();
    std::string_view c = rest.substr(i, j - i);
    i = j + 1;
    // Empty pieces come from the leading backslash and from doubled or trailing ones, so
    // "\SALES\\2024\" is the same as "\SALES\2024".
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      if (!parts->empty()) parts->pop_back();
      continue;
    }
    parts->push_back(DropTrailingDot(std::string(c)));
  }
  return 0;
}

std::string DosNameOfHost(std::string_view host_name) {
  bool plain = true;
  for (char c : host_name) plain = plain && static_cast<unsigned char>(c) < 0x80;
  if (plain) return std::string(host_name);
  std::string out;
  size_t pos = 0;
  while (pos < host_name.size()) {
    char32_t ch = 0;
    // Bytes that are not UTF-8 are taken as code page 437 already.
    if (!DecodeUtf8(host_name, &pos, &ch)) return std::string(host_name);
    const int code = UnicodeToCp437(ch);
    // Codes below 0x20 also become "?", because Split refuses a path that holds control bytes and
    // the name could not be given back.
    out.push_back(code >= 0x20 ? static_cast<char>(code) : '?');
  }
  return out;
}

// Tries three matches in order: the exact spelling, the first entry equal but for ASCII case, then
// the entry whose code page 437 form equals the name. The exact test comes first so that "a.dbf"
// is not answered with "A.DBF" when both exist.
std::optional<std::string> DosFs::Lookup(const std::string& dir, const std::string& name) const {
  HostStat st;
  if (host_->Stat(Join(dir, name), &st).ok() && st.exists) return name;
  std::vector<HostDirEntry> entries;
  if (!host_->ListNames(dir, &entries).ok()) return std::nullopt;
  for (const HostDirEntry& e : entries) {
    if (EqualNoCase(e.name, name)) return e.name;
  }
  // A name as the program sees it: a host name in UTF-8 shown in code
  // page 437 (typed UTF-8 arrives as code page 437 too). Each host name is
  // turned into that form once.
  std::vector<const HostDirEntry*> same;
  for (const HostDirEntry& e : entries) {
    if (EqualNoCase(DosNameOfHost(e.name), name)) same.push_back(&e);
  }
  if (same.size() == 1) return same[0]->name;
  // Among names that look the same, the one last chosen from a list comes
  // first. Nothing chosen: a name that several host names share is no
  // answer, so a name saved in an earlier run can never open the other
  // table of the two.
  for (auto kept = chosen_.rbegin(); kept != chosen_.rend(); ++kept) {
    // The search runs from the newest choice back, so the latest choice that is among the
    // candidates wins. Paths are compared as text, so a choice must be spelled as Join builds it.
    for (const HostDirEntry* e : same) {
      if (Join(dir, e->name) == *kept) return e->name;
    }
  }
  return std::nullopt;
}

// Walks down from the drive's root, replacing each component with its host spelling. With C: at
// "/", "c:\sales\new.dbf" and a host directory "Sales" give "/Sales/new.dbf"; if that file is
// missing the result is still 0 and stat.exists is false. After an error only the drive may be set
// in *out.
int DosFs::Resolve(std::string_view dos_path, DosResolved* out) const {
  *out = DosResolved{};
  if (dos_path.empty()) return dos_error::kPathNotFound;
  char letter = 0;
  std::vector<std::string> parts;
  int r = Split(dos_path, &letter, &parts);
  if (r != 0) return r;
  out->drive = letter;
  std::string host = DriveOf(letter)->root;
  HostStat root;
  if (!host_->Stat(host, &root).ok() || !root.is_dir) return dos_error::kDriveNotReady;
  for (size_t k = 0; k < parts.size(); ++k) {
    bool last = k + 1 == parts.size();
    std::optional<std::string> found;
    // A "?" may stand for a character of a host name that code page 437
    // lacks: such a name is the entry it was listed for, not a pattern.
    found = Lookup(host, parts[k]);
    if (!found && HasWildcards(parts[k])) {
      // A pattern is accepted only as the last component; wildcards in a directory name that
      // matched no entry make the path invalid.
      if (!last) return dos_error::kPathNotFound;
      out->wild = true;
      host = Join(host, parts[k]);
      break;
    }
    if (!found) {
      if (!last) return dos_error::kPathNotFound;
      host = Join(host, parts[k]);
      break;
    }
    parts[k] = *found;
    host = Join(host, *found);
    if (!last) {
      HostStat st;
      // A component with more to follow must be a directory, so a normal file in the middle of a
      // path gives path not found.
      if (!host_->Stat(host, &st).ok() || !st.is_dir) return dos_error::kPathNotFound;
    }
  }
  out->parts = std::move(parts);
  out->host_path = host;
  // The stat is cleared after a failure so that callers do not read half-filled values. A pattern
  // names no single entry and is not asked for.
  if (!out->wild && !host_->Stat(host, &out->stat).ok()) out->stat = HostStat{};
  return 0;
}

std::vector<std::string> DosFs::CaseTwins(std::string_view dos_path) const {
  if (dos_path.empty()) return {};
  char letter = 0;
  std::vector<std::string> parts;
  if (Split(dos_path, &letter, &parts) != 0) return {};
  std::string host = DriveOf(letter)->root;
  for (const std::string& part : parts) {
    std::vector<HostDirEntry> entries;
    if (!host_->ListNames(host, &entries).ok()) return {};
    std::vector<std::string> same;
    for (const HostDirEntry& e : entries) {
      if (EqualNoCase(e.name, part)) same.push_back(Join(host, e.name));
    }
    // This test comes before Lookup because Lookup would quietly settle on one entry, even when
    // "A.DBF" and "a.dbf" are both there.
    if (same.size() >= 2) return same;
    std::optional<std::string> found = Lookup(host, part);
    if (!found) return {};
    host = Join(host, *found);
  }
  return {};
}

std::string DosFs::HostPath(std::string_view dos_path, int* error) const {
  DosResolved r;
  int e = Resolve(dos_path, &r);
  if (error) *error = e;
  return e == 0 ? r.host_path : std::string();
}

// Goes by the text of the path and follows no links. With D=/mnt/data, "/mnt/data/sales/x.dbf"
// gives "D:\sales\x.dbf", and the mapped directory itself gives "D:\".
std::optional<std::string> DosFs::DosPathOfHost(std::string_view host_path) const {
  if (host_path.empty() || host_path.front() != '/') return std::nullopt;
  std::vector<std::string> path = HostComponents(host_path);
  int best = -1;
  size_t best_len = 0;
  for (int d = 0; d < 26; ++d) {
    if (drives_[d].root.empty()) continue;
    std::vector<std::string> root = HostComponents(drives_[d].root);
    if (root.size() > path.size()) continue;
    bool inside = true;
    for (size_t k = 0; k < root.size() && inside; ++k) inside = root[k] == path[k];
    if (inside && (best < 0 || root.size() > best_len)) {
      best = d;
      best_len = root.size();
    }
  }
  if (best < 0) return std::nullopt;
  std::string out(1, static_cast<char>('A' + best));
  out += ":\\";
  for (size_t k = best_len; k < path.size(); ++k) {
    if (k > best_len) out += '\\';
    out += DosNameOfHost(path[k]);
  }
  return out;
}

int DosFs::ChangeDir(std::string_view dos_path) {
  DosResolved r;
  int e = Resolve(dos_path, &r);
  if (e != 0) return e;
  if (r.wild || !r.stat.exists || !r.stat.is_dir) return dos_error::kPathNotFound;
  // Written only after all checks have passed, so a failed change leaves the old directory in
  // place. parts is in host spelling, as cwd requires.
  drives_[r.drive - 'A'].cwd = r.parts;
  return 0;
}

// Splits the pattern at the last backslash, resolves the directory part and matches the name part
// against its entries. The output is only meaningful when the result is 0: a listing that fails
// late can leave "." and ".." in it.
int DosFs::Find(std::string_view pattern, bool with_dirs, std::vector<DosEntry>* out) const {
  out->clear();
  std::string p(pattern.empty() ? std::string_view("*.*") : pattern);
  for (char& c : p) {
    if (c == '/') c = '\\';
  }
  size_t cut = p.find_last_of('\\');
  std::string dir_part, name_part;
  if (cut != std::string::npos) {
    // The backslash stays with the directory, so "\*.DBF" searches the root rather than the
    // current directory.
    dir_part = p.substr(0, cut + 1);
    name_part = p.substr(cut + 1);
  } else if (p.size() >= 2 && p[1] == ':') {
    dir_part = p.substr(0, 2);
    name_part = p.substr(2);
  } else {
    name_part = p;
  }
  if (HasControlByte(p)) return dos_error::kPathNotFound;
  // The directory: "D:" stands for D's current directory, "" for the current one.
  std::string dir_path = dir_part.empty() ? std::string(".") : dir_part;
  if (dir_path.size() == 2 && dir_path[1] == ':') dir_path += '.';
  DosResolved dir;
  int e = Resolve(dir_path, &dir);
  if (e != 0) return e;
  if (dir.wild || !dir.stat.exists || !dir.stat.is_dir) return dos_error::kPathNotFound;
  // A pattern that ends in a backslash names a directory but no entry, so an existing directory
  // gives success with nothing found.
  if (name_part.empty()) return 0;
  name_part = DropTrailingDot(name_part);

  // No components means the drive's root, which has no "." and ".." entries.
  if (with_dirs && !dir.parts.empty()) {
    for (const char* own : {".", ".."}) {
      if (DosWildMatch(name_part, own)) out->push_back(DosEntry{own, true, 0, 0, {}});
    }
  }
  std::vector<HostDirEntry> entries;
  Status r = host_->ListDir(dir.host_path, &entries);
  if (!r.ok()) return DosErrorOf(r);
  for (const HostDirEntry& h : entries) {
    if (h.name.empty() || h.name.front() == '.') continue;
    // Split would cut such a name at its backslash or refuse its control byte, so the program
    // could never open what it was shown.
    if (h.name.find('\\') != std::string::npos || HasControlByte(h.name)) continue;
    // Entries that are neither directories nor regular files, such as devices, are left out in
    // both modes.
    if (h.is_dir ? !with_dirs : !h.is_regular) continue;
    const std::string shown = DosNameOfHost(h.name);
    if (!DosWildMatch(name_part, shown)) continue;
    // The host path is built from the raw name, because the shown name may hold "?" in place of
    // lost characters.
    out->push_back(DosEntry{shown, h.is_dir, h.size, h.mtime, Join(dir.host_path, h.name)});
  }
  return 0;
}

void DosFs::KeepChosen(const std::string& host_path) {
  // Removing the path first keeps it in the list once and moves it to the end, where Lookup
  // begins.
  std::erase(chosen_, host_path);
  chosen_.push_back(host_path);
}

int64_t DosFs::FreeSpace(char letter) const {
  const Drive* d = DriveOf(letter);
  if (!d) return -1;
  int64_t free = 0;
  return host_->FreeSpace(d->root, &free).ok() ? free : -1;
}

// Purely textual: "/a/b" gives "/a", "/a" gives "/", and "a" gives ".".
std::string HostParent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool SameHostFile(Host& host, const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  HostStat sa, sb;
  const bool has_a = host.Stat(a, &sa).ok() && sa.exists;
  const bool has_b = host.Stat(b, &sb).ok() && sb.exists;
  if (has_a != has_b) return false;
  if (has_a) return SameIdentity(sa, sb, a, b);
  const size_t slash_a = a.find_last_of('/');
  const size_t slash_b = b.find_last_of('/');
  const std::string name_a = slash_a == std::string::npos ? a : a.substr(slash_a + 1);
  const std::string name_b = slash_b == std::string::npos ? b : b.substr(slash_b + 1);
  // Names are compared byte for byte, since no host entry exists to settle the case. A path that
  // ends in "/" has an empty name and matches nothing here.
  if (name_a != name_b || name_a.empty()) return false;
  const std::string dir_a = HostParent(a), dir_b = HostParent(b);
  HostStat da, db;
  // When a parent directory cannot be found either, there is no identity to compare and equal text
  // has to decide.
  if (!host.Stat(dir_a, &da).ok() || !host.Stat(dir_b, &db).ok() || !da.exists || !db.exists)
    return dir_a == dir_b;
  return SameIdentity(da, db, dir_a, dir_b);
}

}  // namespace twin
