/*
 * Lets the user mark the fields that make up the index key, and stores the marks with a default
 * design. LoadFieldPicks copies FLDS_DAT into a FieldPicks, and the screen works on that copy:
 * TogglePick changes a mark, then SAYDLIST measures the key anew and shows it. On finishing,
 * KeyLimitsAllow and SPACE_CHEC must both agree before StorePicks writes to FLDS_DAT and CONFIG.
 * FLD_SEC turns the outcome into the setup level, which decides whether checking may start.
 */
#include "selection/fld_sec.h"

#include <algorithm>
#include <cmath>

#include "dialogs/messages.h"
#include "dialogs/net_use.h"
#include "dialogs/run_errors.h"
#include "platform/db/workarea.h"
#include "platform/expr/numfmt.h"
#include "platform/fs/dospath.h"
#include "platform/ui/errorwin.h"
#include "platform/ui/guide.h"
#include "platform/ui/kit.h"
#include "selection/filecheck.h"
#include "util/file_fn.h"
#include "util/screen_fn.h"
#include "util/string_fn.h"

namespace twin {
namespace {

constexpr std::string_view kFieldsAlias = "FLDS_DAT";
constexpr std::string_view kConfigAlias = "CONFIG";

// The list window and its scroll bar.
constexpr int kListTop = 7, kListLeft = 14, kListBottom = 15, kListRight = 38;
// Rows 7 to 15, both included, make 9.
constexpr int kListRows = kListBottom - kListTop + 1;

// A number right-aligned in `width` columns with its leading blanks as zeros.
std::string Zeros(double n, int width) { return LEADCHAR(FormatNumber(n, width, 0), "0"); }

// The mark at the start of the display line is what says "picked" to MeasureKey and TogglePick;
// the pick vector holds the same fact for StorePicks.
bool Marked(const std::string& line) { return line.starts_with(kPickMark); }

// The field's name on its display line, without the mark, trimmed.
std::string NameOf(const std::string& line) {
  // Both arms are views into line, so nothing is copied before ALLTRIM. Without removing the mark
  // it would be counted as part of the name's length.
  return ALLTRIM(Marked(line) ? std::string_view(line).substr(kPickMark.size()) : line);
}

// The field list's box covers row 24: no key line on this screen.
const ScreenGuide& FieldGuide() {
  static const ScreenGuide g{
      "Field Selection",
      {},
      {
          "Pick the fields that identify a record: the check orders the table",
          "by a key made of them and compares each record with the next. Each",
          "picked field is compared on its first characters (at most 4);",
          "Number of Checks changes that. The index expression may be at most",
          "256 characters long; a key over 225 asks whether to try it anyway.",
          "Too little disk for the index sends you to the drive change.",
          "",
          "Enter          marks or unmarks the highlighted field (\xFB)",
          "F10            stores the picks and goes on",
          "Esc            leaves without changes",
          "Up, Down       move the highlight; PgUp, PgDn a window",
          "Home, End      the first, the last field",
          "a letter       the next unmarked field that begins with it",
          "F2             shows the memory box",
      },
      true,
      false};
  return g;
}

// Draws the fixed parts and the lengths held in picks at that moment; later changes are painted by
// SAYDLIST at the same positions.
void DrawScreen(App& app, const FieldPicks& picks) {
  Ui& ui = *app.ui;
  const Session& s = app.session;

  InstructionBox(ui, 0, 5, 73, {"[ENTER] to select/de-select, [F10] when finished, [ESC] aborts."},
                 s.inst_box, s.inst_col);

  BOX(ui, 5, 45, 14, 70, kFrameDoubleDown, s.info_box, 3, 8);
  SPRINT(ui, 5, 51, "[ Statistics ]", s.info_col);
  SPRINT(ui, 7, 51, "Index Lengths", s.info_col);
  BoxRule(ui, 8, 45, 70, s.info_col);
  SPRINT(ui, 10, 48, "Expression:", s.info_col);
  SPRINT(ui, 12, 49, "Check Key:", s.info_col);
  SPRINT(ui, 10, 60, Zeros(picks.exprlen, 6), s.info_col);
  SPRINT(ui, 12, 60, Zeros(picks.keylen, 6), s.info_col);

  BOX(ui, 21, 1, 24, 78, kFrameDoubleDown, s.info_box);
  SPRINT(ui, 21, 3, "Field List", s.info_col);

  // The list window (kListTop to kListBottom) and its scroll bar inside.
  ListFrame(ui, kListTop - 3, kListLeft - 2, kListBottom + 3, kListRight + 3, "Field Names",
            s.active_box, s.active_col);
  // Shown from the tenth field on, when the list no longer fits its window.
  if (picks.nbrflds > kListRows) SPRINT(ui, 17, 14, "More..", s.active_col);
}

// Writes the picks and their default design into FLDS_DAT and the totals
// into CONFIG. Stops at the first table operation that fails.
Status StorePicks(App& app, FieldPicks& picks, std::string* failed_path) {
  // Depends on the records coming in the order LoadFieldPicks read them, because pick[i] and
  // fldlen[i] are matched to them by position alone.
  WorkAreas& areas = *app.areas;
  WorkArea* fields = areas.AreaOf(kFieldsAlias);
  WorkArea* config = areas.AreaOf(kConfigAlias);
  if (fields == nullptr || config == nullptr) {
    return Status::Error(StatusCode::kInvalid, "The control tables are not open");
  }
  *failed_path = fields->path();
  // Reset here because the step may be run again after a failure, and the sum would otherwise
  // count the same fields twice.
  picks.totchks = 0;
  Status s = fields->GoTop();
  for (size_t i = 0; s.ok() && !fields->Eof() && i < picks.pick.size(); ++i) {
    s = fields->PutField("PICKED", Value::Logical(picks.pick[i]));
    if (s.ok() && picks.pick[i]) {
      // A field shorter than the default is compared over its whole length. If the default is the
      // 4 named in the help text, fields of 10 and 2 characters get 4 and 2 checks, 6 in total.
      const int checks = std::min(picks.fldlen[i], kDefaultChecks);
      s = fields->PutField("CHK_STRT", Value::Number(1));
      if (s.ok()) s = fields->PutField("CHK_LEN", Value::Number(checks));
      picks.totchks += checks;
    }
    if (s.ok()) s = fields->Skip(1);
  }
  if (s.ok()) s = fields->Flush();
  if (!s.ok()) return s;

  *failed_path = config->path();
  // The starting limits follow from the total: with 6 checks, EXACT_LO is 6, both PROB limits are
  // 5 and both POSS limits 4.
  const int t = picks.totchks;
  struct Put {
    const char* name;
    int value;
  };
  for (const Put& p :
       {Put{"TOT_CHKS", t}, Put{"EXACT_LO", t}, Put{"PROB_HI", t - 1}, Put{"PROB_LO", t - 1},
        Put{"POSS_HI", t - 2}, Put{"POSS_LO", t - 2}, Put{"NBR_PICKED", picks.nbrpick}}) {
    s = config->PutField(p.name, Value::Number(p.value));
    if (!s.ok()) return s;
  }
  return config->Flush();
}

}  // namespace

// The characters a field adds to the index expression besides its name, by type. Types other than
// these four give 0; FILL_UP leaves such fields out of the list.
int KeyOverhead(std::string_view field_type) {
  const std::string type = ALLTRIM(field_type);
  if (type == "C") return 1;
  if (type == "D") return 7;
  if (type == "N") return 6;
  if (type == "L") return 14;
  return 0;
}

// Sums over the marked lines only. A text field LAST of length 15 and a date field BORN of length
// 8 give an expression of (1 + 4) + (7 + 4) = 16 and a key of 15 + 8 = 23.
KeyMeasure MeasureKey(const FieldPicks& picks) {
  KeyMeasure m;
  for (size_t i = 0; i < picks.fldname.size(); ++i) {
    if (!Marked(picks.fldname[i])) continue;
    const std::string name = NameOf(picks.fldname[i]);
    m.field_list += name + ", ";
    m.exprlen += KeyOverhead(picks.fldtype[i]) + static_cast<int>(name.size());
    m.keylen += picks.fldlen[i];
  }
  return m;
}

// Fills the four vectors side by side, one element per record, so that a single index serves them
// all. Without an open FLDS_DAT the result is empty, which FLD_SEC reports as having nothing to
// pick.
FieldPicks LoadFieldPicks(App& app) {
  FieldPicks picks;
  WorkArea* fields = app.areas->AreaOf(kFieldsAlias);
  if (fields == nullptr) return picks;
  // The list holds the fields up to one that cannot be read.
  for (Status st = fields->GoTop(); st.ok() && !fields->Eof(); st = fields->Skip(1)) {
    const bool picked = fields->GetField("PICKED").logical();
    std::string line = fields->GetField("FIELD_NAME").text();
    if (picked) {
      line = std::string(kPickMark) + line;
      ++picks.nbrpick;
    }
    picks.pick.push_back(picked);
    picks.fldtype.push_back(fields->GetField("FIELD_TYPE").text());
    picks.fldlen.push_back(static_cast<int>(fields->GetField("FIELD_LEN").number()));
    picks.fldname.push_back(std::move(line));
  }
  picks.nbrflds = static_cast<int>(picks.fldname.size());
  return picks;
}

// Takes the position counted from 1, as ACPOS gives it, and ignores one outside the list. Mark,
// counter and pick flag must change together. The lengths are not touched here, so SAYDLIST has to
// follow.
void TogglePick(FieldPicks& picks, int n) {
  if (n < 1 || n > static_cast<int>(picks.fldname.size())) return;
  const size_t i = static_cast<size_t>(n - 1);
  std::string& line = picks.fldname[i];
  if (Marked(line)) {
    line.erase(0, kPickMark.size());
    --picks.nbrpick;
    picks.pick[i] = false;
  } else {
    line.insert(0, kPickMark);
    ++picks.nbrpick;
    picks.pick[i] = true;
  }
}

void SAYDLIST(App& app, FieldPicks& picks) {
  Ui& ui = *app.ui;
  const std::string& col = app.session.info_col;
  // The result must stay in a named variable, because the text view below points into its
  // field_list.
  const KeyMeasure m = MeasureKey(picks);
  picks.exprlen = m.exprlen;
  picks.keylen = m.keylen;
  VSCROLL(ui, 22, 2, 23, 77, 0, "d", col);
  const std::string_view text = m.field_list;
  // Two rows of 74 characters are shown; whatever lies beyond 148 is not, though it still counts
  // in the lengths.
  SPRINT(ui, 22, 3, text.substr(0, std::min<size_t>(74, text.size())), col);
  if (text.size() > 74) SPRINT(ui, 23, 3, text.substr(74, 74), col);
  SPRINT(ui, 10, 60, Zeros(picks.exprlen, 6), col);
  SPRINT(ui, 12, 60, Zeros(picks.keylen, 6), col);
  // Only a warning: the pick stays, and KeyLimitsAllow refuses to go on while the expression is
  // too long.
  if (picks.exprlen > kMaxExprLen) {
    TONE(ui, 1000, 0.2);
    TONE(ui, 800, 0.3);
    MSG(app, {"Your index expression is too long, you must",
              "deselect enough fields to bring it below 256."});
  }
}

// The expression limit is absolute, the key limit only asks. Testing the expression first spares
// the user a question whose answer could not help.
bool KeyLimitsAllow(App& app, int exprlen, int keylen) {
  Ui& ui = *app.ui;
  if (exprlen > kMaxExprLen) {
    TONE(ui, 1000, 0.2);
    TONE(ui, 800, 0.3);
    MSG(app, {"Your index expression is too long, you must DE-Select",
              "one or two fields to make EXPR less than or equal to 256."});
    return false;
  }
  if (keylen > kKeyLenLimit) {
    TONE(ui, 1000, 0.1);
    return MESSYN(app,
                  {Value::Text("Your index key is greater than 225.  Try it anyway?"),
                   Value::Text("Yes"), Value::Text("No"), Value::Number(16), Value::Number(15)})
        .logical();
  }
  return true;
}

// Estimates the index size from entries of key length plus 10 bytes in pages of 1020 usable bytes.
// For 1000 records and a key of 20, an entry takes 30 bytes, kmin is floor((34 - 1) / 2) = 16 and
// the average fill is 24, so the result is 2 + floor(41.67) = 43.
int64_t IndexKilobytes(uint32_t records, int keylen) {
  const double n = records;
  const double entry = static_cast<double>(std::max(keylen, 0)) + 10;
  const int kmin = static_cast<int>(std::floor((1020.0 / entry - 1) / 2));
  if (kmin >= 1) {
    const double kavg = (kmin + 2.0 * kmin) / 2;
    return 2 + static_cast<int64_t>(std::floor(n / kavg));
  }
  // Reached when kmin is 0, that is from a key length of 331 on. The larger estimate counts: 1000
  // records with a key of 390 give 666.7 by pages and 588.2 by bytes, so 668.
  const double by_pages = n / 1.5;
  const double by_bytes = n * entry * 1.5 / 1020.0;
  return 2 + static_cast<int64_t>(std::floor(std::max(by_pages, by_bytes)));
}

bool SPACE_CHEC(App& app, int keylen) {
  const WorkArea* data = app.areas->AreaOf(kDataAlias);
  // Without an open data table the count is 0 and the estimate falls to its base of 2 kilobytes.
  const uint32_t records = data != nullptr ? data->LastRec() : 0;
  const int64_t savg = IndexKilobytes(records, keylen);
  // Strictly more is required: an estimate of 43 needs over 44032 free bytes.
  if (app.files->DISKSPACE() > savg * 1024) return true;
  Ui& ui = *app.ui;
  for (int f = 100; f <= 500; f += 100) TONE(ui, f, f / 1000.0);
  MSG(app, {"ERROR:  Not enough space to create index.",
            "You need a drive with at LEAST " + std::to_string(savg) + "K bytes free."});
  return false;
}

// Edits a copy of the picks, so Esc needs no undo in the tables. The work area and the screen
// found on entry are put back at the end on all paths past the first test.
void FLD_SEC(App& app) {
  Session& s = app.session;
  if (s.g_level == SetupLevel::kNoFile || s.g_level == SetupLevel::kDriveChange) return;
  Ui& ui = *app.ui;
  Keyboard& kb = app.keyboard();
  WorkAreas& areas = *app.areas;
  const int area_before = areas.current_number();

  const std::string saved = SAVESCREEN(ui);
  FieldPicks picks = LoadFieldPicks(app);
  DrawScreen(app, picks);
  // Picks from an earlier visit need their lengths worked out before the loop, since
  // KeyLimitsAllow reads them from picks.
  if (picks.nbrpick > 0) SAYDLIST(app, picks);
  GuideScope guide(ui, FieldGuide());

  bool escaped = false;
  if (picks.fldname.empty()) {
    // A data table without a field that can be checked: nothing to pick.
    MSG(app, {"This data file has no fields that TWIN can check."});
    // Counts as Esc, so that automatic mode does not come back here.
    kb.SetLastKey(key::kEsc);
    escaped = true;
  }
  while (!escaped) {
    const int chosen =
        ACPOS(app, kListTop, kListLeft, kListBottom, kListRight, picks.fldname, picks.list);
    // A position means a field was toggled, and the list comes up again. With 0 the last key
    // decides: Esc gives up, anything else counts as finished.
    if (chosen != 0) {
      TogglePick(picks, chosen);
      SAYDLIST(app, picks);
      continue;
    }
    if (kb.LastKey() == key::kEsc) {
      escaped = true;
      break;
    }
    // A refusal, or No to the question, returns to the list with the marks as they were.
    if (!KeyLimitsAllow(app, picks.exprlen, picks.keylen)) continue;
    break;
  }

  // Finishing without a pick is treated like Esc: nothing is written, and the level goes back to a
  // table without a design.
  if (escaped || picks.nbrpick == 0) {
    s.g_level = SetupLevel::kFileChosen;
  } else if (!SPACE_CHEC(app, picks.keylen)) {
    // This level makes FIL_SEC open its drive change by itself on the next visit.
    s.g_level = SetupLevel::kDriveChange;
  } else {
    // Stored (or the failure ignored): checking may start. Not stored
    // whole: checking waits for another pick (Quit has set MAINELEM to 6).
    std::string path;
    const bool stored =
        RetryTableStep(app, "WRITE", path, [&] { return StorePicks(app, picks, &path); });
    s.g_level = stored ? SetupLevel::kDesigned : SetupLevel::kFileChosen;
    if (WorkArea* config = areas.AreaOf(kConfigAlias)) {
      // CONFIG is made current before N_REREAD, as in FILL_UP; the area from entry is selected
      // again right after.
      areas.Select(config->number());
      IgnoreError(N_REREAD(app), "the design's writes above have had their error window");
    }
  }
  areas.Select(area_before);
  RESTSCREEN(ui, saved);
}

}  // namespace twin
