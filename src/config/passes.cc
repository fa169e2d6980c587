/*
 * Turns the records of the pass table into a checked PassesDesign and writes one back. Loading
 * opens the table read-only, matches its columns against the layout, reads each record that is not
 * deleted into a Row, sorts the rows into settings and passes, and builds the passes in number
 * order. Saving runs that same load on a temporary file and renames it over the real one only if
 * the result equals the design given, so the loading rules also guard what is saved. Both
 * directions share one layout array, so a change there alters what is created and what is
 * accepted. A separate check compares a finished pass with the data table, which loading knows
 * nothing about.
 */
#include "config/passes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "platform/core/trim.h"

namespace twin {
namespace {

// One column of the layout. Decimals have no member because every number column is whole:
// FindColumns demands 0 decimals and PassesTableSpecs writes 0.
struct PassesColumn {
  const char* name;
  char type;
  int length;
};

// The layout, in field order.
constexpr PassesColumn kColumns[] = {
    {"PASS_NO", 'N', 1}, {"KEY_ORDER", 'N', 2}, {"FIELD_NAME", 'C', 10}, {"CHK_STRT", 'N', 3},
    {"CHK_LEN", 'N', 3}, {"EXACT_LO", 'N', 3},  {"PROB_HI", 'N', 3},     {"PROB_LO", 'N', 3},
    {"POSS_HI", 'N', 3}, {"POSS_LO", 'N', 3},   {"JOIN_CLASS", 'C', 1},  {"BLANK_RULE", 'C', 1},
};

// A new table is written under this name beside the old one, then renamed
// over it. The leading dot hides it.
constexpr const char* kTempPrefix = ".new-";

// Broken table rules get kInvalid, which keeps them apart from kNotFound, the one code LoadPasses
// turns into a default design.
Status Refuse(std::string message) {
  return Status::Error(StatusCode::kInvalid, std::move(message));
}

std::string PassName(int pass_no) { return "Pass " + std::to_string(pass_no); }

std::string Trimmed(std::string_view s) { return std::string(TrimBlanks(s)); }

// Changes ASCII letters only, whatever the locale; other bytes stay as they are.
std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// One record of the table as read, before the rules are applied.
struct Row {
  uint32_t recno = 0;
  int pass_no = 0;
  int key_order = 0;
  std::string field;
  int chk_strt = 0, chk_len = 0;
  PassLevels levels;
  std::string join, blank;
};

// The column indexes of the layout in an opened table; refuses a table with
// memo fields, and one that lacks a field of the layout or holds it with
// another type, width or decimals.
Status FindColumns(const DbfTable& t, std::map<std::string, int>* columns) {
  if (t.version() != 0x03) {
    return Refuse(std::string(kPassesFileName) +
                  " must be a dBase III table without memo (version byte 0x03).");
  }
  // Columns are found by name, so their order in the file does not matter and additional columns
  // go unnoticed.
  for (const PassesColumn& c : kColumns) {
    const int i = t.FieldIndex(c.name);
    if (i < 0) return Refuse(std::string(kPassesFileName) + " has no field " + c.name + ".");
    const DbfField& f = t.field(i);
    if (f.type != c.type) {
      return Refuse(std::string(kPassesFileName) + ": field " + c.name + " must be of type " +
                    std::string(1, c.type) + ".");
    }
    if (f.length != c.length || (c.type == 'N' && f.decimals != 0)) {
      return Refuse(std::string(kPassesFileName) + ": field " + c.name + " must be " +
                    std::string(1, c.type) + " " + std::to_string(c.length) +
                    (c.type == 'N' ? ", without decimals." : "."));
    }
    (*columns)[c.name] = i;
  }
  return Status::Ok();
}

// A number field of the current record as a whole number; refuses a
// fraction. Blank reads as 0.
Status WholeNumber(const DbfTable& t, int column, const std::string& who, const char* name,
                   int* out) {
  const double v = t.GetField(column).number();
  // Negative whole numbers get through here, so the range checks come later. The cast below fits
  // an int because FindColumns has already held the number columns to at most 3 characters.
  if (v != std::floor(v)) {
    return Refuse(who + ": " + name + " must be a whole number.");
  }
  *out = static_cast<int>(v);
  return Status::Ok();
}

Status ReadRow(const DbfTable& t, const std::map<std::string, int>& col, Row* row) {
  // Messages name the record number until PASS_NO has been read, and the pass from then on. If
  // PASS_NO itself fails, the pass name built from it goes unused, since the calls that would take
  // it are skipped.
  const std::string who = "Record " + std::to_string(t.RecNo());
  row->recno = t.RecNo();
  Status s = WholeNumber(t, col.at("PASS_NO"), who, "PASS_NO", &row->pass_no);
  const std::string pass = PassName(row->pass_no);
  if (s.ok()) s = WholeNumber(t, col.at("KEY_ORDER"), pass, "KEY_ORDER", &row->key_order);
  if (s.ok()) s = WholeNumber(t, col.at("CHK_STRT"), pass, "CHK_STRT", &row->chk_strt);
  if (s.ok()) s = WholeNumber(t, col.at("CHK_LEN"), pass, "CHK_LEN", &row->chk_len);
  if (s.ok()) s = WholeNumber(t, col.at("EXACT_LO"), pass, "EXACT_LO", &row->levels.exact_lo);
  if (s.ok()) s = WholeNumber(t, col.at("PROB_HI"), pass, "PROB_HI", &row->levels.prob_hi);
  if (s.ok()) s = WholeNumber(t, col.at("PROB_LO"), pass, "PROB_LO", &row->levels.prob_lo);
  if (s.ok()) s = WholeNumber(t, col.at("POSS_HI"), pass, "POSS_HI", &row->levels.poss_hi);
  if (s.ok()) s = WholeNumber(t, col.at("POSS_LO"), pass, "POSS_LO", &row->levels.poss_lo);
  // Texts are trimmed and put in upper case before any rule sees them, so "lastname" and
  // "LASTNAME" count as the same field in BuildPass and "e" is accepted as join class E.
  row->field = Upper(Trimmed(t.GetField(col.at("FIELD_NAME")).text()));
  row->join = Upper(Trimmed(t.GetField(col.at("JOIN_CLASS")).text()));
  row->blank = Upper(Trimmed(t.GetField(col.at("BLANK_RULE")).text()));
  return s;
}

// The design's two settings from the settings record. Its other fields
// must be empty: a pass's field or checks put there would belong to no pass.
Status ApplySettings(const Row& row, PassesDesign* design) {
  // Zero and blank both count as empty, because a blank number reads as 0. The first filled field
  // found is the one named.
  auto must_be_empty = [](const char* name) {
    return Refuse(std::string("Settings: ") + name + " must be empty on the settings record.");
  };
  if (row.key_order != 0) return must_be_empty("KEY_ORDER");
  if (!row.field.empty()) return must_be_empty("FIELD_NAME");
  if (row.chk_strt != 0) return must_be_empty("CHK_STRT");
  if (row.chk_len != 0) return must_be_empty("CHK_LEN");
  const PassLevels& l = row.levels;
  if (l.exact_lo != 0) return must_be_empty("EXACT_LO");
  if (l.prob_hi != 0) return must_be_empty("PROB_HI");
  if (l.prob_lo != 0) return must_be_empty("PROB_LO");
  if (l.poss_hi != 0) return must_be_empty("POSS_HI");
  if (l.poss_lo != 0) return must_be_empty("POSS_LO");
  // The letters accepted here must stay equal to the char values of JoinClass, because WriteDesign
  // stores the enum value itself as the letter.
  if (row.join.empty() || row.join == "P") {
    design->join = JoinClass::kProbable;
  } else if (row.join == "E") {
    design->join = JoinClass::kExact;
  } else if (row.join == "2") {
    design->join = JoinClass::kTwoPasses;
  } else if (row.join == "A") {
    design->join = JoinClass::kAll;
  } else {
    return Refuse("Settings: JOIN_CLASS " + row.join + " is not E, P, 2 or A.");
  }
  if (row.blank.empty()) {
    design->blank = BlankRule::kHits;
  } else if (row.blank == "N") {
    design->blank = BlankRule::kNoHit;
  } else {
    return Refuse("Settings: BLANK_RULE " + row.blank + " is not blank or N.");
  }
  return Status::Ok();
}

// The levels in order, as the levels form keeps them: exact above probable
// above possible, the exact level within the total.
std::string LevelsProblem(const PassLevels& l, int total) {
  // Only all five at zero means unset. With EXACT_LO 10 alone filled in, the check goes on and
  // refuses the pass, because POSS_HI 0 is not below PROB_LO 0.
  if (l.unset()) return "";
  if (l.exact_lo > total) {
    return "EXACT_LO " + std::to_string(l.exact_lo) + " is above the total of " +
           std::to_string(total) + " checks.";
  }
  // Each broken rule names the level and the one it must stay under, in a
  // line short enough for a message box.
  auto level = [](const char* name, int v) { return std::string(name) + " " + std::to_string(v); };
  // Between two classes the comparison is strict, so no hit count falls in both; within a class
  // low and high may be equal. For a total of 10, the levels 10, 9, 7, 6, 4 pass: 9 is below 10, 7
  // is not above 9, 6 is below 7 and 4 is not above 6.
  if (l.prob_hi >= l.exact_lo) {
    return level("PROB_HI", l.prob_hi) + " is not below " + level("EXACT_LO", l.exact_lo) + ".";
  }
  if (l.prob_lo > l.prob_hi) {
    return level("PROB_LO", l.prob_lo) + " is above " + level("PROB_HI", l.prob_hi) + ".";
  }
  if (l.poss_hi >= l.prob_lo) {
    return level("POSS_HI", l.poss_hi) + " is not below " + level("PROB_LO", l.prob_lo) + ".";
  }
  if (l.poss_lo > l.poss_hi) {
    return level("POSS_LO", l.poss_lo) + " is above " + level("POSS_HI", l.poss_hi) + ".";
  }
  return "";
}

// Builds one extra pass from its records; refuses gaps, repeats and a
// total below 4.
Status BuildPass(int pass_no, std::vector<Row> rows, ExtraPass* pass) {
  const std::string who = PassName(pass_no);
  // Records may stand in the file in any order; after sorting, row i must hold key order i + 1,
  // which lets one walk find both repeats and gaps.
  std::sort(rows.begin(), rows.end(),
            [](const Row& a, const Row& b) { return a.key_order < b.key_order; });
  std::set<std::string> seen;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    const int want = static_cast<int>(i) + 1;
    // Must come before the repeat test: a key order of 0 is also less than the wanted 1 and would
    // be reported as there twice.
    if (r.key_order < 1) {
      return Refuse(who + ": key order " + std::to_string(r.key_order) + " is below 1.");
    }
    // Sorted orders 1, 2, 2 reach the third row with 3 wanted and 2 found, a repeat. Orders 1, 3
    // reach the second row with 2 wanted and 3 found, so the test after this one reports 2 as
    // missing.
    if (r.key_order < want) {
      return Refuse(who + ": key order " + std::to_string(r.key_order) + " is there twice.");
    }
    if (r.key_order > want) {
      return Refuse(who + ": key order " + std::to_string(want) + " is missing.");
    }
    if (r.field.empty()) {
      return Refuse(who + ": key order " + std::to_string(r.key_order) + " names no field.");
    }
    if (!seen.insert(r.field).second) {
      return Refuse(who + ": field " + r.field + " is there twice.");
    }
    if (r.chk_strt < 1) {
      return Refuse(who + ": field " + r.field + " has a check start below 1.");
    }
    if (r.chk_len < 1) {
      return Refuse(who + ": field " + r.field + " has a check length below 1.");
    }
    pass->fields.push_back(PassField{r.field, r.chk_strt, r.chk_len});
  }
  const int total = pass->TotalChecks();
  if (total < 4) {
    return Refuse(who + ": a total of " + std::to_string(total) +
                  " checks; a pass needs at least 4.");
  }
  // After the sort the front row is key order 1, the record that carries the levels; those on
  // later rows are not used. There is a front row because LoadPasses creates a pass's list only
  // when it adds a row to it. Unset levels are kept as zeros, so saving the design again does not
  // freeze the defaults into numbers.
  pass->levels = rows.front().levels;
  const std::string levels = LevelsProblem(pass->levels, total);
  if (!levels.empty()) return Refuse(who + ": " + levels);
  return Status::Ok();
}

// Compares the levels as stored, not the effective ones: unset levels differ from the same numbers
// written out. The order of the fields counts too, since it is the key order.
bool SamePass(const ExtraPass& a, const ExtraPass& b) {
  if (a.fields.size() != b.fields.size()) return false;
  for (size_t i = 0; i < a.fields.size(); ++i) {
    const PassField &x = a.fields[i], &y = b.fields[i];
    if (x.name != y.name || x.chk_strt != y.chk_strt || x.chk_len != y.chk_len) return false;
  }
  const PassLevels &l = a.levels, &m = b.levels;
  return l.exact_lo == m.exact_lo && l.prob_hi == m.prob_hi && l.prob_lo == m.prob_lo &&
         l.poss_hi == m.poss_hi && l.poss_lo == m.poss_lo;
}

bool SameDesign(const PassesDesign& a, const PassesDesign& b) {
  if (a.join != b.join || a.blank != b.blank || a.extra.size() != b.extra.size()) return false;
  for (size_t i = 0; i < a.extra.size(); ++i) {
    if (!SamePass(a.extra[i], b.extra[i])) return false;
  }
  return true;
}

// Where the new table is written: beside the old one, so that the rename
// stays on one file system.
std::string TempPathFor(const std::string& host_path) {
  // "/data/TWIN6P.DAT" becomes "/data/.new-TWIN6P.DAT"; a path without a slash just gets the
  // prefix.
  const size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) return kTempPrefix + host_path;
  return host_path.substr(0, slash + 1) + kTempPrefix + host_path.substr(slash + 1);
}

