#include "engine/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "dialogs/messages.h"
#include "dialogs/net_use.h"
#include "dialogs/run_errors.h"
#include "platform/db/workarea.h"
#include "platform/expr/numfmt.h"
#include "platform/fs/printer.h"
#include "platform/ui/guide.h"
#include "platform/ui/kit.h"
#include "platform/ui/timefn.h"
#include "reports/report_printer.h"
#include "util/file_fn.h"
#include "util/printer_fn.h"
#include "util/screen_fn.h"
#include "util/string_fn.h"

namespace twin {

// What the statistics screen shows of the values that change during the
// walk, so that a pass rewrites only the fields whose value moved. Drawing a
// fresh statistics screen (SHOW_STAT) or leaving it (CHG_STAT) forgets all
// of it, so the next refresh draws every field again. Dialogs that appear
// over the screen during the walk give back what they covered, so a field
// kept here is still on the screen as drawn.
struct ProgressState {
  static constexpr int64_t kNone = std::numeric_limits<int64_t>::min();

  // Attributes of the run's colour strings, worked out once; they are
  // worked out again when a colour string or the standard colour changes.
  bool attrs_ready = false;
  std::string txtcol, pct1col, pct2col;
  uint8_t standard = 0;
  uint8_t txt = 0, pct1 = 0, pct2 = 0, total = 0;

  // Elapsed time: the clock's milliseconds when it was last worked out, and
  // the text drawn.
  int64_t elapsed_ms = kNone;
  std::string elapsed;
  std::string stime;

  int64_t numdone = kNone;
  int64_t remaining = kNone;
  int64_t counts[4] = {kNone, kNone, kNone, kNone};  // exact, probable, possible, total
  int64_t nbr_recs = kNone;                          // the base of the percentages drawn
  int pct = 0;                                       // bar length drawn; 0 none

  int64_t origrec = kNone;
  int64_t duperec = kNone;
  bool hexrec = false;
  int64_t num_hits = kNone;

  std::string scratch;  // number texts of the run-time formatter

