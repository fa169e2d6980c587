#include "session/startup.h"

#include <array>

#include "config/options.h"
#include "dialogs/messages.h"
#include "dialogs/net_use.h"
#include "dialogs/run_errors.h"
#include "engine/core/sorted_runs.h"
#include "platform/db/workarea.h"
#include "platform/fs/dospath.h"
#include "platform/fs/printer.h"
#include "platform/ui/getfield.h"
#include "platform/ui/guide.h"
#include "platform/ui/kit.h"
#include "platform/ui/memfile.h"
#include "selection/filecheck.h"
#include "session/central.h"
#include "session/get_args.h"
#include "util/file_fn.h"
#include "util/screen_fn.h"
#include "util/string_fn.h"

namespace twin {
namespace {

constexpr int kPathWidth = 200;
constexpr int kShadow = 3;  // lower right
constexpr int kShadowAttr = 8;

// The four control tables, in the order the start-up looks for them.
constexpr std::array<std::string_view, 4> kControlFiles = {"TWIN6.CFG", "TWIN6A.DAT", "TWIN6B.DAT",
                                                           "TWIN6HIS.DBF"};

std::string Padded(std::string s, size_t width) {
  if (s.size() < width) s.resize(width, ' ');
  return s;
}

// UPD_CFG, with the error window when the table refuses the write: Retry
// copies again, any other choice leaves the configuration as it is.
void CopyConfig(App& app, int source) {
  IgnoreResult(RetryTableStep(app, "WRITE", "TWIN6.CFG", [&] { return UPD_CFG(app, source); }),
               "a copy given up leaves the configuration as it is, as the window said");
}

std::string SavedScreenPath(const App& app) {
  return app.session.home() + std::string(kSavedScreenFile);
}

// The bytes of the saved-screen file: the screen and its state as the
// program found them.
std::string SavedScreenBytes(const StartupVars& vars) {
  return EncodeVariables(
      {{"DOS_SCRN", Value::Text(vars.dos_scrn)}, {"DOS_ATTR", Value::Text(vars.dos_attr)}});
}

// Holds the saved-screen file at a host path and writes the screen into
// it. A file another running copy holds is left alone; one that nobody
// holds was left by a copy that was killed and is taken over, its bytes kept
// in `found`. Whatever keeps the file from being held or written is kept as
// a line for the user.
void HoldSavedScreen(App& app, const std::string& file, const std::string& bytes,
                     std::optional<std::string>* found) {
  SavedScreenFile& saved = app.saved_screen;
  saved.trouble.clear();
  std::string left;
  const HeldFile::Claim claim = saved.file.Take(app.host, file, &left);
  if (claim == HeldFile::Claim::kTakenOver && found) *found = std::move(left);
  Status rc = saved.file.error();
  if (claim == HeldFile::Claim::kHeldElsewhere) rc = HostRefusal(HostError::kHeld);
  if (saved.file.held()) rc = saved.file.Replace(bytes);
  if (!rc.ok()) saved.trouble = std::string(kSavedScreenFile) + ": " + HostReasonText(rc);
}

// Lets the saved-screen file go at the end of the run. A file this start
// took over (it ended before the tables were its own) goes back as it was
// found, or is removed when it cannot be; the run's own file is removed. One
// removed or replaced from outside while held is only let go.
void LetGoSavedScreen(SavedScreenFile& saved) {
  if (!saved.file.StillThere()) {
    saved.file.Release();
  } else if (saved.found) {
    if (!saved.file.Replace(*saved.found).ok()) saved.file.Erase();
    saved.file.Release();
    saved.found.reset();
  } else {
    saved.file.Erase();
  }
}

// Step 1 of GET_OUT: the screen and its state from the saved-screen file
// this run holds. False when it holds none, the file was removed while it
// ran, or it holds no screen.
bool RestoreFromFile(App& app) {
  SavedScreenFile& saved = app.saved_screen;
  if (!saved.file.StillThere()) {
    saved.file.Release();
    return false;
  }
  std::vector<NamedValue> vars;
  const std::optional<std::string> bytes = saved.file.Contents();
  const bool read = bytes && DecodeVariables(*bytes, &vars).ok();
  std::string scrn, attr;
  for (const NamedValue& v : vars) {
    if (v.first == "DOS_SCRN") scrn = v.second.text();
    if (v.first == "DOS_ATTR") attr = v.second.text();
  }
  LetGoSavedScreen(saved);
  if (!read || attr.empty()) return false;
  N_RESTATTR(app, attr);
  RESTSCREEN(*app.ui, 0, 0, 24, 79, scrn);
  return true;
}

}  // namespace

std::string ProgramHome(std::string_view program_path) {
  size_t slash = program_path.find_last_of('\\');
  if (slash == std::string_view::npos) return "";
  return std::string(program_path.substr(0, slash + 1));
}

void NO_OPEN(App& app, std::string_view file) {
  const std::string name(file);
  // The host's reason, when it was the host that refused: the file cannot
  // be written, or another process holds it.
  std::string why;
  const Status& s = app.areas->last_open();
  if (NETERR(app) || s.code() == StatusCode::kLocked) {
    why = name + ": held by another process";
  } else if (s.code() == StatusCode::kReadOnly) {
    why = name + ": read-only";
  } else if (s.code() == StatusCode::kIoError) {
    // A table that ends before its header says it does is damaged, which
    // the message says already.
    const std::string reason = StatusReason(s);
    if (!reason.empty() && reason != HostShortTransfer().message()) why = name + ": " + reason;
  }
  std::vector<std::string> lines;
  if (NETERR(app)) {
    lines = {name + " may be in use by another", " work station or could be corrupted."};
  } else {
    lines = {"Error while attempting to open " + name, " file may be corrupted."};
  }
  if (!why.empty()) lines.push_back(why);
  MSG(app, lines);
}

bool OPN_DATA(App& app, StartupVars& vars, std::string_view file, bool shared,
              std::string_view alias, int area) {
  const std::string path = TRIM(vars.tmppath) + std::string(file);
  app.areas->Select(area);
  const std::string request =
      path + " alias " + std::string(alias) + (shared ? " shared" : " exclusive");
  if (!N_USE(app, request)) {
    NO_OPEN(app, file);
    ++vars.retval;
  }
  return app.areas->Current().used();
}

namespace {

const ScreenGuide& FileErrorGuide() {
  static const ScreenGuide g{
      "FILE ERROR",
      {{"Y", "Search elsewhere"}, {"N", "Leave"}, {"Enter", "Accept"}, {"Esc", "Leave"}},
      {
          "The home directory lacks one or more of the four control tables",
          "(TWIN6.CFG, TWIN6A.DAT, TWIN6B.DAT, TWIN6HIS.DBF). The program",
          "cannot run without them. twin6-mktables DIR makes a fresh set.",
          "",
          "Y              asks for the directory that holds them, the home",
          "               for this run",
          "N, Esc         leave the program",
          "F2             shows the memory box",
      }};
  return g;
}

const ScreenGuide& SearchPathGuide() {
  static const ScreenGuide g{
      "New Search Path",
      {{"Enter", "Search"}, {"Esc", "Leave"}, {"Ins", "Insert"}},
      {
          "The DOS path of the directory that holds the control tables, such",
          "as C:\\HOME\\ME\\TWIN (a trailing backslash is optional; / may be",
          "typed for \\). That directory is the home for this run.",
          "",
          "Enter          searches there",
          "Esc            leaves the program (an empty path too)",
          "Left, Right    move in the path; Backspace, Del delete",
          "Ins            switches insert mode",
          "F2             shows the memory box",
      }};
  return g;
}

}  // namespace

bool FILE_ERR(App& app, StartupVars& vars) {
  Ui& ui = *app.ui;
  const std::string saved = SAVESCREEN(ui, 4, 4, 19, 62);
  constexpr std::string_view kText = "+GR/R";
  BOX(ui, 4, 18, 18, 61, kFrameDouble, 78, kShadow, kShadowAttr);
  SPRINT(ui, 4, 33, "[ FILE ERROR ]", kText);
  SPRINT(ui, 6, 21, "TWIN Db MatchFinder was unable to find", kText);
  SPRINT(ui, 7, 21, "one or all of the following files that", kText);
  SPRINT(ui, 8, 21, "are needed for correct operation.", kText);
  SPRINT(ui, 10, 35, "TWIN6.CFG", kText);
  SPRINT(ui, 11, 35, "TWIN6HIS.DBF", kText);
  SPRINT(ui, 12, 35, "TWIN6[A/B].DAT", kText);
  HREPLICATE(ui, 13, 21, glyph::kLine, 37, kText);
  SPRINT(ui, 15, 21, "Would you like to change the search", kText);
  SPRINT(ui, 16, 21, "path? (Y/N):     (No = EXIT to DOS)", kText);

  bool change = false;
  {
    GuideScope guide(ui, FileErrorGuide());
    GetEngine gets;
    std::vector<GetField> form;
    form.push_back(GetBool(16, 35, "CHANGE", &change, "@! Y"));
    gets.Read(ui, std::move(form));
  }
  if (!change) return false;

  vars.tmppath = Padded(vars.tmppath, kPathWidth);
  ui.color.Set(ui.is_color() ? "+W/BR,GR+/R" : "N/W,+W/N");
  BOX(ui, 14, 4, 17, 56, kFrameDoubleDown, 95, kShadow, kShadowAttr);
  CURSOR(ui, "half");
  SPRINT(ui, 14, 21, "[ New Search Path ]");
  SPRINT(ui, 15, 6, "Enter change(s): (you have 200 characters)");
  ReadResult r;
  {
    GuideScope guide(ui, SearchPathGuide());
    GetEngine gets;
    std::vector<GetField> form;
    form.push_back(GetText(16, 6, "TMPPATH", &vars.tmppath, "@K!S48"));
    r = gets.Read(ui, std::move(form));
  }
  // A forward slash is taken as a backslash, as everywhere in the program.
  for (char& c : vars.tmppath)
    if (c == '/') c = '\\';
  std::string typed = TRIM(vars.tmppath);
  if (ALLTRIM(typed).empty() || r.last_key == key::kEsc) return false;
  if (typed.back() != '\\') typed += '\\';
  vars.tmppath = Padded(typed, kPathWidth);
  CURSOR(ui, "off");
  RESTSCREEN(ui, 4, 4, 19, 62, saved);
  return true;
}

int INITSYS(App& app) {
  Ui& ui = *app.ui;
  Session& s = app.session;
  WorkAreas& areas = *app.areas;
  if (s.home().empty()) s.SetHome(ProgramHome(DOSARGS(ui, 0)));
  // The tables are opened from here on: the table layer takes the
  // shared-access layer's stand-alone mode (so that "shared" and
  // "exclusive" are honoured) and the kit's default for opens.
  if (app.layer.standalone) areas.SetStandalone(true);
  areas.SetExclusiveDefault(ui.exclusive_default);

  StartupVars vars;
  vars.dos_attr = N_SAVEATTR(app);
  vars.dos_scrn = SAVESCREEN(ui, 0, 0, 24, 79);
  CURSOR(ui, "insert", "full");
  CURSOR(ui, "off");
  {
    const std::string file = app.fs->HostPath(SavedScreenPath(app));
    // Without the file the end of a start that fails restores the copy
    // kept in memory.
    if (!file.empty()) HoldSavedScreen(app, file, SavedScreenBytes(vars), &app.saved_screen.found);
  }

  vars.retval = 0;
  vars.tmppath = s.home();
  VSCROLL(ui, 11, 10, 14, 70, 0, "u", FLIPCOLOR(ui.color.text()));
  SPRINT(ui, 12, 19, "Initializing TWIN Db MatchFinder Version 6");

  auto all_there = [&] {
    for (std::string_view f : kControlFiles)
      if (!FileExists(app, TRIM(vars.tmppath) + std::string(f))) return false;
    return true;
  };
  while (!all_there()) {
    // Another copy started on this home does not wait while the user answers.
    app.saved_screen.file.Settle();
    if (!FILE_ERR(app, vars)) GET_OUT(app, &vars);
    H_PACK();
  }

  if (OPN_DATA(app, vars, "TWIN6.CFG", false, "CONFIG", 1)) {
    WorkArea& config = areas.Current();
    // Record 2 is the working copy of record 1; a table short of it gets
    // blank records (one for a table that lost its second record).
    while (config.LastRec() < 2 && config.AppendBlank().ok()) {
    }
    CopyConfig(app, 1);
  }
  OPN_DATA(app, vars, "TWIN6A.DAT", false, "FLDS_DAT", 2);
  OPN_DATA(app, vars, "TWIN6B.DAT", true, "MISC_DAT", 3);
  areas.Select(3);
  if (!areas.Current().LockRecord()) {
    MSG(app, {"Someone else is using TWIN6B.DAT", "TWIN _MUST_ have EXCLUSIVE use of",
              "all of the TWIN*.* files."});
    GET_OUT(app, &vars);
  }
  OPN_DATA(app, vars, "TWIN6HIS.DBF", false, "HIST_DAT", 4);
  areas.Select(1);
  if (vars.retval != 0) GET_OUT(app, &vars);
  // The control tables are this run's: so is the saved-screen file beside
  // them, and another copy started now may look at them.
  app.saved_screen.found.reset();
  app.saved_screen.file.Settle();
  app.tables_own = true;

  vars.montor = MONTYPE(ui);
  SetColourSets(app, vars.montor);
  if (!app.saved_screen.trouble.empty()) {
    // The end cannot give this screen back from the file: said now, while
    // the user can still act on it.
    MSG(app, {"TWIN cannot write T6W1I0N0.TTP in:", s.home(), app.saved_screen.trouble});
  }
  SPRINT(ui, 13, 25, "Checking previous configuration");

  WorkArea& config = areas.Current();
  const std::string dbfname = ALLTRIM(config.GetField("DBFNAME").text());
  const std::string dbfpath = ALLTRIM(config.GetField("DBFPATH").text());
  s.g_level = !dbfname.empty() && FILECHECK(app, dbfpath + dbfname) ? SetupLevel::kDesigned
                                                                    : SetupLevel::kNoFile;
  H_PACK();

  if (DOSARGS(ui) >= 1) GET_ARGS(app);

  if (s.home() != TRIM(vars.tmppath)) {
    const std::string from = SavedScreenPath(app);
    const std::string to = TRIM(vars.tmppath) + std::string(kSavedScreenFile);
    // The same directory spelled another way keeps its one file.
    const std::string from_host = app.fs->HostPath(from);
    const std::string to_host = app.fs->HostPath(to);
    if (from_host != to_host && !to_host.empty()) {
      // The file goes with the home, held there as it was here.
      HeldFile& held = app.saved_screen.file;
      const std::string bytes = held.StillThere() ? held.Contents().value_or(SavedScreenBytes(vars))
                                                  : SavedScreenBytes(vars);
      if (held.StillThere()) held.Erase();
      HoldSavedScreen(app, to_host, bytes, nullptr);
      // Taken as a start takes it; the start is over.
      held.Settle();
    }
    s.SetHome(TRIM(vars.tmppath));
  }

  if (WorkArea* misc = areas.AreaOf("MISC_DAT")) {
    RESTSCREEN(ui, 0, 0, 24, 79, misc->GetField("BEG_SCRN").text());
  }
  return vars.retval;
}

void CLEAN_UP(App& app) {
  Ui& ui = *app.ui;
  const Session& s = app.session;
  BOX(ui, 10, 15, 17, 65, kFrameDouble, s.active_box, kShadow, kShadowAttr);
  SPRINT(ui, 12, 20, "Cleaning up after myself, please wait...", s.active_col);
  SPRINT(ui, 14, 25, "Checking configuration.", s.active_col);
  if (!app.areas->Select("CONFIG")) return;
  WorkArea& config = app.areas->Current();
  // A record that cannot be read is copied all the same, so that its
  // failure reaches the error window.
  Status st = config.GoTo(2);
  const std::string working = N_RECCON(app);
  st.Update(config.GoTo(1));
  const std::string stored = N_RECCON(app);
  if (!st.ok() || working != stored) {
    SPRINT(ui, 15, 25, "Updating configuration file.", s.active_col);
    CopyConfig(app, 2);
  }
}

void CloseAllTables(App& app) {
  // The program is ending: the configuration's save has had its error
  // window, and a table that cannot be closed cleanly cannot be helped now.
  if (app.areas) IgnoreError(app.areas->CloseAll(), "the program is ending");
  for (std::string& name : app.opened_as) name.clear();
}

namespace {

// The index work file of the current directory, at the program's end: a
// copy whose control tables are another's leaves it to that copy.
void EraseOwnIndexFile(App& app) {
  if (app.tables_own && FileExists(app, kCheckIndexName)) app.files->FERASE(kCheckIndexName);
}

}  // namespace

void LeaveFromOutside(App& app) {
  // A printer command the program is waiting for ends with it.
  if (app.printer) app.printer->StopCommand();
  CloseAllTables(app);
  EraseOwnIndexFile(app);
  LetGoSavedScreen(app.saved_screen);
}

void GET_OUT(App& app, const StartupVars* startup) {
  Ui& ui = *app.ui;
  if (!RestoreFromFile(app)) {
    if (startup && !startup->dos_attr.empty()) {
      N_RESTATTR(app, startup->dos_attr);
      RESTSCREEN(ui, 0, 0, 24, 79, startup->dos_scrn);
    } else {
      std::vector<std::string> lines = {"TWIN cannot find T6W1I0N0.TTP in:", app.session.home()};
      if (!app.saved_screen.trouble.empty()) lines.push_back(app.saved_screen.trouble);
      MSG(app, lines);
      ui.color.Set("N/W");
      app.screen().Clear(KitAttr(ui, std::nullopt));
      app.screen().SetCursor(0, 0);
    }
  }
  EraseOwnIndexFile(app);
  BAILOUT(ui);
  CURSOR(ui, "std");
  app.screen().SetCursorVisible(true);
  throw ProgramEnd{0};
}

}  // namespace twin
