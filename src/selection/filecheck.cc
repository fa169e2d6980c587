#include "selection/filecheck.h"

#include "dialogs/messages.h"
#include "dialogs/net_use.h"
#include "dialogs/run_errors.h"
#include "platform/db/workarea.h"
#include "platform/fs/dospath.h"
#include "platform/ui/kit.h"
#include "util/file_fn.h"
#include "util/screen_fn.h"
#include "util/string_fn.h"

namespace twin {
namespace {

// Fills FLDS_DAT (the current area) with one record per field of the data
// table, as the structure table would hold them. Used when the structure
// table cannot be written in the current directory.
Status AppendStructure(WorkArea& fields, const DbfTable& data) {
  for (const DbfField& f : data.fields()) {
    Status st = fields.AppendBlank();
    if (!st.ok()) return st;
    st.Update(fields.PutField("FIELD_NAME", Value::Text(f.name)));
    st.Update(fields.PutField("FIELD_TYPE", Value::Text(std::string(1, f.type))));
    st.Update(fields.PutField("FIELD_LEN", Value::Number(f.length)));
    st.Update(fields.PutField("FIELD_DEC", Value::Number(f.decimals)));
    if (!st.ok()) return st;
  }
  return fields.Flush();
}

}  // namespace

bool FileExists(App& app, std::string_view dos_path) {
  DosResolved r;
  if (app.fs->Resolve(dos_path, &r) != 0 || r.wild) return false;
  return r.stat.exists && !r.stat.is_dir;
}

bool FILECHECK(App& app, std::string_view name) {
  std::string path = ALLTRIM(name);
  if (path.empty()) return false;
  if (path.find('.') == std::string::npos) path += ".DBF";
  const std::string short_name = N_FNAME(path);
  if (!FileExists(app, path)) {
    TONE(*app.ui, 1000, 0.3);
    MSG(app, {short_name + " does not exist or wrong directory specified."});
    return false;
  }
  app.areas->Select(kDataArea);
  if (!NET_USE(app, path + " ALIAS " + std::string(kDataAlias) + " EXCLUSIVE")) {
    MSG(app, {"TWIN was unable to USE " + short_name + "."});
    return false;
  }
  if (app.areas->Current().LastRec() < static_cast<uint32_t>(kMinRecords)) {
    MSG(app, {"TWIN will not check a file with less than 10 records in it."});
    return false;
  }
  return true;
}

Status FILL_UP(App& app, std::string_view name) {
  Ui& ui = *app.ui;
  const Session& s = app.session;
  WorkAreas& areas = *app.areas;
  const std::string short_name = N_FNAME(name);

  const std::string saved = SAVESCREEN(ui, 9, 20, 15, 61);
  BOX(ui, 9, 20, 14, 60, kFrameDoubleAcross, s.info_box, 3, 8);
  SPRINT(ui, 9, 26, "[ Verifying file: " + short_name + " ]", s.info_col);

  WorkArea& data = areas.Current();
  const std::string tmp = app.fs->HostPath(kStructureTable);
  const bool have_tmp = !tmp.empty() && data.CopyStructureExtended(tmp).ok();

  areas.Select("FLDS_DAT");
  WorkArea& fields = areas.Current();
  SPRINT(ui, 11, 26, "File verification successful.", s.info_col);
  Status st = fields.Zap();
  SPRINT(ui, 12, 26, "Generating field information.", s.info_col);
  if (st.ok() && (!have_tmp || !fields.AppendFrom(tmp).ok())) {
    // The current directory could not take the structure table: the same
    // records come straight from the open table's structure.
    st = fields.Zap();
    if (st.ok() && data.table()) st = AppendStructure(fields, *data.table());
  }
  if (st.ok()) st = fields.GoTop();
  while (st.ok() && !fields.Eof()) {
    st.Update(fields.PutField("PICKED", Value::Logical(false)));
    st.Update(fields.PutField("CHK_STRT", Value::Number(0)));
    st.Update(fields.PutField("CHK_LEN", Value::Number(0)));
    st.Update(fields.PutField("PRINT_FLD", Value::Logical(false)));
    if (fields.GetField("FIELD_LEN").number() == 0 ||
        ALLTRIM(fields.GetField("FIELD_TYPE").text()) == "M") {
      st.Update(fields.Delete());
    }
    st.Update(fields.Skip(1));
  }
  if (st.ok()) st = fields.Pack();
  if (st.ok()) st = fields.GoTop();
  if (have_tmp) app.files->FERASE(kStructureTable);

  areas.Select("CONFIG");
  WorkArea& config = areas.Current();
  st.Update(config.PutField("DBFNAME", Value::Text(ALLTRIM(N_FNAME(name) + N_FEXT(name)))));
  st.Update(config.PutField("DBFPATH", Value::Text(ALLTRIM(N_FDRIVE(name) + N_FPATH(name)))));
  for (const char* f : {"NBR_PICKED", "NBR_PRINT", "EXACT_LO", "PROB_HI", "PROB_LO", "POSS_HI",
                        "POSS_LO", "TOT_CHKS", "PAGE_WIDTH"}) {
    st.Update(config.PutField(f, Value::Number(0)));
  }
  st.Update(config.PutField("PRINT_RPT", Value::Logical(false)));
  st.Update(config.PutField("RPT_2_FILE", Value::Logical(false)));
  st.Update(N_REREAD(app));
  areas.Select(kDataArea);
  RESTSCREEN(ui, 9, 20, 15, 61, saved);
  return st;
}

bool FillUpOrAsk(App& app, std::string_view name) {
  for (;;) {
    app.areas->Select(kDataArea);
    const Status st = FILL_UP(app, name);
    if (st.ok()) return true;
    const ErrorChoice c = RunErrorWindow(app, DbRunError(st, "DBF", "WRITE", "TWIN6A.DAT"));
    if (c != ErrorChoice::kRetry) return c == ErrorChoice::kIgnore;
  }
}

}  // namespace twin