  // The simple progress box: its elapsed time and when it was last worked
  // out (the clock's milliseconds), so that a pass costs no time-of-day
  // lookup, and the attribute of INFO_COL, worked out when the box is drawn.
  std::string box_elapsed;
  int64_t box_checked_ms = -1;
  int box_attr = -1;
};

namespace {

constexpr int kShadowLowerRight = 3;
constexpr int kShadowAttr = 8;
constexpr uint8_t kBarChar = 0xDB;  // █
constexpr uint8_t kBarEnd = 8;      // the bar's end mark
constexpr std::string_view kTotalColor = "GR+/B";

ProgressState& State(CheckRun& run) {
  if (!run.progress) run.progress = std::make_shared<ProgressState>();
  return *run.progress;
}

void Forget(CheckRun& run) {
  if (run.progress) *run.progress = ProgressState{};
}

void Attrs(const Ui& ui, const CheckRun& run, ProgressState& st) {
  const uint8_t standard = ui.color.current().standard();
  if (st.attrs_ready && st.standard == standard && st.txtcol == run.txtcol &&
      st.pct1col == run.pct1col && st.pct2col == run.pct2col)
    return;
  st.txtcol = run.txtcol;
  st.pct1col = run.pct1col;
  st.pct2col = run.pct2col;
  st.standard = standard;
  st.txt = KitAttr(ui, run.txtcol);
  st.pct1 = KitAttr(ui, run.pct1col);
  st.pct2 = KitAttr(ui, run.pct2col);
  st.total = KitAttr(ui, kTotalColor);
  st.attrs_ready = true;
}

// Writes len characters at (row, col) in the attribute, clipped at the
// right edge.
void Put(Ui& ui, int row, int col, const char* text, int len, uint8_t attr) {
  ui.screen->PutText(row, col, std::string_view(text, static_cast<size_t>(len > 0 ? len : 0)),
                     attr);
}

// STR(v, width) into out[0..width), with LEADCHAR(..., "0") when zeros is
// set. Whole numbers that fit are written here; anything else (a negative
// number, one too wide for its columns) goes through the run time's STR.
void Whole(int64_t v, int width, bool zeros, std::string& scratch, char* out) {
  char* p = out + width;
  if (v >= 0) {
    uint64_t u = static_cast<uint64_t>(v);
    int n = 0;
    do {
      *--p = static_cast<char>('0' + u % 10);
      u /= 10;
      ++n;
    } while (u != 0 && n < width);
    if (u == 0) {
      while (p > out) *--p = zeros ? '0' : ' ';
      return;
    }
  }
  FormatNumber(static_cast<double>(v), width, 0, &scratch);
  for (int i = 0; i < width; ++i) {
    char c = i < static_cast<int>(scratch.size()) ? scratch[static_cast<size_t>(i)] : ' ';
    out[i] = c;
  }
  if (zeros)
    for (int i = 0; i < width && out[i] == ' '; ++i) out[i] = '0';
}

// DEC2HEX of a record number into out[0..9): four hex digits below 65536,
// else eight, then "H"; the columns the short form leaves are blanks, so
// that no digits of a longer number drawn before stay beside it.
void Hex(int64_t v, char* out) {
  std::memset(out, ' ', 9);
  if (v >= 0 && v <= 0xFFFFFFFFLL) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const int digits = v < 65536 ? 4 : 8;
    for (int i = digits - 1; i >= 0; --i) {
      out[i] = kDigits[v & 0xF];
      v >>= 4;
    }
    out[digits] = 'H';
    return;
  }
  std::string h = DEC2HEX(static_cast<double>(v));
  std::memcpy(out, h.data(), std::min<size_t>(h.size(), 9));
}

// A text field of MISC_DAT; "" when the table or field is not there.
std::string MiscField(App& app, std::string_view name) {
  if (app.areas == nullptr) return std::string();
  WorkArea* misc = app.areas->AreaOf("MISC_DAT");
  if (misc == nullptr || !misc->used()) return std::string();
  return misc->GetField(name).text();
}

// The release number of REL_VER_NO: the trimmed text from the eighth
// character after the start of the first "Rel", or from its eighth
// character when there is none.
std::string ReleaseNumber(std::string_view rel_ver_no) {
  std::string rel = TRIM(rel_ver_no);
  size_t at = rel.find("Rel");
  size_t from = at == std::string::npos ? 7 : at + 8;
  return from < rel.size() ? rel.substr(from) : std::string();
}

// The picked fields for the screen: trimmed names joined by "*", taken while
// the list is shorter than 65 characters.
std::string FieldList(const CheckRun& run) {
  std::string list = " ";
  size_t n = run.plan.picked.size();
  if (run.opt.ONBR_PICKE >= 0 && static_cast<size_t>(run.opt.ONBR_PICKE) < n)
    n = static_cast<size_t>(run.opt.ONBR_PICKE);
  for (size_t i = 0; i < n && list.size() < 65; ++i) {
    list += TRIM(run.plan.picked[i].name);
    list += '*';
  }
  list = ALLTRIM(list);
  if (!list.empty()) list.pop_back();
  return list;
}

std::string_view Mark(bool on) { return on ? glyph::kCheck : "N/A"; }

// The screen print of the end-of-check box. A printer that refuses the
// bytes goes to the run-time error window: Retry prints again, PRINTER.TXT
// sends the print to that file instead, the other choices give it up.
void PrintScreen(App& app, bool plain) {
  Printer& printer = *app.printer;
  bool printed = false;
  for (;;) {
    if (!printed) {
      if (plain) PRTSC(printer, *app.ui->screen, "xlat");
      printed = PRTSC(printer, *app.ui->screen);
      if (plain) PRTSC(printer, *app.ui->screen, "off");
    }
    // The end of the job: a refusal there is the eject's own error window.
    if (printed) {
      ReportPrinterEject(app);
      return;
    }
    RunError error;
    error.subsystem = "PRINTER";
    error.code = printer.last_error();
    error.operation = "WRITE";
    error.message = !printer.refusal_reason().empty()
                        ? printer.refusal_reason()
                        : "Printer does not take the statistics screen (DOS error " +
                              std::to_string(printer.last_error()) + ")";
    error.filename = printer.DestinationName();
    error.printer_refused = true;
    ErrorChoice choice = RunErrorWindow(app, error);
    if (choice == ErrorChoice::kPrinterFile) {
      printer.RedirectToDosFile("PRINTER.TXT");
    } else if (choice != ErrorChoice::kRetry) {
      return;
    }
  }
}

}  // namespace

