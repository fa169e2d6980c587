// The check design of the benchmark, written straight into a fresh set of
// control tables, and the result of the run read back from its history.
//
//   twin6-bench-design design HOME TABLE.DBF REPORT [--keep-case]
//       [--keep-space] [--keep-punct] [--no-report] [--mark]
//       [FIELD[:START:CHECKS] ...]
// writes a fresh set of the four control tables into the host directory
// HOME (replacing one that is there) whose configuration names TABLE.DBF
// as the data table, picks the fields (default LASTNAME FIRSTNAME ADDRESS
// ZIP, each compared in full; a date compares its 8 characters), lists
// them in the report, sets the default duplicate levels, the ignore options
// (all on unless switched off), the report to the file REPORT (unless
// --no-report, to see what the listing costs), marking of exact pairs with
// --mark, and every other option off (no printer, no statistics screen). The
// field list is the table's, as the file selection would build it.
//
//   twin6-bench-design result HOME
// prints the last history record as the other benchmark programs print
// their counts: "twin6: records=... pairs=... checks=... key_len=...
// exact=... probable=... possible=...", where pairs is the number of
// records the walk dealt with and key_len the design's key length (the sum
// of the picked fields' widths), and the history's index and walk times.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/control_tables.h"
#include "platform/core/clock.h"
#include "platform/core/host.h"
#include "platform/core/value.h"
#include "platform/db/workarea.h"
#include "reports/core/listing.h"

namespace {

using twin::Value;

int Fail(const std::string& what) {
  std::fprintf(stderr, "twin6-bench-design: %s\n", what.c_str());
  return 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: twin6-bench-design design HOME TABLE.DBF REPORT [--keep-case] "
               "[--keep-space] [--keep-punct] [--no-report] [--mark] [FIELD[:START:CHECKS] ...]\n"
               "       twin6-bench-design result HOME\n");
  return 2;
}

// The DOS form of an absolute host path on drive C: (the host's root).
std::string DosPath(const std::string& host_path) {
  std::string dos = "C:";
  for (char c : host_path) dos += c == '/' ? '\\' : c;
  return dos;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

struct Picked {
  std::string name;
  int start = 1;
  int checks = 0;
  bool given = false;  // START:CHECKS given
};

int Design(int argc, char** argv) {
  if (argc < 5) return Usage();
  const std::string home = argv[2];
  const std::string table_path = argv[3];
  const std::string report = argv[4];
  bool ign_case = true, ign_space = true, ign_punct = true, to_file = true, mark = false;
  std::vector<Picked> picked;
  for (int i = 5; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--keep-case") {
      ign_case = false;
    } else if (a == "--keep-space") {
      ign_space = false;
    } else if (a == "--keep-punct") {
      ign_punct = false;
    } else if (a == "--no-report") {
      to_file = false;
    } else if (a == "--mark") {
      mark = true;
    } else if (a.rfind("--", 0) == 0) {
      return Usage();
    } else {
      Picked p;
      p.name = a.substr(0, a.find(':'));
      p.given = std::sscanf(a.c_str() + p.name.size(), ":%d:%d", &p.start, &p.checks) == 2;
      picked.push_back(p);
    }
  }
  if (picked.empty()) {
    for (const char* n : {"LASTNAME", "FIRSTNAME", "ADDRESS", "ZIP"}) picked.push_back({n});
  }
  if (table_path.empty() || table_path[0] != '/') return Fail("TABLE.DBF must be an absolute path");
  const size_t slash = table_path.rfind('/');
  const std::string dbfpath = DosPath(table_path.substr(0, slash + 1));
  const std::string dbfname = table_path.substr(slash + 1);

  std::unique_ptr<twin::Clock> clock = twin::NewRealClock();
  twin::DbEnv env{twin::RealHost(), clock.get()};
  twin::MakeTablesOptions make;
  make.force = true;
  twin::TablesResult made = twin::MakeControlTables(env, home, make);
  if (!made.ok()) return Fail(made.message);

  twin::WorkAreas areas(env);
  areas.Select(9);
  if (!areas.Use(table_path, "CHK_FILE", twin::UseMode::kReadOnly).ok())
    return Fail("cannot open " + table_path);
  const twin::DbfTable& data = *areas.Current().table();

  // The field list, as the file selection builds it: one record per field
  // that has a width and is not a memo.
  areas.Select(2);
  if (!areas.Use(home + "/TWIN6A.DAT", "FLDS_DAT", twin::UseMode::kExclusive).ok())
    return Fail("cannot open TWIN6A.DAT");
  twin::WorkArea& fields = areas.Current();
  int tot_chks = 0, nbr_picked = 0;
  twin::Status st;  // the first write the tables refused
  std::vector<twin::ReportColumn> columns;
  for (int i = 0; i < data.FieldCount(); ++i) {
    const twin::DbfField& f = data.field(i);
    if (f.length == 0 || f.type == 'M') continue;
    Picked* p = nullptr;
    for (Picked& q : picked)
      if (strcasecmp(q.name.c_str(), f.name.c_str()) == 0) p = &q;
    if (!fields.AppendBlank().ok()) return Fail("cannot write TWIN6A.DAT");
    if (p != nullptr && !p->given) p->checks = f.type == 'D' ? 8 : f.length;
    st.Update(fields.PutFields({{"FIELD_NAME", Value::Text(f.name)},
                                {"FIELD_TYPE", Value::Text(std::string(1, f.type))},
                                {"FIELD_LEN", Value::Number(f.length)},
                                {"FIELD_DEC", Value::Number(f.decimals)},
                                {"PICKED", Value::Logical(p != nullptr)},
                                {"PRINT_FLD", Value::Logical(p != nullptr)},
                                {"CHK_STRT", Value::Number(p != nullptr ? p->start : 0)},
                                {"CHK_LEN", Value::Number(p != nullptr ? p->checks : 0)}}));
    if (p != nullptr) {
      tot_chks += p->checks;
      ++nbr_picked;
      columns.push_back({f.name, f.length});
      p->name.clear();
    }
  }
  for (const Picked& p : picked)
    if (!p.name.empty()) return Fail("no field " + p.name + " in " + table_path);
  st.Update(fields.Flush());
  if (!st.ok()) return Fail("cannot write TWIN6A.DAT: " + st.message());

  areas.Select(1);
  if (!areas.Use(home + "/TWIN6.CFG", "CONFIG", twin::UseMode::kExclusive).ok())
    return Fail("cannot open TWIN6.CFG");
  twin::WorkArea& config = areas.Current();
  for (uint32_t rec = 1; rec <= config.LastRec(); ++rec) {
    st.Update(config.GoTo(rec));
    st.Update(config.PutFields({{"DBFPATH", Value::Text(dbfpath)},
                                {"DBFNAME", Value::Text(dbfname)},
                                {"IGN_CASE", Value::Logical(ign_case)},
                                {"IGN_SPACES", Value::Logical(ign_space)},
                                {"IGN_PUNCT", Value::Logical(ign_punct)},
                                {"PRINT_RPT", Value::Logical(false)},
                                {"PRINT_STAT", Value::Logical(false)},
                                {"SHOW_STATS", Value::Logical(false)},
                                {"MARK_EXACT", Value::Logical(mark)},
                                {"RPT_2_FILE", Value::Logical(to_file)},
                                {"RPT_FNAME", Value::Text(DosPath(report))},
                                {"PRN_EXACT", Value::Logical(true)},
                                {"PRN_PROB", Value::Logical(true)},
                                {"PRN_POSS", Value::Logical(true)},
                                {"TOT_CHKS", Value::Number(tot_chks)},
                                {"EXACT_LO", Value::Number(tot_chks)},
                                {"PROB_HI", Value::Number(tot_chks - 1)},
                                {"PROB_LO", Value::Number(tot_chks - 1)},
                                {"POSS_HI", Value::Number(tot_chks - 2)},
                                {"POSS_LO", Value::Number(tot_chks - 2)},
                                {"NBR_PICKED", Value::Number(nbr_picked)},
                                {"NBR_PRINT", Value::Number(nbr_picked)},
                                {"PAGE_WIDTH", Value::Number(twin::ListingPageWidth(columns))}}));
  }
  st.Update(config.Flush());
  if (!st.ok()) return Fail("cannot write TWIN6.CFG: " + st.message());
  if (!areas.CloseAll().ok()) return Fail("cannot close the control tables");
  return 0;
}

