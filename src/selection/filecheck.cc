#include "selection/filecheck.h"

#include <cstdio>
#include <string>
#include <vector>

#include "config/control_tables.h"
#include "config/passes.h"
#include "dialogs/messages.h"
#include "dialogs/net_use.h"
#include "dialogs/run_errors.h"
#include "platform/db/workarea.h"
#include "platform/fs/dospath.h"
#include "platform/ui/kit.h"
#include "selection/fil_sec.h"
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
    st = fields.PutFields({{"FIELD_NAME", Value::Text(f.name)},
                           {"FIELD_TYPE", Value::Text(std::string(1, f.type))},
                           {"FIELD_LEN", Value::Number(f.length)},
                           {"FIELD_DEC", Value::Number(f.decimals)}});
    if (!st.ok()) return st;
  }
  return fields.Flush();
}

// Writes the structure table of the data table (the current area) under a
// name of its own in the program's home, created exclusively so that no
// file is ever replaced. Returns its DOS path, or "" when none could be
// written (then the field list comes straight from the open table).
std::string WriteStructureTable(App& app, const WorkArea& data) {
  const std::string home = app.session.home();
  if (home.empty()) return "";
  for (int n = 0; n < 100; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "%s%05d.DBF", kStructureTablePrefix.data(), n);
    const std::string dos = home + name;
    if (FileExists(app, dos)) continue;
    const std::string host = app.fs->HostPath(dos);
    if (host.empty() || !data.CopyStructureExtended(host, /*overwrite=*/false).ok()) return "";
    return dos;
  }
  return "";
}

// Why a field of the structure cannot be checked, or "" when it can: the
// key and the comparison know text, number, date and logical fields, and
// reach a field by a name of letters, digits and underscores that starts
// with a letter or an underscore.
std::string Unusable(std::string_view name, std::string_view type) {
  if (type != "C" && type != "N" && type != "D" && type != "L")
    return "its type " + std::string(type.empty() ? "(none)" : type) + " cannot be checked";
  bool ok = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
  for (char c : name) {
    ok = ok &&
         ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
  }
  return ok ? "" : "its name holds characters a key cannot use";
}

// Tells which fields were left out of the field list and why (at most
// seven lines of them in the message box).
void TellLeftOut(App& app, const std::vector<std::string>& left_out) {
  if (left_out.empty()) return;
  std::vector<std::string> lines = {"These fields cannot be checked and are left out:"};
  constexpr size_t kShown = 7;
  for (size_t i = 0; i < left_out.size() && i < kShown; ++i) lines.push_back(left_out[i]);
  if (left_out.size() > kShown)
    lines.back() = "... and " + std::to_string(left_out.size() - kShown + 1) + " more.";
  MSG(app, lines);
}

// The message for a table that could not be opened: another user's hold
// (after the wait) keeps the general text with a line saying so; any other
// refusal says at once what is wrong with the file, in the table layer's
// words after its name.
std::vector<std::string> OpenRefusal(App& app, const std::string& dos_path) {
  const std::string unable = "TWIN was unable to USE " + N_FNAME(dos_path) + ".";
  // Held by another process: the wait did not see it let go.
  if (app.areas->NetErr())
    return {unable, N_FNAME(dos_path) + N_FEXT(dos_path) + ": held by another process"};
  const Status& s = app.areas->last_open();
  const std::string host = app.fs->HostPath(dos_path);
  const std::string& m = s.message();
  if (s.code() == StatusCode::kIoError) {
    // "Cannot read PATH: the host's reason"
    const std::string reason = StatusReason(s);
    if (!reason.empty()) return {unable, reason + "."};
    return {unable};
  }
  if (s.ok() || host.empty() || m.compare(0, host.size(), host) != 0) return {unable};
  return {N_FNAME(dos_path) + N_FEXT(dos_path) + m.substr(host.size()) + "."};
}

// The message for a name that matches host files differing only in
// letter case: the files by their host paths, as many as the box holds.
std::vector<std::string> CaseTwinsRefusal(const std::string& name,
                                          const std::vector<std::string>& twins) {
  constexpr size_t kShownFiles = 5;
  constexpr size_t kShownPath = 60;
  std::vector<std::string> lines = {name + " stands for more than one file:"};
  for (size_t i = 0; i < twins.size() && i < kShownFiles; ++i)
    lines.push_back(FitEnd(twins[i], kShownPath));
  if (twins.size() > kShownFiles)
    lines.push_back("... and " + std::to_string(twins.size() - kShownFiles) + " more.");
  lines.push_back("Their names differ only in letter case, so TWIN cannot");
  lines.push_back("tell which to check. Please rename all but one of them.");
  return lines;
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
  // The configuration keeps the table's full name in at most 225
  // characters: a longer one would be stored cut and not found again.
  const std::string full = CompleteName(app, path, "*.DBF", /*verified=*/true);
  if (full.size() > static_cast<size_t>(kPathFieldWidth)) {
    MSG(app, {"The full name of " + short_name + " is " + std::to_string(full.size()) +
                  " characters long.",
              "TWIN keeps names of at most " + std::to_string(kPathFieldWidth) +
                  " characters: please move the table",
              "to a directory with a shorter name."});
    return false;
  }
  // A name that several host files answer to would be checked (and marked)
  // in whichever the lookup takes: refused, naming them, before any opens.
  const std::vector<std::string> twins = app.fs->CaseTwins(path);
  if (!twins.empty()) {
    MSG(app, CaseTwinsRefusal(N_FNAME(path) + N_FEXT(path), twins));
    return false;
  }
  app.areas->Select(kDataArea);
  if (!NET_USE(app, path + " ALIAS " + std::string(kDataAlias) + " EXCLUSIVE")) {
    MSG(app, OpenRefusal(app, path));
    return false;
  }
  if (app.areas->Current().LastRec() < static_cast<uint32_t>(kMinRecords)) {
    MSG(app, {"TWIN will not check a file with less than 10 records in it."});
    return false;
  }
  return true;
}

