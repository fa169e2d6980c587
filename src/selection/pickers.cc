/*
 * Draws two modal pick lists over the current screen, one to walk the current drive's directories
 * and one to change the drive. DIRPIK loops: DirLines turns the directory being shown into list
 * lines, ACPOS lets the user pick one, and the pick becomes the next directory to list, until a
 * key other than Enter ends the loop. PICK_DRIVE asks once and switches through app.files after
 * three checks. Each picker saves a screen rectangle before drawing and must restore the same
 * rectangle at the end.
 */
#include "selection/pickers.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "dialogs/messages.h"
#include "dialogs/pick_list.h"
#include "platform/fs/dos_kit.h"
#include "platform/fs/dospath.h"
#include "platform/ui/guide.h"
#include "platform/ui/kit.h"
#include "util/file_fn.h"
#include "util/screen_fn.h"
#include "util/string_fn.h"

namespace twin {
namespace {

// The casts to unsigned char matter: code page 437 letters above 127 may be negative as plain
// char, and toupper is undefined for such values.
bool LessNoCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) <
           std::toupper(static_cast<unsigned char>(y));
  });
}

}  // namespace

// currdir must end in a backslash, since the search pattern and the subdirectory paths are built
// by plain appending. When host_paths is given, it comes back with one entry for each returned
// line, at the same index, so a caller can use one position for both.
std::vector<std::string> DirLines(App& app, const std::string& currdir,
                                  std::vector<std::string>* host_paths) {
  // Each name keeps its host directory: names that differ only in
  // characters code page 437 lacks look the same.
  std::vector<DirEntryInfo> dirs;
  for (DirEntryInfo& e : ADIR(*app.fs, currdir + "*.", true)) {
    if (e.attributes.find('D') == std::string::npos) continue;
    if (e.name.find('.') != std::string::npos) continue;  // ".", ".." and names with extension
    dirs.push_back(std::move(e));
  }
  // Whole entries are sorted, not just names, so each host path moves with its name. Names equal
  // but for case keep the order ADIR gave them.
  std::stable_sort(dirs.begin(), dirs.end(), [](const DirEntryInfo& a, const DirEntryInfo& b) {
    return LessNoCase(a.name, b.name);
  });

  std::vector<std::string> lines;
  if (currdir == "\\") {
    lines.push_back("\\");
  } else {
    // For "\DATA\OLD\" self is "\DATA\OLD", the last backslash is at 5 and the parent is "\DATA".
    // For "\DATA\" the backslash is at 0, so the parent comes out empty and is listed as "\".
    std::string self = currdir.substr(0, currdir.size() - 1);
    size_t cut = self.rfind('\\');
    std::string parent = cut == std::string::npos ? std::string() : self.substr(0, cut);
    lines.push_back(parent.empty() ? "\\" : parent);
    lines.push_back(self);
  }
  // The root, parent and self lines get empty host paths, which keeps the indexes in step with the
  // subdirectories added below. Assigning also drops whatever the caller's vector held.
  if (host_paths) host_paths->assign(lines.size(), std::string());
  for (const DirEntryInfo& d : dirs) {
    lines.push_back(currdir + d.name);
    if (host_paths) host_paths->push_back(d.host_path);
  }
  return lines;
}

namespace {

const ScreenGuide& DirectoryGuide() {
  static const ScreenGuide g{
      "Change Directory",
      {{"\x18\x19", "Move"}, {"Enter", "Open"}, {"F10", "Select"}, {"Esc", "Cancel"}},
      {
          "Walks the directory tree of the current drive, from its root. The",
          "first line is the parent directory (the root is \\), the second the",
          "directory listed, then its subdirectories.",
          "",
          "Enter          opens the highlighted directory and lists it; its",
          "               name shows after \"F10 to select this directory:\"",
          "F10            makes the directory last opened with Enter the",
          "               current directory (nothing opened: no change)",
          "Esc            back to the menu; the directory stays as it was",
          "Up, Down       move the highlight; PgUp, PgDn a window",
          "Home, End      the first, the last line",
          "a letter       the next line that begins with it",
          "F2             shows the memory box",
      }};
  return g;
}

const ScreenGuide& DriveGuide() {
  static const ScreenGuide g{"Drive Change",
                             {{"\x18\x19", "Move"}, {"Enter", "Choose"}, {"Esc", "Cancel"}},
                             {
                                 "The drives the program knows. Drive C: is the host's root",
                                 "directory; TWIN_DRIVES adds others (D=/mnt/data;E=/srv/tables).",
                                 "The drive chosen becomes the current drive, in its own current",
                                 "directory.",
                                 "",
                                 "Enter          changes to the highlighted drive",
                                 "Esc, F10       back to the menu; the drive stays as it was",
                                 "Up, Down       move the highlight",
                                 "a letter       the drive of that letter",
                                 "F2             shows the memory box",
                             }};
  return g;
}

}  // namespace

