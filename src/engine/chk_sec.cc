#include "engine/chk_sec.h"

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include "app/shared_layer.h"
#include "config/passes_in_use.h"
#include "dialogs/messages.h"
#include "dialogs/net_use.h"
#include "dialogs/output_guard.h"
#include "dialogs/run_errors.h"
#include "engine/bldntx.h"
#include "engine/check_run.h"
#include "engine/core/sorted_runs.h"
#include "engine/history.h"
#include "engine/pairs_out.h"
#include "engine/passes_run.h"
#include "engine/progress.h"
#include "engine/record_data.h"
#include "engine/run_keeper.h"
#include "engine/walk.h"
#include "platform/core/codepage.h"
#include "platform/core/keyboard.h"
#include "platform/core/resources.h"
#include "platform/db/workarea.h"
#include "platform/expr/expr.h"
#include "platform/fs/dos_kit.h"
#include "platform/fs/dospath.h"
#include "platform/fs/printer.h"
#include "platform/ui/kit.h"
#include "platform/ui/timefn.h"
#include "reports/core/listing.h"
#include "reports/listing_out.h"
#include "reports/report_printer.h"
#include "reports/statprn.h"
#include "util/file_fn.h"
#include "util/string_fn.h"

namespace twin {
namespace {

// The line under "Problem with creating index..." that says why the build
// failed: the file's name and the host's reason, as the failure's message
// ends ("Cannot write the work file PATH: no space left on the disk"). ""
// when the failure was not the host's.
std::string BuildFailureLine(App& app, const Status& failure, const DbfTable& table) {
  const std::string& m = failure.message();
  std::string reason;
  if (failure.code() == StatusCode::kLocked) {
    reason = "held by another process";
  } else if (failure.code() == StatusCode::kIoError || failure.code() == StatusCode::kReadOnly) {
    reason = StatusReason(failure);
  }
  if (reason.empty()) return "";
  const std::string ntx = app.fs->HostPath(kCheckIndexName);
  std::string file;
  if (!ntx.empty() && m.find(ntx) != std::string::npos) file = std::string(kCheckIndexName);
  if (file.empty() && m.find(table.path()) != std::string::npos) {
    const size_t slash = table.path().find_last_of('/');
    file = DosNameOfHost(table.path().substr(slash + 1));
  }
  return file.empty() ? reason : file + ": " + reason;
}

// Tells why the index of a pass could not be built: "Problem with creating
// index..." (of pass 1 or a run of one pass; later passes are named) and
// the line that says why.
void TellBuildFailure(App& app, const Status& failure, const DbfTable& table, int pass_no) {
  std::vector<std::string> lines = {
      pass_no > 1 ? "Problem with creating the index of pass " + std::to_string(pass_no) + "..."
                  : "Problem with creating index..."};
  const std::string why = BuildFailureLine(app, failure, table);
  if (!why.empty()) lines.push_back(why);
  MSG(app, lines);
}

// The end of a walk (of the last walk, with several passes): the date that
// tells of the marks, once they are set; the kept pairs; the pairs file's
// last group. False when the pairs file is not whole.
bool EndOfWalkOutputs(App& app, const CheckSettings& settings, CheckRun& run, WorkArea* data,
                      bool marked, PairsOut& pairs) {
  if (marked) {
    IgnoreResult(RetryTableStep(app, "WRITE", data->path(), [&] { return data->Flush(); }),
                 "the marks are set in any case; the error window told of the date not written");
  }
  if (settings.keeper != nullptr) settings.keeper->End(app, run);
  switch (pairs.Finish()) {
    case PairsOut::End::kWhole:
      return true;
    case PairsOut::End::kQuit:
      QuitAfterRun(app);
      return false;
    case PairsOut::End::kShort:
      return false;
  }
  return false;
}

// The temporary index from its build to the end of the run: its file is
// erased on every way out of the run.
class TempIndex {
 public:
  explicit TempIndex(App& app) : app_(app) {}
  TempIndex(const TempIndex&) = delete;
  TempIndex& operator=(const TempIndex&) = delete;
  ~TempIndex() { Remove(); }
  void Remove() {
    if (app_.files->ISFILE(kCheckIndexName)) app_.files->FERASE(kCheckIndexName);
  }

