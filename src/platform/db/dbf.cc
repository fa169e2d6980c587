/*
 * Reads and writes dBase III tables and their memo files through the host's file functions.
 * Opening parses the header into field descriptors and record offsets; afterwards one record at a
 * time is current, held as raw bytes in a buffer. Field reads decode that buffer and field writes
 * alter it and set a dirty flag, so a change reaches the file only when the table moves, appends,
 * packs, flushes or closes. Memo texts are the exception and go to their file at once. Unshared
 * tables read through a small cache that the writing methods keep in step, while shared ones read
 * from the file each time.
 */
#include "platform/db/dbf.h"

#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/date.h"
#include "platform/core/trim.h"

namespace twin {
namespace {

constexpr int kPreambleSize = 32;
constexpr int kDescriptorSize = 32;
constexpr char kHeaderEnd = 0x0D;
constexpr char kFileEnd = 0x1A;
constexpr int kMemoBlock = 512;
// Bytes fetched by one read-ahead in ReadRecordBytes. With records of 100 bytes a block holds
// 65536 / 100 = 655 of them.
constexpr size_t kCacheBytes = 64 * 1024;
// The largest memo we read; a memo without its end mark stops here.
constexpr size_t kMaxMemoBytes = 16 * 1024 * 1024;

// The low byte comes first in the file whatever the machine's own order: bytes 0x2C 0x01 give 300.
// The step through uint8_t matters because char may be signed, and a byte of 0x80 or more would
// otherwise spread ones into the high bits.
uint16_t Get16(const char* p) {
  return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8));
}
uint32_t Get32(const char* p) {
  return static_cast<uint32_t>(static_cast<uint8_t>(p[0])) |
         (static_cast<uint32_t>(static_cast<uint8_t>(p[1])) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(p[2])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(p[3])) << 24);
}
void Put16(char* p, uint16_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>(v >> 8);
}
// Written byte by byte for the same reason as the reading: the file's order is low byte first and
// the target need not be aligned.
void Put32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Changes ASCII letters only and ignores the locale, so code page bytes above 127 compare as they
// stand.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// A number stored in an N field; blanks or anything unreadable give 0.
double ParseNumber(std::string_view raw) {
  // Both kinds of padding go, so a field filled with NUL bytes counts as empty just as a blank one
  // does.
  std::string_view t = TrimBlanks(raw, TrimEnds::kBoth, kBlankOrNul);
  if (t.empty()) return 0.0;
  // The common form, digits with an optional sign and point, read directly:
  // an exact integer divided by an exact power of ten rounds as strtod does.
  {
    // The table ends at 1e22 because that is the last power of ten a double holds exactly. The
    // digit limit of 15 below keeps the integer exact as well, and one division of two exact
    // values is rounded only once.
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    size_t i = 0;
    bool negative = false;
    if (t[0] == '-' || t[0] == '+') {
      negative = t[0] == '-';
      ++i;
    }
    // Worked through for "-12.50": the digits build 1250 with fraction at 2, the division gives
    // 1250 / 100 = 12.5, and the sign makes it -12.5.
    uint64_t mantissa = 0;
    // A fraction of -1 means no point has been seen yet. From the point on it counts the digits
    // behind it, which is also how a second point is noticed and sent to the slow way.
    int digits = 0, fraction = -1;
    bool plain = true;
    for (; i < t.size(); ++i) {
      char c = t[i];
      if (c >= '0' && c <= '9') {
        mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
        // Leading zeros count as digits too. The sixteenth digit ends the loop with digits at 16,
        // so the test after the loop fails and strtod takes over.
        if (++digits > 15) break;
        if (fraction >= 0) ++fraction;
      } else if (c == '.' && fraction < 0) {
        fraction = 0;
      } else {
        plain = false;
        break;
      }
    }
    if (plain && digits <= 15 && i == t.size()) {
      // A lone sign or point has no digits and counts as zero.
      if (digits == 0) return 0.0;
      double v = static_cast<double>(mantissa) / kPow10[fraction > 0 ? fraction : 0];
      return negative ? -v : v;
    }
  }
  char small[64];
  std::string big;
  const char* text;
  // The view is not terminated and strtod needs a terminated text, so it is copied: to the stack
  // when it fits with its NUL, otherwise to a string.
  if (t.size() < sizeof(small)) {
    std::memcpy(small, t.data(), t.size());
    small[t.size()] = '\0';
    text = small;
  } else {
    big.assign(t);
    text = big.c_str();
  }
  // Only plain decimal notation, as the format writes numbers.
  for (const char* p = text; *p; ++p) {
    char c = *p;
    // Without this filter strtod would also take forms such as "0x1F", "inf" and "nan". An
    // exponent is let through, so "1E3" reads as 1000, while a blank between digits makes the
    // whole field 0.
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) {
      return 0.0;
    }
  }
  char* end = nullptr;
  double v = std::strtod(text, &end);
  // No usable start, or a value too large for a double, gives 0. Characters left over after a
  // valid start are ignored: "12-3" reads as 12.
  if (end == text || !std::isfinite(v)) return 0.0;
  return v;
}

// Everything else is false, including the blank of a field that was never filled in.
bool LogicalTrue(char c) { return c == 'T' || c == 't' || c == 'Y' || c == 'y'; }

// Without a clock the date is 1 January 1980, so the header still gets a valid month and day.
CivilDate Today(Clock* clock) {
  CivilDate d{1980, 1, 1};
  if (clock) {
    LocalTime t = clock->Now();
    d.year = t.year;
    d.month = t.month;
    d.day = t.day;
  }
  return d;
}

// The table layer's failure for a host's refusal (a short transfer too).
Status Io(const std::string& path, const char* what, const Status& r) {
  // The result carries the words of the host but not its HostError or number. A caller that treats
  // one kind of refusal differently must test the host's result before it comes here, as
  // LockResult does with kHeld.
  return Status::Error(StatusCode::kIoError,
                       std::string("Cannot ") + what + " " + path + ": " + r.message());
}

}  // namespace

// For a positive width the text has exactly that many characters, which PutField relies on when it
// copies the whole field length from it. A number that does not fit becomes asterisks: 1234.5 with
// width 5 and 2 decimals needs 7 characters and gives "*****".
std::string FormatNumberField(double n, int width, int decimals) {
  if (width <= 0) return std::string();
  if (decimals < 0) decimals = 0;
  // Keeps room for a digit and the point: width 5 with 4 decimals is cut to 3. In a field of one
  // or two characters no decimals remain.
  if (decimals > 0 && decimals > width - 2) decimals = std::max(0, width - 2);
  if (!std::isfinite(n)) return std::string(static_cast<size_t>(width), '*');
  char buf[400];
  int len = std::snprintf(buf, sizeof(buf), "%*.*f", width, decimals, n);
  if (len < 0 || len > width) return std::string(static_cast<size_t>(width), '*');
  // A rounded zero prints as "-0.00"; the format writes it without a sign.
  std::string s(buf, static_cast<size_t>(len));
  // With width 6 and 2 decimals, -0.004 prints as " -0.00". It has a minus but no digit from 1 to
  // 9, so the sign becomes a blank and the width stays the same.
  size_t minus = s.find('-');
  if (minus != std::string::npos && s.find_first_of("123456789") == std::string::npos)
    s[minus] = ' ';
  return s;
}

// The memo's extension follows the case of the table's: "CUST.DBF" gives "CUST.DBT", and one small
// letter in the extension is enough for ".dbt". A path without an extension gets ".DBT" added.
std::string MemoPathFor(const std::string& table_path) {
  size_t slash = table_path.find_last_of('/');
  size_t dot = table_path.find_last_of('.');
  // A dot counts only in the last part of the path, so the one in "my.dir/CUST" does not start an
  // extension.
  std::string base = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                         ? table_path.substr(0, dot)
                         : table_path;
  bool lower = false;
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    for (size_t i = dot + 1; i < table_path.size(); ++i) {
      if (table_path[i] >= 'a' && table_path[i] <= 'z') lower = true;
    }
  }
  return base + (lower ? ".dbt" : ".DBT");
}