namespace {

// The extra passes of the design belonged to the previous table: their
// table in the home is written empty. A home without it is left without.
Status EmptyExtraPasses(App& app) {
  const std::string home = app.session.home();
  if (home.empty()) return Status::Ok();
  const std::string dos = home + kPassesFileName;
  if (!FileExists(app, dos)) return Status::Ok();
  return SavePasses(app.areas->env(), app.fs->HostPath(dos), PassesDesign{});
}

}  // namespace

Status FILL_UP(App& app, std::string_view name) {
  Ui& ui = *app.ui;
  const Session& s = app.session;
  WorkAreas& areas = *app.areas;
  const std::string short_name = N_FNAME(name);

  const std::string saved = SAVESCREEN(ui, 9, 20, 15, 61);
  BOX(ui, 9, 20, 14, 60, kFrameDoubleAcross, s.info_box, 3, 8);
  // The title stands on the top border up to column 59.
  SPRINT(ui, 9, 26, "[ Verifying file: " + FitWidth(short_name, 14) + " ]", s.info_col);

  WorkArea& data = areas.Current();
  const std::string tmp_dos = WriteStructureTable(app, data);
  const bool have_tmp = !tmp_dos.empty();
  const std::string tmp = have_tmp ? app.fs->HostPath(tmp_dos) : std::string();

  areas.Select("FLDS_DAT");
  WorkArea& fields = areas.Current();
  SPRINT(ui, 11, 26, "File verification successful.", s.info_col);
  Status st = fields.Zap();
  SPRINT(ui, 12, 26, "Generating field information.", s.info_col);
  if (st.ok() && (!have_tmp || !fields.AppendFrom(tmp).ok())) {
    // The home could not take the structure table: the same records come
    // straight from the open table's structure.
    st = fields.Zap();
    if (st.ok() && data.table()) st = AppendStructure(fields, *data.table());
  }
  std::vector<std::string> left_out;
  if (st.ok()) st = fields.GoTop();
  for (; st.ok() && !fields.Eof(); st.Update(fields.Skip(1))) {
    st.Update(fields.PutField("PICKED", Value::Logical(false)));
    st.Update(fields.PutField("CHK_STRT", Value::Number(0)));
    st.Update(fields.PutField("CHK_LEN", Value::Number(0)));
    st.Update(fields.PutField("PRINT_FLD", Value::Logical(false)));
    const std::string type = ALLTRIM(fields.GetField("FIELD_TYPE").text());
    if (fields.GetField("FIELD_LEN").number() == 0 || type == "M") {
      st.Update(fields.Delete());
      continue;
    }
    const std::string field = TRIM(fields.GetField("FIELD_NAME").text());
    const std::string why = Unusable(field, type);
    if (!why.empty()) {
      left_out.push_back(field + ": " + why);
      st.Update(fields.Delete());
    }
  }
  if (st.ok()) st = fields.Pack();
  if (st.ok()) st = fields.GoTop();
  if (have_tmp) app.files->FERASE(tmp_dos);

  areas.Select("CONFIG");
  WorkArea& config = areas.Current();
  st.Update(config.PutFields({{"DBFNAME", Value::Text(ALLTRIM(N_FNAME(name) + N_FEXT(name)))},
                              {"DBFPATH", Value::Text(ALLTRIM(N_FDRIVE(name) + N_FPATH(name)))}}));
  for (const char* f : {"NBR_PICKED", "NBR_PRINT", "EXACT_LO", "PROB_HI", "PROB_LO", "POSS_HI",
                        "POSS_LO", "TOT_CHKS", "PAGE_WIDTH"}) {
    st.Update(config.PutField(f, Value::Number(0)));
  }
  st.Update(config.PutFields(
      {{"PRINT_RPT", Value::Logical(false)}, {"RPT_2_FILE", Value::Logical(false)}}));
  st.Update(N_REREAD(app));
  st.Update(EmptyExtraPasses(app));
  areas.Select(kDataArea);
  RESTSCREEN(ui, 9, 20, 15, 61, saved);
  TellLeftOut(app, left_out);
  return st;
}

bool FillUpOrAsk(App& app, std::string_view name) {
  return RetryTableStep(app, "WRITE", "TWIN6A.DAT", [&] {
    app.areas->Select(kDataArea);
    return FILL_UP(app, name);
  });
}

}  // namespace twin