// Writes the whole design into a new table at `path`, overwriting a file left there by an earlier
// attempt. After the first failure no further record or field is written, but the table is still
// closed.
Status WriteDesign(const DbEnv& env, const std::string& path, const PassesDesign& design) {
  std::unique_ptr<DbfTable> t;
  Status s = DbfTable::Create(env, path, PassesTableSpecs(), /*overwrite=*/true, &t);
  if (!s.ok()) return s;
  auto put = [&t](const char* name, const Value& v) { return t->PutField(t->FieldIndex(name), v); };
  for (size_t p = 0; s.ok() && p < design.extra.size(); ++p) {
    const ExtraPass& pass = design.extra[p];
    for (size_t k = 0; s.ok() && k < pass.fields.size(); ++k) {
      const PassField& f = pass.fields[k];
      s = t->AppendBlank();
      // The pass number comes from the position in `extra`: index 0 is pass 2. Key orders likewise
      // come from the field's position, so the numbering has no gaps.
      if (s.ok()) s = put("PASS_NO", Value::Number(static_cast<double>(p) + 2));
      if (s.ok()) s = put("KEY_ORDER", Value::Number(static_cast<double>(k) + 1));
      if (s.ok()) s = put("FIELD_NAME", Value::Text(f.name));
      if (s.ok()) s = put("CHK_STRT", Value::Number(f.chk_strt));
      if (s.ok()) s = put("CHK_LEN", Value::Number(f.chk_len));
      // Later records of the pass leave the level columns blank, which read back as 0.
      if (k != 0) continue;
      // The pass's levels, on its first record.
      const PassLevels& l = pass.levels;
      if (s.ok()) s = put("EXACT_LO", Value::Number(l.exact_lo));
      if (s.ok()) s = put("PROB_HI", Value::Number(l.prob_hi));
      if (s.ok()) s = put("PROB_LO", Value::Number(l.prob_lo));
      if (s.ok()) s = put("POSS_HI", Value::Number(l.poss_hi));
      if (s.ok()) s = put("POSS_LO", Value::Number(l.poss_lo));
    }
  }
  // A default design gets no settings record, which leaves the table empty. With an extra pass the
  // record is written even when both settings have their default values.
  if (s.ok() && !design.IsDefault()) {
    s = t->AppendBlank();
    if (s.ok()) s = put("PASS_NO", Value::Number(0));
    if (s.ok()) s = put("JOIN_CLASS", Value::Text(std::string(1, static_cast<char>(design.join))));
    if (s.ok() && design.blank == BlankRule::kNoHit) s = put("BLANK_RULE", Value::Text("N"));
  }
  // Closing comes before the return on success and failure alike, so that SavePasses does not
  // read, rename or unlink a table still open for writing. The result of the close counts in the
  // returned status.
  s.Update(t->Close());
  return s;
}

}  // namespace

