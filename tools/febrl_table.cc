/*
 * Converts CSV text into a dBase III table, one record for each non-blank data line.
 * WriteFebrlTable checks the target and header, fills a table under a temporary name from the
 * values ParseFebrlLine returns, then closes and renames it. Values are matched to fields by
 * position alone, so kHeader and FebrlFields() must keep the same column order.
 */
#include "febrl_table.h"

#include <memory>

#include "platform/core/host.h"
#include "platform/core/value.h"

namespace twin {

namespace {

// Only the ends of the first line are trimmed before the comparison, so the single blank after
// each comma must match exactly.
constexpr std::string_view kHeader =
    "rec_id, given_name, surname, street_number, address_1, address_2, suburb, postcode, state, "
    "date_of_birth, soc_sec_id";

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // Lines are split at '\n' only, so the '\r' of a CR LF line end is dropped here.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

}  // namespace

std::vector<DbfFieldSpec> FebrlFields() {
  return {{"REC_ID", 'C', 16, 0},     {"GIVEN_NAME", 'C', 20, 0}, {"SURNAME", 'C', 25, 0},
          {"STREET_NUM", 'C', 6, 0},  {"ADDRESS_1", 'C', 45, 0},  {"ADDRESS_2", 'C', 45, 0},
          {"SUBURB", 'C', 25, 0},     {"POSTCODE", 'C', 4, 0},    {"STATE", 'C', 3, 0},
          {"DOB", 'C', 8, 0},         {"SOC_SEC_ID", 'C', 7, 0}};
}

bool ParseFebrlLine(std::string_view line, std::vector<std::string>* values, std::string* why) {
  static const std::vector<DbfFieldSpec> fields = FebrlFields();
  values->clear();
  for (;;) {
    size_t comma = line.find(',');
    // Without a further comma, substr takes the rest of the line, so the last value is stored
    // before the loop ends. Adjacent commas give an empty value, keeping later columns in place.
    values->emplace_back(TrimBlanks(line.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    line.remove_prefix(comma + 1);
  }
  if (values->size() != fields.size()) {
    *why = std::to_string(values->size()) + " values where " + std::to_string(fields.size()) +
           " are needed";
    return false;
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    // A value that is too wide rejects the line and is not cut: a 5-character POSTCODE fails, 4
    // passes.
    if ((*values)[i].size() > static_cast<size_t>(fields[i].length)) {
      *why = fields[i].name + " \"" + (*values)[i] + "\" is wider than its " +
             std::to_string(fields[i].length) + " characters";
      return false;
    }
  }
  return true;
}

FebrlResult WriteFebrlTable(const DbEnv& env, std::string_view csv, const std::string& path,
                            bool overwrite) {
  FebrlResult result;
  // records keeps the count reached before a failure, so it describes a finished table only when
  // ok is true.
  auto fail = [&](std::string message) {
    result.ok = false;
    result.message = std::move(message);
    return result;
  };
  Host* host = env.host;
  HostStat st;
  if (host->Stat(path, &st).ok() && st.exists) {
    if (st.is_dir) return fail(path + " is a directory");
    if (!overwrite) return fail(path + " already exists; give --force to replace it");
  }
  size_t eol = csv.find('\n');
  if (TrimBlanks(csv.substr(0, eol)) != kHeader) {
    return fail("the first line is not the header of a FEBRL file: " + std::string(kHeader));
  }

  const std::string temp = path + ".partial";
  std::unique_ptr<DbfTable> table;
  // Overwriting here concerns only a leftover ".partial" file; the caller's choice about path was
  // applied above.
  Status s = DbfTable::Create(env, temp, FebrlFields(), /*overwrite=*/true, &table);
  if (!s.ok()) return fail("Cannot create " + path + ": " + s.message());
  std::vector<std::string> values;
  std::string why;
  size_t line_no = 1;
  while (s.ok() && eol != std::string_view::npos) {
    // eol still marks the previous line's newline, so csv is cut past it before the next search.
    // After a final newline the remaining text is empty, is skipped as blank, and ends the loop.
    csv.remove_prefix(eol + 1);
    eol = csv.find('\n');
    ++line_no;
    std::string_view line = csv.substr(0, eol);
    if (TrimBlanks(line).empty()) continue;
    if (!ParseFebrlLine(line, &values, &why)) {
      s = Status::Error(StatusCode::kInvalid, "line " + std::to_string(line_no) + ": " + why);
      break;
    }
    s = table->AppendBlank();
    for (size_t i = 0; s.ok() && i < values.size(); ++i) {
      s = table->PutField(static_cast<int>(i), Value::Text(values[i]));
    }
    if (s.ok()) ++result.records;
  }
  // The table is closed on failure too, before its file is renamed or unlinked.
  s.Update(table->Close());
  table.reset();
  constexpr const char* kSpoilt = "the failure that spoilt the table is the one to report";
  if (!s.ok()) {
    IgnoreError(host->Unlink(temp), kSpoilt);
    return fail("Cannot write " + path + ": " + s.message());
  }
  const Status r = host->Rename(temp, path);
  if (!r.ok()) {
    IgnoreError(host->Unlink(temp), kSpoilt);
    return fail("Cannot put " + path + " in place: " + r.message());
  }
  return result;
}

}  // namespace twin