// currdir is the directory being listed, with a trailing backslash; retval is the last line taken
// with Enter, without one except at the root. They are kept apart because the root is listed at
// the start though nothing has been chosen yet.
std::string DIRPIK(App& app) {
  Ui& ui = *app.ui;
  const Session& s = app.session;
  const std::string& col = s.active_col;

  // The box ends at row 21, but the area reaches row 23 because ACPOS is given that row for the
  // text of long paths.
  const std::string saved = SAVESCREEN(ui, 5, 10, 23, 71);
  std::string currdir = "\\";
  std::string retval;
  PickState pick;

  BOX(ui, 5, 10, 21, 70, kFrameDoubleDown, s.active_box, 3, 8);
  SPRINT(ui, 5, 68, glyph::kTeeDownSingle, col);
  SPRINT(ui, 6, 68, std::string(glyph::kBar) + std::string(glyph::kArrowUp), col);
  for (int row : {7, 19}) {
    SPRINT(ui, row, 10, glyph::kTeeRight, col);
    SPRINT(ui, row, 70, glyph::kTeeLeft, col);
    // The 58 characters fill columns 11 to 68, so the cross at column 68 has to be drawn
    // afterwards.
    HREPLICATE(ui, row, 11, glyph::kLine, 58, col);
    SPRINT(ui, row, 68, std::string(glyph::kCross) + std::string(glyph::kLine), col);
  }
  VREPLICATE(ui, 8, 68, glyph::kBar, 11, col);
  VREPLICATE(ui, 8, 69, glyph::kTrack, 11, col);
  SPRINT(ui, 8, 69, glyph::kThumb, "n");
  SPRINT(ui, 20, 68, std::string(glyph::kBar) + std::string(glyph::kArrowDown), col);
  SPRINT(ui, 21, 68, glyph::kTeeUpSingle, col);
  SPRINT(ui, 20, 12, "[ENTER] to view SUBDIRECTORIES, [ESC] to abort.", col);

  GuideScope guide(ui, DirectoryGuide());
  for (;;) {
    VSCROLL(ui, 8, 11, 18, 67, 0, "d", col);
    SPRINT(ui, 10, 13, "Sorting...", col);
    std::vector<std::string> host_paths;
    const std::vector<std::string> lines = DirLines(app, currdir, &host_paths);
    SPRINT(ui, 6, 12, "F10 to select this directory:", col);
    // Eleven blanks wipe the ten characters of "Sorting..." before the list is shown.
    SPRINT(ui, 10, 13, std::string(11, ' '), col);

    // A path too long for the window: its whole text under the box.
    int chosen = ACPOS(app, 8, 12, 18, 67, lines, pick, 23);
    // ACPOS counts lines from 1, hence the subtraction for both vectors.
    if (chosen > 0) {
      retval = lines[static_cast<size_t>(chosen - 1)];
      const std::string& host = host_paths[static_cast<size_t>(chosen - 1)];
      // The next DirLines call gets only the DOS path, which cannot tell look-alike names apart,
      // so the host directory is handed over before the loop goes round.
      if (!host.empty()) app.fs->KeepChosen(host);
      // Blanking columns 44 to 66 first keeps the tail of a longer earlier path from showing
      // behind a shorter one.
      SPRINT(ui, 6, 44, std::string(23, ' '), col);
      // A longer path is cut with "~" as its last character, as in the list.
      SPRINT(ui, 6, 44, FitCut(retval, 23), col);
      if (retval == "\\") {
        // GCC 12 at -O3 reports a false overlap inside std::string for a
        // one-letter literal assigned (GCC bug 105329), so a char is assigned.
        currdir = '\\';
      } else if (retval + "\\" != currdir) {
        currdir = TRIM(retval) + "\\";
      }
      continue;
    }
    // The list returns nothing only for Esc and F10.
    break;
  }
  // Esc and F10 both end the loop, and only the last key tells them apart. Esc discards even a
  // directory already opened with Enter; F10 before any Enter leaves retval empty.
  if (app.keyboard().LastKey() == key::kEsc) {
    retval.clear();
  } else if (retval.size() > 1 && retval.back() == '\\') {
    retval.pop_back();
  }
  RESTSCREEN(ui, 5, 10, 23, 71, saved);
  return retval;
}

