// twin6-bench-export: the picked fields of a table as CSV, for a check
// written in another engine's SQL (bench/duckdb/duckdb_check.mjs).
//
//   twin6-bench-export TABLE.DBF OUT.CSV FIELD[:START:CHECKS] ...
//
// One line per record, deleted ones included (a check walks them too):
// "recno" and then each named field's stored bytes, every value in double
// quotes (its double quotes doubled) with its blanks kept, each byte of 128
// or more written as the character of that code point (so one stored byte
// is one character, in the byte order). The fields come in the table's
// order, whatever the order they are named in: a check keys and compares
// its fields in that order. A header line names the columns REC and F1,
// F2, ... A first line "#" gives each field's type, length and name for
// the SQL's generator, as TYPE:LENGTH:DECIMALS:NAME words. A table whose
// named fields hold a NUL byte is refused: the text functions of a check
// end a text at a NUL, which the SQL does not copy.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/host.h"
#include "platform/db/dbf.h"

namespace {

int Fail(const std::string& what) {
  std::fprintf(stderr, "twin6-bench-export: %s\n", what.c_str());
  return 1;
}

void AppendQuoted(std::string_view bytes, std::string* out) {
  out->push_back('"');
  for (char c : bytes) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '"') {
      out->append("\"\"");
    } else if (u < 0x80) {
      out->push_back(c);
    } else {
      out->push_back(static_cast<char>(0xC0 | (u >> 6)));
      out->push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
  }
  out->push_back('"');
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: twin6-bench-export TABLE.DBF OUT.CSV FIELD[:START:CHECKS] ...\n", stderr);
    return 2;
  }
  std::unique_ptr<twin::Clock> clock = twin::NewRealClock();
  twin::DbEnv env{twin::RealHost(), clock.get()};
  std::unique_ptr<twin::DbfTable> table;
  twin::DbfOpenOptions ro;
  ro.access = twin::DbfAccess::kReadOnly;
  twin::Status s = twin::DbfTable::Open(env, argv[1], ro, &table);
  if (!s.ok()) return Fail(std::string("cannot open ") + argv[1] + ": " + s.message());
  std::vector<int> picked;
  for (int i = 3; i < argc; ++i) {
    std::string name(argv[i]);
    name = name.substr(0, name.find(':'));
    int f = table->FieldIndex(name);
    if (f < 0) return Fail(std::string("no field ").append(name).append(" in ").append(argv[1]));
    if (std::find(picked.begin(), picked.end(), f) != picked.end()) {
      return Fail(std::string("field ").append(name).append(" is named twice"));
    }
    picked.push_back(f);
  }
  std::sort(picked.begin(), picked.end());
  std::string types = "#";
  std::string columns = "REC";
  for (size_t i = 0; i < picked.size(); ++i) {
    const twin::DbfField& field = table->field(picked[i]);
    types.append(" ").append(1, field.type).append(":").append(std::to_string(field.length));
    types.append(":").append(std::to_string(field.decimals)).append(":").append(field.name);
    columns += ",F" + std::to_string(i + 1);
  }
  std::FILE* file = std::fopen(argv[2], "wb");
  if (file == nullptr) return Fail(std::string("cannot write ") + argv[2]);
  std::string out = types;
  out += '\n';
  out += columns;
  out += '\n';
  const uint32_t n = table->RecordCount();
  const size_t len = static_cast<size_t>(table->record_length());
  constexpr uint32_t kChunk = 16384;
  std::vector<char> buf(kChunk * len);
  bool written = true;
  for (uint32_t first = 1; first <= n && written; first += kChunk) {
    uint32_t count = std::min(kChunk, n - first + 1);
    s = table->ReadRecordsAt(first, count, buf.data());
    if (!s.ok()) {
      std::fclose(file);
      return Fail(std::string("cannot read ") + argv[1] + ": " + s.message());
    }
    for (uint32_t r = 0; r < count; ++r) {
      std::string_view rec(buf.data() + r * len, len);
      out += std::to_string(first + r);
      for (int f : picked) {
        const twin::DbfField& field = table->field(f);
        std::string_view bytes = rec.substr(static_cast<size_t>(field.offset),
                                            static_cast<size_t>(field.length));
        if (bytes.find('\0') != std::string_view::npos) {
          std::fclose(file);
          return Fail("record " + std::to_string(first + r) + " holds a NUL byte in " +
                      field.name);
        }
        out.push_back(',');
        AppendQuoted(bytes, &out);
      }
      out.push_back('\n');
    }
    written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    out.clear();
  }
  if (std::fclose(file) != 0 || !written) return Fail(std::string("cannot write ") + argv[2]);
  return 0;
}
