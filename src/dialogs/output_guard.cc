#include "dialogs/output_guard.h"

#include "platform/db/dbf.h"
#include "platform/db/workarea.h"
#include "platform/fs/dospath.h"
#include "util/string_fn.h"

namespace twin {
namespace {

// The work area of the data table: the one table a check changes.
constexpr int kCheckedTableArea = 9;
// The widest file name the refusal shows on its own line.
constexpr size_t kShownName = 60;

// Why the open table of an area forbids the file at host path `path`, or ""
// when it is another file.
std::string OpenTableReason(App& app, int area, const std::string& path) {
  WorkArea* a = app.areas->Area(area);
  if (a == nullptr || !a->used() || a->table() == nullptr) return "";
  const std::string& table = a->table()->path();
  std::string what;
  if (SameHostFile(*app.host, path, table)) {
    what = "is ";
  } else if (SameHostFile(*app.host, path, MemoPathFor(table))) {
    what = "is the memo file of ";
  } else {
    return "";
  }
  if (area == kCheckedTableArea) return what + "the table being checked";
  return what + "TWIN's control table " + a->alias();
}

}  // namespace

std::vector<std::string> ReportFileRefusal(App& app, std::string_view dos_name) {
  const std::string name = ALLTRIM(dos_name);
  DosResolved r;
  if (name.empty() || app.fs->Resolve(name, &r) != 0 || r.wild || !r.stat.exists) return {};
  std::string why;
  for (int area = 1; area <= WorkAreas::kAreaCount && why.empty(); ++area) {
    why = OpenTableReason(app, area, r.host_path);
  }
  if (why.empty() && HoldsDbaseTable(*app.host, r.host_path)) why = "holds a dBase table";
  if (why.empty()) return {};
  return {FitEnd(name, kShownName), why + ".", "TWIN will not write the report over it."};
}

}  // namespace twin
