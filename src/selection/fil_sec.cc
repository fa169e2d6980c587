/*
 * Runs the menu through which the user names the table to check, and settles at the end how far
 * the setup has got. FIL_SEC keeps the working name and pattern in local variables; OPN_FILE,
 * TypeName and NewFileSpec change them, and a chosen name goes to FILECHECK. The loop ends with a
 * verified table, Esc or Quit. Only then does CompleteName make the name absolute, so that it can
 * be compared with the table recorded in CONFIG: the same table keeps its picks, while a
 * different, newly verified one gets a new field list.
 */
#include "selection/fil_sec.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "dialogs/messages.h"
#include "dialogs/net_use.h"
#include "dialogs/pick_list.h"
#include "platform/db/workarea.h"
#include "platform/fs/dos_kit.h"
#include "platform/fs/dospath.h"
#include "platform/ui/getfield.h"
#include "platform/ui/guide.h"
#include "platform/ui/kit.h"
#include "platform/ui/menu.h"
#include "selection/filecheck.h"
#include "selection/pickers.h"
#include "util/file_fn.h"
#include "util/screen_fn.h"
#include "util/string_fn.h"

namespace twin {
namespace {

// Built on the first call and kept until the program ends, so the returned reference stays valid
// for any GuideScope. The other guide functions here work the same way.
const ScreenGuide& MenuGuide() {
  static const ScreenGuide g{
      "File Selection",
      {{"\x18\x19", "Move"}, {"Enter", "Choose"}, {"Esc", "Main menu"}},
      {
          "Names the dBase III table to check. It must exist, open for",
          "exclusive use and hold at least 10 records; a table chosen here",
          "starts with no field picked.",
          "",
          "  Pick a file        choose from the tables of the current directory",
          "  Type in name       type the name (.DBF is added when it has no",
          "                     full stop; / may be typed for \\)",
          "  New File Spec      change the pattern of the list (*.DBF)",
          "  Change directory   walk the directory tree of the current drive",
          "  Drive change       choose another drive",
          "  Quit/Return        back to the main menu",
          "",
          "Up, Down       move the highlight (the menu wraps round)",
          "Enter          runs the highlighted entry",
          "a letter       runs the entry that begins with it",
          "Esc            back to the main menu",
          "F2             shows the memory box",
      }};
  return g;
}

const ScreenGuide& PickGuide() {
  static const ScreenGuide g{
      "Pick a File",
      {{"\x18\x19", "Move"}, {"Enter", "Choose"}, {"Esc", "Menu"}},
      {
          "The tables of the current directory that match the pattern.",
          "The one chosen is verified at once.",
          "",
          "Up, Down       move the highlight (round from the last to the first)",
          "PgUp, PgDn     a window up or down",
          "Home, End      the first, the last name",
          "a letter       the next name that begins with it",
          "Enter          chooses the highlighted table",
          "Esc            back to the menu without a table",
          "F2             shows the memory box",
      }};
  return g;
}

// The one-field forms of the menu: a name and a pattern.
const ScreenGuide& NameGuide() {
  static const ScreenGuide g{
      "Type in Name",
      {{"Enter", "Accept"}, {"Esc", "Cancel"}, {"Ins", "Insert"}},
      {
          "The name of the table to check, with drive and directory or without",
          "them (then it is in the current directory). .DBF is added when the",
          "name has no full stop; / may be typed for \\. The first key typed",
          "clears the old name; the name scrolls in its 56 columns.",
          "",
          "Enter          verifies the table of that name",
          "Esc            back to the menu; the name stays as it was",
          "Left, Right    move in the name; Home, End its start and end",
          "Backspace, Del delete a character",
          "Ins            switches insert mode (the cursor shape shows it)",
          "F2             shows the memory box",
      }};
  return g;
}

const ScreenGuide& SpecGuide() {
  static const ScreenGuide g{
      "File Specification",
      {{"Enter", "Accept"}, {"Esc", "Cancel"}, {"Ins", "Insert"}},
      {
          "The pattern of the names that Pick a file lists: a name and an",
          "extension of up to 8 and 3 characters, where ? stands for any one",
          "character and * for the rest (*.DBF, PEO*.*). A pattern that is not",
          "valid cannot be accepted; an empty one keeps the stored pattern.",
          "",
          "Enter          accepts the pattern and stores it",
          "Esc            back to the menu; the pattern stays as it was",
          "Left, Right    move in the pattern; Backspace, Del delete",
          "Ins            switches insert mode",
          "F2             shows the memory box",
      }};
  return g;
}

// The order must match Entry below, because MenuTo reports an entry by its position. The first
// letters all differ, and FIL_SEC counts on D meaning " Drive change" when it pushes that key.
const std::vector<MenuPrompt> kMenu = {
    {12, 46, " Pick a file      "}, {13, 46, " Type in name     "}, {14, 46, " New File Spec    "},
    {15, 46, " Change directory "}, {16, 46, " Drive change     "}, {17, 46, " Quit/Return      "},
};
// Counts from 1, since FIL_SEC takes 0 from MenuTo as leaving the menu. A new entry needs the same
// place here and in kMenu.
enum Entry { kPick = 1, kType, kSpec, kDirectory, kDrive, kQuit };

// Ignores letter case but nothing else: "c:\data\people.dbf" equals "C:\DATA\PEOPLE.DBF", while a
// relative name or one with "/" does not. Both sides must therefore be absolute already. The size
// test comes first because std::equal reads as many characters from b as a has.
bool SamePath(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The cast is needed because toupper is undefined for negative values, which a plain
           // char above 127 can be.
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// Gives "" when there are no work areas or CONFIG is not open, so callers treat a missing
// configuration like an empty field.
std::string ConfigText(App& app, const char* field) {
  WorkArea* config = app.areas ? app.areas->AreaOf("CONFIG") : nullptr;
  return config && config->used() ? config->GetField(field).text() : std::string();
}

// The same fallback for numbers: without an open CONFIG the answer is 0, which FIL_SEC reads for
// NBR_PICKED as "no fields picked".
int ConfigNumber(App& app, const char* field) {
  WorkArea* config = app.areas ? app.areas->AreaOf("CONFIG") : nullptr;
  return config && config->used() ? static_cast<int>(config->GetField(field).number()) : 0;
}

// The configured table: DBFPATH joined to DBFNAME as the expression
// language's "-" joins texts (the path's trailing blanks move behind the
// name), trimmed.
std::string ConfiguredFile(App& app) {
  // No separator is put in, so DBFPATH has to bring its own closing backslash: "C:\DATA\" and
  // "PEOPLE.DBF" give "C:\DATA\PEOPLE.DBF".
  return ALLTRIM(TRIM(ConfigText(app, "DBFPATH")) + ConfigText(app, "DBFNAME"));
}

// Writes the pattern into the configuration record and saves it; the
// selected work area stays as it was.
void StoreFileSpec(App& app, const std::string& spec) {
  // Unlike ConfigText this does not test app.areas, so it may only be called when the work areas
  // exist.
  WorkAreas& areas = *app.areas;
  // Remembered because Select moves the current area to CONFIG, and callers expect to find theirs
  // again.
  const int before = areas.current_number();
  if (!areas.Select("CONFIG")) return;
  // The pattern is only a default for the next selection: a write the table
  // refuses here comes back at the configuration's next save.
  IgnoreError(areas.Current().PutField("FILE_SPEC", Value::Text(spec)), "only a default");
  IgnoreError(N_REREAD(app), "only a default");
  areas.Select(before);
}

// " Type in name     ": edits the working name; true when a name was
// entered (not Esc, not empty).
bool TypeName(App& app, std::string& tdbfname) {
  Ui& ui = *app.ui;
  const Session& s = app.session;
  const std::string saved = SAVESCREEN(ui, 10, 10, 14, 71);
  BOX(ui, 10, 10, 13, 70, kFrameDouble, s.active_box, 3, 8);
  // Trailing blanks go first, then the name is padded to the full width so the field has room to
  // type in. Resizing only when it is shorter keeps a longer name from being cut.
  tdbfname = TRIM(tdbfname);
  if (tdbfname.size() < static_cast<size_t>(kWorkNameWidth)) tdbfname.resize(kWorkNameWidth, ' ');
  SPRINT(ui, 11, 12, "Enter name of file to check: [You have 225 characters]", s.active_col);
  CURSOR(ui, "half");
  {
    // The inner block ends the guide as soon as the field has been read, before the cursor and the
    // screen are put back.
    GuideScope guide(ui, NameGuide());
    std::vector<GetField> form;
    // K clears the old name when the first key typed is a character, ! turns letters into
    // capitals, and S56 scrolls the 225 characters in 56 columns.
    form.push_back(GetText(12, 12, "TDBFNAME", &tdbfname, "@K!S56"));
    app.gets.Read(ui, std::move(form));
  }
  CURSOR(ui, "off");
  RESTSCREEN(ui, 10, 10, 14, 71, saved);
  // The text alone cannot tell Esc from Enter, because the old name may still stand in the field;
  // hence the test of the last key.
  return app.keyboard().LastKey() != key::kEsc && !ALLTRIM(tdbfname).empty();
}

// " New File Spec    ": edits the working pattern and stores a valid one.
void NewFileSpec(App& app, std::string& mfile_spec) {
  Ui& ui = *app.ui;
  const Session& s = app.session;
  const std::string saved = SAVESCREEN(ui, 10, 20, 18, 73);
  BOX(ui, 10, 20, 17, 72, kFrameDouble, s.active_box, 3, 8);
  SPRINT(ui, 10, 35, "[ File Specification ]", s.active_col);
  SPRINT(ui, 12, 23, "Type in new File Specification:", s.active_col);
  SPRINT(ui, 14, 23, "Any legal DOS filespec is allowed, wildcards", s.active_col);
  SPRINT(ui, 15, 23, "are acceptable (? *).    Model: <file>.<ext>", s.active_col);
  CURSOR(ui, "half");
  {
    GuideScope guide(ui, SpecGuide());
    // Checks the text being edited through the captured reference. An empty text passes so that
    // the user can leave the field, but the test after the read keeps it from being stored.
    auto valid = [&mfile_spec] {
      const std::string t = ALLTRIM(mfile_spec);
      return t.empty() || ISFILESPEC(t);
    };
    std::vector<GetField> form;
    // Twelve positions are just enough for 8 characters, a full stop and 3 more.
    form.push_back(GetText(12, 56, "MFILE_SPEC", &mfile_spec, "@K !!!!!!!!!!!!", valid));
    app.gets.Read(ui, std::move(form));
  }
  CURSOR(ui, "off");
  mfile_spec = ALLTRIM(mfile_spec);
  // Checked again here because leaving with Esc need not have gone through the field's own check.
  if (!mfile_spec.empty() && ISFILESPEC(mfile_spec)) StoreFileSpec(app, mfile_spec);
  RESTSCREEN(ui, 10, 20, 18, 73, saved);
}

}  // namespace

// With the default width, 3 of the 31 columns go to the dots and 28 are left: the first 14 and the
// last 14 characters. With an odd remainder the end gets the extra one, as at width 32 with 14 and
// 15. Widths below 5 return the text uncut.
std::string ShortDir(const std::string& dir, size_t width) {
  if (dir.size() <= width || width < 5) return dir;
  const size_t keep = width - 3;
  const size_t head = keep / 2;
  return dir.substr(0, head) + "..." + dir.substr(dir.size() - (keep - head));
}

// First the drive and directory are settled, then the extension. With C:\DATA current, "people"
// becomes "C:\DATA\people", and then "C:\DATA\people.DBF" when verified. Letter case is left
// alone, which is why SamePath ignores it. FILECHECK uses the same function to measure the full
// name against the width of the stored field.
std::string CompleteName(App& app, const std::string& name, const std::string& pattern,
                         bool verified) {
  std::string n = ALLTRIM(name);
  std::replace(n.begin(), n.end(), '/', '\\');
  const DosFs& fs = *app.fs;
  if (n.find('\\') == std::string::npos) {
    const size_t colon = n.find(':');
    if (colon != std::string::npos) {
      // "D:NAME" stands for NAME in the current directory of drive D.
      std::string dir = app.files->CURDIR(n.substr(0, colon));
      // When no directory comes back for that drive, the name stays as typed.
      if (!dir.empty()) {
        if (dir.back() != '\\') dir += '\\';
        n = dir + n.substr(colon + 1);
      }
    } else {
      std::string dir = CURPATH(fs);
      if (dir.empty() || dir.back() != '\\') dir += '\\';
      n = dir + n;
    }
  } else if (n.find(':') == std::string::npos) {
    // Here the name has a backslash but no drive: on drive C, "\DATA\LIST" becomes "C:\DATA\LIST".
    n = CURDRIVE(fs) + n;
  }
  if (verified) {
    // A table named without an extension is a .DBF, whatever full stops
    // the directories it lies in hold.
    if (N_FEXT(n).empty()) n += ".DBF";
  } else if (n.find('.') == std::string::npos) {
    // A file of exactly this name wins over the pattern. Otherwise, with the pattern "PEO*.TXT",
    // the name "LIST" gets ".TXT".
    if (!app.files->ISFILE(n)) {
      const std::string spec = ALLTRIM(pattern);
      const size_t dot = spec.find('.');
      if (dot != std::string::npos) n += spec.substr(dot);
    }
  }
  return n;
}

// Shows the matching files and loops until one is chosen or Esc is pressed. It only picks a name;
// opening and verifying are left to the caller.
std::string OPN_FILE(App& app, const std::string& pattern) {
  Ui& ui = *app.ui;
  const Session& s = app.session;
  const std::string spec = ALLTRIM(pattern);
  std::string result;
  // Lives outside the loop so that the list keeps its state when it is shown again.
  PickState pick;

  // One directory search gives both the count and the names, so that each
  // file is looked up once. Each shown name keeps its host file: names that
  // differ only in characters code page 437 lacks look the same, and the
  // chosen one must be the file opened.
  std::vector<std::string> names, host_paths;
  // The two vectors must grow together, because the position chosen from names is also the index
  // into host_paths.
  for (DirEntryInfo& e : ADIR(*app.fs, spec, false)) {
    names.push_back(std::move(e.name));
    host_paths.push_back(std::move(e.host_path));
  }
  const int count = static_cast<int>(names.size());
  const std::string saved = SAVESCREEN(ui, 0, 0, 24, 66);
  const std::string curdir = app.files->CURDIR();
  // Drops the drive, which has its own line in the box: "C:\DATA" shows as "\DATA". A text of two
  // characters or fewer shows as the root.
  const std::string dir = curdir.size() > 2 ? curdir.substr(2) : std::string("\\");
  // Nothing has been drawn by now, so this return needs no RESTSCREEN.
  if (count == 0) {
    MSG(app, {"No files matching " + spec + " were found."});
    return result;
  }

  const std::string& ic = s.inst_col;
  BOX(ui, 1, 0, 14, 57, kFrameDoubleDown, s.inst_box, 3, 8);
  SPRINT(ui, 1, 20, "[ File Selection ]", ic);
  SPRINT(ui, 3, 2, "Highlight the name of the file you would like", ic);
  SPRINT(ui, 4, 2, "to check.  Press [RETURN] to select, or [ESC]", ic);
  SPRINT(ui, 5, 2, "to abort and return to the menu.", ic);
  SPRINT(ui, 7, 2, "File Spec.:", ic);
  SPRINT(ui, 7, 13, ConfigText(app, "FILE_SPEC"), ic);
  SPRINT(ui, 9, 2, "Current Drive:", ic);
  SPRINT(ui, 9, 17, CURDRIVE(*app.fs), ic);
  SPRINT(ui, 10, 6, "Directory:", ic);
  SPRINT(ui, 10, 17, ShortDir(dir), ic);
  SPRINT(ui, 12, 2, "Number files in current directory:", ic);
  SPRINT(ui, 12, 37, std::to_string(count), ic);

  const std::string& ac = s.active_col;
  // The frame, its rules and the scroll bar are fixed drawing around rows 6 to 19, the 14 rows
  // later given to ACPOS. Moving the list means moving all of these together.
  BOX(ui, 3, 49, 22, 66, kFrameDouble, s.active_box, 7, 8);
  SPRINT(ui, 3, 64, glyph::kTeeDown, ac);
  SPRINT(ui, 5, 49, glyph::kTeeRight, ac);
  SPRINT(ui, 5, 66, glyph::kTeeLeft, ac);
  SPRINT(ui, 20, 66, glyph::kTeeLeft, ac);
  SPRINT(ui, 22, 64, glyph::kTeeUp, ac);
  SPRINT(ui, 4, 51, "File Names   " + std::string(glyph::kBar) + std::string(glyph::kArrowUp), ac);
  HREPLICATE(ui, 5, 50, glyph::kLine, 14, ac);
  SPRINT(ui, 5, 64, std::string(glyph::kCross) + std::string(glyph::kLine), ac);
  VREPLICATE(ui, 6, 64, glyph::kBar, 14, ac);
  VREPLICATE(ui, 6, 65, glyph::kTrack, 14, ac);
  SPRINT(ui, 6, 65, glyph::kThumb, "n");
  SPRINT(ui, 20, 64, std::string(glyph::kTeeRightSingle) + std::string(glyph::kLine), ac);
  SPRINT(ui, 21, 64, std::string(glyph::kBar) + std::string(glyph::kArrowDown), ac);

  // F10 leaves the list without a choice and shows it again; only Enter and
  // Esc end it.
  GuideScope guide(ui, PickGuide());
  do {
    // A name too long for the column: its whole text under the box.
    int chosen = ACPOS(app, 6, 50, 19, 63, names, pick, 23);
    if (chosen > 0) {
      // ACPOS counts from 1, the vectors from 0. The host path must be handed over along with the
      // name, since the name alone may fit several files.
      result = names[static_cast<size_t>(chosen - 1)];
      app.fs->KeepChosen(host_paths[static_cast<size_t>(chosen - 1)]);
    }
  } while (app.keyboard().LastKey() != key::kEsc && result.empty());

  RESTSCREEN(ui, 0, 0, 24, 66, saved);
  return result;
}

// Works on local copies of the name and the pattern and sets g_level once, after the menu has
// ended. Directory and drive changes act at once and are not undone by Esc.
void FIL_SEC(App& app) {
  Ui& ui = *app.ui;
  Session& s = app.session;
  Keyboard& kb = app.keyboard();

  int element = kPick;
  bool file_ok = false;
  // Whether the table open as CHK_FILE is the configured one and passed its
  // verification: at entry a level above 1 says so; afterwards the last
  // verification of this visit does.
  bool data_ok = s.g_level != SetupLevel::kNoFile;
  // Read before the menu runs, so the comparison at the end is with the table that was recorded on
  // entry.
  const std::string configured = ConfiguredFile(app);
  const bool have_configured = !ALLTRIM(ConfigText(app, "DBFNAME")).empty();
  std::string mfile_spec = ALLTRIM(ConfigText(app, "FILE_SPEC"));
  if (mfile_spec.empty()) mfile_spec = "*.DBF";
  std::string tdbfname;
  if (have_configured) tdbfname = configured;
  // The larger of the two sizes is used so that padding never shortens a long configured name.
  tdbfname.resize(std::max(tdbfname.size(), static_cast<size_t>(kWorkNameWidth)), ' ');

  // FLD_SEC sets this level when the disk lacks room for the index. The pushed key makes the first
  // MenuTo run " Drive change" straight away.
  if (s.g_level == SetupLevel::kDriveChange) kb.Push('D');

  const std::string mainscr = SAVESCREEN(ui, 9, 44, 19, 65);
  BOX(ui, 10, 45, 19, 65, kFrameDoubleAcross, s.active_box, 7, 8);
  SPRINT(ui, 10, 46, "[ File Selection ]", s.active_col);

  auto verify = [&](const std::string& name) {
    file_ok = FILECHECK(app, name);
    // An empty name is refused before any table is touched.
    if (!ALLTRIM(name).empty()) data_ok = file_ok;
  };

  // A failed verification leaves file_ok false, so the menu comes back with its highlight on the
  // last entry used.
  while (!file_ok) {
    {
      GuideScope guide(ui, MenuGuide());
      element = MenuTo(ui, kMenu, element);
    }
    if (kb.LastKey() == key::kEsc || element == 0 || element == kQuit) break;
    switch (element) {
      case kPick:
        tdbfname = OPN_FILE(app, mfile_spec);
        // When no file matched, the last key need not be Esc and "" is passed on. FILECHECK
        // refuses that without a message and data_ok keeps its value.
        if (kb.LastKey() != key::kEsc) verify(tdbfname);
        break;
      case kType:
        if (TypeName(app, tdbfname)) verify(ALLTRIM(tdbfname));
        break;
      case kSpec:
        NewFileSpec(app, mfile_spec);
        break;
      case kDirectory: {
        std::string new_dir = DIRPIK(app);
        // An empty answer means no directory was chosen; the current one then stays.
        if (!new_dir.empty() && app.files->ISDIR(new_dir)) CHDIR(*app.fs, new_dir);
        break;
      }
      case kDrive:
        PICK_DRIVE(app);
        break;
      default:
        break;
    }
  }

  const std::string completed = CompleteName(app, tdbfname, mfile_spec, file_ok);
  // Tested before file_ok so that choosing the configured table again does not run FILL_UP, which
  // would wipe its picks and limits. Leaving at once with Quit also ends here if the table was
  // usable on entry and has picked fields.
  if (have_configured && SamePath(configured, completed) && ConfigNumber(app, "NBR_PICKED") != 0 &&
      data_ok) {
    s.g_level = SetupLevel::kDesigned;
  } else if (file_ok) {
    // Without its whole field list the table cannot be designed yet.
    s.g_level = FillUpOrAsk(app, completed) ? SetupLevel::kFileChosen : SetupLevel::kNoFile;
  } else {
    s.g_level = SetupLevel::kNoFile;
  }
  RESTSCREEN(ui, 9, 44, 19, 65, mainscr);
}

}  // namespace twin
