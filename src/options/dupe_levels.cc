/*
 * Lets the user edit the hit-count levels and print switches of an option set in one form.
 * LEVEL_SET reads the stored total of checks once, draws the form around it and builds input
 * fields that hold pointers into the caller's option set, so an accepted value lands there
 * directly and no copying step follows. Each level field shares one validation, which runs
 * VAL_D_SETS with that same total; it may lower other levels than the one just typed and then
 * redraws the form. On the way out the screen is put back and a leaving key is replaced, because
 * the calling screen looks at the last key too.
 */
#include "options/dupe_levels.h"

#include <string>
#include <string_view>
#include <vector>

#include "config/control_tables.h"
#include "dialogs/net_use.h"
#include "platform/core/keyboard.h"
#include "platform/db/workarea.h"
#include "platform/ui/getfield.h"
#include "platform/ui/guide.h"
#include "platform/ui/kit.h"
#include "util/screen_fn.h"

namespace twin {
namespace {

constexpr std::string_view kLevelPicture = "@K 999999";
constexpr std::string_view kPrintPicture = "@K Y";

// The rule between the heading and the rows (tee ╤) or under the rows (╧):
// the joints stand over the column bars of the rows.
std::string Rule(std::string_view tee) {
  // The pieces add up to 9+1+8+1+8+1+7 = 35 cells, which fill columns 32 to 66 between the box
  // sides at 31 and 67. The joints fall on columns 41, 50 and 59; Row must keep the same spacing
  // or the bars no longer meet them.
  const char kDouble = glyph::kDoubleLine[0];
  std::string r(9, kDouble);
  r += tee;
  r.append(8, kDouble);
  r += tee;
  r.append(8, kDouble);
  r += tee;
  r.append(7, kDouble);
  return r;
}

// One row of the level table: its name ending at column 40, then the LO
// and HI columns between bars.
std::string Row(std::string_view name) {
  // The caller picks the start column from the name's length so that the first bar lands on column
  // 41: "Exact" starts at 36, the eight-letter names at 33.
  std::string r(name);
  r += glyph::kBar;
  r.append(8, ' ');
  r += glyph::kBar;
  r.append(8, ' ');
  r += glyph::kBar;
  return r;
}

// The stored total as the form shows it: right-aligned in the width of the
// TOT_CHKS field.
std::string TotalText(int64_t total) {
  // Without that field in the table the width is 6, so 42 becomes four blanks and "42". A number
  // longer than the width is shown whole, not cut.
  const ControlField* f = ConfigTable().Find("TOT_CHKS");
  const size_t width = f != nullptr ? static_cast<size_t>(f->length) : 6;
  std::string digits = std::to_string(total);
  if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
  return digits;
}

// An input field over one of the option set's numbers.
GetField GetLevel(int row, int col, std::string name, double* var, std::function<bool()> valid) {
  // The two lambdas keep the bare pointer, so the number behind it must outlive the form.
  GetField f;
  f.row = row;
  f.col = col;
  f.name = std::move(name);
  f.picture = std::string(kLevelPicture);
  f.get = [var] { return Value::Number(*var, -1, 0); };
  f.set = [var](const Value& v) { *var = v.number(); };
  f.valid = std::move(valid);
  return f;
}

// Gives 0 when the configuration is not open. VAL_D_SETS then lowers the levels against 0:
// OEXACT_LO goes to 0 at most and OPROB_HI to -1 at most.
int64_t StoredTotal(App& app) {
  WorkArea* config = app.areas != nullptr ? app.areas->AreaOf("CONFIG") : nullptr;
  if (config == nullptr || !config->used()) return 0;
  return static_cast<int64_t>(config->GetField("TOT_CHKS").number());
}

void DrawForm(App& app, int64_t totchks) {
  Ui& ui = *app.ui;
  const Session& s = app.session;
  const std::string_view col = s.active_col;
  BOX(ui, 2, 31, 15, 67, kFrameDoubleAcross, s.active_box, 7, 8);
  SPRINT(ui, 2, 33, "[ Duplication Levels ]", col);
  SPRINT(ui, 6, 31, glyph::kDoubleTeeRight, col);
  SPRINT(ui, 6, 67, glyph::kDoubleTeeLeft, col);
  SPRINT(ui, 10, 31, glyph::kDoubleTeeRight, col);
  SPRINT(ui, 10, 67, glyph::kDoubleTeeLeft, col);
  SPRINT(ui, 4, 34, "Level     LO       HI      Print", col);
  SPRINT(ui, 5, 34, "Name     Value    Value    (Y/N)", col);
  SPRINT(ui, 6, 32, Rule(glyph::kTeeDown), col);
  SPRINT(ui, 7, 36, Row("Exact"), col);
  SPRINT(ui, 8, 33, Row("Probable"), col);
  SPRINT(ui, 9, 33, Row("Possible"), col);
  SPRINT(ui, 10, 32, Rule(glyph::kTeeUp), col);
  SPRINT(ui, 11, 33, "Total Checks: ", col);
  SPRINT(ui, 11, 47, TotalText(totchks), col);
  SPRINT(ui, 13, 33, "Enter LO and HI values, and Y/N", col);
  SPRINT(ui, 14, 33, "to indicate printing status.", col);
}

}  // namespace

namespace {

const ScreenGuide& LevelsGuide() {
  static const ScreenGuide g{
      "Duplication Levels",
      {{"Enter", "Next field"}, {"\x18", "Previous"}, {"F10", "Finish"}, {"Esc", "Cancel"}},
      {
          "A pair's hit count is the number of checks at which its two records",
          "agree. A count of at least Exact LO makes an exact duplicate; else",
          "one from Probable LO to HI a probable one; else one from Possible LO",
          "to HI a possible one; a lower count is no duplicate. The levels are",
          "kept in that order: a value above the level over it is lowered at",
          "once, and so are the levels below it. Print Y lists that level's",
          "pairs in the report.",
          "",
          "Enter, Down    the next field; on the last one the form ends",
          "Up             the previous field",
          "F10, PgDn      end the form",
          "Esc            ends the form; the field being edited keeps its",
          "               earlier value, values already accepted stay",
          "Ins            switches insert mode",
          "F2             shows the memory box",
      }};
  return g;
}

}  // namespace

// The order of the tests matters, since each compares with a level that may just have been
// lowered. With totchks 10 and levels 12, 11, 5, 8, 6 (exact LO, probable HI and LO, possible HI
// and LO) the result is 10, 9, 5, 4, 4.
void VAL_D_SETS(App& app, OptionSet& o, int64_t totchks) {
  Ui& ui = *app.ui;
  CURSOR(ui, "off");
  const SavedGets saved = N_SAVEGETS(app);
  if (o.OEXACT_LO > static_cast<double>(totchks)) o.OEXACT_LO = static_cast<double>(totchks);
  // Between two classes the bounds must differ by at least 1, so that no count belongs to both;
  // inside a class LO may equal HI, which leaves a range of one count.
  if (o.OPROB_HI >= o.OEXACT_LO) o.OPROB_HI = o.OEXACT_LO - 1;
  if (o.OPROB_LO > o.OPROB_HI) o.OPROB_LO = o.OPROB_HI;
  if (o.OPOSS_HI >= o.OPROB_LO) o.OPOSS_HI = o.OPROB_LO - 1;
  if (o.OPOSS_LO > o.OPOSS_HI) o.OPOSS_LO = o.OPOSS_HI;
  N_RESTGETS(app, saved);
  // The field being left may not be the one that changed, so the whole form is redrawn; otherwise
  // lowered levels would still show their old numbers.
  N_REGET(app);
  CURSOR(ui, "half");
}

void LEVEL_SET(App& app, OptionSet& o) {
  Ui& ui = *app.ui;
  Keyboard& kb = *ui.keyboard;
  const std::string saved = SAVESCREEN(ui, 1, 30, 15, 67);
  const int64_t totchks = StoredTotal(app);
  DrawForm(app, totchks);

  // The VALID clause of each level: it settles the levels and accepts.
  auto valid = [&app, &o, totchks] {
    VAL_D_SETS(app, o, totchks);
    return true;
  };
  const std::string yn(kPrintPicture);
  std::vector<GetField> form;
  // The order here is the order in which Enter walks the form. LO comes before HI, so to move a
  // range up HI has to be raised first: with HI at 5, a LO of 7 is brought back to 5.
  form.push_back(GetLevel(7, 43, "OEXACT_LO", &o.OEXACT_LO, valid));
  form.push_back(GetBool(7, 63, "OPRN_EXACT", &o.OPRN_EXACT, yn));
  form.push_back(GetLevel(8, 43, "OPROB_LO", &o.OPROB_LO, valid));
  form.push_back(GetLevel(8, 52, "OPROB_HI", &o.OPROB_HI, valid));
  form.push_back(GetBool(8, 63, "OPRN_PROB", &o.OPRN_PROB, yn));
  form.push_back(GetLevel(9, 43, "OPOSS_LO", &o.OPOSS_LO, valid));
  form.push_back(GetLevel(9, 52, "OPOSS_HI", &o.OPOSS_HI, valid));
  form.push_back(GetBool(9, 63, "OPRN_POSS", &o.OPRN_POSS, yn));

  CURSOR(ui, "half");
  {
    GuideScope guide(ui, LevelsGuide());
    app.gets.Read(ui, std::move(form), {key::kF10});
  }
  CURSOR(ui, "off");
  RESTSCREEN(ui, 1, 30, 15, 67, saved);
  if (kb.LastKey() == key::kEsc || kb.LastKey() == key::kF10) {
    // The options screen takes Esc and F10 as its own leaving keys.
    kb.Push(' ');
    // Taking the blank out again makes it the last key, which OPT_SEC tests as soon as this
    // returns.
    kb.InkeyNow();
  }
}

}  // namespace twin