void SHOW_STAT(App& app, CheckRun& run) {
  Ui& ui = *app.ui;
  Forget(run);
  RESTSCREEN(ui, 0, 0, 24, 79, MiscField(app, "STAT_SCRN"));
  // The statistics screen's frame takes row 24; it names its keys itself.
  ui.key_line_covered = true;
  ui.screen->SetCursor(7, 13);
  CLOCK(ui, "on", "12 hour", "seconds");
  if (run.pass_count > 1) {
    // A check of several passes names the pass being walked in the title.
    const std::string title = "TWIN Db MatchFinder - Check Statistics - Pass " +
                              std::to_string(run.pass_no) + " of " + std::to_string(run.pass_count);
    const int col = 1 + (78 - static_cast<int>(title.size() + 4)) / 2;
    SPRINT(ui, 0, col, "[ ", "W+/B");
    SPRINT(ui, 0, col + 2, title, "GR+/B");
    SPRINT(ui, 0, col + 2 + static_cast<int>(title.size()), " ]", "W+/B");
  }
  SPRINT(ui, 2, 13, TRIM(run.plan.dbfpath) + TRIM(run.plan.dbfname));
  SPRINT(ui, 23, 3, "R." + ReleaseNumber(MiscField(app, "REL_VER_NO")));
  SPRINT(ui, 3, 13, FieldList(run));
  SPRINT(ui, 6, 13, AMPM(TIME(*ui.clock)));
  SPRINT(ui, 9, 54, FormatNumber(static_cast<double>(run.nbr_recs), 10, 0));
  SPRINT(ui, 11, 69, LEADCHAR(FormatNumber(static_cast<double>(run.plan.tot_chks), 6, 0), "0"));
  const OptionSet& o = run.opt;
  SPRINT(ui, 10, 13, Mark(o.OPRINT_RPT));
  SPRINT(ui, 10, 33, Mark(o.OIGN_SPACE));
  SPRINT(ui, 11, 13, Mark(o.OPRN_GRPHI));
  SPRINT(ui, 11, 33, Mark(o.OIGN_CASE));
  SPRINT(ui, 12, 13, Mark(o.ORPT_2_FIL));
  if (o.ORPT_2_FIL) {
    std::string name = TRIM(o.ORPT_FNAME);
    SPRINT(ui, 13, 13, ALLTRIM(N_FNAME(name) + N_FEXT(name)));
  } else {
    SPRINT(ui, 13, 13, "N/A");
  }
  SPRINT(ui, 14, 13, o.OMARK_EXAC ? "EXACT" : "N/A");
}