int ExtraPass::TotalChecks() const {
  int total = 0;
  for (const PassField& f : fields) total += f.chk_len;
  return total;
}

// Worked out on each call, so it follows changes to the fields. Check lengths 5 and 3 give a total
// of 8: exact from 8, probable at 7 only, possible at 6 only.
PassLevels ExtraPass::Effective() const {
  if (!levels.unset()) return levels;
  const int t = TotalChecks();
  PassLevels l;
  l.exact_lo = t;
  l.prob_hi = t - 1;
  l.prob_lo = t - 1;
  l.poss_hi = t - 2;
  l.poss_lo = t - 2;
  return l;
}

std::vector<DbfFieldSpec> PassesTableSpecs() {
  std::vector<DbfFieldSpec> specs;
  for (const PassesColumn& c : kColumns) specs.push_back(DbfFieldSpec{c.name, c.type, c.length, 0});
  return specs;
}

// The caller's design is reset first and filled only at the very end, so a refusal at any point
// leaves the default design, not half of the one read.
Status LoadPasses(const DbEnv& env, const std::string& host_path, PassesDesign* design) {
  *design = PassesDesign{};
  std::unique_ptr<DbfTable> t;
  DbfOpenOptions ro;
  ro.access = DbfAccess::kReadOnly;
  Status s = DbfTable::Open(env, host_path, ro, &t);
  // No table: the one-pass design.
  if (s.code() == StatusCode::kNotFound) return Status::Ok();
  if (!s.ok()) return s;
  std::map<std::string, int> columns;
  s = FindColumns(*t, &columns);
  if (!s.ok()) return s;

  // The map keeps the passes in ascending number whatever the record order, and the gap check
  // below depends on that.
  std::map<int, std::vector<Row>> passes;
  bool have_settings = false;
  PassesDesign read;
  for (uint32_t recno = 1; recno <= t->RecordCount(); ++recno) {
    s = t->Go(recno);
    if (!s.ok()) return s;
    // Deleted records are passed over before any rule applies, so they cause no repeats and fill
    // no gaps.
    if (t->Deleted()) continue;
    Row row;
    s = ReadRow(*t, columns, &row);
    if (!s.ok()) return s;
    // The settings record may stand anywhere in the table; it is applied when met and does not
    // enter the pass map.
    if (row.pass_no == 0) {
      if (have_settings) return Refuse("Settings: there is more than one record with PASS_NO 0.");
      have_settings = true;
      s = ApplySettings(row, &read);
      if (!s.ok()) return s;
      continue;
    }
    if (row.pass_no < 2 || row.pass_no > kMaxPasses) {
      return Refuse(PassName(row.pass_no) + ": PASS_NO must be 2, 3 or 4 (0 for the settings).");
    }
    // The settings hold for the whole design: on a pass record they would
    // be dropped unseen.
    for (const auto& [name, text] :
         {std::pair{"JOIN_CLASS", &row.join}, std::pair{"BLANK_RULE", &row.blank}}) {
      if (!text->empty()) {
        return Refuse(PassName(row.pass_no) + ": " + name +
                      " belongs on the settings record (PASS_NO 0) only.");
      }
    }
    passes[row.pass_no].push_back(std::move(row));
  }

  int want = 2;
  for (auto& [pass_no, rows] : passes) {
    // With passes 2 and 4 present, 3 is wanted when 4 comes up, so pass 3 is reported missing.
    // This is what lets the index in `extra` stand for the pass number minus 2.
    if (pass_no != want) {
      return Refuse(PassName(want) + " is missing: passes are numbered without gaps from 2.");
    }
    ExtraPass pass;
    s = BuildPass(pass_no, std::move(rows), &pass);
    if (!s.ok()) return s;
    read.extra.push_back(std::move(pass));
    ++want;
  }
  *design = std::move(read);
  return Status::Ok();
}