 private:
  App& app_;
};

// The record filter: a logical expression over the data table's fields
// from the environment variable TWNFLT, from outside the program, so it may
// only read. It is compiled before the pass, showing nothing, so that the
// pass keeps the fields it reads; it is judged (TYPE) after the index is
// built, on the first record in key order.
class RecordFilter {
 public:
  explicit RecordFilter(App& app) : data_(app.areas, kCheckDataArea) {
    env_.data = &data_;
    env_.functions = app.functions;
    env_.clock = app.ui->clock;
    env_.reading_only = true;
    text_ = app.files->GETE("TWNFLT");
    // A setting of blanks only is no filter, as an empty one is.
    if (text_.find_first_not_of(" \t\r\n") == std::string::npos) text_.clear();
    if (!text_.empty()) {
      IgnoreError(CompiledExpr::Compile(text_, env_, &compiled_),
                  "a filter that does not compile is reported by Judge as invalid");
    }
  }
  // The data table's fields the filter reads.
  std::vector<int> fields() const { return data_.data_fields(); }

  // FLTSET: the filter is a valid logical expression on the first record in
  // key order. When it is set but not valid, says so; false when the user
  // then ends the run with Esc.
  bool Judge(App& app, CheckOrder& order, const DbfTable& table) {
    if (text_.empty()) return true;
    Bind(order);
    CheckRows& rows = order.rows();
    uint32_t first = 0;
    size_t row = 0;
    // A work file that cannot be read is told by the walk, which reads
    // the first position again; the filter is judged on a blank record.
    if (order.size() == 0 || !order.At(0, &first, &row).ok()) {
      blank_.assign(static_cast<size_t>(table.record_length()), ' ');
      data_.StandOnBytes(0, blank_);
    } else {
      data_.StandOnRow(first, row, rows.Deleted(row));
    }
    set_ = compiled_ != nullptr && ExprType(text_, env_) == "L";
    if (set_) return true;
    // The text is shown within the message box, which the screen holds
    // only up to this width.
    constexpr size_t kShown = 70;
    const std::string shown = text_.size() <= kShown ? text_ : text_.substr(0, kShown - 3) + "...";
    MSG(app, {"Invalid expression: ", shown, "TWIN will not use filter during check.",
              "Press [ESC] to cancel check right now."});
    return app.keyboard().LastKey() != key::kEsc;
  }
  void set_design(const PassDesign* design) { design_ = design; }
  // The filter reads the records of this order from now on (a later pass
  // of a check of several passes).
  void Bind(CheckOrder& order) {
    CheckRows& rows = order.rows();
    data_.SetKept([&rows, this](size_t row, int field, std::string_view* bytes) {
      const int k = design_ != nullptr ? design_->KeptIndexOf(field) : -1;
      if (k < 0) return false;
      *bytes = rows.Kept(row, static_cast<size_t>(k));
      return true;
    });
  }

  CompiledExpr* in_force() { return set_ ? compiled_.get() : nullptr; }
  RecordData* data() { return &data_; }