void PICK_DRIVE(App& app) {
  Ui& ui = *app.ui;
  const Session& s = app.session;
  const std::string& col = s.active_col;
  PickState pick;

  const std::string drv_list = ALLDRIVES(*app.fs);
  const int numdrvs = app.files->DRIVES();
  const std::string saved = SAVESCREEN(ui, 4, 8, 17, 63);
  const std::string cur_drive = CURDRIVE(*app.fs);

  std::vector<std::string> drv_pick;
  // Stopping at the smaller of the two counts keeps the index inside drv_list when DRIVES and
  // ALLDRIVES disagree.
  for (int n = 0; n < numdrvs && n < static_cast<int>(drv_list.size()); ++n)
    drv_pick.push_back(std::string(1, drv_list[static_cast<size_t>(n)]) + ":");

  BOX(ui, 4, 9, 10, 55, kFrameDouble, s.inst_box, 3, 8);
  SPRINT(ui, 4, 11, "[ Drive Change ]", s.inst_col);
  SPRINT(ui, 6, 11, "Highlight the drive you would like", s.inst_col);
  SPRINT(ui, 7, 11, "to change to.  Press [RETURN] to select", s.inst_col);
  SPRINT(ui, 8, 11, "or [ESC] to abort and return to the menu.", s.inst_col);

  BOX(ui, 6, 54, 16, 61, kFrameDouble, s.active_box, 7, 8);
  SPRINT(ui, 6, 59, glyph::kTeeDown, col);
  SPRINT(ui, 7, 56, "d: " + std::string(glyph::kBar) + std::string(glyph::kArrowUp), col);
  // Eight characters span the box from column 54 to 61, and the cross lands on column 59, in line
  // with the bar drawn there.
  const std::string divider = std::string(glyph::kTeeRight) + std::string(4, glyph::kLine[0]) +
                              std::string(glyph::kCross) + std::string(glyph::kLine) +
                              std::string(glyph::kTeeLeft);
  SPRINT(ui, 8, 54, divider, col);
  SPRINT(ui, 14, 54, divider, col);
  VREPLICATE(ui, 9, 59, glyph::kBar, 5, col);
  VREPLICATE(ui, 9, 60, glyph::kTrack, 5, col);
  SPRINT(ui, 9, 60, glyph::kThumb, "n");
  SPRINT(ui, 15, 59, std::string(glyph::kBar) + std::string(glyph::kArrowDown), col);
  SPRINT(ui, 16, 59, glyph::kTeeUp, col);

  int chosen = 0;
  {
    // The inner block ends the drive guide before any message box opens, so chosen is declared
    // outside it.
    GuideScope guide(ui, DriveGuide());
    chosen = ACPOS(app, 9, 56, 13, 58, drv_pick, pick);
  }
  if (chosen > 0) {
    const std::string new_drive = drv_pick[static_cast<size_t>(chosen - 1)];
    // This compares text, so it relies on CURDRIVE giving the same form as the list, a letter and
    // a colon. The checks run in order and the first that fails shows its message; the picker then
    // closes with the drive unchanged, without offering the list again.
    if (new_drive == cur_drive) {
      MSG(app, {"Can't change to the current drive!"});
    } else if (!app.files->ISDISK(new_drive)) {
      MSG(app, {"Drive " + new_drive + " is not a valid drive..."});
    } else if (!ISDRIVE(*app.fs, new_drive)) {
      MSG(app, {"Drive " + new_drive + " not ready...."});
    } else {
      app.files->SETDRIVE(new_drive);
    }
  }
  RESTSCREEN(ui, 4, 8, 17, 63, saved);
}

}  // namespace twin