// The order matters: write and close, read back, compare, and only then rename. Until the rename
// the old table is untouched. A design that breaks a loading rule fails at the read back, and a
// field name in lower case fails the comparison because it returns in upper case.
Status SavePasses(const DbEnv& env, const std::string& host_path, const PassesDesign& design) {
  const std::string temp = TempPathFor(host_path);
  Status s = WriteDesign(env, temp, design);
  if (s.ok()) {
    // The new table must read back as the design before it replaces the old.
    PassesDesign back;
    s = LoadPasses(env, temp, &back);
    if (s.ok() && !SameDesign(back, design)) {
      s = Status::Error(StatusCode::kIoError,
                        "the written " + std::string(kPassesFileName) + " did not read back");
    }
  }
  if (s.ok()) {
    const Status r = env.host->Rename(temp, host_path);
    if (!r.ok()) s = Status::Error(StatusCode::kIoError, r.message());
  }
  // Reached from a failure at any step, including a create that left no file to remove. The status
  // code of that step is kept and only the message gets a prefix.
  if (!s.ok()) {
    IgnoreError(env.host->Unlink(temp), "the write's failure is the one to report");
    return Status::Error(s.code(),
                         "Cannot write " + std::string(kPassesFileName) + ": " + s.message());
  }
  return Status::Ok();
}