void StatRefresh(App& app, CheckRun& run) {
  Ui& ui = *app.ui;
  ProgressState& st = State(run);
  Attrs(ui, run, st);
  char buf[16];

  // Elapsed time: the time of day is looked up only when the clock moved.
  const int64_t now_ms = ui.clock->NowMs();
  if (now_ms != st.elapsed_ms || st.stime != run.stime) {
    st.elapsed_ms = now_ms;
    std::string text = ELAPTIME(run.stime, TIME(*ui.clock));
    if (text != st.elapsed || st.stime != run.stime) {
      st.elapsed = text;
      st.stime = run.stime;
      Put(ui, 8, 13, text.data(), static_cast<int>(text.size()), st.txt);
    }
  }

  if (run.numdone != st.numdone) {
    st.numdone = run.numdone;
    Whole(run.numdone, 10, false, st.scratch, buf);
    Put(ui, 10, 54, buf, 10, st.txt);
  }
  const int64_t remaining = run.nbr_recs - run.numdone;
  if (remaining != st.remaining) {
    st.remaining = remaining;
    Whole(remaining, 10, false, st.scratch, buf);
    Put(ui, 11, 54, buf, 10, st.txt);
  }

  // The three counts, their total, and each as a percentage of all records.
  const int64_t counts[4] = {run.counts.exact, run.counts.probable, run.counts.possible,
                             run.counts.exact + run.counts.probable + run.counts.possible};
  const bool base_changed = run.nbr_recs != st.nbr_recs;
  st.nbr_recs = run.nbr_recs;
  for (int i = 0; i < 4; ++i) {
    if (counts[i] == st.counts[i] && !base_changed) continue;
    st.counts[i] = counts[i];
    const int row = i < 3 ? 15 + i : 19;
    const uint8_t attr = i < 3 ? st.txt : st.total;
    Whole(counts[i], 9, false, st.scratch, buf);
    Put(ui, row, 55, buf, 9, attr);
    // A table without records has no share to show; 0 keeps the column
    // readable instead of dividing by nothing.
    const double share = run.nbr_recs > 0 ? static_cast<double>(counts[i]) * 100.0 /
                                                static_cast<double>(run.nbr_recs)
                                          : 0.0;
    FormatNumber(share, 9, 3, &st.scratch);
    Put(ui, row, 67, st.scratch.data(), static_cast<int>(st.scratch.size()), attr);
  }

  // Progress bar: PCT = INT(NUMDONE * 100 / NBR_RECS / 2 + 1).
  double bar = run.nbr_recs > 0 ? std::trunc(static_cast<double>(run.numdone) * 100.0 /
                                                 static_cast<double>(run.nbr_recs) / 2.0 +
                                             1.0)
                                : 1.0;
  // The refresh runs while NUMDONE < NBR_RECS; a value outside that range
  // still never draws past the screen's edge.
  if (!(bar >= -1e9 && bar <= 1e9)) bar = 1.0;
  run.pct = static_cast<int>(bar);
  if (run.pct > 1 && run.pct != st.pct) {
    st.pct = run.pct;
    for (int c = 0; c < run.pct && 15 + c < Screen::kCols; ++c)
      ui.screen->Put(23, 15 + c, kBarChar, st.pct1);
    if (15 + run.pct < Screen::kCols) ui.screen->Put(23, 15 + run.pct, kBarEnd, st.pct2);
  }
}

void StatPairNumbers(App& app, CheckRun& run) {
  Ui& ui = *app.ui;
  ProgressState& st = State(run);
  Attrs(ui, run, st);
  const bool form_changed = run.hexrec != st.hexrec;
  st.hexrec = run.hexrec;
  char buf[16];
  struct Slot {
    int64_t value;
    int64_t* shown;
    int row;
  };
  for (const Slot& s : {Slot{run.origrec, &st.origrec, 5}, Slot{run.duperec, &st.duperec, 7}}) {
    if (s.value == *s.shown && !form_changed) continue;
    *s.shown = s.value;
    if (run.hexrec) {
      Hex(s.value, buf);
      Put(ui, s.row, 54, buf, 9, st.txt);
    } else {
      Whole(s.value, 10, true, st.scratch, buf);
      Put(ui, s.row, 54, buf, 10, st.txt);
    }
  }
}

void StatPairHits(App& app, CheckRun& run) {
  Ui& ui = *app.ui;
  ProgressState& st = State(run);
  Attrs(ui, run, st);
  if (run.num_hits == st.num_hits) return;
  st.num_hits = run.num_hits;
  char buf[8];
  Whole(run.num_hits, 6, true, st.scratch, buf);
  Put(ui, 5, 69, buf, 6, st.txt);
}

void StatFilterState(App& app, CheckRun& run, bool filtering) {
  Ui& ui = *app.ui;
  ProgressState& st = State(run);
  Attrs(ui, run, st);
  Put(ui, 14, 27, filtering ? "Filtering" : "Checking ", 9, st.total);
}

