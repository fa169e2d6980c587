#include "session/central.h"

#include <cstdio>

#include "dialogs/help.h"
#include "dialogs/messages.h"
#include "platform/db/workarea.h"
#include "platform/ui/guide.h"
#include "platform/ui/kit.h"
#include "platform/ui/menu.h"
#include "review/review.h"
#include "selection/passes_sec.h"
#include "session/startup.h"
#include "util/screen_fn.h"

namespace twin {
namespace {

// The order is the section numbering: the position MenuTo returns goes straight to RunSection, and
// position 6 ends the program.
const MenuPrompt kMainPrompts[] = {
    {9, 29, " Data File Selection  "},  {10, 29, " Field Selection      "},
    {11, 29, " Number of Checks     "}, {12, 29, " Options/Setup        "},
    {13, 29, " Start Checking       "}, {14, 29, " Return to DOS        "},
};

// The keys that leave the menu for the review (F3) and the recall of
// marks (F4), which come back to it.
constexpr int kMainLeaveKeys[] = {key::kF3, key::kF4, key::kF5};

const ScreenGuide& MainMenuGuide() {
  static const ScreenGuide g{
      "TWIN Main Menu",
      // Five keys of its own and the two hot keys fill the line; moving and
      // choosing are in the help.
      {{"F3", "Review"},
       {"F4", "Recall"},
       {"F5", "Passes"},
       {"Esc", "Return to DOS"}},
      {
          "TWIN Db MatchFinder finds duplicate and near-duplicate records in a",
          "dBase III table. The menu leads through the set-up, entry by entry:",
          "",
          "  Data File Selection   choose the table to check",
          "  Field Selection       pick the fields that identify a record",
          "  Number of Checks      say which characters of each are compared",
          "  Options/Setup         switches, duplicate levels, report fields",
          "  Start Checking        run one complete check",
          "  Return to DOS         leave the program",
          "F3             reviews the last check's pairs, one decision per pair",
          "F4             recalls the marks a check run or a review set",
          "F5             the passes: more keys for one check",
          "Up, Down       move the highlight (the menu wraps round)",
          "Home, End      first, last entry",
          "Enter          runs the highlighted entry",
          "a letter       runs the entry that begins with it",
          "Esc            leaves the program, as Return to DOS does",
          "F2             shows the memory box (in every menu, list and field)",
      }};
  return g;
}

std::string RightAligned(int64_t n, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%*lld", width, static_cast<long long>(n));
  return buf;
}

void AutomaticMode(App& app) {
  Session& s = app.session;
  Keyboard& kb = app.keyboard();
  while (s.auto_do) {
    // Level 1 or 8: file selection; 2: field selection; 5: check
    // designations, then the options screen.
    const int step = s.g_level == SetupLevel::kFileChosen ? 2
                     : s.g_level == SetupLevel::kDesigned ? 3
                                                          : 1;
    if (!app.sections[static_cast<size_t>(step - 1)]) {
      // A step whose screen this program does not have ends the walk, which
      // would otherwise ask for that step again and again.
      s.auto_do = false;
      break;
    }
    RunSection(app, step);
    H_PACK();
    if (step != 3) {
      s.auto_do = kb.LastKey() != key::kEsc;
      continue;
    }
    s.auto_do = false;
    if (kb.LastKey() == key::kEsc) break;
    // A design with passes beyond the first shows them before the options;
    // leaving them with Esc keeps them and goes on.
    if (HasExtraPasses(app)) {
      PASSES_SEC(app);
      H_PACK();
    }
    RunSection(app, 4);
    H_PACK();
    s.mainelem = 5;
  }
}

}  // namespace

void SetColourSets(App& app, int montype) {
  Session& s = app.session;
  if (montype == 1 || montype == 7 || montype == 11) {
    s.inst_col = "W/N,N/W,,,W/N";
    s.inst_box = 7;
    s.active_col = "N/W,W+/N,,,W/N";
    s.active_box = 112;
    s.info_col = "+W/N,N/W,,,W/N";
    s.info_box = 15;
  } else {
    s.inst_col = "N/W";
    s.inst_box = 112;
    s.active_col = "+W/BR,W+/N,,,BR+/N";
    s.active_box = 95;
    s.info_col = "N/BG,N/W,,,BG+/N";
    s.info_box = 48;
  }
  app.ui->color.Set(s.active_col);
}

void CHK_MEM(App& app) {
  H_WALK(*app.host, app.memory);
  MSG(app, {" Free Memory = " + RightAligned(H_FREE_MEM(app.memory), 10),
            " Used Memory = " + RightAligned(H_USED_MEM(app.memory), 10),
            "Total Memory = " + RightAligned(H_TOT_MEM(app.memory), 10)});
}

void RunSection(App& app, int n) {
  // The range is tested before the slot is indexed, and an empty slot is passed over.
  if (n >= 1 && n <= 5 && app.sections[static_cast<size_t>(n - 1)])
    app.sections[static_cast<size_t>(n - 1)](app);
}

void MainMenu(App& app) {
  Session& s = app.session;
  Ui& ui = *app.ui;
  std::vector<MenuPrompt> prompts(std::begin(kMainPrompts), std::end(kMainPrompts));
  while (s.mainelem < 6) {
    BOX(ui, 7, 28, 16, 51, kFrameDoubleAcross, s.active_box, 3, 8);
    SPRINT(ui, 7, 31, "[ TWIN Main Menu ]", s.active_col);
    {
      // The sections draw over row 24 too: the key line comes with every pass.
      GuideScope guide(ui, MainMenuGuide());
      int highlighted = s.mainelem;
      s.mainelem = MenuTo(ui, prompts, s.mainelem, kMainLeaveKeys, &highlighted);
      const int k = app.keyboard().LastKey();
      if (s.mainelem == 0 && (k == key::kF3 || k == key::kF4 || k == key::kF5)) {
        s.mainelem = highlighted;
        if (k == key::kF3)
          ReviewPairs(app);
        else if (k == key::kF4)
          RecallMarks(app);
        else
          PASSES_SEC(app);
        H_PACK();
        continue;
      }
    }
    if (app.keyboard().LastKey() == key::kEsc || s.mainelem == 0) {
      s.mainelem = 6;
    } else if (s.mainelem < 6) {
      RunSection(app, s.mainelem);
      H_PACK();
    }
  }
}

void CENTRAL(App& app) {
  Ui& ui = *app.ui;
  ui.break_key = false;
  CURSOR(ui, "off");
  app.keyboard().SetHotKey(
      key::kF1, [&app] { HELP(app); }, "Help");
  app.keyboard().SetHotKey(
      key::kF2, [&app] { CHK_MEM(app); }, "Memory");

  Session& s = app.session;
  s.g_level = SetupLevel::kNoFile;
  s.mainelem = 1;
  s.auto_do = false;
  s.non_stop = false;
  s.rpt_handle = 0;

  if (!N_READY(app.layer) && N_DEBUG(app.layer, 1) && app.areas) app.areas->SetStandalone(true);
  SETWRAP(ui, true);
  SETEXCLU(ui, false);
  if (app.areas) app.areas->SetExclusiveDefault(false);
  SETSCORE(ui, false);

  INITSYS(app);
  // A session killed during a review or a marking run leaves its marks
  // and the journal in step again before anything else is done.
  if (app.tables_own) RepairMarks(app);
  H_PACK();
  if (!ui.is_color()) NEWCOLOR(ui, 4, 0, 24, 79, "7/0");
  CURSOR(ui, "off");
  H_PACK();

  if (app.batch) {
    // An unattended run: the one check, when the command line made it
    // due, and then the shutdown; no menu and no automatic mode.
    if (s.non_stop) RunSection(app, 5);
    s.non_stop = false;
    s.auto_do = false;
    s.mainelem = 6;
  }
  while (!app.batch) {
    if (s.auto_do) {
      AutomaticMode(app);
    } else if (s.non_stop) {
      RunSection(app, 5);
      s.non_stop = false;
    } else {
      MainMenu(app);
    }
    if (s.mainelem == 6) break;
  }

  CLEAN_UP(app);
  CloseAllTables(app);
  GET_OUT(app);
}

}  // namespace twin
