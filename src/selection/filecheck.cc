#include "selection/filecheck.h"

#include "dialogs/messages.h"
#include "dialogs/net_use.h"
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
void AppendStructure(WorkArea& fields, const DbfTable& data) {
  for (const DbfField& f : data.fields()) {
    if (!fields.AppendBlank().ok()) return;
    fields.PutField("FIELD_NAME", Value::Text(f.name));
    fields.PutField("FIELD_TYPE", Value::Text(std::string(1, f.type)));
    fields.PutField("FIELD_LEN", Value::Number(f.length));
    fields.PutField("FIELD_DEC", Value::Number(f.decimals));
  }
  fields.Flush();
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

bool FILL_UP(App& app, std::string_view name) {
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
  fields.Zap();
  SPRINT(ui, 12, 26, "Generating field information.", s.info_col);
  if (!have_tmp || !fields.AppendFrom(tmp).ok()) {
    // The current directory could not take the structure table: the same
    // records come straight from the open table's structure.
    fields.Zap();
    if (data.table()) AppendStructure(fields, *data.table());
  }
  for (fields.GoTop(); !fields.Eof(); fields.Skip(1)) {
    fields.PutField("PICKED", Value::Logical(false));
    fields.PutField("CHK_STRT", Value::Number(0));
    fields.PutField("CHK_LEN", Value::Number(0));
    fields.PutField("PRINT_FLD", Value::Logical(false));
    if (fields.GetField("FIELD_LEN").number() == 0 ||
        ALLTRIM(fields.GetField("FIELD_TYPE").text()) == "M") {
      fields.Delete();
    }
  }
  fields.Pack();
  fields.GoTop();
  if (have_tmp) app.files->FERASE(kStructureTable);

  areas.Select("CONFIG");
  WorkArea& config = areas.Current();
  config.PutField("DBFNAME", Value::Text(ALLTRIM(N_FNAME(name) + N_FEXT(name))));
  config.PutField("DBFPATH", Value::Text(ALLTRIM(N_FDRIVE(name) + N_FPATH(name))));
  for (const char* f : {"NBR_PICKED", "NBR_PRINT", "EXACT_LO", "PROB_HI", "PROB_LO", "POSS_HI",
                        "POSS_LO", "TOT_CHKS", "PAGE_WIDTH"}) {
    config.PutField(f, Value::Number(0));
  }
  config.PutField("PRINT_RPT", Value::Logical(false));
  config.PutField("RPT_2_FILE", Value::Logical(false));
  N_REREAD(app);
  areas.Select(kDataArea);
  RESTSCREEN(ui, 9, 20, 15, 61, saved);
  return true;
}

}  // namespace twin