bool CHKABORT(App& app, CheckRun& run) {
  Ui& ui = *app.ui;
  if (NEXTKEY(ui) == 0) return false;
  const int k = ui.keyboard->InkeyNow();
  if (k == key::kF10) {
    CHG_STAT(app, run);
    return false;
  }
  if (k != key::kEsc || !ABORT(app)) return false;

  CLOCK(ui, "off");
  OptionSet& o = run.opt;
  if (o.ORPT_2_FIL) {
    const std::string name = TRIM(o.ORPT_FNAME);
    if (MESSYN(app, "You created " + name, "Delete", "Save")) {
      o.ORPT_2_FIL = false;
      int& handle = app.session.rpt_handle;
      if (handle != 0) {
        app.files->FCLOSE(handle);
        handle = 0;
        if (!app.files->FERASE(name)) {
          MSG(app, {"The report file " + name + " could not be erased",
                    "(DOS error " + std::to_string(app.files->FERROR()) + ").",
                    "It holds the report so far."});
        }
      }
    }
  }
  if (o.OPRINT_STA || o.OPRINT_RPT) {
    if (MESSYN(app, "You chose to print a report and/or statistics", "Abort", "Print")) {
      o.OPRINT_STA = false;
      o.OPRINT_RPT = false;
    }
  }
  return true;
}

void CHG_STAT(App& app, CheckRun& run) {
  Ui& ui = *app.ui;
  if (run.opt.OSHOW_STAT) {
    run.opt.OSHOW_STAT = false;
    Forget(run);
    CLOCK(ui, "off");
    RESTSCREEN(ui, 0, 0, 24, 79, MiscField(app, "BEG_SCRN"));
    SimpleBox(app, run);
  } else {
    run.opt.OSHOW_STAT = true;
    SHOW_STAT(app, run);
  }
}

bool EOC(App& app, CheckRun& run) {
  if (!run.opt.OSHOW_STAT) return false;
  Ui& ui = *app.ui;
  // A check of several passes adds a line per pass, the merged figures
  // and, when it stopped early, that nothing was marked: the box grows up.
  const int passes = run.passes.size() > 1 ? static_cast<int>(run.passes.size()) : 0;
  // The line of pairs decided already keeps row 13 for itself.
  const int extra =
      passes > 0 ? passes + 2 + (run.marks_withheld ? 1 : 0) + (run.decisions_known ? 1 : 0) : 0;
  const int top = 9 - extra;
  const std::string saved = SAVESCREEN(ui, top, 20, 19, 61);
  BOX(ui, top, 20, 18, 60, kFrameDouble, app.session.active_box, kShadowLowerRight, kShadowAttr);
  SPRINT(ui, top + 2, 30, "Finished processing.");
  // Inside the frame: columns 21 to 59.
  const std::string name = FitWidth(app.areas != nullptr ? N_DBF(app) : std::string(), 37);
  SPRINT(ui, top + 3, static_cast<int>(std::trunc(40 - static_cast<double>(name.size()) / 2)),
         name);
  if (passes > 0) {
    int row = top + 5;
    for (int p = 0; p < passes; ++p) {
      const DupeCounters& c = run.passes[static_cast<size_t>(p)].counts;
      SPRINT(ui, row++, 23,
             FitCut("Pass " + std::to_string(p + 1) + ": " + std::to_string(c.exact) + " exact, " +
                        std::to_string(c.probable) + " prob., " + std::to_string(c.possible) +
                        " poss.",
                    35));
    }
    SPRINT(ui, row++, 23,
           FitCut("Merged: " + std::to_string(run.merged_pairs) + " pairs, " +
                      std::to_string(run.merged_groups) + " groups,",
                  35));
    SPRINT(ui, row++, 23,
           FitCut("        " + std::to_string(run.merged_records) + " records in groups", 35));
    if (run.marks_withheld) SPRINT(ui, row++, 23, "Stopped early: no record marked.");
  }
  SPRINT(ui, 14, 23, "Press V to view statistics screen.");
  SPRINT(ui, 15, 23, "Press P to print statistics screen.");
  SPRINT(ui, 16, 23, "Press any other key to continue.");
  if (run.decisions_known)
    SPRINT(ui, 13, 23,
           FitWidth(std::to_string(run.decided_already) + " pairs were decided already.", 37));
  if (run.review_offered) SPRINT(ui, 17, 23, "Press R to review the pairs.");

  int k = 0;
  for (;;) {
    k = ui.keyboard->Inkey(1.25);
    if (k > 0) break;
    if (k == 0) SOUND(ui, 450, 60, false);
  }

  RESTSCREEN(ui, top, 20, 19, 61, saved);
  if (run.review_offered && (k == 'R' || k == 'r')) {
    run.review_asked = true;
  } else if (k == 'V' || k == 'v') {
    ui.keyboard->Inkey(180);
  } else if ((k == 'P' || k == 'p') && app.printer != nullptr) {
    if (PRN_CHECK(app, [&app] { return PRNSTATUS(*app.printer); }))
      PrintScreen(app, !run.opt.OPRN_GRPHI);
  }
  return true;
}

