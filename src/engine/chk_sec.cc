#include "engine/chk_sec.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/shared_layer.h"
#include "config/options.h"
#include "dialogs/messages.h"
#include "dialogs/net_use.h"
#include "dialogs/run_errors.h"
#include "engine/bldntx.h"
#include "engine/history.h"
#include "engine/pairs_out.h"
#include "engine/progress.h"
#include "engine/scoring.h"
#include "options/rpt_name.h"
#include "platform/core/keyboard.h"
#include "platform/db/workarea.h"
#include "platform/expr/expr.h"
#include "platform/expr/workarea_data.h"
#include "platform/fs/printer.h"
#include "platform/ui/kit.h"
#include "platform/ui/timefn.h"
#include "reports/core/listing.h"
#include "reports/listing_out.h"
#include "util/file_fn.h"
#include "util/screen_fn.h"
#include "util/string_fn.h"

namespace twin {
namespace {

constexpr std::string_view kConfigAlias = "CONFIG";
constexpr std::string_view kFieldsAlias = "FLDS_DAT";
constexpr std::string_view kMiscAlias = "MISC_DAT";

// A file name as a question shows it: whole when it fits in width, else
// "..." and its end, so that the question stays on the screen.
std::string ShownName(const std::string& name, size_t width) {
  if (name.size() <= width) return name;
  return "..." + name.substr(name.size() - (width - 3));
}

// Runs f with the work area of that alias current, then selects back.
template <typename F>
void InArea(App& app, std::string_view alias, F&& f) {
  WorkAreas& areas = *app.areas;
  WorkArea* a = areas.AreaOf(alias);
  if (a == nullptr || !a->used()) return;
  const int before = areas.current_number();
  areas.Select(a->number());
  f(*a);
  areas.Select(before);
}

// The option copies and the data file's fields of CONFIG's working record.
void LoadConfig(App& app, CheckRun& run) {
  InArea(app, kConfigAlias, [&](WorkArea& cfg) {
    FIL_OVARS(app, run.opt);
    run.dbfpath = cfg.GetField("DBFPATH").text();
    run.dbfname = cfg.GetField("DBFNAME").text();
    run.tot_chks = static_cast<int64_t>(cfg.GetField("TOT_CHKS").number());
  });
}

// The picked fields and the listed fields, in FLDS_DAT order.
void FillArrays(App& app, CheckRun& run) {
  InArea(app, kFieldsAlias, [&](WorkArea& f) {
    FILETOP(app);
    for (; !f.Eof(); f.Skip(1)) {
      const bool picked = f.GetField("PICKED").logical();
      const bool print = f.GetField("PRINT_FLD").logical();
      if (!picked && !print) continue;
      const std::string name = f.GetField("FIELD_NAME").text();
      if (picked) {
        run.fldname.push_back(name);
        run.chklens.push_back(static_cast<int>(f.GetField("CHK_LEN").number()));
        run.chkstrt.push_back(static_cast<int>(f.GetField("CHK_STRT").number()));
      }
      if (print) {
        run.prnname.push_back(TRIM(name));
        run.prnlen.push_back(static_cast<int>(f.GetField("FIELD_LEN").number()));
      }
    }
  });
}

// The main screen's background from MISC_DAT's BEG_SCRN.
void RestoreMainScreen(App& app) {
  std::string image;
  InArea(app, kMiscAlias, [&](WorkArea& m) { image = m.GetField("BEG_SCRN").text(); });
  if (!image.empty()) RESTSCREEN(*app.ui, 0, 0, 24, 79, image);
}

// The temporary index from its build to the end of the run: closed and its
// file erased on every way out of the run.
class TempIndex {
 public:
  TempIndex(App& app, WorkArea& data) : app_(app), data_(data) {}
  TempIndex(const TempIndex&) = delete;
  TempIndex& operator=(const TempIndex&) = delete;
  ~TempIndex() { Remove(); }
  void Remove() {
    if (data_.used()) (void)data_.CloseIndexes();
    if (app_.files->ISFILE(kCheckIndexName)) app_.files->FERASE(kCheckIndexName);
  }

