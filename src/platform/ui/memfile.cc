/*
 * Turns a list of named values into one checksummed block of bytes and back, and moves that block
 * to and from a file through the Host. Saving filters the list with MatchesLike, encodes it in
 * memory, writes and syncs a temporary file and only then renames it over the target. Restoring
 * reads the file whole and hands it to DecodeVariables, which checks length, magic and CRC before
 * it parses an entry through Reader. The encoder and decoder must change together, since each
 * field is read back in the order and width it was written.
 */
#include "platform/ui/memfile.h"

#include <fcntl.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace twin {
namespace {

constexpr char kMagic[8] = {'T', 'W', 'I', 'N', 'M', 'E', 'M', '1'};
constexpr size_t kMaxName = 255;
// A variable file holds a few screens and options; anything larger is not
// one of ours and is not read into memory.
constexpr int64_t kMaxFileSize = 64 << 20;

// Changes only ASCII letters and ignores the locale, so names compare and are stored the same way
// on every host.
unsigned char Upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

std::string UpperName(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(Upper(static_cast<unsigned char>(c)));
  return out;
}

uint32_t Crc32(std::string_view bytes) {
  // The table is built on the first call and then shared: entry i is the remainder of byte i after
  // eight shifts, low bit first.
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

void PutU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}

// Reads fixed-size fields from the file's bytes; every read says whether the
// bytes were there.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  size_t left() const { return bytes_.size() - pos_; }
  bool Bytes(size_t n, std::string_view* out) {
    // Comparing with what is left, instead of adding n to pos_, cannot overflow, and a refused
    // read leaves pos_ and out as they were.
    if (left() < n) return false;
    *out = bytes_.substr(pos_, n);
    pos_ += n;
    return true;
  }
  bool U8(uint8_t* v) {
    std::string_view b;
    if (!Bytes(1, &b)) return false;
    *v = static_cast<uint8_t>(b[0]);
    return true;
  }
  bool U16(uint16_t* v) {
    std::string_view b;
    if (!Bytes(2, &b)) return false;
    *v = static_cast<uint16_t>(static_cast<uint8_t>(b[0]) | (static_cast<uint8_t>(b[1]) << 8));
    return true;
  }
  bool U32(uint32_t* v) {
    std::string_view b;
    if (!Bytes(4, &b)) return false;
    uint32_t r = 0;
    // The last byte is the highest, so it goes in first: 04 03 02 01 gives 0x01020304.
    for (int i = 3; i >= 0; --i) r = (r << 8) | static_cast<uint8_t>(b[i]);
    *v = r;
    return true;
  }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

}  // namespace

bool MatchesLike(std::string_view pattern, std::string_view name) {
  // Greedy matching with one saved star: the run time's patterns are short.
  size_t p = 0, n = 0;
  // Only the latest star is kept. On a mismatch it takes in one more character and matching
  // resumes after it: "*AB" against "AAB" fails at the second A, lets the star take the first,
  // then matches.
  size_t star = std::string_view::npos, star_n = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || Upper(static_cast<unsigned char>(pattern[p])) ==
                                         Upper(static_cast<unsigned char>(name[n])))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string EncodeVariables(const std::vector<NamedValue>& vars) {
  std::string out(kMagic, sizeof kMagic);
  std::string body;
  uint32_t count = 0;
  for (const auto& [raw_name, v] : vars) {
    if (v.is_undefined() || raw_name.empty()) continue;
    // The length goes into one byte, so the name is cut at 255. SaveVariables refuses longer names
    // beforehand.
    std::string name = UpperName(raw_name.substr(0, kMaxName));
    body.push_back(static_cast<char>(name.size()));
    body += name;
    // The enumerator's own value is the type byte, so it has to stay the letter DecodeVariables
    // switches on.
    body.push_back(static_cast<char>(v.type()));
    switch (v.type()) {
      case ValueType::kText:
        PutU32(&body, static_cast<uint32_t>(v.text().size()));
        body += v.text();
        break;
      case ValueType::kNumber: {
        double d = v.number();
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        PutU32(&body, static_cast<uint32_t>(bits & 0xFFFFFFFFu));
        PutU32(&body, static_cast<uint32_t>(bits >> 32));
        // A width or decimals of -1 is stored as 0xFFFF and comes back as -1 through the int16_t
        // cast in DecodeVariables.
        PutU16(&body, static_cast<uint16_t>(static_cast<int16_t>(v.width())));
        PutU16(&body, static_cast<uint16_t>(static_cast<int16_t>(v.decimals())));
        break;
      }
      case ValueType::kDate:
        PutU32(&body, static_cast<uint32_t>(v.day()));
        break;
      case ValueType::kLogical:
        body.push_back(v.logical() ? 1 : 0);
        break;
      case ValueType::kUndefined:
        break;
    }
    ++count;
  }
  PutU32(&out, count);
  out += body;
  // The checksum is computed before it is appended, so it covers magic, count and entries but not
  // itself.
  PutU32(&out, Crc32(out));
  return out;
}

