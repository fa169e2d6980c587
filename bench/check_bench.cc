// The check pipeline without its screens: the engine core over the table
// layer and the index store, as a check run uses them.
//
// It opens a dBase III table for reading, builds the temporary index with
// the key of the picked fields (the index store calls the key builder once
// per record), then walks the table in key order: each record's fields are
// read, cast to their comparison texts and cut to their compared parts, and
// the record is scored against the one before it and the pair classified
// with the default duplicate levels. It prints the time of each phase and
// the pair counts in the same form as twin6-floor, so that the two can be
// set side by side (bench/run_check_bench.sh).
//
// With --cut-once the compared parts are cut while the index is built (the
// same sequential pass) and the walk scores them without reading the table
// again; without it the walk reads both records of every pair, as the check
// run's walk is described.
//
// Usage: twin6-check-bench [--keep-case] [--keep-space] [--keep-punct]
//                          [--cut-once] TABLE.DBF [FIELD[:START:CHECKS] ...]
// Default fields: LASTNAME FIRSTNAME ADDRESS ZIP, each compared in full.
// The index file is written beside the table as T_W_I_N_.NTX and removed.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/compare.h"
#include "engine/core/normalise.h"
#include "engine/core/sorted_runs.h"
#include "platform/core/clock.h"
#include "platform/core/host.h"
#include "platform/core/value.h"
#include "platform/db/dbf.h"
#include "platform/db/index.h"

