/*
 * Edits the design of the extra passes in memory and writes it back as a whole when the user ends
 * with F10. PASSES_SEC loads the design, takes one reading of pass 1 and the data fields into a
 * Context, and then loops: Entries says what each list row stands for, Lines gives its text, and
 * the chosen row's kind decides which helper runs. Editing a pass means PickFields and then
 * Designate, both working on copies so that Esc leaves the pass as it was. Pass 1 is shown but not
 * changed here, so pass n sits at index n - 2 of the extra passes.
 */
#include "selection/passes_sec.h"

#include <algorithm>
#include <utility>

#include "dialogs/messages.h"
#include "dialogs/net_use.h"
#include "dialogs/pick_list.h"
#include "dialogs/run_errors.h"
#include "platform/db/workarea.h"
#include "platform/expr/numfmt.h"
#include "platform/fs/dospath.h"
#include "platform/ui/getfield.h"
#include "platform/ui/guide.h"
#include "platform/ui/kit.h"
#include "platform/ui/menu.h"
#include "selection/fld_sec.h"
#include "selection/n2c_sec.h"
#include "util/screen_fn.h"
#include "util/string_fn.h"

namespace twin {
namespace {

constexpr std::string_view kFieldsAlias = "FLDS_DAT";
constexpr std::string_view kConfigAlias = "CONFIG";

// The passes list and its scroll bar in column 76.
constexpr int kListTop = 7, kListLeft = 4, kListBottom = 14, kListRight = 74;
// 74 - 4 + 1 = 71 columns. The last column of a pass's line starts at 63 and is 8 wide, which
// fills the width exactly; widening any column means moving the others.
constexpr int kListWidth = kListRight - kListLeft + 1;
// Where the columns of a pass's line start.
constexpr size_t kFieldsCol = 7, kFieldsWidth = 32, kChecksCol = 41, kExactCol = 47, kProbCol = 54,
                 kPossCol = 63;

// The field picking list of a pass and its scroll bar in column 57.
constexpr int kPickTop = 7, kPickLeft = 22, kPickBottom = 17, kPickRight = 55;
// The designations list of a pass and its scroll bar in column 46.
constexpr int kChecksTop = 8, kChecksLeft = 5, kChecksBottom = 19, kChecksRight = 44;

std::string Right(int n, int width) { return FormatNumber(n, width, 0); }
std::string Zeros(int n, int width) { return LEADCHAR(FormatNumber(n, width, 0), "0"); }

// Puts text into line at column col, widening the line with blanks.
void PutAt(std::string& line, size_t col, std::string_view text) {
  // The widening has to come first, because replace throws when col lies beyond the end. "Pass 2"
  // with "NAME" put at column 7 grows to 11 characters with a blank at index 6. A line that is
  // already longer keeps what follows the replaced part.
  if (line.size() < col + text.size()) line.resize(col + text.size(), ' ');
  line.replace(col, text.size(), text);
}

// The text in at most width characters: its beginning and "..." when longer.
std::string Cut(const std::string& text, size_t width) {
  if (text.size() <= width) return text;
  // The dots count towards the width: 40 characters cut to 32 keep their first 29. The width must
  // be at least 3, or the subtraction wraps round.
  return text.substr(0, width - 3) + "...";
}

// The widest line a message box shows whole.
constexpr size_t kMessageWidth = 72;

// Text broken at blanks into lines of at most width characters (a word
// longer than that is cut), so that a message box shows all of it.
std::vector<std::string> WrapWords(std::string_view text, size_t width) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    const size_t blank = text.find(' ', at);
    const size_t end = blank == std::string_view::npos ? text.size() : blank;
    std::string_view word = text.substr(at, end - at);
    // Steps over the blank. After the last word this lies one past the end of the text, which ends
    // the loop.
    at = end + 1;
    // Two blanks in a row give an empty word; skipping it makes any run of blanks count as one.
    if (word.empty()) continue;
    // The extra 1 is the blank between the words. At width 10, "abcd" and a word of 5 letters just
    // fit: 4 + 1 + 5.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(std::move(line));
      line.clear();
    }
    // A word wider than the line is cut into pieces of the line's width.
    while (word.size() > width) {
      // A word this wide has not fitted behind a started line, so that line was already sent off
      // above and the pieces come out in reading order.
      lines.emplace_back(word.data(), width);
      word.remove_prefix(width);
    }
    if (!line.empty()) line += ' ';
    line.append(word.data(), word.size());
  }
  // The last line is still unsent here. A text that is empty or all blanks gives no line at all.
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& n : names) s += (s.empty() ? "" : ", ") + n;
  return s;
}

std::vector<std::string> NamesOf(const ExtraPass& pass) {
  std::vector<std::string> names;
  for (const PassField& f : pass.fields) names.push_back(f.name);
  return names;
}