Status DecodeVariables(std::string_view bytes, std::vector<NamedValue>* out) {
  out->clear();
  auto bad = [out](const char* why) {
    out->clear();
    return Status::Error(StatusCode::kCorrupt, std::string("Not a valid variable file: ") + why);
  };
  // Sixteen bytes is the smallest file: magic 8, count 4, check 4, with no entries. This also
  // makes the cuts and the first reads below certain to succeed.
  if (bytes.size() < sizeof kMagic + 8 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    return bad("unknown format");
  }
  std::string_view body = bytes.substr(0, bytes.size() - 4);
  Reader check(bytes.substr(bytes.size() - 4));
  uint32_t crc = 0;
  check.U32(&crc);
  if (crc != Crc32(body)) return bad("damaged or cut short");

  Reader r(body.substr(sizeof kMagic));
  uint32_t count = 0;
  r.U32(&count);
  // Every entry takes at least four bytes; a count beyond that is garbage.
  if (count > r.left() / 4) return bad("entry count out of range");
  // Four bytes is a logical with a one-letter name: length, letter, type, value. With 40 bytes
  // left a count of 11 is refused, so reserve never asks for more entries than the file could
  // hold.
  out->reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t name_len = 0, type = 0;
    std::string_view name;
    if (!r.U8(&name_len) || name_len == 0 || !r.Bytes(name_len, &name) || !r.U8(&type)) {
      return bad("entry cut short");
    }
    Value v;
    switch (type) {
      case 'C': {
        uint32_t len = 0;
        std::string_view text;
        if (!r.U32(&len) || !r.Bytes(len, &text)) return bad("text cut short");
        v = Value::Text(std::string(text));
        break;
      }
      case 'N': {
        uint32_t lo = 0, hi = 0;
        uint16_t width = 0, decimals = 0;
        if (!r.U32(&lo) || !r.U32(&hi) || !r.U16(&width) || !r.U16(&decimals)) {
          return bad("number cut short");
        }
        uint64_t bits = (static_cast<uint64_t>(hi) << 32) | lo;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        v = Value::Number(d, static_cast<int16_t>(width), static_cast<int16_t>(decimals));
        break;
      }
      case 'D': {
        uint32_t day = 0;
        if (!r.U32(&day)) return bad("date cut short");
        int32_t d = static_cast<int32_t>(day);
        // A negative day number is taken as the empty date.
        v = Value::Date(d < 0 ? 0 : d);
        break;
      }
      case 'L': {
        uint8_t b = 0;
        if (!r.U8(&b) || b > 1) return bad("bad logical");
        v = Value::Logical(b == 1);
        break;
      }
      default:
        return bad("unknown value type");
    }
    out->emplace_back(std::string(name), std::move(v));
  }
  if (r.left() != 0) return bad("bytes after the last entry");
  return Status::Ok();
}