namespace {

using twin::Status;

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "twin6-check-bench: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  twin::IgnoreOptions options{true, true, true};
  bool cut_once = false;
  std::string path;
  std::vector<std::string> specs;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--keep-case") {
      options.ign_case = false;
    } else if (a == "--keep-space") {
      options.ign_space = false;
    } else if (a == "--keep-punct") {
      options.ign_punct = false;
    } else if (a == "--cut-once") {
      cut_once = true;
    } else if (a.rfind("--", 0) == 0) {
      return Fail("unknown option " + a);
    } else if (path.empty()) {
      path = a;
    } else {
      specs.push_back(a);
    }
  }
  if (path.empty()) {
    std::fprintf(
        stderr,
        "usage: twin6-check-bench [--keep-case] [--keep-space] [--keep-punct] [--cut-once] "
        "TABLE.DBF "
        "[FIELD[:START:CHECKS] ...]\n");
    return 2;
  }
  if (specs.empty()) specs = {"LASTNAME", "FIRSTNAME", "ADDRESS", "ZIP"};

  auto t0 = std::chrono::steady_clock::now();
  std::unique_ptr<twin::Clock> clock = twin::NewRealClock();
  twin::DbEnv env{twin::RealHost(), clock.get()};
  std::unique_ptr<twin::DbfTable> table;
  twin::DbfOpenOptions open_options;
  open_options.access = twin::DbfAccess::kReadOnly;
  Status s = twin::DbfTable::Open(env, path, open_options, &table);
  if (!s.ok()) return Fail(s.message());

  // The design: picked fields with their checks.
  std::vector<twin::PickedField> picked;
  std::vector<int> field_index;
  std::vector<twin::PartSpan> design;
  for (const std::string& spec : specs) {
    std::string name = spec.substr(0, spec.find(':'));
    int idx = table->FieldIndex(name);
    if (idx < 0) return Fail(path + ": no field " + name);
    const twin::DbfField& f = table->field(idx);
    twin::PickedField p{f.name, f.type, f.length, 1, f.length};
    int start = 0, checks = 0;
    if (std::sscanf(spec.c_str() + name.size(), ":%d:%d", &start, &checks) == 2) {
      p.chk_strt = start;
      p.chk_len = checks;
    }
    picked.push_back(p);
    field_index.push_back(idx);
    design.push_back({p.chk_strt, p.chk_len});
  }
  twin::KeyDesign key_design = twin::BuildKeyDesign(picked);
  if (!key_design.ok) return Fail("no usable field picked");

  // The index: one key per record, computed by the key builder.
  std::vector<twin::Value> values(picked.size());
  std::vector<std::string> texts(picked.size());
  std::vector<std::string_view> views(picked.size());
  twin::PartRows rows(design, options);
  if (cut_once) rows.Resize(table->RecordCount() + 1);  // row = record number
  twin::KeyBuilder keys(options, key_design.key_len);
  twin::IndexKeyFn key_fn = [&](std::string* key) {
    keys.Begin();
    for (size_t i = 0; i < picked.size(); ++i) {
      table->ReadField(field_index[i], &values[i]);
      keys.Add(picked[i], values[i]);
      if (cut_once) {
        twin::CcastInto(picked[i].type, values[i], picked[i].len, -1, &texts[i]);
        views[i] = texts[i];
      }
    }
    keys.Finish(key);
    if (cut_once && table->RecNo() < rows.rows()) rows.Set(table->RecNo(), views);
    return Status::Ok();
  };
  std::string dir = path.substr(0, path.find_last_of('/') + 1);
  std::string index_path = dir + std::string(twin::kCheckIndexName);
  std::unique_ptr<twin::IndexFile> index;
  s = twin::IndexFile::Build(env.host, table.get(), index_path, key_design.key_expression,
                             key_design.key_len, key_fn, &index);
  if (!s.ok()) return Fail(s.message());
  auto t1 = std::chrono::steady_clock::now();

  // The walk in key order. Reading each pair, the two records' parts are
  // cut into two rows that take turns as the pair's first record.
  twin::PartRows pair_rows(design, options);
  pair_rows.Resize(2);
  const twin::DupeLevels levels = twin::DefaultDupeLevels(rows.total_checks());
  twin::DupeCounters counters;
  auto cut = [&](uint32_t recno, size_t row) -> Status {
    Status st = table->Go(recno);
    if (!st.ok()) return st;
    for (size_t i = 0; i < picked.size(); ++i) {
      table->ReadField(field_index[i], &values[i]);
      twin::CcastInto(picked[i].type, values[i], picked[i].len, -1, &texts[i]);
      views[i] = texts[i];
    }
    pair_rows.Set(row, views);
    return Status::Ok();
  };
  const size_t n = index->size();
  if (cut_once) {
    for (size_t pos = 1; pos < n; ++pos) {
      twin::PairScore score = rows.Score(index->RecNoAt(pos - 1), index->RecNoAt(pos));
      if (!score.ok()) return Fail(twin::CompareErrorMessage(score.error));
      counters.Add(twin::DecidePair(score.hits, levels, {}).level);
    }
  } else if (n > 0) {
    s = cut(index->RecNoAt(0), 0);
    if (!s.ok()) return Fail(s.message());
  }
  for (size_t pos = 1; !cut_once && pos < n; ++pos) {
    const size_t orig = (pos - 1) % 2, dupe = pos % 2;
    s = cut(index->RecNoAt(pos), dupe);
    if (!s.ok()) return Fail(s.message());
    twin::PairScore score = pair_rows.Score(orig, dupe);
    if (!score.ok()) return Fail(twin::CompareErrorMessage(score.error));
    counters.Add(twin::DecidePair(score.hits, levels, {}).level);
  }
  auto t2 = std::chrono::steady_clock::now();
  index.reset();
  twin::IgnoreError(twin::IndexFile::Erase(env.host, index_path),
                    "a work file left over is replaced by the next run");

  std::printf(
      "check: records=%zu pairs=%zu checks=%lld key_len=%d exact=%lld probable=%lld "
      "possible=%lld\n",
      n, n > 0 ? n - 1 : 0, static_cast<long long>(rows.total_checks()), key_design.key_len,
      static_cast<long long>(counters.exact), static_cast<long long>(counters.probable),
      static_cast<long long>(counters.possible));
  std::printf("check: open+index %.3f s, walk %.3f s\n", Seconds(t0, t1), Seconds(t1, t2));
  std::printf("CHECK_SECONDS=%.3f\n", Seconds(t0, t2));
  return 0;
}