namespace {

// The keys the check run looks for while the progress box is shown.
const ScreenGuide& ProgressGuide() {
  static const ScreenGuide g{
      "Checking", {{"Esc", "Stop"}, {"F10", "Statistics screen"}}, {}, false};
  return g;
}

const ScreenGuide& IndexingGuide() {
  static const ScreenGuide g{"Indexing", {{"Esc", "Stop"}}, {}, false};
  return g;
}

}  // namespace

void SimpleBox(App& app, CheckRun& run) {
  Ui& ui = *app.ui;
  ui.key_line_covered = false;
  DrawKeyLine(ui, ProgressGuide());
  const Session& s = app.session;
  const std::string& col = s.info_col;
  State(run).box_attr = KitAttr(ui, col);
  BOX(ui, 6, 15, 13, 65, kFrameDouble, s.info_box, 3, 8);
  // A check of several passes names the pass being walked.
  const std::string pass = run.pass_count > 1 ? ", PASS " + std::to_string(run.pass_no) + " OF " +
                                                    std::to_string(run.pass_count)
                                              : std::string();
  SPRINT(ui, 6, 18, "[ CHECKING " + TRIM(run.plan.dbfname) + pass + " ]", col);
  SPRINT(ui, 8, 29, "Processing, please wait.", col);
  SPRINT(ui, 10, 18, " Number done: ", col);
  SPRINT(ui, 11, 18, "Elapsed time: ", col);
  SPRINT(ui, 13, 18, "[ Press [ESC] to stop/[F10] switch screens. ]", col);
}

void SimpleBoxUpdate(App& app, CheckRun& run) {
  Ui& ui = *app.ui;
  ProgressState& st = State(run);
  if (st.box_attr < 0) st.box_attr = KitAttr(ui, app.session.info_col);
  const uint8_t attr = static_cast<uint8_t>(st.box_attr);
  // NUMDONE right-aligned in 8 columns, written straight into the grid.
  char digits[8];
  int64_t n = run.numdone < 0 ? 0 : run.numdone;
  for (int i = 7; i >= 0; --i) {
    digits[i] = (n > 0 || i == 7) ? static_cast<char>('0' + n % 10) : ' ';
    n /= 10;
  }
  if (n > 0) std::fill(std::begin(digits), std::end(digits), '*');
  ui.screen->PutText(10, 32, std::string_view(digits, 8), attr);
  const int64_t now = ui.clock->NowMs();
  if (st.box_checked_ms < 0 || now - st.box_checked_ms >= 250) {
    st.box_elapsed = ELAPTIME(run.stime, TIME(*ui.clock));
    st.box_checked_ms = now;
  }
  ui.screen->PutText(11, 32, st.box_elapsed, attr);
}

void StatColours(App& app, CheckRun& run) {
  if (app.ui->is_color()) {
    run.pct1col = "BG+/B";
    run.pct2col = "R/B";
    run.txtcol = "W+/B";
  } else {
    run.pct1col = "W+/N";
    run.pct2col = "N/W";
    run.txtcol = "W/N";
  }
}

void ShowProgress(App& app, CheckRun& run) {
  if (!run.opt.OSHOW_STAT)
    SimpleBox(app, run);
  else
    SHOW_STAT(app, run);
}

