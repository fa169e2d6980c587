#include "options/rpt_name.h"

#include <vector>

#include "dialogs/messages.h"
#include "dialogs/output_guard.h"
#include "platform/core/keyboard.h"
#include "platform/fs/dospath.h"
#include "platform/ui/getfield.h"
#include "platform/ui/kit.h"
#include "util/file_fn.h"
#include "util/screen_fn.h"
#include "util/string_fn.h"

namespace twin {
namespace {

// FILE(): an existing file (not a directory) of that name.
bool FileThere(App& app, const std::string& name) {
  DosResolved r;
  if (app.fs->Resolve(name, &r) != 0 || r.wild) return false;
  return r.stat.exists && !r.stat.is_dir;
}

}  // namespace

bool RPT_NAME(App& app, std::string& orpt_fname) {
  Ui& ui = *app.ui;
  Session& s = app.session;
  Keyboard& kb = *ui.keyboard;
  FileFns& files = *app.files;

  const std::string saved = SAVESCREEN(ui, 10, 10, 14, 71);
  BOX(ui, 10, 10, 13, 70, kFrameDouble, s.active_box, 3, 8);
  bool result = true;
  while (result) {
    CURSOR(ui, "half");
    SPRINT(ui, 11, 12, "Enter name of file to write report to:", s.active_col);
    {
      GetEngine gets;
      std::vector<GetField> form;
      form.push_back(GetText(12, 12, "ORPT_FNAME", &orpt_fname, "@k!S56"));
      gets.Read(ui, std::move(form));
    }
    CURSOR(ui, "off");
    const std::string name = TRIM(orpt_fname);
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
  if (kb.LastKey() == key::kEsc) {
    kb.Push(' ');
    kb.InkeyNow();
  }
  return result;
}

}  // namespace twin