// Closing here writes a changed record that is still in the buffer. A caller that must know
// whether that write worked has to call Close itself.
DbfTable::~DbfTable() {
  if (fd_ >= 0) IgnoreError(Close(), "a table that goes has nobody left to tell");
}

Status DbfTable::IoError(const char* what, const Status& r) const { return Io(path_, what, r); }

// Wider than what can be opened: ParseHeader takes only 0x03 and 0x83, and uses this list to tell
// a table of another dBase version from a file that is no table.
bool IsDbaseVersionByte(uint8_t version) {
  // dBase III, then the other members of the dBase family of tables.
  static constexpr uint8_t kVersions[] = {0x03, 0x83, 0x02, 0x04, 0x05, 0x30, 0x31, 0x32, 0x43,
                                          0x63, 0x7B, 0x8B, 0x8E, 0xB3, 0xCB, 0xE5, 0xF5, 0xFB};
  return std::find(std::begin(kVersions), std::end(kVersions), version) != std::end(kVersions);
}

// A quick look at the preamble alone, without the field list, so a yes does not promise that Open
// will succeed. The least size of 33 is the preamble of 32 bytes and the mark that ends the
// header.
bool HoldsDbaseTable(Host& host, const std::string& path) {
  HostStat st;
  if (!host.Stat(path, &st).ok() || !st.is_regular || st.size < 33) return false;
  int fd = -1;
  if (!host.Open(path, O_RDONLY, &fd).ok()) return false;
  unsigned char h[32];
  // The result is kept and tested only after the close, so that a failed read does not leave the
  // descriptor open.
  const Status read = ReadExactAt(host, fd, h, sizeof h, 0);
  IgnoreError(host.Close(fd), "a file only read has nothing to lose");
  if (!read.ok()) return false;
  if (!IsDbaseVersionByte(h[0])) return false;
  const int header = h[8] | (h[9] << 8);
  const int record = h[10] | (h[11] << 8);
  // A valid date of last update, or none at all (three NUL bytes, as some
  // writers leave it): a table either way, as the table layer opens both,
  // while a text file has neither.
  const bool no_date = h[1] == 0 && h[2] == 0 && h[3] == 0;
  const bool date = no_date || (h[2] >= 1 && h[2] <= 12 && h[3] >= 1 && h[3] <= 31);
  // The header must end inside the file, and a record has at least its deletion flag.
  return date && header >= 33 && record >= 1 && header <= st.size;
}

// The memo's own bytes are not examined. The name and a table beside it decide, so a .DBT file
// standing alone is not taken for a memo.
bool HoldsDbaseMemo(Host& host, const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  if (!EqualNoCase(std::string_view(path).substr(dot + 1), "DBT")) return false;
  HostStat st;
  if (!host.Stat(path, &st).ok() || !st.is_regular) return false;
  // The table beside it, in either case of its extension (the memo file
  // follows the table's).
  const std::string base = path.substr(0, dot);
  return HoldsDbaseTable(host, base + ".DBF") || HoldsDbaseTable(host, base + ".dbf");
}

// Expects the header bytes from the start of the file, as Open reads them, so that positions in
// the text equal offsets in the file. It fills members as it goes and may fail half way; Open then
// drops the whole object.
Status DbfTable::ParseHeader(const std::string& header, int64_t file_size) {
  const char* h = header.data();
  uint8_t version = static_cast<uint8_t>(h[0]);
  if (version != 0x03 && version != 0x83) {
    if (!IsDbaseVersionByte(version)) {
      return Status::Error(StatusCode::kNotTable, path_ + " is not a dBase III table");
    }
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", version);
    return Status::Error(StatusCode::kNotTable, path_ + " is a table of another dBase version (" +
                                                    byte + "), not dBase III");
  }
  version_ = version;
  std::memcpy(date_, h + 1, 3);
  language_driver_ = static_cast<uint8_t>(h[29]);
  // The header's own count is not used as it is; it is limited by the file's size at the end.
  uint32_t count = Get32(h + 4);
  header_length_ = Get16(h + 8);
  record_length_ = Get16(h + 10);
  // These tests come before the lengths are used: the record length is a divisor below, and the
  // header length bounds the walk over the descriptors.
  if (header_length_ < kPreambleSize + 1 || record_length_ < 1) {
    return Status::Error(StatusCode::kNotTable,
                         path_ + " is damaged: its header gives impossible lengths");
  }
  // Once this has passed, the text from Open holds the full header, so a position below
  // header_length_ can be read without going past its end.
  if (file_size < header_length_) {
    return Status::Error(StatusCode::kNotTable, path_ + " is damaged: its header is cut short");
  }
  // Field descriptors from byte 32 until the 0x0D mark, all inside the header.
  fields_.clear();
  int pos = kPreambleSize;
  // Field offsets start at 1 because byte 0 of a record is its deletion flag.
  int offset = 1;
  for (;;) {
    // Must stand before the look at h[pos]: a list without its end mark would otherwise lead the
    // loop out of the header.
    if (pos >= header_length_) {
      return Status::Error(StatusCode::kNotTable,
                           path_ + " is damaged: its field list runs past the header");
    }
    if (h[pos] == kHeaderEnd) break;
    if (pos + kDescriptorSize > header_length_) {
      return Status::Error(StatusCode::kNotTable,
                           path_ + " is damaged: its field list runs past the header");
    }
    const char* d = h + pos;
    DbfField f;
    size_t n = 0;
    while (n < 11 && d[n] != '\0') ++n;
    // At most 10 characters are kept of the 11-byte name area, also when that area has no NUL in
    // it.
    f.name.assign(d, std::min<size_t>(n, 10));
    f.stored_type = Upper(d[11]);
    // F fields behave as N everywhere else. The letter found in the file is kept apart in
    // stored_type.
    f.type = f.stored_type == 'F' ? 'N' : f.stored_type;
    f.length = static_cast<uint8_t>(d[16]);
    f.decimals = static_cast<uint8_t>(d[17]);
    if (f.type == 'C') {
      // A text field wider than 254 keeps the high byte of its length here;
      // taken so only when the wider field fits the record.
      if (f.decimals > 0 && offset + f.length + f.decimals * 256 <= record_length_) {
        // A length byte of 44 with 1 in the decimals byte gives 44 + 256 = 300. Create splits wide
        // text fields the opposite way.
        f.length += f.decimals * 256;
      }
      f.decimals = 0;
    } else if (f.type != 'N') {
      f.decimals = 0;
    }
    f.offset = offset;
    offset += f.length;
    // Only too long a sum is an error. Fields that fill less than the record are accepted, and the
    // bytes behind them are carried along unread.
    if (offset > record_length_) {
      return Status::Error(StatusCode::kNotTable,
                           path_ + " is damaged: its fields do not fit its record length");
    }
    // The fields decide whether a memo file is wanted, not the version byte.
    if (f.type == 'M') has_memo_fields_ = true;
    fields_.push_back(std::move(f));
    pos += kDescriptorSize;
    if (fields_.size() > 4096) {
      return Status::Error(StatusCode::kNotTable, path_ + " is damaged: too many fields");
    }
  }
  if (fields_.empty()) {
    return Status::Error(StatusCode::kNotTable, path_ + " has no fields");
  }
  // Only the records that are really in the file are read.
  int64_t there = (file_size - header_length_) / record_length_;
  // With a header that claims 100 records and a file that holds 97 and a half, the count becomes
  // 97. Record numbers up to count_ thus lay whole in the file at this moment.
  count_ = static_cast<uint32_t>(std::min<int64_t>(count, there));
  return Status::Ok();
}