// Stops at the first field that does not fit and returns its reason. Levels are not looked at
// here, since they do not depend on the data table.
std::string CheckPassAgainstTable(const ExtraPass& pass, int pass_no, const DbfTable& table) {
  const std::string who = PassName(pass_no);
  for (const PassField& f : pass.fields) {
    const int i = table.FieldIndex(f.name);
    if (i < 0) return who + ": field " + f.name + " is not in the table.";
    const DbfField& field = table.field(i);
    if (field.type != 'C' && field.type != 'N' && field.type != 'D' && field.type != 'L') {
      return who + ": field " + f.name + " is of type " + std::string(1, field.type) +
             ", which the key cannot hold.";
    }
    // The last compared position is start + length - 1. In a field 10 wide, start 8 with length 3
    // ends at 10 and fits, while length 4 ends at 11 and is refused. The lower bounds are tested
    // again because a pass need not have come from LoadPasses.
    if (f.chk_strt < 1 || f.chk_len < 1 || f.chk_strt + f.chk_len - 1 > field.length) {
      return who + ": the checks of " + f.name + " (" + std::to_string(f.chk_strt) + ", " +
             std::to_string(f.chk_len) + ") run past its width of " + std::to_string(field.length) +
             ".";
    }
  }
  return "";
}

}  // namespace twin