void InitialisingBox(App& app) {
  Ui& ui = *app.ui;
  const Session& s = app.session;
  BOX(ui, 7, 20, 12, 60, kFrameDouble, s.inst_box, 3, 8);
  SPRINT(ui, 9, 28, "Initalizing Check Section", s.inst_col);
  SPRINT(ui, 10, 33, "Please wait...", s.inst_col);
}

void RestoreMainScreen(App& app) {
  const std::string image = MiscField(app, "BEG_SCRN");
  if (!image.empty()) RESTSCREEN(*app.ui, 0, 0, 24, 79, image);
  app.ui->key_line_covered = false;
}

namespace {

// The divider across the indexing box: "╟", 32 times "─", "╢".
void Divider(Ui& ui, int row, std::string_view color) { BoxRule(ui, row, 22, 55, color); }

}  // namespace

IndexingBox::IndexingBox(App& app, const std::string& dbfname) : app_(app) {
  Ui& ui = *app.ui;
  saved_ = SAVESCREEN(ui, 4, 22, 16, 56);
  const Session& s = app.session;
  const std::string& col = s.info_col;
  BOX(ui, 4, 22, 15, 55, kFrameDouble, s.info_box, 3, 8);
  SPRINT(ui, 5, 28, "*  I N D E X I N G  *", col);
  SPRINT(ui, 5, 28, "*", "*" + col);
  SPRINT(ui, 5, 48, "*", "*" + col);
  Divider(ui, 6, col);
  Divider(ui, 12, col);
  SPRINT(ui, 8, 27, "File Name:", col);
  // The name as stored is blank-padded to its field's width; it is shown
  // within the box, so that the screen outside the saved area stays whole.
  SPRINT(ui, 8, 38, std::string_view(dbfname).substr(0, 55 - 38), col);
  SPRINT(ui, 9, 24, "Time Started:", col);
  SPRINT(ui, 9, 38, AMPM(TIME(*ui.clock)), col);
  SPRINT(ui, 13, 24, "The keyboard has been disabled", col);
  SPRINT(ui, 14, 25, "during the indexing process.", col);
  keys_ = std::make_unique<GuideScope>(ui, IndexingGuide());
}

void IndexingBox::Progress(size_t done, size_t total, bool sorting) {
  if (closed_) return;
  Ui& ui = *app_.ui;
  const std::string& col = app_.session.info_col;
  char line[32];
  std::snprintf(line, sizeof line, "%10zu of %-10zu", done, total);
  SPRINT(ui, 10, 24, "Records:", col);
  SPRINT(ui, 10, 32, std::string_view(line, std::min<size_t>(std::strlen(line), 23)), col);
  SPRINT(ui, 11, 24, sorting ? "Sorting the keys..." : "                   ", col);
  // The sort looks at no key: the box is shown as it stands before it.
  if (sorting && ui.present) ui.present();
}

bool BuildAbort(App& app) {
  Ui& ui = *app.ui;
  if (NEXTKEY(ui) == 0) return false;
  return ui.keyboard->InkeyNow() == key::kEsc && ABORT(app);
}

namespace {

// Where the tenth of total lies: the least done that reaches it.
int64_t TenthAt(int64_t total, int tenth) { return (total * tenth + 9) / 10; }

}  // namespace

PhaseLines::PhaseLines(App& app, std::string phase, int64_t total)
    : app_(app),
      phase_(std::move(phase)),
      total_(std::max<int64_t>(total, 0)),
      next_done_(app.batch_line ? TenthAt(total_, 1) : INT64_MAX) {}

void PhaseLines::Write(int64_t done) {
  if (!app_.batch_line) return;
  while (next_tenth_ <= 10 && done >= TenthAt(total_, next_tenth_)) {
    app_.batch_line(phase_ + " " + std::to_string(next_tenth_ * 10) + "%");
    ++next_tenth_;
  }
  next_done_ = next_tenth_ <= 10 ? TenthAt(total_, next_tenth_) : INT64_MAX;
}

IndexingBox::~IndexingBox() { Close(); }

void IndexingBox::Close() {
  if (closed_) return;
  closed_ = true;
  RESTSCREEN(*app_.ui, 4, 22, 16, 56, saved_);
  keys_.reset();
}

}  // namespace twin