// On failure the output pointer stays null. No lock is taken here; that is the caller's step,
// through LockOpen and the record locks.
Status DbfTable::Open(const DbEnv& env, const std::string& path, const DbfOpenOptions& options,
                      std::unique_ptr<DbfTable>* out) {
  out->reset();
  std::unique_ptr<DbfTable> t(new DbfTable());
  t->env_ = env;
  t->path_ = path;
  t->access_ = options.access;
  t->shared_ = options.shared;
  Host* host = env.host;
  HostStat st;
  if (!host->Stat(path, &st).ok() || !st.exists) {
    return Status::Error(StatusCode::kNotFound, path + " does not exist");
  }
  if (!st.is_regular) return Status::Error(StatusCode::kNotTable, path + " is not a file");
  int flags = options.access == DbfAccess::kReadOnly ? O_RDONLY : O_RDWR;
  int fd = -1;
  const Status opened = host->Open(path, flags, &fd);
  // Both refusals that concern permission become kReadOnly, so a caller can tell them from a
  // damaged or absent file. They are tested first because the general case below would report them
  // as kIoError.
  if (opened.host_error() == HostError::kReadOnlyDisk)
    return Status::Error(StatusCode::kReadOnly, path + " is read-only");
  if (opened.host_error() == HostError::kAccessDenied) {
    return Status::Error(
        StatusCode::kReadOnly,
        path + (flags == O_RDWR ? " cannot be opened for writing: permission denied"
                                : " cannot be read: permission denied"));
  }
  if (!opened.ok()) {
    return Status::Error(
        opened.host_error() == HostError::kNotFound ? StatusCode::kNotFound : StatusCode::kIoError,
        "Cannot open " + path + ": " + opened.message());
  }
  // From here on the table owns the descriptor, so each early return below closes it through the
  // destructor.
  t->fd_ = fd;
  int64_t size = 0;
  Status r = host->FileSize(fd, &size);
  if (!r.ok()) return t->IoError("read", r);
  if (size == 0) return Status::Error(StatusCode::kNotTable, path + " is empty");
  if (size < kPreambleSize + 1) {
    return Status::Error(StatusCode::kNotTable, path + " is too short to be a dBase III table");
  }
  char pre[kPreambleSize];
  r = ReadExactAt(*host, fd, pre, kPreambleSize, 0);
  if (!r.ok()) return t->IoError("read", r);
  // The first read learns how long the header says it is, the second fetches that much. The length
  // is held between 33 bytes and the file's size so that the read can succeed; ParseHeader then
  // judges the value as written.
  size_t hlen = Get16(pre + 8);
  if (hlen < kPreambleSize + 1) hlen = kPreambleSize + 1;
  if (static_cast<int64_t>(hlen) > size) hlen = static_cast<size_t>(size);
  std::string header(hlen, '\0');
  r = ReadExactAt(*host, fd, header.data(), hlen, 0);
  if (!r.ok()) return t->IoError("read", r);
  Status s = t->ParseHeader(header, size);
  if (!s.ok()) return s;
  t->buffer_.assign(static_cast<size_t>(t->record_length_), ' ');
  // A record of blanks, deletion flag included, kept as the pattern for the phantom record past
  // the end and for new records.
  t->blank_ = t->buffer_;
  if (t->has_memo_fields_) {
    // A missing memo file does not fail here. The table opens with a warning, and its memo fields
    // read as empty.
    s = t->OpenMemo(false);
    if (!s.ok()) return s;
  }
  *out = std::move(t);
  return Status::Ok();
}

// With create set, a new memo file is made and any old one emptied. Otherwise the file is looked
// for under both spellings of its extension, and not finding it is reported through warning_
// rather than as an error.
Status DbfTable::OpenMemo(bool create) {
  memo_path_ = MemoPathFor(path_);
  Host* host = env_.host;
  if (create) {
    int fd = -1;
    Status r = host->Open(memo_path_, O_RDWR | O_CREAT | O_TRUNC, &fd);
    if (!r.ok()) return Io(memo_path_, "create", r);
    memo_fd_ = fd;
    char block[kMemoBlock];
    std::memset(block, 0, sizeof(block));
    // Block 0 is this header, so the first memo text goes to block 1.
    Put32(block, 1);  // next free block
    block[16] = 0x03;
    r = WriteAtFile(fd, block, sizeof(block), 0);
    if (!r.ok()) return Io(memo_path_, "write", r);
    return Status::Ok();
  }
  int flags = access_ == DbfAccess::kReadOnly ? O_RDONLY : O_RDWR;
  int fd = -1;
  if (!host->Open(memo_path_, flags, &fd).ok()) {
    // The other common spelling of the extension.
    std::string alt = memo_path_;
    // MemoPathFor ends each path with a three-letter extension, so the last three characters can
    // be overwritten in place.
    char* ext = alt.data() + alt.size() - 3;
    bool lower = ext[0] == 'd';
    const char* other = lower ? "DBT" : "dbt";
    std::memcpy(ext, other, 3);
    // The path changes only when the other spelling was opened. Otherwise the warning below names
    // the spelling that follows the table's own.
    if (host->Open(alt, flags, &fd).ok()) memo_path_ = alt;
  }
  if (fd < 0) {
    memo_missing_ = true;
    warning_ =
        "The memo file " + memo_path_ + " of " + path_ + " is missing; memo fields read as empty";
    return Status::Ok();
  }
  memo_fd_ = fd;
  return Status::Ok();
}