 private:
  App& app_;
  WorkArea& data_;
};

enum class FilterAnswer { kPassOver, kCompare, kStop };

// The record filter on the current record. A filter that cannot be
// evaluated goes to the error window: Retry evaluates it again, Ignore
// compares the record as if the filter were false, Break and Quit end the
// walk.
FilterAnswer EvalFilter(App& app, CompiledExpr& filter, const WorkArea& data) {
  for (;;) {
    const Value* v = filter.Evaluate();
    if (v != nullptr && v->is_logical()) {
      return v->logical() ? FilterAnswer::kPassOver : FilterAnswer::kCompare;
    }
    RunError e;
    e.subsystem = "EXPR";
    e.operation = "FILTER";
    e.message = "Record filter on record " + std::to_string(data.RecNo()) + ": " +
                (v == nullptr ? filter.error().ToString() : std::string("not a logical value"));
    e.filename = data.path();
    switch (RunErrorWindow(app, e)) {
      case ErrorChoice::kRetry:
        continue;
      case ErrorChoice::kIgnore:
        return FilterAnswer::kCompare;
      default:
        return FilterAnswer::kStop;
    }
  }
}

// Skips to the record that follows `from` in key order. A read error goes
// to the error window: Retry goes to that record again, anything else ends
// the walk (false).
bool SkipNext(App& app, WorkArea& data, uint32_t from) {
  DbStatus s = data.Skip(1);
  while (!s.ok()) {
    if (RunErrorWindow(app, DbRunError(s, "DBF", "READ", data.path())) != ErrorChoice::kRetry) {
      return false;
    }
    const IndexFile* ix = data.Order() > 0 ? data.Index(data.Order() - 1) : nullptr;
    size_t pos = ix ? ix->PositionOf(from) : IndexFile::kNotFound;
    if (ix == nullptr || pos == IndexFile::kNotFound || pos + 1 >= ix->size()) {
      s = data.GoTo(0);  // the end
    } else {
      s = data.GoTo(ix->RecNoAt(pos + 1));
    }
  }
  return true;
}

void Walk(App& app, CheckRun& run, WorkArea& data, CompiledExpr* filter, PairScoring& scoring) {
  const DbfTable& table = *data.table();
  while (!data.Eof() && run.numdone < run.nbr_recs) {
    if (run.opt.OSHOW_STAT) StatRefresh(app, run);
    if (CHKABORT(app, run)) break;
    if (run.fltset && filter != nullptr) {
      FilterAnswer a = EvalFilter(app, *filter, data);
      if (a == FilterAnswer::kStop) break;
      if (a == FilterAnswer::kPassOver) {
        ++run.numdone;
        if (!run.opt.OSHOW_STAT)
          SimpleBoxUpdate(app, run);
        else
          StatFilterState(app, run, true);
        if (!SkipNext(app, data, data.RecNo())) break;
        continue;
      }
      StatFilterState(app, run, false);
    }
    run.origrec = data.RecNo();
    if (scoring.orig_recno() != run.origrec) scoring.CutOrig(table, data.RecNo());
    if (!SkipNext(app, data, data.RecNo())) break;
    if (data.Eof()) break;
    run.duperec = data.RecNo();
    if (run.opt.OSHOW_STAT) StatPairNumbers(app, run);
    scoring.CutDupe(table, data.RecNo());
    if (!ScorePair(app, run, scoring)) break;
    ++run.numdone;
    if (data.RecNo() != run.duperec) data.GoTo(static_cast<uint32_t>(run.duperec));
    if (!run.opt.OSHOW_STAT)
      SimpleBoxUpdate(app, run);
    else
      StatPairHits(app, run);
    if (static_cast<double>(run.num_hits) >= run.opt.OPOSS_LO && !DUPE_LVL(app, run)) break;
    run.num_hits = 0;
    scoring.Advance();
    // The listing visits both records of the pair; the next pass starts on
    // the second.
    if (data.RecNo() != run.duperec) data.GoTo(static_cast<uint32_t>(run.duperec));
  }
}

// Makes the data table stand on record recno (for the filter, the listing
// or the deletion mark). A read error goes to the error window: Retry reads
// again, anything else ends the walk (false).
bool StandOn(App& app, WorkArea& data, uint32_t recno) {
  for (;;) {
    DbStatus s = data.GoTo(recno);
    if (s.ok() && data.RecNo() == recno) return true;
    if (s.ok())
      s = DbStatus::Error(DbCode::kIoError, "Record " + std::to_string(recno) + " cannot be read");
    if (RunErrorWindow(app, DbRunError(s, "DBF", "READ", data.path())) != ErrorChoice::kRetry) {
      return false;
    }
  }
}

// How many pairs ahead the walk asks for a row.
constexpr size_t kRowsAhead = 8;

// The walk over the index with the compared parts cut while it was built:
// the same passes as Walk, in the same order, reading a record only when
// it is needed.
void WalkRows(App& app, CheckRun& run, WorkArea& data, const IndexFile& ix, CompiledExpr* filter,
              const PartRows& rows) {
  const size_t size = ix.size();
  size_t pos = 0;
  while (pos < size && run.numdone < run.nbr_recs) {
    if (run.opt.OSHOW_STAT) StatRefresh(app, run);
    if (CHKABORT(app, run)) break;
    if (run.fltset && filter != nullptr) {
      if (!StandOn(app, data, ix.RecNoAt(pos))) break;
      FilterAnswer a = EvalFilter(app, *filter, data);
      if (a == FilterAnswer::kStop) break;
      if (a == FilterAnswer::kPassOver) {
        ++run.numdone;
        if (!run.opt.OSHOW_STAT)
          SimpleBoxUpdate(app, run);
        else
          StatFilterState(app, run, true);
        ++pos;
        continue;
      }
      StatFilterState(app, run, false);
    }
    run.origrec = ix.RecNoAt(pos);
    if (++pos >= size) break;
    run.duperec = ix.RecNoAt(pos);
    // The rows lie in record order and the walk goes in key order: ask for
    // a row some pairs ahead, so that it is in the cache when its pair
    // comes.
    if (pos + kRowsAhead < size) {
      __builtin_prefetch(rows.Row(ix.RecNoAt(pos + kRowsAhead) - 1).data());
    }
    if (run.opt.OSHOW_STAT) StatPairNumbers(app, run);
    PairScore score =
        rows.Score(static_cast<size_t>(run.origrec - 1), static_cast<size_t>(run.duperec - 1));
    run.num_hits += score.hits;
    if (!score.ok()) {
      run.thits = score.error;
      MSG(app, {CompareErrorMessage(score.error)});
      break;
    }
    ++run.numdone;
    if (!run.opt.OSHOW_STAT)
      SimpleBoxUpdate(app, run);
    else
      StatPairHits(app, run);
    if (static_cast<double>(run.num_hits) >= run.opt.OPOSS_LO) {
      if (!StandOn(app, data, static_cast<uint32_t>(run.duperec))) break;
      if (!DUPE_LVL(app, run)) break;
    }
    run.num_hits = 0;
  }
}

// The rows fit this run: one per record, cut by the design the walk uses.
bool RowsFit(const CheckRun& run, const WorkArea& data) {
  if (!run.rows || run.rows->rows() != data.LastRec()) return false;
  std::vector<CheckDesign> design = CheckDesignOf(run.chkstrt, run.chklens);
  int64_t total = 0;
  for (const CheckDesign& d : design) total += d.chk_len;
  return total == run.rows->total_checks();
}

}  // namespace

bool MAKE_HEADE(App& app, CheckRun& run) {
  HeaderInput in;
  in.page_width = static_cast<int>(run.opt.OPAGE_WIDT);
  in.graphic = run.opt.OPRN_GRPHI;
  in.dbfpath = run.dbfpath;
  in.dbfname = run.dbfname;
  in.picked_names = run.fldname;
  for (size_t i = 0; i < run.prnname.size(); ++i) {
    in.columns.push_back(ReportColumn{run.prnname[i], run.prnlen[i]});
  }
  in.today = DATE(*app.ui->clock);
  in.time = TIME(*app.ui->clock);
  run.header = MakeHeaderLines(in);
  InArea(app, kConfigAlias, [&](WorkArea& cfg) {
    static constexpr const char* kNames[6] = {"HEADER1", "HEADER2", "HEADER3",
                                              "HEADER4", "HEADER5", "HEADER6"};
    for (int i = 0; i < 6; ++i) cfg.PutField(kNames[i], Value::Text(run.header[i]));
    N_REREAD(app);
  });
  return true;
}

void OpenReportFile(App& app, CheckRun& run) {
  Session& s = app.session;
  if (!run.opt.ORPT_2_FIL || s.rpt_handle != 0) return;
  FileFns& files = *app.files;
  const std::string name = TRIM(run.opt.ORPT_FNAME);
  // FCREATE empties an existing file, so that it holds only the new report.
  int handle = files.FCREATE(name, 0);
  s.rpt_handle = handle > 0 ? handle : 0;
  if (files.FERROR() == 0 && handle > 0) return;
  s.rpt_handle = 0;
  if (MESSYN(app, "Error: writing to " + ShownName(name, 29) + ". Abort writing report?", "Yes",
             "No")) {
    run.opt.ORPT_2_FIL = false;
  } else {
    run.opt.ORPT_2_FIL = RPT_NAME(app, run.opt.ORPT_FNAME);
  }
}

void SimpleBox(App& app, CheckRun& run) {
  Ui& ui = *app.ui;
  const Session& s = app.session;
  const std::string& col = s.info_col;
  run.box_attr = KitAttr(ui, col);
  BOX(ui, 6, 15, 13, 65, kFrameDouble, s.info_box, 3, 8);
  SPRINT(ui, 6, 18, "[ CHECKING " + TRIM(run.dbfname) + " ]", col);
  SPRINT(ui, 8, 29, "Processing, please wait.", col);
  SPRINT(ui, 10, 18, " Number done: ", col);
  SPRINT(ui, 11, 18, "Elapsed time: ", col);
  SPRINT(ui, 13, 18, "[ Press [ESC] to stop/[F10] switch screens. ]", col);
}

void SimpleBoxUpdate(App& app, CheckRun& run) {
  Ui& ui = *app.ui;
  if (run.box_attr < 0) run.box_attr = KitAttr(ui, app.session.info_col);
  const uint8_t attr = static_cast<uint8_t>(run.box_attr);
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
  if (run.box_checked_ms < 0 || now - run.box_checked_ms >= 250) {
    run.box_elapsed = ELAPTIME(run.stime, TIME(*ui.clock));
    run.box_checked_ms = now;
  }
  ui.screen->PutText(11, 32, run.box_elapsed, attr);
}

void CHK_SEC(App& app) { RunCheck(app, CheckSettings{}); }

void RunCheck(App& app, const CheckSettings& settings) {
  H_PACK();
  Session& s = app.session;
  WorkAreas& areas = *app.areas;
  WorkArea* data = areas.Area(kCheckDataArea);
  if (s.g_level != 5 || data == nullptr || !data->used()) return;
  areas.Select(kCheckDataArea);
  Ui& ui = *app.ui;

  BOX(ui, 7, 20, 12, 60, kFrameDouble, s.inst_box, 3, 8);
  SPRINT(ui, 9, 28, "Initalizing Check Section", s.inst_col);
  SPRINT(ui, 10, 33, "Please wait...", s.inst_col);

  CheckRun run;
  LoadConfig(app, run);
  TempIndex index(app, *data);
  if (!BLDNTX(app, run, KeyMethod::kDirect, settings.cut_rows)) {
    MSG(app, {"Problem with creating index..."});
    RestoreMainScreen(app);
    return;
  }
  if (ISCOMMIT()) areas.FlushAll();
  H_PACK();

  // The record filter: a logical expression over the data table's fields,
  // from outside the program, so it may only read.
  WorkAreaData filter_data(app.areas);
  ExprEnv filter_env;
  filter_env.data = &filter_data;
  filter_env.functions = app.functions;
  filter_env.clock = ui.clock;
  filter_env.reading_only = true;
  std::unique_ptr<CompiledExpr> filter;
  run.fltexpr = app.files->GETE("TWNFLT");
  if (!run.fltexpr.empty()) {
    run.fltset = ExprType(run.fltexpr, filter_env) == "L";
    if (run.fltset) {
      ExprError error;
      filter = CompiledExpr::Compile(run.fltexpr, filter_env, &error);
      run.fltset = filter != nullptr;
    }
    if (!run.fltset) {
      // The text is shown within the message box, which the screen holds
      // only up to this width.
      constexpr size_t kShown = 70;
      const std::string shown =
          run.fltexpr.size() <= kShown ? run.fltexpr : run.fltexpr.substr(0, kShown - 3) + "...";
      MSG(app, {"Invalid expression: ", shown, "TWIN will not use filter during check.",
                "Press [ESC] to cancel check right now."});
      if (app.keyboard().LastKey() == key::kEsc) {
        index.Remove();
        RestoreMainScreen(app);
        return;
      }
    }
  }

  run.nbr_recs = data->LastRec();
  run.hexrec = HexRecordNumbers(run.nbr_recs);
  if (ui.is_color()) {
    run.pct1col = "BG+/B";
    run.pct2col = "R/B";
    run.txtcol = "W+/B";
  } else {
    run.pct1col = "W+/N";
    run.pct2col = "N/W";
    run.txtcol = "W/N";
  }
  FillArrays(app, run);
  MAKE_HEADE(app, run);
  if (!StartPairs(app, run)) {
    index.Remove();
    RestoreMainScreen(app);
    return;
  }

  if (run.opt.OPRINT_RPT || run.opt.ORPT_2_FIL) {
    OpenReportFile(app, run);
    if (!OUT_HEADER(app, run)) {
      index.Remove();
      RestoreMainScreen(app);
      return;
    }
  }
  LOGHISTORY(app, run, 2);
  if (!run.opt.OSHOW_STAT)
    SimpleBox(app, run);
  else
    SHOW_STAT(app, run);
  run.stime = TIME(*ui.clock);
  H_PACK();

  PairScoring scoring;
  std::string missing;
  const IndexFile* ix = data->Order() > 0 ? data->Index(data->Order() - 1) : nullptr;
  if (ix != nullptr && RowsFit(run, *data)) {
    WalkRows(app, run, *data, *ix, filter.get(), *run.rows);
  } else if (scoring.Bind(run, *data->table(), &missing)) {
    Walk(app, run, *data, filter.get(), scoring);
  } else {
    MSG(app, {"Field " + missing + " is not in the data table."});
  }

  EndPairs(app, run);
  LOGHISTORY(app, run, 3);
  if (run.opt.OPRINT_RPT || run.opt.ORPT_2_FIL) {
    OUT_FOOTER(app, run);
    if (run.opt.ORPT_2_FIL && run.report_write_failed) {
      MSG(app, {"Error: writing to " + ShownName(TRIM(run.opt.ORPT_FNAME), 50) + ".",
                "The report file is incomplete."});
    }
    if (run.opt.OPRINT_RPT) app.printer->Eject();
  }
  if (run.opt.OPRINT_STA) {
    STATPRN(app, run);
    app.printer->Eject();
  }
  if (run.opt.OSHOW_STAT) CLOCK(ui, "off");
  index.Remove();
  areas.Select(kCheckDataArea);
  EOC(app, run);
  RestoreMainScreen(app);
}

}  // namespace twin
