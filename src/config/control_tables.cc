/*
 * Holds the field layouts of the four control tables as constant arrays and writes a fresh set of
 * them to disk. The layouts drive the creation of each table, the read-back check of its field
 * count and the length limits of the texts. Writing goes in stages: check the texts and the
 * directory, look for an existing set, build the screen images, write and read back each table
 * under a temporary name, then rename everything into place. The helpers hand a Status or a
 * problem text upward, where an empty text means no problem, and MakeControlTables turns it into a
 * TablesResult.
 */
#include "config/control_tables.h"

#include <fcntl.h>

#include <cstring>
#include <memory>

#include "config/passes.h"
#include "config/release.h"
#include "config/screen_images.h"

namespace twin {
namespace {

// Short names for the group column of the CONFIG rows. The other layouts leave that column out, so
// their fields stay at kNone.
constexpr ConfigGroup kOpt = ConfigGroup::kOption;
constexpr ConfigGroup kRec = ConfigGroup::kRecord;

// CONFIG: the option group first, then the record group, in the order the
// option variables list them.
constexpr ControlField kConfigFields[] = {
    {"IGN_CASE", 'L', 1, 0, kOpt},
    {"IGN_SPACES", 'L', 1, 0, kOpt},
    {"IGN_PUNCT", 'L', 1, 0, kOpt},
    {"PRINT_RPT", 'L', 1, 0, kOpt},
    {"PRINT_STAT", 'L', 1, 0, kOpt},
    {"PRN_GRPHIC", 'L', 1, 0, kOpt},
    {"SHOW_STATS", 'L', 1, 0, kOpt},
    {"MARK_EXACT", 'L', 1, 0, kOpt},
    {"SET_LEVES", 'L', 1, 0, kOpt},  // carried, unused
    {"RPT_2_FILE", 'L', 1, 0, kOpt},
    {"RPT_FNAME", 'C', kPathFieldWidth, 0, kOpt},
    {"EXACT_LO", 'N', 6, 0, kOpt},
    {"PROB_HI", 'N', 6, 0, kOpt},
    {"PROB_LO", 'N', 6, 0, kOpt},
    {"POSS_HI", 'N', 6, 0, kOpt},
    {"POSS_LO", 'N', 6, 0, kOpt},
    {"PRN_EXACT", 'L', 1, 0, kOpt},
    {"PRN_PROB", 'L', 1, 0, kOpt},
    {"PRN_POSS", 'L', 1, 0, kOpt},
    {"PORT_NUM", 'N', 1, 0, kOpt},  // carried, unused
    {"PAGE_WIDTH", 'N', 3, 0, kOpt},
    {"NBR_PICKED", 'N', 4, 0, kOpt},
    {"NBR_PRINT", 'N', 4, 0, kOpt},
    {"HEADER1", 'C', kHeaderFieldWidth, 0, kRec},
    {"HEADER2", 'C', kHeaderFieldWidth, 0, kRec},
    {"HEADER3", 'C', kHeaderFieldWidth, 0, kRec},
    {"HEADER4", 'C', kHeaderFieldWidth, 0, kRec},
    {"HEADER5", 'C', kHeaderFieldWidth, 0, kRec},
    {"HEADER6", 'C', kHeaderFieldWidth, 0, kRec},
    {"DBFNAME", 'C', kPathFieldWidth, 0, kRec},
    {"FILE_SPEC", 'C', kFileSpecWidth, 0, kRec},
    {"DBFPATH", 'C', kPathFieldWidth, 0, kRec},
    {"TOT_CHKS", 'N', 6, 0, kRec},
};

// FLDS_DAT: the structure-extended layout, then the check design.
constexpr ControlField kFieldsFields[] = {
    {"FIELD_NAME", 'C', 10, 0}, {"FIELD_TYPE", 'C', 1, 0}, {"FIELD_LEN", 'N', 3, 0},
    {"FIELD_DEC", 'N', 3, 0},   {"PICKED", 'L', 1, 0},     {"CHK_STRT", 'N', 3, 0},
    {"CHK_LEN", 'N', 3, 0},     {"PRINT_FLD", 'L', 1, 0},
};

// The lengths of the character fields are also the limits that CheckText applies to the texts. The
// two memo fields are 10 wide because the record holds just a block number; the image itself lies
// in the memo file.
constexpr ControlField kMiscFields[] = {
    {"APP_NAME", 'C', 30, 0}, {"REL_VER_NO", 'C', 20, 0}, {"COPY_RIGHT", 'C', 60, 0},
    {"AUTHOR", 'C', 60, 0},   {"AUTH_ADDR", 'C', 60, 0},  {"AUTH_EMAIL", 'C', 60, 0},
    {"BEG_SCRN", 'M', 10, 0}, {"STAT_SCRN", 'M', 10, 0},
};

// Paths, times and the key take their widths from the shared constants in the header, so a history
// record can hold the same full-width path and name as CONFIG.
constexpr ControlField kHistoryFields[] = {
    {"FILE_PATH", 'C', kPathFieldWidth, 0},
    {"FILE_NAME", 'C', kPathFieldWidth, 0},
    {"NTX_TIME", 'C', kTimeFieldWidth, 0},
    {"NKEY", 'C', kKeyFieldWidth, 0},
    {"DATE_CHKD", 'D', 8, 0},
    {"TIME_CHKD", 'C', kTimeFieldWidth, 0},
    {"NUM_CHKS", 'N', 6, 0},
    {"TOT_RECS", 'N', 10, 0},
    {"CHK_TIME", 'C', kTimeFieldWidth, 0},
    {"TOT_CHKED", 'N', 10, 0},
    {"EXCT_FND", 'N', 10, 0},
    {"PROB_FND", 'N', 10, 0},
    {"POSS_FND", 'N', 10, 0},
};

// The values are file name, alias, work area, shared flag and layout. MakeControlTables tells the
// tables apart by the address of these objects, so code there must point at them and not at
// copies.
const ControlTable kConfig{"TWIN6.CFG", "CONFIG", 1, false, kConfigFields};
const ControlTable kFields{"TWIN6A.DAT", "FLDS_DAT", 2, false, kFieldsFields};
const ControlTable kMisc{"TWIN6B.DAT", "MISC_DAT", 3, true, kMiscFields};
const ControlTable kHistory{"TWIN6HIS.DBF", "HIST_DAT", 4, false, kHistoryFields};
// This order is also the order in which ControlSetFiles lists the names, and so the order of the
// final renames.
const ControlTable* const kAll[] = {&kConfig, &kFields, &kMisc, &kHistory};

// Temporary names of a set being written, in the same directory so that
// the final renames stay on one file system. The leading dot hides them.
constexpr std::string_view kTempPrefix = ".new-";

// Builds a host path with exactly one slash added where dir lacks it: "data" gives
// "data/TWIN6.CFG", "data/" gives the same, and an empty dir gives "./TWIN6.CFG".
std::string Join(const std::string& dir, std::string_view name) {
  std::string p = dir;
  // GCC 12 at -O3 reports a false overlap inside std::string for a
  // one-letter literal assigned (GCC bug 105329), so a char is assigned.
  if (p.empty()) p = '.';
  if (p.back() != '/') p += '/';
  p += name;
  return p;
}

// Folds just the ASCII letters a to z, by subtracting 32 ('t' 116 becomes 'T' 84), so the result
// does not depend on the locale. Other bytes must match as they are.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

TablesResult Fail(TablesResult::Code code, std::string message) {
  TablesResult r;
  r.code = code;
  r.message = std::move(message);
  return r;
}

// Writes one table under path; rows is called once per record to fill it.
template <typename FillRecord>
Status WriteTable(const DbEnv& env, const std::string& path, const ControlTable& table, int records,
                  FillRecord fill) {
  std::unique_ptr<DbfTable> t;
  Status s = DbfTable::Create(env, path, table.Specs(), /*overwrite=*/true, &t);
  for (int i = 0; s.ok() && i < records; ++i) {
    s = t->AppendBlank();
    if (s.ok()) s = fill(*t);
  }
  // t is still null when Create failed. Otherwise the table is closed even after a failed record,
  // and the outcome of Close goes into the status as well, because a write may fail as late as
  // that.
  if (t) {
    s.Update(t->Close());
  }
  return s;
}

// Looks the field up by name, so a misspelt or removed field comes back as an error that stops the
// set instead of writing to a wrong column.
Status Put(DbfTable& t, std::string_view field, const Value& v) {
  int i = t.FieldIndex(field);
  if (i < 0) return Status::Error(StatusCode::kInvalid, "No field " + std::string(field));
  return t.PutField(i, v);
}

// Runs once for each of the two CONFIG records, which makes them alike. The loop has to come
// first: it sets every logical field to false and every number to 0, and would wipe out the
// defaults set below it. Character fields are left as AppendBlank made them, except FILE_SPEC.
Status FillConfig(DbfTable& t) {
  Status s;
  for (const ControlField& f : kConfigFields) {
    if (!s.ok()) break;
    if (f.type == 'L') s = Put(t, f.name, Value::Logical(false));
    if (f.type == 'N') s = Put(t, f.name, Value::Number(0));
  }
  if (s.ok()) s = Put(t, "IGN_CASE", Value::Logical(ConfigDefaults::kIgnCase));
  if (s.ok()) s = Put(t, "SHOW_STATS", Value::Logical(ConfigDefaults::kShowStats));
  for (std::string_view f : {"PRN_EXACT", "PRN_PROB", "PRN_POSS"}) {
    if (s.ok()) s = Put(t, f, Value::Logical(ConfigDefaults::kPrnClasses));
  }
  if (s.ok()) s = Put(t, "PORT_NUM", Value::Number(ConfigDefaults::kPortNum));
  if (s.ok()) s = Put(t, "FILE_SPEC", Value::Text(std::string(ConfigDefaults::kFileSpec)));
  return s;
}

struct Images {
  std::string background;
  std::string statistics;
};

// Each step runs only while the status is good, so the first failure is the one returned.
Status FillMisc(DbfTable& t, const MiscTexts& texts, const Images& images) {
  Status s = Put(t, "APP_NAME", Value::Text(texts.app_name));
  if (s.ok()) s = Put(t, "REL_VER_NO", Value::Text(texts.rel_ver_no));
  if (s.ok()) s = Put(t, "COPY_RIGHT", Value::Text(texts.copy_right));
  if (s.ok()) s = Put(t, "AUTHOR", Value::Text(texts.author));
  if (s.ok()) s = Put(t, "AUTH_ADDR", Value::Text(texts.auth_addr));
  if (s.ok()) s = Put(t, "AUTH_EMAIL", Value::Text(texts.auth_email));
  if (s.ok()) s = Put(t, "BEG_SCRN", Value::Text(images.background));
  if (s.ok()) s = Put(t, "STAT_SCRN", Value::Text(images.statistics));
  return s;
}

// Reads a written table back and checks its record count; for the
// miscellaneous table also its texts and images, byte for byte.
std::string Verify(const DbEnv& env, const std::string& path, const ControlTable& table,
                   uint32_t records, const MiscTexts* texts, const Images* images) {
  // Opens the file afresh and read-only, so the check sees what was stored and cannot alter it. An
  // empty return means the table passed.
  std::unique_ptr<DbfTable> t;
  DbfOpenOptions ro;
  ro.access = DbfAccess::kReadOnly;
  Status s = DbfTable::Open(env, path, ro, &t);
  if (!s.ok()) return s.message();
  // Tested before any field is fetched, as a table with another layout has no point in being
  // compared further.
  if (t->FieldCount() != static_cast<int>(table.fields.size())) return "wrong field count";
  if (t->RecordCount() != records) return "wrong record count";
  if (t->memo_missing()) return t->warning();
  if (texts != nullptr) {
    s = t->Go(1);
    if (!s.ok()) return s.message();
    auto text = [&](std::string_view name) {
      // Character fields come back padded with blanks to their full width, so the padding is
      // stripped before comparing. APP_NAME, for instance, is 30 wide, while its default text has
      // 20 characters.
      std::string v = t->GetField(t->FieldIndex(name)).text();
      while (!v.empty() && v.back() == ' ') v.pop_back();
      return v;
    };
    if (text("APP_NAME") != texts->app_name || text("REL_VER_NO") != texts->rel_ver_no ||
        text("COPY_RIGHT") != texts->copy_right || text("AUTHOR") != texts->author ||
        text("AUTH_ADDR") != texts->auth_addr || text("AUTH_EMAIL") != texts->auth_email) {
      return "the texts did not read back as written";
    }
    // The images are compared whole, without stripping, because blanks at the end of a screen
    // image are part of it.
    if (t->GetField(t->FieldIndex("BEG_SCRN")).text() != images->background ||
        t->GetField(t->FieldIndex("STAT_SCRN")).text() != images->statistics) {
      return "a screen image did not read back as written";
    }
  }
  return "";
}

// Checks one text of the miscellaneous table; "" when it fits.
std::string CheckText(std::string_view field, const std::string& text) {
  // The field must be one of kMiscFields, since the pointer from Find is used at once.
  const ControlField* f = kMisc.Find(field);
  if (static_cast<int>(text.size()) > f->length) {
    return std::string(field) + " is longer than its " + std::to_string(f->length) + " characters";
  }
  for (char c : text) {
    // Covers bytes above 127 whether char is signed or not: 0xC3 is -61 as a signed char and fails
    // the first test, or 195 as an unsigned one and fails the second.
    if (c < 32 || c > 126) return std::string(field) + " must be plain printable ASCII";
  }
  return "";
}

}  // namespace

// The pointer leads into the constant layout array, so it stays valid for the whole run and must
// not be freed.
const ControlField* ControlTable::Find(std::string_view name) const {
  for (const ControlField& f : fields) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

// Drops the configuration group, which means nothing to the table layer.
std::vector<DbfFieldSpec> ControlTable::Specs() const {
  std::vector<DbfFieldSpec> specs;
  specs.reserve(fields.size());
  for (const ControlField& f : fields) {
    specs.push_back(DbfFieldSpec{std::string(f.name), f.type, f.length, f.decimals});
  }
  return specs;
}

const ControlTable& ConfigTable() { return kConfig; }
const ControlTable& FieldsTable() { return kFields; }
const ControlTable& MiscTable() { return kMisc; }
const ControlTable& HistoryTable() { return kHistory; }
std::span<const ControlTable* const> ControlTables() { return kAll; }

std::vector<std::string> ControlSetFiles() {
  std::vector<std::string> files;
  for (const ControlTable* t : kAll) files.emplace_back(t->file_name);
  // The memo name is derived from the table's name, so renaming the table in kMisc carries its
  // memo file along.
  files.push_back(MemoPathFor(std::string(kMisc.file_name)));
  return files;
}

MiscTexts DefaultMiscTexts() {
  MiscTexts t;
  t.app_name = "TWIN Db MatchFinder";
  // "Release " must stay 8 characters long: "Rel" is found at position 0, and the number is read
  // from position 8.
  t.rel_ver_no = "Release ";
  t.rel_ver_no += kReleaseNumber;
  t.copy_right = "Copyright (c) 2026 Twin Data Tools";
  t.author = "Twin Data Tools, MatchFinder support desk";
  t.auth_addr = "6 Mill Lane, Riverton";
  t.auth_email = "support@matchfinder.example";
  return t;
}

TablesResult MakeControlTables(const DbEnv& env, const std::string& dir,
                               const MakeTablesOptions& options) {
  const MiscTexts& texts = options.texts;
  for (const auto& [field, text] :
       {std::pair<std::string_view, const std::string*>{"APP_NAME", &texts.app_name},
        {"REL_VER_NO", &texts.rel_ver_no},
        {"COPY_RIGHT", &texts.copy_right},
        {"AUTHOR", &texts.author},
        {"AUTH_ADDR", &texts.auth_addr},
        {"AUTH_EMAIL", &texts.auth_email}}) {
    // All texts are checked before the disk is touched, so a bad one leaves nothing to clean up.
    std::string problem = CheckText(field, *text);
    if (!problem.empty()) return Fail(TablesResult::kBadText, problem);
  }

  Host* host = env.host;
  HostStat st;
  Status r = host->Stat(dir, &st);
  if (!r.ok() || !st.exists) return Fail(TablesResult::kNoDir, dir + ": no such directory");
  if (!st.is_dir) return Fail(TablesResult::kNoDir, dir + " is not a directory");

  std::vector<HostDirEntry> entries;
  r = host->ListNames(dir, &entries);
  if (!r.ok()) return Fail(TablesResult::kFailed, "Cannot list " + dir + ": " + r.message());
  const std::vector<std::string> files = ControlSetFiles();
  std::string present;
  for (const std::string& f : files) {
    for (const HostDirEntry& e : entries) {
      // Collects the names as they stand in the directory, so the message shows the user the real
      // spelling, such as "twin6.cfg".
      if (EqualNoCase(e.name, f)) present += (present.empty() ? "" : ", ") + e.name;
    }
  }
  if (!present.empty() && !options.force) {
    return Fail(TablesResult::kExists, dir + " already holds control tables (" + present + ")");
  }

  Images images;
  images.background = ScreenToImage(DesignBackgroundScreen(texts.app_name, texts.rel_ver_no));
  images.statistics = ScreenToImage(DesignStatScreen());
  if (!ImageFitsMemo(images.background) || !ImageFitsMemo(images.statistics)) {
    return Fail(TablesResult::kFailed,
                "A screen image holds the byte 0x1A, which a dBase III memo cannot keep");
  }

  // "TWIN6B.DAT" becomes ".new-TWIN6B.DAT" in dir. The memo file written beside it has to come out
  // as ".new-TWIN6B.DBT", because the clean-up and the renames look for it under that name.
  auto temp = [&](std::string_view name) {
    return Join(dir, std::string(kTempPrefix) + std::string(name));
  };
  // With force, the design's extra passes go too: their table is written
  // empty with the set, as the fields of the old design are.
  std::vector<std::string> written = files;
  // This list serves both the clean-up and the renames, so a file added to the writing below must
  // be added here too.
  if (options.force) written.emplace_back(kPassesFileName);
  // May be called at any stage: it tries every name, including files not written yet, and ignores
  // the errors that causes.
  auto remove_temps = [&] {
    for (const std::string& f : written)
      IgnoreError(host->Unlink(temp(f)), "the failure that stopped the set is the one to report");
  };

  struct Step {
    const ControlTable* table;
    uint32_t records;
  };
  // The record counts here are what Verify expects. WriteTable gets its own counts in the loop
  // below, so a change to one needs the same change to the other.
  const Step steps[] = {{&kConfig, 2}, {&kFields, 0}, {&kMisc, 1}, {&kHistory, 0}};
  for (const Step& step : steps) {
    const std::string path = temp(step.table->file_name);
    Status s;
    if (step.table == &kConfig) {
      s = WriteTable(env, path, kConfig, 2, FillConfig);
    } else if (step.table == &kMisc) {
      s = WriteTable(env, path, kMisc, 1, [&](DbfTable& t) { return FillMisc(t, texts, images); });
    } else {
      s = WriteTable(env, path, *step.table, 0, [](DbfTable&) { return Status::Ok(); });
    }
    std::string problem = s.ok() ? "" : s.message();
    if (problem.empty()) {
      bool misc = step.table == &kMisc;
      // Only the miscellaneous table has contents to compare; for the others the null pointers
      // limit the check to field and record counts.
      problem = Verify(env, path, *step.table, step.records, misc ? &texts : nullptr,
                       misc ? &images : nullptr);
    }
    if (!problem.empty()) {
      remove_temps();
      return Fail(TablesResult::kFailed, "Cannot write " + std::string(step.table->file_name) +
                                             " in " + dir + ": " + problem);
    }
  }

  if (options.force) {
    const std::string path = temp(kPassesFileName);
    std::unique_ptr<DbfTable> t;
    Status s = DbfTable::Create(env, path, PassesTableSpecs(), /*overwrite=*/true, &t);
    if (t) s.Update(t->Close());
    // Loading the new table through LoadPasses proves that the program's own reader accepts it,
    // and IsDefault that it holds no passes.
    PassesDesign back;
    if (s.ok()) s = LoadPasses(env, path, &back);
    if (s.ok() && !back.IsDefault()) {
      s = Status::Error(StatusCode::kCorrupt, "the table did not read back empty");
    }
    if (!s.ok()) {
      remove_temps();
      return Fail(TablesResult::kFailed, "Cannot write " + std::string(kPassesFileName) + " in " +
                                             dir + ": " + s.message());
    }
  }

  // Reached only when every table has been written and read back. Each rename stays within dir and
  // takes the place of an older file of the same name.
  for (const std::string& f : written) {
    r = host->Rename(temp(f), Join(dir, f));
    if (!r.ok()) {
      remove_temps();
      return Fail(TablesResult::kFailed,
                  "Cannot put " + f + " in place in " + dir + ": " + r.message());
    }
  }
  return TablesResult{};
}

}  // namespace twin