// Everything that can be refused from the field list alone is checked before the disk is touched.
// Then the order is: create the file, lock it, empty it, write the header, make the memo file.
Status DbfTable::Create(const DbEnv& env, const std::string& path,
                        const std::vector<DbfFieldSpec>& specs, bool overwrite,
                        std::unique_ptr<DbfTable>* out) {
  out->reset();
  if (specs.empty()) return Status::Error(StatusCode::kInvalid, "A table needs at least one field");
  std::vector<DbfField> fields;
  int offset = 1;
  bool memo = false;
  for (const DbfFieldSpec& spec : specs) {
    DbfField f;
    if (spec.name.empty() || spec.name.size() > 10) {
      return Status::Error(StatusCode::kInvalid, "Bad field name \"" + spec.name + "\"");
    }
    // Names are stored in capitals, and the search for duplicates compares these, so "Name" and
    // "NAME" collide.
    for (char c : spec.name) f.name.push_back(Upper(c));
    for (const DbfField& other : fields) {
      if (other.name == f.name) {
        return Status::Error(StatusCode::kInvalid, "Field " + f.name + " is listed twice");
      }
    }
    f.stored_type = Upper(spec.type);
    f.type = f.stored_type == 'F' ? 'N' : f.stored_type;
    f.length = spec.length;
    f.decimals = 0;
    switch (f.type) {
      case 'C':
        if (f.length < 1 || f.length > 65535) {
          return Status::Error(StatusCode::kInvalid, "Bad width for text field " + f.name);
        }
        break;
      case 'N':
        // Decimals need room for the point and one digit before it: a field of width 5 can have at
        // most 3.
        if (f.length < 1 || f.length > 20 || spec.decimals < 0 ||
            (spec.decimals > 0 && spec.decimals > f.length - 2)) {
          return Status::Error(StatusCode::kInvalid,
                               "Bad width or decimals for numeric field " + f.name);
        }
        f.decimals = spec.decimals;
        break;
      case 'D':
        // Date, logical and memo fields have fixed widths, and whatever length the caller asked
        // for is replaced.
        f.length = 8;
        break;
      case 'L':
        f.length = 1;
        break;
      case 'M':
        f.length = 10;
        memo = true;
        break;
      default:
        return Status::Error(StatusCode::kInvalid,
                             std::string("Field type ") + spec.type + " is not a dBase III type");
    }
    f.offset = offset;
    offset += f.length;
    // The record length is stored in two bytes, which cannot hold more. After the loop offset is
    // that length, since it began at 1 for the deletion flag.
    if (offset > 65535)
      return Status::Error(StatusCode::kInvalid, "The record is longer than 65535 bytes");
    fields.push_back(std::move(f));
  }
  // Three fields give 32 + 3 * 32 + 1 = 129 bytes; the last one is the 0x0D mark.
  int header_length = kPreambleSize + kDescriptorSize * static_cast<int>(fields.size()) + 1;
  if (header_length > 65535) return Status::Error(StatusCode::kInvalid, "Too many fields");

  Host* host = env.host;
  HostStat st;
  // Gives a clear answer before any work is done. A file that appears after this look is caught by
  // O_EXCL in the open below.
  if (!overwrite && host->Stat(path, &st).ok() && st.exists) {
    return Status::Error(StatusCode::kInvalid, path + " already exists");
  }
  std::unique_ptr<DbfTable> t(new DbfTable());
  t->env_ = env;
  t->path_ = path;
  t->access_ = DbfAccess::kReadWrite;
  t->version_ = memo ? 0x83 : 0x03;
  t->fields_ = std::move(fields);
  t->header_length_ = header_length;
  t->record_length_ = offset;
  t->has_memo_fields_ = memo;
  CivilDate today = Today(env.clock);
  // The year is one byte counted from 1900, so 2024 is stored as 124; years outside 1900 to 2155
  // are clamped.
  t->date_[0] = static_cast<uint8_t>(std::clamp(today.year - 1900, 0, 255));
  t->date_[1] = static_cast<uint8_t>(today.month);
  t->date_[2] = static_cast<uint8_t>(today.day);
  // The header built below already holds today's date, so TouchUpdateDate need not write it again
  // on the first change.
  t->date_written_ = true;

  // One byte longer than the header, so that the end-of-file mark of the empty table goes out in
  // the same write.
  std::string header(static_cast<size_t>(header_length) + 1, '\0');
  char* h = header.data();
  h[0] = static_cast<char>(t->version_);
  std::memcpy(h + 1, t->date_, 3);
  Put32(h + 4, 0);
  Put16(h + 8, static_cast<uint16_t>(header_length));
  Put16(h + 10, static_cast<uint16_t>(t->record_length_));
  int pos = kPreambleSize;
  for (const DbfField& f : t->fields_) {
    char* d = h + pos;
    std::memcpy(d, f.name.data(), f.name.size());
    d[11] = f.stored_type;
    int length = f.length, decimals = f.decimals;
    // A width of 300 is stored as 44 in the length byte and 1 in the decimals byte, which
    // ParseHeader joins again.
    if (f.type == 'C' && length > 255) {
      decimals = length >> 8;
      length &= 0xFF;
    }
    d[16] = static_cast<char>(length);
    d[17] = static_cast<char>(decimals);
    pos += kDescriptorSize;
  }
  h[pos] = kHeaderEnd;
  h[header_length] = kFileEnd;

  int fd = -1;
  // O_TRUNC is left out on purpose: opening must not destroy a table before the lock below shows
  // that nobody else uses it.
  const Status made = host->Open(path, O_RDWR | O_CREAT | (overwrite ? 0 : O_EXCL), &fd);
  if (made.host_error() == HostError::kExists)
    return Status::Error(StatusCode::kInvalid, path + " already exists");
  if (!made.ok()) return Io(path, "create", made);
  t->fd_ = fd;
  // A table someone else has open is not overwritten: take it for ourselves
  // before emptying it.
  Status ls = t->LockOpen(HostLock::kExclusive);
  if (!ls.ok()) {
    IgnoreError(host->Close(fd), "the other user's table was not touched");
    // The descriptor was closed directly, so it is cleared here to keep the destructor from
    // closing it a second time.
    t->fd_ = -1;
    return ls;
  }
  // A table that could not be written whole is not left behind.
  auto fail = [&](Status s) {
    constexpr const char* kWhy = "the failure that spoilt the new table is the one to report";
    IgnoreError(t->Close(), kWhy);
    IgnoreError(host->Unlink(path), kWhy);
    if (memo) IgnoreError(host->Unlink(MemoPathFor(path)), kWhy);
    return s;
  };
  Status tr = t->TruncateFile(fd, 0);
  if (!tr.ok()) return fail(t->IoError("create", tr));
  tr = t->WriteAtFile(fd, header.data(), header.size(), 0);
  if (!tr.ok()) return fail(t->IoError("write", tr));
  t->buffer_.assign(static_cast<size_t>(t->record_length_), ' ');
  t->blank_ = t->buffer_;
  if (memo) {
    Status s = t->OpenMemo(true);
    if (!s.ok()) return fail(s);
  }
  *out = std::move(t);
  return Status::Ok();
}

