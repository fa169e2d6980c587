/*
 * Runs the options screen on a local copy of the option set. OPT_SEC loads the copy from the
 * CONFIG record, then loops over a list of eleven rows: a switch is flipped in the copy, and two
 * rows hand the copy to LEVEL_SET or PICK_FLDS. The loop ends on the keyboard's last key, a state
 * shared with those screens, which is why they replace their own leaving key before returning. On
 * leaving, a wanted report without fields is settled first, then the copy is written, flushed and
 * read back for comparison. The report file's handle lives in the session and so outlasts this
 * screen.
 */
#include "options/opt_sec.h"

#include <array>
#include <string_view>
#include <vector>

#include "config/options.h"
#include "dialogs/messages.h"
#include "dialogs/net_use.h"
#include "dialogs/pick_list.h"
#include "options/dupe_levels.h"
#include "options/report_fields.h"
#include "options/rpt_name.h"
#include "platform/core/keyboard.h"
#include "platform/db/workarea.h"
#include "platform/fs/dospath.h"
#include "platform/ui/guide.h"
#include "platform/ui/kit.h"
#include "util/file_fn.h"
#include "util/screen_fn.h"
#include "util/string_fn.h"

namespace twin {
namespace {

// The text speaks of the last two rows and their N/A status, so it has to follow changes to kRows.
const ScreenGuide& OptionsGuide() {
  static const ScreenGuide g{
      "Options/Setup",
      {{"\x18\x19", "Move"}, {"Enter", "Toggle"}, {"F10", "Finish"}, {"Esc", "Leave"}},
      {
          "The run options of the check. Enter switches the highlighted option",
          "ON or OFF; the last two rows (N/A) open screens of their own: the hit",
          "ranges of the exact, probable and possible levels and which of them",
          "are listed, and the fields shown in the listing. Turning \"Write",
          "report to a file\" on asks for the file's name and creates the file.",
          "",
          "Enter          toggles the option, or opens its screen",
          "F10, Esc       leave the screen; both keep every change made here",
          "Up, Down       move the highlight (round from the last to the first)",
          "Home, End      the first, the last option",
          "a letter       the next option that begins with it",
          "F2             shows the memory box",
          "",
          "A report wanted with no report field chosen asks to pick fields.",
      }};
  return g;
}

constexpr int kRowWidth = 50;
constexpr int kStatusCol = 11;
// Places in kRows counted from 1, as the list reports them. Moving a row means changing these, and
// also the 4 and the range 1 to 9 that OPT_SEC tests directly.
constexpr int kLevelsRow = 10;
constexpr int kReportFieldsRow = 11;

// The eleven rows: a switch of the option set, or none for the two rows
// that open further screens.
struct OptionRow {
  std::string_view text;
  bool OptionSet::*var;
};
constexpr std::array<OptionRow, 11> kRows{{
    {"Ignore letter case differences while checking", &OptionSet::OIGN_CASE},
    {"Ignore ALL spaces in records", &OptionSet::OIGN_SPACE},
    {"Ignore ALL punctuation", &OptionSet::OIGN_PUNCT},
    {"Write report to a file", &OptionSet::ORPT_2_FIL},
    {"Print report to printer", &OptionSet::OPRINT_RPT},
    {"Print statistics to printer", &OptionSet::OPRINT_STA},
    {"Print with graphic \xCD \xB3 or ascii = | characters", &OptionSet::OPRN_GRPHI},
    {"Show statistics while checking", &OptionSet::OSHOW_STAT},
    {"Mark EXACT duplicates found", &OptionSet::OMARK_EXAC},
    {"Set HI and LO duplication levels", nullptr},
    {"Pick fields to use in report(s)", nullptr},
}};

// Later calls draw over earlier ones, so their order matters: the column bars run from row 9 to 20
// and the line on row 20 then replaces their ends with joints, and the thumb is set on a track
// already drawn.
void DrawScreen(App& app) {
  Ui& ui = *app.ui;
  const Session& s = app.session;
  InstructionBox(ui, 0, 16, 63,
                 {"Highlight option, press [ENTER] to toggle.",
                  "Press [F10] when finished or [ESC] to abort."},
                 s.inst_box, s.inst_col);

  const std::string_view col = s.active_col;
  BOX(ui, 6, 7, 22, 71, kFrameDouble, s.active_box, 3, 8);
  SPRINT(ui, 6, 16, glyph::kTeeDown, col);
  HREPLICATE(ui, 6, 17, glyph::kDoubleLine, 52, col);
  SPRINT(ui, 6, 69, glyph::kTeeDown, col);
  SPRINT(ui, 7, 9,
         "Status " + std::string(glyph::kBar) + " Option Description" + std::string(33, ' ') +
             std::string(glyph::kBar) + std::string(glyph::kArrowUp),
         col);
  SPRINT(ui, 8, 7, glyph::kTeeRight, col);
  HREPLICATE(ui, 8, 8, glyph::kLine, 8, col);
  SPRINT(ui, 8, 16, glyph::kCross, col);
  HREPLICATE(ui, 8, 17, glyph::kLine, 52, col);
  SPRINT(ui, 8, 69, std::string(glyph::kCross) + std::string(glyph::kLine), col);
  SPRINT(ui, 8, 71, glyph::kTeeLeft, col);
  VREPLICATE(ui, 9, 16, glyph::kBar, 12, col);
  VREPLICATE(ui, 9, 69, glyph::kBar, 12, col);
  VREPLICATE(ui, 9, 70, glyph::kTrack, 11, col);
  SPRINT(ui, 9, 70, glyph::kThumb, "n");
  SPRINT(ui, 20, 7, glyph::kTeeRight, col);
  HREPLICATE(ui, 20, 8, glyph::kLine, 61, col);
  SPRINT(ui, 20, 16, glyph::kTeeUpSingle, col);
  SPRINT(ui, 20, 69, std::string(glyph::kCross) + std::string(glyph::kLine), col);
  SPRINT(ui, 20, 71, glyph::kTeeLeft, col);
  SPRINT(ui, 21, 69, std::string(glyph::kBar) + std::string(glyph::kArrowDown), col);
  SPRINT(ui, 21, 11, "N/A = Multiple choice(s), not ON/OFF.", col);
  SPRINT(ui, 22, 69, glyph::kTeeUp, col);
}

// The configuration table made current, on its working record; nullptr when
// it is not open or has no current record.
WorkArea* SelectConfig(App& app) {
  // Leaves CONFIG as the current area, and may have moved there even when it returns nullptr. The
  // caller has to select its own area again in both cases.
  WorkAreas& areas = *app.areas;
  if (!areas.Select("CONFIG")) return nullptr;
  WorkArea& config = areas.Current();
  if (!config.used() || config.Eof()) return nullptr;
  return &config;
}

// The option set as the configuration table holds it now equals `o`.
bool StoredAsGiven(App& app, const OptionSet& o) {
  // Names are compared trimmed because a table field pads its text with blanks. An option added to
  // the set needs a line here as well, or its failure to be stored would go unnoticed.
  OptionSet back;
  FIL_OVARS(app, back);
  return back.OIGN_CASE == o.OIGN_CASE && back.OIGN_SPACE == o.OIGN_SPACE &&
         back.OIGN_PUNCT == o.OIGN_PUNCT && back.OPRINT_RPT == o.OPRINT_RPT &&
         back.OPRINT_STA == o.OPRINT_STA && back.OPRN_GRPHI == o.OPRN_GRPHI &&
         back.OSHOW_STAT == o.OSHOW_STAT && back.OMARK_EXAC == o.OMARK_EXAC &&
         back.ORPT_2_FIL == o.ORPT_2_FIL && TRIM(back.ORPT_FNAME) == TRIM(o.ORPT_FNAME) &&
         back.OEXACT_LO == o.OEXACT_LO && back.OPROB_HI == o.OPROB_HI &&
         back.OPROB_LO == o.OPROB_LO && back.OPOSS_HI == o.OPOSS_HI &&
         back.OPOSS_LO == o.OPOSS_LO && back.OPRN_EXACT == o.OPRN_EXACT &&
         back.OPRN_PROB == o.OPRN_PROB && back.OPRN_POSS == o.OPRN_POSS &&
         back.OPAGE_WIDT == o.OPAGE_WIDT && back.ONBR_PICKE == o.ONBR_PICKE &&
         back.ONBR_PRINT == o.ONBR_PRINT;
}

// Writes the option set into the configuration's working record and makes
// it reach the disk. False when the table refused a value or the write.
bool StoreOptions(App& app, const OptionSet& o) {
  // The read-back comes last, after a flush that succeeded and left the area no longer Hot, so it
  // also catches a value that was accepted but came out different in the record.
  WorkArea* config = SelectConfig(app);
  if (config == nullptr) return false;
  if (!SAV_OVARS(app, o).ok()) return false;
  if (!config->Flush().ok() || config->Hot()) return false;
  return StoredAsGiven(app, o);
}

// A report file still open from an earlier "on" is closed before another
// one is asked for, so that its handle is not lost; the file stays as it is.
void CloseEarlierReport(App& app) {
  // Switching the report off in the list leaves the file open and the handle set; the next switch
  // to on closes it here. Zero stands for no open file, so resetting it prevents a second close.
  int& handle = app.session.rpt_handle;
  if (handle == 0) return;
  app.files->FCLOSE(handle);
  handle = 0;
}

// "No report": the report file made for this check is closed and, as long
// as it is still the empty file the name dialog created, erased. A file
// that already holds a report of an earlier check run is kept.
void DropReportFile(App& app, const OptionSet& o) {
  // Depends on ORPT_2_FIL still being on, so the caller must clear that switch after this call,
  // not before.
  int& handle = app.session.rpt_handle;
  if (handle == 0 || !o.ORPT_2_FIL) return;
  app.files->FCLOSE(handle);
  handle = 0;
  const std::string name = TRIM(o.ORPT_FNAME);
  DosResolved r;
  // A name that does not resolve, holds wildcards, is missing or is a directory leaves nothing to
  // erase, and no message is shown.
  if (app.fs->Resolve(name, &r) != 0 || r.wild || !r.stat.exists || r.stat.is_dir) return;
  if (r.stat.size != 0) return;
  if (!app.files->FERASE(name)) {
    MSG(app, {"The report file " + name + " could not be erased",
              "(DOS error " + std::to_string(app.files->FERROR()) + ")."});
  }
}

}  // namespace

// Both texts fill three cells, so writing one covers the other completely.
std::string PRES_CON(bool value) { return value ? "ON " : "OFF"; }

void TOGGLE(App& app, bool value, int element) {
  SPRINT(*app.ui, 8 + element, kStatusCol, PRES_CON(value), app.session.active_col);
}

void OPT_SEC(App& app) {
  Session& s = app.session;
  if (s.g_level != SetupLevel::kDesigned) return;
  Ui& ui = *app.ui;
  Keyboard& kb = *ui.keyboard;
  WorkAreas& areas = *app.areas;
  const int caller_area = areas.current_number();

  const std::string saved = SAVESCREEN(ui, 0, 7, 23, 72);
  PickState pick;
  OptionSet o;
  // Nothing has been drawn yet at this point, so the failure path restores the work area but needs
  // no screen restore.
  if (SelectConfig(app) == nullptr) {
    areas.Select(caller_area);
    MSG(app, {"Problem reading TWIN6.CFG"});
    return;
  }
  FIL_OVARS(app, o);

  DrawScreen(app);
  ui.color.Set(s.active_col);
  std::vector<std::string> options;
  options.reserve(kRows.size());
  for (const OptionRow& row : kRows) {
    std::string text(row.text);
    // Pads short texts with blanks and would cut a text longer than kRowWidth.
    text.resize(kRowWidth, ' ');
    options.push_back(std::move(text));
  }
  for (int e = 1; e <= static_cast<int>(kRows.size()); ++e) {
    const OptionRow& row = kRows[static_cast<size_t>(e - 1)];
    SPRINT(ui, 8 + e, kStatusCol, row.var != nullptr ? PRES_CON(o.*row.var) : "N/A", s.active_col);
  }

  GuideScope guide(ui, OptionsGuide());
  // pick is declared outside the loop, so the list's state carries over from one round to the
  // next.
  for (;;) {
    ACPOS(app, 9, 18, 19, 68, options, pick);
    const int e = pick.element;
    if (e == 4) {
      o.ORPT_2_FIL = !o.ORPT_2_FIL;
      if (o.ORPT_2_FIL) {
        CloseEarlierReport(app);
        // The dialog's answer becomes the switch: when it returns false, the option shows OFF
        // again although the user had just turned it on.
        o.ORPT_2_FIL = RPT_NAME(app, o.ORPT_FNAME);
      }
      TOGGLE(app, o.ORPT_2_FIL, e);
    } else if (e == kLevelsRow) {
      LEVEL_SET(app, o);
    } else if (e == kReportFieldsRow) {
      PICK_FLDS(app, o);
    } else if (e >= 1 && e <= 9) {
      // Rows 10 and 11 have no member behind them and are caught by the branches above; using
      // their null member pointer here would be undefined behaviour.
      bool& var = o.*kRows[static_cast<size_t>(e - 1)].var;
      var = !var;
      TOGGLE(app, var, e);
    }
    const int last = kb.LastKey();
    if (last != key::kF10 && last != key::kEsc) continue;
    // ONBR_PRINT is counted afresh by PICK_FLDS, so a visit there that marks one field is enough
    // to pass this test. Statistics to the printer do not count as a report.
    if (o.ONBR_PRINT == 0 && (o.ORPT_2_FIL || o.OPRINT_RPT)) {
      if (MESSYN(app, "No fields were chosen for the report.", "Pick fields", "No report")) {
        // Back to the list, on its last row.
        kb.Push(key::kEnd);
        continue;
      }
      DropReportFile(app, o);
      o.ORPT_2_FIL = false;
      o.OPRINT_RPT = false;
    }
    break;
  }

  RESTSCREEN(ui, 0, 7, 23, 72, saved);
  if (!StoreOptions(app, o)) {
    MSG(app, {"Problem writting to TWIN6.CFG"});
    s.g_level = SetupLevel::kNoFile;
  }
  IgnoreError(N_REREAD(app), "the options' save above has been checked and reported");
  // StoreOptions has left CONFIG current, so the caller's area is selected again as the last step.
  areas.Select(caller_area);
}

}  // namespace twin
