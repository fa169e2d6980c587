/*
 * Lets the user edit, per picked field, where comparison starts and how many characters it covers,
 * on a copy held in a CheckDesign. LoadCheckDesign fills the copy's parallel vectors from
 * FLDS_DAT, N2C_SEC loops between the list and the CHK_GET dialog, and StoreDesign writes the rows
 * and the levels derived from their total. The vectors must keep equal lengths and table order,
 * because storing pairs the rows with the picked records by position alone. The dialog and its two
 * validators are given no row number; they find the row through the list state in the design.
 */
#include "selection/n2c_sec.h"

#include <algorithm>
#include <utility>

#include "dialogs/messages.h"
#include "dialogs/net_use.h"
#include "dialogs/run_errors.h"
#include "platform/db/workarea.h"
#include "platform/expr/numfmt.h"
#include "platform/fs/dospath.h"
#include "platform/ui/errorwin.h"
#include "platform/ui/getfield.h"
#include "platform/ui/guide.h"
#include "platform/ui/kit.h"
#include "util/screen_fn.h"
#include "util/string_fn.h"

namespace twin {
namespace {

constexpr std::string_view kFieldsAlias = "FLDS_DAT";
constexpr std::string_view kConfigAlias = "CONFIG";

// The list window, its scroll bar in column 46.
constexpr int kListTop = 8, kListLeft = 5, kListBottom = 19, kListRight = 44;

std::string Zeros(double n, int width) { return LEADCHAR(FormatNumber(n, width, 0), "0"); }
std::string Right6(int n) { return FormatNumber(n, 6, 0); }

// Turns the 1-based ELEMENT into a vector index: 3 gives 2. An element outside the list gives 0,
// which in an empty design is still past the end, so callers compare the result with the vector's
// size before they use it.
size_t RowIndex(const CheckDesign& d) {
  const int n = d.list.element;
  return n >= 1 && n <= static_cast<int>(d.fldlen.size()) ? static_cast<size_t>(n - 1) : 0;
}

// Built on the first call and kept until the program ends, so the returned reference stays valid
// for as long as a caller holds it.
const ScreenGuide& DesignGuide() {
  static const ScreenGuide g{
      "Number of Checks",
      {{"\x18\x19", "Move"}, {"Enter", "Change"}, {"F10", "Store"}, {"Esc", "Leave"}},
      {
          "For each picked field, from which character on and for how many",
          "characters it is compared. Each compared character is one check;",
          "the total must reach 4. Storing sets the duplicate levels from the",
          "total T: exact T, probable T-1, possible T-2.",
          "",
          "Enter          changes the start and the number of checks of the",
          "               highlighted field",
          "F10            stores the design and goes on",
          "Esc            leaves without storing",
          "Up, Down       move the highlight; PgUp, PgDn a window",
          "Home, End      the first, the last field",
          "a letter       the next field that begins with it",
          "F2             shows the memory box",
      }};
  return g;
}

const ScreenGuide& FieldChecksGuide() {
  static const ScreenGuide g{
      "Check Designations",
      {{"Enter", "Next field"}, {"\x18", "Previous"}, {"PgDn", "Finish"}, {"Esc", "Cancel"}},
      {
          "Start Checking At: the first character of the field that is",
          "compared, from 1 to one less than the field's length.",
          "Number of Checks to do: how many characters from there, at least 1",
          "and at most what the field holds from the start on (Maximum",
          "Checks). A value out of range is refused with a message.",
          "",
          "Enter, Down    the next field; on the last one the form ends",
          "Up             the previous field",
          "PgDn, PgUp     end the form",
          "Esc            ends the form; the field being edited keeps its",
          "               earlier value",
          "Ins            switches insert mode",
          "F2             shows the memory box",
      }};
  return g;
}

// Draws the parts that stay put during the visit. The rows come from ACPOS and the two changing
// figures from DrawTotals, which writes into the box drawn here and so must run afterwards.
void DrawScreen(App& app, const CheckDesign& d) {
  Ui& ui = *app.ui;
  const Session& s = app.session;

  InstructionBox(ui, 0, 4, 75,
                 {"[ENTER] to change check values, [F10] when finished, [ESC] aborts."}, s.inst_box,
                 s.inst_col);

  const std::string& col = s.active_col;
  BOX(ui, 5, 3, 22, 47, kFrameDouble, s.active_box, 3, 8);
  for (int c : {17, 26, 35, 45}) SPRINT(ui, 5, c, glyph::kTeeDown, col);
  const std::string bar(glyph::kBar);
  SPRINT(ui, 6, 6, "Field name " + bar, col);
  SPRINT(ui, 6, 20, "Start " + bar, col);
  SPRINT(ui, 6, 30, "End  " + bar, col);
  SPRINT(ui, 6, 38, "Total  " + bar, col);
  SPRINT(ui, 6, 46, glyph::kArrowUp, col);
  // The heading rule, the column rules (the last one reaches into the foot
  // rule's row) and then the foot rule, which crosses it.
  auto rule = [&](int row, std::string_view joint) {
    BoxRule(ui, row, 3, 47, col);
    for (int c : {17, 26, 35}) SPRINT(ui, row, c, joint, col);
    SPRINT(ui, row, 45, glyph::kCross, col);
  };
  rule(7, glyph::kCross);
  for (int c : {17, 26, 35}) VREPLICATE(ui, 8, c, glyph::kBar, 12, col);
  VREPLICATE(ui, 8, 45, glyph::kBar, 13, col);
  rule(20, glyph::kTeeUpSingle);
  VREPLICATE(ui, 8, 46, glyph::kTrack, 12, col);
  SPRINT(ui, 8, 46, glyph::kThumb, "n");
  SPRINT(ui, 21, 45, bar + std::string(glyph::kArrowDown), col);
  SPRINT(ui, 22, 45, glyph::kTeeUp, col);

  const std::string& info = s.info_col;
  BOX(ui, 9, 52, 19, 69, kFrameDoubleDown, s.info_box, 3, 8);
  SPRINT(ui, 9, 56, "[ Totals ]", info);
  SPRINT(ui, 11, 55, "Fields:", info);
  // The number of fields is written once, since nothing on this screen picks or drops a field.
  SPRINT(ui, 11, 63, Zeros(d.nbrpick, 5), info);
  BoxRule(ui, 13, 52, 69, info);
  SPRINT(ui, 14, 55, "Checks/Field", info);
  SPRINT(ui, 16, 56, "Total:", info);
  SPRINT(ui, 17, 54, "Average:", info);
}

// Both figures are worked out afresh from the rows, so a call after each edit is enough and no
// running total has to be kept in step.
void DrawTotals(App& app, const CheckDesign& d) {
  const std::string& info = app.session.info_col;
  SPRINT(*app.ui, 16, 63, Zeros(TotalChecks(d), 5), info);
  SPRINT(*app.ui, 17, 63, Zeros(AverageChecks(d), 5), info);
}

// Writes the rows back into the picked records of FLDS_DAT, walked in the
// order of the opening, and the total and the default levels into CONFIG.
Status StoreDesign(App& app, const CheckDesign& d, std::string* failed_path) {
  WorkArea* fields = app.areas->AreaOf(kFieldsAlias);
  WorkArea* config = app.areas->AreaOf(kConfigAlias);
  // Both tables are looked up before the first write, so that when one is not open the other stays
  // untouched.
  if (fields == nullptr || config == nullptr) {
    return Status::Error(StatusCode::kInvalid, "The control tables are not open");
  }
  *failed_path = fields->path();
  // Starting from the top lets the whole step be repeated after a failure: a second run writes the
  // same values into the same records.
  Status s = fields->GoTop();
  // Row i belongs to the i-th picked record. With records A (picked), B and C (picked), row 0 goes
  // to A and row 1 to C. This holds only while the PICKED marks and the table's order are those
  // LoadCheckDesign saw.
  for (size_t i = 0; s.ok() && i < d.chklen.size(); ++i) {
    while (s.ok() && !fields->Eof() && !fields->GetField("PICKED").logical()) s = fields->Skip(1);
    if (!s.ok() || fields->Eof()) break;
    s = fields->PutField("CHK_LEN", Value::Number(d.chklen[i]));
    if (s.ok()) s = fields->PutField("CHK_STRT", Value::Number(d.chkstrt[i]));
    // Without this step the search for the next row would stop at the same record, still picked,
    // and overwrite it.
    if (s.ok()) s = fields->Skip(1);
  }
  // The field rows are flushed before CONFIG is touched, so a failure up to here leaves the
  // earlier total and levels in place.
  if (s.ok()) s = fields->Flush();
  if (!s.ok()) return s;

  *failed_path = config->path();
  const int t = TotalChecks(d);
  struct Put {
    const char* name;
    int value;
  };
  // Probable and possible are each one value wide. A total of 10 gives exact from 10, probable 9
  // to 9 and possible 8 to 8; the smallest total that N2C_SEC stores, 4, gives 4, 3 and 2.
  for (const Put& p : {Put{"EXACT_LO", t}, Put{"PROB_HI", t - 1}, Put{"PROB_LO", t - 1},
                       Put{"POSS_HI", t - 2}, Put{"POSS_LO", t - 2}, Put{"TOT_CHKS", t}}) {
    s = config->PutField(p.name, Value::Number(p.value));
    if (!s.ok()) return s;
  }
  return config->Flush();
}

// Stores the design, offering the run-time error window while a write
// fails. False when the user gave up on it.
// Quit in the error window has set MAINELEM to 6.
bool StoreWithRetry(App& app, const CheckDesign& d) {
  // StoreDesign puts the path of the table it is working on in here, first FLDS_DAT's and later
  // CONFIG's, so after a failure it names the table concerned.
  std::string path;
  return RetryTableStep(app, "WRITE", path, [&] { return StoreDesign(app, d, &path); });
}

}  // namespace

// When either table is not open the design comes back without rows, which N2C_SEC handles like a
// visit with no field picked.
CheckDesign LoadCheckDesign(App& app) {
  CheckDesign d;
  WorkArea* fields = app.areas->AreaOf(kFieldsAlias);
  WorkArea* config = app.areas->AreaOf(kConfigAlias);
  if (fields == nullptr || config == nullptr) return d;
  const int wanted = std::max(0, static_cast<int>(config->GetField("NBR_PICKED").number()));
  // The design holds the picked fields up to one that cannot be read.
  Status st = fields->GoTop();
  for (int row = 0; st.ok() && row < wanted; ++row) {
    while (st.ok() && !fields->Eof() && !fields->GetField("PICKED").logical()) st = fields->Skip(1);
    if (!st.ok() || fields->Eof()) break;
    const int len = static_cast<int>(fields->GetField("FIELD_LEN").number());
    const int start = static_cast<int>(fields->GetField("CHK_STRT").number());
    const int checks = static_cast<int>(fields->GetField("CHK_LEN").number());
    d.fldname.push_back(fields->GetField("FIELD_NAME").text());
    d.fldlen.push_back(len);
    d.chkstrt.push_back(start == 0 ? 1 : start);
    // With nothing stored, a field of length 12 gets 4 checks and one of length 3 gets 3; a stored
    // 6 stays 6, whatever the length.
    d.chklen.push_back(checks != 0 ? checks : len > 4 ? 4 : len);
    st = fields->Skip(1);
  }
  // Counted from the rows really read, not taken from NBR_PICKED, so that loops over nbrpick stay
  // inside the vectors when the table held fewer.
  d.nbrpick = static_cast<int>(d.fldname.size());
  for (int row = 1; row <= d.nbrpick; ++row) d.n2c_array.push_back(CheckLine(d, row));
  return d;
}

// The end is derived: start 3 with 4 checks ends at 6. The row must exist, as the index is not
// checked here. Counted from the list's left column 5, the bars fall on columns 17, 26 and 35,
// where DrawScreen puts its column rules; a changed width here has to be matched there.
std::string CheckLine(const CheckDesign& d, int row) {
  const size_t i = static_cast<size_t>(row - 1);
  const int start = d.chkstrt[i], checks = d.chklen[i];
  std::string sep(3, ' ');
  sep[1] = glyph::kBar[0];
  return UNTRIM(d.fldname[i], 11) + sep + Right6(start) + sep + Right6(start + checks - 1) + sep +
         Right6(checks);
}

int TotalChecks(const CheckDesign& d) {
  int total = 0;
  for (int n : d.chklen) total += n;
  return total;
}

int AverageChecks(const CheckDesign& d) {
  // An empty design has no mean, and this return keeps the division below from dividing by zero.
  // Otherwise 4, 4 and 3 checks give 11 / 3, rounded to 4.
  if (d.chklen.empty()) return 0;
  return static_cast<int>(
      RoundNumber(static_cast<double>(TotalChecks(d)) / static_cast<double>(d.chklen.size()), 0));
}

// Runs when the start field of CHK_GET's form is checked; the typed value is by then in the
// design, which is where it is read from.
bool VCHKSTRT(App& app, CheckDesign& d) {
  const size_t i = RowIndex(d);
  if (i >= d.chkstrt.size()) return true;
  const int start = d.chkstrt[i], len = d.fldlen[i];
  if (start == 0) return false;
  // The field's last position is no valid start: for length 10 the range is 1 to 9, so at least
  // two characters remain from any accepted start.
  if (start < 1 || start >= len) {
    MSG(app, {"Starting point for cheks must be >= 1 and < the length of the field"});
    return false;
  }
  // Same place and formula as in CHK_GET: length 10 with start 4 leaves 7.
  SPRINT(*app.ui, 10, 42, Zeros(len - start + 1, 6), app.session.active_col);
  return true;
}

bool VCHKLEN(App& app, CheckDesign& d) {
  const size_t i = RowIndex(d);
  if (i >= d.chklen.size()) return true;
  const int checks = d.chklen[i];
  if (checks == 0) return false;
  // For length 10 and start 4 this is 10 - 3 = 7, the characters 4 to 10. It uses the start as it
  // now stands in the design, which is why the form asks for the start first.
  const int bound = d.fldlen[i] - (d.chkstrt[i] - 1);
  if (checks < 1 || checks > bound) {
    MSG(app, {"The number of checks to do, check",
              "length, must be >= 1 and <= " + std::to_string(bound) + "."});
    return false;
  }
  return true;
}

// Edits the design in place. The display line and the totals are not brought up to date here; the
// caller rebuilds them after the return.
void CHK_GET(App& app, CheckDesign& d) {
  const size_t i = RowIndex(d);
  if (i >= d.fldlen.size()) return;
  Ui& ui = *app.ui;
  const int len = d.fldlen[i];
  // With length 1 no start could pass VCHKSTRT, which wants one below the length, so the form is
  // not opened at all.
  if (len == 1) {
    MSG(app, {"Cannot change check start and check length of a field", "whose length is only 1."});
    return;
  }
  const std::string& col = app.session.active_col;
  // The saved area is one row and one column larger than the box, and RESTSCREEN at the end must
  // name the same corners.
  const std::string saved = SAVESCREEN(ui, 4, 22, 19, 58);
  BOX(ui, 4, 22, 18, 57, kFrameDoubleDown, app.session.active_box, 3, 8);
  SPRINT(ui, 4, 29, "[ Check Designations ]", col);
  SPRINT(ui, 6, 29, "Field Name:", col);
  SPRINT(ui, 6, 42, d.fldname[i], col);
  SPRINT(ui, 8, 27, "Field Length:", col);
  SPRINT(ui, 8, 42, Zeros(len, 6), col);
  SPRINT(ui, 10, 25, "Maximum Checks:", col);
  SPRINT(ui, 10, 42, Zeros(len - d.chkstrt[i] + 1, 6), col);
  BoxRule(ui, 12, 22, 57, col);
  SPRINT(ui, 14, 32, "Start Checking At:", col);
  SPRINT(ui, 16, 27, "Number of Checks to do:", col);

  CURSOR(ui, "half");
  const int element = static_cast<int>(i) + 1;
  std::vector<GetField> form;
  // The form writes through pointers into the design's vectors, so these must not grow or shrink
  // while it is being read.
  form.push_back(
      GetInt(14, 52, "CHKSTRT", &d.chkstrt[i], "@K 999", [&app, &d] { return VCHKSTRT(app, d); }));
  form.push_back(
      GetInt(16, 52, "CHKLEN", &d.chklen[i], "@K 999", [&app, &d] { return VCHKLEN(app, d); }));
  for (GetField& f : form) f.index = element;
  {
    GuideScope guide(ui, FieldChecksGuide());
    app.gets.Read(ui, std::move(form));
  }
  CURSOR(ui, "off");
  RESTSCREEN(ui, 4, 22, 19, 58, saved);
}

void N2C_SEC(App& app) {
  Session& s = app.session;
  if (s.g_level != SetupLevel::kDesigned) return;
  Ui& ui = *app.ui;
  Keyboard& kb = app.keyboard();
  WorkAreas& areas = *app.areas;
  // CONFIG is selected further down, so the caller's work area is noted here and selected again on
  // the way out.
  const int area_before = areas.current_number();

  const std::string origscrn = SAVESCREEN(ui, 0, 3, 23, 76);
  CheckDesign d = LoadCheckDesign(app);
  DrawScreen(app, d);
  DrawTotals(app, d);

  // The most checks the fields can give: each its whole length.
  int reachable = 0;
  // A stored number of checks can exceed the length, hence the larger of the two. Lengths 2 and 1
  // reach only 3, below the minimum of 4.
  for (size_t i = 0; i < d.fldlen.size(); ++i) reachable += std::max(d.fldlen[i], d.chklen[i]);

  bool store = false;
  if (d.nbrpick == 0) {
    MSG(app, {"No fields are picked for checking.", "Pick them in Field Selection first."});
    kb.SetLastKey(key::kEsc);
  } else {
    GuideScope guide(ui, DesignGuide());
    for (;;) {
      const int chosen =
          ACPOS(app, kListTop, kListLeft, kListBottom, kListRight, d.n2c_array, d.list);
      if (chosen == 0) {
        // ACPOS returns 0 when the list is left by a key instead of a choice. With enough checks
        // either key leaves the screen, and only Esc leaves without storing.
        if (TotalChecks(d) >= kMinTotalChecks) {
          store = kb.LastKey() != key::kEsc;
          break;
        }
        if (reachable < kMinTotalChecks) {
          // These fields can never give enough checks: Esc leaves without
          // storing, and F10 says why it cannot finish.
          if (kb.LastKey() == key::kEsc) break;
          MSG(app, {"The picked fields give fewer than 4 checks in all.",
                    "Press [ESC] and pick more fields in Field Selection."});
        }
        // A total that is too small but could be raised brings the list back, whichever key was
        // pressed.
        continue;
      }
      CHK_GET(app, d);
      d.n2c_array[static_cast<size_t>(chosen - 1)] = CheckLine(d, chosen);
      DrawTotals(app, d);
    }
  }

  if (store) {
    // A design not stored whole counts as an abandoned visit.
    kb.SetLastKey(StoreWithRetry(app, d) ? key::kF10 : key::kEsc);
  }
  // CONFIG is read again after stored and abandoned visits alike. N_REREAD is given no table, so
  // CONFIG has to be the current area, and the last key is put back because callers judge the
  // visit by it.
  if (WorkArea* config = areas.AreaOf(kConfigAlias)) {
    const int last = kb.LastKey();
    areas.Select(config->number());
    IgnoreError(N_REREAD(app), "the design's writes above have had their error window");
    kb.SetLastKey(last);
  }
  areas.Select(area_before);
  RESTSCREEN(ui, 0, 3, 23, 76, origscrn);
}

}  // namespace twin
