/*
 * Runs the dialog for the report file's name as a loop: edit the name, test it, then create the
 * file or ask again. A name that is already on disk must first pass the refusal check and then a
 * yes/no question before the old file is erased. Cancelling and creating both leave the loop for
 * one shared ending, which puts the screen back and hides the leaving key from the caller.
 */
#include "options/rpt_name.h"

#include <vector>

#include "dialogs/messages.h"
#include "dialogs/output_guard.h"
#include "platform/core/keyboard.h"
#include "platform/fs/dospath.h"
#include "platform/ui/getfield.h"
#include "platform/ui/guide.h"
#include "platform/ui/kit.h"
#include "util/file_fn.h"
#include "util/screen_fn.h"
#include "util/string_fn.h"

namespace twin {
namespace {

// FILE(): an existing file (not a directory) of that name.
bool FileThere(App& app, const std::string& name) {
  DosResolved r;
  // A name that does not resolve or holds wildcards counts as not there, so it skips the overwrite
  // question and FCREATE decides its fate.
  if (app.fs->Resolve(name, &r) != 0 || r.wild) return false;
  return r.stat.exists && !r.stat.is_dir;
}

const ScreenGuide& ReportNameGuide() {
  static const ScreenGuide g{
      "Report File Name",
      {{"Enter", "Accept"}, {"F10", "Accept"}, {"Esc", "Cancel"}, {"Ins", "Insert"}},
      {
          "The name of the text file the duplicate listing is written to, with",
          "drive and directory or without them (then it is in the current",
          "directory). The file is created at once and kept open for the check;",
          "an existing one may be overwritten or another name typed. The first",
          "key typed clears the old name; the name scrolls in its 56 columns.",
          "",
          "Enter, F10     accept the name and create the file",
          "Esc            cancel: no report file, the name stays as it was",
          "               (an empty name cancels too)",
          "Left, Right    move in the name; Home, End its start and end",
          "Backspace, Del delete a character",
          "Ins            switches insert mode",
          "F2             shows the memory box",
      }};
  return g;
}

}  // namespace

bool RPT_NAME(App& app, std::string& orpt_fname) {
  Ui& ui = *app.ui;
  Session& s = app.session;
  Keyboard& kb = *ui.keyboard;
  FileFns& files = *app.files;

  // Reaches one row and one column beyond the box; RESTSCREEN below must be given the same
  // rectangle.
  const std::string saved = SAVESCREEN(ui, 10, 10, 14, 71);
  BOX(ui, 10, 10, 13, 70, kFrameDouble, s.active_box, 3, 8);
  bool result = true;
  // Only the two continue statements bring another round; every other path breaks out.
  while (result) {
    CURSOR(ui, "half");
    SPRINT(ui, 11, 12, "Enter name of file to write report to:", s.active_col);
    {
      GuideScope guide(ui, ReportNameGuide());
      GetEngine gets;
      std::vector<GetField> form;
      form.push_back(GetText(12, 12, "ORPT_FNAME", &orpt_fname, "@k!S56"));
      gets.Read(ui, std::move(form), {key::kF10});
    }
    CURSOR(ui, "off");
    const std::string name = TRIM(orpt_fname);
    // Tested before any message box can read a key of its own and replace the last one.
    if (kb.LastKey() == key::kEsc || name.empty()) {
      result = false;
      break;
    }
    if (FileThere(app, name)) {
      // A table is never offered for overwriting: the report would take
      // the place of the user's data. The name stays as typed for changing.
      const std::vector<std::string> refusal = ReportFileRefusal(app, name);
      if (!refusal.empty()) {
        MSG(app, refusal);
        continue;
      }
      // With the name at 54 characters, the 16 of the text make a line of 70.
      if (!MESSYN(app, FitEnd(name, 54) + " Already exists.", "Overwrite", "Change name")) {
        continue;
      }
      files.FERASE(name);
    }
    int handle = files.FCREATE(name);
    result = files.FERROR() == 0 && handle > 0;
    s.rpt_handle = result ? handle : 0;
    break;
  }
  RESTSCREEN(ui, 10, 10, 14, 71, saved);
  if (kb.LastKey() == key::kEsc || kb.LastKey() == key::kF10) {
    // The caller (the options screen) would take either as its own
    // leaving key.
    kb.Push(' ');
    // Reading the pushed blank at once makes it the last key and leaves none behind in the queue.
    kb.InkeyNow();
  }
  return result;
}

}  // namespace twin
