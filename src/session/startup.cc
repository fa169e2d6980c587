#include "session/startup.h"

#include "platform/db/workarea.h"
#include "platform/ui/kit.h"
#include "session/central.h"
#include "util/screen_fn.h"

namespace twin {

int INITSYS(App& app) {
  Ui& ui = *app.ui;
  CURSOR(ui, "insert", "full");
  CURSOR(ui, "off");
  VSCROLL(ui, 11, 10, 14, 70, 0, "u", FLIPCOLOR(ui.color.text()));
  SPRINT(ui, 12, 19, "Initializing TWIN Db MatchFinder Version 6");
  SetColourSets(app, MONTYPE(ui));
  return 0;
}

bool CLEAN_UP(App&) { return true; }

void CloseAllTables(App& app) {
  if (app.areas) app.areas->CloseAll();
}

void GET_OUT(App& app) {
  CURSOR(*app.ui, "std");
  app.ui->screen->SetCursorVisible(true);
  throw ProgramEnd{0};
}

}  // namespace twin
