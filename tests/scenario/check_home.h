// A home for whole check runs of the built program: the data table
// PEOPLE.DBF, its field list and design in the control tables, and readers
// of the report file and of the history table (with dbfread).
#ifndef TWIN_TESTS_SCENARIO_CHECK_HOME_H_
#define TWIN_TESTS_SCENARIO_CHECK_HOME_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/host.h"
#include "platform/core/value.h"
#include "platform/db/dbf.h"
#include "scenario/scenario_util.h"
#include "support/crlf_lines.h"
#include "support/forwarding_host.h"

namespace twin::scenario {

struct Field {
  DbfFieldSpec spec;
  bool picked = false;
  int chk_len = 0;
  bool print = false;
};

inline Value T(const char* s) { return Value::Text(s); }

// NAME (C 10) and ZIP (C 5), both picked at their full width and listed.
inline std::vector<Field> NameZip() {
  return {{{"NAME", 'C', 10, 0}, true, 10, true}, {{"ZIP", 'C', 5, 0}, true, 5, true}};
}

// Ten records for NameZip(): two equal SMITHs with a SMYTH and a SMITHE
// near them, JONES/JONAS with near ZIPs, two BROWNs and a blank NAME.
inline std::vector<std::vector<Value>> NameZipRows() {
  return {{T("SMITH"), T("12345")},  {T("SMITH"), T("12345")}, {T("SMYTH"), T("12345")},
          {T("SMITHE"), T("12345")}, {T("JONES"), T("54321")}, {T("JONES"), T("54322")},
          {T("JONAS"), T("54321")},  {T("BROWN"), T("11111")}, {T("BROWN"), T("11122")},
          {T(""), T("99999")}};
}

class CheckHome {
 public:
  ScenarioHome home;
  std::unique_ptr<Clock> clock = NewRealClock();

  DbEnv Env() { return DbEnv{DiskHost(), clock.get()}; }

  std::unique_ptr<DbfTable> Open(const std::string& name) {
    std::unique_ptr<DbfTable> t;
    Status s = DbfTable::Open(Env(), (home.dir / name).string(), DbfOpenOptions{}, &t);
    EXPECT_TRUE(s.ok()) << name << ": " << s.message();
    return t;
  }

  static void Put(DbfTable& t, const char* field, const Value& v) {
    int i = t.FieldIndex(field);
    ASSERT_GE(i, 0) << field;
    ASSERT_TRUE(t.PutField(i, v).ok()) << field;
  }

  // The data table PEOPLE.DBF in the home, the field list and the design,
  // and the configuration naming the table (both records, since the
  // start-up makes record 2 a copy of record 1).
  void Design(const std::vector<Field>& fields, const std::vector<std::vector<Value>>& rows,
              const std::map<std::string, Value>& options = {}) {
    std::vector<DbfFieldSpec> specs;
    for (const Field& f : fields) specs.push_back(f.spec);
    std::unique_ptr<DbfTable> data;
    ASSERT_TRUE(
        DbfTable::Create(Env(), (home.dir / "PEOPLE.DBF").string(), specs, true, &data).ok());
    for (const auto& row : rows) {
      ASSERT_TRUE(data->AppendBlank().ok());
      for (size_t i = 0; i < row.size(); ++i) ASSERT_TRUE(data->PutField(int(i), row[i]).ok());
    }
    ASSERT_TRUE(data->Close().ok());
    Configure(fields, options);
  }

  // The field list, the design and the configuration for a PEOPLE.DBF
  // already in the home.
  void Configure(const std::vector<Field>& fields,
                 const std::map<std::string, Value>& options = {}) {
    auto flds = Open("TWIN6A.DAT");
    ASSERT_TRUE(flds->Zap().ok());
    int picked = 0, printed = 0, total = 0, width = 20;
    for (const Field& f : fields) {
      ASSERT_TRUE(flds->AppendBlank().ok());
      const int len = f.spec.type == 'D' ? 8 : f.spec.type == 'L' ? 1 : f.spec.length;
      Put(*flds, "FIELD_NAME", T(f.spec.name.c_str()));
      Put(*flds, "FIELD_TYPE", Value::Text(std::string(1, f.spec.type)));
      Put(*flds, "FIELD_LEN", Value::Number(len));
      Put(*flds, "FIELD_DEC", Value::Number(f.spec.decimals));
      Put(*flds, "PICKED", Value::Logical(f.picked));
      Put(*flds, "CHK_STRT", Value::Number(f.picked ? 1 : 0));
      Put(*flds, "CHK_LEN", Value::Number(f.picked ? f.chk_len : 0));
      Put(*flds, "PRINT_FLD", Value::Logical(f.print));
      if (f.picked) ++picked, total += f.chk_len;
      if (f.print) ++printed, width += std::max(len, int(f.spec.name.size())) + 3;
    }
    ASSERT_TRUE(flds->Close().ok());

    std::map<std::string, Value> cfg = {
        {"DBFNAME", T("PEOPLE.DBF")},
        {"DBFPATH", T(home.dos.c_str())},
        {"NBR_PICKED", Value::Number(picked)},
        {"NBR_PRINT", Value::Number(printed)},
        {"TOT_CHKS", Value::Number(total)},
        {"PAGE_WIDTH", Value::Number(width)},
        {"EXACT_LO", Value::Number(total)},
        {"PROB_LO", Value::Number(total - 1)},
        {"PROB_HI", Value::Number(total - 1)},
        {"POSS_LO", Value::Number(total - 2)},
        {"POSS_HI", Value::Number(total - 2)},
        {"SHOW_STATS", Value::Logical(false)},
        {"IGN_CASE", Value::Logical(false)},
        {"RPT_2_FILE", Value::Logical(true)},
        {"RPT_FNAME", T((home.dos + "REPORT.TXT").c_str())},
        {"PRN_EXACT", Value::Logical(true)},
        {"PRN_PROB", Value::Logical(true)},
        {"PRN_POSS", Value::Logical(true)},
    };
    for (const auto& [k, v] : options) cfg[k] = v;
    auto config = Open("TWIN6.CFG");
    for (uint32_t r = 1; r <= 2; ++r) {
      ASSERT_TRUE(config->Go(r).ok());
      for (const auto& [k, v] : cfg) Put(*config, k.c_str(), v);
    }
    ASSERT_TRUE(config->Close().ok());
  }

  std::vector<std::string> Report(const std::string& name = "REPORT.TXT") {
    std::string all = ReadFile(home.dir / name);
    return twin::testing::CrLfLines(all);
  }

  // The history table's records as dbfread reads them, one line each:
  // TOT_RECS TOT_CHKED EXCT_FND PROB_FND POSS_FND DATE_CHKD NKEY.
  std::string History() {
    return Python(
        "import sys\n"
        "from dbfread import DBF\n"
        "for r in DBF(sys.argv[1]):\n"
        "    print(r['TOT_RECS'], r['TOT_CHKED'], r['EXCT_FND'], r['PROB_FND'], r['POSS_FND'],\n"
        "          r['DATE_CHKD'] is not None, r['NKEY'].strip())\n",
        {(home.dir / "TWIN6HIS.DBF").string()});
  }
};

}  // namespace twin::scenario

#endif  // TWIN_TESTS_SCENARIO_CHECK_HOME_H_