 private:
  RecordData data_;
  ExprEnv env_;
  std::string text_;  // FLTEXPR
  std::unique_ptr<CompiledExpr> compiled_;
  bool set_ = false;  // FLTSET
  const PassDesign* design_ = nullptr;
  std::string blank_;
};

// BLDNTX under the indexing box, which shows how far the pass has come;
// between its waves the keyboard is looked at as the walk does, so that Esc
// asks whether to stop. The history's first stage once the index stands.
// The memory and threads the run's build may take.
Resources RunResources(App& app, const CheckSettings& settings) {
  Resources resources = CheckResources(*app.host);
  if (settings.memory_budget > 0) resources.memory = static_cast<int64_t>(settings.memory_budget);
  if (settings.threads > 0) resources.threads = std::min(resources.threads, settings.threads);
  return resources;
}

BuildEnd BuildIndex(App& app, CheckRun& run, const PassDesign& design, BuiltIndex* built,
                    const CheckSettings& settings) {
  if (!run.plan.key.ok) return BuildEnd::kFailed;
  IndexingBox box(app, run.plan.dbfname);
  std::unique_ptr<PhaseLines> lines;
  const Resources resources = RunResources(app, settings);
  auto progress = [&](size_t done, size_t total, bool sorting) {
    box.Progress(done, total, sorting);
    if (!lines) lines = std::make_unique<PhaseLines>(app, "indexing", static_cast<int64_t>(total));
    lines->At(static_cast<int64_t>(done));
    if (done < total && BuildAbort(app)) return false;
    return true;
  };
  const BuildEnd end =
      BLDNTX(app, kCheckDataArea, run.plan, design, resources, progress, built,
             settings.keys_by_expression ? KeyMethod::kExpression : KeyMethod::kDirect);
  run.ntxtimer = built->ntxtimer;
  if (end == BuildEnd::kBuilt && lines) lines->Finish();
  if (end == BuildEnd::kBuilt) LOGHISTORY(app, run, HistoryStage::kIndexBuilt);
  box.Close();
  if (end == BuildEnd::kBuilt && app.areas->NetErr()) return BuildEnd::kFailed;
  return end;
}

// BuildIndex for the passes of a check of several passes from one read of
// the table (BuildPassesOnce): one indexing box, then stage 1 of every
// pass's history, pass 1 first.
BuildEnd BuildPassIndexes(App& app, std::vector<CheckRun>& runs,
                          const std::vector<PassBuild>& passes, std::vector<BuiltIndex>* built,
                          const CheckSettings& settings) {
  IndexingBox box(app, runs.front().plan.dbfname);
  std::unique_ptr<PhaseLines> lines;
  auto progress = [&](size_t done, size_t total, bool sorting) {
    box.Progress(done, total, sorting);
    if (!lines) lines = std::make_unique<PhaseLines>(app, "indexing", static_cast<int64_t>(total));
    lines->At(static_cast<int64_t>(done));
    if (done < total && BuildAbort(app)) return false;
    return true;
  };
  const BuildEnd end =
      BuildPassesOnce(app, kCheckDataArea, passes, RunResources(app, settings), progress, built,
                      settings.keys_by_expression ? KeyMethod::kExpression : KeyMethod::kDirect);
  for (size_t i = 0; i < runs.size() && i < built->size(); ++i)
    runs[i].ntxtimer = (*built)[i].ntxtimer;
  if (end == BuildEnd::kBuilt && lines) lines->Finish();
  if (end == BuildEnd::kBuilt) {
    for (CheckRun& r : runs) LOGHISTORY(app, r, HistoryStage::kIndexBuilt);
  }
  box.Close();
  if (end == BuildEnd::kBuilt && app.areas->NetErr()) return BuildEnd::kFailed;
  return end;
}

// The listing of the run on the data table; the report file in UTF-8
// when the session asks for it, with the table's text read in the code
// page its language driver names, as the pairs file reads it.
ListingDescription ListingOf(const App& app, const CheckRun& run, const DbfTable& table) {
  ListingDescription d;
  if (app.report_utf8) d.file_utf8 = &CodePageOfDriver(table.language_driver());
  d.page_width = run.opt.OPAGE_WIDT;
  d.graphic = run.opt.OPRN_GRPHI;
  d.hex_recnos = run.hexrec;
  d.columns = run.plan.listed;
  d.header = run.header;
  return d;
}

StatisticsFigures FiguresOf(const CheckRun& run) {
  StatisticsFigures f;
  f.graphic = run.opt.OPRN_GRPHI;
  f.marked = run.opt.OMARK_EXAC;
  f.dbfpath = run.plan.dbfpath;
  f.dbfname = run.plan.dbfname;
  for (const PickedField& p : run.plan.picked) {
    f.fields.push_back(p.name);
    f.checks.push_back(p.chk_len);
  }
  f.tot_chks = run.plan.tot_chks;
  f.nbr_recs = run.nbr_recs;
  f.numdone = run.numdone;
  f.exact = run.counts.exact;
  f.probable = run.counts.probable;
  f.possible = run.counts.possible;
  if (run.passes.size() > 1) {
    for (const CheckRun::PassSummary& p : run.passes) {
      f.passes.push_back(
          {p.tot_chks, p.numdone, p.counts.exact, p.counts.probable, p.counts.possible});
    }
    f.merged_pairs = run.merged_pairs;
    f.merged_groups = run.merged_groups;
    f.merged_records = run.merged_records;
    f.marked_records = run.marked_records;
  }
  if (run.decisions_known) f.decided = run.decided_already;
  return f;
}

// The listing footer, the report file's state and the statistics report.
// False when the report file is incomplete or the statistics report to be
// printed was given up.
bool EndReports(App& app, CheckRun& run, RunListing* listing) {
  bool whole = true;
  if (listing != nullptr && (run.opt.OPRINT_RPT || run.opt.ORPT_2_FIL)) {
    OUT_FOOTER(*listing, run.opt, CountsOf(run));
    if (run.opt.ORPT_2_FIL && listing->write_failed()) {
      whole = false;
      MSG(app, {"Error: writing to " + FitEnd(TRIM(run.opt.ORPT_FNAME), 50) + ".",
                "The report file is incomplete."});
    }
    if (run.opt.OPRINT_RPT) ReportPrinterEject(app);
  }
  if (run.opt.OPRINT_STA) {
    if (!STATPRN(app, FiguresOf(run))) whole = false;
    ReportPrinterEject(app);
  }
  return whole;
}

// A walk that stopped marking says why at the end of the run.
void TellMarkStop(App& app, const CheckRun& run) {
  const MarkStop& stop = run.mark_stop;
  if (!stop.stopped()) return;
  const std::string name = FitEnd(TRIM(run.plan.dbfname), 36);
  MSG(app, {stop.changed ? name + " changed while it was checked."
                         : "A deletion mark could not be set in " + name + ".",
            FitEnd(stop.why, 75), "The check stopped there; no more records were marked."});
}

// The figures of a check of several passes: each pass's counts and the
// merged set's.
struct PassesEnd {
  std::vector<PassFigures> passes;
  MergedFigures merged;
  bool walked_all = false;
};

CheckOutcome CheckPasses(App& app, const CheckSettings& settings, CheckRun& run,
                         RecordFilter& filter, const PassDesign& design, PairsOut& pairs,
                         WorkArea* data);

}  // namespace

void MAKE_HEADE(App& app, CheckRun& run) {
  HeaderInput in;
  in.page_width = run.opt.OPAGE_WIDT;
  in.graphic = run.opt.OPRN_GRPHI;
  in.dbfpath = run.plan.dbfpath;
  in.dbfname = run.plan.dbfname;
  for (const PickedField& p : run.plan.picked) in.picked_names.push_back(p.name);
  in.columns = run.plan.listed;
  in.today = DATE(*app.ui->clock);
  in.time = TIME(*app.ui->clock);
  run.header = MakeHeaderLines(in);
  static constexpr const char* kNames[6] = {"HEADER1", "HEADER2", "HEADER3",
                                            "HEADER4", "HEADER5", "HEADER6"};
  app.areas->InArea("CONFIG", [&](WorkArea& cfg) {
    // The stored lines are only the next run's default; this run prints its own.
    Status st;
    for (int i = 0; i < 6; ++i) st.Update(cfg.PutField(kNames[i], Value::Text(run.header[i])));
    st.Update(N_REREAD(app));
    IgnoreError(st, "only the next run's default headings");
  });
}

void OpenReportFile(App& app, CheckRun& run, const CheckSettings& settings) {
  Session& s = app.session;
  if (!run.opt.ORPT_2_FIL || s.rpt_handle != 0) return;
  FileFns& files = *app.files;
  const std::string name = TRIM(run.opt.ORPT_FNAME);
  // A configured name that is a table is refused before anything is
  // emptied; the user then chooses as for a file that cannot be created.
  const std::vector<std::string> refusal = ReportFileRefusal(app, name);
  if (refusal.empty()) {
    // FCREATE empties an existing file, so that it holds only the new report.
    int handle = files.FCREATE(name, 0);
    s.rpt_handle = handle > 0 ? handle : 0;
    if (files.FERROR() == 0 && handle > 0) return;
  } else {
    MSG(app, refusal);
  }
  s.rpt_handle = 0;
  // An unattended run gives the report file up: nobody is there to name
  // another one.
  if (app.batch) app.batch_answer = key::kEnter;
  if (MESSYN(app, "Error: writing to " + FitEnd(name, 29) + ". Abort writing report?", "Yes",
             "No")) {
    run.opt.ORPT_2_FIL = false;
  } else {
    run.opt.ORPT_2_FIL = settings.report_name && settings.report_name(app, run.opt.ORPT_FNAME);
  }
}

CheckOutcome CHK_SEC(App& app, const CheckSettings& settings) {
  H_PACK();
  Session& s = app.session;
  WorkAreas& areas = *app.areas;
  WorkArea* data = areas.Area(kCheckDataArea);
  if (s.g_level != SetupLevel::kDesigned || data == nullptr || !data->used())
    return CheckOutcome::kNotRun;
  areas.Select(kCheckDataArea);
  const DbfTable& table = *data->table();

  InitialisingBox(app);
  CheckRun run;
  run.plan = ReadCheckPlan(app, &run.opt);
  // A design of passes that the table no longer fits refuses the whole
  // run before the pairs file or anything else is touched.
  const std::string refusal =
      ReadPassesFor(areas.env(), *app.fs, s.home(), table, &run.plan.passes);
  if (!refusal.empty()) {
    MSG(app, PassesRefusalLines(refusal));
    RestoreMainScreen(app);
    return CheckOutcome::kRefused;
  }
  RecordFilter filter(app);
  PassDesign design = MakePassDesign(run.plan, table, filter.fields());
  if (settings.keeper != nullptr) {
    // The kept pairs carry their records' sums, taken as the pass reads them.
    run.record_sums.assign(table.RecordCount(), 0);
    design.record_sums = run.record_sums.data();
    design.record_sums_size = run.record_sums.size();
  }
  filter.set_design(&design);
  if (settings.keeper != nullptr) {
    settings.keeper->Start(app, run);
    run.decisions_known = settings.keeper->HasDecisions();
  }
  // The pairs file is replaced now, so that it holds this run's pairs
  // whatever way the run ends.
  PairsOut pairs(app, run, table, settings.pairs);
  if (pairs.Start() == PairsFile::Outcome::kQuit) {
    QuitAfterRun(app);
    RestoreMainScreen(app);
    return CheckOutcome::kRefused;
  }

  // The size of the table's file as the pass is about to read it: a mark is
  // set only while the file still has it.
  IgnoreError(table.FileLength(&run.table_bytes),
              "a size that cannot be read is not compared; the marks then say why");
  if (run.plan.passes.PassCount() > 1) {
    return CheckPasses(app, settings, run, filter, design, pairs, data);
  }
  // The early ways out leave the work file to the guard; the order, made
  // after it, is let go first, since it may hold the file open.
  TempIndex index(app);
  BuiltIndex built;
  const BuildEnd end = BuildIndex(app, run, design, &built, settings);
  if (end != BuildEnd::kBuilt) {
    // A run the user stopped during the build ends without a word.
    if (end == BuildEnd::kFailed) TellBuildFailure(app, built.failure, table, 1);
    RestoreMainScreen(app);
    return end == BuildEnd::kFailed ? CheckOutcome::kRefused : CheckOutcome::kStopped;
  }
  // What reaches the disk, in order, when the run marks records: the run's
  // history record of stage 1 (synced here), then the marks (synced when the
  // walk ends), then the table's last-update date (DbfTable::Flush), then
  // the history's counts of stage 3. A run that marks nothing needs no
  // order: each file it changed is synced once, after its last byte of the
  // run (the history at stage 3, the control tables when the session ends).
  if (ISCOMMIT() && run.opt.OMARK_EXAC) {
    IgnoreError(areas.FlushAll(), "a record the disk refuses now is written again with its table");
  }
  H_PACK();

  if (!filter.Judge(app, *built.order, table)) {
    RestoreMainScreen(app);
    return CheckOutcome::kRefused;
  }
  run.nbr_recs = data->LastRec();
  run.hexrec = HexRecordNumbers(run.nbr_recs);
  StatColours(app, run);
  MAKE_HEADE(app, run);

  std::unique_ptr<RunListing> listing;
  // A report file asked for and given up (its name refused) leaves the
  // run without one of its outputs.
  bool outputs_whole = true;
  if (run.opt.OPRINT_RPT || run.opt.ORPT_2_FIL) {
    const bool file_wanted = run.opt.ORPT_2_FIL;
    OpenReportFile(app, run, settings);
    if (file_wanted && !run.opt.ORPT_2_FIL) outputs_whole = false;
    listing = std::make_unique<RunListing>(app, ListingOf(app, run, table));
    if (!OUT_HEADER(*listing, run.opt)) {
      RestoreMainScreen(app);
      return CheckOutcome::kRefused;
    }
  }
  LOGHISTORY(app, run, HistoryStage::kWalkStart);
  if (settings.keeper != nullptr) settings.keeper->Begin(app, run);
  run.review_offered = static_cast<bool>(settings.review);
  ShowProgress(app, run);
  run.stime = TIME(*app.ui->clock);
  H_PACK();

  WalkInput walk;
  walk.plan = &run.plan;
  walk.design = &design;
  walk.order = built.order.get();
  walk.data = data;
  walk.filter = filter.in_force();
  walk.filter_data = filter.data();
  walk.listing = listing.get();
  walk.sink = pairs.wanted() ? &pairs : nullptr;
  walk.keeper = settings.keeper;
  walk.chunk = settings.walk_chunk;
  const bool walked = WalkPairs(app, run, walk);
  // The marks, then the date that tells of them.
  if (!EndOfWalkOutputs(app, settings, run, data, run.opt.OMARK_EXAC, pairs)) outputs_whole = false;

  LOGHISTORY(app, run, HistoryStage::kWalkEnd);
  if (!EndReports(app, run, listing.get())) outputs_whole = false;
  TellMarkStop(app, run);
  if (run.opt.OSHOW_STAT) CLOCK(*app.ui, "off");
  built.order.reset();
  index.Remove();
  areas.Select(kCheckDataArea);
  EOC(app, run);
  RestoreMainScreen(app);
  if (run.review_asked) settings.review(app);
  if (!walked) return CheckOutcome::kStopped;
  return outputs_whole ? CheckOutcome::kComplete : CheckOutcome::kIncomplete;
}

namespace {

// The outputs of a run, whatever the number of passes: the listing's
// footer, the statistics report, why marking stopped, the end box.
CheckOutcome CheckPasses(App& app, const CheckSettings& settings, CheckRun& run,
                         RecordFilter& filter, const PassDesign& design, PairsOut& pairs,
                         WorkArea* data) {
  WorkAreas& areas = *app.areas;
  const DbfTable& table = *data->table();
  const int count = run.plan.passes.PassCount();
  std::vector<CheckPlan> plans = {run.plan};
  for (int p = 2; p <= count; ++p) plans.push_back(PassPlan(run.plan, p, table));
  // With the rows of every pass in memory at once, the table is read once
  // for all passes, and no pass keeps the listed bytes of every record:
  // the records in pairs are read for them after the last walk. Otherwise
  // each pass reads the table for itself, as one pass does.
  std::vector<PassDesign> lean;
  for (int p = 1; p <= count; ++p) {
    CheckPlan unlisted = plans[static_cast<size_t>(p - 1)];
    unlisted.listed.clear();
    lean.push_back(MakePassDesign(unlisted, table, filter.fields()));
  }
  // The read of pass 1 takes the records' sums, for the pairs the run keeps.
  lean.front().record_sums = design.record_sums;
  lean.front().record_sums_size = design.record_sums_size;
  std::vector<PassBuild> builds;
  for (int p = 1; p <= count; ++p) {
    builds.push_back({&plans[static_cast<size_t>(p - 1)], &lean[static_cast<size_t>(p - 1)]});
  }
  const bool one_read = PassesFitTogether(builds, table.RecordCount(), RunResources(app, settings));
  // Read pass by pass, each pass keeps the listed bytes as a run of one
  // pass does.
  std::vector<PassDesign> designs;
  if (one_read) {
    designs = std::move(lean);
    for (size_t i = 0; i < builds.size(); ++i) builds[i].design = &designs[i];
  } else {
    designs.push_back(design);
    for (int p = 2; p <= count; ++p) {
      designs.push_back(MakePassDesign(plans[static_cast<size_t>(p - 1)], table, filter.fields()));
    }
  }
  PassesCollector collected(design);
  collected.set_read_later(one_read);
  PassesEnd end;
  end.passes.resize(static_cast<size_t>(count));
  std::unique_ptr<RunListing> listing;
  bool outputs_whole = true;
  TempIndex index(app);
  uint32_t first_hist = 0;
  end.walked_all = true;
  std::vector<CheckRun> runs(static_cast<size_t>(count));
  for (int p = 1; p <= count; ++p) {
    const size_t i = static_cast<size_t>(p - 1);
    CheckRun& pass = runs[i];
    pass.plan = plans[i];
    pass.opt = run.opt;
    // No walk marks: the marks wait for the groups of every pass.
    pass.opt.OMARK_EXAC = false;
    // The displays show the pass's own levels.
    const DupeLevels& own = plans[i].levels;
    pass.opt.OEXACT_LO = static_cast<double>(own.exact_lo);
    pass.opt.OPROB_HI = static_cast<double>(own.prob_hi);
    pass.opt.OPROB_LO = static_cast<double>(own.prob_lo);
    pass.opt.OPOSS_HI = static_cast<double>(own.poss_hi);
    pass.opt.OPOSS_LO = static_cast<double>(own.poss_lo);
    pass.table_bytes = run.table_bytes;
    pass.pass_no = p;
    pass.pass_count = count;
    pass.chkd_day = run.chkd_day;
    pass.chkd_time = run.chkd_time;
  }
  std::vector<BuiltIndex> read_once;
  // The key order of the pass after the one being walked, made on the
  // other cores meanwhile; waited for before that pass, and before
  // read_once goes away, on every way out.
  struct LaterSort {
    tbb::task_arena arena;
    tbb::task_group group;
    explicit LaterSort(int threads) : arena(std::max(1, threads)) {}
    void Start(BuiltIndex* b) {
      arena.execute([this, b] { group.run([b] { SortBuilt(b); }); });
    }
    void Wait() {
      arena.execute([this] { group.wait(); });
    }
    ~LaterSort() { Wait(); }
  };
  LaterSort later_sort(RunResources(app, settings).threads);
  if (one_read) {
    const BuildEnd built_end = BuildPassIndexes(app, runs, builds, &read_once, settings);
    if (built_end != BuildEnd::kBuilt) {
      if (built_end == BuildEnd::kFailed)
        TellBuildFailure(app, read_once.empty() ? Status() : read_once[0].failure, table, 1);
      read_once.clear();
      index.Remove();
      RestoreMainScreen(app);
      return built_end == BuildEnd::kFailed ? CheckOutcome::kRefused : CheckOutcome::kStopped;
    }
    if (read_once.size() > 1) later_sort.Start(&read_once[1]);
  }
  for (int p = 1; p <= count; ++p) {
    const size_t i = static_cast<size_t>(p - 1);
    CheckRun& pass = runs[i];
    BuiltIndex built;
    // A pass read on its own has the memory the pairs of the passes before
    // it leave (at least a quarter of the whole, so that its pieces stay
    // of a useful size).
    CheckSettings own = settings;
    if (!one_read && p > 1) {
      const int64_t whole = RunResources(app, settings).memory;
      const int64_t held = static_cast<int64_t>(collected.BytesHeld());
      own.memory_budget =
          static_cast<size_t>(std::max<int64_t>(whole - held, std::max<int64_t>(whole / 4, 1)));
    }
    BuildEnd built_end =
        one_read ? BuildEnd::kBuilt : BuildIndex(app, pass, designs[i], &built, own);
    if (one_read) {
      if (p > 1) {
        later_sort.Wait();
        if (read_once[i].order == nullptr) built_end = BuildEnd::kFailed;
        if (i + 1 < read_once.size()) later_sort.Start(&read_once[i + 1]);
      }
      built = std::move(read_once[i]);
    }
    if (built_end != BuildEnd::kBuilt) {
      if (built_end == BuildEnd::kFailed) TellBuildFailure(app, built.failure, table, p);
      built.order.reset();
      index.Remove();
      if (p == 1) {
        RestoreMainScreen(app);
        return built_end == BuildEnd::kFailed ? CheckOutcome::kRefused : CheckOutcome::kStopped;
      }
      end.walked_all = false;
      break;
    }
    if (p == 1) {
      run.ntxtimer = pass.ntxtimer;
      first_hist = pass.hist_recno;
      filter.set_design(&designs[i]);
      if (!filter.Judge(app, *built.order, table)) {
        index.Remove();
        RestoreMainScreen(app);
        return CheckOutcome::kRefused;
      }
      run.nbr_recs = data->LastRec();
      run.hexrec = HexRecordNumbers(run.nbr_recs);
      StatColours(app, run);
      MAKE_HEADE(app, run);
      if (run.opt.OPRINT_RPT || run.opt.ORPT_2_FIL) {
        const bool file_wanted = run.opt.ORPT_2_FIL;
        OpenReportFile(app, run, settings);
        if (file_wanted && !run.opt.ORPT_2_FIL) outputs_whole = false;
        listing = std::make_unique<RunListing>(app, ListingOf(app, run, table));
        if (!OUT_HEADER(*listing, run.opt)) {
          index.Remove();
          RestoreMainScreen(app);
          return CheckOutcome::kRefused;
        }
      }
      pass.opt.ORPT_2_FIL = run.opt.ORPT_2_FIL;
      pass.opt.OPRINT_RPT = run.opt.OPRINT_RPT;
    } else {
      // The filter finds its fields where this pass keeps them.
      filter.set_design(&designs[i]);
      filter.Bind(*built.order);
    }
    pass.nbr_recs = run.nbr_recs;
    pass.hexrec = run.hexrec;
    pass.pct1col = run.pct1col;
    pass.pct2col = run.pct2col;
    pass.txtcol = run.txtcol;
    pass.header = run.header;
    pass.chkd_day = run.chkd_day;
    pass.chkd_time = run.chkd_time;
    LOGHISTORY(app, pass, HistoryStage::kWalkStart);
    if (p == 1) {
      run.chkd_day = pass.chkd_day;
      run.chkd_time = pass.chkd_time;
      // The kept pairs are bound to pass 1's history record.
      if (settings.keeper != nullptr) settings.keeper->Begin(app, pass);
      run.review_offered = static_cast<bool>(settings.review);
    }
    ShowProgress(app, pass);
    pass.stime = TIME(*app.ui->clock);
    if (p == 1) run.stime = pass.stime;
    H_PACK();
    collected.set_pass(p);
    WalkInput walk;
    walk.plan = &pass.plan;
    walk.design = &designs[i];
    walk.order = built.order.get();
    walk.data = data;
    walk.filter = filter.in_force();
    walk.filter_data = filter.data();
    walk.sink = &collected;
    walk.chunk = settings.walk_chunk;
    const bool walked = WalkPairs(app, pass, walk);
    LOGHISTORY(app, pass, HistoryStage::kWalkEnd);
    end.passes[i].numdone = pass.numdone;
    end.passes[i].counts = pass.counts;
    end.passes[i].walked = walked;
    run.passes.push_back({pass.plan.tot_chks, pass.numdone, pass.counts});
    // What the user changed during the walk (the statistics screen, the
    // outputs given up) holds for the rest of the run.
    const bool mark = run.opt.OMARK_EXAC;
    const OptionSet levels = run.opt;
    run.opt = pass.opt;
    run.opt.OMARK_EXAC = mark;
    run.opt.OEXACT_LO = levels.OEXACT_LO;
    run.opt.OPROB_HI = levels.OPROB_HI;
    run.opt.OPROB_LO = levels.OPROB_LO;
    run.opt.OPOSS_HI = levels.OPOSS_HI;
    run.opt.OPOSS_LO = levels.OPOSS_LO;
    if (p == 1) run.numdone = pass.numdone;
    built.order.reset();
    index.Remove();
    if (!walked) {
      end.walked_all = false;
      break;
    }
  }
  if (run.opt.OSHOW_STAT) CLOCK(*app.ui, "off");

  MergedOutputs out;
  out.plan = &run.plan;
  for (const CheckPlan& plan : plans) out.pass_plans.push_back(&plan);
  out.design = &design;
  out.collected = &collected;
  out.data = data;
  out.listing = listing.get();
  out.pairs = pairs.wanted() ? &pairs : nullptr;
  out.mark = end.walked_all && run.opt.OMARK_EXAC;
  out.app = &app;
  out.keeper = settings.keeper;
  out.threads = RunResources(app, settings).threads;
  // The listed bytes of the records in pairs, when no pass kept them.
  const Status kept = collected.ReadKept(table, RunResources(app, settings).threads);
  if (!kept.ok()) {
    MSG(app, {"The records of the pairs could not be read again:", FitEnd(kept.message(), 60),
              "Nothing was listed or marked."});
    outputs_whole = false;
  } else if (!WriteMerged(run, out, &end.merged)) {
    outputs_whole = false;
  }
  run.merged_pairs = end.merged.pairs;
  run.merged_groups = end.merged.groups;
  run.merged_records = end.merged.records;
  run.marked_records = end.merged.marked;
  run.marks_withheld = !end.walked_all && run.opt.OMARK_EXAC;
  if (!EndOfWalkOutputs(app, settings, run, data, out.mark, pairs)) outputs_whole = false;
  // The statistics report takes its date and time from pass 1's record.
  run.hist_recno = first_hist;
  if (WorkArea* h = areas.AreaOf("HIST_DAT"); h != nullptr && first_hist != 0) {
    IgnoreError(h->GoTo(first_hist), "the report then shows the record reached");
  }
  if (!EndReports(app, run, listing.get())) outputs_whole = false;
  TellMarkStop(app, run);
  // Without the end box, a message says why nothing was marked.
  if (run.marks_withheld && !run.opt.OSHOW_STAT) {
    MSG(app, {"The check stopped before its last pass ended.", "No record was marked."});
  }
  areas.Select(kCheckDataArea);
  EOC(app, run);
  RestoreMainScreen(app);
  if (run.review_asked) settings.review(app);
  if (!end.walked_all) return CheckOutcome::kStopped;
  return outputs_whole ? CheckOutcome::kComplete : CheckOutcome::kIncomplete;
}

}  // namespace

}  // namespace twin