// Ignores case and padding and returns -1 for an unknown name. When a file lists the same name
// twice, the first field is the one found.
int DbfTable::FieldIndex(std::string_view name) const {
  name = TrimBlanks(name, TrimEnds::kBoth, kBlankOrNul);
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (EqualNoCase(fields_[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

int32_t DbfTable::LastUpdate() const { return DayFromCivil(1900 + date_[0], date_[1], date_[2]); }

// Takes the count again from the header and the file's size, since another program may have
// appended or cut. The buffer of the current record is not read again; a Go is needed for that.
Status DbfTable::Refresh() {
  if (fd_ < 0) return Status::Error(StatusCode::kInvalid, "The table is closed");
  char pre[8];
  Status r = ReadExactAt(*env_.host, fd_, pre, sizeof(pre), 0);
  if (!r.ok()) return IoError("read", r);
  int64_t size = 0;
  r = env_.host->FileSize(fd_, &size);
  if (!r.ok()) return IoError("read", r);
  uint32_t count = Get32(pre + 4);
  // A file cut to less than its header holds no records; the test also keeps the difference from
  // going negative.
  int64_t there = size >= header_length_ ? (size - header_length_) / record_length_ : 0;
  count_ = static_cast<uint32_t>(std::min<int64_t>(count, there));
  InvalidateCache();
  return Status::Ok();
}

// The record number must lie between 1 and count_; callers check this, and the read-ahead's
// subtraction depends on it. An unshared table looks in the block, then in the slots, and only
// then goes to the file.
Status DbfTable::ReadRecordBytes(uint32_t recno, char* dst) {
  const size_t rl = static_cast<size_t>(record_length_);
  // In a shared table a copy kept here could be out of date as soon as another user writes, so
  // each read goes to the file.
  if (!shared_) {
    if (cache_count_ > 0 && recno >= cache_first_ && recno < cache_first_ + cache_count_) {
      std::memcpy(dst, cache_.data() + static_cast<size_t>(recno - cache_first_) * rl, rl);
      return Status::Ok();
    }
    for (const RecordSlot& slot : slots_) {
      if (slot.recno == recno) {
        std::memcpy(dst, slot.bytes.data(), rl);
        return Status::Ok();
      }
    }
    // A jump away from the block read last reads only the record; reading on
    // from the end of the block (or into an empty cache) reads ahead.
    const bool sequential = cache_count_ == 0 || recno == cache_first_ + cache_count_;
    // With records 1 to 100 in the block, asking for 101 reads ahead, while asking for 500 reads
    // that one record into a slot and leaves the block as it was.
    if (!sequential) {
      RecordSlot& slot = slots_[next_slot_];
      // Alternates between 0 and 1, so the two latest single reads stay in memory and going back
      // and forth between two distant records costs no further reads.
      next_slot_ ^= 1;
      slot.bytes.resize(rl);
      int64_t off = RecordOffset(recno);
      Status r = ReadExactAt(*env_.host, fd_, slot.bytes.data(), rl, off);
      if (!r.ok()) {
        // Records are numbered from 1, so 0 marks a slot that holds nothing; its bytes may be half
        // overwritten after the failed read.
        slot.recno = 0;
        return IoError("read", r);
      }
      slot.recno = recno;
      std::memcpy(dst, slot.bytes.data(), rl);
      return Status::Ok();
    }
    {
      // Read ahead from recno on.
      uint32_t per = static_cast<uint32_t>(std::max<size_t>(1, kCacheBytes / rl));
      // Near the end the block is shorter: from record 990 of 1000 only 11 records are left to
      // fetch.
      uint32_t n = std::min<uint32_t>(per, count_ - recno + 1);
      cache_.resize(static_cast<size_t>(n) * rl);
      int64_t off = RecordOffset(recno);
      size_t got = 0;
      Status r = env_.host->ReadAt(fd_, cache_.data(), cache_.size(), off, &got);
      // A short read is accepted as long as it brought the wanted record whole. Only complete
      // records are then counted into the block.
      if (r.ok() && got < rl) r = HostShortTransfer();
      if (!r.ok()) {
        // The buffer has already been resized and perhaps partly filled, so the block it held
        // before is no longer valid.
        cache_count_ = 0;
        return IoError("read", r);
      }
      cache_first_ = recno;
      cache_count_ = static_cast<uint32_t>(got / rl);
    }
    std::memcpy(dst, cache_.data() + static_cast<size_t>(recno - cache_first_) * rl, rl);
    return Status::Ok();
  }
  int64_t off = RecordOffset(recno);
  Status r = ReadExactAt(*env_.host, fd_, dst, rl, off);
  if (!r.ok()) return IoError("read", r);
  return Status::Ok();
}

// Brings cached copies in line with bytes just written, so that no read returns the old record.
// The offset counts from the start of the record: a new mark is offset 0, length 1.
void DbfTable::UpdateCaches(uint32_t recno, const char* bytes, size_t offset, size_t length) {
  const size_t rl = static_cast<size_t>(record_length_);
  if (cache_count_ > 0 && recno >= cache_first_ && recno < cache_first_ + cache_count_) {
    std::memcpy(cache_.data() + static_cast<size_t>(recno - cache_first_) * rl + offset, bytes,
                length);
  }
  for (RecordSlot& slot : slots_) {
    if (slot.recno == recno) std::memcpy(slot.bytes.data() + offset, bytes, length);
  }
}

// Writes a changed record before leaving it; if that fails, the table stays where it is with the
// change still in the buffer. A number out of range is no error but leads to the phantom record,
// count_ + 1, which reads as blanks.
Status DbfTable::Go(uint32_t recno) {
  if (fd_ < 0) return Status::Error(StatusCode::kInvalid, "The table is closed");
  Status s = WriteRecord();
  if (!s.ok()) return s;
  if (recno == 0 || recno > count_) {
    std::memcpy(buffer_.data(), blank_.data(), buffer_.size());
    recno_ = count_ + 1;
    return Status::Ok();
  }
  s = ReadRecordBytes(recno, buffer_.data());
  if (!s.ok()) {
    // The failed read may have filled part of the buffer. Moving to the phantom record keeps those
    // bytes from being taken for a record, or written back as one.
    std::memcpy(buffer_.data(), blank_.data(), buffer_.size());
    recno_ = count_ + 1;
    return s;
  }
  recno_ = recno;
  return Status::Ok();
}

Value DbfTable::GetField(int i) const {
  Value v;
  ReadField(i, &v);
  return v;
}

void DbfTable::ReadField(int i, Value* out) const { ReadFieldOf(RecordBytes(), i, out); }

// The view must hold a whole record with its deletion flag, since field offsets count from that
// flag.
void DbfTable::ReadFieldOf(std::string_view record, int i, Value* out) const {
  const DbfField& f = field(i);
  DecodeField(i, record.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.length)), out);
}

void DbfTable::DecodeField(int i, std::string_view raw, Value* out) const {
  const DbfField& f = field(i);
  switch (f.type) {
    case 'N':
      *out = Value::Number(ParseNumber(raw), f.length, f.decimals);
      return;
    case 'D':
      *out = Value::Date(DayFromDtos(raw));
      return;
    case 'L':
      *out = Value::Logical(!raw.empty() && LogicalTrue(raw[0]));
      return;
    case 'M':
      *out = Value::Text(ReadMemo(raw));
      return;
    default:
      // A value that is already text keeps its string and only gets new contents, which saves an
      // allocation when one Value is reused over many records. The padding blanks stay in the
      // text.
      if (out->is_text()) {
        out->mutable_text().assign(raw.data(), raw.size());
      } else {
        *out = Value::Text(std::string(raw));
      }
      return;
  }
}

// The pointer is a block number in decimal digits, so "        12" means offset 12 * 512 = 6144. A
// blank, zero or unreadable pointer gives an empty text, and a read that fails ends the text at
// what was read before.
std::string DbfTable::ReadMemo(std::string_view pointer) const {
  if (memo_fd_ < 0) return std::string();
  std::string_view t = TrimBlanks(pointer, TrimEnds::kBoth, kBlankOrNul);
  if (t.empty()) return std::string();
  uint64_t block = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::string();
    block = block * 10 + static_cast<uint64_t>(c - '0');
    // Tested after each digit, so a long row of digits stops here before the number can overflow.
    if (block > (uint64_t{1} << 32)) return std::string();
  }
  if (block == 0) return std::string();
  std::string text;
  char buf[kMemoBlock];
  int64_t off = static_cast<int64_t>(block) * kMemoBlock;
  // Lives outside the block loop so that an end mark split over two blocks, one 0x1A at the end of
  // the first and one at the start of the next, is still recognised.
  bool prev_eof = false;
  while (text.size() < kMaxMemoBytes) {
    size_t r = 0;
    if (!env_.host->ReadAt(memo_fd_, buf, sizeof(buf), off, &r).ok() || r == 0) break;
    for (size_t k = 0; k < r; ++k) {
      if (buf[k] == kFileEnd) {
        if (prev_eof) {
          text.pop_back();  // the first 0x1A of the pair
          return text;
        }
        prev_eof = true;
      } else {
        prev_eof = false;
      }
      text.push_back(buf[k]);
    }
    off += r;
    // Less than a whole block means the end of the file, so there is nothing more to ask for.
    if (r < kMemoBlock) break;
  }
  // No end mark: what is there, without a dangling 0x1A.
  if (!text.empty() && text.back() == kFileEnd) text.pop_back();
  return text;
}

// A text goes to new blocks behind the ones in use, and the blocks of an earlier text stay as they
// were. Empty text takes no block and reports 0, which PutField turns into a blank pointer.
Status DbfTable::WriteMemo(std::string_view text, uint32_t* block) {
  *block = 0;
  if (text.empty()) return Status::Ok();
  if (text.find("\x1A\x1A") != std::string_view::npos) {
    return Status::Error(StatusCode::kInvalid,
                         "A dBase III memo cannot hold two 0x1A bytes in a row (its end mark)");
  }
  if (!text.empty() && text.back() == kFileEnd) {
    // The 0x1A would merge with the end mark.
    return Status::Error(StatusCode::kInvalid, "A dBase III memo cannot end in a 0x1A byte");
  }
  char head[4];
  Status r = ReadExactAt(*env_.host, memo_fd_, head, sizeof(head), 0);
  if (!r.ok()) return Io(memo_path_, "read", r);
  uint32_t next = Get32(head);
  int64_t size = 0;
  const Status size_read = env_.host->FileSize(memo_fd_, &size);
  if (!size_read.ok()) return Io(memo_path_, "read", size_read);
  // Never write over blocks already in the file, whatever the header says.
  uint32_t end_block = static_cast<uint32_t>((size + kMemoBlock - 1) / kMemoBlock);
  // A file of 1100 bytes reaches into its third block, so end_block is 3, and a header saying 2 is
  // overruled.
  if (next < end_block) next = end_block;
  if (next == 0) next = 1;
  // The two end marks count too: a text of 510 bytes fills one block exactly, one of 511 needs
  // two.
  size_t total = text.size() + 2;
  size_t blocks = (total + kMemoBlock - 1) / kMemoBlock;
  std::string data(blocks * kMemoBlock, '\0');
  std::memcpy(data.data(), text.data(), text.size());
  data[text.size()] = kFileEnd;
  data[text.size() + 1] = kFileEnd;
  // The text is written before the number of the next free block. If the second write fails, the
  // next call still goes past these blocks because it looks at the file's size.
  r = WriteAtFile(memo_fd_, data.data(), data.size(), static_cast<int64_t>(next) * kMemoBlock);
  if (!r.ok()) return Io(memo_path_, "write", r);
  Put32(head, next + static_cast<uint32_t>(blocks));
  r = WriteAtFile(memo_fd_, head, sizeof(head), 0);
  if (!r.ok()) return Io(memo_path_, "write", r);
  *block = next;
  return Status::Ok();
}

Status DbfTable::CheckWritable() const {
  if (fd_ < 0) return Status::Error(StatusCode::kInvalid, "The table is closed");
  if (access_ == DbfAccess::kReadOnly) {
    return Status::Error(StatusCode::kReadOnly, path_ + " is open for reading only");
  }
  return Status::Ok();
}

// Changes the buffer only; WriteRecord brings it to the file later. The value's type must match
// the field's, as nothing is converted. A memo text is written to its own file right here, and the
// record receives the pointer.
Status DbfTable::PutField(int i, const Value& v) {
  Status s = CheckWritable();
  if (!s.ok()) return s;
  if (i < 0 || i >= FieldCount()) return Status::Error(StatusCode::kInvalid, "No such field");
  if (AtPhantom()) return Status::Error(StatusCode::kInvalid, "No current record (end of file)");
  const DbfField& f = field(i);
  char* dst = buffer_.data() + f.offset;
  const size_t len = static_cast<size_t>(f.length);
  auto mismatch = [&]() {
    return Status::Error(StatusCode::kInvalid, "Data type mismatch for field " + f.name);
  };
  switch (f.type) {
    case 'N': {
      if (!v.is_number()) return mismatch();
      // A number too wide for the field is stored as asterisks and still reported as a success;
      // ParseNumber reads those back as 0.
      std::string t = FormatNumberField(v.number(), f.length, f.decimals);
      std::memcpy(dst, t.data(), len);
      break;
    }
    case 'D': {
      if (!v.is_date()) return mismatch();
      std::string t = DtosFromDay(v.day());
      // Blanks first, so that a date text shorter than the field leaves no digits of the old date
      // behind.
      std::memset(dst, ' ', len);
      std::memcpy(dst, t.data(), std::min(len, t.size()));
      break;
    }
    case 'L':
      if (!v.is_logical()) return mismatch();
      if (len > 0) dst[0] = v.logical() ? 'T' : 'F';
      break;
    case 'M': {
      if (!v.is_text()) return mismatch();
      if (memo_fd_ < 0) {
        return Status::Error(StatusCode::kInvalid, "The memo file of " + path_ + " is missing");
      }
      uint32_t block = 0;
      s = WriteMemo(v.text(), &block);
      if (!s.ok()) return s;
      // The old pointer is wiped only after the new text has been written; a failed write leaves
      // the field pointing at its earlier memo.
      std::memset(dst, ' ', len);
      if (block > 0) {
        char num[16];
        // The number is set to the right of the field: block 12 in ten characters becomes eight
        // blanks and "12".
        int n = std::snprintf(num, sizeof(num), "%*u", static_cast<int>(len), block);
        if (n > 0 && static_cast<size_t>(n) <= len) std::memcpy(dst, num, static_cast<size_t>(n));
      }
      break;
    }
    case 'C':
      if (!v.is_text()) return mismatch();
      {
        const std::string& t = v.text();
        // A longer text is cut to the field without an error, and a shorter one is padded with
        // blanks.
        size_t n = std::min(len, t.size());
        std::memcpy(dst, t.data(), n);
        std::memset(dst + n, ' ', len - n);
      }
      break;
    default:
      return Status::Error(StatusCode::kInvalid,
                           "Field " + f.name + " has a type that cannot be written");
  }
  dirty_ = true;
  return Status::Ok();
}

// The image replaces the deletion flag as well. Memo pointers in it are taken as they stand: no
// memo text is copied, so they must belong to this table's own memo file.
Status DbfTable::PutRecordBytes(std::string_view raw) {
  Status s = CheckWritable();
  if (!s.ok()) return s;
  if (AtPhantom()) return Status::Error(StatusCode::kInvalid, "No current record (end of file)");
  if (raw.size() != buffer_.size()) {
    return Status::Error(StatusCode::kInvalid, "The record image does not fit " + path_);
  }
  std::memcpy(buffer_.data(), raw.data(), raw.size());
  dirty_ = true;
  return Status::Ok();
}

// Writes the date of last update into header bytes 1 to 3. Repeated changes on one day cost a
// single write, as the date written last is remembered.
Status DbfTable::TouchUpdateDate() {
  CivilDate today = Today(env_.clock);
  uint8_t d[3] = {static_cast<uint8_t>(std::clamp(today.year - 1900, 0, 255)),
                  static_cast<uint8_t>(today.month), static_cast<uint8_t>(today.day)};
  // The date found at opening does not count as written, so the first change writes it even when
  // it is the same day.
  if (date_written_ && std::memcmp(d, date_, 3) == 0) return Status::Ok();
  Status r = WriteAtFile(fd_, d, 3, 1);
  if (!r.ok()) return IoError("write", r);
  std::memcpy(date_, d, 3);
  date_written_ = true;
  return Status::Ok();
}

Status DbfTable::WriteHeaderCount() {
  char c[4];
  Put32(c, count_);
  Status r = WriteAtFile(fd_, c, 4, 4);
  if (!r.ok()) return IoError("write", r);
  return Status::Ok();
}

// With a header of 129 bytes and 10 records of 50, the mark goes to offset 629, where the next
// record will begin and overwrite it.
Status DbfTable::WriteEofMarker() {
  const int64_t end = RecordsEnd();
  char e = kFileEnd;
  Status r = WriteAtFile(fd_, &e, 1, end);
  if (!r.ok()) return IoError("write", r);
  return Status::Ok();
}

Status DbfTable::WriteRecord() {
  if (!dirty_) return Status::Ok();
  Status s = CheckWritable();
  if (!s.ok()) return s;
  // The phantom record has no place in the file, so a change marked there is dropped instead of
  // growing the table.
  if (AtPhantom()) {
    dirty_ = false;
    return Status::Ok();
  }
  const size_t rl = static_cast<size_t>(record_length_);
  int64_t off = RecordOffset(recno_);
  Status r = WriteAtFile(fd_, buffer_.data(), rl, off);
  if (!r.ok()) return IoError("write", r);
  // Cleared only after the write has worked, so that after a failure the change stays pending and
  // a later call tries again.
  dirty_ = false;
  UpdateCaches(recno_, buffer_.data(), 0, rl);
  return TouchUpdateDate();
}

Status DbfTable::AppendBlank() {
  Status s = CheckWritable();
  if (!s.ok()) return s;
  // Must come first: the append replaces the buffer with a blank record, and a pending change
  // would be lost.
  s = WriteRecord();
  if (!s.ok()) return s;
  if (shared_) {
    // Two programs appending at once must not both write the same slot.
    Status lr = env_.host->Lock(fd_, kDbfAppendLockOffset, 1, HostLock::kExclusive);
    if (lr.host_error() == HostError::kHeld)
      return Status::Error(StatusCode::kLocked, path_ + " is being appended to by another user");
    if (!lr.ok()) return IoError("lock", lr);
    // The count is taken again under the lock, because another user may have appended since this
    // table last looked. Without it the new record would land on top of theirs.
    s = Refresh();
    if (s.ok()) s = AppendLocked();
    IgnoreError(env_.host->Lock(fd_, kDbfAppendLockOffset, 1, HostLock::kUnlock),
                "an unlock is never refused; the lock ends with the close at the latest");
    return s;
  }
  return AppendLocked();
}

Status DbfTable::AppendLocked() {
  // One more would wrap the count round to 0.
  if (count_ == UINT32_MAX) return Status::Error(StatusCode::kInvalid, "The table is full");
  const size_t rl = static_cast<size_t>(record_length_);
  const int64_t off = RecordsEnd();
  // What stands at the end now (normally the 0x1A), to put back on failure.
  int64_t old_size = 0;
  const Status old_size_read = env_.host->FileSize(fd_, &old_size);
  if (!old_size_read.ok()) return IoError("read", old_size_read);
  char old_tail = kFileEnd;
  bool had_tail = old_size > off && ReadExactAt(*env_.host, fd_, &old_tail, 1, off).ok();
  // Sets the file back to its earlier length, never shorter than the records, and restores the
  // byte that the new record's first byte has overwritten.
  auto restore = [&]() {
    constexpr const char* kWhy = "the append's failure is the one to report";
    IgnoreError(TruncateFile(fd_, std::max(old_size, off)), kWhy);
    if (had_tail) IgnoreError(WriteAtFile(fd_, &old_tail, 1, off), kWhy);
  };
  // The blank record and the end mark in one write.
  std::vector<char> data(rl + 1, ' ');
  data[rl] = kFileEnd;
  Status r = WriteAtFile(fd_, data.data(), data.size(), off);
  if (!r.ok()) {
    restore();
    return IoError("write", r);
  }
  ++count_;
  // The record is in the file before the header counts it, so the header does not announce a
  // record whose bytes have yet to be written.
  Status s = WriteHeaderCount();
  if (!s.ok()) {
    --count_;
    restore();
    return s;
  }
  InvalidateCache();
  std::memcpy(buffer_.data(), blank_.data(), rl);
  recno_ = count_;
  return TouchUpdateDate();
}

// Unlike PutField, this reaches the file at once. A record with other pending changes is written
// whole, flag included; otherwise the one byte is enough.
Status DbfTable::SetDeleted(bool deleted) {
  Status s = CheckWritable();
  if (!s.ok()) return s;
  if (AtPhantom()) return Status::Error(StatusCode::kInvalid, "No current record (end of file)");
  const char mark = deleted ? '*' : ' ';
  buffer_[0] = mark;
  if (dirty_) return WriteRecord();
  return WriteMark(recno_, mark);
}

// Writes a single flag byte and keeps the cached copies and the current buffer in agreement with
// it. With date_later the header date is left for WriteDueDate, so marking many records does not
// touch the header in between.
Status DbfTable::WriteMark(uint32_t recno, char mark, bool date_later) {
  Status r = WriteAtFile(fd_, &mark, 1, RecordOffset(recno));
  if (!r.ok()) return IoError("write", r);
  UpdateCaches(recno, &mark, 0, 1);
  if (recno == recno_) buffer_[0] = mark;
  if (date_later) {
    date_due_ = true;
    return Status::Ok();
  }
  return TouchUpdateDate();
}

Status DbfTable::WriteDueDate() {
  if (!date_due_) return Status::Ok();
  // The marks must be on disk before the date that tells of them, hence a sync between the two
  // writes.
  if (unsynced_) {
    Status r = env_.host->Sync(fd_);
    if (!r.ok()) return IoError("flush", r);
    unsynced_ = false;
  }
  Status s = TouchUpdateDate();
  // A failure leaves the date due, so the next Flush or Close tries again.
  if (s.ok()) date_due_ = false;
  return s;
}

// Marks a record by number without moving to it. A record already marked is a success, told
// through was_marked when the caller passes one, and causes no write.
Status DbfTable::MarkDeletedAt(uint32_t recno, bool* was_marked) {
  if (was_marked != nullptr) *was_marked = false;
  Status s = CheckWritable();
  if (!s.ok()) return s;
  if (recno == 0 || recno > count_) {
    return Status::Error(StatusCode::kInvalid,
                         "Record " + std::to_string(recno) + " does not exist");
  }
  // Puts the buffered version on the file first, because the flag is read from the file below and
  // the buffer may hold a different one.
  if (recno == recno_ && dirty_) {
    s = WriteRecord();
    if (!s.ok()) return s;
  }
  // Another program may have cut the file since it was opened: a record the
  // file no longer holds whole is not marked, since writing its mark would
  // grow the file back with zeros up to it.
  const int64_t off = RecordOffset(recno);
  int64_t size = 0;
  const Status size_read = env_.host->FileSize(fd_, &size);
  if (!size_read.ok()) return IoError("read", size_read);
  if (size < off + record_length_) return CutShort(recno, size);
  char mark = 0;
  Status r = ReadExactAt(*env_.host, fd_, &mark, 1, off);
  if (!r.ok()) return IoError("read", r);
  if (mark == '*') {
    if (was_marked != nullptr) *was_marked = true;
    return Status::Ok();
  }
  s = WriteMark(recno, '*', /*date_later=*/true);
  if (!s.ok()) return s;
  // A cut between the look at the size and the write: the write grew the
  // file to just past the mark. That growth is taken back.
  int64_t now = 0;
  IgnoreError(env_.host->FileSize(fd_, &now), "a size that cannot be read is no sign of a cut");
  // Say the record starts at 1000 and is 50 long: the file had at least 1050 bytes at the first
  // look, so a size of 1001 now means it was cut in between. The second condition covers records
  // of one byte, where a table ending just past this flag is normal.
  if (now == off + 1 && size != now) {
    TakeBackGrowth(off);
    int64_t cut = 0;
    IgnoreError(env_.host->FileSize(fd_, &cut), "the cut is told in any case, its size if known");
    return CutShort(recno, cut);
  }
  return Status::Ok();
}

Status DbfTable::CutShort(uint32_t recno, int64_t size) const {
  return Status::Error(StatusCode::kCorrupt, path_ + " no longer holds record " +
                                                 std::to_string(recno) +
                                                 ": another program has cut the file to " +
                                                 std::to_string(size) + " bytes");
}

void DbfTable::TakeBackGrowth(int64_t off) {
  // Where the other program cut the file is not known; the zeros the write
  // put before the mark end at the last byte that is not zero. A table's
  // bytes are blanks and text, rarely NUL (every record starts with its
  // deletion flag, the header ends in 0x0D), so the file is cut back to
  // where the cut left it, short of any NUL bytes the cut left at its end.
  constexpr int64_t kChunk = 64 << 10;
  std::vector<char> buf(static_cast<size_t>(kChunk));
  int64_t end = off;
  // Searches backwards in pieces of 64 KB. From an offset of 150000 the first piece starts at
  // 84464; if it is all zeros, the search goes on before it. A failed read ends the search at the
  // point reached so far.
  while (end > 0) {
    const int64_t from = std::max<int64_t>(0, end - kChunk);
    if (!ReadExactAt(*env_.host, fd_, buf.data(), static_cast<size_t>(end - from), from).ok())
      break;
    int64_t i = end - from;
    while (i > 0 && buf[static_cast<size_t>(i - 1)] == 0) --i;
    if (i > 0) {
      end = from + i;
      break;
    }
    end = from;
  }
  IgnoreError(TruncateFile(fd_, end),
              "a cut back the host refuses leaves the growth; the refusal of the mark that "
              "follows still says the file was cut");
  InvalidateCache();
}

Status DbfTable::FileLength(int64_t* bytes) const {
  if (fd_ < 0) return Status::Error(StatusCode::kInvalid, "The table is closed");
  int64_t size = 0;
  const Status size_read = env_.host->FileSize(fd_, &size);
  if (!size_read.ok()) return IoError("read", size_read);
  *bytes = size;
  return Status::Ok();
}

// Goes straight to the file, past the caches and the buffer, so a change not yet written is not
// seen. The target must have room for count times the record length.
Status DbfTable::ReadRecordsAt(uint32_t first, uint32_t count, char* dst) const {
  if (fd_ < 0) return Status::Error(StatusCode::kInvalid, "The table is closed");
  if (count == 0) return Status::Ok();
  // Put as a subtraction because first + count could overflow; the earlier tests make sure it
  // cannot go below zero. With 10 records and first at 8, at most 3 may be asked for.
  if (first == 0 || first > count_ || count > count_ - first + 1) {
    return Status::Error(StatusCode::kInvalid,
                         "Record " + std::to_string(first) + " does not exist");
  }
  const size_t bytes = static_cast<size_t>(count) * static_cast<size_t>(record_length_);
  const int64_t off = RecordOffset(first);
  Status r = ReadExactAt(*env_.host, fd_, dst, bytes, off);
  if (!r.ok()) return IoError("read", r);
  return Status::Ok();
}

Status DbfTable::Zap() {
  Status s = CheckWritable();
  if (!s.ok()) return s;
  // The record is about to vanish, so its pending change is dropped rather than written.
  dirty_ = false;
  Status r = TruncateFile(fd_, header_length_);
  if (!r.ok()) return IoError("truncate", r);
  count_ = 0;
  InvalidateCache();
  s = WriteEofMarker();
  if (s.ok()) s = WriteHeaderCount();
  if (s.ok()) s = TouchUpdateDate();
  if (!s.ok()) return s;
  if (memo_fd_ >= 0) {
    // Keeps only the header block of the memo file, and the next free block goes back to 1 as in a
    // new file.
    r = TruncateFile(memo_fd_, kMemoBlock);
    if (!r.ok()) return Io(memo_path_, "truncate", r);
    char head[4];
    Put32(head, 1);
    Status w = WriteAtFile(memo_fd_, head, 4, 0);
    if (!w.ok()) return Io(memo_path_, "write", w);
  }
  std::memcpy(buffer_.data(), blank_.data(), buffer_.size());
  // With no records left, 1 is count_ + 1, the phantom position.
  recno_ = 1;
  return Status::Ok();
}

// Removes marked records by moving the others forward in place: with 2 marked out of four, 3 goes
// to place 2 and 4 to place 3. The memo file is not touched. When something was removed, the table
// ends on the phantom record.
Status DbfTable::Pack() {
  Status s = CheckWritable();
  if (!s.ok()) return s;
  s = WriteRecord();
  if (!s.ok()) return s;
  const size_t rl = static_cast<size_t>(record_length_);
  // Records move only towards the front, so one buffer pass in place works.
  uint32_t kept = 0;
  std::vector<char> rec(rl);
  for (uint32_t n = 1; n <= count_; ++n) {
    s = ReadRecordBytes(n, rec.data());
    if (!s.ok()) return s;
    if (rec[0] == '*') continue;
    ++kept;
    // Records before the first gap are already in place and are not written again.
    if (kept != n) {
      int64_t off = RecordOffset(kept);
      Status r = WriteAtFile(fd_, rec.data(), rl, off);
      if (!r.ok()) return IoError("write", r);
    }
  }
  // The records were moved behind the cache's back, so its copies no longer match their numbers.
  InvalidateCache();
  // Nothing was marked: the file, its date and the current record stay as they are.
  if (kept == count_) return Status::Ok();
  count_ = kept;
  const int64_t end = RecordsEnd();
  Status r = TruncateFile(fd_, end);
  if (!r.ok()) return IoError("truncate", r);
  s = WriteEofMarker();
  if (s.ok()) s = WriteHeaderCount();
  if (s.ok()) s = TouchUpdateDate();
  if (!s.ok()) return s;
  std::memcpy(buffer_.data(), blank_.data(), buffer_.size());
  recno_ = count_ + 1;
  return Status::Ok();
}

// After a success, this table's changes have been passed to the host's sync, the memo file's
// included. A table open for reading only has nothing to write and succeeds at once.
Status DbfTable::Flush() {
  if (fd_ < 0) return Status::Error(StatusCode::kInvalid, "The table is closed");
  if (access_ == DbfAccess::kReadOnly) return Status::Ok();
  Status s = WriteRecord();
  if (!s.ok()) return s;
  // The header is already on the file: the date is written when a record
  // changes and the count when records are added or removed. Writing the
  // count again here would turn a header that disagrees with the file's
  // size (or counts records another user appended) into our own count.
  // Marks set by record number go to disk before the date that tells of
  // them. A file this table has not changed since its last sync is not
  // synced again.
  s = WriteDueDate();
  if (!s.ok()) return s;
  if (unsynced_) {
    Status r = env_.host->Sync(fd_);
    if (!r.ok()) return IoError("flush", r);
    unsynced_ = false;
  }
  if (memo_fd_ >= 0 && memo_unsynced_) {
    Status r = env_.host->Sync(memo_fd_);
    if (!r.ok()) return Io(memo_path_, "flush", r);
    memo_unsynced_ = false;
  }
  return Status::Ok();
}

// The table's writes pass through here so that the change is noted for Flush. It is noted before
// the write, so one that fails part way counts too.
Status DbfTable::WriteAtFile(int fd, const void* buf, size_t n, int64_t offset) {
  NoteChanged(fd);
  return WriteExactAt(*env_.host, fd, buf, n, offset);
}

Status DbfTable::TruncateFile(int fd, int64_t length) {
  NoteChanged(fd);
  return env_.host->Truncate(fd, length);
}

// May be called again without harm, as a closed table returns at once. It writes what is pending
// but, unless a date is due, does not sync; a caller that needs the bytes on disk calls Flush
// first.
Status DbfTable::Close() {
  if (fd_ < 0) return Status::Ok();
  Status s;
  if (access_ == DbfAccess::kReadWrite) s = WriteRecord();
  // Tried even when the record could not be written; Update keeps the first failure as the one
  // returned.
  if (access_ == DbfAccess::kReadWrite) s.Update(WriteDueDate());
  // The bytes went to the host with the writes above: the close's own
  // refusal is not the table's (it was not told before either).
  IgnoreError(env_.host->Close(fd_), "the table's bytes were handed over before");
  fd_ = -1;
  if (memo_fd_ >= 0) {
    IgnoreError(env_.host->Close(memo_fd_), "the memo's bytes were handed over before");
    memo_fd_ = -1;
  }
  return s;
}

namespace {
Status LockResult(const Status& r, const std::string& path) {
  if (r.ok()) return Status::Ok();
  // Sorted out first because Io would turn it into a plain kIoError, and callers need to tell a
  // lock that is held from a host that failed.
  if (r.host_error() == HostError::kHeld)
    return Status::Error(StatusCode::kLocked, path + " is in use by another user");
  return Io(path, "lock", r);
}
}  // namespace

Status DbfTable::LockOpen(HostLock kind) {
  return LockResult(env_.host->Lock(fd_, kDbfOpenLockOffset, 1, kind), path_);
}

// Each record has a lock byte of its own at the base plus its number, so locks on different
// records do not meet.
Status DbfTable::LockRecord(uint32_t recno) {
  return LockResult(env_.host->Lock(fd_, kDbfRecordLockBase + recno, 1, HostLock::kExclusive),
                    path_);
}

Status DbfTable::UnlockRecord(uint32_t recno) {
  return LockResult(env_.host->Lock(fd_, kDbfRecordLockBase + recno, 1, HostLock::kUnlock), path_);
}

Status DbfTable::LockAllRecords() {
  // One range starting at the base LockRecord uses, so it is refused while another user holds a
  // record inside it.
  return LockResult(
      env_.host->Lock(fd_, kDbfRecordLockBase, kDbfRecordLockSpan, HostLock::kExclusive), path_);
}

Status DbfTable::UnlockAllRecords() {
  return LockResult(env_.host->Lock(fd_, kDbfRecordLockBase, kDbfRecordLockSpan, HostLock::kUnlock),
                    path_);
}

}  // namespace twin
