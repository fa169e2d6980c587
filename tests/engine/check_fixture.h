// A check run in the test process: the control tables of a ControlSet
// opened as the start-up opens them, a data table of chosen records in work
// area 9 as CHK_FILE, the design written straight into FLDS_DAT and CONFIG,
// the program's expression functions, a printer writing into the test
// directory, and helpers to read back the report file and the history.
#ifndef TWIN_TESTS_ENGINE_CHECK_FIXTURE_H_
#define TWIN_TESTS_ENGINE_CHECK_FIXTURE_H_

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/net_use.h"
#include "engine/core/check_functions.h"
#include "engine/core/normalise.h"
#include "platform/core/date.h"
#include "platform/db/dbf.h"
#include "platform/db/workarea.h"
#include "platform/expr/expr.h"
#include "platform/fs/printer.h"
#include "session/control_set.h"
#include "support/crlf_lines.h"
#include "support/forwarding_host.h"
#include "support/status_matchers.h"

namespace twin {

// The whole file's bytes; "" when it cannot be read.
inline std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A field of the data table and its part in the check design.
struct DesignField {
  DbfFieldSpec spec;
  bool picked = false;
  int chk_strt = 1;
  int chk_len = 0;
  bool print = false;
};

inline DesignField Pick(std::string name, char type, int len, int chk_len, int chk_strt = 1,
                        int dec = 0) {
  return DesignField{{std::move(name), type, len, dec}, true, chk_strt, chk_len, true};
}

struct CheckFixture {
  ControlSet cs;
  std::unique_ptr<Printer> printer;
  ExprFunctions functions;
  std::vector<DesignField> design;

  explicit CheckFixture(Host* host = nullptr) : cs(true, host) {
    cs.OpenControlTables();
    printer = std::make_unique<Printer>(cs.fs.get());
    RegisterCheckFunctions(&functions);
    app().printer = printer.get();
    app().functions = &functions;
    app().session.g_level = SetupLevel::kDesigned;
    // The main background, so that restoring it can be seen.
    app().session.SetHome(cs.dos_dir);
    ::unsetenv("TWNFLT");
  }
  ~CheckFixture() { ::unsetenv("TWNFLT"); }

  App& app() { return cs.app(); }
  WorkArea& Data() { return *cs.areas->Area(9); }

  // Writes the data table PEOPLE.DBF with these fields and rows, opens it in
  // area 9 as CHK_FILE and writes the design and the data file's name into
  // FLDS_DAT and CONFIG.
  void MakeTable(std::vector<DesignField> fields, const std::vector<std::vector<Value>>& rows) {
    design = std::move(fields);
    std::vector<DbfFieldSpec> specs;
    for (const DesignField& f : design) specs.push_back(f.spec);
    std::unique_ptr<DbfTable> table;
    ASSERT_TRUE(
        DbfTable::Create(DbEnv{DiskHost(), cs.t.clock.get()}, DataPath(), specs, true, &table)
            .ok());
    for (const auto& row : rows) {
      ASSERT_TRUE(table->AppendBlank().ok());
      for (size_t i = 0; i < row.size(); ++i) ASSERT_TRUE(table->PutField(int(i), row[i]).ok());
      ASSERT_TRUE(table->WriteRecord().ok());
    }
    ASSERT_TRUE(table->Close().ok());
    cs.areas->Select(9);
    ASSERT_TRUE(N_USE(app(), cs.dos_dir + "PEOPLE.DBF alias CHK_FILE exclusive"));
    WriteDesign();
  }

  std::string DataPath() const { return (cs.dir / "PEOPLE.DBF").string(); }