// Names must match exactly, so both sides have to be trimmed. The pointer leads into the vector
// and is good only while that vector is left unchanged; null means the data table does not list
// the name.
const DataField* FindField(const std::vector<DataField>& fields, const std::string& name) {
  for (const DataField& f : fields) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

const ScreenGuide& PassesGuide() {
  static const ScreenGuide g{
      "Passes",
      {{"\x18\x19", "Move"}, {"Enter", "Choose"}, {"F10", "Store"}, {"Esc", "Leave"}},
      {
          "A check can order the table by up to four keys, one pass each, and",
          "join the pairs of all passes into duplicate groups. Pass 1 is the",
          "design of Field Selection, Number of Checks and Options/Setup.",
          "",
          "Enter          on a pass: change its fields, checks or levels, or",
          "               remove it; on Add a pass: pick its fields in key",
          "               order, then its checks; on Join: which pairs join",
          "               groups; on Blank rule: switches the rule",
          "F10            stores the passes and leaves",
          "Esc            leaves them as they were",
          "Up, Down       move the highlight; a letter the line it begins",
          "F2             shows the memory box",
      }};
  return g;
}

const ScreenGuide& PassFieldsGuide() {
  static const ScreenGuide g{
      "Pass Fields",
      {{"\x18\x19", "Move"}, {"Enter", "Mark"}, {"F10", "Finish"}, {"Esc", "Cancel"}},
      {
          "Pick the fields of the pass's key in the order the key is built:",
          "each marked field gets the next place, shown in front of it, and",
          "unmarking a field moves the later ones up. The index expression",
          "may be at most 256 characters long; a key over 225 asks whether",
          "to try it anyway, and the disk must have room for the index.",
          "",
          "Enter          marks or unmarks the highlighted field",
          "F10            takes the fields and goes on to their checks",
          "Esc            leaves the pass as it was",
          "F2             shows the memory box",
      }};
  return g;
}

const ScreenGuide& PassChecksGuide() {
  static const ScreenGuide g{
      "Pass Checks",
      {{"\x18\x19", "Move"}, {"Enter", "Change"}, {"F10", "Finish"}, {"Esc", "Cancel"}},
      {
          "For each field of the pass, from which character on and for how",
          "many characters it is compared. The total must reach 4. Changed",
          "checks set the pass's levels back to T, T-1, T-2 of its total T.",
          "",
          "Enter          changes the start and the number of checks of the",
          "               highlighted field",
          "F10            takes the checks",
          "Esc            leaves the pass as it was",
          "F2             shows the memory box",
      }};
  return g;
}

const ScreenGuide& PassMenuGuide() {
  static const ScreenGuide g{
      "Change a Pass",
      {{"\x18\x19", "Move"}, {"Enter", "Choose"}, {"Esc", "Cancel"}},
      {
          "Fields         picks the pass's fields and their key order again,",
          "               then their checks",
          "Checks         changes the checks of the pass's fields",
          "Levels         sets the pass's three duplication levels",
          "Remove         takes the pass out; later passes move up",
          "Esc            leaves the pass as it is",
      }};
  return g;
}

const ScreenGuide& JoinGuide() {
  static const ScreenGuide g{"Join Across Passes",
                             {{"\x18\x19", "Move"}, {"Enter", "Choose"}, {"Esc", "Cancel"}},
                             {
                                 "Which pairs join records into one duplicate group, whatever pass",
                                 "found them:",
                                 "  E   exact pairs only",
                                 "  P   exact and probable pairs (the usual choice)",
                                 "  2   exact pairs, and probable ones that two passes find",
                                 "  A   every pair; possible pairs can chain unrelated records",
                                 "      into one group",
                             }};
  return g;
}

const ScreenGuide& PassLevelsGuide() {
  static const ScreenGuide g{
      "Pass Levels",
      {{"Enter", "Next field"}, {"\x18", "Previous"}, {"F10", "Finish"}, {"Esc", "Cancel"}},
      {
          "A pair's hit count is the number of the pass's checks at which",
          "its two records agree. At least Exact LO makes an exact pair;",
          "else from Probable LO to HI a probable one; else from Possible LO",
          "to HI a possible one. The levels are kept in that order: a value",
          "above the level over it is lowered at once, and so are the levels",
          "below it.",
          "",
          "Enter, Down    the next field; on the last one the form ends",
          "Up             the previous field",
          "F10, PgDn      end the form and keep the levels",
          "Esc            leaves the levels as they were",
      }};
  return g;
}

std::string JoinText(JoinClass j) {
  switch (j) {
    case JoinClass::kExact:
      return "E  exact pairs only";
    case JoinClass::kTwoPasses:
      return "2  exact pairs, probable ones that two passes find";
    case JoinClass::kAll:
      return "A  all pairs: possible ones chain unrelated records";
    // Leaves the switch for the common return at the end, which also gives any value outside the
    // four a text.
    case JoinClass::kProbable:
      break;
  }
  return "P  exact and probable pairs";
}

// The second text starts with a blank in place of the letter, so that the wording of both begins
// in the same column.
std::string BlankText(BlankRule b) {
  return b == BlankRule::kNoHit ? "N  a stretch blank in both records scores no hit"
                                : "   a stretch blank in both records scores hits";
}

// What the screen knows of pass 1 and of the data table.
struct Context {
  std::vector<DataField> fields;   // FLDS_DAT, in table order
  std::vector<std::string> first;  // pass 1's picked fields, in table order
  int first_total = 0;             // CONFIG TOT_CHKS
  PassLevels first_levels;         // CONFIG's levels
};

// A table that is not open leaves its part of the result empty or 0. AddPass relies on this: no
// fields means that there is nothing to pick from.
Context ReadContext(App& app) {
  Context c;
  WorkArea* fields = app.areas->AreaOf(kFieldsAlias);
  if (fields != nullptr) {
    // A read error ends the walk just as the end of the table does, keeping the fields read so
    // far.
    for (Status st = fields->GoTop(); st.ok() && !fields->Eof(); st = fields->Skip(1)) {
      DataField f;
      // Trimmed because FindField and the key measure use the name as it stands: padding would
      // break the match and lengthen the expression estimate.
      f.name = ALLTRIM(fields->GetField("FIELD_NAME").text());
      f.type = ALLTRIM(fields->GetField("FIELD_TYPE").text());
      f.length = static_cast<int>(fields->GetField("FIELD_LEN").number());
      // Must come before the move in the next statement, which takes the name out of f.
      if (fields->GetField("PICKED").logical()) c.first.push_back(f.name);
      c.fields.push_back(std::move(f));
    }
  }
  if (WorkArea* config = app.areas->AreaOf(kConfigAlias)) {
    auto n = [config](const char* name) {
      return static_cast<int>(config->GetField(name).number());
    };
    c.first_total = n("TOT_CHKS");
    // Filled by position, with HI ahead of LO in both pairs. All five are plain numbers, so a
    // swapped pair would go unnoticed by the compiler.
    c.first_levels = {n("EXACT_LO"), n("PROB_HI"), n("PROB_LO"), n("POSS_HI"), n("POSS_LO")};
  }
  return c;
}

// --- Picking a pass's fields ---------------------------------------------------

// Where the columns of a line of the field picking list start.
constexpr size_t kPickType = 12, kPickLength = 18, kPickKey = 27;

// A field of the picking list: its name first, so that a letter finds it,
// then its type, its width and its place in the key when it is picked.
std::string PickLine(const DataField& f, const std::vector<std::string>& names) {
  std::string line = f.name;
  PutAt(line, kPickType, f.type);
  PutAt(line, kPickLength, Right(f.length, 6));
  const auto at = std::find(names.begin(), names.end(), f.name);
  // The place shown is the index plus 1: with CITY and NAME picked in that order, NAME shows 2. An
  // unpicked field leaves the column blank.
  if (at != names.end()) PutAt(line, kPickKey, Right(static_cast<int>(at - names.begin()) + 1, 3));
  return UNTRIM(line, static_cast<size_t>(kPickRight - kPickLeft + 1));
}

void DrawPickTotals(App& app, const std::vector<std::string>& names, const Context& c) {
  Ui& ui = *app.ui;
  const std::string& col = app.session.active_col;
  const PassKeyMeasure m = MeasurePassKey(names, c.fields);
  SPRINT(ui, 19, 23, "Expression: " + Zeros(m.exprlen, 6) + "   Key: " + Zeros(m.keylen, 6), col);
  // Padded to the full 34 columns so that a shorter list wipes out the end of a longer one drawn
  // before.
  SPRINT(ui, 20, 23, UNTRIM(Cut(JoinNames(names), 34), 34), col);
}

// The pass's fields in key order; false after Esc.
bool PickFields(App& app, int pass_no, const Context& c, std::vector<std::string>* names) {
  Ui& ui = *app.ui;
  Keyboard& kb = app.keyboard();
  const Session& s = app.session;
  const std::string& col = s.active_col;
  const std::string saved = SAVESCREEN(ui, 4, 20, 22, 60);
  BOX(ui, 4, 20, 21, 58, kFrameDouble, s.active_box, 3, 8);
  SPRINT(ui, 4, 23, "[ Pass " + std::to_string(pass_no) + " Fields ]", col);
  std::string heading = "Field name";
  PutAt(heading, kPickType, "Type");
  PutAt(heading, kPickLength, "Length");
  PutAt(heading, kPickKey, "Key");
  SPRINT(ui, 5, kPickLeft, heading, col);
  SPRINT(ui, 6, 20, "\xC7", col);
  HREPLICATE(ui, 6, 21, "\xC4", 37, col);
  SPRINT(ui, 6, 58, "\xB6", col);
  VREPLICATE(ui, kPickTop, 57, "\xB2", kPickBottom - kPickTop + 1, col);
  SPRINT(ui, kPickTop, 57, "\xDB", "n");
  SPRINT(ui, 18, 20, "\xC7", col);
  HREPLICATE(ui, 18, 21, "\xC4", 37, col);
  SPRINT(ui, 18, 58, "\xB6", col);

  // Marking works on this copy. The caller's list is replaced only at the end, once the picks have
  // been taken.
  std::vector<std::string> picked = *names;
  std::vector<std::string> lines;
  // One line per data field in the same order, so a chosen row serves as index into both vectors.
  for (const DataField& f : c.fields) lines.push_back(PickLine(f, picked));
  DrawPickTotals(app, picked, c);
  PickState list{1, 0};
  bool taken = false;
  GuideScope guide(ui, PassFieldsGuide());
  for (;;) {
    const int chosen = ACPOS(app, kPickTop, kPickLeft, kPickBottom, kPickRight, lines, list);
    if (chosen != 0) {
      const std::string& name = c.fields[static_cast<size_t>(chosen - 1)].name;
      const auto at = std::find(picked.begin(), picked.end(), name);
      if (at != picked.end()) {
        // Removing a field closes the gap: with A, B and C picked, unmarking A makes B the first
        // and C the second key field.
        picked.erase(at);
      } else {
        picked.push_back(name);
      }
      // Every line is built again, not just the chosen one, since unmarking can change the places
      // shown in front of other fields.
      for (size_t i = 0; i < c.fields.size(); ++i) lines[i] = PickLine(c.fields[i], picked);
      DrawPickTotals(app, picked, c);
      // This only warns, and the field stays marked. The refusal comes when the user finishes,
      // through KeyLimitsAllow.
      if (MeasurePassKey(picked, c.fields).exprlen > kMaxExprLen) {
        TONE(ui, 1000, 0.2);
        TONE(ui, 800, 0.3);
        MSG(app, {"Your index expression is too long, you must",
                  "deselect enough fields to bring it below 256."});
      }
      continue;
    }
    // Tested ahead of the limits, so that leaving with Esc brings up no question or message about
    // picks that are dropped anyway.
    if (kb.LastKey() == key::kEsc) break;
    const PassKeyMeasure m = MeasurePassKey(picked, c.fields);
    // An empty pick would get through the length limits, with an estimate of 25 and a key of 0, so
    // it needs a test of its own.
    if (picked.empty()) {
      MSG(app, {"Pick at least one field for the pass."});
      continue;
    }
    // The lengths are settled before the disk is looked at. A refusal by either check goes back to
    // the list with all marks kept.
    if (!KeyLimitsAllow(app, m.exprlen, m.keylen)) continue;
    if (!SPACE_CHEC(app, m.keylen)) continue;
    taken = true;
    break;
  }
  RESTSCREEN(ui, 4, 20, 22, 60, saved);
  if (taken) *names = std::move(picked);
  return taken;
}

// --- A pass's check designations ------------------------------------------------

void DrawChecksTotal(App& app, const CheckDesign& d) {
  SPRINT(*app.ui, 21, 6, "Total checks: " + Zeros(TotalChecks(d), 5), app.session.active_col);
}

// The first field whose checks run past its width, as a line of a message;
// "" when all fit.
std::string ChecksPastWidth(const CheckDesign& d) {
  for (size_t i = 0; i < d.fldname.size(); ++i) {
    // Start plus checks minus 1 is the last compared position. Start 5 with 4 checks ends at 8,
    // which fits a width of 8 but not one of 7.
    if (d.chkstrt[i] + d.chklen[i] - 1 > d.fldlen[i]) {
      return "The checks of " + d.fldname[i] + " (" + std::to_string(d.chkstrt[i]) + ", " +
             std::to_string(d.chklen[i]) + ") run past its width of " +
             std::to_string(d.fldlen[i]) + ".";
    }
  }
  return "";
}

// The designations of the named fields, those the pass had kept; false
// after Esc.
bool Designate(App& app, int pass_no, const Context& c, const std::vector<std::string>& names,
               ExtraPass* pass) {
  Ui& ui = *app.ui;
  Keyboard& kb = app.keyboard();
  const Session& s = app.session;
  CheckDesign d;
  for (const std::string& name : names) {
    const DataField* f = FindField(c.fields, name);
    // ChangePass and PickFields hand over only names that the data table lists; any other would
    // get length 0 and with it no checks.
    const int len = f != nullptr ? f->length : 0;
    // The defaults for a field new to the pass: length 20 gets 4 checks from position 1, length 3
    // gets 3.
    int start = 1, checks = std::min(len, kDefaultChecks);
    // A field the pass already had keeps its start and number, looked up by name because its place
    // in the key may have changed. A new pass has no fields here, so all defaults stand.
    for (const PassField& had : pass->fields) {
      if (had.name == name) start = had.chk_strt, checks = had.chk_len;
    }
    d.fldname.push_back(name);
    d.fldlen.push_back(len);
    d.chkstrt.push_back(start);
    d.chklen.push_back(checks);
  }
  d.nbrpick = static_cast<int>(d.fldname.size());
  for (int row = 1; row <= d.nbrpick; ++row) d.n2c_array.push_back(CheckLine(d, row));
  // CHK_GET takes the row to edit from this state, so it has to be the same one that ACPOS is
  // given below.
  d.list = PickState{1, 0};

  const std::string& col = s.active_col;
  const std::string saved = SAVESCREEN(ui, 5, 3, 23, 48);
  BOX(ui, 5, 3, 22, 47, kFrameDouble, s.active_box, 3, 8);
  for (int c : {17, 26, 35, 45}) SPRINT(ui, 5, c, "\xD1", col);
  SPRINT(ui, 5, 5, "[ Pass " + std::to_string(pass_no) + " ]", col);
  SPRINT(ui, 6, 6, "Field name \xB3", col);
  SPRINT(ui, 6, 20, "Start \xB3", col);
  SPRINT(ui, 6, 30, "End  \xB3", col);
  SPRINT(ui, 6, 38, "Total  \xB3", col);
  SPRINT(ui, 6, 46, "\x18", col);
  auto rule = [&](int row, std::string_view joint) {
    SPRINT(ui, row, 3, "\xC7", col);
    HREPLICATE(ui, row, 4, "\xC4", 41, col);
    for (int c : {17, 26, 35}) SPRINT(ui, row, c, joint, col);
    SPRINT(ui, row, 45, "\xC5\xC4", col);
    SPRINT(ui, row, 47, "\xB6", col);
  };
  rule(7, "\xC5");
  for (int c : {17, 26, 35}) VREPLICATE(ui, 8, c, "\xB3", 12, col);
  VREPLICATE(ui, 8, 45, "\xB3", 13, col);
  // Comes after the column rules because the one at column 45 runs 13 rows, into row 20, where
  // this rule has to draw its crossing over it.
  rule(20, "\xC1");
  VREPLICATE(ui, kChecksTop, 46, "\xB2", kChecksBottom - kChecksTop + 1, col);
  SPRINT(ui, kChecksTop, 46, "\xDB", "n");
  SPRINT(ui, 21, 45, "\xB3\x19", col);
  SPRINT(ui, 22, 45, "\xCF", col);
  DrawChecksTotal(app, d);

  bool taken = false;
  {
    GuideScope guide(ui, PassChecksGuide());
    for (;;) {
      const int chosen =
          ACPOS(app, kChecksTop, kChecksLeft, kChecksBottom, kChecksRight, d.n2c_array, d.list);
      if (chosen != 0) {
        // The dialog of the Number of Checks screen works on any CheckDesign. It changes the
        // numbers only, so the line and the total are redone here.
        CHK_GET(app, d);
        d.n2c_array[static_cast<size_t>(chosen - 1)] = CheckLine(d, chosen);
        DrawChecksTotal(app, d);
        continue;
      }
      // Esc is looked at first, so a pass with too few checks or with checks past a field's width
      // can still be left.
      if (kb.LastKey() == key::kEsc) break;
      if (TotalChecks(d) < kMinTotalChecks) {
        MSG(app, {"A pass needs a total of at least 4 checks."});
        continue;
      }
      // Checks kept from a wider form of the field must be mended here:
      // the run refuses a pass whose checks run past a field.
      const std::string past = ChecksPastWidth(d);
      if (!past.empty()) {
        MSG(app, {past, "Change them before you take the checks."});
        continue;
      }
      taken = true;
      break;
    }
  }
  RESTSCREEN(ui, 5, 3, 23, 48, saved);
  // From here on the pass is changed; until now a cancelled visit has touched only the local
  // design.
  if (!taken) return false;
  std::vector<PassField> fields;
  for (size_t i = 0; i < d.fldname.size(); ++i) {
    fields.push_back(PassField{d.fldname[i], d.chkstrt[i], d.chklen[i]});
  }
  // The same fields with the same checks, in whatever key order: a new
  // order alone changes no pass's hit counts.
  bool same = fields.size() == pass->fields.size();
  // Looking in one direction is enough: the counts are equal and PickFields adds a name only when
  // it is not yet in its list. NAME and CITY swapped with unchanged checks therefore count as the
  // same.
  for (size_t i = 0; same && i < fields.size(); ++i) {
    const PassField& a = fields[i];
    same = std::any_of(pass->fields.begin(), pass->fields.end(), [&a](const PassField& b) {
      return a.name == b.name && a.chk_strt == b.chk_strt && a.chk_len == b.chk_len;
    });
  }
  // New checks count hits out of a new total: the levels start again.
  if (!same) pass->levels = PassLevels{};
  pass->fields = std::move(fields);
  return true;
}

// --- A pass's levels --------------------------------------------------------------

// Keeps the levels in order, highest first, by lowering values only, as the
// Duplication Levels form does.
void SettleLevels(PassLevels& l, int total) {
  // Runs from the top down, since each line relies on the value settled just above it. With a
  // total of 10, exact 12, probable 9 to 11 and possible 3 to 9 become exact 10, probable 9 to 9
  // and possible 3 to 8.
  if (l.exact_lo > total) l.exact_lo = total;
  // Each class must end below the start of the one above it, so a hit count belongs to one class
  // at most; within a class LO may equal HI.
  if (l.prob_hi >= l.exact_lo) l.prob_hi = l.exact_lo - 1;
  if (l.prob_lo > l.prob_hi) l.prob_lo = l.prob_hi;
  if (l.poss_hi >= l.prob_lo) l.poss_hi = l.prob_lo - 1;
  if (l.poss_lo > l.poss_hi) l.poss_lo = l.poss_hi;
}

void SetLevels(App& app, int pass_no, ExtraPass* pass) {
  Ui& ui = *app.ui;
  Keyboard& kb = app.keyboard();
  const Session& s = app.session;
  const std::string& col = s.active_col;
  const int total = pass->TotalChecks();
  // The form edits this copy of the levels in force, which are the defaults when the pass has none
  // of its own.
  PassLevels l = pass->Effective();

  const std::string saved = SAVESCREEN(ui, 2, 31, 15, 67);
  BOX(ui, 2, 31, 14, 66, kFrameDoubleAcross, s.active_box, 7, 8);
  SPRINT(ui, 2, 33, "[ Pass " + std::to_string(pass_no) + " Levels ]", col);
  SPRINT(ui, 4, 34, "Level     LO       HI", col);
  SPRINT(ui, 5, 34, "Name     Value    Value", col);
  SPRINT(ui, 6, 31, "\xC6", col);
  HREPLICATE(ui, 6, 32, "\xCD", 34, col);
  SPRINT(ui, 6, 66, "\xB5", col);
  SPRINT(ui, 7, 36, "Exact", col);
  SPRINT(ui, 8, 33, "Probable", col);
  SPRINT(ui, 9, 33, "Possible", col);
  SPRINT(ui, 10, 31, "\xC6", col);
  HREPLICATE(ui, 10, 32, "\xCD", 34, col);
  SPRINT(ui, 10, 66, "\xB5", col);
  SPRINT(ui, 11, 33, "Total Checks: " + Right(total, 6), col);
  SPRINT(ui, 13, 33, "Enter the LO and HI values.", col);

  // Accepts every entry and mends it instead of refusing. A LO typed above the HI of its class is
  // lowered to that HI, so to raise both the user has to raise HI first.
  auto valid = [&app, &l, total] {
    SettleLevels(l, total);
    // Every field of the form shows the settled values.
    N_REGET(app);
    return true;
  };
  std::vector<GetField> form;
  form.push_back(GetInt(7, 43, "EXACT_LO", &l.exact_lo, "@K 999", valid));
  form.push_back(GetInt(8, 43, "PROB_LO", &l.prob_lo, "@K 999", valid));
  form.push_back(GetInt(8, 52, "PROB_HI", &l.prob_hi, "@K 999", valid));
  form.push_back(GetInt(9, 43, "POSS_LO", &l.poss_lo, "@K 999", valid));
  form.push_back(GetInt(9, 52, "POSS_HI", &l.poss_hi, "@K 999", valid));
  CURSOR(ui, "half");
  {
    GuideScope guide(ui, PassLevelsGuide());
    // F10 is passed as a further key that ends the form. The fields point into l, which must
    // outlive this call.
    app.gets.Read(ui, std::move(form), {key::kF10});
  }
  CURSOR(ui, "off");
  RESTSCREEN(ui, 2, 31, 15, 67, saved);
  // Only the copy has been edited so far, so returning here is all that cancelling takes.
  if (kb.LastKey() == key::kEsc) return;
  // Settled once more, so that what is stored is in order however the form was ended.
  SettleLevels(l, total);
  // A copy without levels of its own yields the defaults for this total. Levels equal to them are
  // stored as unset: with 8 checks, exact 8, probable 7 to 7 and possible 6 to 6 leave the pass on
  // its defaults.
  ExtraPass defaults = *pass;
  defaults.levels = PassLevels{};
  const PassLevels d = defaults.Effective();
  const bool are_defaults = l.exact_lo == d.exact_lo && l.prob_hi == d.prob_hi &&
                            l.prob_lo == d.prob_lo && l.poss_hi == d.poss_hi &&
                            l.poss_lo == d.poss_lo;
  pass->levels = are_defaults ? PassLevels{} : l;
}

// --- Small menus ------------------------------------------------------------------

// A menu in a box at (top, left); the chosen prompt's number, 0 after Esc.
int BoxMenu(App& app, int top, int left, const std::string& title,
            const std::vector<std::string>& texts, int start, const ScreenGuide& guide) {
  Ui& ui = *app.ui;
  const Session& s = app.session;
  // The title needs 4 columns more for its brackets and blanks; the box is as wide as the longest
  // of the title and the texts.
  size_t width = title.size() + 4;
  for (const std::string& t : texts) width = std::max(width, t.size());
  // One row per text between the two borders: four texts under a top at row 8 put the bottom at
  // row 13.
  const int bottom = top + static_cast<int>(texts.size()) + 1;
  const int right = left + static_cast<int>(width) + 1;
  // Reaches one row below and two columns right of the box; RESTSCREEN has to be given the same
  // corners.
  const std::string saved = SAVESCREEN(ui, top, left, bottom + 1, right + 2);
  BOX(ui, top, left, bottom, right, kFrameDoubleAcross, s.active_box, 3, 8);
  SPRINT(ui, top, left + 2, "[ " + title + " ]", s.active_col);
  std::vector<MenuPrompt> prompts;
  for (size_t i = 0; i < texts.size(); ++i) {
    // All prompts are padded to one width, so the highlight is equally long on every row.
    prompts.push_back({top + 1 + static_cast<int>(i), left + 1, UNTRIM(texts[i], width)});
  }
  int chosen;
  {
    GuideScope scope(ui, guide);
    ui.color.Set(s.active_col);
    chosen = MenuTo(ui, prompts, start);
  }
  RESTSCREEN(ui, top, left, bottom + 1, right + 2, saved);
  // No prompt has the number 0, so callers can compare the result with their choices and let Esc
  // fall through.
  return app.keyboard().LastKey() == key::kEsc ? 0 : chosen;
}

// --- The screen ---------------------------------------------------------------------

void DrawScreen(App& app) {
  Ui& ui = *app.ui;
  const Session& s = app.session;
  BOX(ui, 0, 4, 2, 75, kFrameSingle, s.inst_box, 3, 8);
  SPRINT(ui, 0, 6, "[ Instructions ]", s.inst_col);
  SPRINT(ui, 1, 6, "[ENTER] to choose or change, [F10] when finished, [ESC] aborts.", s.inst_col);

  const std::string& col = s.active_col;
  BOX(ui, 4, 2, 16, 77, kFrameDouble, s.active_box, 3, 8);
  SPRINT(ui, 4, 5, "[ Passes ]", col);
  std::string heading = "Pass   Fields in key order";
  // Two columns left of where the numbers start, so that the six letters end at column 44, like
  // the numbers, which are right-aligned in 4.
  PutAt(heading, kChecksCol - 2, "Checks");
  PutAt(heading, kExactCol, "Exact");
  PutAt(heading, kProbCol, "Probable");
  PutAt(heading, kPossCol, "Possible");
  SPRINT(ui, 5, kListLeft, heading, col);
  SPRINT(ui, 6, 2, "\xC7", col);
  HREPLICATE(ui, 6, 3, "\xC4", 74, col);
  SPRINT(ui, 6, 77, "\xB6", col);
  VREPLICATE(ui, kListTop, 76, "\xB2", kListBottom - kListTop + 1, col);
  SPRINT(ui, kListTop, 76, "\xDB", "n");

  const std::string& info = s.info_col;
  BOX(ui, 17, 2, 22, 77, kFrameDoubleDown, s.info_box, 3, 8);
  SPRINT(ui, 18, 4, "Pass 1 is set up by Field Selection, Number of Checks and Options/Setup.",
         info);
  SPRINT(ui, 19, 4, "Every other pass orders the table by its own key; the pairs of all the", info);
  SPRINT(ui, 20, 4, "passes join into duplicate groups. With pass 1 alone only the blank rule",
         info);
  SPRINT(ui, 21, 4, "applies. Join A lets possible pairs chain unrelated records together.", info);
}

enum class Entry { kPass, kAdd, kJoin, kBlank };

// What one row of the list stands for. The pass number counts only for a pass row and stays 0 for
// the others.
struct ListEntry {
  Entry kind;
  int pass_no = 0;
};

// The add row disappears once the most passes are reached, and each added pass pushes the later
// rows down. A row's meaning therefore has to be looked up here: with two passes and room for
// more, joining is row 4; with no room left, the row after the last pass.
std::vector<ListEntry> Entries(const PassesDesign& d) {
  std::vector<ListEntry> e;
  for (int p = 1; p <= d.PassCount(); ++p) e.push_back({Entry::kPass, p});
  if (d.PassCount() < kMaxPasses) e.push_back({Entry::kAdd});
  e.push_back({Entry::kJoin});
  e.push_back({Entry::kBlank});
  return e;
}

// Gives one line per entry in the same order, so the row ACPOS returns is also the index into
// entries.
std::vector<std::string> Lines(const PassesDesign& d, const Context& c,
                               const std::vector<ListEntry>& entries) {
  std::vector<std::string> lines;
  for (const ListEntry& e : entries) {
    std::string line;
    switch (e.kind) {
      case Entry::kPass:
        if (e.pass_no == 1) {
          // The figures of pass 1 come from the Context, as read from FLDS_DAT and CONFIG when the
          // screen opened.
          line = PassListLine(1, c.first, c.first_total, c.first_levels);
        } else {
          const ExtraPass& p = d.extra[static_cast<size_t>(e.pass_no - 2)];
          line = PassListLine(e.pass_no, NamesOf(p), p.TotalChecks(), p.Effective());
        }
        break;
      case Entry::kAdd:
        line = "Add a pass";
        break;
      case Entry::kJoin:
        line = "Join across passes:  " + JoinText(d.join);
        break;
      case Entry::kBlank:
        line = "Blank rule:          " + BlankText(d.blank);
        break;
    }
    lines.push_back(UNTRIM(line, static_cast<size_t>(kListWidth)));
  }
  return lines;
}

// Adds a pass after the others: fields, then checks. Nothing is added
// when either is left with Esc.
void AddPass(App& app, const Context& c, PassesDesign& d) {
  if (c.fields.empty()) {
    MSG(app, {"There are no fields to pick: choose the data file first."});
    return;
  }
  const int pass_no = d.PassCount() + 1;
  std::vector<std::string> names;
  if (!PickFields(app, pass_no, c, &names)) return;
  // Starts without fields or levels, so Designate offers the default checks and the levels are the
  // defaults of the resulting total.
  ExtraPass pass;
  if (!Designate(app, pass_no, c, names, &pass)) return;
  d.extra.push_back(std::move(pass));
}

void ChangePass(App& app, const Context& c, PassesDesign& d, int pass_no) {
  if (pass_no == 1) {
    MSG(app, {"Pass 1 is the design of Field Selection, Number of Checks",
              "and Options/Setup: change it there."});
    return;
  }
  const size_t i = static_cast<size_t>(pass_no - 2);
  const int choice =
      BoxMenu(app, 8, 28, "Pass " + std::to_string(pass_no),
              {" Fields and key order ", " Checks ", " Levels ", " Remove "}, 1, PassMenuGuide());
  // Refers to an element of d.extra, so it must not be used after the erase in the last branch.
  ExtraPass& pass = d.extra[i];
  if (choice == 1) {
    // A field the data table no longer lists cannot be picked again.
    std::vector<std::string> names;
    for (const std::string& name : NamesOf(pass)) {
      if (FindField(c.fields, name) != nullptr) names.push_back(name);
    }
    if (!PickFields(app, pass_no, c, &names)) return;
    // The copy carries the checks of fields that stay picked, where Designate looks them up, and
    // the pass itself is replaced only when both steps were finished.
    ExtraPass changed = pass;
    if (Designate(app, pass_no, c, names, &changed)) pass = std::move(changed);
  } else if (choice == 2) {
    // A field the data table no longer has cannot be designated.
    for (const std::string& name : NamesOf(pass)) {
      // Here the missing field stops the change instead of being dropped as above, because leaving
      // it out would change the pass's key as well as its checks.
      if (FindField(c.fields, name) == nullptr) {
        MSG(app, {name + " is not a field of the data table any more:",
                  "pick the pass's fields again."});
        return;
      }
    }
    ExtraPass changed = pass;
    if (Designate(app, pass_no, c, NamesOf(pass), &changed)) pass = std::move(changed);
  } else if (choice == 3) {
    // No copy is needed here: SetLevels works on its own and writes to the pass only when the form
    // is not cancelled.
    SetLevels(app, pass_no, &pass);
  } else if (choice == 4) {
    // Pass numbers are positions in this vector, so removing pass 2 turns pass 3 into pass 2
    // without further work.
    d.extra.erase(d.extra.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

void ChooseJoin(App& app, PassesDesign& d) {
  // The menu's order, the same as in the guide's text. Choice n means classes[n - 1], so a further
  // class also needs the loop's bound and the test of chosen raised.
  const JoinClass classes[] = {JoinClass::kExact, JoinClass::kProbable, JoinClass::kTwoPasses,
                               JoinClass::kAll};
  std::vector<std::string> texts;
  int start = 1;
  for (size_t i = 0; i < 4; ++i) {
    // Built in steps: GCC 12 at -O3 reports a false overlap for a one-letter
    // literal put before a returned string (GCC bug 105329).
    std::string text(1, ' ');
    text += JoinText(classes[i]);
    text += ' ';
    texts.push_back(std::move(text));
    // Opens the menu on the rule now in force.
    if (classes[i] == d.join) start = static_cast<int>(i) + 1;
  }
  const int chosen = BoxMenu(app, 9, 12, "Join across passes", texts, start, JoinGuide());
  // Esc gives 0, which fails the test and leaves the rule as it was.
  if (chosen >= 1 && chosen <= 4) d.join = classes[chosen - 1];
}

}  // namespace

// Returns an empty string when there is no home or no file system; callers test for that before
// any reading or writing. Home and file name are joined without a separator, so home has to bring
// its own.
std::string PassesPath(App& app) {
  const std::string home = app.session.home();
  if (home.empty() || app.fs == nullptr) return "";
  return app.fs->HostPath(home + kPassesFileName);
}

// Reads the stored file at each call, so passes being edited on the screen do not count until they
// are saved. A file that cannot be loaded counts as having no extra passes.
bool HasExtraPasses(App& app) {
  const std::string path = PassesPath(app);
  if (path.empty() || app.areas == nullptr) return false;
  PassesDesign d;
  return LoadPasses(app.areas->env(), path, &d).ok() && !d.extra.empty();
}

PassKeyMeasure MeasurePassKey(const std::vector<std::string>& names,
                              const std::vector<DataField>& fields) {
  PassKeyMeasure m;
  // Starts from the same base as the Field Selection estimate, so the same limits apply. A type C
  // field NAME of 20 and a type D field BORN of 8 give 25 + 5 + 11 = 41 for the expression and 28
  // for the key.
  m.exprlen = kEmptyExprLen;
  for (const std::string& name : names) {
    const DataField* f = FindField(fields, name);
    // A name the data table does not list adds nothing to either length.
    if (f == nullptr) continue;
    m.exprlen += KeyOverhead(f->type) + static_cast<int>(f->name.size());
    m.keylen += f->length;
  }
  return m;
}

std::string PassListLine(int pass_no, const std::vector<std::string>& names, int total,
                         const PassLevels& levels) {
  std::string line = "Pass " + std::to_string(pass_no);
  // Cut to 32 characters, the names end at column 38 at the latest and so stay clear of the number
  // of checks, which starts at 41.
  PutAt(line, kFieldsCol, Cut(JoinNames(names), kFieldsWidth));
  PutAt(line, kChecksCol, Right(total, 4));
  PutAt(line, kExactCol, Right(levels.exact_lo, 5));
  auto range = [](int lo, int hi) {
    std::string text = std::to_string(lo);
    text += '-';
    text += std::to_string(hi);
    // Right-aligned in 8 columns: "7-7" gets five blanks in front. A longer range is not cut.
    if (text.size() < 8) text.insert(0, 8 - text.size(), ' ');
    return text;
  };
  PutAt(line, kProbCol, range(levels.prob_lo, levels.prob_hi));
  PutAt(line, kPossCol, range(levels.poss_lo, levels.poss_hi));
  return line;
}

void PASSES_SEC(App& app) {
  Keyboard& kb = app.keyboard();
  if (app.areas == nullptr) return;
  Ui& ui = *app.ui;
  WorkAreas& areas = *app.areas;
  const int area_before = areas.current_number();
  const std::string path = PassesPath(app);
  // Without a path there is nothing to load or to save to, so the screen is not opened and the
  // visit is reported as abandoned.
  if (path.empty()) {
    MSG(app, {"The program has no home for TWIN6P.DAT."});
    kb.SetLastKey(key::kEsc);
    return;
  }
  PassesDesign d;
  if (Status st = LoadPasses(areas.env(), path, &d); !st.ok()) {
    std::vector<std::string> lines{"TWIN6P.DAT cannot be used:"};
    // The reason can be longer than a message box line, so it is broken at its blanks to be shown
    // whole.
    for (std::string& line : WrapWords(st.message(), kMessageWidth)) lines.push_back(line);
    lines.push_back("[F10] replaces it with the passes shown here.");
    MSG(app, lines);
    // Drops whatever the failed load may have filled in. The file itself stays as it is unless the
    // user ends with F10.
    d = PassesDesign{};
  }
  // Read once, as nothing on this screen changes pass 1 or the list of data fields.
  const Context c = ReadContext(app);

  const std::string saved = SAVESCREEN(ui);
  DrawScreen(app);
  PickState list{1, 0};
  bool store = false;
  {
    GuideScope guide(ui, PassesGuide());
    for (;;) {
      // Made anew in every round, because adding or removing a pass shifts the rows. The same
      // vector is used to draw the list and to interpret the choice, so the two cannot disagree.
      const std::vector<ListEntry> entries = Entries(d);
      const int chosen =
          ACPOS(app, kListTop, kListLeft, kListBottom, kListRight, Lines(d, c, entries), list);
      if (chosen == 0) {
        // Only F10 stores; any other key that ends the list drops the changes of the visit.
        store = kb.LastKey() == key::kF10;
        break;
      }
      const ListEntry& e = entries[static_cast<size_t>(chosen - 1)];
      switch (e.kind) {
        case Entry::kPass:
          ChangePass(app, c, d, e.pass_no);
          break;
        case Entry::kAdd:
          AddPass(app, c, d);
          break;
        case Entry::kJoin:
          ChooseJoin(app, d);
          break;
        case Entry::kBlank:
          // Switches at once, without a menu; like the other changes it stays in memory until the
          // design is stored.
          d.blank = d.blank == BlankRule::kNoHit ? BlankRule::kHits : BlankRule::kNoHit;
          break;
      }
      // The list may have fewer lines now.
      list.element = std::min(list.element, static_cast<int>(Entries(d).size()));
    }
  }
  bool stored = false;
  if (store) {
    // The whole design is written in one step, so a retry simply writes all of it again.
    stored = RetryTableStep(app, "WRITE", kPassesFileName,
                            [&] { return SavePasses(areas.env(), path, d); });
  }
  areas.Select(area_before);
  RESTSCREEN(ui, saved);
  // F10 is reported only when the file was really written; Esc stands for a cancelled visit and
  // for a write the user gave up on.
  kb.SetLastKey(stored ? key::kF10 : key::kEsc);
}

}  // namespace twin
