/*
 * Lets the user mark the fields that the duplicate listing shows. PICK_FLDS reads the FLDS_DAT
 * records into a vector, flips marks there while keeping a running page width and count, and
 * writes the marks back when the list is left. The vector and the table are matched by position
 * alone, so both passes must meet the records in the same order. The marks reach their table here,
 * while the count and width go into the caller's option set and are stored by the caller.
 */
#include "options/report_fields.h"

#include <algorithm>
#include <string>
#include <vector>

#include "dialogs/messages.h"
#include "dialogs/net_use.h"
#include "dialogs/pick_list.h"
#include "platform/core/keyboard.h"
#include "platform/db/workarea.h"
#include "platform/ui/guide.h"
#include "platform/ui/kit.h"
#include "util/screen_fn.h"
#include "util/string_fn.h"

namespace twin {
namespace {

// The list window and its scroll bar.
constexpr int kTop = 9, kLeft = 53, kBottom = 17, kRight = 65;

// The width as the statistics box shows it, right-aligned in 3 columns; one
// of 1000 or more does not fit them and is shown as "999+", starting in the
// blank column before them.
void DrawWidth(App& app, int width) {
  std::string text;
  int col = 30;
  if (width >= 1000) {
    text = "999+";
    col = 29;
  } else {
    text = std::to_string(width);
    // The padding wipes digits of the number shown before: going from 120 to 98 writes a blank and
    // "98".
    if (text.size() < 3) text.insert(0, 3 - text.size(), ' ');
  }
  SPRINT(*app.ui, 12, col, text, app.session.info_col);
}

// The list frame follows the window constants and covers (6,51) to (20,68). PICK_FLDS saves (2,9)
// to (21,69), so a window moved beyond that needs a larger saved area.
void DrawScreen(App& app, int width) {
  Ui& ui = *app.ui;
  const Session& s = app.session;
  InstructionBox(
      ui, 2, 11, 53,
      {"Pick the fields you would like to have", "appear on your report.  Highlight your",
       "choices and press [ENTER] to select, or", "[ESC] to abort.  [F10] when finished."},
      s.inst_box, s.inst_col);
  // The list window (kTop to kBottom) and its scroll bar inside.
  ListFrame(ui, kTop - 3, kLeft - 2, kBottom + 3, kRight + 3, "Field Names", s.active_box,
            s.active_col);

  BOX(ui, 10, 9, 17, 37, kFrameDoubleDown, s.info_box, 3, 8);
  SPRINT(ui, 10, 11, "[ Statistics ]", s.info_col);
  SPRINT(ui, 12, 11, "Page width needed:", s.info_col);
  DrawWidth(app, width);
  SPRINT(ui, 14, 11, "The first 23 characters", s.info_col);
  SPRINT(ui, 15, 11, "are taken by TWIN.", s.info_col);
}

struct ReportField {
  std::string name;  // FIELD_NAME as stored
  int length = 0;    // FIELD_LEN
  bool print = false;
  // Includes one gap per field. With a gap of 3, a field of length 20 named CITY takes 23 columns,
  // and one of length 5 named ZIPCODE takes 10.
  int column() const { return ReportColumnWidth(name, length) + kColumnGap; }
  // A chosen field's name has √ and a blank before it.
  std::string line() const { return print ? std::string(glyph::kCheck) + " " + name : name; }
};

}  // namespace

// The stored name may carry trailing blanks, which must not widen the column; the longer of
// heading and data decides.
int ReportColumnWidth(std::string_view name, int length) {
  return std::max(length, static_cast<int>(TRIM(name).size()));
}

namespace {

// The widths quoted in this text are plain words and do not follow kListingLead or kColumnGap.
const ScreenGuide& ReportFieldsGuide() {
  static const ScreenGuide g{
      "Report Fields",
      {{"\x18\x19", "Move"}, {"Enter", "Mark"}, {"F10", "Finish"}, {"Esc", "Leave"}},
      {
          "The fields shown for each record of a pair in the duplicate listing;",
          "any field of the table can be chosen, compared or not. The page",
          "width shows how wide a listing line becomes: 23 characters of its",
          "own, then each chosen field as wide as its name or its length,",
          "whichever is larger, and 3 characters between them.",
          "",
          "Enter          marks or unmarks the highlighted field (\xFB)",
          "F10, Esc       back to the options; both keep the marks",
          "Up, Down       move the highlight; PgUp, PgDn a window",
          "Home, End      the first, the last field",
          "a letter       the next unmarked field that begins with it",
          "F2             shows the memory box",
      }};
  return g;
}

}  // namespace

void PICK_FLDS(App& app, OptionSet& o) {
  Ui& ui = *app.ui;
  Keyboard& kb = *ui.keyboard;
  WorkAreas& areas = *app.areas;
  const int caller_area = areas.current_number();

  const std::string saved = SAVESCREEN(ui, 2, 9, 21, 69);
  PickState pick;
  int width = kListingLead;
  // Recounted from the stored marks, so an older count in the option set cannot survive; without
  // the table it stays 0.
  o.ONBR_PRINT = 0;

  std::vector<ReportField> fields;
  const bool have_table = areas.Select("FLDS_DAT") && areas.Current().used();
  if (have_table) {
    WorkArea& flds = areas.Current();
    fields.reserve(flds.LastRec());
    // The list shows the fields up to one that cannot be read.
    for (Status st = FILETOP(app); st.ok() && !flds.Eof(); st = flds.Skip(1)) {
      ReportField f;
      f.name = flds.GetField("FIELD_NAME").text();
      f.length = static_cast<int>(flds.GetField("FIELD_LEN").number());
      f.print = flds.GetField("PRINT_FLD").logical();
      if (f.print) {
        width += f.column();
        o.ONBR_PRINT += 1;
      }
      fields.push_back(std::move(f));
    }
  }
  std::vector<std::string> lines;
  lines.reserve(fields.size());
  for (const ReportField& f : fields) lines.push_back(f.line());

  DrawScreen(app, width);
  GuideScope guide(ui, ReportFieldsGuide());
  for (;;) {
    const int chosen = ACPOS(app, kTop, kLeft, kBottom, kRight, lines, pick);
    if (chosen == 0) break;
    ReportField& f = fields[static_cast<size_t>(chosen - 1)];
    f.print = !f.print;
    // The mark has already been flipped, so its new state gives the sign: a field just marked adds
    // its column, one just unmarked takes the same amount away.
    width += f.print ? f.column() : -f.column();
    o.ONBR_PRINT += f.print ? 1 : -1;
    lines[static_cast<size_t>(chosen - 1)] = f.line();
    DrawWidth(app, width);
  }

  if (have_table) {
    // This function has selected no other area since loading, so the current one is expected to be
    // FLDS_DAT still.
    WorkArea& flds = areas.Current();
    bool written = FILETOP(app).ok();
    for (const ReportField& f : fields) {
      if (flds.Eof()) break;
      // The write stands before "&& written" on purpose: the other way round, one failure would
      // skip the writes for all later fields.
      written = flds.PutField("PRINT_FLD", Value::Logical(f.print)).ok() && written;
      written = flds.Skip(1).ok() && written;
    }
    written = flds.Flush().ok() && written;
    if (!written) MSG(app, {"Problem writing to TWIN6A.DAT", "The report fields were not saved."});
  }
  areas.Select(caller_area);

  // Each chosen field brought a gap, but gaps stand only between fields, so one is taken off. A
  // lead of 23 with columns of 23 and 10 gives 56, less 3 is 53. The cap bounds what is stored,
  // not the width shown on screen.
  o.OPAGE_WIDT = std::min(width - kColumnGap, kMaxStoredPageWidth);
  RESTSCREEN(ui, 2, 9, 21, 69, saved);
  const int last = kb.LastKey();
  if (last == key::kEsc || last == key::kF10) {
    // The options screen takes these as its own leaving keys.
    kb.Push(' ');
    // Reading the blank back makes it the last key, so OPT_SEC goes on with its list instead of
    // closing along with this one.
    kb.InkeyNow();
  }
}

}  // namespace twin