  void WriteDesign() {
    WorkArea& f = cs.Area("FLDS_DAT");
    ASSERT_TRUE(f.Zap().ok());
    int picked = 0, printed = 0, total = 0, width = 20;
    for (const DesignField& d : design) {
      ASSERT_TRUE(f.AppendBlank().ok());
      EXPECT_OK(f.PutField("FIELD_NAME", Value::Text(d.spec.name)));
      EXPECT_OK(f.PutField("FIELD_TYPE", Value::Text(std::string(1, d.spec.type))));
      int len = d.spec.type == 'D' ? 8 : d.spec.type == 'L' ? 1 : d.spec.length;
      EXPECT_OK(f.PutField("FIELD_LEN", Value::Number(len)));
      EXPECT_OK(f.PutField("FIELD_DEC", Value::Number(d.spec.decimals)));
      EXPECT_OK(f.PutField("PICKED", Value::Logical(d.picked)));
      EXPECT_OK(f.PutField("CHK_STRT", Value::Number(d.picked ? d.chk_strt : 0)));
      EXPECT_OK(f.PutField("CHK_LEN", Value::Number(d.picked ? d.chk_len : 0)));
      EXPECT_OK(f.PutField("PRINT_FLD", Value::Logical(d.print)));
      if (d.picked) ++picked, total += d.chk_len;
      if (d.print) ++printed, width += std::max<int>(len, int(d.spec.name.size())) + 3;
    }
    ASSERT_TRUE(f.Flush().ok());
    Config("DBFNAME", Value::Text("PEOPLE.DBF"));
    Config("DBFPATH", Value::Text("C:\\"));
    Config("NBR_PICKED", Value::Number(picked));
    Config("NBR_PRINT", Value::Number(printed));
    Config("TOT_CHKS", Value::Number(total));
    Config("PAGE_WIDTH", Value::Number(width));
    Levels(total, total - 1, total - 1, total - 2, total - 2);
    Config("SHOW_STATS", Value::Logical(false));
    Config("IGN_CASE", Value::Logical(false));
  }

  void Levels(double exact_lo, double prob_lo, double prob_hi, double poss_lo, double poss_hi) {
    Config("EXACT_LO", Value::Number(exact_lo));
    Config("PROB_LO", Value::Number(prob_lo));
    Config("PROB_HI", Value::Number(prob_hi));
    Config("POSS_LO", Value::Number(poss_lo));
    Config("POSS_HI", Value::Number(poss_hi));
  }

  // A field of CONFIG's working record.
  void Config(const char* field, const Value& v) {
    WorkArea& c = cs.Area("CONFIG");
    if (c.RecNo() != 2) {
      EXPECT_OK(c.GoTo(2));
    }
    ASSERT_TRUE(c.PutField(field, v).ok()) << field;
    ASSERT_TRUE(c.Flush().ok());
  }

  // The listing to the report file REPORT.TXT in the test directory.
  void ReportToFile(const std::string& name = "REPORT.TXT") {
    Config("RPT_2_FILE", Value::Logical(true));
    Config("RPT_FNAME", Value::Text(cs.dos_dir + name));
    Config("PRN_EXACT", Value::Logical(true));
    Config("PRN_PROB", Value::Logical(true));
    Config("PRN_POSS", Value::Logical(true));
  }

  std::vector<std::string> ReportLines(const std::string& name = "REPORT.TXT") {
    return twin::testing::CrLfLines(FileBytes(cs.dir / name));
  }

  // The last history record's field.
  Value History(const char* field) {
    WorkArea& h = cs.Area("HIST_DAT");
    EXPECT_OK(h.GoBottom());
    return h.GetField(field);
  }
  uint32_t HistoryCount() { return cs.Area("HIST_DAT").LastRec(); }

  bool IndexFileThere() const {
    for (const auto& e : std::filesystem::directory_iterator(cs.dir))
      if (e.path().filename() == "T_W_I_N_.NTX") return true;
    return false;
  }
};

// Ten records of which the first three are one exact duplicate group: a
// marking run marks records 2 and 3.
inline void MakeThreeOfAKind(CheckFixture& f, bool mark) {
  std::vector<std::vector<Value>> rows;
  for (int i = 1; i <= 10; ++i) {
    std::string name = i <= 3 ? "SAME" : "OTHER" + std::to_string(i);
    rows.push_back({Value::Text(name), Value::Text(std::to_string(i))});
  }
  f.MakeTable({Pick("NAME", 'C', 10, 10), DesignField{{"ID", 'C', 2, 0}, false, 0, 0, false}},
              rows);
  f.Config("MARK_EXACT", Value::Logical(mark));
}

// Reads the table with /usr/bin/python3 and dbfread: the values of field
// `id` of the records carrying the deletion mark, then of the others,
// "deleted=...;live=...".
inline std::string MarksByDbfread(const std::string& path, const std::string& id) {
  std::string script =
      "import sys\n"
      "from dbfread import DBF\n"
      "t = DBF(sys.argv[1], load=True)\n"
      "f = sys.argv[2]\n"
      "print('deleted=' + ','.join(str(r[f]).strip() for r in t.deleted) +\n"
      "      ';live=' + ','.join(str(r[f]).strip() for r in t.records), end='')\n";
  ::setenv("TWIN_PY", script.c_str(), 1);
  std::string cmd = "/usr/bin/python3 -c \"$TWIN_PY\" '" + path + "' '" + id + "' 2>&1";
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
  }
  ::unsetenv("TWIN_PY");
  return out;
}

}  // namespace twin

#endif  // TWIN_TESTS_ENGINE_CHECK_FIXTURE_H_