int Result(int argc, char** argv) {
  if (argc != 3) return Usage();
  const std::string home = argv[2];
  std::unique_ptr<twin::Clock> clock = twin::NewRealClock();
  twin::WorkAreas areas(twin::DbEnv{twin::RealHost(), clock.get()});
  areas.Select(4);
  if (!areas.Use(home + "/TWIN6HIS.DBF", "HIST_DAT", twin::UseMode::kReadOnly).ok())
    return Fail("cannot open TWIN6HIS.DBF");
  twin::WorkArea& hist = areas.Current();
  if (hist.LastRec() == 0) return Fail("the history is empty: no check run was logged");
  if (!hist.GoTo(hist.LastRec()).ok()) return Fail("cannot read TWIN6HIS.DBF");
  auto num = [&](const char* f) { return static_cast<long long>(hist.GetField(f).number()); };
  auto text = [&](const char* f) { return Trim(hist.GetField(f).text()); };

  areas.Select(2);
  if (!areas.Use(home + "/TWIN6A.DAT", "FLDS_DAT", twin::UseMode::kReadOnly).ok())
    return Fail("cannot open TWIN6A.DAT");
  long long key_len = 0;
  twin::WorkArea& fields = areas.Current();
  twin::Status st;
  for (st = fields.GoTop(); st.ok() && !fields.Eof(); st = fields.Skip(1)) {
    if (fields.GetField("PICKED").logical())
      key_len += static_cast<long long>(fields.GetField("FIELD_LEN").number());
  }
  std::printf(
      "twin6: records=%lld pairs=%lld checks=%lld key_len=%lld exact=%lld probable=%lld "
      "possible=%lld\n",
      num("TOT_RECS"), num("TOT_CHKED"), num("NUM_CHKS"), key_len, num("EXCT_FND"), num("PROB_FND"),
      num("POSS_FND"));
  std::printf("twin6: history NTX_TIME=%s CHK_TIME=%s\n", text("NTX_TIME").c_str(),
              text("CHK_TIME").c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "design") return Design(argc, argv);
  if (argc >= 2 && std::string(argv[1]) == "result") return Result(argc, argv);
  return Usage();
}
