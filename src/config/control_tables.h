// The four control tables in the program's home directory: their layouts as
// data, the texts that come with the program, and the writer of a fresh set
// (used by the twin6-mktables generator, and by the program itself only to
// fill a new home in the user's data directory).
//
// | File           | Alias      | Area | Opened                  | Records          |
// |----------------|------------|------|-------------------------|------------------|
// | "TWIN6.CFG"    | `CONFIG`   | 1    | exclusive               | exactly 2        |
// | "TWIN6A.DAT"   | `FLDS_DAT` | 2    | exclusive               | one per field    |
// | "TWIN6B.DAT"   | `MISC_DAT` | 3    | shared, record 1 locked | 1                |
// | "TWIN6HIS.DBF" | `HIST_DAT` | 4    | exclusive               | one per run      |
//
// TWIN6B.DAT has a memo file beside it, "TWIN6B.DBT", holding the two screen
// images; it belongs to the set.
//
// Widths chosen (the field tables in the .cc list every field):
// - Paths: `DBFPATH`, `DBFNAME`, `FILE_PATH`, `FILE_NAME`, `RPT_FNAME` are
//   225 characters each, so any split of a full name of up to 225 characters
//   into directory and name fits, and a history record holds exactly what
//   the configuration held.
// - `HEADER1` to `HEADER6`: 254 characters, the widest character field of a
//   dBase III table. A report line can be wider (its width has no upper
//   limit); the header builder cuts longer lines to this width.
// - `NKEY`: 254 characters. The key expression is "_upper(" + pieces + ")"
//   and field selection keeps its estimate (25 + pieces with their "+") at
//   256 or less, so the expression is at most 238 characters.
// - Counts of records (`TOT_RECS`, `TOT_CHKED`, `EXCT_FND`, `PROB_FND`,
//   `POSS_FND`): 10 digits, the largest record count a table header holds.
// - Numbers of checks and levels: 6 digits. Field counts (`NBR_PICKED`,
//   `NBR_PRINT`): 4 digits (a table header holds at most 2046 fields).
// - The two carried fields that no operation uses: `SET_LEVES` logical,
//   `PORT_NUM` a one-digit printer port number (1, LPT1).
// - `FLDS_DAT` starts with the dBase structure-extended layout: FIELD_NAME
//   C10, FIELD_TYPE C1, FIELD_LEN N3, FIELD_DEC N3.
// - Screen images: memo fields (each image is 4000 bytes, more than a
//   character field holds). An image may not hold the byte 0x1A, the memo
//   end mark; the writer refuses one that does and reads every image back
//   after writing it.
#ifndef TWIN_CONFIG_CONTROL_TABLES_H_
#define TWIN_CONFIG_CONTROL_TABLES_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/dbf.h"

namespace twin {

// Widths other parts of the program rely on.
inline constexpr int kPathFieldWidth = 225;    // DBFPATH, DBFNAME, RPT_FNAME, FILE_PATH, FILE_NAME
inline constexpr int kHeaderFieldWidth = 254;  // HEADER1 .. HEADER6
inline constexpr int kKeyFieldWidth = 254;     // NKEY
inline constexpr int kFileSpecWidth = 12;      // FILE_SPEC
inline constexpr int kTimeFieldWidth = 8;      // NTX_TIME, TIME_CHKD, CHK_TIME: "hh:mm:ss"

// Which copy of the configuration record a field takes part in: the option
// group is copied on every load and save of the option variables, the record
// group only when a whole record is copied.
enum class ConfigGroup { kNone, kOption, kRecord };

struct ControlField {
  std::string_view name;
  char type = 'C';  // 'C', 'N', 'L', 'D', 'M'
  int length = 0;
  int decimals = 0;
  ConfigGroup group = ConfigGroup::kNone;
};

struct ControlTable {
  std::string_view file_name;  // as created in the home directory
  std::string_view alias;
  int work_area = 0;
  bool shared = false;  // opened shared (only the miscellaneous table)
  std::span<const ControlField> fields;

  // The field of that name (exact, upper case), or nullptr.
  const ControlField* Find(std::string_view name) const;
  // The layout as the table layer creates it.
  std::vector<DbfFieldSpec> Specs() const;
};

const ControlTable& ConfigTable();   // CONFIG, TWIN6.CFG
const ControlTable& FieldsTable();   // FLDS_DAT, TWIN6A.DAT
const ControlTable& MiscTable();     // MISC_DAT, TWIN6B.DAT
const ControlTable& HistoryTable();  // HIST_DAT, TWIN6HIS.DBF
// The four, in work-area order.
std::span<const ControlTable* const> ControlTables();

// Every file of a set: the four tables and the memo file of TWIN6B.DAT.
std::vector<std::string> ControlSetFiles();

// The fixed texts of the miscellaneous table. The maker's lines are
// settings: the generator takes other values on its command line.
struct MiscTexts {
  std::string app_name;
  std::string rel_ver_no;  // holds "Rel"; the text 8 characters after it is the release number
  std::string copy_right;
  std::string author;
  std::string auth_addr;
  std::string auth_email;
};
MiscTexts DefaultMiscTexts();

// The first configuration record of a fresh set (both records are alike):
// no data table, "*.DBF" as the file pattern, ignore letter case, show the
// statistics and list all three classes of duplicates; every other option
// off, all counts and levels 0, printer port 1.
struct ConfigDefaults {
  static constexpr bool kIgnCase = true;
  static constexpr bool kShowStats = true;
  static constexpr bool kPrnClasses = true;  // PRN_EXACT, PRN_PROB, PRN_POSS
  static constexpr std::string_view kFileSpec = "*.DBF";
  static constexpr int kPortNum = 1;
};

// The result of writing a set.
struct TablesResult {
  enum Code {
    kOk,
    kExists,   // part of a set is there and overwriting was not asked for
    kNoDir,    // the directory does not exist or is not a directory
    kBadText,  // a text does not fit its field or is not plain printable ASCII
    kFailed,   // the host refused a write, or the written set did not read back
  };
  Code code = kOk;
  std::string message;  // for the user; empty when ok
  bool ok() const { return code == kOk; }
};

struct MakeTablesOptions {
  bool force = false;  // replace files of an existing set
  MiscTexts texts = DefaultMiscTexts();
};

// Writes a fresh set of the four tables (and the memo file) into the host
// directory dir. Without force it refuses when any file of the set is there,
// whatever the letter case of its name. The set is first written under
// temporary names in dir and read back; only a set that reads back exactly
// replaces the files, so a failure leaves an existing set as it was. With
// force the table of the design's extra passes (config/passes.h) is written
// empty with the set, in the same way; it is no part of the set, and a
// fresh set without force is made without it.
TablesResult MakeControlTables(const DbEnv& env, const std::string& dir,
                               const MakeTablesOptions& options);

}  // namespace twin

#endif  // TWIN_CONFIG_CONTROL_TABLES_H_
