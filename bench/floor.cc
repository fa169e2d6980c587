// The benchmark floor of a check run: the least work any implementation of
// the check has to do, written as plainly and directly as possible.
//
// It reads a dBase III table with stdio, builds for every record the index
// key of the picked fields (upper-cased, normalised by the ignore options,
// padded to the key length) and the compared part of each picked field,
// sorts the records by key (equal keys in record-number order), then scores
// each record against the next one in key order and classifies the pair
// with the default duplicate levels. It prints the time of each phase and
// the pair counts, so that a full check run can be measured against it.
//
// Usage: twin6-floor [--keep-case] [--keep-space] [--keep-punct] TABLE.DBF
//                    [FIELD[:START:CHECKS] ...]
// Default fields: LASTNAME FIRSTNAME ADDRESS ZIP, each compared in full.
// The ignore options are on unless switched off.
#include <strings.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr unsigned char kFill = 245;

struct Field {
  std::string name;
  char type = 'C';
  int len = 0;
  int decimals = 0;
  int offset = 0;  // in the record, after the deletion mark
  int start = 1;   // compared part: first position, 1-based
  int checks = 0;  // compared part: number of checks
};

struct Options {
  bool ign_case = true, ign_space = true, ign_punct = true;
};

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

bool IsSpace(unsigned char c) { return (c >= 9 && c <= 13) || c == 32; }
bool IsPunct(unsigned char c) {
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) ||
         (c >= 123 && c <= 126);
}
unsigned char UpperAscii(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

bool Blank(const unsigned char* p, int n) {
  for (int i = 0; i < n; ++i) {
    if (p[i] != ' ') return false;
  }
  return true;
}

bool ValidDate(const unsigned char* p) {
  for (int i = 0; i < 8; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
  }
  int y = (p[0] - '0') * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0');
  int m = (p[4] - '0') * 10 + (p[5] - '0');
  int d = (p[6] - '0') * 10 + (p[7] - '0');
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

bool TrueLogical(unsigned char c) { return c == 'T' || c == 't' || c == 'Y' || c == 'y'; }

// A blank number field reads as 0: STR() of 0 in the field's layout.
void ZeroNumber(const Field& f, std::string* out) {
  std::string z = "0";
  if (f.decimals > 0) {
    z += '.';
    z.append(static_cast<size_t>(f.decimals), '0');
  }
  if (static_cast<int>(z.size()) < f.len) out->append(static_cast<size_t>(f.len) - z.size(), ' ');
  out->append(z);
}

// The field as the index key holds it (DTOS for dates, STR for numbers).
void AppendIndexForm(const Field& f, const unsigned char* p, std::string* out) {
  switch (f.type) {
    case 'D':
      if (ValidDate(p)) {
        out->append(reinterpret_cast<const char*>(p), 8);
      } else {
        out->append(8, ' ');
      }
      return;
    case 'N':
    case 'F':
      if (Blank(p, f.len)) {
        ZeroNumber(f, out);
      } else {
        out->append(reinterpret_cast<const char*>(p), static_cast<size_t>(f.len));
      }
      return;
    case 'L':
      out->push_back(TrueLogical(p[0]) ? 'T' : 'F');
      return;
    default:
      out->append(reinterpret_cast<const char*>(p), static_cast<size_t>(f.len));
  }
}

// The field's comparison text (numbers trimmed, dates as MM/DD/YY).
void ComparisonText(const Field& f, const unsigned char* p, std::string* out) {
  out->clear();
  switch (f.type) {
    case 'D':
      if (ValidDate(p)) {
        const char t[8] = {char(p[4]), char(p[5]), '/',        char(p[6]),
                           char(p[7]), '/',        char(p[2]), char(p[3])};
        out->append(t, 8);
      } else {
        out->append("  /  /  ");
      }
      return;
    case 'N':
    case 'F': {
      std::string s;
      if (Blank(p, f.len)) {
        ZeroNumber(f, &s);
      } else {
        s.assign(reinterpret_cast<const char*>(p), static_cast<size_t>(f.len));
      }
      size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
      if (a != std::string::npos) out->assign(s, a, b - a + 1);
      return;
    }
    case 'L':
      out->push_back(TrueLogical(p[0]) ? 'T' : 'F');
      return;
    default:
      out->assign(reinterpret_cast<const char*>(p), static_cast<size_t>(f.len));
  }
}

// STRIP of text into dst, at most n characters; returns how many were written.
size_t StripTo(const unsigned char* text, size_t len, const Options& o, unsigned char* dst,
               size_t n) {
  size_t w = 0;
  for (size_t i = 0; i < len && w < n; ++i) {
    unsigned char c = text[i];
    if (c == 0) break;
    if (o.ign_space && IsSpace(c)) continue;
    if (o.ign_punct && IsPunct(c)) continue;
    dst[w++] = o.ign_case ? UpperAscii(c) : c;
  }
  return w;
}

int Usage() {
  std::fprintf(stderr,
               "usage: twin6-floor [--keep-case] [--keep-space] [--keep-punct] TABLE.DBF "
               "[FIELD[:START:CHECKS] ...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  std::string path;
  std::vector<std::string> specs;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--keep-case") {
      opt.ign_case = false;
    } else if (a == "--keep-space") {
      opt.ign_space = false;
    } else if (a == "--keep-punct") {
      opt.ign_punct = false;
    } else if (a.rfind("--", 0) == 0) {
      return Usage();
    } else if (path.empty()) {
      path = a;
    } else {
      specs.push_back(a);
    }
  }
  if (path.empty()) return Usage();
  if (specs.empty()) specs = {"LASTNAME", "FIRSTNAME", "ADDRESS", "ZIP"};

  auto t0 = std::chrono::steady_clock::now();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    std::perror(path.c_str());
    return 1;
  }
  unsigned char hdr[32];
  if (std::fread(hdr, 1, 32, f) != 32) {
    std::fprintf(stderr, "%s: not a dBase table\n", path.c_str());
    return 1;
  }
  uint32_t count = hdr[4] | (hdr[5] << 8) | (hdr[6] << 16) | (uint32_t(hdr[7]) << 24);
  int header_len = hdr[8] | (hdr[9] << 8);
  int record_len = hdr[10] | (hdr[11] << 8);
  std::vector<Field> table_fields;
  int offset = 1;
  for (int pos = 32; pos + 32 <= header_len; pos += 32) {
    unsigned char d[32];
    if (std::fread(d, 1, 1, f) != 1 || d[0] == 0x0D) break;
    if (std::fread(d + 1, 1, 31, f) != 31) break;
    Field fld;
    fld.name.assign(reinterpret_cast<char*>(d), strnlen(reinterpret_cast<char*>(d), 11));
    fld.type = static_cast<char>(d[11]);
    fld.len = d[16];
    fld.decimals = d[17];
    if (fld.type == 'C') fld.len |= d[17] << 8, fld.decimals = 0;  // wide text fields
    fld.offset = offset;
    offset += fld.len;
    table_fields.push_back(fld);
  }
  if (record_len <= 0 || offset > record_len) {
    std::fprintf(stderr, "%s: damaged field list\n", path.c_str());
    return 1;
  }

  std::vector<Field> picked;
  for (const std::string& spec : specs) {
    std::string name = spec.substr(0, spec.find(':'));
    const Field* found = nullptr;
    for (const Field& t : table_fields) {
      if (strcasecmp(t.name.c_str(), name.c_str()) == 0) found = &t;
    }
    if (!found) {
      std::fprintf(stderr, "%s: no field %s\n", path.c_str(), name.c_str());
      return 1;
    }
    Field p = *found;
    p.start = 1;
    p.checks = p.type == 'D' ? 8 : p.len;
    int start = 0, checks = 0;
    if (std::sscanf(spec.c_str() + name.size(), ":%d:%d", &start, &checks) == 2) {
      p.start = start;
      p.checks = checks;
    }
    picked.push_back(p);
  }
  int key_len = 0, total_checks = 0;
  for (const Field& p : picked) key_len += p.len, total_checks += p.checks;

  // One pass over the records: keys and compared parts into flat arrays.
  std::vector<unsigned char> keys(size_t(count) * key_len);
  std::vector<unsigned char> parts(size_t(count) * total_checks);
  std::vector<unsigned char> block(size_t(record_len) * 4096);
  std::fseek(f, header_len, SEEK_SET);
  std::string concat, text;
  uint32_t n = 0;
  while (n < count) {
    size_t want = std::min<size_t>(4096, count - n);
    size_t got = std::fread(block.data(), size_t(record_len), want, f);
    if (got == 0) break;
    for (size_t r = 0; r < got; ++r, ++n) {
      const unsigned char* rec = block.data() + r * record_len;
      concat.clear();
      for (const Field& p : picked) AppendIndexForm(p, rec + p.offset, &concat);
      for (char& c : concat) c = static_cast<char>(UpperAscii(static_cast<unsigned char>(c)));
      unsigned char* key = keys.data() + size_t(n) * key_len;
      size_t w = StripTo(reinterpret_cast<const unsigned char*>(concat.data()), concat.size(), opt,
                         key, size_t(key_len));
      std::memset(key + w, ' ', size_t(key_len) - w);
      unsigned char* part = parts.data() + size_t(n) * total_checks;
      for (const Field& p : picked) {
        ComparisonText(p, rec + p.offset, &text);
        size_t from = p.start > 1 ? size_t(p.start - 1) : 0;
        size_t k = 0;
        if (from < text.size()) {
          k = StripTo(reinterpret_cast<const unsigned char*>(text.data()) + from,
                      text.size() - from, opt, part, size_t(p.checks));
        }
        std::memset(part + k, ' ', size_t(p.checks) - k);
        for (size_t i = size_t(p.checks); i > 0 && part[i - 1] == ' '; --i) part[i - 1] = kFill;
        part += p.checks;
      }
    }
  }
  std::fclose(f);
  count = n;
  auto t1 = std::chrono::steady_clock::now();

  std::vector<uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  const unsigned char* kp = keys.data();
  const size_t kl = size_t(key_len);
  std::sort(order.begin(), order.end(), [kp, kl](uint32_t a, uint32_t b) {
    int c = std::memcmp(kp + a * kl, kp + b * kl, kl);
    return c != 0 ? c < 0 : a < b;
  });
  auto t2 = std::chrono::steady_clock::now();

  // Default levels: exact at the total, probable one below, possible two below.
  const long exact_lo = total_checks, prob = total_checks - 1, poss = total_checks - 2;
  long exact = 0, probable = 0, possible = 0;
  for (uint32_t i = 0; i + 1 < count; ++i) {
    const unsigned char* a = parts.data() + size_t(order[i]) * total_checks;
    const unsigned char* b = parts.data() + size_t(order[i + 1]) * total_checks;
    long hits = 0;
    for (const Field& p : picked) {
      if (std::memcmp(a, b, size_t(p.checks)) == 0) {
        hits += p.checks;
      } else {
        for (int j = 0; j < p.checks; ++j) {
          if (a[j] == kFill || b[j] == kFill) break;
          hits += a[j] == b[j];
        }
      }
      a += p.checks;
      b += p.checks;
    }
    if (hits < poss) continue;
    if (hits >= exact_lo) {
      ++exact;
    } else if (hits == prob) {
      ++probable;
    } else if (hits == poss) {
      ++possible;
    }
  }
  auto t3 = std::chrono::steady_clock::now();

  std::printf(
      "floor: records=%u pairs=%u checks=%d key_len=%d exact=%ld probable=%ld possible=%ld\n",
      count, count > 0 ? count - 1 : 0, total_checks, key_len, exact, probable, possible);
  std::printf("floor: read+keys %.3f s, sort %.3f s, compare %.3f s\n", Seconds(t0, t1),
              Seconds(t1, t2), Seconds(t2, t3));
  std::printf("FLOOR_SECONDS=%.3f\n", Seconds(t0, t3));
  return 0;
}