Status SaveVariables(Host* host, const std::string& path, const std::vector<NamedValue>& vars,
                     std::string_view pattern, int* saved) {
  if (saved) *saved = 0;
  std::vector<NamedValue> chosen;
  for (const NamedValue& nv : vars) {
    // Checked before the pattern, so one bad name stops the save even if it would not have been
    // chosen.
    if (nv.first.empty() || nv.first.size() > kMaxName) {
      return Status::Error(StatusCode::kInvalid,
                           "Variable name not valid: \"" + nv.first.substr(0, 40) + "\"");
    }
    if (nv.second.is_undefined() || !MatchesLike(pattern, nv.first)) continue;
    chosen.push_back(nv);
  }
  std::string bytes = EncodeVariables(chosen);

  const std::string temp = path + ".new";
  int fd = -1;
  Status rc = host->Open(temp, O_WRONLY | O_CREAT | O_TRUNC, &fd, 0644);
  if (!rc.ok())
    return Status::Error(StatusCode::kIoError, "Cannot create " + temp + ": " + rc.message());
  constexpr const char* kSpoilt = "the write's failure is the one to report";
  size_t done = 0;
  while (done < bytes.size()) {
    size_t put = 0;
    rc = host->Write(fd, bytes.data() + done, bytes.size() - done, &put);
    // A write may take only part of the bytes, so the loop goes on from done; one that takes none
    // ends it instead of spinning.
    if (!rc.ok() || put == 0) break;
    done += put;
  }
  // The data is synced before the rename, so the target's name is not given to a file whose bytes
  // are still on their way.
  if (done == bytes.size()) rc = host->Sync(fd);
  const Status closed = host->Close(fd);
  if (done != bytes.size() || !rc.ok() || !closed.ok()) {
    IgnoreError(host->Unlink(temp), kSpoilt);
    // The first failure is the one reported. If no call failed but bytes are missing, a write took
    // nothing, and that is reported as no space.
    const Status err = !rc.ok() ? rc : (!closed.ok() ? closed : HostRefusal(HostError::kNoSpace));
    return Status::Error(StatusCode::kIoError, "Cannot write " + path + ": " + err.message());
  }
  const Status ren = host->Rename(temp, path);
  if (!ren.ok()) {
    IgnoreError(host->Unlink(temp), kSpoilt);
    return Status::Error(StatusCode::kIoError, "Cannot write " + path + ": " + ren.message());
  }
  if (saved) *saved = static_cast<int>(chosen.size());
  return Status::Ok();
}

Status RestoreVariables(Host* host, const std::string& path, std::vector<NamedValue>* out) {
  out->clear();
  int fd = -1;
  Status rc = host->Open(path, O_RDONLY, &fd);
  if (!rc.ok())
    return Status::Error(StatusCode::kIoError, "Cannot open " + path + ": " + rc.message());
  constexpr const char* kOnlyRead = "a file only read has nothing to lose";
  int64_t size = 0;
  rc = host->FileSize(fd, &size);
  if (!rc.ok() || size > kMaxFileSize) {
    IgnoreError(host->Close(fd), kOnlyRead);
    return Status::Error(StatusCode::kIoError,
                         !rc.ok() ? "Cannot read " + path + ": " + rc.message()
                                  : "Not a valid variable file: " + path + " is too large");
  }
  std::string bytes(static_cast<size_t>(size), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    size_t got = 0;
    rc = host->Read(fd, bytes.data() + done, bytes.size() - done, &got);
    if (!rc.ok() || got == 0) break;
    done += got;
  }
  IgnoreError(host->Close(fd), kOnlyRead);
  if (!rc.ok())
    return Status::Error(StatusCode::kIoError, "Cannot read " + path + ": " + rc.message());
  // The file may have shrunk since its size was taken. Without the cut the zero bytes left over
  // would be decoded as part of it.
  bytes.resize(done);
  Status s = DecodeVariables(bytes, out);
  if (!s.ok()) return Status::Error(s.code(), s.message() + " (" + path + ")");
  return s;
}

}  // namespace twin
